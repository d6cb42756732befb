// A visual check as its author wrote it for odiff's compare(): screenshots
// against their baselines, each outcome said in a line. The tests run it
// with the require line alone changed.
//   node odiff-program.cjs BASELINE CHANGED WIDER MISSING DIFF.png
const fs = require("fs");
const path = require("path");
const { compare } = require("odiff-bin");

async function check(name, baseline, screenshot, diffOutput) {
  const result = await compare(baseline, screenshot, diffOutput, {
    threshold: 0.1,
    antialiasing: true,
    failOnLayoutDiff: true,
    outputDiffMask: false,
    noFailOnFsErrors: true,
    ignoreRegions: [{ x1: 0, y1: 0, x2: 4, y2: 4 }],
  });
  if (result.match) {
    console.log(`${name}: match`);
    return true;
  }
  switch (result.reason) {
    case "pixel-diff": {
      const written = fs.existsSync(diffOutput) ? ", diff picture written" : "";
      console.log(`${name}: ${result.diffCount} pixels (${result.diffPercentage.toFixed(2)}%) differ${written}`);
      break;
    }
    case "layout-diff":
      console.log(`${name}: layout differs`);
      break;
    case "file-not-exists":
      console.log(`${name}: no file ${path.basename(result.file)}`);
      break;
  }
  return false;
}

async function main() {
  const [baseline, changed, wider, missing, diff] = process.argv.slice(2);
  let ok = await check("same", baseline, baseline, diff);
  fs.rmSync(diff, { force: true });
  ok = (await check("changed", baseline, changed, diff)) && ok;
  ok = (await check("wider", baseline, wider, diff)) && ok;
  ok = (await check("missing", baseline, missing, diff)) && ok;
  process.exitCode = ok ? 0 : 1;
}

main();
