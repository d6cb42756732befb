// One suite for both matchers: MATCHER=jest-image-snapshot takes that
// package's toMatchImageSnapshot, anything else vellaro-diff's; VARIANT is
// the page's query, OPTIONS extra matcher options as JSON. The screenshots
// come from Debian's Chromium through playwright-core; the masks are its
// own paint, as a Jest suite has them.
const path = require('node:path');
const { chromium } = require('playwright-core');

const { toMatchImageSnapshot } = require(
  process.env.MATCHER === 'jest-image-snapshot' ? 'jest-image-snapshot' : 'vellaro-diff/jest',
);
expect.extend({ toMatchImageSnapshot });

const url = `file://${path.join(__dirname, '..', 'page.html')}?${process.env.VARIANT || ''}`;
const options = JSON.parse(process.env.OPTIONS || '{}');
let browser;

beforeAll(async () => {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});
afterAll(() => browser && browser.close());

// A screenshot of the page; `more(page)` adds options that need the page.
async function shot(more = () => ({}), deviceScaleFactor = 1) {
  const page = await browser.newPage({ viewport: { width: 400, height: 300 }, deviceScaleFactor });
  try {
    await page.goto(url);
    return await page.screenshot({ animations: 'disabled', caret: 'hide', ...more(page) });
  } finally {
    await page.close();
  }
}

test('landing', async () => {
  expect(await shot()).toMatchImageSnapshot(options);
});

test('clock masked', async () => {
  expect(await shot((page) => ({ mask: [page.locator('#clock')] }))).toMatchImageSnapshot(options);
});

test('whole page', async () => {
  expect(await shot(() => ({ fullPage: true }))).toMatchImageSnapshot(options);
});

test('below the fold masked at device scale 2', async () => {
  const masked = (page) => ({ fullPage: true, scale: 'device', mask: [page.locator('#clock'), page.locator('#late')] });
  expect(await shot(masked, 2)).toMatchImageSnapshot(options);
});
