// Reading what the runners and the batch form write: JUnit XML, through a
// real XML parser, and the size a PNG declares.
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const { XMLParser } = require('fast-xml-parser');

const asList = (v) => (v === undefined ? [] : Array.isArray(v) ? v : [v]);

// Every test case of a JUnit report: its name, class name, and the text of
// its failure and error (null where there is none).
export function junitCases(xml) {
  const parser = new XMLParser({ ignoreAttributes: false, attributeNamePrefix: '', textNodeName: 'text' });
  const doc = parser.parse(xml);
  const cases = [];
  const textOf = (node) => {
    if (node === undefined) return null;
    const n = asList(node)[0];
    if (typeof n === 'string') return n;
    return [n.message, n.text].filter((t) => t !== undefined).join('\n');
  };
  const walk = (suite) => {
    for (const c of asList(suite.testcase)) {
      cases.push({ name: c.name, classname: c.classname, failure: textOf(c.failure), error: textOf(c.error) });
    }
    asList(suite.testsuite).forEach(walk);
  };
  asList(doc.testsuites ? doc.testsuites.testsuite : doc.testsuite).forEach(walk);
  return cases;
}

export function pngSize(bytes) {
  if (bytes.length < 24 || bytes.toString('latin1', 1, 4) !== 'PNG') return null;
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}
