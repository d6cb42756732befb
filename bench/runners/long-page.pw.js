// 30 full-page screenshots of a long page, each asserted by the matcher
// MATCHER names (playwright: toHaveScreenshot, odiff: playwright-odiff's,
// shot: none, the screenshot alone; else vellaro-diff's); each assertion's
// wall time is appended to TIMINGS.
const fs = require('node:fs');
const { test, expect: playwrightExpect } = require('@playwright/test');
const { expect } = require('vellaro-diff/playwright');

// playwright-odiff adds its matcher to @playwright/test's own expect.
if (process.env.MATCHER === 'odiff') require('playwright-odiff/setup');

const SHOTS = 30;

// About 1280 x 4500 pixels: text, tables and coloured blocks, section by section.
function longPage(seed) {
  const sections = [];
  for (let s = 0; s < 20; ++s) {
    const rows = Array.from({ length: 6 }, (_, r) => `<tr><td>Item ${s}.${r}</td><td>${(s * 37 + r * 11) % 997}</td><td>ok</td></tr>`);
    sections.push(
      `<section><h2>Section ${s} of page ${seed}</h2><p>${'Screenshots of long pages are where a comparer spends its time. '.repeat(4)}</p>` +
        `<div style="display:flex;gap:8px">${Array.from({ length: 6 }, (_, b) => `<div style="width:120px;height:40px;background:hsl(${(s * 40 + b * 25) % 360},60%,60%)"></div>`).join('')}</div>` +
        `<table>${rows.join('')}</table></section>`,
    );
  }
  return `<html><body style="margin:16px;font:15px sans-serif">${sections.join('')}</body></html>`;
}

const assertion = {
  playwright: (page, name) => playwrightExpect(page).toHaveScreenshot(name, { fullPage: true }),
  odiff: (page, name) => playwrightExpect(page).toHaveScreenshotOdiff(name, { fullPage: true }),
  vellaro: (page, name) => expect(page).toHaveVellaroScreenshot(name, { fullPage: true }),
  // What every matcher takes at least once: the screenshot alone.
  shot: (page) => page.screenshot({ fullPage: true, animations: 'disabled', caret: 'hide' }),
}[process.env.MATCHER || 'vellaro'];

for (let i = 0; i < SHOTS; ++i) {
  test(`long page ${i}`, async ({ page }) => {
    await page.setContent(longPage(i % 3));
    const started = process.hrtime.bigint();
    await assertion(page, `long-${i}.png`);
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    if (process.env.TIMINGS) fs.appendFileSync(process.env.TIMINGS, `${ms}\n`);
  });
}
