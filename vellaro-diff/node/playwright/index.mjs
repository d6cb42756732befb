// vellaro-diff in Playwright Test, as an ES module: importing it adds
// toHaveVellaroScreenshot to @playwright/test's expect.
import playwright from './index.js';

export const { expect, matchers } = playwright;
export default playwright;
