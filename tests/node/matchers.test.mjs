// The Jest matcher from the installed package, called as Jest calls it:
// jest-image-snapshot's options that vellaro-diff does not do fail, named,
// before anything is read or written; the ones it does are taken.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { configureToMatchImageSnapshot, toMatchImageSnapshot } from 'vellaro-diff/jest';
import { Canvas } from './pictures.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'vellaro-jest-'));
after(() => rmSync(dir, { recursive: true, force: true }));

// What Jest hands a matcher as `this`, for a test in `dir`.
function jestContext(update = 'new') {
  return {
    isNot: false,
    testPath: path.join(dir, 'page.test.js'),
    currentTestName: 'page shows',
    snapshotState: { _counters: new Map(), _updateSnapshot: update, added: 0, updated: 0, matched: 0, unmatched: 0 },
  };
}

const picture = new Canvas(20, 10).box(2, 2, 4, 4, [0, 0, 0]).png();

describe('options that do not apply fail, named, and write nothing', () => {
  const CASES = [
    [{ comparisonMethod: 'ssim' }, 'comparisonMethod "ssim" is not supported'],
    [{ blur: 2 }, 'blur 2 is not supported'],
    [{ onlyDiff: true }, 'onlyDiff true is not supported'],
    [{ customDiffConfig: { diffColor: [0, 0, 255] } }, 'customDiffConfig.diffColor is not supported'],
    [{ customDiffConfig: { threshold: 2 } }, 'customDiffConfig.threshold has a value it cannot take'],
    [{ failureThresholdType: 'percent', failureThreshold: 5 }, 'failureThreshold of type percent is a fraction'],
    [{ failureThresholdType: 'pixels' }, "failureThresholdType must be 'pixel' or 'percent'"],
    [{ fancy: true }, 'fancy is not an option of toMatchImageSnapshot'],
  ];
  for (const [options, says] of CASES) {
    test(says, () => {
      assert.throws(
        () => toMatchImageSnapshot.call(jestContext(), picture, options),
        (e) => e.message.includes(says),
      );
      assert.equal(existsSync(path.join(dir, '__image_snapshots__')), false);
    });
  }
  test('.not is refused', () => {
    assert.throws(() => toMatchImageSnapshot.call({ ...jestContext(), isNot: true }, picture), /\.not cannot be used/);
  });
});

describe('what applies', () => {
  test('the defaults of comparisonMethod and blur are taken; a snapshot is written, then matched', () => {
    const match = configureToMatchImageSnapshot({ comparisonMethod: 'pixelmatch', blur: 0 });
    const first = jestContext();
    assert.equal(match.call(first, picture).pass, true);
    assert.equal(first.snapshotState.added, 1);
    const file = path.join(dir, '__image_snapshots__', 'page-test-js-page-shows-1-snap.png');
    assert.ok(existsSync(file));
    const second = jestContext();
    assert.equal(match.call(second, picture, { customDiffConfig: { threshold: 0.1, includeAA: true } }).pass, true);
    assert.equal(second.snapshotState.matched, 1);
  });

  test('failureThreshold as a count and as a fraction', () => {
    const changed = new Canvas(20, 10).box(2, 2, 4, 4, [0, 0, 0]).box(15, 5, 2, 2, [0, 0, 0]).png();
    const id = { customSnapshotIdentifier: 'threshold' };
    assert.equal(toMatchImageSnapshot.call(jestContext(), picture, id).pass, true);
    const CASES = [
      [{ failureThreshold: 3 }, false],
      [{ failureThreshold: 4 }, true],
      [{ failureThreshold: 0.019, failureThresholdType: 'percent' }, false],
      [{ failureThreshold: 0.02, failureThresholdType: 'percent' }, true],
    ];
    for (const [options, pass] of CASES) {
      assert.equal(toMatchImageSnapshot.call(jestContext(), changed, { ...id, ...options }).pass, pass, JSON.stringify(options));
    }
  });
});
