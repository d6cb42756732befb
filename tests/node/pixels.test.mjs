// comparePixels() from the installed package: decoded RGBA pictures give
// what their PNG files give through compare(), the difference picture comes
// back as pixels, and what is not a picture is refused, named.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';
import { compare, comparePixels } from 'vellaro-diff';
import { makePictures } from './fixture.mjs';

const f = makePictures();
after(() => f.remove());

const pixels = (name) => {
  const c = f.pictures[name];
  return { width: c.width, height: c.height, data: new Uint8ClampedArray(c.pixels) };
};

describe('decoded pictures give what their files give', () => {
  const CASES = [
    ['changed', {}],
    ['base', {}],
    ['faint', { threshold: 0.01 }],
    ['smoothed', {}],
    ['smoothed', { antialiasing: false }],
    ['movedEdge', { countMovedEdges: true }],
    ['twoChanges', { gap: 0 }],
    ['changed', { ignoreRegions: [{ x1: 60, y1: 40, x2: 62, y2: 45 }] }],
    ['wider', {}],
    ['wider', { failOnLayoutDiff: true }],
    ['changed', { mask: f.mask }],
  ];
  for (const [name, options] of CASES) {
    test(`${name} ${JSON.stringify(options)}`, async () => {
      const fromFiles = await compare(f.base, f[name], options);
      const fromPixels = await comparePixels(pixels('base'), pixels(name), options);
      assert.deepEqual(fromPixels, fromFiles);
    });
  }
});

describe('the difference picture as pixels', () => {
  test('the changed pixels are drawn opaque, the rest washed out', async () => {
    const r = await comparePixels(pixels('base'), pixels('changed'), { diff: true });
    assert.equal(r.diffCount, 36);
    assert.equal(r.diff.width, 120);
    assert.equal(r.diff.height, 90);
    assert.ok(r.diff.data instanceof Uint8Array);
    assert.equal(r.diff.data.length, 120 * 90 * 4);
    const at = (x, y) => Array.from(r.diff.data.subarray((y * 120 + x) * 4, (y * 120 + x) * 4 + 4));
    const changed = at(62, 42);
    const same = at(100, 80);
    assert.notDeepEqual(changed.slice(0, 3), same.slice(0, 3));
    assert.equal(changed[3], 255);
    assert.equal(same[3], 255);
  });

  test('in the mask style only the changes are opaque, and they are counted', async () => {
    const r = await comparePixels(pixels('base'), pixels('changed'), { diff: true, outputDiffMask: true });
    let opaque = 0;
    for (let i = 3; i < r.diff.data.length; i += 4) {
      opaque += r.diff.data[i] === 255 ? 1 : 0;
    }
    assert.equal(opaque, r.diffCount);
  });

  test('pictures of different sizes: the difference picture spans both', async () => {
    const r = await comparePixels(pixels('base'), pixels('wider'), { diff: true });
    assert.equal(r.match, false);
    assert.deepEqual([r.diff.width, r.diff.height], [140, 90]);
  });

  test('the differences in the colour asked for, over the share of white asked for', async () => {
    const at = (r, x, y) => Array.from(r.diff.data.subarray((y * 120 + x) * 4, (y * 120 + x) * 4 + 3));
    const usual = await comparePixels(pixels('base'), pixels('changed'), { diff: true });
    const none = await comparePixels(pixels('base'), pixels('changed'), { diff: true, diffOverlay: 0 });
    const white = await comparePixels(pixels('base'), pixels('changed'), {
      diff: true,
      diffOverlay: 1,
      diffColor: '#123456',
    });
    assert.deepEqual(at(usual, 62, 42), [230, 20, 20]);
    assert.deepEqual(at(white, 62, 42), [0x12, 0x34, 0x56]);
    // The black box of both pictures: black without white over it, white under all of it.
    assert.ok(at(none, 15, 15)[0] < 10, `${at(none, 15, 15)}`);
    assert.deepEqual(at(white, 15, 15), [255, 255, 255]);
    assert.ok(at(usual, 15, 15)[0] > 100 && at(usual, 15, 15)[0] < 160, `${at(usual, 15, 15)}`);
  });

  test('without diff: true, no pixels come back', async () => {
    const r = await comparePixels(pixels('base'), pixels('changed'));
    assert.equal(r.diff, undefined);
  });
});

describe('what is not a picture is refused, named', () => {
  const BAD = [
    [() => [null, pixels('base')], 'base must be { width, height, data }'],
    [() => [pixels('base'), { width: 0, height: 1, data: new Uint8Array(0) }], 'compare.width must be a whole number'],
    [() => [pixels('base'), { width: 2, height: 2, data: [1, 2, 3] }], 'compare.data must be a Uint8Array'],
    [() => [pixels('base'), { width: 2, height: 2, data: new Uint8Array(15) }], 'compare.data holds 15 bytes'],
    [() => [pixels('base'), pixels('base'), { outputDiffMask: true }], 'options.outputDiffMask asks for'],
    [() => [pixels('base'), pixels('base'), { diff: 'yes' }], 'options.diff must be true or false'],
    [() => [pixels('base'), pixels('base'), { timeout: 5 }], 'options.timeout is not an option'],
  ];
  for (const [args, says] of BAD) {
    test(says, async () => {
      await assert.rejects(comparePixels(...args()), (e) => {
        assert.ok(e instanceof TypeError, e.stack);
        assert.ok(e.message.startsWith(`vellaro-diff: ${says}`), e.message);
        return true;
      });
    });
  }
});
