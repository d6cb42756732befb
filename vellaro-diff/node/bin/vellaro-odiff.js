#!/usr/bin/env node
'use strict';
// `vellaro-odiff BASE COMPARE [DIFF] [options]`: odiff's command line over
// vellaro-diff, so that a script that runs odiff switches by the program's
// name. Its options, its "count;percent" form of --parsable-stdout and its
// exit statuses: 0 the same, 21 sizes differ (with --fail-on-layout), 22
// pixels differ, 1 anything that stops the comparison. Sentences for a
// person go to standard error, as odiff's do; the parsable line to standard
// output.

const fs = require('node:fs');
const path = require('node:path');
const { compare, version } = require('../index.js');

const USAGE = `usage: vellaro-odiff BASE COMPARE [DIFF] [options]   (odiff's command line)
  -t, --threshold T        0 to 1 (default 0.1)
  --aa, --antialiasing     leave anti-aliased pixels out (without it they count, as in odiff)
  --fail-on-layout         pictures of different sizes: exit 21, uncompared
  -i, --ignore REGIONS     x1:y1-x2:y2[,x1:y1-x2:y2...], corners included
  --diff-mask              the difference picture holds the changes alone
  --diff-overlay [F]       white over the picture behind them (0.5, or F from 0 to 1)
  --diff-color #RRGGBB     the differences' colour in the difference picture
  --output-diff-lines      list the rows that differ
  --output-diff-cols       list the columns that differ
  --parsable-stdout        one line: 0, layout, or COUNT;PERCENT[;ROWS[;COLUMNS]]
  --reduce-ram-usage, --enable-asm   taken, without effect: memory is kept low always
  -h, --help, --version
Exit status: 0 the same, 21 sizes differ (--fail-on-layout), 22 pixels differ, 1 trouble.
DIFF is written only when something differs, as PNG or BMP by its name.
`;

class UsageError extends Error {}

// "x1:y1-x2:y2,..." as odiff's ignore regions.
function ignoreRegions(text) {
  return text.split(',').map((part) => {
    const m = /^(\d+):(\d+)-(\d+):(\d+)$/.exec(part.trim());
    if (m === null) {
      throw new UsageError(`--ignore: '${part}' is not x1:y1-x2:y2`);
    }
    const [x1, y1, x2, y2] = m.slice(1).map(Number);
    return { x1, y1, x2, y2 };
  });
}

function number01(name, text) {
  const value = Number(text);
  if (text === undefined || text === '' || !(value >= 0 && value <= 1)) {
    throw new UsageError(`${name}: '${text ?? ''}' is not a number from 0 to 1`);
  }
  return value;
}

// The flags that take nothing, and the option each sets.
const FLAGS = {
  '--aa': ['antialiasing', true],
  '--antialiasing': ['antialiasing', true],
  '--fail-on-layout': ['failOnLayoutDiff', true],
  '--diff-mask': ['outputDiffMask', true],
  '--output-diff-lines': ['captureDiffLines', true],
  '--output-diff-cols': ['captureDiffCols', true],
  '--reduce-ram-usage': ['reduceRamUsage', true],
  '--enable-asm': [null],
  '--parsable-stdout': [null],
};

// The options that take a value, and how it is read.
const VALUES = {
  '-t': ['threshold', (v) => number01('--threshold', v)],
  '--threshold': ['threshold', (v) => number01('--threshold', v)],
  '-i': ['ignoreRegions', ignoreRegions],
  '--ignore': ['ignoreRegions', ignoreRegions],
  '--diff-color': ['diffColor', (v) => v],
};

