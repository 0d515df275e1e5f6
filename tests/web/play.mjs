// The web build played in headless Chromium, as a player would: the title (its pixels
// against the picture and palette it was made from), the menu, Type 1, a loose animation
// registered under a typed title and cut, one exchange on the board, then a reload that must
// find the registration kept, an animation added with the page's file button, a click on the
// menu, and the exit screen.
//   node tests/web/play.mjs BUILD_DIR     (BUILD_DIR is build/web)
// CHROMIUM names the browser when it is not /usr/bin/chromium or `chromium` on PATH.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";

const build = path.resolve(process.argv[2] || "build/web");
const site = path.join(build, "site");
const seed = path.join(build, "browser", "seed");
const demos = path.join(site, "demos");

// ---- What the game's files say the screen must show ---------------------------------------

// The adapter's 8 x 16 font as the build embedded it.
function readFont() {
  const source = fs.readFileSync(path.join(build, "platform", "generated", "rom_fonts.cpp"), "utf8");
  const start = source.indexOf("kRomFont8x16");
  const bytes = source.slice(start).match(/0x[0-9A-Fa-f]{2}/g).slice(0, 4096);
  return bytes.map((b) => parseInt(b, 16));
}

// A 256-colour PCX picture: its colour-table indices, row after row.
function decodePcx(file) {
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
  return { width, height, indices };
}

// A JASC palette of 8-bit values, as the screen shows it: kept to 6 bits, widened again.
function readPalette(file) {
  const lines = fs.readFileSync(file, "latin1").split(/\r?\n/).slice(3, 3 + 256);
  const widen = (v) => ((v >> 2) << 2) | ((v >> 2) >> 4);
  return lines.map((line) => line.trim().split(/\s+/).map((v) => widen(Number(v))));
}

// ---- The browser --------------------------------------------------------------------------

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (fs.existsSync("/usr/bin/chromium")) return "/usr/bin/chromium";
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("no Chromium: install Debian's chromium package or set CHROMIUM");
  }
}

const font = readFont();
const title = decodePcx(path.join(seed, "title.img"));
const titlePalette = readPalette(path.join(seed, "title.pal"));

