'use strict';
// vellaro-diff in Jest: toMatchImageSnapshot for image Buffers, reading and
// writing jest-image-snapshot's own files (__image_snapshots__/<identifier>-snap.png,
// the difference in __diff_output__), with its options where they apply.
// Jest's matchers are synchronous, so the comparison runs in this thread,
// in the library's WebAssembly module.
//
//   const { toMatchImageSnapshot } = require('vellaro-diff/jest');
//   expect.extend({ toMatchImageSnapshot });

const fs = require('node:fs');
const path = require('node:path');
const { makeRequest } = require('../lib/request');
const { jobOf } = require('../lib/wasm');
const { ModuleInstance, compileOnce } = require('../lib/wasm-module');
const { wasmEngine } = require('../lib/choice');
const { settle } = require('../lib/result');
const { writeWholeSync } = require('../lib/files');
const { allowedPixels, checkOption, pngSize, regionLines } = require('../lib/snapshot');

const NAME = 'toMatchImageSnapshot';

const DEFAULTS = {
  customDiffConfig: {},
  failureThreshold: 0,
  failureThresholdType: 'pixel',
  storeReceivedOnFailure: false,
  updatePassedSnapshot: false,
  allowSizeMismatch: false,
};

const isBoolean = (v) => typeof v === 'boolean';
const OPTIONS = {
  customDiffConfig: { check: (v) => v !== null && typeof v === 'object', says: 'an object' },
  failureThreshold: { check: (v) => typeof v === 'number' && v >= 0, says: 'a number from 0' },
  failureThresholdType: { check: (v) => v === 'pixel' || v === 'percent', says: "'pixel' or 'percent'" },
  customSnapshotIdentifier: {
    check: (v) => (typeof v === 'string' && v !== '') || typeof v === 'function',
    says: 'a name or a function that gives one',
  },
  customSnapshotsDir: { check: (v) => typeof v === 'string' && v !== '', says: 'a folder' },
  customDiffDir: { check: (v) => typeof v === 'string' && v !== '', says: 'a folder' },
  storeReceivedOnFailure: { check: isBoolean, says: 'true or false' },
  updatePassedSnapshot: { check: isBoolean, says: 'true or false' },
  allowSizeMismatch: { check: isBoolean, says: 'true or false' },
};
// jest-image-snapshot's options that mean something vellaro-diff does not do.
const NOT_HERE = {
  comparisonMethod: (v) => v !== 'pixelmatch',
  blur: (v) => v !== 0,
  diffDirection: () => true,
  onlyDiff: () => true,
  runInProcess: () => false,
  dumpDiffToConsole: (v) => v === true,
  dumpInlineDiffToConsole: (v) => v === true,
  customReceivedDir: () => true,
  customReceivedPostfix: () => true,
  noColors: () => false,
};
// customDiffConfig: pixelmatch's options that apply (threshold, includeAA).
const DIFF_CONFIG = {
  threshold: (v) => typeof v === 'number' && v >= 0 && v <= 1,
  includeAA: isBoolean,
};

function checkedOptions(given) {
  const options = { ...DEFAULTS };
  for (const [key, value] of Object.entries(given)) {
    if (value === undefined) continue;
    if (NOT_HERE[key] !== undefined) {
      if (NOT_HERE[key](value)) {
        throw new Error(`vellaro-diff: ${NAME}: ${key} ${JSON.stringify(value)} is not supported by vellaro-diff`);
      }
      continue;
    }
    options[key] = checkOption(NAME, OPTIONS, key, value);
  }
  for (const [key, value] of Object.entries(options.customDiffConfig)) {
    if (DIFF_CONFIG[key] === undefined) {
      throw new Error(`vellaro-diff: ${NAME}: customDiffConfig.${key} is not supported by vellaro-diff`);
    }
    if (!DIFF_CONFIG[key](value)) {
      throw new TypeError(`vellaro-diff: ${NAME}: customDiffConfig.${key} has a value it cannot take`);
    }
  }
  if (options.failureThresholdType === 'percent' && options.failureThreshold > 1) {
    throw new TypeError(`vellaro-diff: ${NAME}: failureThreshold of type percent is a fraction from 0 to 1`);
  }
  return options;
}

// Words as jest-image-snapshot's names take them: split at anything not a
// letter or digit, between a small letter and a capital, and between
// letters and digits; joined small with '-'.
function kebabCase(text) {
  return text
    .replace(/([a-z])([A-Z])/g, '$1 $2')
    .replace(/([A-Z]+)([A-Z][a-z])/g, '$1 $2')
    .replace(/([A-Za-z])([0-9])/g, '$1 $2')
    .replace(/([0-9])([A-Za-z])/g, '$1 $2')
    .split(/[^A-Za-z0-9]+/)
    .filter((w) => w !== '')
    .join('-')
    .toLowerCase();
}

// The snapshot's name, numbered as Jest numbers a test's snapshots (its
// own toMatchSnapshot calls share the count).
function identifierOf(options, state) {
  const { testPath, currentTestName, snapshotState } = state;
  const counters = snapshotState._counters;
  const counter = (counters.get(currentTestName) || 0) + 1;
  counters.set(currentTestName, counter);
  const defaultIdentifier = kebabCase(`${path.basename(testPath)}-${currentTestName}-${counter}`);
  const custom = options.customSnapshotIdentifier;
  if (typeof custom === 'function') {
    return custom({ testPath, currentTestName, counter, defaultIdentifier });
  }
  return custom !== undefined ? custom : defaultIdentifier;
}

