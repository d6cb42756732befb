'use strict';
// vellaro-diff in Playwright Test: expect(page or locator).toHaveVellaroScreenshot(name?, options?)
// reads and writes toHaveScreenshot's baselines at toHaveScreenshot's
// paths, with its options, defaults and update modes, and fails with the
// regions that changed. Requiring this module adds the matcher to
// @playwright/test's expect; `expect` and `matchers` are exported as well.

const fs = require('node:fs');
const path = require('node:path');
const { test, expect: baseExpect } = require('@playwright/test');
const { VellaroDiffServer } = require('..');
const { writeWhole } = require('../lib/files');
const { checkOption, pngSize, verdict } = require('../lib/snapshot');

const MATCHER = 'toHaveVellaroScreenshot';

// toHaveScreenshot's own defaults.
const DEFAULTS = { threshold: 0.2, animations: 'disabled', caret: 'hide', scale: 'css', maskColor: '#FF00FF' };

const isNumberFrom = (least, most) => (v) => typeof v === 'number' && v >= least && v <= most;
const OPTIONS = {
  threshold: { check: isNumberFrom(0, 1), says: 'a number from 0 to 1' },
  maxDiffPixels: { check: (v) => Number.isSafeInteger(v) && v >= 0, says: 'a whole number from 0' },
  maxDiffPixelRatio: { check: isNumberFrom(0, 1), says: 'a number from 0 to 1' },
  maxRegionPixels: { check: (v) => Number.isSafeInteger(v) && v >= 0, says: 'a whole number from 0' },
  antialiasing: { check: (v) => typeof v === 'boolean', says: 'true or false' },
  mask: { check: Array.isArray, says: 'an array of locators' },
  maskColor: { check: (v) => typeof v === 'string', says: 'a CSS colour' },
  animations: { check: (v) => v === 'allow' || v === 'disabled', says: "'allow' or 'disabled'" },
  caret: { check: (v) => v === 'hide' || v === 'initial', says: "'hide' or 'initial'" },
  scale: { check: (v) => v === 'css' || v === 'device', says: "'css' or 'device'" },
  fullPage: { check: (v) => typeof v === 'boolean', says: 'true or false' },
  omitBackground: { check: (v) => typeof v === 'boolean', says: 'true or false' },
  clip: {
    check: (v) => v !== null && typeof v === 'object' && ['x', 'y', 'width', 'height'].every((k) => typeof v[k] === 'number'),
    says: '{ x, y, width, height }',
  },
  stylePath: {
    check: (v) => typeof v === 'string' || (Array.isArray(v) && v.every((p) => typeof p === 'string')),
    says: 'a path or an array of paths',
  },
  timeout: { check: isNumberFrom(0, Number.MAX_SAFE_INTEGER), says: 'a number of milliseconds' },
};
// Set in playwright.config for toHaveScreenshot, and meaning nothing here.
const CONFIG_ONLY = new Set(['pathTemplate', 'type', '_comparator']);

function checkedOptions(given, fromConfig) {
  const options = { ...DEFAULTS };
  for (const [key, value] of Object.entries(fromConfig)) {
    if (OPTIONS[key] !== undefined && value !== undefined) options[key] = value;
  }
  for (const [key, value] of Object.entries(given)) {
    if (value !== undefined) options[key] = checkOption(MATCHER, OPTIONS, key, value);
  }
  return options;
}

// The defaults playwright.config sets under expect.toHaveScreenshot, as the
// project holds them (Playwright keeps them on its own project record).
function configDefaults(testInfo) {
  const project = testInfo._projectInternal;
  const defaults = project && project.expect && project.expect.toHaveScreenshot;
  if (defaults === null || typeof defaults !== 'object') return {};
  return Object.fromEntries(Object.entries(defaults).filter(([key]) => !CONFIG_ONLY.has(key)));
}

