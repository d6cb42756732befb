// vellaro-diff in Jest, as an ES module.
import jest from './index.js';

export const { toMatchImageSnapshot, configureToMatchImageSnapshot } = jest;
export default jest;
