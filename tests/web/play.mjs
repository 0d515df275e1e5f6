// The web build played in headless Chromium, as a player would: the title (its pixels
// against the picture and palette it was made from), the menu, Type 1, the demos listed
// under their titles, a loose animation added and registered under a typed title and cut, one exchange on the board, then a reload that must
// find the registration kept, an animation added with the page's file button, a click on the
// menu, and the exit screen; then a first start on a host that cuts a demo short, and one
// that fails the import's scripts at first.
//   node tests/web/play.mjs BUILD_DIR     (BUILD_DIR is build/web)
// CHROMIUM names the browser when it is not /usr/bin/chromium or `chromium` on PATH.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";
import * as screen from "./screen.mjs";
const { readFont, decodePcx, readPalette, findChromium, cell, boardUp, cursorOn, distance } = screen;

const build = path.resolve(process.argv[2] || "build/web");
const site = path.join(build, "site");
const seed = path.join(build, "browser", "seed");
const demos = path.join(site, "demos");

const font = readFont(build);
const title = decodePcx(path.join(seed, "title.img"));
const titlePalette = readPalette(path.join(seed, "title.pal"));

const server = await serve(site, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-chromium-"));
const args = screen.chromiumArgs(profile);
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
let failed = false;

function fail(message) {
  throw new Error(message);
}

try {
  let page = await browser.newPage();
  // The service worker would serve the requests this part holds back and cuts short: its
  // own part comes later.
  await page.setBypassServiceWorker(true);
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (process.env.ZAT_WEB_VERBOSE) console.log("page:", message.text());
    if (message.type() === "error") problems.push(message.text());
  });

  const shot = () => screen.shot(page);
  const readRow = (s, row) => screen.readRow(font, s, row);
  const entries = (s) => screen.entries(font, s);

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

  const titleUp = screen.titleUp(title, titlePalette);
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

  // ---- First start ----
  // The demo animations come after the start, once the title is up (they must not hold back
  // its first frames); held back here until the chooser has been asked for, the chooser must
  // wait for them and then list them all.
  const demoNames = JSON.parse(fs.readFileSync(path.join(demos, "list.json"), "utf8")).map((entry) => entry.name);
  // They come registered: each set file's first line is the title the chooser shows.
  const demoTitles = demoNames.filter((name) => /\.set$/i.test(name))
    .map((name) => fs.readFileSync(path.join(demos, name), "latin1").split(/\r?\n/)[0]);
  const demoContainers = demoNames.filter((name) => /\.zat$/i.test(name));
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
  // A loose animation for the title question, added with the page's file button.
  const moons = path.join(profile, "MOONS.ZAT");
  fs.copyFileSync(path.join(demos, demoContainers[0]), moons);
  await (await page.$("#pick")).uploadFile(moons);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Added MOONS.ZAT"), { timeout: 10000 })
    .catch(async () => fail(`adding MOONS.ZAT: the page says "${await page.$eval("#status", (e) => e.textContent)}"`));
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
  for (const name of demoTitles.concat("MOONS.ZAT"))
    if (!listed.includes(name))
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
  fs.copyFileSync(path.join(demos, demoContainers[1]), extra);
  await (await page.$("#pick")).uploadFile(extra);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Added EXTRA.ZAT"), { timeout: 10000 })
    .catch(async () => fail(`adding EXTRA.ZAT: the page says "${await page.$eval("#status", (e) => e.textContent)}"`));
  // A click on the menu's Type 1 line (text row 5) answers it.
  const box = await (await page.$("#canvas")).boundingBox();
  await page.mouse.click(box.x + (40 / 640) * box.width, box.y + ((4 * 16 + 8) / 480) * box.height);
  const again = entries(await await_(30, "the chooser after the reload", (s) => (entries(s).length > 0 ? "" : "no entries listed")));
  const registered = listed.filter((name) => !/\.ZAT$/i.test(name));
  // Listed by their set files' names, which here sort as their titles do.
  if (loose >= 0) registered.push("Moons");
  registered.sort();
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
  const [cut, whole] = demoContainers;
  const shortHost = await browser.createBrowserContext();
  page = await shortHost.newPage();
  await page.setBypassServiceWorker(true);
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
  const [hasCut, hasWhole] = await page.evaluate((a, b) => [a, b].map((name) => FS.analyzePath("/zat/" + name).exists), cut, whole);
  const said = await page.$eval("#status", (e) => e.textContent);
  if (hasCut || !hasWhole || !said.includes(cut))
    fail(`with ${cut} cut short the folder ${hasCut ? "holds" : "lacks"} it, ${hasWhole ? "holds" : "lacks"} ${whole}, the chooser lists ${JSON.stringify(offered)} and the page says "${said}"`);
  await shortHost.close();

  // ---- A host that fails the import's scripts at first ----
  // The game starts without them; a picture given meanwhile is refused with the reason, and
  // the next one, once they can be had, opens the import.
  const failingHost = await browser.createBrowserContext();
  page = await failingHost.newPage();
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  let importServed = false;
  const failingProblems = [];
  page.on("pageerror", (error) => failingProblems.push(error.message));
  page.on("request", (request) => {
    if (!importServed && new URL(request.url()).pathname === "/import/import.js")
      return request.respond({ status: 404, contentType: "text/plain", body: "not found\n" });
    return request.continue();
  });
  await page.goto(address, { waitUntil: "load" });
  await await_(60, "the title without the import's scripts", titleUp);
  const picture = path.join(site, "icon-192.png");
  await (await page.$("#pick")).uploadFile(picture);
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("cannot be imported"), { timeout: 10000 })
    .catch(async () => fail(`a picture given without the import's scripts: the page says "${await page.$eval("#status", (e) => e.textContent)}"`));
  const refusedWith = await page.$eval("#status", (e) => e.textContent);
  if (!refusedWith.includes("icon-192.png") || !refusedWith.includes("import/import.js"))
    fail(`a picture given without the import's scripts is refused with "${refusedWith}"`);
  importServed = true;
  await (await page.$("#pick")).uploadFile(picture);
  await page.waitForFunction(() => {
    const panel = document.getElementById("import");
    return panel !== null && !panel.hidden;
  }, { timeout: 10000 }).catch(async () =>
    fail(`once the import's scripts can be had, a picture does not open the import: the page says "${await page.$eval("#status", (e) => e.textContent)}"`));
  if ((await page.evaluate(() => Module.zatExitCode)) !== null) fail("the game ended while its import's scripts failed");
  if (failingProblems.length) fail(`script errors once the import's scripts came: ${failingProblems.join("; ")}`);
  await failingHost.close();
  console.log("web: title, menu, registration, exchange, reload, an added animation, a click, the exit screen, a board from its code come back after a reload, a demo cut short and the import's scripts failing at first all as expected");
} catch (error) {
  failed = true;
  console.error(`web test failed: ${error.message}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
