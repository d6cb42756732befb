// vellaro-diff in Vitest's browser mode, as an ES module.
import vitest from './index.js';

export const { vellaroDiff, comparators } = vitest;
export default vitest;
