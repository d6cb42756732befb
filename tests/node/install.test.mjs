// The packages as npm installed them: this platform's program chosen and
// no other, no install script anywhere, the command through npx, both
// module forms, the types naming what the module has, what is said when
// the platform's package is missing, and a program written for odiff's
// compare() run with its import line changed.
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { after, describe, test } from 'node:test';
import * as esm from 'vellaro-diff';
import { makePictures, runNode } from './fixture.mjs';

const require = createRequire(import.meta.url);
const modules = path.resolve('node_modules');
const main = JSON.parse(readFileSync(path.join(modules, 'vellaro-diff', 'package.json'), 'utf8'));
const platform = `${process.platform}-${process.arch}`;
const f = makePictures();
after(() => f.remove());

describe('what npm installed', () => {
  test("this platform's package alone, with its program", () => {
    assert.deepEqual(readdirSync(path.join(modules, '@vellaro-diff')), [platform]);
    const engine = esm.engineInfo();
    assert.equal(engine.kind, 'native');
    assert.equal(path.dirname(engine.program), path.join(modules, '@vellaro-diff', platform));
  });

  test('the main package names every platform package at its own exact version', () => {
    assert.deepEqual(Object.keys(main.optionalDependencies).sort(), [
      '@vellaro-diff/darwin-arm64',
      '@vellaro-diff/darwin-x64',
      '@vellaro-diff/linux-arm64',
      '@vellaro-diff/linux-x64',
      '@vellaro-diff/win32-arm64',
      '@vellaro-diff/win32-x64',
    ]);
    for (const version of Object.values(main.optionalDependencies)) {
      assert.equal(version, main.version);
    }
    assert.equal(esm.version, main.version);
  });

  test('the platform package says where it may go, and no package runs a script', () => {
    const manifest = JSON.parse(readFileSync(path.join(modules, '@vellaro-diff', platform, 'package.json'), 'utf8'));
    assert.deepEqual(manifest.os, [process.platform]);
    assert.deepEqual(manifest.cpu, [process.arch]);
    if (process.platform === 'linux') {
      assert.deepEqual(manifest.libc, ['glibc', 'musl']);
    }
    for (const m of [main, manifest]) {
      for (const hook of ['preinstall', 'install', 'postinstall', 'prepare']) {
        assert.equal((m.scripts || {})[hook], undefined, `${m.name} ${hook}`);
      }
    }
  });

  // Each entry of the exports map: its import and its require give the same
  // module, and its types declare what it exports. An entry for a test
  // runner that is not installed here says which one it needs.
  const entries = Object.entries(main.exports).filter(([entry]) => entry !== './package.json');
  const PEERS = { './playwright': '@playwright/test' };
  for (const [entry, files] of entries) {
    test(`${entry}: require() and import give the same module, and the types declare it`, async () => {
      const name = path.posix.join('vellaro-diff', entry);
      if (PEERS[entry] !== undefined) {
        assert.throws(() => require(name), (e) => e.message.includes(PEERS[entry]));
        return;
      }
      const cjs = require(name);
      const imported = await import(name);
      for (const key of Object.keys(cjs)) {
        assert.equal(imported[key], cjs[key], `${entry}: ${key}`);
      }
      const types = readFileSync(path.join(modules, 'vellaro-diff', files.types), 'utf8');
      const declared = new Set([...types.matchAll(/^export declare (?:function|class|const) (\w+)/gm)].map((m) => m[1]));
      assert.deepEqual([...declared].sort(), Object.keys(cjs).sort(), entry);
    });
  }

  test('npx runs the command line', () => {
    const registry = `http://127.0.0.1:9`; // nothing is fetched: the command is installed
    const run = spawnSync('npx', ['--offline', '--registry', registry, 'vellaro-diff', f.base, f.changed], {
      encoding: 'utf8',
    });
    assert.equal(run.status, 1, run.stderr);
    assert.match(run.stdout, /^60 40 65 45 36 /m);
    const help = spawnSync('npx', ['--offline', '--registry', registry, 'vellaro-diff', '--help'], { encoding: 'utf8' });
    assert.equal(help.status, 0);
    assert.match(help.stdout, /^usage: vellaro-diff LEFT RIGHT/);
    // odiff's command line, by the second command's name.
    assert.ok(existsSync(path.join(modules, '.bin', 'vellaro-odiff')));
    const odiff = spawnSync('npx', ['--offline', '--registry', registry, 'vellaro-odiff', f.base, f.changed, '--parsable-stdout'], {
      encoding: 'utf8',
    });
    assert.equal(odiff.status, 22, odiff.stderr);
    assert.equal(odiff.stdout, '36;0.33\n');
  });
});

