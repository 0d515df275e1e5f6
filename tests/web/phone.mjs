// The web build played by touch alone in headless Chromium emulating a phone (upright and on
// its side, device pixel ratio 3) and a tablet: the layout at each size (the picture at 4:3,
// as large as fits, nothing to scroll), a tap on the centre of every menu line and chooser
// entry at each size, a title typed into the page's text field as a phone's keyboard types
// it, a Type 1 board solved by taps, a Type 2 board shifted by a swipe, a long press and the
// bar's buttons, files the chooser would refuse refused by the page at once, an added file
// removed again, a reload with the network cut, and a chooser's second page by the More
// button.
//   node tests/web/phone.mjs BUILD_DIR     (BUILD_DIR is build/web)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";
import * as screen from "./screen.mjs";

const { cell, boardUp, cursorOn, outlined, distance } = screen;

const build = path.resolve(process.argv[2] || "build/web");
const site = path.join(build, "site");
const seed = path.join(build, "browser", "seed");
const demos = path.join(site, "demos");
const font = screen.readFont(build);
const titleUp = screen.titleUp(screen.decodePcx(path.join(seed, "title.img")), screen.readPalette(path.join(seed, "title.pal")));

const SIZES = [
  { name: "a phone held upright", width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: "a phone on its side", width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: "a tablet", width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];

const server = await serve(site, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-phone-"));
const browser = await puppeteer.launch({ executablePath: screen.findChromium(), headless: true, args: screen.chromiumArgs(profile) });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let failed = false;
const fail = (message) => {
  throw new Error(message);
};

try {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (process.env.ZAT_WEB_VERBOSE) console.log("page:", message.text());
    if (message.type() === "error" && !/ERR_INTERNET_DISCONNECTED/.test(message.text())) problems.push(message.text());
  });
  let size = SIZES[0];
  await page.setViewport(size);

  const shot = () => screen.shot(page);
  const readRow = (s, row) => screen.readRow(font, s, row);
  const entries = (s) => screen.entries(font, s);
  const titleLine = () => page.$eval("#title-line", (e) => e.textContent);
  async function await_(seconds, what, check) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const exit = await page.evaluate(() => Module.zatExitCode);
      if (exit !== null && exit !== undefined) fail(`${size.name}, ${what}: the program ended with code ${exit}`);
      const s = await shot();
      const why = check(s);
      if (why === "") return s;
      if (Date.now() > until) {
        const rows = s.width === 640 ? [3, 4, 5, 22, 23].map((r) => readRow(s, r).trimEnd()).join(" | ") : "";
        fail(`${size.name}, ${what}: ${why}${rows ? "; the screen reads " + rows : ""}`);
      }
      await sleep(100);
    }
  }
  const rowReads = (row, column, text) => (s) => {
    const seen = readRow(s, row);
    return seen.startsWith(text, column - 1) ? "" : `row ${row} reads "${seen.trimEnd()}"`;
  };
  const menuUp = rowReads(5, 1, "1) Type 1: Mix-Match Version");
  // A board whose grid a marked row crosses: only its cells are looked at.
  const cellsUp = (s) => {
    if (s.width !== 320 || s.height !== 200) return `the canvas is ${s.width} x ${s.height}`;
    for (let c = 0; c < 12; ++c) if (new Set(cell(s, c)).size < 2) return `cell ${c} is not drawn yet`;
    return "";
  };
  const chooserUp = (s) => (entries(s).length > 0 ? "" : "no entries listed");

  // Where a point of the picture (in the pixels of a mode modeW x modeH) is on the page.
  async function pagePoint(x, y, modeW, modeH) {
    const box = await (await page.$("#canvas")).boundingBox();
    return { x: box.x + (x / modeW) * box.width, y: box.y + (y / modeH) * box.height };
  }
  // A tap at the centre of text cells from `column` on, `length` long, on the menu screen.
  async function tapText(row, column, length) {
    const p = await pagePoint((column - 1) * 8 + length * 4, (row - 1) * 16 + 8, 640, 480);
    await page.touchscreen.tap(p.x, p.y);
  }
  const cellCentre = (c) => pagePoint((c % 4) * 79 + 40, Math.floor(c / 4) * 66 + 33, 320, 200);
  async function tapCell(c) {
    const p = await cellCentre(c);
    await page.touchscreen.tap(p.x, p.y);
  }
  const button = (label) => page.$(`#controls button[title="${label}"]`);
  async function press(label) {
    const b = await button(label);
    if (!b || !(await b.isVisible())) fail(`${size.name}: no ${label} button to be seen`);
    await b.tap();
  }

  // The picture at 4:3, as large as the screen area holds, all of it and the controls in
  // the window, nothing to scroll.
  async function checkLayout() {
    const l = await page.evaluate(() => {
      const r = (e) => e.getBoundingClientRect().toJSON();
      return {
        canvas: r(document.getElementById("canvas")), area: r(document.getElementById("screen")),
        side: r(document.getElementById("side")), controls: r(document.getElementById("controls")),
        scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
        window: [innerWidth, innerHeight], ratio: devicePixelRatio,
      };
    });
    const c = l.canvas, near = (a, b, by) => Math.abs(a - b) <= by;
    const pixel = 1 / l.ratio;
    if (!near(c.width * 3, c.height * 4, 4 * pixel)) fail(`${size.name}: the picture is ${c.width} x ${c.height}, not 4:3`);
    if (!near(c.width, l.area.width, 4 * pixel + 0.01) && !near(c.height, l.area.height, 3 * pixel + 0.01))
      fail(`${size.name}: the picture (${c.width} x ${c.height}) does not fill its area (${l.area.width} x ${l.area.height})`);
    for (const [name, r] of [["picture", c], ["controls", l.controls], ["side", l.side]])
      if (r.left < -0.5 || r.top < -0.5 || r.right > l.window[0] + 0.5 || r.bottom > l.window[1] + 0.5 || r.width === 0)
        fail(`${size.name}: the ${name} lies at ${JSON.stringify(r)}, outside the ${l.window.join(" x ")} window`);
    if (l.scroll[0] > l.window[0] || l.scroll[1] > l.window[1]) fail(`${size.name}: the page scrolls (${l.scroll.join(" x ")})`);
    const beside = l.side.left >= c.right - 0.5, below = l.side.top >= c.bottom - 0.5;
    if (!(size.width > size.height * 4 / 3 ? beside : below)) fail(`${size.name}: the controls are not ${beside ? "below" : "beside"} the picture`);
  }

  async function fieldFocused(what) {
    const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
    if (focused !== "line-field") fail(`${size.name}, ${what}: the text field has no focus (${focused || "nothing"} has)`);
  }

  // A tap on the centre of the menu's line `line`, then on chooser entry `n`; the board
  // comes up, of the type chosen, and the title line names the animation. A title asked for
  // is typed into the text field as a phone's keyboard does, character by character (a
  // name of more than one character is a key pressed in the field).
  async function play(line, n, expect, typed) {
    await await_(30, "the menu", menuUp);
    await fieldFocused("the menu");
    const menuLine = readRow(await shot(), 4 + line).trimEnd();
    await tapText(4 + line, 1, menuLine.length);
    const shown = entries(await await_(30, `the chooser after a tap on "${menuLine}"`, chooserUp));
    await fieldFocused("the chooser");
    const text = ` ${n}) ${shown[n - 1]}`;
    await tapText(2 + n, 5, text.length);
    if (typed !== undefined) {
      await await_(30, `the title question after a tap on ${shown[n - 1]}`, rowReads(22, 25, "what would you like to call it?"));
      await fieldFocused("the title question");
      for (const c of typed) await (c.length === 1 ? page.keyboard.sendCharacter(c) : page.keyboard.press(c));
      await await_(5, "the typed title", rowReads(23, 40 - Math.floor((expect.length + 6) / 2), `   ${expect}   `));
      await page.keyboard.press("Enter");
    }
    const board = await await_(180, `the board of ${shown[n - 1]}`, line === 1 ? cursorOn(0) : (s) => boardUp(s) || (outlined(s, 0, 0, 0, 2) ? "" : "no column marked"));
    const said = await titleLine();
    if (!said.includes(expect)) fail(`${size.name}: with ${shown[n - 1]} chosen the title line reads "${said}", not ${expect}`);
    return board;
  }

  async function giveUp() {
    await press("Esc");
    await await_(30, "the menu after Back", menuUp);
  }

  // Which tile each cell holds: each cell's picture against the goal picture's parts, shown
  // by the Goal button at the tiles' frame, the closest pairs first.
  async function arrangement() {
    await sleep(300);
    const board = await await_(10, "the board", boardUp);
    await press("Tab");
    const goal = await await_(10, "the goal picture", (s) => (s.width === 320 && boardUp(s) !== "" ? "" : "no goal picture"));
    await tapCell(0);
    const pairs = [];
    for (let c = 0; c < 12; ++c) for (let t = 0; t < 12; ++t) pairs.push([distance(cell(board, c), cell(goal, t)), c, t]);
    pairs.sort((a, b) => a[0] - b[0]);
    const holds = new Array(12).fill(-1), taken = new Set();
    for (const [, c, t] of pairs) if (holds[c] < 0 && !taken.has(t)) { holds[c] = t; taken.add(t); }
    await await_(10, "the board after the goal picture", boardUp);
    return holds;
  }

  async function solveByTaps() {
    for (let attempt = 0; attempt < 3; ++attempt) {
      const holds = await arrangement();
      for (let c = 0; c < 12; ++c) {
        if (holds[c] === c) continue;
        const from = holds.indexOf(c);
        await tapCell(c);
        await sleep(150);
        await tapCell(from);
        await sleep(250);
        [holds[c], holds[from]] = [holds[from], holds[c]];
      }
      for (let waited = 0; waited < 50; ++waited) {
        if ((await titleLine()).includes("Solved in")) return;
        await sleep(100);
      }
    }
    fail(`${size.name}: the board is not solved by taps; the title line reads "${await titleLine()}"`);
  }

  // ---- Upright: the title, registration by the text field, a game solved by taps ----
  await page.goto(address, { waitUntil: "load" });
  await await_(60, "the title", titleUp);
  if (!(await page.$eval("#loading", (e) => e.hidden))) fail("the page still says Loading… over the title");
  await checkLayout();
  for (let attempt = 0; ; ++attempt) {
    await tapText(15, 40, 1);
    try {
      await await_(5, "the menu after a tap on the title", menuUp);
      break;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
  const containers = JSON.parse(fs.readFileSync(path.join(demos, "list.json"), "utf8")).map((e) => e.name).filter((n) => /\.zat$/i.test(n));
  const upload = async (name, bytes) => {
    const file = path.join(profile, name);
    fs.writeFileSync(file, bytes);
    await (await page.$("#pick")).uploadFile(file);
    await page.waitForFunction((n) => document.getElementById("status").textContent.includes(n), { timeout: 10000 }, name)
      .catch(async () => fail(`adding ${name}: the page says "${await page.$eval("#status", (e) => e.textContent)}"`));
    return page.$eval("#status", (e) => e.textContent);
  };
  const orbits = fs.readFileSync(path.join(demos, containers[0]));
  if (!(await upload("MOONS.ZAT", orbits)).startsWith("Added MOONS.ZAT")) fail(`adding MOONS.ZAT: the page says "${await page.$eval("#status", (e) => e.textContent)}"`);
  // The dot is refused by the line editor and dropped from the field; Backspace takes the
  // last character back.
  await play(1, 3, "Moons", ["M", "o", ".", "o", "n", "s", "x", "Backspace"]);
  const setFile = await page.evaluate(() => new TextDecoder().decode(FS.readFile("/zat/MOONS.set")));
  if (!setFile.startsWith("Moons\r\n")) fail(`MOONS.set holds ${JSON.stringify(setFile)}`);
  await solveByTaps();
  await sleep(500);
  await tapCell(5);
  await await_(30, "the menu after the finale", menuUp);

  // ---- What the chooser would refuse is refused by the page, at once ----
  const refusals = [
    { name: "orbits.zat", bytes: orbits, says: "already uses the name orbits" },
    { name: "moons.zat", bytes: orbits, says: "already uses the name moons" },
    { name: "TWO.DOTS.zat", bytes: orbits, says: "may hold one dot only" },
    { name: "EMPTY.zat", bytes: Buffer.alloc(0), says: "is no animation container" },
    { name: "JUNK.zat", bytes: Buffer.from("not an animation at all, only words ".repeat(40)), says: "is no animation container" },
  ];
  for (const r of refusals) {
    const said = await upload(r.name, r.bytes);
    const there = await page.evaluate((n) => FS.readdir("/zat").includes(n), r.name);
    if (!said.includes(r.says) || said.startsWith("Added") || there)
      fail(`adding ${r.name}: the page says "${said}"${there ? " and the file is in the folder" : ""}`);
  }
  // A file the page added goes again with its Remove button.
  await upload("SPARE.ZAT", orbits);
  const remove = await page.$('#added button[aria-label="Remove SPARE.ZAT"]');
  if (!remove) fail("no Remove button for SPARE.ZAT");
  await remove.tap();
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Removed SPARE.ZAT"), { timeout: 5000 });
  if (await page.evaluate(() => FS.readdir("/zat").includes("SPARE.ZAT"))) fail("SPARE.ZAT is still in the folder after Remove");

  // ---- Upright: Type 2 by a swipe, a long press and the bar's buttons ----
  await play(2, 1, "Moons");
  await sleep(300);
  const settled = await await_(10, "the Type 2 board", boardUp);
  // A swipe down column 0 by one cell.
  const [top, middle] = [await cellCentre(0), await cellCentre(4)];
  await page.touchscreen.touchStart(top.x, top.y);
  for (let step = 1; step <= 6; ++step) await page.touchscreen.touchMove(top.x, top.y + ((middle.y - top.y) * step) / 6);
  await page.touchscreen.touchEnd();
  await sleep(400);
  const swiped = await await_(10, "the board after the swipe", boardUp);
  const shiftedBy = (now, was, from) => {
    let moved = 0, kept = 0;
    for (const [c, f] of from) {
      moved += distance(cell(now, c), cell(was, f));
      kept += distance(cell(now, c), cell(was, c));
    }
    return moved < kept;
  };
  if (!shiftedBy(swiped, settled, [[0, 8], [4, 0], [8, 4]])) fail("the swipe down column 0 did not shift it down a cell");
  // A long press selects the row; Shift back shifts it left; Undo puts it back.
  const held = await cellCentre(5);
  await page.touchscreen.touchStart(held.x, held.y);
  await sleep(700);
  await page.touchscreen.touchEnd();
  await await_(10, "the row after a long press", (s) => cellsUp(s) || (outlined(s, 0, 1, 3, 1) ? "" : "row 1 is not marked"));
  await sleep(300);
  const marked = await await_(10, "the marked board", cellsUp);
  await press("Shift+Space");
  await sleep(400);
  const back = await await_(10, "the board after Shift back", cellsUp);
  if (!shiftedBy(back, marked, [[4, 5], [5, 6], [6, 7], [7, 4]])) fail("Shift back did not shift row 1 left");
  await press("Ctrl+Z");
  await sleep(400);
  const undone = await await_(10, "the board after Undo", cellsUp);
  if (!shiftedBy(undone, back, [[4, 7], [5, 4], [6, 5], [7, 6]])) fail("Undo did not shift row 1 back");
  await giveUp();
  // The other entries at this size.
  await play(1, 2, "Orbits");
  await giveUp();
  await play(2, 3, "Tides");
  await giveUp();

  // ---- On its side and on a tablet: every menu line and chooser entry by a tap ----
  for (size of SIZES.slice(1)) {
    await page.setViewport(size);
    await sleep(300);
    await checkLayout();
    const titles = ["Moons", "Orbits", "Tides"];
    for (let n = 1; n <= 3; ++n) {
      await play(n % 2 === 1 ? 1 : 2, n, titles[n - 1]);
      await giveUp();
    }
  }

  // ---- A reload with the network cut: the kept copy starts and plays ----
  size = SIZES[0];
  await page.setViewport(size);
  const kept = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let waited = 0; waited < 100 && !navigator.serviceWorker.controller; ++waited) await new Promise((r) => setTimeout(r, 100));
    return (await caches.keys()).filter((name) => name.startsWith("zatpuzzle-")).length;
  });
  if (kept !== 1) fail(`the service worker keeps ${kept} copies of the site, not 1`);
  await sleep(500);
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: "load" });
  await await_(30, "the title without the network", titleUp);
  await tapText(15, 40, 1);
  await await_(10, "the menu without the network", menuUp);
  await play(1, 2, "Orbits");
  await giveUp();
  await page.setOfflineMode(false);

  // ---- More: a chooser of more than one page, and its second page by the button ----
  await page.evaluate(() => {
    for (let n = 10; n < 50; ++n) FS.writeFile(`/zat/X${n}.ZAT`, new Uint8Array(1));
    const time = Date.now() + 2000;
    FS.utime("/zat", time, time);
  });
  await await_(30, "the menu", menuUp);
  await tapText(5, 1, 28);
  const firstPage = entries(await await_(30, "a chooser of two pages", rowReads(22, 6, "(M)ore...")));
  const more = await button("M");
  if (!more || !(await more.isVisible())) fail("no More button while the chooser asks");
  await more.tap();
  const secondPage = entries(await await_(10, "the chooser's second page", (s) => {
    const shown = entries(s);
    return shown.length > 0 && shown[0] !== firstPage[0] ? "" : "still the first page";
  }));
  // Three registered animations and forty loose files: the second page holds the last three.
  if (JSON.stringify(secondPage) !== JSON.stringify(["X47.ZAT", "X48.ZAT", "X49.ZAT"]))
    fail(`the chooser's second page lists ${JSON.stringify(secondPage)}`);
  if (problems.length) fail(`the page reported: ${problems.join("; ")}`);
  console.log("web on a phone: layout, taps on every line and entry at three sizes, the text field, a game solved by taps, swipes, long press, buttons, refusals, removal and an offline start all as expected");
} catch (error) {
  failed = true;
  console.error(`web phone test failed: ${error.message}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
// Set rather than exited with, so that what was printed to a pipe is not cut off.
process.exitCode = failed ? 1 : 0;
