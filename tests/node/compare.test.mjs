// compare() from the installed package, on both engines: paths and
// Buffers, every option, every reason, and trouble. The WebAssembly module
// must give the native program's results and picture bytes exactly.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { compare, engineInfo } from 'vellaro-diff';
import { makePictures } from './fixture.mjs';
import { pngChunks } from './pictures.mjs';

const f = makePictures();
after(() => f.remove());

const read = (file) => readFileSync(file);
const out = (name) => path.join(f.dir, name);

// Each case: the arguments of compare(), and what its result must hold.
const CASES = [
  {
    name: 'two PNG files',
    args: () => [f.base, f.changed, out('d1.png')],
    expect: { match: false, reason: 'pixel-diff', diffCount: 36, diffPercentage: (36 * 100) / 10800 },
    region: { kind: 'changed', left: 60, top: 40, right: 65, bottom: 45, pixels: 36 },
  },
  {
    name: 'two PNG Buffers',
    args: () => [read(f.base), read(f.changed)],
    expect: { match: false, reason: 'pixel-diff', diffCount: 36 },
  },
  {
    name: 'two BMP files, the difference picture as BMP',
    args: () => [f.baseBmp, f.changedBmp, out('d2.bmp')],
    expect: { match: false, reason: 'pixel-diff', diffCount: 36 },
  },
  {
    name: 'a BMP Buffer against a PNG Buffer',
    args: () => [read(f.baseBmp), read(f.changed)],
    expect: { match: false, reason: 'pixel-diff', diffCount: 36 },
  },
  {
    name: 'two TIFF files',
    args: () => [f.baseTiff, f.changedTiff, out('d12.png')],
    expect: { match: false, reason: 'pixel-diff', diffCount: 36 },
    region: { kind: 'changed', left: 60, top: 40, right: 65, bottom: 45, pixels: 36 },
  },
  {
    name: 'two lossless WebP Buffers',
    args: () => [read(f.baseWebp), read(f.changedWebp)],
    expect: { match: false, reason: 'pixel-diff', diffCount: 36 },
  },
  {
    name: 'two JPEG files: the change and none of the codec\'s ripples',
    args: () => [f.baseJpeg, f.changedJpeg, out('d13.png')],
    expect: { match: false, reason: 'pixel-diff' },
    region: { kind: 'changed', left: 60, top: 40, right: 65, bottom: 45 },
    regionCount: 1,
  },
  {
    name: 'every kind of file mixed: TIFF against WebP, PNG against BMP',
    args: () => [f.baseTiff, f.baseWebp, out('d14.png')],
    expect: { match: true, diffCount: 0 },
  },
  {
    name: 'the same picture',
    args: () => [f.base, f.baseBmp, out('d3.png')],
    expect: { match: true, diffCount: 0, diffPercentage: 0, regions: [] },
  },
  { name: 'a faint change at the usual threshold', args: () => [f.base, f.faint], expect: { match: true } },
  {
    name: 'a faint change at threshold 0.01',
    args: () => [f.base, f.faint, { threshold: 0.01 }],
    expect: { match: false, diffCount: 16 },
  },
  {
    name: 'anti-aliasing, left out by default',
    args: () => [f.base, f.smoothed],
    expect: { match: true, antiAliasedPixels: 20 },
  },
  {
    name: 'anti-aliasing counted with antialiasing: false, as odiff does',
    args: () => [f.base, f.smoothed, { antialiasing: false }],
    // Counted among the differences, they are no longer told apart.
    expect: { match: false, diffCount: 20, antiAliasedPixels: 0 },
  },
  {
    name: 'anti-aliasing left out with antialiasing: true',
    args: () => [f.base, f.smoothed, { antialiasing: true }],
    expect: { match: true },
  },
  {
    name: 'an ignored region covering the change, corners included',
    args: () => [f.base, f.changed, { ignoreRegions: [{ x1: 60, y1: 40, x2: 65, y2: 45 }] }],
    expect: { match: true },
  },
  {
    name: 'an ignored region one column short',
    args: () => [f.base, f.changed, { ignoreRegions: [{ x1: 60, y1: 40, x2: 64, y2: 45 }] }],
    expect: { match: false, diffCount: 6 },
  },
  {
    name: 'pictures of different sizes',
    args: () => [f.base, f.wider, out('d4.png')],
    expect: { match: false, reason: 'pixel-diff', diffCount: 1800, diffPercentage: (1800 * 100) / (140 * 90) },
    region: { kind: 'only-right', left: 120, top: 0, right: 139, bottom: 89 },
  },
  {
    name: 'pictures of different sizes with failOnLayoutDiff',
    args: () => [f.base, f.wider, out('d5.png'), { failOnLayoutDiff: true }],
    exact: { match: false, reason: 'layout-diff' },
    writes: [],
  },
  {
    name: 'a mask black over the change',
    args: () => [f.base, f.changed, { mask: f.mask }],
    expect: { match: true },
  },
  {
    name: 'a mask given as a Buffer',
    args: () => [read(f.base), read(f.changed), { mask: read(f.maskBmp) }],
    expect: { match: true },
  },
  {
    name: 'two changes close together are one region',
    args: () => [f.base, f.twoChanges],
    expect: { diffCount: 18 },
    regionCount: 1,
  },
  {
    name: 'two changes with gap 0 are two regions',
    args: () => [f.base, f.twoChanges, { gap: 0 }],
    expect: { diffCount: 18 },
    regionCount: 2,
  },
  {
    name: 'minPixels leaves small regions out of the list, not out of the count',
    args: () => [f.base, f.twoChanges, { gap: 0, minPixels: 10 }],
    expect: { match: false, diffCount: 18 },
    regionCount: 0,
  },
  {
    name: 'an edge moved by more than half a pixel is anti-aliasing by default',
    args: () => [f.base, f.movedEdge],
    expect: { match: true, antiAliasedPixels: 20 },
  },
  {
    name: 'an edge moved by more than half a pixel is a change with countMovedEdges',
    args: () => [f.base, f.movedEdge, out('d6.png'), { countMovedEdges: true }],
    expect: { match: false, diffCount: 20, antiAliasedPixels: 0 },
    region: { kind: 'changed', left: 30, top: 10, right: 30, bottom: 29, pixels: 20 },
  },
  {
    name: 'the difference picture as a mask',
    args: () => [f.base, f.changed, out('d7.png'), { outputDiffMask: true }],
    expect: { match: false, diffCount: 36 },
    check: () => assert.ok(pngChunks(read(out('d7.png'))).includes('tRNS'), 'a see-through palette entry'),
  },
  {
    name: 'the rows and the columns that differ',
    args: () => [f.base, f.changed, { captureDiffLines: true, captureDiffCols: true }],
    expect: { diffLines: [40, 41, 42, 43, 44, 45], diffCols: [60, 61, 62, 63, 64, 65] },
  },
  {
    name: 'the columns only, with those only the wider picture has',
    args: () => [f.base, f.wider, { captureDiffCols: true }],
    expect: { diffCols: Array.from({ length: 20 }, (_, i) => 120 + i), diffLines: undefined },
  },
  {
    name: 'the differences in a colour of their own over more white',
    args: () => [f.base, f.changed, out('d10.png'), { diffColor: '#00aa55', diffOverlay: 0.8 }],
    expect: { diffCount: 36 },
  },
  {
    name: 'diffOverlay: true is the usual share of white',
    args: () => [f.base, f.changed, out('d11.png'), { diffOverlay: true, diffColor: 'E61414' }],
    check: () => assert.deepEqual(read(out('d11.png')), results.native.get('two PNG files').picture),
  },
  {
    name: 'a memory budget below the whole pictures: the same, a few rows at a time',
    args: () => [f.base, f.changed, out('d14.png'), { maxMemory: 20000, captureDiffLines: true }],
    expect: { match: false, reason: 'pixel-diff', diffCount: 36, diffLines: [40, 41, 42, 43, 44, 45] },
    region: { kind: 'changed', left: 60, top: 40, right: 65, bottom: 45, pixels: 36 },
    check: () => assert.deepEqual(read(out('d14.png')), results.native.get('two PNG files').picture),
  },
  {
    name: 'a missing picture to compare',
    args: () => [f.base, f.missing, out('d8.png')],
    exact: { match: false, reason: 'file-not-exists', file: f.missing },
    writes: [],
  },
  {
    name: 'a missing base, by a relative name',
    args: () => [path.relative(process.cwd(), f.missing), f.base],
    exact: { match: false, reason: 'file-not-exists', file: path.relative(process.cwd(), f.missing) },
  },
];

