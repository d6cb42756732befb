'use strict';
// What the test runners' matchers share: the size a PNG declares, how
// many differing pixels a baseline allows, and the words of a failure that
// say where the picture changed.

// One option of a matcher checked against its table ({ name: { check,
// says } }): a name it has not, or a value it cannot take, throws naming it.
function checkOption(owner, table, key, value) {
  const option = table[key];
  if (option === undefined) {
    throw new TypeError(`vellaro-diff: ${owner}: ${key} is not an option of ${owner}`);
  }
  if (!option.check(value)) {
    throw new TypeError(`vellaro-diff: ${owner}: ${key} must be ${option.says}`);
  }
  return value;
}

// A PNG's width and height from its header, or null for what is no PNG.
function pngSize(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 24 || !signature.every((b, i) => bytes[i] === b)) {
    return null;
  }
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

// The differing pixels allowed in a picture of `pixels`: by count, by
// ratio, or the stricter of the two when both are given; none by default.
function allowedPixels(pixels, { maxDiffPixels, maxDiffPixelRatio }) {
  const limits = [];
  if (maxDiffPixels !== undefined) limits.push(maxDiffPixels);
  if (maxDiffPixelRatio !== undefined) limits.push(Math.floor(pixels * maxDiffPixelRatio));
  return limits.length === 0 ? 0 : Math.min(...limits);
}

const KIND_WORDS = { changed: '', 'only-left': ' (only in the expected picture)', 'only-right': ' (only in the actual one)' };

// The largest regions, a line each: where, how large, how many pixels.
function regionLines(regions, most = 5) {
  const lines = regions.slice(0, most).map((g, i) => {
    const w = g.right - g.left + 1;
    const h = g.bottom - g.top + 1;
    return `  ${i + 1}. ${w}x${h} at (${g.left}, ${g.top}): ${g.pixels} pixels${KIND_WORDS[g.kind] || ''}`;
  });
  if (regions.length > most) {
    lines.push(`  and ${regions.length - most} smaller`);
  }
  return lines;
}

const sizeText = (s) => `${s.width}x${s.height}`;

// How the actual picture stands against the expected one, from a result
// of compare(): { pass, lines } where the lines say why it failed.
function verdict(result, expectedSize, actualSize, limits) {
  const sameSize = expectedSize.width === actualSize.width && expectedSize.height === actualSize.height;
  const regions = result.regions || [];
  const changed = regions.filter((g) => g.kind === 'changed').reduce((n, g) => n + g.pixels, 0);
  const lines = [];
  if (!sameSize) {
    lines.push(
      `Expected an image ${sizeText(expectedSize)}, received ${sizeText(actualSize)}; ` +
        `in the part both have, ${changed} pixels differ.`,
    );
  }
  const whole = Math.max(expectedSize.width, actualSize.width) * Math.max(expectedSize.height, actualSize.height);
  const allowed = allowedPixels(whole, limits);
  const count = result.match ? 0 : result.diffCount;
  const largest = regions.length > 0 ? regions[0].pixels : 0;
  const tooMany = count > allowed;
  const regionTooLarge = limits.maxRegionPixels !== undefined && largest > limits.maxRegionPixels;
  if (sameSize && tooMany) {
    const ratio = whole > 0 ? count / whole : 0;
    lines.push(
      `${count} pixels (ratio ${ratio.toFixed(4)} of all image pixels) are different` +
        (allowed > 0 ? `, more than the ${allowed} allowed.` : '.'),
    );
  }
  if (regionTooLarge) {
    lines.push(`The largest region has ${largest} pixels, more than maxRegionPixels (${limits.maxRegionPixels}).`);
  }
  if (lines.length > 0 && regions.length > 0) {
    lines.push('Largest regions (width x height at left, top):', ...regionLines(regions));
  }
  return { pass: sameSize && !tooMany && !regionTooLarge, lines };
}

module.exports = { checkOption, pngSize, allowedPixels, regionLines, verdict };
