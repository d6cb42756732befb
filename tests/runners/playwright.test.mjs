// toHaveVellaroScreenshot inside Playwright Test (the real runner, pinned in
// package.json), against Debian's Chromium: baselines written by
// toHaveScreenshot pass under it, a changed page fails with its regions and
// the pictures the HTML report shows, updating rewrites only what failed,
// masks hold at device scale 2 below the fold, and sizes that differ are
// named. Each step runs `playwright test` on screens.pw.js in a folder of
// its own; the steps build on each other's baselines, in order.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { changedFiles, junitCases, pngFiles, pngSize, projectRequire, runReported, workFolder } from './support.mjs';

const cli = projectRequire.resolve('@playwright/test/cli');
const work = workFolder('pw', 'playwright');
const snapshots = path.join(work, 'screens.pw.js-snapshots');
let runs = 0;

// Runs the suite; its outcome by test title, the JUnit report, the output.
function playwright(env, args = []) {
  runs += 1;
  const report = path.join(work, `report-${runs}.json`);
  const junit = path.join(work, `junit-${runs}.xml`);
  const r = runReported(cli, ['test', ...args], {
    cwd: work,
    env: {
      OUTCOMES_FILE: report,
      PLAYWRIGHT_JUNIT_OUTPUT_NAME: junit,
      RESULTS_DIR: path.join(work, `results-${runs}`),
      ...env,
    },
    report,
  });
  const outcomes = new Map(r.report.map(({ title, ...outcome }) => [title, outcome]));
  return { status: r.status, outcomes, junit: readFileSync(junit, 'utf8'), output: r.output };
}

const failed = (run) => [...run.outcomes].filter(([, o]) => o.status !== 'passed').map(([title]) => title).sort();
const baselines = () => pngFiles(snapshots);
// The visible change: the clock's text and the colour below the fold.
const CHANGED = 'clock=12:01&late=green';

describe('toHaveVellaroScreenshot in Playwright Test', () => {
  test("baselines written by toHaveScreenshot pass, whatever colour the masks are painted", () => {
    const written = playwright({ MATCHER: 'playwright' }, ['--update-snapshots=all']);
    assert.equal(written.status, 0, written.output);
    assert.deepEqual([...baselines().keys()].sort(), [
      'clock-linux.png',
      'landing-linux.png',
      'late-linux.png',
      'title-unnamed-1-linux.png',
      'whole-linux.png',
    ]);
    const ours = playwright({ MASK_COLOR: '#00FF00' });
    assert.equal(ours.status, 0, ours.output);
    assert.equal(ours.outcomes.size, 5);
    assert.deepEqual(failed(ours), []);
  });

  test("playwright.config's toHaveScreenshot defaults apply", () => {
    const allowed = playwright({ VARIANT: CHANGED, MAX_DIFF_PIXELS: '100000' });
    assert.equal(allowed.status, 0, allowed.output);
  });

  test('a changed page fails with its regions, and the report has the three pictures', () => {
    const run = playwright({ VARIANT: CHANGED });
    assert.equal(run.status, 1);
    // The masked clock and the masked element below the fold pass.
    assert.deepEqual(failed(run), ['landing', 'whole page']);
    const landing = run.outcomes.get('landing');
    assert.match(landing.message, /Screenshot landing\.png differs from its baseline/);
    assert.match(landing.message, /\d+ pixels \(ratio [0-9.]+ of all image pixels\) are different/);
    // The first region lies on the clock: 80 x 20 pixels under the title.
    const region = landing.message.match(/1\. (\d+)x(\d+) at \((\d+), (\d+)\): (\d+) pixels/);
    assert.ok(region, landing.message);
    const [w, h, x] = region.slice(1, 4).map(Number);
    assert.ok(x + w <= 80 && h <= 20, landing.message);
    const pictures = landing.attachments.filter((a) => a.name.endsWith('.png'));
    const names = pictures.map((a) => a.name).sort();
    assert.deepEqual(names, ['landing-actual.png', 'landing-diff.png', 'landing-expected.png']);
    for (const a of pictures) {
      assert.equal(a.contentType, 'image/png');
      assert.ok(pngSize(readFileSync(a.path)), a.path);
    }
    // The JUnit reporter carries the failure and its regions (Playwright
    // reports a failed assertion as an <error>).
    const cases = junitCases(run.junit);
    assert.equal(cases.length, 5);
    const landingCase = cases.find((c) => c.name === 'landing');
    const said = landingCase.failure ?? landingCase.error;
    assert.ok(said && said.includes('differs from its baseline') && said.includes('Largest regions'), run.junit);
    assert.equal(cases.filter((c) => (c.failure ?? c.error) !== null).length, 2);
  });

  test('--update-snapshots=changed rewrites only the failing snapshots', () => {
    const before = baselines();
    const run = playwright({ VARIANT: CHANGED }, ['--update-snapshots=changed']);
    assert.equal(run.status, 0, run.output);
    const now = baselines();
    assert.deepEqual(changedFiles(before, now), ['landing-linux.png', 'whole-linux.png']);
  });

  test('a page one pixel taller fails, naming both sizes', () => {
    const expected = pngSize(readFileSync(path.join(snapshots, 'whole-linux.png')));
    const run = playwright({ VARIANT: `${CHANGED}&taller=1` }, ['-g', 'whole page']);
    assert.equal(run.status, 1);
    const { message } = run.outcomes.get('whole page');
    const sizes = `Expected an image ${expected.width}x${expected.height}, received ${expected.width}x${expected.height + 1}`;
    assert.ok(message.includes(sizes), message);
    assert.match(message, /in the part both have, \d+ pixels differ/);
  });

  test('--ignore-snapshots compares nothing and writes nothing', () => {
    const before = baselines();
    const run = playwright({ VARIANT: 'title=Other' }, ['--ignore-snapshots', '--update-snapshots=all']);
    assert.equal(run.status, 0, run.output);
    assert.deepEqual(baselines(), before);
  });

  test("a missing baseline: 'none' fails and writes nothing, the default writes it and fails", () => {
    const landing = path.join(snapshots, 'landing-linux.png');
    rmSync(landing);
    const none = playwright({ VARIANT: CHANGED }, ['--update-snapshots=none', '-g', 'landing']);
    assert.equal(none.status, 1);
    assert.match(none.outcomes.get('landing').message, /A snapshot doesn't exist at .*landing-linux\.png\./);
    assert.equal(existsSync(landing), false);
    const missing = playwright({ VARIANT: CHANGED }, ['-g', 'landing']);
    assert.equal(missing.status, 1);
    assert.match(missing.outcomes.get('landing').message, /landing-linux\.png, writing actual/);
    assert.ok(pngSize(readFileSync(landing)));
  });
});