function checkCase(c, r) {
  if (c.exact) {
    assert.deepEqual(r, c.exact);
  }
  for (const [key, value] of Object.entries(c.expect || {})) {
    assert.deepEqual(r[key], value, `${key} of ${JSON.stringify(r)}`);
  }
  if (c.region) {
    for (const [key, value] of Object.entries(c.region)) {
      assert.equal(r.regions[0][key], value, `regions[0].${key} of ${JSON.stringify(r.regions)}`);
    }
  }
  if (c.regionCount !== undefined) {
    assert.equal(r.regions.length, c.regionCount, JSON.stringify(r.regions));
  }
  if (c.check) {
    c.check(r);
  }
}

// Where a case names a picture to write, whether it was written.
function written(c) {
  const args = c.args();
  return args.find((a) => typeof a === 'string' && /\.(png|bmp)$/.test(a) && a.startsWith(out('d')));
}

const engines = ['native', 'wasm'];
const results = { native: new Map(), wasm: new Map() };

for (const engine of engines) {
  describe(`compare() on the ${engine} engine`, () => {
    before(() => {
      process.env.VELLARO_DIFF_ENGINE = engine;
      assert.equal(engineInfo().kind, engine);
    });
    after(() => {
      delete process.env.VELLARO_DIFF_ENGINE;
    });

    for (const c of CASES) {
      test(c.name, async () => {
        const diff = written(c);
        const r = await compare(...c.args());
        checkCase(c, r);
        if (diff !== undefined) {
          assert.equal(existsSync(diff), c.writes === undefined, `${diff} written`);
          results[engine].set(c.name, { r, picture: c.writes === undefined ? read(diff) : null });
        } else {
          results[engine].set(c.name, { r, picture: null });
        }
      });
    }

    test('a broken file rejects, naming it and the kind of trouble', async () => {
      await assert.rejects(compare(f.base, f.broken, out('d9.png')), {
        message: `vellaro-diff: ${f.broken}: not a PNG, JPEG, WebP, TIFF or BMP file`,
        kind: 'unreadable',
        input: 'right',
      });
      assert.equal(existsSync(out('d9.png')), false);
    });

    test('a broken Buffer rejects, saying which picture it was', async () => {
      await assert.rejects(compare(Buffer.from('GIF89a'), read(f.base)), {
        message: "vellaro-diff: the left picture's bytes: not a PNG, JPEG, WebP, TIFF or BMP file",
        kind: 'unreadable',
        input: 'left',
      });
    });

    test('a broken JPEG rejects as unreadable, and the next comparison is made as before', async () => {
      // Cut short (the library's warning), and no JPEG past its first marker
      // (its error: in WebAssembly that ends the module instance).
      const jpeg = read(f.changedJpeg);
      const broken = [
        [jpeg.subarray(0, jpeg.length >> 1), 'JPEG data cut short'],
        [
          Buffer.from([0xff, 0xd8, 0xff, 0xc0, 0, 11, 8, 0, 16, 0, 16, 5, 1, 0x11, 0, 0, 0, 0, 0, 0, 0]),
          'Bogus marker length',
        ],
      ];
      for (const [bytes, says] of broken) {
        await assert.rejects(compare(read(f.baseJpeg), bytes), {
          message: `vellaro-diff: the right picture's bytes: ${says}`,
          kind: 'unreadable',
          input: 'right',
        });
        assert.equal((await compare(f.baseTiff, f.changedTiff)).diffCount, 36);
      }
    });

    test('a missing mask rejects, naming it', async () => {
      await assert.rejects(compare(f.base, f.changed, { mask: f.missing }), {
        message: `vellaro-diff: ${f.missing}: No such file or directory`,
        kind: 'file-not-exists',
        input: 'mask',
      });
    });

    test('a memory budget too small even for a few rows rejects as too large', async () => {
      await assert.rejects(compare(f.base, f.changed, out('d15.png'), { maxMemory: 1000 }), (e) => {
        assert.match(e.message, /^vellaro-diff: the pictures need at least \d+ bytes of memory, more than the budget of 1000 bytes$/);
        assert.equal(e.kind, 'too-large');
        return true;
      });
      assert.equal(existsSync(out('d15.png')), false);
    });

    test('a mask of another size rejects as a bad argument', async () => {
      await assert.rejects(compare(f.base, f.changed, { mask: f.wider }), {
        message: `vellaro-diff: ${f.wider}: mask size 140 x 90 differs from the left picture's 120 x 90`,
        kind: 'bad-argument',
        input: 'mask',
      });
    });

    test('a difference picture that cannot be written rejects, naming it', async () => {
      const nowhere = path.join(f.dir, 'no', 'such', 'folder', 'd.png');
      await assert.rejects(compare(f.base, f.changed, nowhere), (e) => {
        assert.ok(e.message.startsWith(`vellaro-diff: ${nowhere}: cannot write`), e.message);
        assert.equal(e.kind, 'cannot-write');
        assert.equal(e.input, 'output');
        return true;
      });
    });
  });
}

