// The page's import measured in headless Chromium beside the desktop's zat import of the same
// clips, printed as JSON:
//   node bench/web/import.mjs BUILD_DIR ZAT      (BUILD_DIR is build/web, ZAT the desktop zat)
// A 10 s 1280 x 720 WebM: the time of each, and the PSNR of each result against the source's
// frames on the output grid as the game shows them (6-bit colour table); the longest task on
// the page's main thread during that import and the save that follows it; the peak memory of
// the tab while a 60 s 1080p WebM is imported: the resident memory of the renderer process
// that runs the page and its import workers (told from the browser's other renderers by its
// worker threads), beside the sum over every renderer process of the browser, as measured
// before.
// While trying things out: ZAT_BENCH_720_ONLY=1 leaves out the 60 s 1080p clip (and the
// figures measured on it); ZAT_BENCH_PAGE_LOG=1 copies the page's console to standard error.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";
import { containerFrames, psnr } from "../../tests/web/frames.mjs";
import { chromiumArgs, findChromium } from "../../tests/web/screen.mjs";
import { rendererMemory } from "./tab_memory.mjs";

const build = path.resolve(process.argv[2] || "build/web");
const zat = path.resolve(process.argv[3] || "build/test/tools/zat/zat");
const site = path.join(build, "site");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zat-bench-import-"));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function ffmpeg(...args) {
  execFileSync("ffmpeg", ["-v", "error", "-y", ...args], { stdio: ["ignore", "ignore", "inherit"] });
}
// A moving test picture with fine detail, as a camera clip has.
function clip(name, size, seconds) {
  const file = path.join(work, name);
  ffmpeg("-f", "lavfi", "-i", `testsrc2=s=${size}:r=30:d=${seconds}`, "-c:v", "libvpx-vp9", "-b:v", "3M",
    "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-pix_fmt", "yuv420p", file);
  return file;
}
const clip720 = clip("clip720.webm", "1280x720", 10);
const clip1080 = process.env.ZAT_BENCH_720_ONLY ? null : clip("clip1080.webm", "1920x1080", 60);

// The source's frames on the output grid, as both importers pick them: output frame k is the
// source frame on screen at k / 10 s (the last one whose time is not after it), cropped to
// the 4:3 centre and scaled with the bicubic filter and rounding zat import scales with, in
// true colour. Every source frame is decoded with its time and the picking is done here, so
// that it does not rest on how a rate-changing filter rounds.
function reference(file, count) {
  const raw = path.join(work, "reference.rgb");
  ffmpeg("-i", file, "-vf", "crop=ih*4/3:ih,scale=320:200:flags=bicubic+accurate_rnd+full_chroma_int", "-fps_mode", "passthrough",
    "-pix_fmt", "rgb24", "-f", "rawvideo", raw);
  const all = fs.readFileSync(raw);
  const times = execFileSync("ffprobe", ["-v", "error", "-select_streams", "v:0", "-show_entries",
    "frame=best_effort_timestamp_time", "-of", "csv=p=0", file], { encoding: "utf8" })
    .split("\n").filter((line) => line.trim() !== "").map(Number);
  const size = 320 * 200 * 3;
  if (times.length * size !== all.length) throw new Error(`reference: ${times.length} frame times for ${all.length / size} frames`);
  const origin = times[0];
  const picked = Buffer.alloc(count * size);
  let j = 0;
  for (let k = 0; k < count; ++k) {
    while (j + 1 < times.length && times[j + 1] - origin <= k / 10 + 1e-6) ++j;
    all.copy(picked, k * size, j * size, (j + 1) * size);
  }
  return picked;
}
function psnrAgainst(frames, rgb) {
  let sum = 0, n = 0;
  const size = 320 * 200 * 3;
  for (let f = 0; f < frames.length && (f + 1) * size <= rgb.length; ++f)
    for (let i = 0; i < 320 * 200; ++i) {
      const shown = frames[f].shown[frames[f].indices[i]];
      for (let c = 0; c < 3; ++c) sum += (shown[c] - rgb[f * size + 3 * i + c]) ** 2;
      n += 3;
    }
  return 10 * Math.log10((255 * 255) / (sum / n));
}

