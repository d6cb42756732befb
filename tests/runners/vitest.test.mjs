// The vellaroDiff comparator inside Vitest's browser mode (the real runner,
// pinned in package.json) in Debian's Chromium: references written by
// Vitest's own comparator pass under it, a changed element fails with its
// regions and a difference picture, -u rewrites only what failed, a masked
// clock passes, and sizes that differ are named. Each step runs Vitest on
// vitest/screens.browser.test.js in a folder of its own; the steps build on
// each other's references, in order.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { assertionOutcomes, changedFiles, failedTitles, pngFiles, pngSize, projectRequire, runReported, workFolder } from './support.mjs';

const vitestBin = path.join(path.dirname(projectRequire.resolve('vitest/package.json')), 'vitest.mjs');
const work = workFolder('vitest', 'vitest');
const references = path.join(work, '__screenshots__', 'screens.browser.test.js');
let runs = 0;

// Runs the suite; its outcome by test title.
function vitest(env, args = []) {
  runs += 1;
  const report = path.join(work, `report-${runs}.json`);
  const options = ['--config', 'vitest.config.mjs', '--reporter=json', `--outputFile=${report}`];
  const r = runReported(vitestBin, ['run', ...options, ...args], { cwd: work, env, report });
  return { status: r.status, outcomes: assertionOutcomes(r.report), output: r.output };
}

const failed = (run) => failedTitles(run.outcomes);
const referenceFiles = () => pngFiles(references);

describe('the vellaroDiff comparator in Vitest', () => {
  test("references written by Vitest's own comparator pass, and are left as they are", () => {
    const written = vitest({ MATCHER: 'pixelmatch' }, ['-u']);
    assert.equal(written.status, 0, written.output);
    assert.deepEqual([...referenceFiles().keys()].sort(), [
      'clock-chromium-linux.png',
      'title-chromium-linux.png',
      'top-chromium-linux.png',
    ]);
    const before = referenceFiles();
    const ours = vitest({});
    assert.equal(ours.status, 0, ours.output);
    assert.equal(ours.outcomes.size, 3);
    assert.deepEqual(referenceFiles(), before);
  });

  test('a changed element fails with its regions and a difference picture; the masked clock passes', () => {
    const run = vitest({ VARIANT: 'clock=12:01' });
    assert.equal(run.status, 1);
    assert.deepEqual(failed(run), ['clock']);
    const { message } = run.outcomes.get('clock');
    assert.match(message, /\d+ pixels \(ratio [0-9.]+ of all image pixels\) are different/);
    assert.match(message, /1\. \d+x\d+ at \(\d+, \d+\): \d+ pixels/);
    const diff = message.match(/Diff image:\s+(\S+\.png)/);
    assert.ok(diff && pngSize(readFileSync(diff[1])), message);
  });

  test('-u rewrites only the failing reference', () => {
    const before = referenceFiles();
    const run = vitest({ VARIANT: 'clock=12:01' }, ['-u']);
    assert.equal(run.status, 0, run.output);
    assert.deepEqual(changedFiles(before, referenceFiles()), ['clock-chromium-linux.png']);
  });

  test('an element one pixel taller fails, naming both sizes', () => {
    const { width, height } = pngSize(readFileSync(path.join(references, 'clock-chromium-linux.png')));
    const run = vitest({ VARIANT: 'clock=12:01&taller=1' }, ['-t', '^clock$']);
    assert.equal(run.status, 1);
    const { message } = run.outcomes.get('clock');
    assert.ok(message.includes(`Expected an image ${width}x${height}, received ${width}x${height + 1}`), message);
  });
});
