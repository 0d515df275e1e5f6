// Containers as the game shows them, for the web tests and benchmarks.
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";

// A 256-colour PCX picture: its indices and its palette (8 bits a component).
export function decodePcx(file) {
  const data = fs.readFileSync(file);
  const width = data.readUInt16LE(8) - data.readUInt16LE(4) + 1;
  const height = data.readUInt16LE(10) - data.readUInt16LE(6) + 1;
  const bytesPerLine = data.readUInt16LE(66);
  const indices = new Uint8Array(width * height);
  let at = 128;
  for (let y = 0; y < height; ++y) {
    const line = [];
    while (line.length < bytesPerLine) {
      const b = data[at++];
      if (b >= 0xc0) {
        const value = data[at++];
        for (let n = b & 0x3f; n > 0; --n) line.push(value);
      } else {
        line.push(b);
      }
    }
    indices.set(line.slice(0, width), y * width);
  }
  const table = data.subarray(data.length - 768);
  const palette = [];
  for (let i = 0; i < 256; ++i) palette.push([table[3 * i], table[3 * i + 1], table[3 * i + 2]]);
  return { width, height, indices, palette };
}

// The frames of a container, as the game shows them (each component kept to 6 bits), read
// with the desktop's `zat unpack` into a folder under `work`.
export function containerFrames(zat, container, work) {
  const out = fs.mkdtempSync(path.join(work, "frames-"));
  execFileSync(zat, ["unpack", container, out], { stdio: "ignore" });
  const widen = (v) => ((v >> 2) << 2) | ((v >> 2) >> 4);
  return fs.readdirSync(out).filter((f) => /\.pcx$/i.test(f)).sort().map((f) => {
    const p = decodePcx(path.join(out, f));
    p.shown = p.palette.map((c) => c.map(widen));
    p.rgb = (x, y) => p.shown[p.indices[y * p.width + x]];
    return p;
  });
}

// PSNR between two runs of frames of one size, as the game shows them.
export function psnr(a, b) {
  let sum = 0, n = 0;
  for (let f = 0; f < a.length; ++f)
    for (let i = 0; i < a[f].indices.length; ++i) {
      const p = a[f].shown[a[f].indices[i]], q = b[f].shown[b[f].indices[i]];
      for (let c = 0; c < 3; ++c) sum += (p[c] - q[c]) ** 2;
      n += 3;
    }
  return sum === 0 ? Infinity : 10 * Math.log10((255 * 255) / (sum / n));
}