// The test's title as toHaveScreenshot names unnamed screenshots, numbered
// in the order they are taken in the test.
const unnamedCounts = new WeakMap();
function snapshotName(testInfo, name) {
  if (name === undefined) {
    const count = (unnamedCounts.get(testInfo) || 0) + 1;
    unnamedCounts.set(testInfo, count);
    const title = testInfo.titlePath.slice(1).join(' ');
    return `${title.replace(/[^A-Za-z0-9]+/g, '-').replace(/^-+|-+$/g, '')}-${count}.png`;
  }
  const joined = Array.isArray(name) ? path.join(...name) : name;
  return path.extname(joined) === '' ? `${joined}.png` : joined;
}

let server = null;
function comparer() {
  if (server === null) server = new VellaroDiffServer();
  return server;
}

const isLocator = (received) => typeof received.page === 'function' && typeof received.boundingBox === 'function';

// Where the masked elements are, as rectangles of the screenshot's own
// pixels: every element each locator matches, device scale applied, the
// full page's scroll and the clip's or the element's corner taken off.
async function maskRegions(received, options) {
  if (!options.mask || options.mask.length === 0) return [];
  const page = isLocator(received) ? received.page() : received;
  const view = await page.evaluate(() => ({ ratio: window.devicePixelRatio, x: window.scrollX, y: window.scrollY }));
  const scale = options.scale === 'device' ? view.ratio : 1;
  let origin = { x: 0, y: 0 };
  if (isLocator(received)) {
    const box = await received.boundingBox();
    if (box !== null) origin = box;
  } else {
    if (options.fullPage) origin = { x: -view.x, y: -view.y };
    if (options.clip) origin = { x: origin.x + options.clip.x, y: origin.y + options.clip.y };
  }
  const regions = [];
  for (const locator of options.mask) {
    for (const element of await locator.all()) {
      const box = await element.boundingBox();
      if (box === null || box.width <= 0 || box.height <= 0) continue;
      const x1 = Math.max(0, Math.floor((box.x - origin.x) * scale));
      const y1 = Math.max(0, Math.floor((box.y - origin.y) * scale));
      const x2 = Math.ceil((box.x + box.width - origin.x) * scale) - 1;
      const y2 = Math.ceil((box.y + box.height - origin.y) * scale) - 1;
      if (x2 >= x1 && y2 >= y1) regions.push({ x1, y1, x2, y2 });
    }
  }
  return regions;
}

async function shoot(received, options, timeout) {
  const shot = {
    type: 'png',
    animations: options.animations,
    caret: options.caret,
    scale: options.scale,
    omitBackground: options.omitBackground,
    timeout,
  };
  if (options.mask) {
    shot.mask = options.mask;
    shot.maskColor = options.maskColor;
  }
  if (options.stylePath !== undefined) {
    const paths = Array.isArray(options.stylePath) ? options.stylePath : [options.stylePath];
    shot.style = paths.map((p) => fs.readFileSync(p, 'utf8')).join('\n');
  }
  if (!isLocator(received)) {
    if (options.fullPage !== undefined) shot.fullPage = options.fullPage;
    if (options.clip !== undefined) shot.clip = options.clip;
  }
  const picture = await received.screenshot(shot);
  return { picture, ignoreRegions: await maskRegions(received, options) };
}

async function judge(expected, actual, options, diffPath) {
  const result = await comparer().compare(expected, actual.picture, diffPath, {
    threshold: options.threshold,
    antialiasing: options.antialiasing,
    ignoreRegions: actual.ignoreRegions,
  });
  return { result, ...verdict(result, pngSize(expected), pngSize(actual.picture), options) };
}

// Two shots in a row that the comparer finds equal, colour for colour.
async function same(previous, current) {
  if (Buffer.compare(previous, current) === 0) return true;
  const r = await comparer().compare(previous, current, { threshold: 0, antialiasing: false });
  return r.match;
}

// Shoots until a shot matches the baseline or two shots in a row are the
// same (the page has settled), within the timeout (0: none).
async function settle(received, expected, options, timeout) {
  const deadline = timeout > 0 ? Date.now() + timeout : Infinity;
  const left = () => (deadline === Infinity ? 0 : Math.max(1, deadline - Date.now()));
  let previous = null;
  for (;;) {
    const actual = await shoot(received, options, left());
    if (expected !== null && (await judge(expected, actual, options)).pass) {
      return { actual, matched: true };
    }
    if (previous !== null && (await same(previous.picture, actual.picture))) {
      return { actual, matched: false };
    }
    if (Date.now() >= deadline) {
      return { actual, matched: false, unsettled: true };
    }
    previous = actual;
  }
}

