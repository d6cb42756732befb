'use strict';
// compare()'s arguments checked, each bad one named, and turned into one
// request that either engine runs: the pictures (paths or bytes), the
// picture to write, and the settings in the command's own terms.

const path = require('node:path');
const { DEFAULT, FIELD, FORMAT, MAX } = require('./contract');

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

// A decoded picture: { width, height, data } with data the RGBA bytes,
// rows packed (as ImageData and test runners hold them).
function pixelsInput(name, value) {
  if (value === null || typeof value !== 'object') {
    throw bad(name, 'must be { width, height, data } of RGBA pixels');
  }
  const width = wholeNumber(`${name}.width`, value.width, 1, MAX.side);
  const height = wholeNumber(`${name}.height`, value.height, 1, MAX.side);
  const { data } = value;
  if (!(data instanceof Uint8Array || data instanceof Uint8ClampedArray)) {
    throw bad(`${name}.data`, 'must be a Uint8Array or Uint8ClampedArray');
  }
  if (data.length !== width * height * 4) {
    throw bad(`${name}.data`, `holds ${data.length} bytes, not width x height x 4 = ${width * height * 4}`);
  }
  return { given: name, rgba: { width, height, data } };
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

// '#rrggbb' (or without the '#'), as odiff takes it, as the number 0xRRGGBB.
function hexColor(name, value) {
  const match = typeof value === 'string' ? /^#?([0-9a-fA-F]{6})$/.exec(value) : null;
  if (match === null) {
    throw bad(name, "must be a colour '#rrggbb'");
  }
  return Number.parseInt(match[1], 16);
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

// Every option, and how it is checked.
const OPTIONS = {
  threshold: {
    check: (name, v) => {
      if (typeof v !== 'number' || !(v >= 0 && v <= 1)) {
        throw bad(name, 'must be a number from 0 to 1');
      }
      return v;
    },
  },
  antialiasing: { check: boolean },
  countMovedEdges: { check: boolean },
  ignoreRegions: { check: ignoreRegions },
  failOnLayoutDiff: { check: boolean },
  outputDiffMask: { check: boolean },
  mask: { check: pictureInput },
  minPixels: { check: (name, v) => wholeNumber(name, v, 0, Number.MAX_SAFE_INTEGER) },
  gap: { check: (name, v) => wholeNumber(name, v, 0, MAX.gap) },
  diffColor: { check: hexColor },
  // true: the default share of white; a number: that share, 0 to 1.
  diffOverlay: {
    check: (name, v) => {
      if (v === true || v === false) {
        return v ? DEFAULT.diffOverlay : undefined;
      }
      if (typeof v !== 'number' || !(v >= 0 && v <= 1)) {
        throw bad(name, 'must be true, false or a number from 0 to 1');
      }
      return v;
    },
  },
  captureDiffLines: { check: boolean },
  captureDiffCols: { check: boolean },
  // Bytes the pictures may take; larger ones are compared a band of rows at a time.
  maxMemory: { check: (name, v) => wholeNumber(name, v, 1, Number.MAX_SAFE_INTEGER) },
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

const PIXEL_OPTIONS = { diff: { check: boolean } };

// Checks comparePixels(base, compare, options?) and makes its request: the
// difference picture, asked for with `diff: true`, comes back as pixels.
function makePixelRequest(base, other, options) {
  const left = pixelsInput('base', base);
  const right = pixelsInput('compare', other);
  const checked = checkedOptions(options, PIXEL_OPTIONS);
  const diff = checked.diff ? { format: 'rgba' } : null;
  delete checked.diff;
  if (checked.outputDiffMask && diff === null) {
    throw bad('options.outputDiffMask', 'asks for the difference picture, and diff is not true');
  }
  return { left, right, mask: checked.mask, diff, options: checked };
}

// What the caller asked of the library, in the library's own terms: the one
// translation of the options, which both engines render.
function settingsOf(request) {
  const o = request.options;
  const s = {};
  if (o.threshold !== undefined) s.threshold = o.threshold;
  // odiff counts anti-aliased pixels unless told `antialiasing: true`;
  // vellaro-diff leaves them out unless told: only an explicit false counts them.
  if (o.antialiasing === false) s.includeAntiAliased = true;
  if (o.countMovedEdges) s.countMovedEdges = true;
  if (o.failOnLayoutDiff) s.sameSize = true;
  if (o.minPixels !== undefined) s.minPixels = o.minPixels;
  if (o.gap !== undefined) s.gap = o.gap;
  if (o.outputDiffMask) s.diffMask = true;
  if (o.diffColor !== undefined) s.diffColor = o.diffColor;
  if (o.diffOverlay !== undefined) s.diffOverlay = o.diffOverlay;
  if (o.captureDiffLines) s.captureDiffLines = true;
  if (o.captureDiffCols) s.captureDiffCols = true;
  if (o.maxMemory !== undefined) s.maxMemory = o.maxMemory;
  return s;
}

// Each setting as the command's option and as the library's option field
// (vd_options_set). A setting that is true or false is a flag of the command.
const SETTINGS = {
  threshold: { option: '--threshold', field: FIELD.threshold },
  includeAntiAliased: { option: '--include-aa', field: FIELD.includeAntiAliased },
  countMovedEdges: { option: '--count-moved-edges', field: FIELD.countMovedEdges },
  sameSize: { option: '--same-size', field: FIELD.sameSize },
  minPixels: { option: '--min-pixels', field: FIELD.minPixels },
  gap: { option: '--gap', field: FIELD.gap },
  diffMask: { option: '--diff-mask', field: FIELD.diffMask },
  diffColor: { option: '--diff-color', field: FIELD.diffColor, text: (v) => v.toString(16).padStart(6, '0') },
  diffOverlay: { option: '--diff-overlay', field: FIELD.diffOverlay },
  captureDiffLines: { option: '--diff-lines', field: FIELD.captureDiffLines },
  captureDiffCols: { option: '--diff-cols', field: FIELD.captureDiffCols },
  maxMemory: { option: '--max-memory', field: FIELD.maxMemory },
};

// The request as the command's arguments: pictures given as bytes are
// named "-" and sent after them, the mask's last.
function commandArgs(request) {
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
  for (const [name, value] of Object.entries(settingsOf(request))) {
    const { option, text = String } = SETTINGS[name];
    args.push(...(typeof value === 'boolean' ? [option] : [option, text(value)]));
  }
  for (const r of request.options.ignoreRegions || []) args.push('--ignore', r.join(','));
  if (request.mask !== undefined) args.push('--mask', input(request.mask));
  if (request.diff !== null) args.push('--diff', request.diff.path);
  return { args, blobs };
}

// The request as the library's option fields, [field, number] each, and
// the rectangles left out (x, y, width, height each).
function libraryFields(request) {
  const fields = [];
  for (const [name, value] of Object.entries(settingsOf(request))) {
    fields.push([SETTINGS[name].field, Number(value)]);
  }
  if (request.diff !== null) fields.push([FIELD.diffFormat, FORMAT[request.diff.format]]);
  return { fields, ignore: request.options.ignoreRegions || [] };
}

module.exports = { makeRequest, makePixelRequest, commandArgs, libraryFields };
