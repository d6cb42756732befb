'use strict';
// What a comparison said (the command's exit status, its JSON line or its
// one line of trouble) as the result odiff's callers know, with the
// regions beside it.

const fs = require('node:fs');

const LAYOUT = /: size \d+ x \d+ differs from the left picture's \d+ x \d+$/;

// The colour rule: pixels that differ in the common area, and every pixel
// only one picture has, over the larger area of the two (odiff's count).
function colorCounts(json) {
  const { left, right } = json;
  const common = Math.min(left.width, right.width) * Math.min(left.height, right.height);
  const onlyOne = left.width * left.height + right.width * right.height - 2 * common;
  const whole = Math.max(left.width, right.width) * Math.max(left.height, right.height);
  return { diffCount: json.differentPixels + onlyOne, whole, antiAliasedPixels: json.antiAliasedPixels };
}

// The game's rule: the regions' areas over the picture's.
function assistantCounts(json) {
  const diffCount = json.regions.reduce((sum, r) => sum + r.area, 0);
  return { diffCount, whole: json.left.width * json.left.height, antiAliasedPixels: 0 };
}

function resultOf(json) {
  const counts = json.rule === 'assistant' ? assistantCounts(json) : colorCounts(json);
  if (!json.different) {
    return { match: true, diffCount: 0, diffPercentage: 0, antiAliasedPixels: counts.antiAliasedPixels, regions: [] };
  }
  return {
    match: false,
    reason: 'pixel-diff',
    diffCount: counts.diffCount,
    diffPercentage: counts.whole > 0 ? (counts.diffCount * 100) / counts.whole : 0,
    antiAliasedPixels: counts.antiAliasedPixels,
    regions: json.regions,
  };
}

function missing(file) {
  try {
    fs.statSync(file);
    return false;
  } catch (e) {
    return e.code === 'ENOENT' || e.code === 'ENOTDIR';
  }
}

// The result of `request` from the outcome { status, out, err }; throws
// the trouble that is not a result.
function settle(request, outcome) {
  if (outcome.status === 0 || outcome.status === 1) {
    return resultOf(JSON.parse(outcome.out));
  }
  // The command names files by the absolute paths it was given: the
  // caller's own names read better.
  let line = outcome.err.trim();
  for (const named of [request.left, request.right, request.mask, request.diff]) {
    if (named && named.path !== undefined) {
      line = line.split(`: ${named.path}: `).join(`: ${named.given}: `);
    }
  }
  if (request.options.failOnLayoutDiff && LAYOUT.test(line)) {
    return { match: false, reason: 'layout-diff' };
  }
  for (const input of [request.left, request.right]) {
    if (input.path !== undefined && missing(input.path)) {
      return { match: false, reason: 'file-not-exists', file: input.given };
    }
  }
  throw new Error(line || `vellaro-diff: the comparison ended with status ${outcome.status}`);
}

module.exports = { settle };
