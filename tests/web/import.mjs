// The page's import in headless Chromium, with clips made at test time by the ffmpeg
// program: a 16:9 WebM whose 4:3 centre is a known pattern, a GIF with a palette of its own
// for every frame, a PNG still and three pictures given together, each made into a
// registered puzzle; clips cut short; a Cancel half way; the inputs that cannot be imported;
// what was made, as it was after a reload; and the same WebM through `zat import` on the
// desktop, compared by PSNR.
//   node tests/web/import.mjs BUILD_DIR     (BUILD_DIR is build/web)
// ZAT names the desktop's zat program when it is not build/test/tools/zat/zat.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { serve } from "../../browser/serve.mjs";
import { containerFrames, psnr } from "./frames.mjs";
import { chromiumArgs, findChromium } from "./screen.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const build = path.resolve(process.argv[2] || "build/web");
const site = path.join(build, "site");
const zat = process.env.ZAT || path.join(repo, "build/test/tools/zat/zat");
if (!fs.existsSync(zat)) throw new Error(`no desktop zat at ${zat}: build build/test first or set ZAT`);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zat-web-import-"));

// ---- The clips ----------------------------------------------------------------------------

function ffmpeg(...args) {
  execFileSync("ffmpeg", ["-v", "error", "-y", ...args], { stdio: ["ignore", "ignore", "inherit"] });
}
const clip = (name) => path.join(work, name);

// The pattern's four quarters, each a colour the palette must keep, and what lies outside
// the 4:3 centre, which the crop must leave out.
const QUARTERS = [[255, 0, 0], [0, 200, 0], [0, 0, 255], [255, 255, 0]];
const SIDES = [255, 0, 255];
const hex = ([r, g, b]) => "0x" + [r, g, b].map((v) => v.toString(16).padStart(2, "0")).join("");
// 640 x 360: its 4:3 centre is x 80..559; the quarters meet at (320, 180).
function patternWebm(name, seconds) {
  const q = QUARTERS.map(hex);
  ffmpeg("-f", "lavfi", "-i", `color=c=${hex(SIDES)}:s=640x360:r=25:d=${seconds}`,
    "-vf", [
      `drawbox=x=80:y=0:w=240:h=180:c=${q[0]}:t=fill`, `drawbox=x=320:y=0:w=240:h=180:c=${q[1]}:t=fill`,
      `drawbox=x=80:y=180:w=240:h=180:c=${q[2]}:t=fill`, `drawbox=x=320:y=180:w=240:h=180:c=${q[3]}:t=fill`,
      // A small square moving along the top, so that the frames differ.
      "drawbox=x='100+t*40':y=20:w=16:h=16:c=white:t=fill",
    ].join(","),
    "-c:v", "libvpx", "-b:v", "2M", "-pix_fmt", "yuv420p", clip(name));
  return clip(name);
}
const webm = patternWebm("pattern.webm", 2);
const longWebm = patternWebm("long.webm", 30);
// A GIF of 1 s at 10 frames a second, each frame its own colour and its own palette.
ffmpeg("-f", "lavfi", "-i", "testsrc2=s=320x240:r=10:d=1", "-filter_complex",
  "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1", clip("palettes.gif"));
ffmpeg("-f", "lavfi", "-i", `color=c=${hex(QUARTERS[1])}:s=400x300:d=1`, "-frames:v", "1", clip("still.png"));
// Gradients through a lossy codec: far more colours than one palette holds.
ffmpeg("-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=1", "-c:v", "libvpx", "-b:v", "4M", clip("colourful.webm"));
for (const [i, c] of [QUARTERS[0], QUARTERS[2], QUARTERS[3]].entries())
  ffmpeg("-f", "lavfi", "-i", `color=c=${hex(c)}:s=320x240:d=1`, "-frames:v", "1", clip(`picture${i + 1}.png`));
// A smooth gradient still of far more colours than a palette holds, which bands unless
// dithered; a tall picture whose top part is red and the rest blue.
ffmpeg("-f", "lavfi", "-i", "color=s=320x240:d=1", "-vf",
  "format=rgb24,geq=r='X*255/319':g='Y*255/239':b='128+100*sin(X/40)*cos(Y/30)'", "-frames:v", "1", clip("gradient.png"));
