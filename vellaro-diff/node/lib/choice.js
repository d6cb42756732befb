'use strict';
// Which engine compares: the program of this platform's package, a program
// named by VELLARO_DIFF_BINARY, or the WebAssembly module this package
// holds. VELLARO_DIFF_ENGINE=native or =wasm chooses one outright.
// Whatever is missing is said in one line, with how to mend it. A
// platform's program is first asked for its self-check (a comparison with
// a known answer); one that fails it is not used.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { PLATFORMS, currentPlatform, packageName } = require('./platforms');

const VERSION = require('../package.json').version;
const WASM_FILE = path.join(__dirname, '..', 'wasm', 'vellaro_diff.wasm');

class SetupError extends Error {}

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// The program in this platform's package: its path, or why there is none.
function platformProgram() {
  const platform = currentPlatform();
  if (platform === undefined) {
    return {
      missing:
        `no program of vellaro-diff is built for ${process.platform}-${process.arch}` +
        ` (${PLATFORMS.map((p) => p.key).join(', ')} have one)`,
      mendable: false,
    };
  }
  const name = packageName(platform);
  let folder;
  try {
    folder = path.dirname(require.resolve(`${name}/package.json`));
  } catch {
    return {
      missing:
        `${name} is not installed (a lockfile made on another platform can leave it out);` +
        ` mend with: npm install ${name}@${VERSION}`,
      mendable: true,
    };
  }
  const program = path.join(folder, platform.program);
  if (!isFile(program)) {
    return {
      missing: `${name} has no ${platform.program}; mend with: npm install ${name}@${VERSION}`,
      mendable: true,
    };
  }
  return { program };
}

// The platform programs asked this process, and what they answered: null
// for a pass, else why not.
const checked = new Map();

function selfCheckProblem(program) {
  if (!checked.has(program)) {
    const run = spawnSync(program, ['--self-check'], { encoding: 'utf8', timeout: 30000, windowsHide: true });
    let problem = null;
    if (run.error) {
      problem = run.error.code === 'ETIMEDOUT' ? 'it did not answer in 30 s' : `it cannot run here (${run.error.code || run.error.message})`;
    } else if (run.status !== 0 || !/: self-check passed\n$/.test(run.stdout)) {
      const said = (run.stderr || run.stdout || '').trim().split('\n').pop();
      problem = run.signal ? `it was ended by ${run.signal}` : `it said: ${said || `nothing, status ${run.status}`}`;
    }
    checked.set(program, problem);
  }
  return checked.get(program);
}

function wasmEngine() {
  if (!isFile(WASM_FILE)) {
    throw new SetupError(
      `vellaro-diff: the package has lost wasm/vellaro_diff.wasm; mend with: npm install vellaro-diff@${VERSION}`,
    );
  }
  return { kind: 'wasm', file: WASM_FILE };
}

let warned = false;

// The engine to compare with, by the environment and what is installed:
// { kind: 'native', program } or { kind: 'wasm', file }. Throws a
// SetupError (one line) when what was asked for is not there.
function chooseEngine(env = process.env) {
  const asked = env.VELLARO_DIFF_ENGINE || '';
  if (asked !== '' && asked !== 'native' && asked !== 'wasm') {
    throw new SetupError(`vellaro-diff: VELLARO_DIFF_ENGINE is '${asked}'; it may be native or wasm`);
  }
  if (asked === 'wasm') {
    return wasmEngine();
  }
  const named = env.VELLARO_DIFF_BINARY || '';
  if (named !== '') {
    if (!isFile(named)) {
      throw new SetupError(`vellaro-diff: VELLARO_DIFF_BINARY names ${named}, which is not a file`);
    }
    return { kind: 'native', program: path.resolve(named) };
  }
  const found = platformProgram();
  if (found.program !== undefined) {
    const problem = selfCheckProblem(found.program);
    if (problem === null) {
      return { kind: 'native', program: found.program };
    }
    found.missing = `the program of ${packageName(currentPlatform())} failed its self-check (${problem})`;
    found.mendable = true;
    delete found.program;
  }
  if (asked === 'native') {
    throw new SetupError(`vellaro-diff: ${found.missing}`);
  }
  if (found.mendable && !warned) {
    // Once a process, one line; VELLARO_DIFF_ENGINE=wasm chooses the
    // module knowingly, without it.
    warned = true;
    process.stderr.write(`vellaro-diff: ${found.missing}; comparing in WebAssembly meanwhile, about 2x slower\n`);
  }
  return wasmEngine();
}

module.exports = { chooseEngine, wasmEngine, platformProgram, SetupError, VERSION };