test('the WebAssembly module gives the native results and the same picture bytes', () => {
  assert.equal(results.wasm.size, CASES.length);
  for (const c of CASES) {
    const native = results.native.get(c.name);
    const wasm = results.wasm.get(c.name);
    assert.deepEqual(wasm.r, native.r, c.name);
    assert.deepEqual(wasm.picture, native.picture, `${c.name}: the difference picture`);
  }
});

describe('bad arguments reject, naming the argument', () => {
  const BAD = [
    [() => [123, f.changed], 'base must be a file path or a Buffer'],
    [() => [f.base, {}], 'compare must be a file path or a Buffer'],
    [() => [f.base, ''], 'compare is an empty path'],
    [() => [f.base, read(f.changed)], 'base and compare must both be paths or both be Buffers'],
    [() => [f.base, f.changed, out('d.jpg')], 'diffPath must end in .png or .bmp'],
    [() => [f.base, f.changed, f.base], 'diffPath would overwrite a picture it compares'],
    [() => [f.base, f.changed, 42], 'diffPath must be a file path'],
    [() => [f.base, f.changed, null, 'fast'], 'options must be an object'],
    [() => [f.base, f.changed, { threshold: 2 }], 'options.threshold must be a number from 0 to 1'],
    [() => [f.base, f.changed, { threshold: '0.1' }], 'options.threshold must be a number from 0 to 1'],
    [() => [f.base, f.changed, { threshold: NaN }], 'options.threshold must be a number from 0 to 1'],
    [() => [f.base, f.changed, { antialiasing: 'yes' }], 'options.antialiasing must be true or false'],
    [() => [f.base, f.changed, { ignoreRegions: {} }], 'options.ignoreRegions must be an array'],
    [
      () => [f.base, f.changed, { ignoreRegions: [{ x1: 5, y1: 5, x2: 4, y2: 6 }] }],
      'options.ignoreRegions[0] has x2 or y2 before x1 or y1',
    ],
    [
      () => [f.base, f.changed, { ignoreRegions: [{ x1: 0, y1: 0, x2: 1, y2: 1 }, { x1: 0, y1: -1, x2: 1, y2: 1 }] }],
      'options.ignoreRegions[1].y1 must be a whole number',
    ],
    [() => [f.base, f.changed, { gap: 1001 }], 'options.gap must be a whole number from 0 to 1000'],
    [() => [f.base, f.changed, { minPixels: 1.5 }], 'options.minPixels must be a whole number'],
    [() => [f.base, f.changed, { maxMemory: 0 }], 'options.maxMemory must be a whole number from 1'],
    // The game's rule is the command's and the C interface's, not the package's.
    [() => [f.base, f.changed, { rule: 'assistant' }], 'options.rule is not an option of vellaro-diff'],
    [() => [f.base, f.changed, { diffColor: 'red' }], "options.diffColor must be a colour '#rrggbb'"],
    [() => [f.base, f.changed, { diffColor: 0xff0000 }], "options.diffColor must be a colour '#rrggbb'"],
    [() => [f.base, f.changed, { diffOverlay: 2 }], 'options.diffOverlay must be true, false or a number from 0 to 1'],
    [() => [f.base, f.changed, { captureDiffLines: 1 }], 'options.captureDiffLines must be true or false'],
    [() => [f.base, f.changed, { outputDiffMask: true }], 'options.outputDiffMask asks for a picture at diffPath'],
    [() => [f.base, f.changed, { mask: 7 }], 'options.mask must be a file path or a Buffer'],
    [() => [f.base, f.changed, { timeout: 100 }], 'options.timeout is not an option'],
  ];
  for (const [args, says] of BAD) {
    test(says, async () => {
      await assert.rejects(compare(...args()), (e) => {
        assert.ok(e instanceof TypeError, e.stack);
        assert.ok(e.message.startsWith(`vellaro-diff: ${says}`), e.message);
        return true;
      });
    });
  }
});
