// Measures the web build in headless Chromium and prints the figures as JSON:
//   node bench/web/measure.mjs BUILD_DIR      (BUILD_DIR is build/web)
// Download sizes (raw and gzipped), navigation to the first title frame (also on a slow
// network, on a first visit and on a second one served by the page's offline copy), the period of the
// Type 1 game pass as the page shows it, and the share of the main thread that is busy while
// the menu waits and while a game plays.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer, { PredefinedNetworkConditions } from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";
import { chromiumArgs, findChromium } from "../../tests/web/screen.mjs";

const build = path.resolve(process.argv[2] || "build/web");
const site = path.join(build, "site");
const KB = 1024;
const sizes = {};
const size = (files) => {
  const all = files.map((file) => fs.readFileSync(path.join(site, file)));
  return {
    raw: all.reduce((sum, bytes) => sum + bytes.length, 0) / KB,
    gzip: all.reduce((sum, bytes) => sum + zlib.gzipSync(bytes, { level: 9 }).length, 0) / KB,
  };
};
for (const name of ["zatpuzzle.wasm", "zatpuzzle.js", "zatpuzzle.data"]) sizes[name] = size([name]);
// What the page adds for offline play and installing.
sizes.offline = size(["sw.js", "manifest.webmanifest"]);
// The demo animations the page fetches after the start, beside the data package.
sizes.demos = size(fs.readdirSync(path.join(site, "demos"), { recursive: true })
  .map((name) => path.join("demos", name))
  .filter((name) => fs.statSync(path.join(site, name)).isFile()));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;
};
const percentile = (list, p) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : null;
};

// Every picture the page shows, with its time since the navigation began (when the page
// hands it over, before this looks at it) and its size. The first lit one also gets the
// time it was painted: the end of the next rendering of the page, seen by a message posted
// from the animation frame that precedes it (the message runs once that frame is drawn).
function recordPictures() {
  window.zatPictures = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const t = performance.now();
    const data = image.data;
    let lit = false;
    if (data.byteOffset % 4 === 0) {
      const words = new Uint32Array(data.buffer, data.byteOffset, data.length >> 2);
      for (let i = 0; i < words.length && !lit; ++i) lit = (words[i] & 0x00ffffff) !== 0;
    } else {
      for (let i = 0; i < data.length && !lit; i += 4) lit = data[i] !== 0 || data[i + 1] !== 0 || data[i + 2] !== 0;
    }
    const picture = { t, w: image.width, h: image.height, lit, painted: null };
    window.zatPictures.push(picture);
    if (lit && image.width === 320 && image.height === 200 && !window.zatFirstLit) {
      window.zatFirstLit = picture;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { picture.painted = performance.now(); };
        channel.port2.postMessage(0);
      });
    }
    return put.call(this, image, ...rest);
  };
}

const server = await serve(site, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-bench-chromium-"));
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs(profile) });
const result = { sizes };

// Main-thread busy seconds so far (the browser's own count of task time).
async function busy(page) {
  return (await page.metrics()).TaskDuration;
}
async function busyShare(page, seconds) {
  const before = await busy(page), from = Date.now();
  await sleep(seconds * 1000);
  return (100 * (await busy(page) - before)) / ((Date.now() - from) / 1000);
}
const pictures = (page) => page.evaluate(() => window.zatPictures);