ffmpeg("-f", "lavfi", "-i", "color=s=320x240:r=10:d=1", "-vf",
  "format=rgb24,geq=r='X*255/319':g='Y*255/239':b='128+100*sin(X/40+T*3)*cos(Y/30)'", "-c:v", "libvpx", "-b:v", "4M",
  clip("gradient.webm"));
ffmpeg("-f", "lavfi", "-i", "color=c=blue:s=240x320:d=1", "-vf", "drawbox=x=0:y=0:w=240:h=100:c=red:t=fill",
  "-frames:v", "1", clip("tall.png"));
// Eight source frames at 4 a second, each one colour, in the containers and codecs the page
// decodes by WebCodecs: output frame k (at k / 10 s) must be source frame floor(k * 4 / 10).
const STEPS = [[255, 0, 0], [0, 200, 0], [0, 0, 255], [255, 255, 0], [0, 255, 255], [255, 0, 255], [255, 255, 255], [0, 0, 0]];
for (const [i, c] of STEPS.entries())
  ffmpeg("-f", "lavfi", "-i", `color=c=${hex(c)}:s=320x240:d=1`, "-frames:v", "1", clip(`step${i}.png`));
function stepsClip(name, ...codec) {
  ffmpeg("-framerate", "4", "-i", clip("step%d.png"), ...codec, "-pix_fmt", "yuv420p", clip(name));
  return clip(name);
}
const stepClips = [
  { file: stepsClip("steps.webm", "-c:v", "libvpx-vp9", "-b:v", "1M"), what: "VP9 in WebM" },
  { file: stepsClip("steps.mp4", "-c:v", "libx264", "-bf", "2"), what: "H.264 in MP4, with B-frames" },
  { file: stepsClip("steps.mov", "-c:v", "libx264"), what: "H.264 in MOV" },
  { file: stepsClip("steps-av1.mp4", "-c:v", "libaom-av1", "-cpu-used", "8", "-b:v", "500k"), what: "AV1 in MP4" },
];
// The same, a key frame every few frames: decoded a piece at a time, fresh decoders taking over.
const keyedClips = [
  { file: stepsClip("keyed.webm", "-c:v", "libvpx-vp9", "-b:v", "1M", "-g", "2"), what: "VP9 in WebM", keys: 4 },
  { file: stepsClip("keyed.mp4", "-c:v", "libx264", "-bf", "1", "-g", "3", "-sc_threshold", "0"), what: "H.264 in MP4 with B-frames", keys: 3 },
];
// Clips cut short, their last bytes gone: an MP4 whose index comes first names frames past
// the end (the cut lands in its last B-frame, which is shown before a frame decoded ahead of
// it: that frame stands beyond a gap), and a WebM cut half way through a frame.
// The frames whole in the file are those whose bytes all lie before the cut; the page must
// keep those shown before the first one missing.
function packetsOf(file) {
  const out = execFileSync("ffprobe", ["-v", "error", "-select_streams", "v:0", "-show_entries",
    "packet=pts_time,duration_time,pos,size", "-of", "json", file], { encoding: "utf8" });
  return JSON.parse(out).packets.map((p) => ({ t: Number(p.pts_time), d: Number(p.duration_time), pos: Number(p.pos), size: Number(p.size) }));
}
function cutClip(from, name, at) {
  fs.writeFileSync(clip(name), fs.readFileSync(from).subarray(0, at));
  // The output frames (10 a second) before the first frame not whole in the cut file.
  const shown = packetsOf(from).filter((p) => p.pos + p.size <= at).sort((a, b) => a.t - b.t);
  let end = shown[0].t + shown[0].d;
  for (const p of shown.slice(1)) {
    if (p.t > end + p.d / 2) break;
    end = p.t + p.d;
  }
  return { file: clip(name), frames: Math.ceil(end * 10 - 1e-6) };
}
const fastMp4 = stepsClip("steps-fast.mp4", "-c:v", "libx264", "-bf", "2", "-x264-params", "b-adapt=0", "-movflags", "+faststart");
const cutMp4 = (() => {
  const packets = packetsOf(fastMp4);
  const b = packets.findLastIndex((p, i) => i > 0 && p.t < Math.max(...packets.slice(0, i).map((q) => q.t)));
  if (b < 0) throw new Error("steps-fast.mp4 has no B-frame");
  return cutClip(fastMp4, "steps-cut.mp4", packets[b].pos + 1);
})();
const cutWebm = (() => {
  const webmSteps = stepClips[0].file, p = packetsOf(webmSteps)[5];
  return cutClip(webmSteps, "steps-cut.webm", p.pos + (p.size >> 1));
})();
fs.writeFileSync(clip("empty.webm"), "");
fs.writeFileSync(clip("notes.mp4"), "These are notes, not a video.\n".repeat(20));
ffmpeg("-f", "lavfi", "-i", "testsrc=s=320x240:r=10:d=1", "-c:v", "prores_ks", clip("camera.mov"));
ffmpeg("-f", "lavfi", "-i", "sine=d=1", "-c:a", "libvorbis", clip("sound.webm"));
// A video track and not one frame in it.
ffmpeg("-f", "lavfi", "-i", "color=s=320x240:d=1", "-frames:v", "0", "-c:v", "libvpx", clip("noframes.webm"));

