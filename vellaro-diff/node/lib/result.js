'use strict';
// What a comparison said (its JSON, or the kind of trouble that stopped
// it), from either engine, as the result odiff's callers know, with the
// regions beside it.

// The colour rule: pixels that differ in the common area, and every pixel
// only one picture has, over the larger area of the two (odiff's count).
function colorCounts(json) {
  const { left, right } = json;
  const common = Math.min(left.width, right.width) * Math.min(left.height, right.height);
  const onlyOne = left.width * left.height + right.width * right.height - 2 * common;
  const whole = Math.max(left.width, right.width) * Math.max(left.height, right.height);
  return { diffCount: json.differentPixels + onlyOne, whole, antiAliasedPixels: json.antiAliasedPixels };
}

function resultOf(json) {
  const counts = colorCounts(json);
  if (!json.different) {
    return { match: true, diffCount: 0, diffPercentage: 0, antiAliasedPixels: counts.antiAliasedPixels, regions: [] };
  }
  const result = {
    match: false,
    reason: 'pixel-diff',
    diffCount: counts.diffCount,
    diffPercentage: counts.whole > 0 ? (counts.diffCount * 100) / counts.whole : 0,
    antiAliasedPixels: counts.antiAliasedPixels,
    regions: json.regions,
  };
  // Asked for with captureDiffLines and captureDiffCols.
  if (json.diffLines !== undefined) result.diffLines = json.diffLines;
  if (json.diffCols !== undefined) result.diffCols = json.diffCols;
  return result;
}

// The name the caller knows the picture by that trouble concerns ("left",
// "right", "mask" or "output"), or null for the request as a whole.
function nameOf(request, input) {
  const picture = { left: request.left, right: request.right, mask: request.mask, output: request.diff }[input];
  if (picture === undefined || picture === null) {
    return null;
  }
  if (picture.rgba !== undefined) {
    return `the ${input} picture's pixels`;
  }
  return picture.bytes !== undefined ? `the ${input} picture's bytes` : picture.given;
}

// The result of `request` from an engine's outcome: { status, json } for a
// comparison made, { status: 2, trouble: { kind, message, input } } for one
// that was not. The trouble that is not a result of odiff's is thrown, with
// its kind and input on the error.
function settle(request, outcome) {
  if (outcome.trouble === undefined) {
    const result = resultOf(JSON.parse(outcome.json));
    if (outcome.diff !== undefined) {
      result.diff = outcome.diff;
    }
    return result;
  }
  const { kind, message, input } = outcome.trouble;
  const name = nameOf(request, input);
  if (kind === 'layout-diff') {
    return { match: false, reason: 'layout-diff' };
  }
  if (kind === 'file-not-exists' && (input === 'left' || input === 'right')) {
    return { match: false, reason: 'file-not-exists', file: name };
  }
  const error = new Error(`vellaro-diff: ${name ? `${name}: ` : ''}${message}`);
  error.kind = kind;
  error.input = input || null;
  throw error;
}

module.exports = { settle };
