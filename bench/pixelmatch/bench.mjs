// Times pixelmatch on the two pictures of each capture, per frame, in a loop.
// Usage: node bench.mjs CAPTURE.bmp... ; prints one JSON line per capture.
import { readFileSync } from 'node:fs';
import pixelmatch from 'pixelmatch';

const layout = { leftOffset: 10, bottomOffset: 128, gap: 12, width: 381, height: 286 };

function crop(bmp, column) {
  const offset = bmp.readUInt32LE(10);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  const stride = Math.floor((width * 3 + 3) / 4) * 4;
  const out = new Uint8Array(layout.width * layout.height * 4);
  for (let y = 0; y < layout.height; y++) {
    const windowRow = height - layout.bottomOffset - layout.height + y;  // from the top
    const stored = height - 1 - windowRow;                               // bottom-up file
    for (let x = 0; x < layout.width; x++) {
      const s = offset + stored * stride + (column + x) * 3;
      const d = (y * layout.width + x) * 4;
      out[d] = bmp[s + 2];
      out[d + 1] = bmp[s + 1];
      out[d + 2] = bmp[s];
      out[d + 3] = 255;
    }
  }
  return out;
}

for (const path of process.argv.slice(2)) {
  const bmp = readFileSync(path);
  const left = crop(bmp, layout.leftOffset);
  const right = crop(bmp, layout.leftOffset + layout.width + layout.gap);
  const output = new Uint8Array(left.length);
  const times = [];
  let differing = 0;
  for (let i = 0; i < 5; i++) pixelmatch(left, right, output, layout.width, layout.height, { threshold: 0 });
  for (let run = 0; run < 30; run++) {
    const frames = 10;
    const t0 = process.hrtime.bigint();
    for (let i = 0; i < frames; i++) {
      differing = pixelmatch(left, right, output, layout.width, layout.height, { threshold: 0 });
    }
    times.push(Number(process.hrtime.bigint() - t0) / 1e6 / frames);
  }
  times.sort((a, b) => a - b);
  const name = path.split('/').pop().replace(/\.bmp$/, '');
  console.log(JSON.stringify({ name: `pixelmatch/${name}`, median_ms: times[times.length >> 1], differing }));
}
