// The checks' page, laid into the test's own document, and its parts
// compared with the comparator the config names.
import { beforeEach, expect, test } from 'vitest';
import { page } from 'vitest/browser';
import markup from '../page.html?raw';
import '../page-variant.js';

beforeEach(() => {
  const parsed = new DOMParser().parseFromString(markup, 'text/html');
  document.head.querySelectorAll('style[data-page]').forEach((s) => s.remove());
  for (const style of parsed.querySelectorAll('style')) {
    style.dataset.page = '';
    document.head.append(style);
  }
  parsed.querySelectorAll('script').forEach((s) => s.remove());
  document.body.innerHTML = parsed.body.innerHTML;
  window.applyVariant(document, __VARIANT__);
});

test('title', async () => {
  await expect(page.getByRole('heading')).toMatchScreenshot('title');
});

test('clock', async () => {
  await expect(page.getByText(/^\d\d:\d\d$/)).toMatchScreenshot('clock');
});

test('top masked', async () => {
  const top = document.createElement('div');
  top.id = 'top';
  top.append(document.getElementById('title'), document.getElementById('clock'));
  document.body.prepend(top);
  await expect(page.elementLocator(top)).toMatchScreenshot('top', {
    screenshotOptions: { mask: [page.getByText(/^\d\d:\d\d$/)] },
  });
});
