'use strict';
// compare()'s arguments checked, each bad one named, and turned into one
// request that either engine runs: the pictures (paths or bytes), the
// picture to write, and the settings in the command's own terms.

const path = require('node:path');

function bad(name, what) {
  return new TypeError(`vellaro-diff: ${name} ${what}`);
}

// A picture to read: a path, or its encoded bytes.
function pictureInput(name, value) {
  if (typeof value === 'string') {
    if (value === '') {
      throw bad(name, 'is an empty path');
    }
    // Absolute, so that no name is ever taken for an option of the command.
    return { given: value, path: path.resolve(value) };
  }
  if (value instanceof Uint8Array) {
    return { given: name, bytes: value };
  }
  throw bad(name, 'must be a file path or a Buffer');
}

function wholeNumber(name, value, least, most) {
  if (!Number.isSafeInteger(value) || value < least || value > most) {
    throw bad(name, `must be a whole number from ${least} to ${most}`);
  }
  return value;
}

function boolean(name, value) {
  if (typeof value !== 'boolean') {
    throw bad(name, 'must be true or false');
  }
  return value;
}

// odiff's rectangles, corners included, as the command's X,Y,W,H.
function ignoreRegions(name, value) {
  if (!Array.isArray(value)) {
    throw bad(name, 'must be an array of {x1, y1, x2, y2}');
  }
  const most = 2 ** 31 - 1;
  return value.map((r, i) => {
    const at = `${name}[${i}]`;
    if (r === null || typeof r !== 'object') {
      throw bad(at, 'must be {x1, y1, x2, y2}');
    }
    const [x1, y1, x2, y2] = ['x1', 'y1', 'x2', 'y2'].map((k) => wholeNumber(`${at}.${k}`, r[k], 0, most));
    if (x2 < x1 || y2 < y1) {
      throw bad(at, 'has x2 or y2 before x1 or y1');
    }
    return [x1, y1, x2 - x1 + 1, y2 - y1 + 1];
  });
}

// Every option: how it is checked, and which rule it belongs to.
const OPTIONS = {
  threshold: {
    color: true,
    check: (name, v) => {
      if (typeof v !== 'number' || !(v >= 0 && v <= 1)) {
        throw bad(name, 'must be a number from 0 to 1');
      }
      return v;
    },
  },
  antialiasing: { color: true, check: boolean },
  countMovedEdges: { color: true, check: boolean },
  ignoreRegions: { color: true, check: ignoreRegions },
  failOnLayoutDiff: { check: boolean },
  outputDiffMask: { color: true, check: boolean },
  mask: { color: true, check: pictureInput },
  minPixels: { color: true, check: (name, v) => wholeNumber(name, v, 0, Number.MAX_SAFE_INTEGER) },
  gap: { color: true, check: (name, v) => wholeNumber(name, v, 0, 1000) },
  rule: {
    check: (name, v) => {
      if (v !== 'color' && v !== 'assistant') {
        throw bad(name, "must be 'color' or 'assistant'");
      }
      return v;
    },
  },
  // odiff's, taken so that its callers' calls stand: every comparison here
  // keeps memory low, and a missing file always resolves as file-not-exists.
  reduceRamUsage: { check: boolean },
  noFailOnFsErrors: { check: boolean },
};

function checkedOptions(options, extra) {
  if (options === undefined || options === null) {
    return {};
  }
  if (typeof options !== 'object' || Array.isArray(options)) {
    throw bad('options', 'must be an object');
  }
  const checked = {};
  for (const [key, value] of Object.entries(options)) {
    if (value === undefined) {
      continue;
    }
    const option = OPTIONS[key] || extra[key];
    if (option === undefined) {
      throw bad(`options.${key}`, 'is not an option of vellaro-diff');
    }
    checked[key] = option.check(`options.${key}`, value);
  }
  if (checked.rule === 'assistant') {
    for (const key of Object.keys(checked)) {
      if (OPTIONS[key] && OPTIONS[key].color) {
        throw bad(`options.${key}`, "belongs to rule 'color'");
      }
    }
  }
  return checked;
}

