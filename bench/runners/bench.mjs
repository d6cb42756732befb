// The Playwright rows of ./run.sh bench: the suite of long-page.pw.js run with
// toHaveScreenshot, playwright-odiff's matcher and vellaro-diff's, on the
// same baselines (written by toHaveScreenshot first), one worker each; the
// wall time per assertion, screenshots included, as each matcher takes them.
//   node bench.mjs PROJECT_DIR
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const project = path.resolve(process.argv[2]);
const require = createRequire(path.join(project, 'package.json'));
const cli = require.resolve('@playwright/test/cli');

function run(matcher, args = []) {
  const timings = path.join(project, `timings-${matcher}.txt`);
  rmSync(timings, { force: true });
  const r = spawnSync(process.execPath, [cli, 'test', ...args], {
    cwd: project,
    env: { ...process.env, MATCHER: matcher, TIMINGS: timings },
    encoding: 'utf8',
    timeout: 900000,
  });
  let ms = [];
  try {
    ms = readFileSync(timings, 'utf8').trim().split('\n').map(Number);
  } catch {}
  return { status: r.status, ms, output: `${r.stdout}${r.stderr}` };
}

const baselines = run('playwright', ['--update-snapshots=all']);
if (baselines.status !== 0) {
  console.error(baselines.output);
  process.exit(1);
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
console.log('Playwright suite: 30 full-page screenshots (1280 px wide, about 4,500 tall) that match their baselines');
console.log(`${'matcher'.padEnd(48)} ${'passed'.padStart(6)} ${'median ms'.padStart(10)} ${'mean ms'.padStart(9)}`);
const rows = [
  ['vellaro', 'toHaveVellaroScreenshot (vellaro-diff)'],
  ['playwright', 'toHaveScreenshot (Playwright 1.64.1)'],
  ['odiff', 'toHaveScreenshotOdiff (playwright-odiff 4.5.0)'],
  ['shot', 'one full-page screenshot, no matcher'],
];
let status = 0;
for (const [matcher, label] of rows) {
  const r = run(matcher);
  if (r.status !== 0) {
    status = 1;
    console.log(`${label.padEnd(48)} failed (status ${r.status}): ${r.output.split('\n').slice(-6).join(' | ')}`);
    continue;
  }
  const mean = r.ms.reduce((a, b) => a + b, 0) / r.ms.length;
  console.log(`${label.padEnd(48)} ${String(r.ms.length).padStart(6)} ${median(r.ms).toFixed(1).padStart(10)} ${mean.toFixed(1).padStart(9)}`);
}
process.exit(status);
