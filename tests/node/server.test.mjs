// VellaroDiffServer on both engines: one process (or one worker) for many
// comparisons, answers in the order asked even when the requests overlap,
// a timeout that starts the engine anew, stop(), and an idle server that
// lets node end; on the native engine, a process that dies.
import assert from 'node:assert/strict';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { compare, engineInfo, ODiffServer, VellaroDiffServer } from 'vellaro-diff';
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
  () => [f.base, f.wider, { captureDiffLines: true, captureDiffCols: true, diffColor: '#00aa55', diffOverlay: 0.3 }],
];

// Runs `body` with the engine chosen as `engine` ('native' or 'wasm').
async function onEngine(engine, body) {
  process.env.VELLARO_DIFF_ENGINE = engine;
  try {
    await body();
  } finally {
    delete process.env.VELLARO_DIFF_ENGINE;
  }
}

// A server on `engine`: on the native one, through the counting program.
function serverOn(engine) {
  if (engine === 'wasm') {
    return { server: new VellaroDiffServer(), starts: null };
  }
  const counting = countingProgram();
  return { server: new VellaroDiffServer(counting.program), starts: counting.starts };
}

for (const engine of ['native', 'wasm']) {
  describe(`VellaroDiffServer on the ${engine} engine`, { skip: engine === 'native' && process.platform === 'win32' }, () => {
    test('many pairs, one after another and overlapping, through one process', () =>
      onEngine(engine, async () => {
        const expected = [];
        for (const pair of PAIRS) {
          expected.push(await compare(...pair()));
        }
        const { server, starts } = serverOn(engine);
        for (let round = 0; round < 30; ++round) {
          for (const [i, pair] of PAIRS.entries()) {
            assert.deepEqual(await server.compare(...pair()), expected[i], `round ${round}, pair ${i}`);
          }
        }
        const asked = Array.from({ length: 120 }, (_, k) => k % PAIRS.length);
        const answers = await Promise.all(asked.map((i) => server.compare(...PAIRS[i]())));
        answers.forEach((answer, k) => assert.deepEqual(answer, expected[asked[k]], `overlapping request ${k}`));
        server.stop();
        if (starts !== null) {
          assert.equal(starts(), 1);
        }
      }));

    test('a comparison past its timeout is refused, and the next one gets a new process', () =>
      onEngine(engine, async () => {
        // Two 4000 x 3000 pictures take far longer than a millisecond to read.
        const large = new Canvas(4000, 3000, [200, 200, 200, 255]);
        const big = path.join(f.dir, 'big.png');
        writeFileSync(big, large.png());
        const { server, starts } = serverOn(engine);
        // The first process answers once before it is ended: killed within
        // the millisecond, it might not have got as far as being counted.
        assert.equal((await server.compare(f.base, f.base)).match, true);
        const slow = server.compare(big, big, { timeout: 1 });
        const behind = server.compare(f.base, f.changed);
        await assert.rejects(slow, { message: 'vellaro-diff: the comparison took longer than its timeout of 1 ms' });
        assert.equal((await behind).diffCount, 36, 'the request behind it is answered by the new process');
        assert.equal((await server.compare(f.base, f.base)).match, true);
        server.stop();
        if (starts !== null) {
          assert.equal(starts(), 2);
        }
      }));

    test('stop() refuses what waits, and the server can start again', () =>
      onEngine(engine, async () => {
        const server = new VellaroDiffServer();
        const waiting = server.compare(f.base, f.changed);
        const behind = server.compare(f.base, f.twoChanges);
        server.stop();
        await assert.rejects(waiting, /the server was stopped/);
        await assert.rejects(behind, /the server was stopped/);
        assert.equal((await server.compare(f.base, f.changed)).diffCount, 36);
        server.stop();
      }));

    test('an idle server does not keep node running', () => {
      const program = `
        const { VellaroDiffServer } = require('vellaro-diff');
        const server = new VellaroDiffServer();
        server.compare(${JSON.stringify(f.base)}, ${JSON.stringify(f.changed)}).then((r) => console.log(r.diffCount));
      `;
      const run = runNode(['-e', program], { env: { VELLARO_DIFF_ENGINE: engine } });
      assert.equal(run.signal, null, 'it ended by itself');
      assert.equal(run.status, 0, run.stderr);
      assert.equal(run.stdout.trim(), '36');
    });
  });
}

// The native engine's own: the program it runs.
describe('VellaroDiffServer on a program that fails', { skip: process.platform === 'win32' }, () => {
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
});

describe('VellaroDiffServer on either engine', () => {
  for (const engine of ['native', 'wasm']) {
    test(`${engine}: compareBuffers takes odiff's arguments`, async () => {
      process.env.VELLARO_DIFF_ENGINE = engine;
      try {
        // odiff's name for the class is the class.
        assert.equal(ODiffServer, VellaroDiffServer);
        const server = new ODiffServer();
        const r = await server.compareBuffers(readFileSync(f.base), 'png', readFileSync(f.changedBmp), 'bmp', null);
        assert.equal(r.diffCount, 36);
        // Each of odiff's format names; the bytes tell the kind.
        for (const [format, file] of [['tiff', f.changedTiff], ['webp', f.changedWebp], ['png', f.changed]]) {
          const named = await server.compareBuffers(readFileSync(f.baseTiff), 'tiff', readFileSync(file), format);
          assert.equal(named.diffCount, 36, format);
        }
        for (const format of ['jpeg', 'jpg']) {
          const jpeg = await server.compareBuffers(readFileSync(f.baseJpeg), format, readFileSync(f.changedJpeg), format);
          assert.equal(jpeg.match, false, format);
        }
        await assert.rejects(
          server.compareBuffers(readFileSync(f.base), 'gif', readFileSync(f.changed), 'png', null),
          { message: "vellaro-diff: baseFormat must be one of 'png', 'jpeg', 'jpg', 'bmp', 'tiff', 'webp'" },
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