function diffOutput(diffPath, inputs) {
  if (typeof diffPath !== 'string' || diffPath === '') {
    throw bad('diffPath', 'must be a file path');
  }
  const ext = path.extname(diffPath).toLowerCase();
  if (ext !== '.png' && ext !== '.bmp') {
    throw bad('diffPath', 'must end in .png or .bmp');
  }
  const resolved = path.resolve(diffPath);
  if (inputs.some((input) => input && input.path === resolved)) {
    throw bad('diffPath', 'would overwrite a picture it compares');
  }
  return { given: diffPath, path: resolved, format: ext === '.png' ? 'png' : 'bmp' };
}

// Checks compare(base, compare, diffPath?, options?) and makes its
// request. `extra` holds options only some callers take (the server's
// timeout). The options may stand in diffPath's place.
function makeRequest(base, other, diffPath, options, extra = {}) {
  if (options === undefined && diffPath !== null && typeof diffPath === 'object' && !(diffPath instanceof Uint8Array)) {
    options = diffPath;
    diffPath = undefined;
  }
  const left = pictureInput('base', base);
  const right = pictureInput('compare', other);
  const checked = checkedOptions(options, extra);
  const mask = checked.mask;
  const diff = diffPath === undefined || diffPath === null ? null : diffOutput(diffPath, [left, right, mask]);
  if (checked.outputDiffMask && diff === null) {
    throw bad('options.outputDiffMask', 'asks for a picture at diffPath, and no diffPath is given');
  }
  if ((left.bytes === undefined) !== (right.bytes === undefined)) {
    throw bad('base and compare', 'must both be paths or both be Buffers');
  }
  return { left, right, mask, diff, options: checked };
}

// The request as the command's arguments: pictures given as bytes are
// named "-" and sent after them, the mask's last.
function commandArgs(request) {
  const o = request.options;
  const args = [];
  const blobs = [];
  const input = (picture) => {
    if (picture.bytes !== undefined) {
      blobs.push(picture.bytes);
      return '-';
    }
    return picture.path;
  };
  args.push(input(request.left), input(request.right), '--json');
  if (o.rule !== undefined) args.push('--rule', o.rule);
  if (o.threshold !== undefined) args.push('--threshold', String(o.threshold));
  // odiff counts anti-aliased pixels unless told `antialiasing: true`;
  // vellaro-diff leaves them out unless told: only an explicit false counts them.
  if (o.antialiasing === false) args.push('--include-aa');
  if (o.countMovedEdges) args.push('--count-moved-edges');
  for (const r of o.ignoreRegions || []) args.push('--ignore', r.join(','));
  if (o.failOnLayoutDiff) args.push('--same-size');
  if (o.minPixels !== undefined) args.push('--min-pixels', String(o.minPixels));
  if (o.gap !== undefined) args.push('--gap', String(o.gap));
  if (request.mask !== undefined) args.push('--mask', input(request.mask));
  if (request.diff !== null) {
    // The game's rule draws no difference picture: the left picture with
    // its regions boxed stands in for it.
    args.push(o.rule === 'assistant' ? '--annotate' : '--diff', request.diff.path);
  }
  if (o.outputDiffMask) args.push('--diff-mask');
  return { args, blobs };
}

// The request as the library's option fields (the WebAssembly module's
// vd_options_set numbers), the same settings as commandArgs gives.
const FIELD = {
  rule: 1,
  threshold: 2,
  includeAntiAliased: 3,
  countMovedEdges: 4,
  gap: 5,
  minPixels: 6,
  sameSize: 7,
  diffFormat: 8,
  annotatedFormat: 9,
  diffMask: 10,
};
const FORMAT = { png: 1, bmp: 2 };

function libraryFields(request) {
  const o = request.options;
  const fields = [];
  const set = (name, value) => fields.push([FIELD[name], value]);
  if (o.rule === 'assistant') set('rule', 1);
  if (o.threshold !== undefined) set('threshold', o.threshold);
  if (o.antialiasing === false) set('includeAntiAliased', 1);
  if (o.countMovedEdges) set('countMovedEdges', 1);
  if (o.failOnLayoutDiff) set('sameSize', 1);
  if (o.minPixels !== undefined) set('minPixels', o.minPixels);
  if (o.gap !== undefined) set('gap', o.gap);
  if (request.diff !== null) {
    set(o.rule === 'assistant' ? 'annotatedFormat' : 'diffFormat', FORMAT[request.diff.format]);
  }
  if (o.outputDiffMask) set('diffMask', 1);
  return { fields, ignore: o.ignoreRegions || [] };
}

module.exports = { makeRequest, commandArgs, libraryFields };