describe("without this platform's package", () => {
  // The main package alone, as a lockfile made on another platform leaves it.
  const alone = mkdtempSync(path.join(tmpdir(), 'vellaro-alone-'));
  cpSync(path.join(modules, 'vellaro-diff'), path.join(alone, 'node_modules', 'vellaro-diff'), { recursive: true });
  writeFileSync(path.join(alone, 'package.json'), '{ "name": "alone", "private": true }');
  after(() => rmSync(alone, { recursive: true, force: true }));
  const mend = `npm install @vellaro-diff/${platform}@${main.version}`;
  const program = `require('vellaro-diff').compare(${JSON.stringify(f.base)}, ${JSON.stringify(f.changed)})
    .then((r) => console.log(r.diffCount), (e) => { console.error(e.message); process.exitCode = 2; })`;

  test('the module says so in one line and compares in WebAssembly', () => {
    const run = runNode(['-e', `${program}; ${program}`], { cwd: alone });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout, '36\n36\n');
    const lines = run.stderr.split('\n').filter(Boolean);
    assert.equal(lines.length, 1, run.stderr);
    assert.ok(lines[0].includes(`@vellaro-diff/${platform} is not installed`), lines[0]);
    assert.ok(lines[0].includes(mend), lines[0]);
  });

  test('asked for the native program, the module refuses in one line', () => {
    const run = runNode(['-e', program], { cwd: alone, env: { VELLARO_DIFF_ENGINE: 'native' } });
    assert.equal(run.status, 2);
    assert.equal(run.stderr.split('\n').filter(Boolean).length, 1, run.stderr);
    assert.ok(run.stderr.includes(mend), run.stderr);
  });

  test('the command says what is missing in one line', () => {
    const run = spawnSync(process.execPath, [path.join(alone, 'node_modules', 'vellaro-diff', 'bin', 'vellaro-diff.js'), f.base, f.changed], {
      encoding: 'utf8',
    });
    assert.equal(run.status, 2);
    assert.equal(run.stdout, '');
    assert.equal(run.stderr.split('\n').filter(Boolean).length, 1, run.stderr);
    assert.ok(run.stderr.includes(mend), run.stderr);
  });

  test('the environment names a program, or a wrong engine, in one line', () => {
    for (const [env, says] of [
      [{ VELLARO_DIFF_BINARY: path.join(alone, 'nothing-here') }, 'VELLARO_DIFF_BINARY names'],
      [{ VELLARO_DIFF_ENGINE: 'gpu' }, "VELLARO_DIFF_ENGINE is 'gpu'; it may be native or wasm"],
    ]) {
      const run = runNode(['-e', program], { cwd: alone, env });
      assert.equal(run.status, 2);
      assert.equal(run.stderr.split('\n').filter(Boolean).length, 1, run.stderr);
      assert.ok(run.stderr.includes(says), run.stderr);
    }
  });

  test("vellaro-odiff answers odiff's command line in WebAssembly", () => {
    const command = path.join(alone, 'node_modules', 'vellaro-diff', 'bin', 'vellaro-odiff.js');
    const run = spawnSync(process.execPath, [command, f.base, f.changed, '--parsable-stdout', '--output-diff-lines'], {
      encoding: 'utf8',
      env: { ...process.env, VELLARO_DIFF_ENGINE: 'wasm' },
    });
    assert.equal(run.status, 22, run.stderr);
    assert.equal(run.stdout, '36;0.33;40,41,42,43,44,45\n');
  });

  test('VELLARO_DIFF_ENGINE=wasm chooses the module without a word', () => {
    const run = runNode(['-e', program], { cwd: alone, env: { VELLARO_DIFF_ENGINE: 'wasm' } });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout, '36\n');
    assert.equal(run.stderr, '');
  });
});

