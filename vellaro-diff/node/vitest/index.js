'use strict';
// vellaro-diff in Vitest's browser mode: a comparator for
// browser.expect.toMatchScreenshot.comparators. Vitest hands it the two
// screenshots decoded (RGBA); they are compared in this process
// (comparePixels), with Vitest's option names and units.
//
//   import { vellaroDiff } from 'vellaro-diff/vitest';
//   browser: { expect: { toMatchScreenshot: { comparatorName: 'vellaroDiff', comparators: { vellaroDiff } } } }

const { comparePixels } = require('..');
const { checkOption, verdict } = require('../lib/snapshot');

const BOOLEAN = { check: (v) => typeof v === 'boolean', says: 'true or false' };
const FRACTION = { check: (v) => typeof v === 'number' && v >= 0 && v <= 1, says: 'a number from 0 to 1' };
const COUNT = { check: (v) => Number.isSafeInteger(v) && v >= 0, says: 'a whole number from 0' };
const OPTIONS = {
  createDiff: BOOLEAN,
  threshold: FRACTION,
  includeAA: BOOLEAN,
  allowedMismatchedPixels: COUNT,
  allowedMismatchedPixelRatio: FRACTION,
  diffMask: BOOLEAN,
  maxRegionPixels: COUNT,
};

function checked(options) {
  for (const [key, value] of Object.entries(options)) {
    if (value !== undefined) checkOption('vellaroDiff', OPTIONS, key, value);
  }
  return { threshold: 0.1, includeAA: false, ...options };
}

const pictureOf = ({ metadata, data }) => ({
  width: metadata.width,
  height: metadata.height,
  data: data instanceof Uint8Array || data instanceof Uint8ClampedArray ? data : new Uint8Array(data.buffer, data.byteOffset, data.byteLength),
});

/** Vitest's comparator: { pass, diff (RGBA, the reference's size) or null, message or null }. */
async function vellaroDiff(reference, actual, options = {}) {
  const o = checked(options);
  const expected = pictureOf(reference);
  const received = pictureOf(actual);
  const sameSize = expected.width === received.width && expected.height === received.height;
  // A difference picture only where it has the pictures' size.
  const drawn = Boolean(o.createDiff) && sameSize;
  const result = await comparePixels(expected, received, {
    threshold: o.threshold,
    antialiasing: !o.includeAA,
    diff: drawn,
    outputDiffMask: drawn && Boolean(o.diffMask),
  });
  const judged = verdict(result, expected, received, {
    maxDiffPixels: o.allowedMismatchedPixels,
    maxDiffPixelRatio: o.allowedMismatchedPixelRatio,
    maxRegionPixels: o.maxRegionPixels,
  });
  return {
    pass: judged.pass,
    diff: judged.pass || result.diff === undefined ? null : result.diff.data,
    message: judged.pass ? null : judged.lines.join('\n'),
  };
}

module.exports = { vellaroDiff, comparators: { vellaroDiff } };
