// What the runners' checks share: a folder of their own in the project
// (with the page beside it), running a runner with a report, reading what
// the runners and the batch form write (JUnit XML through a real XML
// parser, Jest's and Vitest's JSON, the size a PNG declares), and the
// files of a folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after } from 'node:test';

export const project = process.cwd();
export const projectRequire = createRequire(path.join(project, 'package.json'));
const { XMLParser } = projectRequire('fast-xml-parser');
const here = path.dirname(new URL(import.meta.url).pathname);

// A copy of the checks' folder `fixture` in a new folder of the project
// (whose node_modules the runner finds), the page beside it; removed after.
export function workFolder(prefix, fixture) {
  const work = mkdtempSync(path.join(project, `${prefix}-`));
  cpSync(path.join(here, fixture), work, { recursive: true });
  for (const file of ['page.html', 'page-variant.js']) cpSync(path.join(here, file), path.join(project, file));
  after(() => rmSync(work, { recursive: true, force: true }));
  return work;
}

// Runs a runner's program (a node script) in `cwd`; its status, its output
// and the report it wrote to `report`.
export function runReported(script, args, { cwd, env, report }) {
  const r = spawnSync(process.execPath, [script, ...args], {
    cwd,
    env: { ...process.env, ...env },
    encoding: 'utf8',
    timeout: 180000,
  });
  const output = `${r.stdout}${r.stderr}`;
  assert.ok(existsSync(report), `no report; the runner said:\n${output}`);
  return { status: r.status, output, report: JSON.parse(readFileSync(report, 'utf8')) };
}

// Each test's outcome by its title, from the JSON report Jest and Vitest write.
export function assertionOutcomes(report) {
  const outcomes = new Map();
  for (const file of report.testResults) {
    for (const a of file.assertionResults) {
      outcomes.set(a.title, { status: a.status, message: a.failureMessages.join('\n') });
    }
  }
  return outcomes;
}

// The titles of the tests that failed, sorted.
export const failedTitles = (outcomes) =>
  [...outcomes].filter(([, o]) => o.status === 'failed').map(([title]) => title).sort();

// The PNG files of a folder, by name, with their bytes.
export const pngFiles = (dir) =>
  new Map(readdirSync(dir).filter((f) => f.endsWith('.png')).map((f) => [f, readFileSync(path.join(dir, f))]));

// The names of the files whose bytes differ between two such maps.
export const changedFiles = (before, now) =>
  [...now].filter(([f, bytes]) => !bytes.equals(before.get(f))).map(([f]) => f).sort();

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
