// The batch form's CI files from the installed package's program: its
// JUnit XML parses and holds a case per JSON line with the same verdict,
// its reg.json lists what reg-cli's own (the real one, pinned in
// package.json) lists on the same folders, and two shards merged give the
// unsharded run's files.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { Canvas } from './pictures.mjs';
import { junitCases } from './support.mjs';

const project = process.cwd();
const bin = (name) => path.join(project, 'node_modules', '.bin', name);
const work = mkdtempSync(path.join(project, 'batch-'));
after(() => rmSync(work, { recursive: true, force: true }));

const at = (...parts) => path.join(work, ...parts);
function save(file, bytes) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, bytes);
}

// Flat boxes only, no edge a comparer could take for anti-aliasing, so
// that our --threshold 0 and reg-cli's defaults mean the same.
const base = new Canvas(64, 48).box(8, 8, 12, 12, [20, 40, 200]);
const PAIRS = {
  'same.png': [base, base],
  'moved.png': [base, new Canvas(64, 48).box(10, 8, 12, 12, [20, 40, 200])],
  'nested/faint.png': [base, base.copy().box(40, 30, 3, 3, [254, 255, 255])],
  'nested/recoloured.png': [base, base.copy().box(8, 8, 12, 12, [200, 40, 20])],
  'deleted.png': [base, null],
  'new.png': [null, base],
};
for (const [name, [expected, actual]] of Object.entries(PAIRS)) {
  if (expected) save(at('expected', name), expected.png());
  if (actual) save(at('actual', name), actual.png());
}

function vellaroDiff(...args) {
  const r = spawnSync(bin('vellaro-diff'), args, { cwd: work, encoding: 'utf8', timeout: 60000 });
  assert.ok(r.status === 0 || r.status === 1 || r.status === 2, `${r.status}: ${r.stderr}`);
  return r;
}
const jsonLines = (text) => text.trim().split('\n').map((l) => JSON.parse(l));

describe('the batch form for CI', () => {
  test('the JUnit XML parses, with a case per JSON line and the same verdict', () => {
    save(at('broken', 'expected', 'x.png'), 'not a picture');
    save(at('broken', 'actual', 'x.png'), base.png());
    const verdicts = [];
    for (const [expected, actual, junit] of [
      ['expected', 'actual', 'junit.xml'],
      ['broken/expected', 'broken/actual', 'broken.xml'],
    ]) {
      const run = vellaroDiff('--batch', expected, actual, '--threshold', '0', '--junit', junit);
      const lines = jsonLines(run.stdout).filter((l) => l.name !== undefined);
      const cases = junitCases(readFileSync(at(junit), 'utf8'));
      assert.deepEqual(cases.map((c) => c.name), lines.map((l) => l.name));
      for (const [i, line] of lines.entries()) {
        const verdict = cases[i].error !== null ? 'error' : cases[i].failure !== null ? 'failure' : 'pass';
        const wanted = { same: 'pass', different: 'failure', 'only-left': 'failure', 'only-right': 'failure', trouble: 'error' };
        assert.equal(verdict, wanted[line.status], line.name);
        assert.equal(cases[i].classname, 'vellaro-diff');
        verdicts.push(verdict);
      }
    }
    assert.deepEqual([...new Set(verdicts)].sort(), ['error', 'failure', 'pass']);
    const moved = junitCases(readFileSync(at('junit.xml'), 'utf8')).find((c) => c.name === 'moved.png');
    assert.match(moved.failure, /1\. changed \d+x12 at \(8, 8\): \d+ pixels/);
  });

  test("reg.json lists what reg-cli's own lists", () => {
    vellaroDiff('--batch', 'expected', 'actual', '--threshold', '0', '--reg-json', 'reg.json', '--out', 'diff');
    const r = spawnSync(bin('reg-cli'), ['actual', 'expected', 'reg-diff', '-J', 'reg-cli.json'], {
      cwd: work,
      encoding: 'utf8',
      timeout: 60000,
    });
    assert.ok(r.status === 0 || r.status === 1, `reg-cli: ${r.status} ${r.stderr}`);
    const ours = JSON.parse(readFileSync(at('reg.json'), 'utf8'));
    const theirs = JSON.parse(readFileSync(at('reg-cli.json'), 'utf8'));
    for (const list of ['failedItems', 'newItems', 'deletedItems', 'passedItems', 'expectedItems', 'actualItems', 'diffItems']) {
      assert.deepEqual([...ours[list]].sort(), [...theirs[list]].sort(), list);
    }
    assert.deepEqual(ours.failedItems.sort(), ['moved.png', 'nested/faint.png', 'nested/recoloured.png']);
    assert.deepEqual([ours.expectedDir, ours.actualDir, ours.diffDir], ['expected', 'actual', 'diff']);
  });

  test('two shards merged give the unsharded run', () => {
    const files = ['--junit', 'whole.xml', '--reg-json', 'whole.json'];
    const whole = vellaroDiff('--batch', 'expected', 'actual', ...files);
    for (const i of [1, 2]) {
      const shard = vellaroDiff('--batch', 'expected', 'actual', '--shard', `${i}/2`);
      save(at(`shard${i}`, 'results.jsonl'), shard.stdout);
    }
    const merged = vellaroDiff('merge', 'merged', 'shard1', 'shard2');
    assert.equal(merged.status, whole.status, merged.stderr);
    assert.equal(merged.stdout, whole.stdout);
    assert.equal(readFileSync(at('merged', 'junit.xml'), 'utf8'), readFileSync(at('whole.xml'), 'utf8'));
    assert.equal(readFileSync(at('merged', 'reg.json'), 'utf8'), readFileSync(at('whole.json'), 'utf8'));
  });
});
