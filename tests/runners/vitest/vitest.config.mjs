// Vitest's browser mode in Debian's Chromium through Playwright; MATCHER
// =pixelmatch takes Vitest's own comparator, anything else vellaroDiff;
// VARIANT is the page's query (see screens.browser.test.js).
import { playwright } from '@vitest/browser-playwright';
import { vellaroDiff } from 'vellaro-diff/vitest';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __VARIANT__: JSON.stringify(process.env.VARIANT || '') },
  test: {
    include: ['*.browser.test.js'],
    browser: {
      enabled: true,
      headless: true,
      provider: playwright({
        launchOptions: {
          executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
          args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
        },
      }),
      instances: [{ browser: 'chromium' }],
      viewport: { width: 400, height: 300 },
      expect: {
        toMatchScreenshot: {
          comparatorName: process.env.MATCHER === 'pixelmatch' ? 'pixelmatch' : 'vellaroDiff',
          comparators: { vellaroDiff },
        },
      },
    },
  },
});
