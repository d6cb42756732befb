'use strict';
// The WebAssembly engine's worker thread: the library's module, instantiated
// here (lib/wasm-module.js), compares one request after another as they
// come; the files are read and the picture written here.

const fs = require('node:fs');
const { parentPort, workerData } = require('node:worker_threads');
const { ModuleInstance, trouble } = require('./wasm-module');
const { writeWhole } = require('./files');

const instance = new ModuleInstance(workerData.module);

// A picture's bytes, or the trouble of reading its file, as the library
// says it for the files it reads itself.
async function readInput(picture, input) {
  if (picture !== undefined && picture.rgba !== undefined) {
    return { bytes: picture.rgba.data, rgba: picture.rgba };
  }
  if (picture === undefined || picture.bytes !== undefined) {
    return { bytes: picture && picture.bytes };
  }
  try {
    return { bytes: await fs.promises.readFile(picture.path) };
  } catch (error) {
    if (error.code === 'ENOENT' || error.code === 'ENOTDIR') {
      return { trouble: trouble('file-not-exists', input, 'No such file or directory') };
    }
    return { trouble: trouble('unreadable', input, error.message) };
  }
}

async function compare(job) {
  const inputs = [];
  for (const [picture, input] of [
    [job.left, 'left'],
    [job.right, 'right'],
    [job.mask, 'mask'],
  ]) {
    const read = await readInput(picture, input);
    if (read.trouble !== undefined) {
      return read.trouble;
    }
    inputs.push(read);
  }
  const answer = instance.run(job, inputs);
  if (answer.picture !== undefined) {
    try {
      await writeWhole(job.diff.path, answer.picture);
    } catch {
      return trouble('cannot-write', 'output', 'cannot write');
    }
  }
  return answer.outcome;
}

// One request at a time, in the order they came.
let queue = Promise.resolve();
parentPort.on('message', ({ id, job }) => {
  queue = queue.then(async () => {
    try {
      const outcome = await compare(job);
      parentPort.postMessage({ id, outcome }, outcome.diff !== undefined ? [outcome.diff.data.buffer] : []);
    } catch (error) {
      parentPort.postMessage({ id, error: error.message });
    }
  });
});
