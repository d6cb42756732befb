'use strict';
// The library as a WebAssembly module, for platforms without a program:
// the pictures' bytes go into its memory, vd_compare_memory compares them,
// and the JSON and pictures are read back. The module is a WASI reactor
// that touches no file: the few WASI calls its C library makes are
// answered here (no files, no environment, standard output to stderr).

const fs = require('node:fs');
const path = require('node:path');
const { libraryFields } = require('./request');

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

const compiled = new Map(); // file -> Promise<WebAssembly.Module>

function compileOnce(file) {
  if (!compiled.has(file)) {
    compiled.set(
      file,
      fs.promises.readFile(file).then((bytes) => WebAssembly.compile(bytes)),
    );
  }
  return compiled.get(file);
}

// Writes a picture beside its final name, then renames it there: a reader
// never sees half a file, and trouble leaves the old one as it was.
async function writeWhole(file, bytes) {
  const temporary = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.${Date.now()}.part`);
  try {
    await fs.promises.writeFile(temporary, bytes);
    await fs.promises.rename(temporary, file);
  } catch (error) {
    await fs.promises.rm(temporary, { force: true }).catch(() => {});
    throw error;
  }
}

function trouble(where, problem) {
  return { status: 2, out: '', err: `vellaro-diff: ${where ? `${where}: ` : ''}${problem}\n` };
}

async function readInput(picture) {
  if (picture === undefined || picture.bytes !== undefined) {
    return { bytes: picture && picture.bytes };
  }
  try {
    return { bytes: await fs.promises.readFile(picture.path) };
  } catch (error) {
    return { trouble: trouble(picture.given, error.code === 'ENOENT' ? 'No such file or directory' : error.message) };
  }
}

class WasmEngine {
  constructor(file) {
    this.file = file;
    this.instance = null;
    this.queue = Promise.resolve();
  }

  async exports() {
    if (this.instance === null) {
      const module = await compileOnce(this.file);
      let memory = null;
      const instance = await WebAssembly.instantiate(module, {
        wasi_snapshot_preview1: wasiImports(() => memory),
      });
      memory = instance.exports.memory;
      instance.exports._initialize();
      this.instance = instance;
    }
    return this.instance.exports;
  }

  // Runs one request; the answer has the command's form.
  run(request) {
    const answer = this.queue.then(() => this.compareOnce(request));
    this.queue = answer.catch(() => {});
    return answer;
  }

  async compareOnce(request) {
    const inputs = [];
    for (const picture of [request.left, request.right, request.mask]) {
      const read = await readInput(picture);
      if (read.trouble !== undefined) {
        return read.trouble;
      }
      inputs.push(read.bytes);
    }
    const e = await this.exports();
    let answer;
    try {
      answer = this.compareIn(e, request, inputs);
    } catch (error) {
      // A trap leaves the module's memory as it was mid-way: a new one
      // takes the next request.
      this.instance = null;
      throw error instanceof ModuleExit ? error : new Error(`vellaro-diff: the WebAssembly module failed: ${error.message}`);
    }
    if (answer.picture !== undefined) {
      try {
        await writeWhole(request.diff.path, answer.picture);
      } catch (error) {
        return trouble(request.diff.given, `cannot write: ${error.message}`);
      }
    }
    return answer;
  }

  compareIn(e, request, [left, right, mask]) {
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
      const { fields, ignore } = libraryFields(request);
      for (const [field, value] of fields) {
        e.vd_options_set(options, field, value);
      }
      if (ignore.length > 0) {
        e.vd_options_set_ignore(options, copyIn(new Uint8Array(Int32Array.from(ignore.flat()).buffer)), ignore.length);
      }
      if (mask !== undefined) {
        e.vd_options_set_mask(options, copyIn(mask), mask.length);
      }
      result = e.vd_compare_memory(copyIn(left), left.length, copyIn(right), right.length, options) >>> 0;
      if (result === 0) {
        throw new Error('out of memory');
      }
      return this.answerOf(e, request, result);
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

  answerOf(e, request, result) {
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
      const which = e.vd_result_trouble_input(result);
      const picture = [null, request.left, request.right, request.mask][which];
      const where = picture ? (picture.bytes !== undefined ? `the ${['', 'left', 'right', 'mask'][which]} picture's bytes` : picture.given) : '';
      return trouble(where, text(e.vd_result_problem(result) >>> 0));
    }
    const answer = { status, out: `${bytes(e.vd_result_json(result) >>> 0, e.vd_result_json_size(result) >>> 0).toString('utf8')}\n`, err: '' };
    if (request.diff !== null) {
      const which = request.options.rule === 'assistant' ? 1 : 0;
      answer.picture = bytes(e.vd_result_picture(result, which) >>> 0, e.vd_result_picture_size(result, which) >>> 0);
    }
    return answer;
  }
}

module.exports = { WasmEngine };
