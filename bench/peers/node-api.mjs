// One comparison through each Node API, as a test suite makes it: ours with
// a process per call and with one long-lived process, odiff's compare() and
// its server, and pixelmatch in-process after decoding with pngjs. Every
// call writes its difference picture as PNG and leaves anti-aliased pixels
// out. Calls take turns; medians of RUNS calls each, after one call each
// to warm up.
//   node node-api.mjs WORK_DIR OUR_MODULE_DIR OUR_PROGRAM PEERS_DIR RUNS
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const [work, ours, program, peers, runsText] = process.argv.slice(2).map((a, i) => (i < 4 ? path.resolve(a) : a));
const runs = Number(runsText || 21);
process.env.VELLARO_DIFF_BINARY = program;
const require = createRequire(import.meta.url);
const vellaro = require(path.join(ours, 'index.js'));
const peer = createRequire(path.join(peers, 'package.json'));
const odiff = peer('odiff-bin');
const { PNG } = peer('pngjs');
const pixelmatch = (await import(peer.resolve('pixelmatch'))).default;

const PAIRS = [
  ['board', 'the practice board, 381 x 286'],
  ['hd', '1920 x 1080'],
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function toolsFor(pair) {
  const left = path.join(work, `${pair}-left.png`);
  const right = path.join(work, `${pair}-right.png`);
  const out = (name) => path.join(work, `node-${pair}-${name}.png`);
  const server = new vellaro.VellaroDiffServer();
  const wasm = new vellaro.VellaroDiffServer();
  const odiffServer = new odiff.ODiffServer();
  return {
    tools: {
      'vellaro-diff, a process a call': () => vellaro.compare(left, right, out('ours')),
      'vellaro-diff, long-lived': () => server.compare(left, right, out('ours-server')),
      'vellaro-diff, WebAssembly': () => {
        process.env.VELLARO_DIFF_ENGINE = 'wasm';
        try {
          return wasm.compare(left, right, out('ours-wasm'));
        } finally {
          delete process.env.VELLARO_DIFF_ENGINE;
        }
      },
      'odiff compare()': () => odiff.compare(left, right, out('odiff'), { antialiasing: true }),
      'odiff server': () => odiffServer.compare(left, right, out('odiff-server'), { antialiasing: true }),
      'pixelmatch with pngjs': async () => {
        const a = PNG.sync.read(readFileSync(left));
        const b = PNG.sync.read(readFileSync(right));
        const diff = new PNG({ width: a.width, height: a.height });
        const count = pixelmatch(a.data, b.data, diff.data, a.width, a.height, { threshold: 0.1 });
        writeFileSync(out('pixelmatch'), PNG.sync.write(diff));
        return { diffCount: count };
      },
    },
    stop: () => {
      server.stop();
      wasm.stop();
      odiffServer.stop();
    },
  };
}

const failures = [];
const met = [];
console.log(`\nthe Node APIs, one comparison from a test suite, medians of ${runs} calls taken in turns`);
for (const [pair, what] of PAIRS) {
  const { tools, stop } = toolsFor(pair);
  const times = Object.fromEntries(Object.keys(tools).map((name) => [name, []]));
  const counts = {};
  for (const [name, call] of Object.entries(tools)) {
    counts[name] = (await call()).diffCount;
  }
  for (let run = 0; run < runs; ++run) {
    for (const [name, call] of Object.entries(tools)) {
      const start = performance.now();
      await call();
      times[name].push(performance.now() - start);
    }
  }
  stop();
  const mine = median(times['vellaro-diff, long-lived']);
  for (const name of Object.keys(tools)) {
    const ms = median(times[name]);
    console.log(
      `${pair.padEnd(6)} ${name.padEnd(32)} ${ms.toFixed(2).padStart(8)} ms ${(ms / mine).toFixed(2).padStart(7)}x` +
        `  ${String(counts[name]).padStart(7)} pixels differ`,
    );
  }
  console.log(`       (${what})`);
  for (const rival of ['odiff server', 'pixelmatch with pngjs']) {
    const ratio = median(times[rival]) / mine;
    (ratio > 1 ? met : failures).push(`${pair}: the long-lived mode ahead of ${rival} (${ratio.toFixed(2)}x its speed)`);
  }
}
for (const m of met) console.log(`met    ${m}`);
for (const f of failures) console.log(`MISSED ${f}`);
process.exitCode = failures.length > 0 ? 1 : 0;
