// One suite for both matchers: MATCHER=playwright takes toHaveScreenshot,
// anything else toHaveVellaroScreenshot; VARIANT is the page's query and
// MASK_COLOR the masks' paint.
const path = require('node:path');
const { test } = require('@playwright/test');
const { expect } = require('vellaro-diff/playwright');

// The colour masks are painted with: the comparison must not depend on it.
const maskColor = process.env.MASK_COLOR;
const url = `file://${path.join(__dirname, '..', 'page.html')}?${process.env.VARIANT || ''}`;
const check = (target, ...args) =>
  process.env.MATCHER === 'playwright'
    ? expect(target).toHaveScreenshot(...args)
    : expect(target).toHaveVellaroScreenshot(...args);

test.beforeEach(async ({ page }) => {
  await page.goto(url);
});

test('landing', async ({ page }) => {
  await check(page, 'landing.png');
});

test('clock masked', async ({ page }) => {
  await check(page, 'clock.png', { mask: [page.locator('#clock')], maskColor });
});

test('title unnamed', async ({ page }) => {
  await check(page.locator('#title'));
});

test('whole page', async ({ page }) => {
  await check(page, 'whole.png', { fullPage: true });
});

test.describe('at device scale 2', () => {
  test.use({ deviceScaleFactor: 2 });
  test('below the fold masked', async ({ page }) => {
    await check(page, 'late.png', { fullPage: true, scale: 'device', mask: [page.locator('#clock'), page.locator('#late')], maskColor });
  });
});
