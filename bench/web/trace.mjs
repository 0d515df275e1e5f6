// Where a first visit's time goes before the first lit title frame, in headless Chromium:
//   node bench/web/trace.mjs BUILD_DIR [RUNS] [TRACE.json]
// Prints, for the median run, the moments the page passes (ms since the navigation began):
// each file fetched, the program's code compiled and instantiated, the program's start,
// every turn the program gives the browser before its first lit picture, and the main
// thread's longest tasks on the way. With TRACE.json, Chromium's own trace of the last run.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";
import { chromiumArgs, findChromium } from "../../tests/web/screen.mjs";

const build = path.resolve(process.argv[2] || "build/web");
const runs = Number(process.argv[3] || 7);
const traceFile = process.argv[4];

function hooks() {
  const marks = (window.zatMarks = []);
  const mark = (name) => marks.push([name, performance.now()]);
  window.zatMark = mark;
  const wrap = (object, name, label) => {
    const original = object[name];
    if (!original) return;
    object[name] = function (...args) {
      mark(label + " called");
      const result = original.apply(this, args);
      if (result && result.then) result.then(() => mark(label + " done"), () => mark(label + " failed"));
      return result;
    };
  };
  wrap(WebAssembly, "compileStreaming", "wasm compileStreaming");
  wrap(WebAssembly, "compile", "wasm compile");
  wrap(WebAssembly, "instantiate", "wasm instantiate");
  // Animation frames that took long: when their rendering began, and the scripts in them.
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        const scripts = e.scripts.map((s) => `${s.invoker || s.name} ${s.duration.toFixed(0)}`).join(", ");
        marks.push([`long frame from ${e.startTime.toFixed(1)} for ${e.duration.toFixed(1)}: render at ${e.renderStart.toFixed(1)}, style and layout at ${e.styleAndLayoutStart.toFixed(1)}; ${scripts}`, e.startTime + e.duration]);
      }
    }).observe({ type: "long-animation-frame", buffered: true });
  } catch (error) {}
  // The saved files' database, which the page opens first.
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    mark(`indexedDB.open(${args[0]})`);
    const request = open.apply(this, args);
    request.addEventListener("upgradeneeded", () => mark("indexedDB upgradeneeded"));
    request.addEventListener("success", () => mark("indexedDB opened"));
    return request;
  };
  document.addEventListener("DOMContentLoaded", () => mark("DOMContentLoaded"));
  window.addEventListener("load", () => mark("load"));
  // The program's Module: its start and its run dependencies.
  let module;
  Object.defineProperty(window, "Module", {
    configurable: true,
    get: () => module,
    set: (value) => {
      module = value;
      // The program's script sets it again to the same object.
      if (value.zatTraced) return;
      value.zatTraced = true;
      mark("the page's Module set");
      const ready = value.onRuntimeInitialized;
      value.onRuntimeInitialized = function () {
        mark("runtime initialized (main next)");
        if (ready) return ready.apply(this, arguments);
      };
      const pre = value.preInit ? [].concat(value.preInit) : [];
      value.preInit = [() => mark("preInit")].concat(pre);
      value.preRun = [].concat(value.preRun || [], [() => mark("preRun")]);
    },
  });
  // Turns given to the browser: timers and messages set going by the program's sleeps.
  let lit = false;
  const timeout = window.setTimeout;
  window.setTimeout = function (fn, ms, ...rest) {
    if (!lit && typeof fn === "function") {
      const from = performance.now();
      mark(`setTimeout(${ms}) set`);
      return timeout.call(this, function () { mark(`setTimeout(${ms}) fired after ${(performance.now() - from).toFixed(1)}`); return fn.apply(this, arguments); }, ms, ...rest);
    }
    return timeout.call(this, fn, ms, ...rest);
  };
  const raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function (fn) {
    if (!lit) mark("requestAnimationFrame set");
    return raf.call(this, function (t) { if (!lit) mark("animation frame"); return fn(t); });
  };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...args) {
    if (!lit) mark("postMessage");
    return post.apply(this, args);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const data = new Uint32Array(image.data.buffer, image.data.byteOffset, image.data.length >> 2);
    let any = false;
    for (let i = 0; i < data.length && !any; ++i) any = (data[i] & 0xffffff) !== 0;
    mark(`putImageData ${image.width}x${image.height}${any ? " lit" : ""}`);
    if (any && !lit && image.width === 320) {
      lit = true;
      window.zatLitAt = performance.now();
      raf(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { window.zatPaintedAt = performance.now(); mark("painted"); };
        post.call(channel.port2, 0);
      });
    }
    return put.call(this, image, ...rest);
  };
}

const server = await serve(path.join(build, "site"), 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-trace-chromium-"));
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs(profile).concat(process.env.ZAT_JS_FLAGS ? [`--js-flags=${process.env.ZAT_JS_FLAGS}`] : []) });
const results = [];
try {
  for (let run = 0; run < runs; ++run) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(hooks);
    const tracing = traceFile && run === runs - 1;
    if (tracing) await page.tracing.start({ path: traceFile, categories: ["devtools.timeline", "v8", "v8.wasm", "disabled-by-default-devtools.timeline", "blink", "loading", "toplevel", "disabled-by-default-v8.compile"] });
    await page.goto(address, { waitUntil: "load" });
    for (let waited = 0; waited < 30000; waited += 20) {
      if (await page.evaluate(() => window.zatPaintedAt !== undefined)) break;
      await new Promise((r) => setTimeout(r, 20));
    }
    await new Promise((r) => setTimeout(r, 50));
    if (tracing) await page.tracing.stop();
    results.push(await page.evaluate(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      const files = performance.getEntriesByType("resource").filter((e) => e.startTime < window.zatPaintedAt)
        .map((e) => [e.name.replace(location.origin + "/", "") + ` (${e.initiatorType}, ${Math.round(e.transferSize / 1024)} KB; connect ${e.connectStart.toFixed(1)}-${e.connectEnd.toFixed(1)}, request ${e.requestStart.toFixed(1)}, first byte ${e.responseStart.toFixed(1)})`, e.startTime, e.responseEnd]);
      return {
        painted: window.zatPaintedAt, lit: window.zatLitAt, marks: window.zatMarks,
        nav: [["responseStart", nav.responseStart], ["responseEnd", nav.responseEnd], ["domInteractive", nav.domInteractive]],
        files,
      };
    }));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
const sorted = [...results].sort((a, b) => a.painted - b.painted);
console.log("painted:", sorted.map((r) => r.painted.toFixed(0)).join(" "), " handed:", sorted.map((r) => r.lit.toFixed(0)).join(" "));
const median = sorted[Math.floor(sorted.length / 2)];
const f = (t) => t.toFixed(1).padStart(7);
median.marks.sort((a, b) => a[1] - b[1]);
for (const [name, t] of median.nav) console.log(f(t), "page", name);
for (const [name, from, to] of median.files) console.log(f(from), "->", f(to), name);
for (const [name, t] of median.marks) console.log(f(t), name);
