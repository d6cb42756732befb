// The pairs every test file compares, written to a folder of its own, and
// helpers to run the package's command and node programs.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Canvas } from './pictures.mjs';

const BLACK = [0, 0, 0];

export function makePictures() {
  const dir = mkdtempSync(path.join(tmpdir(), 'vellaro-node-test-'));
  const base = new Canvas(120, 90).box(10, 10, 20, 20, BLACK);
  const pictures = {
    base,
    // 36 pixels changed at (60,40)-(65,45).
    changed: base.copy().box(60, 40, 6, 6, BLACK),
    // A change of 5 grey levels: seen at threshold 0.01, not at 0.1.
    faint: base.copy().box(60, 40, 4, 4, [250, 250, 250]),
    // A grey column beside the box's edge: anti-aliasing.
    smoothed: base.copy().box(30, 10, 1, 20, [128, 128, 128]),
    // A darker column there: the edge moved by more than half a pixel.
    movedEdge: base.copy().box(30, 10, 1, 20, [100, 100, 100]),
    // Two changes 3 pixels apart: one region with the usual gap, two with none.
    twoChanges: base.copy().box(60, 40, 3, 3, BLACK).box(66, 40, 3, 3, BLACK),
    wider: new Canvas(140, 90).box(10, 10, 20, 20, BLACK),
    // Black over the change of `changed`: nothing there is compared.
    mask: new Canvas(120, 90).box(60, 40, 6, 6, BLACK),
  };
  const files = { dir };
  for (const [name, canvas] of Object.entries(pictures)) {
    files[name] = path.join(dir, `${name}.png`);
    writeFileSync(files[name], canvas.png());
    files[`${name}Bmp`] = path.join(dir, `${name}.bmp`);
    writeFileSync(files[`${name}Bmp`], canvas.bmp());
  }
  // The other kinds of file, as ImageMagick writes them: TIFF and lossless
  // WebP hold the same pixels, JPEG close ones.
  const kinds = [
    ['Tiff', 'tif', ['-compress', 'lzw'], 'TIFF'],
    ['Webp', 'webp', ['-define', 'webp:lossless=true'], 'WEBP'],
    ['Jpeg', 'jpg', ['-quality', '95', '-sampling-factor', '1x1'], 'JPEG'],
  ];
  for (const name of ['base', 'changed']) {
    for (const [suffix, extension, options, format] of kinds) {
      const file = path.join(dir, `${name}.${extension}`);
      const run = spawnSync('convert', [files[name], ...options, `${format}:${file}`], { encoding: 'utf8' });
      if (run.status !== 0) {
        throw new Error(`convert could not write ${file}: ${run.stderr}`);
      }
      files[`${name}${suffix}`] = file;
    }
  }
  files.broken = path.join(dir, 'broken.png');
  writeFileSync(files.broken, 'not a picture at all');
  files.missing = path.join(dir, 'missing.png');
  files.pictures = pictures;
  files.remove = () => rmSync(dir, { recursive: true, force: true });
  return files;
}

// Runs a node program (a file, or `-e` text) with the environment given.
export function runNode(args, { env = {}, cwd } = {}) {
  return spawnSync(process.execPath, args, {
    cwd,
    env: { ...process.env, ...env },
    encoding: 'utf8',
    timeout: 60000,
  });
}