function parse(args) {
  // odiff counts anti-aliased pixels unless told --aa.
  const run = { files: [], options: { antialiasing: false }, parsable: false };
  for (let i = 0; i < args.length; i++) {
    const [name, attached] = args[i].startsWith('--') && args[i].includes('=') ? args[i].split(/=(.*)/s) : [args[i]];
    if (name === '-h' || name === '--help' || name === '--version' || name === '--server') {
      return { ...run, special: name };
    }
    if (name === '--parsable-stdout') {
      run.parsable = true;
    } else if (FLAGS[name] !== undefined) {
      const [key, value] = FLAGS[name];
      if (key !== null) run.options[key] = value;
    } else if (VALUES[name] !== undefined) {
      const value = attached !== undefined ? attached : args[++i];
      if (value === undefined) {
        throw new UsageError(`${name} needs a value`);
      }
      const [key, read] = VALUES[name];
      run.options[key] = read(value);
    } else if (name === '--diff-overlay') {
      // The share is optional: taken when the next argument is a number.
      const next = attached !== undefined ? attached : args[i + 1];
      const share = next !== undefined && next !== '' && Number.isFinite(Number(next)) ? next : undefined;
      if (share !== undefined && attached === undefined) i++;
      run.options.diffOverlay = share === undefined ? true : number01('--diff-overlay', share);
    } else if (name.startsWith('-') && name.length > 1) {
      throw new UsageError(`unknown option ${name}`);
    } else {
      run.files.push(name);
    }
  }
  if (run.files.length < 2 || run.files.length > 3) {
    throw new UsageError(run.files.length < 2 ? 'two pictures are needed' : `unexpected argument '${run.files[3]}'`);
  }
  return run;
}

// The difference picture goes to a file of its own beside DIFF and takes
// DIFF's name only when something differs: a match leaves DIFF as it was.
function scratchFor(diff) {
  const ext = path.extname(diff);
  return path.join(path.dirname(diff), `.${path.basename(diff, ext)}.vellaro-odiff-${process.pid}${ext}`);
}

function parsableLine(result, options) {
  if (result.match) return '0';
  if (result.reason === 'layout-diff') return 'layout';
  let line = `${result.diffCount};${result.diffPercentage.toFixed(2)}`;
  if (options.captureDiffLines || options.captureDiffCols) line += `;${(result.diffLines || []).join(',')}`;
  if (options.captureDiffCols) line += `;${result.diffCols.join(',')}`;
  return line;
}

function sentences(result) {
  if (result.match) return ['the pictures are the same'];
  if (result.reason === 'layout-diff') return ['the pictures have different sizes'];
  const lines = [`${result.diffCount} pixels differ (${result.diffPercentage.toFixed(2)}%)`];
  if (result.diffLines) lines.push(`rows that differ: ${result.diffLines.join(', ')}`);
  if (result.diffCols) lines.push(`columns that differ: ${result.diffCols.join(', ')}`);
  return lines;
}

async function main(args) {
  let run;
  try {
    run = parse(args);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    process.stderr.write(`vellaro-odiff: ${error.message} (vellaro-odiff --help lists the options)\n`);
    return 1;
  }
  if (run.special === '--version') {
    process.stdout.write(`vellaro-odiff (vellaro-diff ${version})\n`);
    return 0;
  }
  if (run.special === '--server') {
    process.stderr.write("vellaro-odiff: --server is odiff's own protocol; from node, use vellaro-diff's ODiffServer\n");
    return 1;
  }
  if (run.special !== undefined) {
    process.stdout.write(USAGE);
    return 0;
  }
  const [base, other, diff] = run.files;
  if (diff !== undefined && !/\.(png|bmp)$/i.test(diff)) {
    process.stderr.write(`vellaro-odiff: ${diff}: the difference picture is written as .png or .bmp\n`);
    return 1;
  }
  const scratch = diff === undefined ? undefined : scratchFor(diff);
  let result;
  try {
    result = await compare(base, other, scratch, run.options);
  } catch (error) {
    fs.rmSync(scratch || '', { force: true });
    process.stderr.write(`${error.message}\n`);
    return 1;
  }
  if (result.reason === 'file-not-exists') {
    process.stderr.write(`vellaro-odiff: ${result.file}: no such file\n`);
    return 1;
  }
  if (scratch !== undefined) {
    if (result.match || !fs.existsSync(scratch)) {
      fs.rmSync(scratch, { force: true });
    } else {
      fs.renameSync(scratch, diff);
    }
  }
  if (run.parsable) {
    process.stdout.write(`${parsableLine(result, run.options)}\n`);
  } else {
    process.stderr.write(`${sentences(result).join('\n')}\n`);
  }
  return result.match ? 0 : result.reason === 'layout-diff' ? 21 : 22;
}

main(process.argv.slice(2)).then(
  (status) => {
    process.exitCode = status;
  },
  (error) => {
    process.stderr.write(`vellaro-odiff: ${error.stack || error}\n`);
    process.exitCode = 1;
  },
);