// The desktop: zat import's wall time.
const desktopFile = path.join(work, "desktop.zat");
const desktopStart = process.hrtime.bigint();
execFileSync(zat, ["import", clip720, "-o", desktopFile, "-q", "--force"], { stdio: "ignore" });
const desktopMs = Number(process.hrtime.bigint() - desktopStart) / 1e6;
const desktopFrames = containerFrames(zat, desktopFile, work);

// Resident kilobytes of the renderer processes of the browser, by their command lines:
const server = await serve(site, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-bench-chromium-"));
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs(profile) });
const result = {};
try {
  const page = await browser.newPage();
  if (process.env.ZAT_BENCH_PAGE_LOG) page.on("console", (message) => console.error("page: " + message.text()));
  await page.evaluateOnNewDocument(() => {
    window.zatLongTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.zatLongTasks.push(entry.duration);
    }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(address);
  await page.waitForFunction(() => Module.calledRun && FS.readdir("/zat").length > 2, { timeout: 60000 });
  await sleep(3000);  // past the start's own work

  // One import through the page's file button; its wall time from the click.
  async function importOnPage(file, title, sample) {
    await (await page.$("#pick")).uploadFile(file);
    await page.waitForFunction(() => !document.getElementById("import").hidden);
    await page.$eval("#import-title", (e, t) => { e.value = t; }, title);
    await page.evaluate(() => { window.zatLongTasks.length = 0; });
    const start = Date.now();
    await page.click("#import-start");
    const peak = { all: 0, tab: 0, tabPrivate: 0 };
    while (!(await page.$eval("#import", (e) => e.hidden))) {
      if (sample) for (const [key, value] of Object.entries(sample())) peak[key] = Math.max(peak[key], value);
      await sleep(sample ? 100 : 20);
    }
    const ms = Date.now() - start;
    // The save of what was made into IndexedDB follows the import's end: its tasks count too.
    await sleep(2000);
    const longest = await page.evaluate(() => Math.max(0, ...window.zatLongTasks));
    const status = await page.$eval("#status", (e) => e.textContent);
    return { ms, longest, peak, status };
  }

  const small = await importOnPage(clip720, "Bench 720p");
  const base = small.status.includes("ready") ? await page.evaluate(() =>
    FS.readdir("/zat").find((n) => /^clip720/i.test(n) && FS.isDir(FS.stat("/zat/" + n).mode))) : null;
  if (base) {
    const bytes = await page.evaluate((b) => {
      const dir = "/zat/" + b;
      const own = FS.readdir(dir).find((n) => n.toLowerCase() === b.toLowerCase() + ".zat");
      return (function (d) { let t = ""; for (let i = 0; i < d.length; i += 0x8000) t += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000)); return btoa(t); })(FS.readFile(dir + "/" + own));
    }, base);
    const pageFile = path.join(work, "page.zat");
    fs.writeFileSync(pageFile, Buffer.from(bytes, "base64"));
    const pageFrames = containerFrames(zat, pageFile, work);
    const rgb = reference(clip720, desktopFrames.length);
    result.pagePsnr = psnrAgainst(pageFrames, rgb);
    result.desktopPsnr = psnrAgainst(desktopFrames, rgb);
    if (pageFrames.length === desktopFrames.length) result.pageAgainstDesktopPsnr = psnr(pageFrames, desktopFrames);
    result.pageFrames = pageFrames.length;
  }
  result.desktopFrames = desktopFrames.length;
  result.desktopMs = desktopMs;
  result.pageMs = small.ms;
  result.longestTaskMs = small.longest;
  result.status720 = small.status;

  if (clip1080) {
    const browserPid = browser.process().pid;
    const large = await importOnPage(clip1080, "Bench 1080p", () => {
      const { all, tab, tabPrivate } = rendererMemory(browserPid, profile);
      return { all, tab, tabPrivate };
    });
    result.peakMemoryMB = large.peak.tab / (1024 * 1024);
    result.peakPrivateMemoryMB = large.peak.tabPrivate / (1024 * 1024);
    result.peakAllRenderersMB = large.peak.all / (1024 * 1024);
    result.pageMs1080 = large.ms;
    result.longestTaskMs1080 = large.longest;
    result.status1080 = large.status;
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
process.exit(0);
