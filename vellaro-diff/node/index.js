'use strict';
// vellaro-diff for node: compare(base, compare, diffPath?, options?) as
// odiff's callers know it, and VellaroDiffServer, which keeps one process
// (or one WebAssembly module) for many comparisons.

const { chooseEngine, VERSION } = require('./lib/choice');
const { NativeServer } = require('./lib/native');
const { WasmEngine } = require('./lib/wasm');
const { makeRequest, commandArgs } = require('./lib/request');
const { settle } = require('./lib/result');

// One module for every wasm comparison of this process: it holds no state
// between them.
let sharedWasm = null;

function wasmFor(engine) {
  if (sharedWasm === null || sharedWasm.file !== engine.file) {
    sharedWasm = new WasmEngine(engine.file);
  }
  return sharedWasm;
}

/**
 * Compares two pictures (paths or Buffers of PNG or BMP files) and, with
 * diffPath, writes the difference picture there. Resolves with
 * { match, reason?, diffCount, diffPercentage, antiAliasedPixels, regions }.
 */
async function compare(base, other, diffPath, options) {
  const request = makeRequest(base, other, diffPath, options);
  const engine = chooseEngine();
  if (engine.kind === 'wasm') {
    return settle(request, await wasmFor(engine).run(request));
  }
  // One process for this comparison alone: it ends once it has answered.
  const server = new NativeServer(engine.program);
  const { args, blobs } = commandArgs(request);
  const answer = server.run(args, blobs);
  server.close();
  return settle(request, await answer);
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
    this.runner = null;
  }

  setUp() {
    if (this.runner === null) {
      const env = this.binaryPath === undefined ? process.env : { ...process.env, VELLARO_DIFF_BINARY: this.binaryPath };
      this.engine = chooseEngine(env);
      this.runner = this.engine.kind === 'wasm' ? new WasmEngine(this.engine.file) : new NativeServer(this.engine.program);
    }
    return this.runner;
  }

  /** As compare(); options may add `timeout` in milliseconds. */
  async compare(base, other, diffPath, options) {
    const request = makeRequest(base, other, diffPath, options, SERVER_OPTIONS);
    const runner = this.setUp();
    if (this.engine.kind === 'wasm') {
      return settle(request, await runner.run(request));
    }
    const { args, blobs } = commandArgs(request);
    return settle(request, await runner.run(args, blobs, request.options.timeout));
  }

  /** odiff's server call: the formats are checked, the bytes tell the kind. */
  async compareBuffers(baseBuffer, baseFormat, compareBuffer, compareFormat, diffOutput, options) {
    for (const [name, format] of [
      ['baseFormat', baseFormat],
      ['compareFormat', compareFormat],
    ]) {
      if (format !== 'png' && format !== 'bmp') {
        throw new TypeError(`vellaro-diff: ${name} must be 'png' or 'bmp' (vellaro-diff reads those two)`);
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

  /** Ends the process now; comparisons still waiting are refused. */
  stop() {
    if (this.runner !== null && this.engine.kind === 'native') {
      this.runner.stop();
    }
    this.runner = null;
    this.engine = null;
  }
}

/** Which engine compares here: { kind: 'native', program } or { kind: 'wasm', file }. */
function engineInfo() {
  return chooseEngine();
}

module.exports = { compare, VellaroDiffServer, engineInfo, version: VERSION };
