// VellaroDiffServer: one process for many comparisons, answers in the
// order asked even when the requests overlap, a timeout that starts the
// process anew, stop(), a process that dies, and an idle server that lets
// node end.
import assert from 'node:assert/strict';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { compare, engineInfo, VellaroDiffServer } from 'vellaro-diff';
import { makePictures, runNode } from './fixture.mjs';
import { Canvas } from './pictures.mjs';

const f = makePictures();
after(() => f.remove());

// A program that notes each start in a file, then runs the real one.
function countingProgram() {
  const log = path.join(f.dir, `starts-${Math.random().toString(36).slice(2)}.txt`);
  const program = path.join(f.dir, `counting-${path.basename(log, '.txt')}.sh`);
  writeFileSync(program, `#!/bin/sh\necho start >> '${log}'\nexec '${engineInfo().program}' "$@"\n`);
  chmodSync(program, 0o755);
  return { program, starts: () => readFileSync(log, 'utf8').split('\n').filter(Boolean).length };
}

const PAIRS = [
  () => [f.base, f.changed],
  () => [f.base, f.base],
  () => [f.base, f.twoChanges, { gap: 0 }],
  () => [f.base, f.missing],
  () => [f.base, f.wider, { failOnLayoutDiff: true }],
  () => [readFileSync(f.baseBmp), readFileSync(f.faint), { threshold: 0.01 }],
];

describe('VellaroDiffServer on the native program', { skip: process.platform === 'win32' }, () => {
  test('many pairs, one after another and overlapping, through one process', async () => {
    const expected = [];
    for (const pair of PAIRS) {
      expected.push(await compare(...pair()));
    }
    const counting = countingProgram();
    const server = new VellaroDiffServer(counting.program);
    for (let round = 0; round < 30; ++round) {
      for (const [i, pair] of PAIRS.entries()) {
        assert.deepEqual(await server.compare(...pair()), expected[i], `round ${round}, pair ${i}`);
      }
    }
    const asked = Array.from({ length: 120 }, (_, k) => k % PAIRS.length);
    const answers = await Promise.all(asked.map((i) => server.compare(...PAIRS[i]())));
    answers.forEach((answer, k) => assert.deepEqual(answer, expected[asked[k]], `overlapping request ${k}`));
    server.stop();
    assert.equal(counting.starts(), 1);
  });

  test('a comparison past its timeout is refused, and the next one gets a new process', async () => {
    // Two 4000 x 3000 pictures take far longer than a millisecond to read.
    const large = new Canvas(4000, 3000, [200, 200, 200, 255]);
    const big = path.join(f.dir, 'big.png');
    writeFileSync(big, large.png());
    const counting = countingProgram();
    const server = new VellaroDiffServer(counting.program);
    const slow = server.compare(big, big, { timeout: 1 });
    const behind = server.compare(f.base, f.changed);
    await assert.rejects(slow, { message: 'vellaro-diff: the comparison took longer than its timeout of 1 ms' });
    assert.equal((await behind).diffCount, 36, 'the request behind it is answered by the new process');
    assert.equal((await server.compare(f.base, f.base)).match, true);
    server.stop();
    assert.equal(counting.starts(), 2);
  });

  test('stop() refuses what waits, and the server can start again', async () => {
    const server = new VellaroDiffServer();
    const waiting = server.compare(f.base, f.changed);
    server.stop();
    await assert.rejects(waiting, /the server was stopped/);
    assert.equal((await server.compare(f.base, f.changed)).diffCount, 36);
    server.stop();
  });

  test('a program that dies refuses the comparison, saying how it ended', async () => {
    const program = path.join(f.dir, 'dies.sh');
    writeFileSync(program, '#!/bin/sh\necho "cannot go on" >&2\nexit 3\n');
    chmodSync(program, 0o755);
    const server = new VellaroDiffServer(program);
    await assert.rejects(server.compare(f.base, f.changed), {
      message: 'vellaro-diff: the vellaro-diff process ended (status 3): cannot go on',
    });
    server.stop();
  });

  test('an idle server does not keep node running', () => {
    const program = `
      const { VellaroDiffServer } = require('vellaro-diff');
      const server = new VellaroDiffServer();
      server.compare(${JSON.stringify(f.base)}, ${JSON.stringify(f.changed)}).then((r) => console.log(r.diffCount));
    `;
    const run = runNode(['-e', program]);
    assert.equal(run.signal, null, 'it ended by itself');
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout.trim(), '36');
  });
});

describe('VellaroDiffServer on either engine', () => {
  for (const engine of ['native', 'wasm']) {
    test(`${engine}: compareBuffers takes odiff's arguments`, async () => {
      process.env.VELLARO_DIFF_ENGINE = engine;
      try {
        const server = new VellaroDiffServer();
        const r = await server.compareBuffers(readFileSync(f.base), 'png', readFileSync(f.changedBmp), 'bmp', null);
        assert.equal(r.diffCount, 36);
        await assert.rejects(
          server.compareBuffers(readFileSync(f.base), 'jpeg', readFileSync(f.changed), 'png', null),
          { message: "vellaro-diff: baseFormat must be 'png' or 'bmp' (vellaro-diff reads those two)" },
        );
        await assert.rejects(server.compare(f.base, f.changed, { timeout: -5 }), /options.timeout must be a number/);
        for (let i = 0; i < 20; ++i) {
          assert.equal((await server.compare(f.base, f.twoChanges, { gap: 0 })).regions.length, 2);
        }
        server.stop();
      } finally {
        delete process.env.VELLARO_DIFF_ENGINE;
      }
    });
  }
});
