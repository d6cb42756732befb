// The Jest matcher and the Vitest comparator from the installed package,
// called as their runners call them: jest-image-snapshot's options that
// vellaro-diff does not do fail, named, before anything is read or written;
// the ones it does are taken; the comparator keeps Vitest's contract.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { configureToMatchImageSnapshot, toMatchImageSnapshot } from 'vellaro-diff/jest';
import { vellaroDiff } from 'vellaro-diff/vitest';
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

describe("the Vitest comparator keeps Vitest's contract", () => {
  // As Vitest hands them: metadata and the RGBA bytes.
  const shot = (canvas) => ({ metadata: { width: canvas.width, height: canvas.height }, data: canvas.pixels });
  const base = new Canvas(20, 10).box(2, 2, 4, 4, [0, 0, 0]);
  const changed = base.copy().box(15, 5, 2, 2, [0, 0, 0]);

  test('the same pictures pass, with no message and no difference picture', async () => {
    assert.deepEqual(await vellaroDiff(shot(base), shot(base), { createDiff: true }), { pass: true, diff: null, message: null });
  });

  test('a change fails with its region, and the difference picture has the reference size', async () => {
    const r = await vellaroDiff(shot(base), shot(changed), { createDiff: true });
    assert.equal(r.pass, false);
    assert.match(r.message, /4 pixels .* are different/);
    assert.match(r.message, /1\. 2x2 at \(15, 5\): 4 pixels/);
    assert.equal(r.diff.length, 20 * 10 * 4);
    const without = await vellaroDiff(shot(base), shot(changed), { createDiff: false });
    assert.equal(without.diff, null);
  });

  test("Vitest's allowances: a count, a ratio, the stricter of both", async () => {
    const CASES = [
      [{ allowedMismatchedPixels: 4 }, true],
      [{ allowedMismatchedPixels: 3 }, false],
      [{ allowedMismatchedPixelRatio: 0.02 }, true],
      [{ allowedMismatchedPixels: 10, allowedMismatchedPixelRatio: 0.01 }, false],
      [{ maxRegionPixels: 3, allowedMismatchedPixels: 10 }, false],
    ];
    for (const [options, pass] of CASES) {
      assert.equal((await vellaroDiff(shot(base), shot(changed), { createDiff: false, ...options })).pass, pass, JSON.stringify(options));
    }
  });

  test('an option it has not is refused, named', async () => {
    await assert.rejects(vellaroDiff(shot(base), shot(base), { createDiff: true, alpha: 0.5 }), /vellaroDiff: alpha is not an option of vellaroDiff/);
    await assert.rejects(vellaroDiff(shot(base), shot(base), { threshold: 3 }), /vellaroDiff: threshold must be a number from 0 to 1/);
  });
});
