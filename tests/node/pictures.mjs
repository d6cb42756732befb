// Pictures for the tests, made here: a canvas of RGBA pixels with boxes
// drawn on it, written as a 24-bit BMP or an RGBA PNG.
import { deflateSync } from 'node:zlib';

export class Canvas {
  constructor(width, height, color = [255, 255, 255, 255]) {
    this.width = width;
    this.height = height;
    this.pixels = Buffer.alloc(width * height * 4).fill(Buffer.from([...color.slice(0, 3), color[3] ?? 255]));
  }

  box(x, y, w, h, [r, g, b, a = 255]) {
    for (let row = y; row < y + h; ++row) {
      for (let col = x; col < x + w; ++col) {
        this.pixels.set([r, g, b, a], (row * this.width + col) * 4);
      }
    }
    return this;
  }

  copy() {
    const c = new Canvas(this.width, this.height);
    this.pixels.copy(c.pixels);
    return c;
  }

  bmp() {
    const stride = Math.ceil((this.width * 3) / 4) * 4;
    const file = Buffer.alloc(54 + stride * this.height);
    file.write('BM', 0, 'latin1');
    file.writeUInt32LE(file.length, 2);
    file.writeUInt32LE(54, 10);
    file.writeUInt32LE(40, 14);
    file.writeInt32LE(this.width, 18);
    file.writeInt32LE(this.height, 22);
    file.writeUInt16LE(1, 26);
    file.writeUInt16LE(24, 28);
    file.writeUInt32LE(stride * this.height, 34);
    for (let y = 0; y < this.height; ++y) {
      const row = 54 + (this.height - 1 - y) * stride;
      for (let x = 0; x < this.width; ++x) {
        const p = (y * this.width + x) * 4;
        file[row + x * 3] = this.pixels[p + 2];
        file[row + x * 3 + 1] = this.pixels[p + 1];
        file[row + x * 3 + 2] = this.pixels[p];
      }
    }
    return file;
  }

  png() {
    const rows = Buffer.alloc((this.width * 4 + 1) * this.height);
    for (let y = 0; y < this.height; ++y) {
      this.pixels.copy(rows, y * (this.width * 4 + 1) + 1, y * this.width * 4, (y + 1) * this.width * 4);
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(this.width, 0);
    header.writeUInt32BE(this.height, 4);
    header.set([8, 6, 0, 0, 0], 8);
    return Buffer.concat([
      Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
      chunk('IHDR', header),
      chunk('IDAT', deflateSync(rows)),
      chunk('IEND', Buffer.alloc(0)),
    ]);
  }
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// The names of a PNG file's chunks, in order.
export function pngChunks(file) {
  const names = [];
  for (let at = 8; at + 8 <= file.length; at += 12 + file.readUInt32BE(at)) {
    names.push(file.toString('latin1', at + 4, at + 8));
  }
  return names;
}
