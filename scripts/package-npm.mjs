// Makes vellaro-diff's npm packages from its release folder: the main
// package (the wrapper, its types, the command's launcher and the
// WebAssembly module) and one package per platform program, each packed by
// `npm pack` into OUT. The same release gives the same tarballs.
//   node scripts/package-npm.mjs SOURCE_ROOT RELEASE_DIR OUT_DIR
// Prints each tarball's path.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

const [source, release, out] = process.argv.slice(2).map((p) => path.resolve(p));
const node = path.join(source, 'vellaro-diff', 'node');
const require = createRequire(import.meta.url);
const { PLATFORMS, packageName } = require(path.join(node, 'lib', 'platforms.js'));

function fail(message) {
  process.stderr.write(`package-npm: ${message}\n`);
  process.exit(1);
}

const version = readFileSync(path.join(source, 'vellaro-diff', 'version.txt'), 'utf8').split('\n')[0].trim();
const main = JSON.parse(readFileSync(path.join(node, 'package.json'), 'utf8'));
if (main.version !== version) {
  fail(`vellaro-diff/node/package.json says ${main.version}, vellaro-diff/version.txt ${version}`);
}
const sorted = (entries) => JSON.stringify(entries.sort(([a], [b]) => (a < b ? -1 : 1)));
const wanted = PLATFORMS.map((p) => [packageName(p), version]);
if (sorted(Object.entries(main.optionalDependencies || {})) !== sorted(wanted)) {
  fail(`the optionalDependencies must be exactly ${sorted(wanted)}`);
}

const stage = mkdtempSync(path.join(tmpdir(), 'vellaro-npm-'));
try {
  mkdirSync(out, { recursive: true });
  const folders = [];

  const mainDir = path.join(stage, 'vellaro-diff');
  mkdirSync(path.join(mainDir, 'wasm'), { recursive: true });
  // vellaro-diff/node/README.md is the main package's page on npm, as it is.
  // What package.json's files name, but the module, which comes from the release.
  // The notices are the release's, of what the module contains.
  const fromRelease = ['wasm/vellaro_diff.wasm', 'THIRD-PARTY-NOTICES'];
  const items = main.files.filter((f) => !fromRelease.includes(f)).map((f) => f.replace(/\/$/, ''));
  for (const item of ['package.json', 'README.md', ...items]) {
    cpSync(path.join(node, item), path.join(mainDir, item), { recursive: true });
  }
  cpSync(path.join(release, 'wasm', 'vellaro_diff.wasm'), path.join(mainDir, 'wasm', 'vellaro_diff.wasm'));
  cpSync(path.join(release, 'wasm', 'THIRD-PARTY-NOTICES'), path.join(mainDir, 'THIRD-PARTY-NOTICES'));
  cpSync(path.join(source, 'LICENSE'), path.join(mainDir, 'LICENSE'));
  folders.push(mainDir);

  for (const platform of PLATFORMS) {
    const dir = path.join(stage, platform.key);
    mkdirSync(dir);
    const manifest = {
      name: packageName(platform),
      version,
      description: `The vellaro-diff program for ${platform.key}, installed by the vellaro-diff package.`,
      license: main.license,
      os: [platform.os],
      cpu: [platform.cpu],
      ...(platform.libc ? { libc: platform.libc } : {}),
      files: [platform.program, 'THIRD-PARTY-NOTICES'],
      preferUnplugged: true,
    };
    writeFileSync(path.join(dir, 'package.json'), `${JSON.stringify(manifest, null, 2)}\n`);
    writeFileSync(
      path.join(dir, 'README.md'),
      `# ${manifest.name}\n\nThe vellaro-diff program for ${platform.key}. Install \`vellaro-diff\`, which chooses this package on its platform.\n`,
    );
    cpSync(path.join(release, platform.release), path.join(dir, platform.program));
    cpSync(path.join(release, path.dirname(platform.release), 'THIRD-PARTY-NOTICES'), path.join(dir, 'THIRD-PARTY-NOTICES'));
    cpSync(path.join(source, 'LICENSE'), path.join(dir, 'LICENSE'));
    chmodSync(path.join(dir, platform.program), 0o755);
    folders.push(dir);
  }

  for (const dir of folders) {
    const packed = JSON.parse(
      execFileSync('npm', ['pack', '--json', '--pack-destination', out], {
        cwd: dir,
        encoding: 'utf8',
        env: { ...process.env, npm_config_update_notifier: 'false', npm_config_fund: 'false' },
      }),
    );
    console.log(path.join(out, packed[0].filename));
  }
} finally {
  rmSync(stage, { recursive: true, force: true });
}