let instance = null;

// compare() made here and now: the Buffers in the module, the difference
// picture written to diffPath.
function compareNow(expected, received, diffPath, options) {
  const request = makeRequest(expected, received, diffPath, options);
  if (instance === null) {
    instance = new ModuleInstance(compileOnce(wasmEngine().file));
  }
  const answer = instance.run(jobOf(request), [{ bytes: expected }, { bytes: received }, {}]);
  if (answer.picture !== undefined) {
    writeWholeSync(request.diff.path, answer.picture);
  }
  return settle(request, answer.outcome);
}

function verdictOf(result, expectedSize, receivedSize, options) {
  const pixels = Math.max(expectedSize.width, receivedSize.width) * Math.max(expectedSize.height, receivedSize.height);
  const count = result.match ? 0 : result.diffCount;
  const ratio = pixels > 0 ? count / pixels : 0;
  const limit = options.failureThresholdType === 'percent' ? 'maxDiffPixelRatio' : 'maxDiffPixels';
  const pass = count <= allowedPixels(pixels, { [limit]: options.failureThreshold });
  return { pass, count, ratio, regions: result.regions || [] };
}

function configureToMatchImageSnapshot(defaults = {}) {
  return function toMatchImageSnapshot(received, given = {}) {
    if (this.isNot) {
      throw new Error(`Jest: .not cannot be used with ${NAME}().`);
    }
    if (!(received instanceof Uint8Array)) {
      throw new TypeError(`vellaro-diff: ${NAME}: the received value must be the Buffer of a PNG picture`);
    }
    const options = checkedOptions({ ...defaults, ...given });
    const { snapshotState } = this;
    const identifier = identifierOf(options, this);
    const snapshotsDir = options.customSnapshotsDir || path.join(path.dirname(this.testPath), '__image_snapshots__');
    const diffDir = options.customDiffDir || path.join(snapshotsDir, '__diff_output__');
    const snapshotPath = path.join(snapshotsDir, `${identifier}-snap.png`);
    const diffPath = path.join(diffDir, `${identifier}-diff.png`);
    const receivedPath = path.join(snapshotsDir, '__received_output__', `${identifier}-received.png`);
    // 'all' with -u, 'none' with --ci, else 'new'.
    const update = snapshotState._updateSnapshot;
    const pass = (message) => ({ pass: true, message: () => message });

    if (!fs.existsSync(snapshotPath)) {
      if (update === 'none') {
        snapshotState.unmatched += 1;
        return {
          pass: false,
          message: () =>
            `New snapshot ${snapshotPath} was not written: in CI (--ci) snapshots are written only with -u.`,
        };
      }
      writeWholeSync(snapshotPath, received);
      snapshotState.added += 1;
      return pass(`${snapshotPath} is written`);
    }
    fs.rmSync(diffPath, { force: true });
    fs.rmSync(receivedPath, { force: true });
    const expected = fs.readFileSync(snapshotPath);
    const expectedSize = pngSize(expected);
    const receivedSize = pngSize(received);
    if (expectedSize === null || receivedSize === null) {
      throw new Error(`vellaro-diff: ${NAME}: ${expectedSize === null ? snapshotPath : 'the received value'} is no PNG picture`);
    }
    const sameSize = expectedSize.width === receivedSize.width && expectedSize.height === receivedSize.height;
    const diffConfig = options.customDiffConfig;
    const result = compareNow(expected, received, diffPath, {
      threshold: diffConfig.threshold !== undefined ? diffConfig.threshold : 0.01,
      antialiasing: !diffConfig.includeAA,
    });
    const verdict = verdictOf(result, expectedSize, receivedSize, options);
    const passed = verdict.pass && (sameSize || options.allowSizeMismatch);
    if (passed) {
      fs.rmSync(diffPath, { force: true });
      if (update === 'all' && options.updatePassedSnapshot && !expected.equals(received)) {
        writeWholeSync(snapshotPath, received);
        snapshotState.updated += 1;
      } else {
        snapshotState.matched += 1;
      }
      return pass(`${snapshotPath} matches`);
    }
    if (update === 'all') {
      writeWholeSync(snapshotPath, received);
      fs.rmSync(diffPath, { force: true });
      snapshotState.updated += 1;
      return pass(`${snapshotPath} is updated`);
    }
    snapshotState.unmatched += 1;
    if (options.storeReceivedOnFailure) {
      writeWholeSync(receivedPath, received);
    }
    const size = (s) => `${s.width}x${s.height}`;
    const lines = sameSize
      ? [
          `Expected image to match or be a close match to snapshot but was ${(verdict.ratio * 100).toFixed(4)}% ` +
            `different from snapshot (${verdict.count} differing pixels).`,
        ]
      : [`Expected image to be the same size as the snapshot (${size(expectedSize)}), but was different (${size(receivedSize)}).`];
    if (verdict.regions.length > 0) {
      lines.push('Largest regions (width x height at left, top):', ...regionLines(verdict.regions));
    }
    lines.push(`See diff for details: ${diffPath}`);
    if (options.storeReceivedOnFailure) lines.push(`The received picture: ${receivedPath}`);
    return { pass: false, message: () => lines.join('\n') };
  };
}

const toMatchImageSnapshot = configureToMatchImageSnapshot();

module.exports = { toMatchImageSnapshot, configureToMatchImageSnapshot };