describe("a platform's program that fails its self-check", { skip: process.platform === 'win32' }, () => {
  // The two packages as npm installs them, the program replaced by one that
  // fails (with words, or by not being a program this machine runs).
  const cases = [
    ['says it failed', '#!/bin/sh\necho "vellaro-diff: self-check failed: the region is not at (20, 10)-(25, 14)" >&2\nexit 1\n',
      'it said: vellaro-diff: self-check failed: the region is not at (20, 10)-(25, 14)'],
    // The system hands a file it cannot load to the shell, which says what it could not do.
    ['is not a program here', 'MZ\u0000\u0000 no program of this machine\n', /^it said: .*not found$/],
  ];
  // A program built for another platform, as a package mixed up by hand or
  // a cache would leave it: the release's macOS arm64 program.
  const release = process.env.VELLARO_TEST_RELEASE;
  if (release !== undefined && process.platform === 'linux') {
    cases.push(['is the macOS arm64 program', readFileSync(path.join(release, 'darwin-arm64', 'vellaro-diff')),
      /^(it cannot run here \(ENOEXEC\)|it said: .*)$/]);
  }
  for (const [name, body, reason] of cases) {
    test(`${name}: one line, and the comparison is made in WebAssembly`, () => {
      const dir = mkdtempSync(path.join(tmpdir(), 'vellaro-selfcheck-'));
      try {
        for (const pkg of ['vellaro-diff', `@vellaro-diff/${platform}`]) {
          cpSync(path.join(modules, pkg), path.join(dir, 'node_modules', pkg), { recursive: true });
        }
        const program = path.join(dir, 'node_modules', '@vellaro-diff', platform, 'vellaro-diff');
        writeFileSync(program, body, { mode: 0o755 });
        const compare = `require('vellaro-diff').compare(${JSON.stringify(f.base)}, ${JSON.stringify(f.changed)})
          .then((r) => console.log(r.diffCount), (e) => { console.error(e.message); process.exitCode = 2; })`;
        const run = runNode(['-e', `${compare}; ${compare}`], { cwd: dir });
        assert.equal(run.status, 0, run.stderr);
        assert.equal(run.stdout, '36\n36\n');
        const line = /^vellaro-diff: the program of (\S+) failed its self-check \((.*)\); comparing in WebAssembly meanwhile, about 2x slower\n$/.exec(run.stderr);
        assert.ok(line, run.stderr);
        assert.equal(line[1], `@vellaro-diff/${platform}`);
        if (typeof reason === 'string') {
          assert.equal(line[2], reason);
        } else {
          assert.match(line[2], reason);
        }
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }

  test("the installed program passes it, and says so", () => {
    const run = spawnSync(esm.engineInfo().program, ['--self-check'], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout, `vellaro-diff ${main.version}: self-check passed\n`);
  });
});

test("a program written for odiff's compare() runs with its import line changed", () => {
  const program = readFileSync(new URL('./odiff-program.cjs', import.meta.url), 'utf8');
  // The one line an odiff user changes.
  assert.match(program, /require\("odiff-bin"\)/);
  const script = path.join(f.dir, 'odiff-program.cjs');
  writeFileSync(script, program.replace('require("odiff-bin")', 'require("vellaro-diff")'));
  const run = runNode([script, f.base, f.changed, f.wider, f.missing, path.join(f.dir, 'odiff-diff.png')], {
    env: { NODE_PATH: modules },
  });
  assert.equal(run.stderr, '');
  assert.equal(run.status, 1);
  assert.deepEqual(run.stdout.trim().split('\n'), [
    'same: match',
    'changed: 36 pixels (0.33%) differ, diff picture written',
    'wider: layout differs',
    'missing: no file missing.png',
  ]);
});
