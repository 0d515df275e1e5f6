// Where the tab's memory goes while the page imports a clip, sampled every 250 ms and
// printed as one line a sample (and the peaks as JSON at the end):
//   node bench/web/import_memory.mjs BUILD_DIR CLIP
// The tab's renderer process (resident and private, found as import.mjs finds it), the
// page's game heap (its wasm memory) and JavaScript heap, and for each worker its wasm
// memory (the import worker's) and JavaScript heap (with the array buffers' bytes).
// Settings in the environment:
//   FIRST=CLIP2     CLIP2 is imported first, as import.mjs imports its small clip first
//   INTERVAL=MS     the time between samples
//   AFTER=S         samples go on S seconds after the import panel closes
//   TIME_ONLY=1     no samples: the import's time alone
//   SMAPS=DIR       the renderer's /proc smaps at every sample, into DIR
//   PRE=DIR         every renderer's smaps before the import panel opens, into DIR
//   FORCE_GC=W,...  the collector run in the workers named (worker.js, decoder.js) at every
//                   sample past GC_AFTER seconds (6): what is garbage, what is held
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";
import { chromiumArgs, findChromium } from "../../tests/web/screen.mjs";
import { rendererMemory } from "./tab_memory.mjs";

const build = path.resolve(process.argv[2] || "build/web");
const clip = path.resolve(process.argv[3]);
const site = path.join(build, "site");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const MB = (v) => Math.round(v / (1024 * 1024));

const server = await serve(site, 0);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-mem-chromium-"));
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs(profile) });
const peaks = {};
const peak = (key, v) => { peaks[key] = Math.max(peaks[key] || 0, v); };
try {
  const page = await browser.newPage();
  let started = 0;
  page.on("console", (message) => { if (started && /fresh decoder/.test(message.text())) console.log(((Date.now() - started) / 1000).toFixed(1) + " s: " + message.text()); });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => Module.calledRun && FS.readdir("/zat").length > 2, { timeout: 60000 });
  await sleep(3000);
  const pid = browser.process().pid;
  async function sample(label) {
    const tab = rendererMemory(pid, profile);
    const pageSide = await page.evaluate(() => ({ game: Module.HEAPU8.length, js: performance.memory ? performance.memory.usedJSHeapSize : 0,
      count: document.getElementById("import-count") ? document.getElementById("import-count").textContent : "" }));
    const workers = [];
    for (const w of page.workers()) {
      try {
        const r = await w.evaluate(async () => {
          let wasm = 0;
          if (typeof ready !== "undefined") wasm = (await ready).HEAPU8.length;
          return { url: self.location.pathname.split("/").pop(), wasm, js: performance.memory ? performance.memory.usedJSHeapSize : 0 };
        });
        try {
          if (process.env.FORCE_GC && process.env.FORCE_GC.split(",").includes(r.url) && /^[0-9.]+ s$/.test(label) && Number(label.split(" ")[0]) > Number(process.env.GC_AFTER || 6)) await w.client.send("HeapProfiler.collectGarbage");
          const h = await w.client.send("Runtime.getHeapUsage");
          r.js = h.totalSize + (h.backingStorageSize || 0);
          r.jsUsed = h.usedSize;
          r.backing = h.backingStorageSize || 0;
        } catch { /* no heap figure */ }
        workers.push(r);
      } catch { /* ended */ }
    }
    const line = [`${label}`, `tab ${MB(tab.tab)} (private ${MB(tab.tabPrivate)})`, `game wasm ${MB(pageSide.game)} js ${MB(pageSide.js)}`,
      ...workers.map((w) => `${w.url}: wasm ${MB(w.wasm)} js ${MB(w.jsUsed || 0)}/${MB(w.js)} backing ${MB(w.backing || 0)}`), pageSide.count].join(" | ");
    console.log(line);
    if (process.env.SMAPS && tab.pid) {
      const key = label.replace(/[^0-9a-z.]/g, "");
      fs.writeFileSync(`${process.env.SMAPS}/${key}.smaps`, fs.readFileSync(`/proc/${tab.pid}/smaps`));
    }
    peak("tab", tab.tab); peak("tabPrivate", tab.tabPrivate);
    for (const w of workers) { peak(w.url + " wasm", w.wasm); peak(w.url + " js", w.js); }
    peak("game wasm", pageSide.game); peak("page js", pageSide.js);
  }
  if (process.env.PRE) {
    for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
      try {
        const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
        if (!cmd.includes("--type=renderer") || !cmd.includes(profile)) continue;
        const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
        console.log("renderer before the panel opens", pid, status.match(/VmRSS:.*/)[0], status.match(/RssAnon:.*/)[0], status.match(/RssShmem:.*/)[0]);
        fs.writeFileSync(`${process.env.PRE}/pre-${pid}.smaps`, fs.readFileSync(`/proc/${pid}/smaps`));
      } catch { /* gone */ }
    }
  }
  if (process.env.FIRST) {
    // Another clip imported first, as the web bench imports its small clip first.
    await (await page.$("#pick")).uploadFile(path.resolve(process.env.FIRST));
    await page.waitForFunction(() => !document.getElementById("import").hidden);
    await page.$eval("#import-title", (e) => { e.value = "First"; });
    await page.click("#import-start");
    await page.waitForFunction(() => document.getElementById("import").hidden, { timeout: 120000 });
    await sleep(1000);
  }
  await (await page.$("#pick")).uploadFile(clip);
  await page.waitForFunction(() => !document.getElementById("import").hidden);
  await page.$eval("#import-title", (e) => { e.value = "Memory"; });
  await sleep(2000);
  await sample("before");
  const start = Date.now();
  started = start;
  await page.click("#import-start");
  while (!(await page.$eval("#import", (e) => e.hidden))) {
    if (process.env.TIME_ONLY) {
      await sleep(20);
      continue;
    }
    await sample(((Date.now() - start) / 1000).toFixed(1) + " s");
    await sleep(Number(process.env.INTERVAL || 250));
  }
  if (process.env.TIME_ONLY) console.log("import ms", Date.now() - start);
  // What the page does with the files made, after the panel closes (saving them, say).
  for (let i = 0; i < Number(process.env.AFTER || 0) * 4; ++i) {
    await sample("after " + (i / 4).toFixed(2) + " s");
    await sleep(250);
  }
  await sample("after");
  console.log(await page.$eval("#status", (e) => e.textContent));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(JSON.stringify(Object.fromEntries(Object.entries(peaks).map(([k, v]) => [k, MB(v)]))));
process.exit(0);