// ---- What a container holds ---------------------------------------------------------------

const framesOf = (container) => containerFrames(zat, container, work);

const near = (p, q, by = 24) => p.every((v, i) => Math.abs(v - q[i]) <= by);

// ---- The browser --------------------------------------------------------------------------

const server = await serve(site, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zat-chromium-"));
const browser = await puppeteer.launch({
  executablePath: findChromium(), headless: true, args: chromiumArgs(profile),
});
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? "ok   " : "FAIL ") + what);
}

try {
  const page = await browser.newPage();
  const problems = [];
  const said = [];  // what the page logs: which videos it had to play in a <video> element
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    said.push(message.text());
    if (process.env.ZAT_WEB_VERBOSE) console.log("page:", message.text());
  });
  const played = (file) => said.some((line) => line.includes(path.basename(file) + " is played in a <video> element"));
  await page.goto(address);
  await page.waitForFunction(() => Module.calledRun && FS.readdir("/zat").length > 2, { timeout: 60000 });

  // Every file under the working directory with its size.
  const listing = () => page.evaluate(() => {
    const out = [];
    (function walk(dir) {
      for (const name of FS.readdir(dir)) {
        if (name === "." || name === "..") continue;
        const p = dir + "/" + name;
        const st = FS.stat(p);
        if (FS.isDir(st.mode)) { out.push(p + "/"); walk(p); } else out.push(p + " " + st.size);
      }
    })("/zat");
    return out.sort();
  });
  const statusText = () => page.$eval("#status", (e) => e.textContent);

  // Picks `files` with the page's file button and asks for `title`; gives the status once the
  // import is over, and what the working directory gained.
  async function importFiles(files, title, fit = "crop") {
    const before = new Set(await listing());
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await (await page.$("#pick")).uploadFile(...files);
    const opened = await page.waitForFunction(() => {
      const s = document.getElementById("status").textContent;
      return !document.getElementById("import").hidden || /cannot|not |empty|no frame/.test(s);
    }, { timeout: 10000 }).then(() => page.$eval("#import", (e) => !e.hidden));
    if (opened) {
      // Typed as a player types it: the keys must reach the field, not the game.
      await page.$eval("#import-title", (e) => { e.value = ""; });
      await page.type("#import-title", title);
      await page.select("#import-fit", fit);
      await page.click("#import-start");
      await page.waitForFunction(() => document.getElementById("import").hidden, { timeout: 120000 }).catch(async (error) => {
        throw new Error(`${path.basename(files[0])}: the import did not end; the page shows "${await statusText()}", ` +
          `"${await page.$eval("#import-count", (e) => e.textContent)}"; ${problems.join("; ")}`);
      });
    }
    const added = (await listing()).filter((entry) => !before.has(entry));
    return { status: await statusText(), added };
  }

  // The registered result: the container, its set file and its tiles.
  async function registered(added, title) {
    const containers = added.filter((e) => /\/zat\/[^/]+\/[^/]+\.zat /i.test(e));
    // The demos may arrive while an import runs: the set file made is the one of this title.
    const sets = added.filter((e) => /\/zat\/[^/]+\.set /i.test(e)).map((e) => e.match(/\/zat\/([^/]+)\.set/i)[1]);
    const titled = await page.evaluate((bases, t) => bases.filter((b) => {
      const d = FS.readFile("/zat/" + b + ".set");
      return String.fromCharCode.apply(null, d).includes(t);
    }), sets, title);
    if (containers.length === 0 || titled.length === 0) return null;
    const base = titled[0];
    const files = await page.evaluate((b) => {
      const read = (p) => {
        const d = FS.readFile(p);
        let t = "";
        for (let i = 0; i < d.length; i += 0x8000) t += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return btoa(t);
      };
      const dir = "/zat/" + b;
      const names = FS.readdir(dir).filter((n) => n !== "." && n !== "..");
      const own = names.find((n) => n.toLowerCase() === b.toLowerCase() + ".zat");
      return { names, container: own ? read(dir + "/" + own) : null, set: read("/zat/" + b + ".set") };
    }, base);
    const file = path.join(work, base + "-page.zat");
    fs.writeFileSync(file, Buffer.from(files.container, "base64"));
    return { base, file, tiles: files.names.length - 1, set: Buffer.from(files.set, "base64").toString("latin1"),
             frames: framesOf(file), hasTitle: Buffer.from(files.set, "base64").toString("latin1").includes(title) };
  }

  // The board's two entries, 0 and 255, are colours of their own that stand apart.
  function fixedEntries(frames) {
    return frames.every((f) => !near(f.shown[0], f.shown[255], 64));
  }

  // The WebM: 2 s at 10 frames a second, cropped to the pattern, registered with 12 tiles.
  {
    const r = await importFiles([webm], "Pattern clip");
    const made = await registered(r.added, "Pattern clip");
    check(made !== null && !played(webm), `the WebM is decoded by WebCodecs and registered (${r.status})`);
    if (made) {
      check(made.frames.length === 20, `the WebM gives 20 frames for 2 s (${made.frames.length})`);
      check(made.tiles === 12 && made.hasTitle, `its set file holds the title and its 12 tiles are cut (${made.tiles})`);
      check(fixedEntries(made.frames), "entries 0 and 255 are the board's two contrasting colours");
      const f = made.frames[made.frames.length - 1];
      const spots = [[80, 60, 0], [240, 60, 1], [80, 140, 2], [240, 140, 3]];
      check(spots.every(([x, y, q]) => near(f.rgb(x, y), QUARTERS[q])),
        "the pattern's quarters are where the 4:3 crop puts them: " + spots.map(([x, y]) => f.rgb(x, y).join("/")).join(" "));
      check([0, 319].every((x) => !near(f.rgb(x, 100), SIDES, 60)), "nothing of the sides outside the 4:3 centre is left");

      // The same clip through the desktop's zat import.
      const desktop = path.join(work, "pattern-desktop.zat");
      execFileSync(zat, ["import", webm, "-o", desktop, "-q"], { stdio: "ignore" });
      const theirs = framesOf(desktop);
      check(theirs.length === made.frames.length, `the desktop makes as many frames (${theirs.length})`);
      check([0, 255].every((e) => near(theirs[0].shown[e], made.frames[0].shown[e], 0)),
        `the board's entries 0 and 255 are the desktop's (${[0, 255].map((e) => made.frames[0].shown[e].join("/")).join(", ")})`);
      if (theirs.length === made.frames.length) {
        const db = psnr(theirs, made.frames);
        check(db >= 40, `PSNR between the page's and the desktop's import is ${db.toFixed(1)} dB (at least 40)`);
      }
    }
  }

  // Videos decoded by WebCodecs: each output frame is the source frame on screen at its time.
  for (const [i, c] of stepClips.entries()) {
    const title = "Steps " + (i + 1);
    const r = await importFiles([c.file], title);
    const made = await registered(r.added, title);
    check(made !== null && !played(c.file), `${c.what} is decoded by WebCodecs and registered (${r.status})`);
    if (!made) continue;
    const wrong = made.frames.map((f, k) => [k, f.rgb(160, 100)]).filter(([k, rgb]) => !near(rgb, STEPS[Math.floor(k * 4 / 10)], 40));
    check(made.frames.length === 20 && wrong.length === 0,
      `${c.what}: 20 frames, frame k source frame floor(k * 0.4) (${made.frames.length}; wrong: ${wrong.map(([k, rgb]) => k + "=" + rgb.join("/")).join(" ")})`);
  }

  // A video decoded a piece at a time, a fresh decoder taking over at each key packet, gives
  // the very container it gives decoded in one piece: no frame lost, doubled or misplaced
  // where two decoders meet.
  for (const [i, c] of keyedClips.entries()) {
    const title = "Keyed " + (i + 1);
    const whole = await registered((await importFiles([c.file], title + " whole")).added, title + " whole");
    const fresh = () => said.filter((line) => line.includes("a fresh decoder takes over")).length;
    const before = fresh();
    const usual = await page.evaluate(() => ZatImport.decodeInSegments(1));
    let pieces;
    try {
      pieces = await registered((await importFiles([c.file], title + " pieces")).added, title + " pieces");
    } finally {
      await page.evaluate((bytes) => ZatImport.decodeInSegments(bytes), usual);
    }
    const renewed = fresh() - before;
    const same = whole && pieces && fs.readFileSync(whole.file).equals(fs.readFileSync(pieces.file));
    const wrong = pieces ? pieces.frames.filter((f, k) => !near(f.rgb(160, 100), STEPS[Math.floor(k * 4 / 10)], 40)).length : -1;
    check(same && renewed === c.keys - 1 && pieces.frames.length === 20 && wrong === 0,
      `${c.what} decoded by ${renewed + 1} decoders in turn, one from each key packet, gives the container one decoder gives ` +
      `(${whole ? "" : "no whole import; "}${pieces ? pieces.frames.length + " frames, " + wrong + " wrong" : "no import in pieces"}${same ? "" : ", not the same"})`);
  }

  // A clip cut short keeps the frames whole in it, each where it belongs, and the page says
  // the rest is damaged; the same clip whole says nothing of damage.
  const damaged = [
    { what: "the MP4 whose index comes first, whole", file: fastMp4, frames: 20, damaged: false },
    { what: "that MP4 cut short", file: cutMp4.file, frames: cutMp4.frames, damaged: true },
    { what: "the VP9 WebM cut half way", file: cutWebm.file, frames: cutWebm.frames, damaged: true },
  ];
  for (const [i, c] of damaged.entries()) {
    const title = "Cut " + (i + 1);
    const r = await importFiles([c.file], title);
    const made = await registered(r.added, title);
    const name = path.basename(c.file);
    const says = new RegExp(`The rest of ${name.replace(".", "\\.")} is damaged: the frames before the damage were taken`);
    check(made !== null && !played(c.file) && (c.damaged ? says.test(r.status) : !/damaged/.test(r.status)),
      `${c.what}: registered, and the page ${c.damaged ? "says the rest is damaged" : "says nothing of damage"} (${r.status})`);
    if (!made) continue;
    const wrong = made.frames.map((f, k) => [k, f.rgb(160, 100)]).filter(([k, rgb]) => !near(rgb, STEPS[Math.floor(k * 4 / 10)], 40));
    check(made.frames.length === c.frames && wrong.length === 0,
      `${c.what}: ${c.frames} frames, frame k source frame floor(k * 0.4) (${made.frames.length}; wrong: ${wrong.map(([k, rgb]) => k + "=" + rgb.join("/")).join(" ")})`);
  }

  // The GIF with a palette per frame, the still, and three pictures together.
  const table = [
    { what: "the GIF with a palette per frame", files: [clip("palettes.gif")], frames: 10 },
    // Fine detail: the page fits it as zat import does (colour conversion and scaling alike).
    { what: "a WebM of many thousand colours", files: [clip("colourful.webm")], frames: 10, againstDesktop: true },
    { what: "the PNG still", files: [clip("still.png")], frames: 1, colours: [QUARTERS[1]] },
    // Several pictures are a slideshow, each held 3 s.
    { what: "three pictures together", files: [1, 2, 3].map((i) => clip(`picture${i}.png`)), frames: 90,
      colours: [QUARTERS[0], QUARTERS[2], QUARTERS[3]] },
  ];
  for (const [i, c] of table.entries()) {
    const title = "Test " + (i + 1);
    const r = await importFiles(c.files, title);
    const made = await registered(r.added, title);
    check(made !== null, `${c.what} is registered (${r.status})`);
    if (!made) continue;
    check(made.frames.length === c.frames, `${c.what}: ${c.frames} frames (${made.frames.length})`);
    check(fixedEntries(made.frames), `${c.what}: entries 0 and 255 the board's contrasting colours`);
    if (c.colours)
      check(c.colours.every((colour, i) => near(made.frames[i * made.frames.length / c.colours.length].rgb(160, 100), colour)),
        `${c.what}: each frame its picture's colour`);
    if (c.againstDesktop) {
      const desktop = path.join(work, `test-${i + 1}-desktop.zat`);
      execFileSync(zat, ["import", ...c.files, "-o", desktop, "-q"], { stdio: "ignore" });
      const theirs = framesOf(desktop);
      const db = theirs.length === made.frames.length ? psnr(theirs, made.frames) : 0;
      check(db >= 40, `${c.what}: PSNR between the page's and zat import's frames is ${db.toFixed(1)} dB (at least 40)`);
    }
    if (c.files.length === 1 && /gif$/.test(c.files[0])) {
      // testsrc2's frames differ from each other: each came from its own palette.
      const distinct = new Set(made.frames.map((f) => Buffer.from(f.indices).toString("base64")));
      check(distinct.size === c.frames, `${c.what}: every frame its own picture (${distinct.size})`);
    }
  }

  // Dithered as zat import dithers when not told: a still (or slideshow) is, a video is not.
  // How often a pixel's colour differs from its right-hand neighbour's tells dithering from
  // bands; the page's figure must lie nearer zat import's default than the other setting's.
  {
    const changes = (frames) => {
      let n = 0;
      for (const f of frames)
        for (let y = 0; y < f.height; ++y)
          for (let x = 0; x + 1 < f.width; ++x) n += f.indices[y * f.width + x] !== f.indices[y * f.width + x + 1] ? 1 : 0;
      return n / frames.length;
    };
    const cases = [
      { what: "the gradient still", file: "gradient.png", dithered: true },
      { what: "the moving gradient WebM", file: "gradient.webm", dithered: false },
    ];
    for (const [i, c] of cases.entries()) {
      const title = "Dither " + (i + 1);
      const made = await registered((await importFiles([clip(c.file)], title)).added, title);
      check(made !== null, `${c.what} is registered for the dithering's comparison`);
      if (!made) continue;
      const desktop = (dither) => {
        const out = path.join(work, `dither-${i}-${dither}.zat`);
        execFileSync(zat, ["import", clip(c.file), "-o", out, "-q", ...(dither === null ? [] : ["--dither", dither])], { stdio: "ignore" });
        return framesOf(out);
      };
      const byDefault = desktop(null);
      const theirs = changes(byDefault), other = changes(desktop(c.dithered ? "0" : "1")), ours = changes(made.frames);
      check(Math.abs(theirs - other) > 0.3 * Math.max(theirs, other),
        `${c.what}: dithering shows in it (zat import ${theirs.toFixed(0)} changes a row of pixels, ${other.toFixed(0)} the other way)`);
      check(Math.abs(ours - theirs) < Math.abs(ours - other),
        `${c.what}: the page ${c.dithered ? "dithers" : "does not dither"} it as zat import does by default (${ours.toFixed(0)} changes, zat import ${theirs.toFixed(0)}, the other way ${other.toFixed(0)})`);
    }
  }

  // A tall picture keeps its top, as zat import's crop keeps it, and the page says so.
  {
    const r = await importFiles([clip("tall.png")], "Tall picture");
    const made = await registered(r.added, "Tall picture");
    check(made !== null && /top 4:3 was kept/.test(r.status), `a tall picture is imported and the page says its top was kept (${r.status})`);
    if (made) check(near(made.frames[0].rgb(160, 60), [255, 0, 0]) && near(made.frames[0].rgb(160, 190), [0, 0, 255]),
      `its top is kept, not its middle (${made.frames[0].rgb(160, 60).join("/")} at a third of the height)`);
  }

  // A title in use, in any letter case, is refused before anything is made.
  {
    const r = await importFiles([clip("still.png")], "TEST 1");
    check(r.added.length === 0 && /is the title of/.test(r.status), `a title in use is refused, nothing added (${r.status})`);
  }

  // A video's frames fitted in the fitting workers (several at once, with SIMD) and in the
  // import worker itself (as where workers or SIMD are missing) make the same container.
  {
    const video = clip("colourful.webm");
    const apart = await registered((await importFiles([video], "Fitted apart")).added, "Fitted apart");
    await page.evaluate(() => {
      window.zatSavedWorker = window.Worker;
      window.Worker = class extends window.zatSavedWorker {
        constructor(url, options) {
          super(url, options);
          if (new URL(url, document.baseURI).pathname.endsWith("/import/worker.js"))
            this.postMessage({id: 0, call: "fitting", here: true});
        }
      };
    });
    const r = await importFiles([video], "Fitted here");
    await page.evaluate(() => { window.Worker = window.zatSavedWorker; });
    const here = await registered(r.added, "Fitted here");
    check(apart !== null && here !== null && apart.frames.length === 10 && here.frames.length === 10,
      `the WebM is imported with its frames fitted in the fitting workers and in the import worker (${r.status})`);
    if (apart && here)
      check(fs.readFileSync(apart.file).equals(fs.readFileSync(here.file)), "and both make the same container, byte for byte");
  }

  // Where the browser has no ImageDecoder the GIF is decoded by the page's own GIF decoder,
  // with the same frames.
  {
    const gif = clip("palettes.gif");
    const withDecoder = await registered((await importFiles([gif], "With decoder")).added, "With decoder");
    await page.evaluate(() => { window.zatSavedImageDecoder = window.ImageDecoder; delete window.ImageDecoder; });
    const r = await importFiles([gif], "Without decoder");
    await page.evaluate(() => { window.ImageDecoder = window.zatSavedImageDecoder; });
    const without = await registered(r.added, "Without decoder");
    check(without !== null && without.frames.length === 10, `without ImageDecoder the GIF gives its 10 frames (${r.status})`);
    if (without && withDecoder) {
      const db = psnr(withDecoder.frames, without.frames);
      check(db >= 40, `and the same pictures as with it (PSNR ${db.toFixed(1)} dB)`);
    }
  }

  // A Cancel half way leaves the working directory as it was.
  {
    const before = await listing();
    await (await page.$("#pick")).uploadFile(longWebm);
    await page.waitForFunction(() => !document.getElementById("import").hidden);
    await page.$eval("#import-title", (e) => { e.value = "Cancelled"; });
    await page.click("#import-start");
    await page.waitForFunction(() => /^(\d+) of (\d+)/.test(document.getElementById("import-count").textContent) &&
      Number(document.getElementById("import-count").textContent.match(/^(\d+)/)[1]) >= 100, { timeout: 120000 });
    const progress = await page.$eval("#import-count", (e) => e.textContent);
    check(/^\d+ of 300 frames, .*left/.test(progress), `the progress names the frames done, of 300, and the time left ("${progress}")`);
    await page.click("#import-cancel");
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const after = await listing();
    check(JSON.stringify(after) === JSON.stringify(before), "after Cancel the working directory is as it was");
    check(/cancelled/.test(await statusText()), "the page says the import was cancelled");
  }

  // What cannot be imported: one clear message each, and nothing added.
  const refused = [
    { file: "empty.webm", says: /empty.webm is empty \(0 bytes\)/ },
    { file: "notes.mp4", says: /notes.mp4 is not a video, animation or picture/ },
    { file: "camera.mov", says: /camera.mov: this browser cannot decode its ProRes video/ },
    { file: "sound.webm", says: /sound.webm holds no video, only sound/ },
    { file: "noframes.webm", says: /noframes.webm: (no frame to take|damaged)/ },
  ];
  for (const c of refused) {
    const r = await importFiles([clip(c.file)], "Refused");
    check(c.says.test(r.status) && r.added.length === 0, `${c.file}: "${r.status}", nothing added`);
  }
  // Everything the imports made is kept: after a reload the folder holds every file as it
  // was, byte for byte (the containers are megabytes, saved a piece at a time).
  {
    const digest = () => page.evaluate(() => {
      const out = [];
      (function walk(dir) {
        for (const name of FS.readdir(dir)) {
          if (name === "." || name === "..") continue;
          const p = dir + "/" + name;
          if (FS.isDir(FS.stat(p).mode)) { walk(p); continue; }
          const bytes = FS.readFile(p);
          let hash = 0;
          for (let i = 0; i < bytes.length; ++i) hash = (hash * 31 + bytes[i]) | 0;
          out.push(`${p} ${bytes.length} ${hash}`);
        }
      })("/zat");
      return out.sort();
    });
    // The saved files' names, by their times, as the page reads them at its start.
    const savedNames = () => page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("/zat");
      open.onsuccess = () => {
        const keys = open.result.transaction(["FILE_DATA"]).objectStore("FILE_DATA").index("timestamp").getAllKeys();
        keys.onsuccess = () => { resolve(keys.result); open.result.close(); };
      };
    }));
    const before = await digest();
    const deadline = Date.now() + 30000;
    while (Date.now() < deadline) {
      const saved = new Set(await savedNames());
      if (before.every((line) => saved.has(line.split(" ")[0]))) break;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
    const largest = Math.max(...before.map((line) => Number(line.split(" ")[1])));
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => Module.calledRun && FS.readdir("/zat").length > 2, { timeout: 60000 });
    const after = await digest();
    const lost = before.filter((line) => !after.includes(line));
    check(before.length > 20 && lost.length === 0,
      `after a reload all ${before.length} files are there as they were, the largest of ${largest} bytes` + (lost.length === 0 ? "" :
        ` (${after.length} there; changed or missing: ${lost.slice(0, 5).join(", ")}${lost.length > 5 ? " and " + (lost.length - 5) + " more" : ""}; the page says "${await statusText()}")`));
    // A saved copy with a piece gone: the game starts with every other file as it was, the
    // page names the damaged one, and a save leaves its saved copy where it was.
    const gone = await page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("/zat");
      open.onsuccess = () => {
        const store = open.result.transaction(["FILE_DATA"], "readwrite").objectStore("FILE_DATA");
        const keys = store.getAllKeys();
        keys.onsuccess = () => {
          const piece = keys.result.find((key) => /\/ORBITS\.ZAT\u0000/i.test(key));
          if (piece === undefined) return resolve(null);
          store.delete(piece).onsuccess = () => { open.result.close(); resolve(piece.split("\u0000")[0]); };
        };
      };
    }));
    await page.reload({ waitUntil: "load" });
    const started = await page.waitForFunction(() => Module.calledRun, { timeout: 60000 }).then(() => true, () => false);
    const said = await statusText();
    const others = before.filter((line) => line.split(" ")[0] !== gone);
    const kept = started ? await digest() : [];
    const missing = others.filter((line) => !kept.includes(line));
    await page.evaluate(() => new Promise((resolve) => FS.syncfs(false, resolve)));
    const stillSaved = (await savedNames()).includes(gone);
    check(gone !== null && started && said.includes("Could not read the saved files") && said.includes(gone) &&
      missing.length === 0 && others.length === before.length - 1 && stillSaved,
      `a saved copy with a piece gone: the game starts with the other ${others.length} files as they were` +
      (missing.length ? ` (changed or missing: ${missing.slice(0, 5).join(", ")})` : "") +
      `, the page names ${gone} ("${said}"), and a save ${stillSaved ? "leaves its saved copy" : "removed its saved copy"}`);
  }
  check(problems.length === 0, "no script errors on the page" + (problems.length ? ": " + problems.join("; ") : ""));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
}
if (failures.length) {
  console.error(`import: ${failures.length} failed:\n  ${failures.join("\n  ")}`);
  process.exit(1);
}
console.log("import: all passed");
process.exit(0);