const server = await serve(site, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-chromium-"));
const args = [
  "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
];
// Chromium's sandbox cannot start as root.
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
let failed = false;

function fail(message) {
  throw new Error(message);
}

try {
  let page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (process.env.ZAT_WEB_VERBOSE) console.log("page:", message.text());
    if (message.type() === "error") problems.push(message.text());
  });

  // What the canvas shows: its size, and its pixels as RGB numbers (base64 keeps it quick).
  async function shot() {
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
  function readRow(s, row) {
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

  // Looks until `check` gives "" for a shot; fails with its last answer after `seconds`.
  async function await_(seconds, what, check) {
    const until = Date.now() + seconds * 1000;
    let why = "nothing shown";
    for (;;) {
      const exit = await page.evaluate(() => Module.zatExitCode);
      if (exit !== null && exit !== undefined && what !== "the end") fail(`${what}: the program ended with code ${exit}`);
      const s = await shot();
      why = check(s);
      if (why === "") return s;
      if (Date.now() > until || (what === "the board" && Date.now() > until - 170000)) {
        const rows = s.width === 640 ? [3, 4, 22, 23, 24, 25, 26].map((r) => readRow(s, r).trimEnd()).join(" | ") : "";
        fail(`${what}: ${why}${rows ? "; the screen reads " + rows : ""}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const rowReads = (row, column, text) => (s) => {
    const seen = readRow(s, row);
    return seen.startsWith(text, column - 1) ? "" : `row ${row} reads "${seen.trimEnd()}"`;
  };
  const keys = async (...names) => {
    for (const name of names) await page.keyboard.press(name);
  };

  // The title: every pixel the colour its index has in the title's palette, once faded in.
  const titleUp = (s) => {
    if (s.width !== title.width || s.height !== title.height) return `the canvas is ${s.width} x ${s.height}`;
    let wrong = 0;
    for (let y = 0; y < s.height; ++y)
      for (let x = 0; x < s.width; ++x) {
        const [r, g, b] = titlePalette[title.indices[y * s.width + x]];
        if (s.at(x, y) !== ((r << 16) | (g << 8) | b)) ++wrong;
      }
    return wrong === 0 ? "" : `${wrong} pixels differ from the title picture`;
  };
  const menuUp = rowReads(5, 1, "1) Type 1: Mix-Match Version");

  // Past the title to the menu: a key that came during the fade-in is sent again.
  async function titleToMenu() {
    await await_(60, "the title", titleUp);
    for (let attempt = 0; ; ++attempt) {
      await keys("Space");
      try {
        return await await_(5, "the menu", menuUp);
      } catch (error) {
        if (attempt === 3) throw error;
      }
    }
  }

  // The chooser's entries (rows 3 on, column 5), until the first blank row.
  function entries(s) {
    const list = [];
    for (let row = 3; row < 3 + 10; ++row) {
      const text = readRow(s, row).slice(4, 76).trimEnd();
      if (!/^ ?\d+\) /.test(text)) break;
      list.push(text.replace(/^ ?\d+\) /, ""));
    }
    return list;
  }

  // The board: 320 x 200, uniform grid lines between the cells and a picture in each.
  const cell = (s, c) => {
    const left = (c % 4) * 79 + 1, top = Math.floor(c / 4) * 66 + 1;
    const pixels = [];
    for (let y = top; y < top + 65; ++y) for (let x = left; x < left + 78; ++x) pixels.push(s.at(x, y));
    return pixels;
  };
  const boardUp = (s) => {
    if (s.width !== 320 || s.height !== 200) return `the canvas is ${s.width} x ${s.height}`;
    const grid = s.at(158, 150);
    for (let y = 67; y <= 198; ++y) if (s.at(158, y) !== grid || s.at(316, y) !== grid) return "no grid";
    for (let x = 80; x <= 316; ++x) if (s.at(x, 132) !== grid) return "no grid";
    for (let c = 0; c < 12; ++c) if (new Set(cell(s, c)).size < 2) return `cell ${c} is not drawn yet`;
    return "";
  };
  // The cursor: the outline of a cell in one colour that is not the grid's.
  const cursorOn = (c) => (s) => {
    const why = boardUp(s);
    if (why) return why;
    const grid = s.at(158, 150);
    const x1 = (c % 4) * 79, y1 = Math.floor(c / 4) * 66, x2 = x1 + 79, y2 = y1 + 66;
    const ink = s.at(x1, y1);
    if (ink === grid) return `no cursor on cell ${c}`;
    for (let x = x1; x <= x2; ++x) if (s.at(x, y1) !== ink || s.at(x, y2) !== ink) return `no cursor on cell ${c}`;
    for (let y = y1; y <= y2; ++y) if (s.at(x1, y) !== ink || s.at(x2, y) !== ink) return `no cursor on cell ${c}`;
    return "";
  };
  const distance = (a, b) => {
    let d = 0;
    for (let i = 0; i < a.length; ++i) {
      const x = a[i], y = b[i];
      d += Math.abs((x >> 16) - (y >> 16)) + Math.abs(((x >> 8) & 255) - ((y >> 8) & 255)) + Math.abs((x & 255) - (y & 255));
    }
    return d;
  };

  // ---- First start ----
  // The demo animations come after the start, once the title is up (they must not hold back
  // its first frames); held back here until the chooser has been asked for, the chooser must
  // wait for them and then list them all.
  const demoNames = JSON.parse(fs.readFileSync(path.join(demos, "list.json"), "utf8")).map((entry) => entry.name);
  const held = [];
  let holding = true;
  let shownWhenAsked = null;
  const holdDemos = async (request) => {
    if (holding && new URL(request.url()).pathname.startsWith("/demos/")) {
      held.push(request);
      if (shownWhenAsked === null) {
        shownWhenAsked = "";
        const s = await shot();
        let lit = false;
        for (let y = 0; y < s.height && !lit; ++y)
          for (let x = 0; x < s.width && !lit; ++x) lit = s.at(x, y) !== 0;
        shownWhenAsked = lit && s.width === title.width ? "the title" : `${lit ? "a" : "a black"} ${s.width} x ${s.height} picture`;
      }
    } else {
      request.continue();
    }
  };
  await page.setRequestInterception(true);
  page.on("request", holdDemos);
  await page.goto(address, { waitUntil: "load" });
  await titleToMenu();
  await keys("1", "Enter");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  if (shownWhenAsked !== "the title")
    fail(`the demo animations were asked for while the page showed ${shownWhenAsked || "nothing yet"}`);
  holding = false;
  for (const request of held.splice(0)) request.continue();
  const chooser = await await_(30, "the chooser", (s) => (entries(s).length > 0 ? "" : "no entries listed"));
  page.off("request", holdDemos);
  await page.setRequestInterception(false);
  const listed = entries(chooser);
  for (const name of demoNames)
    if (!listed.some((entry) => entry.toLowerCase().includes(name.toLowerCase())))
      fail(`the chooser of the first start lists ${JSON.stringify(listed)}, without ${name}`);
  const loose = listed.findIndex((name) => /\.ZAT$/i.test(name));
  const chosen = loose >= 0 ? loose : 0;
  await keys(String(chosen + 1), "Enter");
  if (loose >= 0) {
    await await_(30, "the title prompt", rowReads(22, 25, "what would you like to call it?"));
    await page.keyboard.type("Moons");
    await keys("Enter");
  }
  // The tiles are cut, then the board comes; the exchange is of cell 0 and the neighbour
  // that looks least like it, so that the two are told apart while they keep playing.
  await await_(180, "the board", cursorOn(0));
  // Once it has settled: the board is drawn over the first passes.
  await new Promise((resolve) => setTimeout(resolve, 500));
  const before = await await_(10, "the board", cursorOn(0));
  const right = distance(cell(before, 0), cell(before, 1));
  const down = distance(cell(before, 0), cell(before, 4));
  const other = right >= down ? 1 : 4;
  await keys("Space", other === 1 ? "ArrowRight" : "ArrowDown", "Space");
  // Done when the cursor stands on the other cell and the mark is off cell 0 again.
  await await_(10, "the board after the exchange", (s) => {
    // The side the two cells share went with the mark.
    const why = boardUp(s);
    if (why) return why;
    const grid = s.at(158, 150);
    const ink = other === 1 ? s.at(158, 0) : s.at(0, 132);
    for (let i = 0; i <= 66; ++i)
      if (ink === grid || (other === 1 ? s.at(158, i) : s.at(i, 132)) !== ink) return `no cursor on cell ${other}`;
    return s.at(0, 33) === grid && s.at(39, 0) === grid ? "" : "cell 0 is still marked";
  });
  // The tiles of the exchanged cells are drawn in their new places within a pass or two of
  // the outlines; compare a picture taken once they surely are.
  await new Promise((resolve) => setTimeout(resolve, 300));
  const settled = await await_(10, "the board after the exchange", (s) => boardUp(s));
  const kept = distance(cell(settled, 0), cell(before, 0)) + distance(cell(settled, other), cell(before, other));
  const swapped = distance(cell(settled, 0), cell(before, other)) + distance(cell(settled, other), cell(before, 0));
  if (!(swapped < kept)) fail(`the exchange did not show: cells look kept (${kept}) rather than swapped (${swapped})`);
  // The page's title follows the game's window title: the animation and the moves made.
  const playing = await page.title();
  if ((!playing.includes("Moons") && loose >= 0) || !playing.includes(" 1 move "))
    fail(`the page's title during the game is "${playing}"`);
  await keys("Escape");
  await await_(30, "the menu after the game", menuUp);

  // ---- A reload: the files come back from IndexedDB ----
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.reload({ waitUntil: "load" });
  await titleToMenu();
  // An animation added with the page's file button lands in the working directory.
  const extra = path.join(profile, "EXTRA.ZAT");
  fs.copyFileSync(path.join(demos, "TIDES.ZAT"), extra);
  await (await page.$("#pick")).uploadFile(extra);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Added EXTRA.ZAT"), { timeout: 10000 })
    .catch(async () => fail(`adding EXTRA.ZAT: the page says "${await page.$eval("#status", (e) => e.textContent)}"`));
  // A click on the menu's Type 1 line (text row 5) answers it.
  const box = await (await page.$("#canvas")).boundingBox();
  await page.mouse.click(box.x + (40 / 640) * box.width, box.y + ((4 * 16 + 8) / 480) * box.height);
  const again = entries(await await_(30, "the chooser after the reload", (s) => (entries(s).length > 0 ? "" : "no entries listed")));
  const registered = listed.filter((name) => !/\.ZAT$/i.test(name));
  if (loose >= 0) registered.splice(loose, 0, "Moons");
  const containers = listed.filter((name, i) => /\.ZAT$/i.test(name) && i !== loose).concat("EXTRA.ZAT").sort();
  const expected = registered.concat(containers);
  if (JSON.stringify(again) !== JSON.stringify(expected))
    fail(`after the reload the chooser lists ${JSON.stringify(again)}, not ${JSON.stringify(expected)}`);

  // ---- The registered animation plays again, then the way out ----
  await keys(String(chosen + 1), "Enter");
  await await_(60, "the board after the reload", boardUp);
  await keys("Escape");
  await await_(30, "the menu before leaving", menuUp);
  await keys("3", "Enter");
  await await_(30, "the exit screen", rowReads(1, 1, "Thank you for playing!"));
  await keys("Space");
  const until = Date.now() + 30000;
  let code = null;
  while (code === null && Date.now() < until) {
    code = await page.evaluate(() => Module.zatExitCode);
    if (code === null) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  if (code !== 0) fail(`the program ended with ${code}, not 0`);
  if (problems.length) fail(`the page reported: ${problems.join("; ")}`);

  // ---- A board opened from its code, kept at every move, back after a reload ----
  const setFile = (await page.evaluate(() => FS.readdir("/zat"))).find((name) => /\.set$/i.test(name));
  const base = (await page.evaluate((name) => FS.readFile("/zat/" + name, { encoding: "utf8" }), setFile)).split(/\r?\n/)[1];
  const puzzle = `1-${base.toUpperCase()}-1203456789AB`;
  // From another page: the same page with another address part would only reload itself.
  await page.goto("about:blank");
  await page.goto(address + "#" + puzzle, { waitUntil: "load" });
  await await_(60, "the board of the code", cursorOn(0));
  await page.waitForFunction(() => document.title.includes("par 2"), { timeout: 10000 })
    .catch(async () => fail(`the board of ${puzzle} is titled "${await page.title()}", without par 2`));
  await page.click("#share");
  const shared = await page.$eval("#status", (e) => e.textContent);
  if (!shared.includes(address + "#" + puzzle)) fail(`Share gave "${shared}"`);
  await page.focus("#screen");
  await keys("Space", "ArrowRight", "Space");
  await page.waitForFunction(() => document.title.includes(" 1 move "), { timeout: 10000 })
    .catch(async () => fail(`after one exchange the title is "${await page.title()}"`));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.reload({ waitUntil: "load" });
  await await_(60, "the board come back", boardUp);
  await page.waitForFunction(() => document.title.includes("continued") && document.title.includes(" 1 move "), { timeout: 10000 })
    .catch(async () => fail(`after the reload the title is "${await page.title()}"`));
  await keys("Escape");
  await await_(30, "the menu after giving up", menuUp);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const savedLeft = (await page.evaluate(() => FS.readdir("/zat"))).filter((name) => /\.sv\d$/i.test(name));
  if (savedLeft.length) fail(`Esc left ${JSON.stringify(savedLeft)} behind`);

  // ---- A first start on a host that cuts one demo animation short ----
  // The other comes whole; the short one is never written, and the page names it.
  const [cut, whole] = demoNames;
  const shortHost = await browser.createBrowserContext();
  page = await shortHost.newPage();
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    if (new URL(request.url()).pathname !== `/demos/${cut}`) return request.continue();
    const bytes = fs.readFileSync(path.join(demos, cut));
    return request.respond({ status: 200, contentType: "application/octet-stream", body: bytes.subarray(0, bytes.length >> 1) });
  });
  await page.goto(address, { waitUntil: "load" });
  await titleToMenu();
  await keys("1", "Enter");
  const offered = entries(await await_(30, "the chooser without a demo", (s) => (entries(s).length > 0 ? "" : "no entries listed")));
  const files = await page.evaluate(() => FS.readdir("/zat"));
  const said = await page.$eval("#status", (e) => e.textContent);
  if (files.includes(cut) || !files.includes(whole) || offered.some((entry) => entry.includes(cut)) || !said.includes(cut))
    fail(`with ${cut} cut short the folder holds ${JSON.stringify(files)}, the chooser lists ${JSON.stringify(offered)} and the page says "${said}"`);
  await shortHost.close();
  console.log("web: title, menu, registration, exchange, reload, an added animation, a click, the exit screen, a board from its code come back after a reload, and a demo cut short all as expected");
} catch (error) {
  failed = true;
  console.error(`web test failed: ${error.message}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
