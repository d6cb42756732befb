// Debian's Chromium, started as the checks start it; the page's variant
// and the matcher come from the environment (see screens.pw.js).
const { defineConfig } = require('@playwright/test');

const maxDiffPixels = process.env.MAX_DIFF_PIXELS;

module.exports = defineConfig({
  testDir: '.',
  testMatch: '*.pw.js',
  outputDir: process.env.RESULTS_DIR || 'test-results',
  workers: 1,
  reporter: [['./outcomes-reporter.js'], ['junit']],
  expect: { toHaveScreenshot: maxDiffPixels ? { maxDiffPixels: Number(maxDiffPixels) } : {} },
  use: {
    browserName: 'chromium',
    viewport: { width: 400, height: 300 },
    launchOptions: {
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    },
  },
});