try {
  // The first title frame, on a first visit each time (fresh storage): the median of eleven,
  // as many as the native start takes.
  const firstFrames = [], firstPainted = [];
  for (let run = 0; run < 11; ++run) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(recordPictures);
    await page.goto(address, { waitUntil: "load" });
    for (let waited = 0; waited < 30000; waited += 20) {
      const first = (await pictures(page)).find((p) => p.w === 320 && p.h === 200 && p.lit);
      if (first && first.painted !== null) {
        firstFrames.push(first.t);
        firstPainted.push(first.painted);
        break;
      }
      await sleep(20);
    }
    await context.close();
  }
  result.firstTitleFrameMs = median(firstFrames);
  result.firstTitleFrameMinMs = firstFrames.length ? Math.min(...firstFrames) : null;
  result.firstTitleFrameMaxMs = firstFrames.length ? Math.max(...firstFrames) : null;
  result.firstTitleFrameRuns = firstFrames.length;
  result.firstPaintedMs = median(firstPainted);
  result.firstPaintedMinMs = firstPainted.length ? Math.min(...firstPainted) : null;
  result.firstPaintedMaxMs = firstPainted.length ? Math.max(...firstPainted) : null;

  // On Chromium's "Slow 4G" profile: the first lit title frame of a first visit (fresh
  // storage), then, once the service worker keeps the site (the rest of that visit is not
  // throttled), of a second visit, which its copy serves. The median of five of each.
  const slow = PredefinedNetworkConditions["Slow 4G"];
  const slowFirst = [], slowSecond = [];
  const firstLit = async (page) => {
    for (let waited = 0; waited < 60000; waited += 20) {
      const first = (await pictures(page)).find((p) => p.w === 320 && p.h === 200 && p.lit);
      if (first) return first.t;
      await sleep(20);
    }
    return null;
  };
  for (let run = 0; run < 5; ++run) {
    const context = await browser.createBrowserContext();
    let page = await context.newPage();
    await page.evaluateOnNewDocument(recordPictures);
    await page.emulateNetworkConditions(slow);
    await page.goto(address, { waitUntil: "load", timeout: 60000 });
    const first = await firstLit(page);
    if (first !== null) slowFirst.push(first);
    await page.emulateNetworkConditions(null);
    const kept = await page.evaluate(() => Promise.race([
      navigator.serviceWorker.ready.then(() => true),
      new Promise((resolve) => setTimeout(() => resolve(false), 60000)),
    ]));
    await page.close();
    if (kept) {
      page = await context.newPage();
      await page.evaluateOnNewDocument(recordPictures);
      await page.emulateNetworkConditions(slow);
      await page.goto(address, { waitUntil: "load", timeout: 60000 });
      const second = await firstLit(page);
      if (second !== null) slowSecond.push(second);
    }
    await context.close();
  }
  result.slowFirstVisitMs = median(slowFirst);
  result.slowFirstVisitRange = slowFirst.length ? [Math.min(...slowFirst), Math.max(...slowFirst)] : null;
  result.slowSecondVisitMs = median(slowSecond);
  result.slowSecondVisitRange = slowSecond.length ? [Math.min(...slowSecond), Math.max(...slowSecond)] : null;
  result.slowRuns = [slowFirst.length, slowSecond.length];

  // One visit through the menu into a game.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(recordPictures);
  await page.goto(address, { waitUntil: "load" });
  await sleep(4000);
  await page.keyboard.press("Space");
  await sleep(1500);
  result.menuBusyPercent = await busyShare(page, 10);

  await page.keyboard.press("1");
  await page.keyboard.press("Enter");
  await sleep(800);
  await page.keyboard.press("1");
  await page.keyboard.press("Enter");
  await sleep(800);
  await page.keyboard.type("Bench");
  await page.keyboard.press("Enter");
  // The cut, then the board; a few moves while it plays.
  for (let waited = 0; waited < 60000; waited += 100) {
    const shown = await pictures(page);
    if (shown.length && shown[shown.length - 1].w === 320) break;
    await sleep(100);
  }
  await sleep(1000);
  const from = (await pictures(page)).length;
  const busyBefore = await busy(page), wallFrom = Date.now();
  for (const key of ["ArrowRight", "ArrowDown", "Space", "ArrowRight", "Space", "ArrowLeft", "ArrowDown", "Space", "ArrowUp", "Space"]) {
    await page.keyboard.press(key);
    await sleep(250);
  }
  await sleep(7500);
  result.gameBusyPercent = (100 * (await busy(page) - busyBefore)) / ((Date.now() - wallFrom) / 1000);
  // The board changes with every pass, so the pictures shown on it are the passes.
  const board = (await pictures(page)).slice(from).filter((p) => p.w === 320 && p.h === 200);
  const periods = board.slice(1).map((p, i) => p.t - board[i].t);
  result.passMedianMs = median(periods);
  result.passP99Ms = percentile(periods, 0.99);
  result.passes = board.length;
  await context.close();
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
