'use strict';
// vellaro-diff for node: compare(base, compare, diffPath?, options?) as
// odiff's callers know it, and VellaroDiffServer, which keeps one process
// (or one WebAssembly module) for many comparisons.

const { chooseEngine, wasmEngine, VERSION } = require('./lib/choice');
const { NativeEngine } = require('./lib/native');
const { WasmEngine } = require('./lib/wasm');
const { makeRequest, makePixelRequest } = require('./lib/request');
const { settle } = require('./lib/result');

// Both engines take a request and give an outcome the same way:
// run(request, timeout?), close() once nothing more will be asked, stop().
function engineFor(choice) {
  return choice.kind === 'wasm' ? new WasmEngine(choice.file) : new NativeEngine(choice.program);
}

// The format names odiff's compareBuffers takes.
const BUFFER_FORMATS = ['png', 'jpeg', 'jpg', 'bmp', 'tiff', 'webp'];

// One WebAssembly engine for every compare() of this process: its worker
// holds no state between comparisons, and an idle one lets node end.
let sharedWasm = null;

function sharedWasmEngine(choice) {
  if (sharedWasm === null || sharedWasm.file !== choice.file) {
    sharedWasm = engineFor(choice);
  }
  return sharedWasm;
}

/**
 * Compares two pictures (paths or Buffers of PNG, JPEG, WebP, TIFF or BMP
 * files, each known by its bytes) and, with
 * diffPath, writes the difference picture there. Resolves with
 * { match, reason?, diffCount, diffPercentage, antiAliasedPixels, regions }.
 */
async function compare(base, other, diffPath, options) {
  const request = makeRequest(base, other, diffPath, options);
  const choice = chooseEngine();
  if (choice.kind === 'wasm') {
    return settle(request, await sharedWasmEngine(choice).run(request));
  }
  // One process for this comparison alone: it ends once it has answered.
  const engine = engineFor(choice);
  const outcome = engine.run(request);
  engine.close();
  return settle(request, await outcome);
}

/**
 * Compares two decoded pictures, { width, height, data } with data their
 * RGBA bytes (as ImageData and test runners hold them), in this process:
 * pixels that are already in memory are not encoded again. With
 * `diff: true` the result carries the difference picture as pixels.
 */
async function comparePixels(base, other, options) {
  const request = makePixelRequest(base, other, options);
  return settle(request, await sharedWasmEngine(wasmEngine()).run(request));
}

const SERVER_OPTIONS = {
  timeout: {
    check: (name, value) => {
      if (typeof value !== 'number' || !(value > 0) || !Number.isFinite(value)) {
        throw new TypeError(`vellaro-diff: ${name} must be a number of milliseconds above 0`);
      }
      return value;
    },
  },
};

/**
 * Keeps one vellaro-diff process (or one WebAssembly module) for every
 * comparison made through it. It starts with the first comparison and does
 * not keep node running while idle; stop() ends it.
 */
class VellaroDiffServer {
  // `binaryPath` names a program to run, as VELLARO_DIFF_BINARY does.
  constructor(binaryPath) {
    if (binaryPath !== undefined && (typeof binaryPath !== 'string' || binaryPath === '')) {
      throw new TypeError('vellaro-diff: binaryPath must be a file path');
    }
    this.binaryPath = binaryPath;
    this.engine = null;
  }

  setUp() {
    if (this.engine === null) {
      const env = this.binaryPath === undefined ? process.env : { ...process.env, VELLARO_DIFF_BINARY: this.binaryPath };
      this.engine = engineFor(chooseEngine(env));
    }
    return this.engine;
  }

  /** As compare(); options may add `timeout` in milliseconds. */
  async compare(base, other, diffPath, options) {
    const request = makeRequest(base, other, diffPath, options, SERVER_OPTIONS);
    return settle(request, await this.setUp().run(request, request.options.timeout));
  }

  /** odiff's server call: the formats are checked, the bytes tell the kind. */
  async compareBuffers(baseBuffer, baseFormat, compareBuffer, compareFormat, diffOutput, options) {
    for (const [name, format] of [
      ['baseFormat', baseFormat],
      ['compareFormat', compareFormat],
    ]) {
      if (!BUFFER_FORMATS.includes(format)) {
        throw new TypeError(`vellaro-diff: ${name} must be one of ${BUFFER_FORMATS.map((f) => `'${f}'`).join(', ')}`);
      }
    }
    for (const [name, buffer] of [
      ['baseBuffer', baseBuffer],
      ['compareBuffer', compareBuffer],
    ]) {
      if (!(buffer instanceof Uint8Array)) {
        throw new TypeError(`vellaro-diff: ${name} must be a Buffer`);
      }
    }
    return this.compare(baseBuffer, compareBuffer, diffOutput, options);
  }

  /** Ends the engine now; comparisons still waiting are refused. */
  stop() {
    if (this.engine !== null) {
      this.engine.stop();
    }
    this.engine = null;
  }
}

/** Which engine compares here: { kind: 'native', program } or { kind: 'wasm', file }. */
function engineInfo() {
  return chooseEngine();
}

module.exports = {
  compare,
  comparePixels,
  VellaroDiffServer,
  // odiff's name for it, so that a program written for odiff switches by its require line.
  ODiffServer: VellaroDiffServer,
  engineInfo,
  version: VERSION,
};
