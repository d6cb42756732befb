'use strict';
// Files written whole: beside their final name first, then renamed there,
// so that a reader never sees half a file and trouble leaves the old one.

const fs = require('node:fs');
const path = require('node:path');
const { threadId } = require('node:worker_threads');

let written = 0;

// A name beside `file` that no other write of this process uses.
function partName(file) {
  written += 1;
  return path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.${threadId}.${written}.part`);
}

async function writeWhole(file, bytes, { makeFolder = false } = {}) {
  if (makeFolder) {
    await fs.promises.mkdir(path.dirname(file), { recursive: true });
  }
  const temporary = partName(file);
  try {
    await fs.promises.writeFile(temporary, bytes);
    await fs.promises.rename(temporary, file);
  } catch (error) {
    await fs.promises.rm(temporary, { force: true }).catch(() => {});
    throw error;
  }
}

// The same, for callers that cannot wait (Jest's matchers are synchronous).
function writeWholeSync(file, bytes) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const temporary = partName(file);
  try {
    fs.writeFileSync(temporary, bytes);
    fs.renameSync(temporary, file);
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    throw error;
  }
}

module.exports = { writeWhole, writeWholeSync };
