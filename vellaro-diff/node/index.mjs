// vellaro-diff for node, as an ES module: the same exports as index.js.
import vellaroDiff from './index.js';

export const { compare, comparePixels, VellaroDiffServer, ODiffServer, engineInfo, version } = vellaroDiff;
export default vellaroDiff;