function updateMode(testInfo) {
  const mode = testInfo.config.updateSnapshots;
  return mode === 'all' || mode === 'changed' || mode === 'none' ? mode : 'missing';
}

async function attachFailure(testInfo, base, expectedBytes, actual, options) {
  const files = {};
  for (const kind of ['expected', 'actual', 'diff']) {
    files[kind] = testInfo.outputPath(`${base}-${kind}.png`);
  }
  await writeWhole(files.actual, actual.picture, { makeFolder: true });
  let compared = null;
  if (expectedBytes !== null) {
    await writeWhole(files.expected, expectedBytes, { makeFolder: true });
    compared = await judge(expectedBytes, actual, options, files.diff);
  }
  for (const kind of ['expected', 'actual', 'diff']) {
    if (fs.existsSync(files[kind])) {
      await testInfo.attach(`${base}-${kind}.png`, { path: files[kind], contentType: 'image/png' });
    }
  }
  return { files, compared };
}

async function toHaveVellaroScreenshot(received, nameOrOptions, maybeOptions) {
  const testInfo = test.info();
  const named = typeof nameOrOptions === 'string' || Array.isArray(nameOrOptions);
  const options = checkedOptions((named ? maybeOptions : nameOrOptions) || {}, configDefaults(testInfo));
  const name = snapshotName(testInfo, named ? nameOrOptions : undefined);
  const expectedPath = testInfo.snapshotPath(name, { kind: 'screenshot' });
  const base = path.basename(name, path.extname(name));
  const pass = (message) => ({ pass: !this.isNot, name: MATCHER, message: () => message });
  const fail = (lines) => ({ pass: this.isNot, name: MATCHER, expected: name, message: () => lines.join('\n') });
  if (testInfo.config.ignoreSnapshots || (testInfo.project && testInfo.project.ignoreSnapshots)) {
    return pass('snapshots are ignored');
  }
  const timeout = options.timeout !== undefined ? options.timeout : this.timeout;
  const mode = updateMode(testInfo);
  const expected = fs.existsSync(expectedPath) ? fs.readFileSync(expectedPath) : null;

  const { actual, matched, unsettled } = await settle(received, expected, options, timeout);
  if (this.isNot) {
    // Negated: the matcher's answer alone, nothing written.
    return { pass: matched, name: MATCHER, message: () => `${name} matches its baseline ${expectedPath}` };
  }
  if (expected === null) {
    if (mode === 'none') {
      return fail([`A snapshot doesn't exist at ${expectedPath}.`]);
    }
    await writeWhole(expectedPath, actual.picture, { makeFolder: true });
    if (mode === 'missing') {
      await attachFailure(testInfo, base, null, actual, options);
      return fail([`A snapshot doesn't exist at ${expectedPath}, writing actual.`]);
    }
    return pass(`${expectedPath} is written`);
  }
  if (matched) {
    if (mode === 'all' && Buffer.compare(expected, actual.picture) !== 0) {
      await writeWhole(expectedPath, actual.picture);
    }
    return pass(`${name} matches its baseline`);
  }
  if (mode === 'all' || mode === 'changed') {
    await writeWhole(expectedPath, actual.picture);
    process.stdout.write(`${expectedPath} is re-generated, writing actual.\n`);
    return pass(`${expectedPath} is re-generated`);
  }
  const { files, compared } = await attachFailure(testInfo, base, expected, actual, options);
  const lines = [`Screenshot ${name} differs from its baseline.`];
  if (unsettled) {
    lines.push(`The page did not settle within ${timeout} ms: two screenshots in a row still differed.`);
  }
  lines.push(...compared.lines, '', `Expected: ${expectedPath}`, `Received: ${files.actual}`);
  if (fs.existsSync(files.diff)) lines.push(`    Diff: ${files.diff}`);
  return fail(lines);
}

const matchers = { [MATCHER]: toHaveVellaroScreenshot };
const expect = baseExpect.extend(matchers);

module.exports = { expect, matchers };
