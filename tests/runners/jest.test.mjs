// vellaro-diff/jest's toMatchImageSnapshot inside Jest (the real runner,
// pinned in package.json) on screenshots Debian's Chromium takes through
// playwright-core: jest-image-snapshot's own snapshots pass under it, a
// changed page fails with its regions and a difference picture, -u rewrites
// only what failed, --ci writes nothing, and sizes that differ are named
// (the options are checked in tests/node/matchers.test.mjs). Each step
// runs Jest on jest/screens.test.js in a folder of its own; the steps build
// on each other's snapshots, in order.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { assertionOutcomes, changedFiles, failedTitles, pngFiles, pngSize, projectRequire, runReported, workFolder } from './support.mjs';

const jestBin = path.join(path.dirname(projectRequire.resolve('jest/package.json')), 'bin', 'jest.js');
const work = workFolder('jest', 'jest');
const snapshots = path.join(work, '__image_snapshots__');
const snap = (test) => path.join(snapshots, `screens-test-js-${test}-1-snap.png`);
let runs = 0;

// Runs the suite; its outcome by test title. Outside --ci runs say
// --ci=false: Jest takes CI=true from the environment otherwise.
function jest(env, args = []) {
  runs += 1;
  const report = path.join(work, `report-${runs}.json`);
  const ci = args.includes('--ci') ? [] : ['--ci=false'];
  const cache = ['--cacheDirectory', path.join(work, '.cache')];
  const r = runReported(jestBin, ['--rootDir', work, ...cache, '--json', '--outputFile', report, ...ci, ...args], {
    cwd: work,
    env,
    report,
  });
  return { status: r.status, outcomes: assertionOutcomes(r.report), output: r.output };
}

const failed = (run) => failedTitles(run.outcomes);
const snapshotFiles = () => pngFiles(snapshots);
const CHANGED = 'clock=12:01&late=green';

describe('vellaro-diff/jest in Jest', () => {
  test("jest-image-snapshot's own snapshots pass, and are left as they are", () => {
    const written = jest({ MATCHER: 'jest-image-snapshot' });
    assert.equal(written.status, 0, written.output);
    assert.deepEqual([...snapshotFiles().keys()].sort(), [
      'screens-test-js-below-the-fold-masked-at-device-scale-2-1-snap.png',
      'screens-test-js-clock-masked-1-snap.png',
      'screens-test-js-landing-1-snap.png',
      'screens-test-js-whole-page-1-snap.png',
    ]);
    const before = snapshotFiles();
    const ours = jest({});
    assert.equal(ours.status, 0, ours.output);
    assert.equal(ours.outcomes.size, 4);
    assert.deepEqual(snapshotFiles(), before);
  });

  test('a changed page fails with its regions and a difference picture', () => {
    const run = jest({ VARIANT: CHANGED });
    assert.equal(run.status, 1);
    assert.deepEqual(failed(run), ['landing', 'whole page']);
    const { message } = run.outcomes.get('landing');
    assert.match(message, /Expected image to match or be a close match to snapshot but was [0-9.]+% different/);
    assert.match(message, /Largest regions/);
    const region = message.match(/1\. (\d+)x(\d+) at \((\d+), (\d+)\)/);
    assert.ok(region && Number(region[3]) + Number(region[1]) <= 80, message);
    const diff = path.join(snapshots, '__diff_output__', 'screens-test-js-landing-1-diff.png');
    assert.ok(message.includes(diff), message);
    assert.ok(pngSize(readFileSync(diff)), diff);
  });

  test('-u rewrites only the failing snapshots', () => {
    const before = snapshotFiles();
    const run = jest({ VARIANT: CHANGED }, ['-u']);
    assert.equal(run.status, 0, run.output);
    assert.deepEqual(changedFiles(before, snapshotFiles()), ['screens-test-js-landing-1-snap.png', 'screens-test-js-whole-page-1-snap.png']);
    assert.equal(jest({ VARIANT: CHANGED }).status, 0);
  });

  test('a page one pixel taller fails, naming both sizes', () => {
    const { width, height } = pngSize(readFileSync(snap('whole-page')));
    const run = jest({ VARIANT: `${CHANGED}&taller=1` }, ['-t', 'whole page']);
    assert.equal(run.status, 1);
    const { message } = run.outcomes.get('whole page');
    const sizes = `same size as the snapshot (${width}x${height}), but was different (${width}x${height + 1})`;
    assert.ok(message.includes(sizes), message);
  });

  test('--ci fails on a missing snapshot and writes nothing', () => {
    rmSync(snap('landing'));
    const run = jest({ VARIANT: CHANGED }, ['--ci', '-t', 'landing']);
    assert.equal(run.status, 1);
    assert.match(run.outcomes.get('landing').message, /was not written/);
    assert.equal(existsSync(snap('landing')), false);
  });
});
