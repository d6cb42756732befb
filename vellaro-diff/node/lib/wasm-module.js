'use strict';
// The library's WebAssembly module, instantiated in the thread that uses it:
// the pictures' bytes (or pixels) go into its memory, the library compares
// them, and the JSON or the trouble and the picture asked for are read back.
// The module is a WASI reactor that touches no file: the few WASI calls its
// C library makes are answered here (no files, no environment, standard
// output to stderr). Used by the engine's worker thread, and in the calling
// thread where a caller cannot wait (Jest's matchers are synchronous).

const fs = require('node:fs');
const { INPUTS } = require('./contract');

const ERRNO_BADF = 8;
const ERRNO_NOSYS = 52;
const ERRNO_NOTCAPABLE = 76;

class ModuleExit extends Error {}

function wasiImports(memory) {
  const view = () => new DataView(memory().buffer);
  return {
    environ_sizes_get(countAt, sizeAt) {
      view().setUint32(countAt, 0, true);
      view().setUint32(sizeAt, 0, true);
      return 0;
    },
    environ_get: () => 0,
    fd_fdstat_get(fd, at) {
      if (fd > 2) {
        return ERRNO_BADF;
      }
      const v = view();
      v.setUint8(at, 2); // a character device
      v.setUint16(at + 2, 0, true);
      v.setBigUint64(at + 8, 0xffffffffffffffffn, true);
      v.setBigUint64(at + 16, 0xffffffffffffffffn, true);
      return 0;
    },
    fd_fdstat_set_flags: () => ERRNO_NOSYS,
    fd_prestat_get: () => ERRNO_BADF,
    fd_prestat_dir_name: () => ERRNO_BADF,
    fd_close: () => ERRNO_BADF,
    fd_filestat_get: () => ERRNO_BADF,
    fd_read: () => ERRNO_BADF,
    fd_seek: () => ERRNO_BADF,
    fd_write(fd, iovs, count, writtenAt) {
      if (fd !== 1 && fd !== 2) {
        return ERRNO_BADF;
      }
      const v = view();
      let written = 0;
      for (let i = 0; i < count; ++i) {
        const at = v.getUint32(iovs + i * 8, true);
        const size = v.getUint32(iovs + i * 8 + 4, true);
        process.stderr.write(Buffer.from(memory().buffer, at, size));
        written += size;
      }
      v.setUint32(writtenAt, written, true);
      return 0;
    },
    path_open: () => ERRNO_NOTCAPABLE,
    proc_exit(code) {
      throw new ModuleExit(`vellaro-diff: the WebAssembly module exited with status ${code}`);
    },
  };
}

// A trap leaves the module's memory as it was mid-way: the next comparison
// takes a new instance.
class ModuleInstance {
  constructor(module) {
    this.module = module;
    this.exports = null;
  }

  start() {
    if (this.exports === null) {
      let memory = null;
      const instance = new WebAssembly.Instance(this.module, {
        wasi_snapshot_preview1: wasiImports(() => memory),
      });
      memory = instance.exports.memory;
      instance.exports._initialize();
      this.exports = instance.exports;
    }
    return this.exports;
  }

  // Compares `job` on the inputs read for it ({ bytes, rgba? } each):
  // { outcome, picture? } with the encoded picture to write, if asked for.
  run(job, inputs) {
    const e = this.start();
    try {
      return compareIn(e, job, inputs);
    } catch (error) {
      this.exports = null;
      const ended = error instanceof WebAssembly.RuntimeError ? endedDecoding(e) : null;
      if (ended !== null) {
        return { outcome: ended };
      }
      throw error instanceof ModuleExit ? error : new Error(`vellaro-diff: the WebAssembly module failed: ${error.message}`);
    }
  }
}

// A decoder whose library cannot return from an error (libjpeg's, without
// setjmp in WebAssembly) notes what went wrong and ends the instance: its
// memory still holds the note. null when the module ended otherwise.
function endedDecoding(e) {
  const at = e.vd_ended_problem() >>> 0;
  const memory = new Uint8Array(e.memory.buffer);
  let end = at;
  while (memory[end] !== 0) {
    end += 1;
  }
  if (end === at) {
    return null;
  }
  const message = Buffer.from(memory.subarray(at, end)).toString('utf8');
  return trouble('unreadable', INPUTS[e.vd_ended_input()] || '', message);
}

