#!/usr/bin/env node
'use strict';
// `npx vellaro-diff ...`: runs this platform's program with the arguments
// given, and ends with its exit status.

const { spawnSync } = require('node:child_process');
const { chooseEngine, SetupError } = require('../lib/choice');

function program() {
  try {
    const engine = chooseEngine({ ...process.env, VELLARO_DIFF_ENGINE: 'native' });
    return engine.program;
  } catch (error) {
    if (!(error instanceof SetupError)) {
      throw error;
    }
    // The command line has no WebAssembly form: without the program, say
    // what is missing and how to get it.
    process.stderr.write(`${error.message}\n`);
    process.exit(2);
  }
}

const run = spawnSync(program(), process.argv.slice(2), { stdio: 'inherit', windowsHide: true });
if (run.error) {
  process.stderr.write(`vellaro-diff: cannot run the program: ${run.error.message}\n`);
  process.exit(2);
}
if (run.signal) {
  process.kill(process.pid, run.signal);
}
process.exit(run.status === null ? 2 : run.status);
