// What the browser tests share: the browser, the game's own files read as the screen must
// show them, and the canvas read back as the text screen or the board.
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { decodePcx } from "./frames.mjs";

// ---- What the game's files say the screen must show ---------------------------------------

// The adapter's 8 x 16 font as the build embedded it.
export function readFont(build) {
  const source = fs.readFileSync(path.join(build, "platform", "generated", "rom_fonts.cpp"), "utf8");
  const start = source.indexOf("kRomFont8x16");
  const bytes = source.slice(start).match(/0x[0-9A-Fa-f]{2}/g).slice(0, 4096);
  return bytes.map((b) => parseInt(b, 16));
}

// A 256-colour PCX picture (its indices, row after row, and its palette).
export { decodePcx };

// A JASC palette of 8-bit values, as the screen shows it: kept to 6 bits, widened again.
export function readPalette(file) {
  const lines = fs.readFileSync(file, "latin1").split(/\r?\n/).slice(3, 3 + 256);
  const widen = (v) => ((v >> 2) << 2) | ((v >> 2) >> 4);
  return lines.map((line) => line.trim().split(/\s+/).map((v) => widen(Number(v))));
}

// ---- The browser --------------------------------------------------------------------------

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (fs.existsSync("/usr/bin/chromium")) return "/usr/bin/chromium";
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("no Chromium: install Debian's chromium package or set CHROMIUM");
  }
}

export function chromiumArgs(profile) {
  const args = [
    "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

// ---- The canvas ---------------------------------------------------------------------------

// What the canvas shows: its size, and its pixels as RGB numbers (base64 keeps it quick).
export async function shot(page) {
  const { width, height, pixels } = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, pixels: btoa(text) };
  });
  const rgba = Buffer.from(pixels, "base64");
  const at = (x, y) => {
    const i = (y * width + x) * 4;
    return (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
  };
  return { width, height, at };
}

// One row of the 80-column text screen, read glyph by glyph against the font.
export function readRow(font, s, row) {
  if (s.width !== 640 || s.height !== 480) return "";
  let text = "";
  for (let column = 0; column < 80; ++column) {
    const bits = [];
    let ink = null, mixed = false;
    for (let y = 0; y < 16; ++y) {
      let b = 0;
      for (let x = 0; x < 8; ++x) {
        const p = s.at(column * 8 + x, (row - 1) * 16 + y);
        if (p === 0) continue;
        if (ink !== null && p !== ink) mixed = true;
        ink = p;
        b |= 0x80 >> x;
      }
      bits.push(b);
    }
    if (ink === null) { text += " "; continue; }
    let found = "?";
    for (let ch = 1; ch < 256 && !mixed; ++ch) {
      let same = true;
      for (let y = 0; y < 16 && same; ++y) same = font[ch * 16 + y] === bits[y];
      if (same) { found = String.fromCharCode(ch); break; }
    }
    text += found;
  }
  return text;
}

// The chooser's entries (rows 3 on, column 5), until the first blank row.
export function entries(font, s) {
  const list = [];
  for (let row = 3; row < 3 + 10; ++row) {
    const text = readRow(font, s, row).slice(4, 76).trimEnd();
    if (!/^ ?\d+\) /.test(text)) break;
    list.push(text.replace(/^ ?\d+\) /, ""));
  }
  return list;
}

// The title: every pixel the colour its index has in the title's palette, once faded in.
export const titleUp = (title, palette) => (s) => {
  if (s.width !== title.width || s.height !== title.height) return `the canvas is ${s.width} x ${s.height}`;
  let wrong = 0;
  for (let y = 0; y < s.height; ++y)
    for (let x = 0; x < s.width; ++x) {
      const [r, g, b] = palette[title.indices[y * s.width + x]];
      if (s.at(x, y) !== ((r << 16) | (g << 8) | b)) ++wrong;
    }
  return wrong === 0 ? "" : `${wrong} pixels differ from the title picture`;
};

// The board: 320 x 200, uniform grid lines between the cells and a picture in each.
export const cell = (s, c) => {
  const left = (c % 4) * 79 + 1, top = Math.floor(c / 4) * 66 + 1;
  const pixels = [];
  for (let y = top; y < top + 65; ++y) for (let x = left; x < left + 78; ++x) pixels.push(s.at(x, y));
  return pixels;
};
export const boardUp = (s) => {
  if (s.width !== 320 || s.height !== 200) return `the canvas is ${s.width} x ${s.height}`;
  const grid = s.at(158, 150);
  for (let y = 67; y <= 198; ++y) if (s.at(158, y) !== grid || s.at(316, y) !== grid) return "no grid";
  for (let x = 80; x <= 316; ++x) if (s.at(x, 132) !== grid) return "no grid";
  for (let c = 0; c < 12; ++c) if (new Set(cell(s, c)).size < 2) return `cell ${c} is not drawn yet`;
  return "";
};
// The outline of the cells from (c1, r1) to (c2, r2) in one colour that is not the grid's.
export const outlined = (s, c1, r1, c2, r2) => {
  const grid = s.at(158, 150);
  const x1 = c1 * 79, y1 = r1 * 66, x2 = (c2 + 1) * 79, y2 = (r2 + 1) * 66;
  const ink = s.at(x1, y1);
  if (ink === grid) return false;
  for (let x = x1; x <= x2; ++x) if (s.at(x, y1) !== ink || s.at(x, y2) !== ink) return false;
  for (let y = y1; y <= y2; ++y) if (s.at(x1, y) !== ink || s.at(x2, y) !== ink) return false;
  return true;
};
// The cursor: the outline of a cell.
export const cursorOn = (c) => (s) => {
  const why = boardUp(s);
  if (why) return why;
  return outlined(s, c % 4, Math.floor(c / 4), c % 4, Math.floor(c / 4)) ? "" : `no cursor on cell ${c}`;
};
export const distance = (a, b) => {
  let d = 0;
  for (let i = 0; i < a.length; ++i) {
    const x = a[i], y = b[i];
    d += Math.abs((x >> 16) - (y >> 16)) + Math.abs(((x >> 8) & 255) - ((y >> 8) & 255)) + Math.abs((x & 255) - (y & 255));
  }
  return d;
};