function trouble(kind, input, message) {
  return { status: 2, trouble: { kind, message, input } };
}

function compareIn(e, job, [leftInput, rightInput, maskInput]) {
  const [left, right, mask] = [leftInput.bytes, rightInput.bytes, maskInput.bytes];
  const held = [];
  const copyIn = (bytes) => {
    const at = e.malloc(Math.max(1, bytes.length)) >>> 0;
    if (at === 0) {
      throw new Error('out of memory');
    }
    held.push(at);
    new Uint8Array(e.memory.buffer, at, bytes.length).set(bytes);
    return at;
  };
  const options = e.vd_options_new() >>> 0;
  let result = 0;
  try {
    if (options === 0) {
      throw new Error('out of memory');
    }
    for (const [field, value] of job.fields) {
      e.vd_options_set(options, field, value);
    }
    if (job.ignore.length > 0) {
      e.vd_options_set_ignore(options, copyIn(new Uint8Array(Int32Array.from(job.ignore.flat()).buffer)), job.ignore.length);
    }
    if (mask !== undefined) {
      e.vd_options_set_mask(options, copyIn(mask), mask.length);
    }
    if (leftInput.rgba !== undefined) {
      const [l, r] = [leftInput.rgba, rightInput.rgba];
      result = e.vd_compare_rgba_pair(copyIn(left), l.width, l.height, copyIn(right), r.width, r.height, options) >>> 0;
    } else {
      result = e.vd_compare_memory(copyIn(left), left.length, copyIn(right), right.length, options) >>> 0;
    }
    if (result === 0) {
      return { outcome: trouble('too-large', '', 'out of memory') };
    }
    return outcomeOf(e, job, result);
  } finally {
    if (result !== 0) {
      e.vd_free_result(result);
    }
    if (options !== 0) {
      e.vd_options_free(options);
    }
    for (const at of held) {
      e.free(at);
    }
  }
}

function outcomeOf(e, job, result) {
  const bytes = (at, size) => Buffer.from(new Uint8Array(e.memory.buffer, at, size));
  const text = (at) => {
    const memory = new Uint8Array(e.memory.buffer);
    let end = at;
    while (memory[end] !== 0) {
      end += 1;
    }
    return Buffer.from(memory.subarray(at, end)).toString('utf8');
  };
  const status = e.vd_result_status(result);
  if (status === 2) {
    const kind = text(e.vd_trouble_name(e.vd_result_trouble_kind(result)) >>> 0);
    const input = INPUTS[e.vd_result_trouble_input(result)] || '';
    return { outcome: trouble(kind, input, text(e.vd_result_problem(result) >>> 0)) };
  }
  const json = bytes(e.vd_result_json(result) >>> 0, e.vd_result_json_size(result) >>> 0).toString('utf8');
  const answer = { outcome: { status, json } };
  if (job.diff !== null) {
    const at = e.vd_result_picture(result, 0) >>> 0;
    const size = e.vd_result_picture_size(result, 0) >>> 0;
    if (job.diff.format === 'rgba') {
      // Pixels go back to the caller, in a buffer of their own that is
      // handed over, not copied; no file is written.
      const data = new Uint8Array(size);
      data.set(new Uint8Array(e.memory.buffer, at, size));
      answer.outcome.diff = { width: e.vd_result_diff_width(result), height: e.vd_result_diff_height(result), data };
    } else {
      answer.picture = bytes(at, size);
    }
  }
  return answer;
}

const compiled = new Map(); // file -> WebAssembly.Module

// The module, compiled once a process and handed to every worker.
function compileOnce(file) {
  if (!compiled.has(file)) {
    compiled.set(file, new WebAssembly.Module(fs.readFileSync(file)));
  }
  return compiled.get(file);
}

module.exports = { ModuleInstance, compileOnce, trouble };
