'use strict';
// The WebAssembly engine: the library's module, for platforms without a
// program, in a worker thread of its own (lib/wasm-worker.js), run as
// lib/engine.js says: a request past its timeout ends the worker, stop()
// refuses what waits, and an idle worker does not keep node running.

const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { Engine } = require('./engine');
const { libraryFields } = require('./request');
const { compileOnce } = require('./wasm-module');

// What a worker needs of a request: the pictures and the library's fields.
function jobOf(request) {
  const picture = (p) => {
    if (p === undefined) return undefined;
    if (p.rgba !== undefined) return { rgba: p.rgba };
    return p.bytes !== undefined ? { bytes: p.bytes } : { path: p.path };
  };
  const { fields, ignore } = libraryFields(request);
  return {
    left: picture(request.left),
    right: picture(request.right),
    mask: picture(request.mask),
    diff: request.diff === null ? null : { path: request.diff.path, format: request.diff.format },
    fields,
    ignore,
  };
}

class WasmEngine extends Engine {
  constructor(file) {
    super();
    this.file = file;
    this.nextId = 0;
  }

  encode(request) {
    return { id: ++this.nextId, job: jobOf(request) };
  }

  start() {
    const worker = new Worker(path.join(__dirname, 'wasm-worker.js'), {
      workerData: { module: compileOnce(this.file) },
    });
    worker.on('message', ({ id, outcome, error }) => {
      const entry = this.waiting.find((e) => e.message.id === id);
      if (entry !== undefined) {
        this.answered(entry, outcome, error === undefined ? undefined : new Error(error));
      }
    });
    worker.on('error', (error) => this.ended(worker, `the WebAssembly worker failed: ${error.message}`));
    worker.on('exit', (code) => this.ended(worker, `the WebAssembly worker ended (status ${code})`));
    return worker;
  }

  deliver(worker, message) {
    worker.postMessage(message);
  }

  // Lets node end while nothing waits on the worker, and not before.
  hold(worker, waiting) {
    if (waiting) {
      worker.ref();
    } else {
      worker.unref();
    }
  }

  // An idle worker holds nothing open: nothing to end gracefully.
  finish() {}

  end(worker) {
    worker.terminate();
  }
}

module.exports = { WasmEngine, jobOf };
