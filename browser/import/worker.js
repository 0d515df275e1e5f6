// The page's import worker: runs the import program (zatimport.js) off the page's thread,
// so the game keeps playing while a video is decoded, the palette made and the container
// written. Every message is {id, call, ...}; every answer {id, ...} or {id, error, refusal};
// while a video is decoded it also says {progress, picked, expected}.
"use strict";
importScripts("zatimport.js", "sniff.js");

const ready = ZatImportModule({
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
});

// The files under `folder` of the worker's own file system, as [{path, bytes}], the set
// files last so that the game never lists a registration whose tiles are not there yet.
function collect(FS, folder, prefix, out) {
  for (const name of FS.readdir(folder)) {
    if (name === "." || name === "..") continue;
    const path = folder + "/" + name;
    const relative = prefix ? prefix + "/" + name : name;
    if (FS.isDir(FS.stat(path).mode)) {
      out.push({path: relative, folder: true});
      collect(FS, path, relative, out);
    } else {
      out.push({path: relative, bytes: FS.readFile(path)});
      FS.unlink(path);  // the copy read is the one sent: the worker's own goes now
    }
  }
  return out;
}

// A failure the player is told about as it is.
class Refusal extends Error {}

// Bytes read to tell what a file is: the codec of an MP4 whose index comes last is found in
// its tail.
const SNIFFED = 1 << 20;

async function sniffFile(file) {
  const head = new Uint8Array(await file.slice(0, SNIFFED).arrayBuffer());
  const found = ZatSniff.sniff(head);
  if (found.kind === "video" && !found.codec && file.size > SNIFFED) {
    const tail = new Uint8Array(await file.slice(Math.max(SNIFFED, file.size - SNIFFED)).arrayBuffer());
    const joined = new Uint8Array(12 + tail.length);
    joined.set(head.subarray(0, 12));
    joined.set(tail, 12);
    found.codec = ZatSniff.sniff(joined).codec;
  }
  return found;
}

// ---- Video by WebCodecs ---------------------------------------------------------------------

// The layouts of decoded pictures the import program fits itself, as zat import fits them
// (see ZiOfferPicture), and the colour matrices it knows.
const FORMATS = {I420: 0, I420A: 1, I422: 2, I444: 3, NV12: 4, RGBA: 5, RGBX: 6, BGRA: 7, BGRX: 8};
const MATRICES = {bt470bg: 0, smpte170m: 0, bt709: 1, fcc: 2, smpte240m: 3, "bt2020-ncl": 4};

// ---- Fitting workers ------------------------------------------------------------------------

// The pictures of a video are fitted in workers of their own (fitter.js, with WebAssembly's
// SIMD instructions), several at once, while this worker picks and keeps them in order; where
// a worker cannot start workers, or WebAssembly has no SIMD, they are fitted here, as they
// are when asked ({call: "fitting", here: true}).
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                   10, 8, 1, 6, 0, 65, 0, 253, 17, 11]);
const FITTERS = Math.max(1, Math.min(3, ((self.navigator && navigator.hardwareConcurrency) || 2) - 1));
let fitters = null;  // [{worker, waiting}] once started: empty where they cannot be
let fittersFailed = false;  // a fitting worker failed: the fitting stays here
let fitterAsked = 0;
let fitHere = false;  // asked to fit here

function fittingWorkers() {
  if (fitters) return fitters;
  fitters = [];
  if (fittersFailed) return fitters;
  let simd = false;
  try {
    simd = WebAssembly.validate(SIMD_PROBE);
  } catch (error) {
    simd = false;
  }
  if (typeof Worker === "undefined" || !simd || fitHere) return fitters;
  try {
    for (let i = 0; i < FITTERS; ++i) {
      const fitter = {worker: new Worker("fitter.js"), waiting: new Map()};
      fitter.worker.onmessage = function (event) {
        const waiter = fitter.waiting.get(event.data.id);
        fitter.waiting.delete(event.data.id);
        if (waiter) waiter(event.data);
      };
      fitter.worker.onerror = function (event) {
        // A fitting worker that fails leaves the fitting to this one from the next video on.
        fittersFailed = true;
        const why = "a fitting worker failed: " + (event.message || "it could not start");
        for (const waiter of fitter.waiting.values()) waiter({error: why});
        fitter.waiting.clear();
      };
      fitters.push(fitter);
    }
  } catch (error) {
    for (const fitter of fitters) fitter.worker.terminate();
    fitters = [];
  }
  return fitters;
}

// Once a video's frames are all fitted, its fitting workers go, with their memory.
function stopFittingWorkers() {
  if (!fitters) return;
  for (const fitter of fitters) {
    fitter.worker.terminate();
    for (const waiter of fitter.waiting.values()) waiter({error: "the fitting workers were stopped"});
  }
  fitters = null;
}

// Fits a decoded frame (a VideoFrame) onto the output and hands it to the picker at `time`;
// the picture is black where the fit leaves room. The frame's pixels are copied out as the
// decoder laid them, into buffers kept for the whole clip, and fitted by the import program
// with zat import's colour conversion and scaling, so that both make the same frames. A
// layout it does not know is scaled by the browser instead: the part taken copied out in
// red-green-blue, as a video frame drawn or made into a bitmap directly leaves a full-size
// copy behind in the browser's caches, hundreds of megabytes over a clip.
class Fitter {
  constructor(m, width, height, inputs) {
    this.m = m;
    this.inputs = inputs;
    this.place = null;
    this.placed = "";  // the size of picture `place` is for
    this.width = width;
    this.height = height;
    this.canvas = new OffscreenCanvas(width, height);
    this.context = this.canvas.getContext("2d", {willReadFrequently: true, alpha: false});
    this.at = m._malloc(width * height * 4);
    this.taken = null;  // ImageData the part taken is copied into
    this.copies = true;  // false once a frame could not be copied out in red-green-blue
    this.info = m._malloc(16 * 4);  // the layout handed to ZiOfferPicture
    this.picture = 0;  // the frame's pixels in the program's memory
    this.pictureSize = 0;
    this.pool = [];  // the fitting workers, for a video's frames
    this.flight = [];  // frames with a fitting worker, oldest first: {answer, width, height, aspect, time}
    this.turn = 0;
    this.fittedAt = 0;  // a fitted frame in the program's memory
  }
  // The frames of a video go to the fitting workers, where they can.
  useWorkers(settings) {
    this.pool = fittingWorkers();
    this.settings = settings;
  }
  // The frame handed over to a fitting worker (the frame here is closed by that); false for a
  // layout the program does not know.
  async sent(frame, time) {
    const format = FORMATS[frame.format];
    if (format === undefined) return false;
    // Enough frames on their way to keep every fitting worker busy, and one more.
    while (this.flight.length > this.pool.length) await this.land();
    const v = frame.visibleRect;
    const space = frame.colorSpace || {};
    const ratio = (frame.displayWidth / v.width) / (frame.displayHeight / v.height);
    const aspect = Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
    const fitter = this.pool[this.turn++ % this.pool.length];
    const id = ++fitterAsked;
    const answer = new Promise((resolve) => fitter.waiting.set(id, resolve));
    const s = this.settings;
    fitter.worker.postMessage({id, frame, format, matrix: MATRICES[space.matrix] || 0, fullRange: space.fullRange ? 1 : 0,
                               aspect, width: s.width, height: s.height, fit: s.fit}, [frame]);
    this.flight.push({answer, width: v.width, height: v.height, aspect, time});
    return true;
  }
  // The oldest frame with a fitting worker, once fitted, handed to the picker.
  async land() {
    const f = this.flight.shift();
    const answer = await f.answer;
    if (answer.error) throw new Error(answer.error);
    const m = this.m;
    if (!this.fittedAt) this.fittedAt = m._malloc(this.width * this.height * 3);
    if (!this.fittedAt) throw new Error("out of memory");
    m.HEAPU8.set(answer.rgb, this.fittedAt);
    m._ZiOfferFitted(this.fittedAt, f.width, f.height, f.aspect, f.time);
  }
  // Every frame with a fitting worker handed to the picker, in order.
  async settle() {
    while (this.flight.length) await this.land();
  }
  // The frame fitted by the import program; false for a layout it does not know.
  async fitted(frame, time) {
    const m = this.m;
    const format = FORMATS[frame.format];
    if (format === undefined) return false;
    const size = frame.allocationSize();
    if (size > this.pictureSize) {
      if (this.picture) m._free(this.picture);
      this.pictureSize = 0;
      this.picture = m._malloc(size);
      if (!this.picture) throw new Error("out of memory");
      this.pictureSize = size;
    }
    // Copied straight into the program's memory, with no copy of the whole picture on the
    // way. Nothing else runs in the program while the copy is made; should its memory have
    // grown all the same, the copy went to memory that is gone and is made again.
    let layout;
    for (;;) {
      const heap = m.HEAPU8;
      try {
        layout = await frame.copyTo(heap.subarray(this.picture, this.picture + size));
      } catch (error) {
        if (heap.buffer === m.HEAPU8.buffer) throw error;
        continue;
      }
      if (heap.buffer === m.HEAPU8.buffer) break;
    }
    const v = frame.visibleRect;
    const space = frame.colorSpace || {};
    const info = [format, v.width, v.height];
    for (let i = 0; i < 4; ++i) info.push(layout[i] ? layout[i].offset : 0, layout[i] ? layout[i].stride : 0);
    info.push(MATRICES[space.matrix] || 0, space.fullRange ? 1 : 0);
    m.HEAP32.set(info, this.info >> 2);
    const aspect = (frame.displayWidth / v.width) / (frame.displayHeight / v.height);
    m._ZiOfferPicture(this.picture, this.info, Number.isFinite(aspect) && aspect > 0 ? aspect : 1, time);
    return true;
  }
  // Where the frame's visible picture goes, as zat import places it (its pixels as wide as
  // the frame's display size says); a clip may change its picture size on the way.
  placeFor(frame) {
    const v = frame.visibleRect;
    const key = [v.width, v.height, frame.displayWidth, frame.displayHeight].join(" ");
    if (key !== this.placed) {
      const aspect = (frame.displayWidth / v.width) / (frame.displayHeight / v.height);
      this.place = calls.place(this.m, {width: v.width, height: v.height, pixelAspect: aspect, inputs: this.inputs});
      this.placed = key;
    }
    return this.place;
  }
  // The part of `frame` that `place` takes (in its visible pixels), scaled to its size on
  // the output.
  async scaled(frame, place) {
    const [sx, sy, sw, sh] = place.src;
    const [, , ow, oh] = place.out;
    const resize = {resizeWidth: ow, resizeHeight: oh, resizeQuality: "high"};
    if (this.copies) {
      // A rectangle of a frame whose colours are sampled at every other pixel starts and ends
      // on even pixels: the part taken, widened by a pixel where it must be.
      const v = frame.visibleRect;
      const x = v.x + sx - ((v.x + sx) & 1), y = v.y + sy - ((v.y + sy) & 1);
      const right = Math.min(v.x + v.width, v.x + sx + sw + 1 & ~1), bottom = Math.min(v.y + v.height, v.y + sy + sh + 1 & ~1);
      const w = right - x, h = bottom - y;
      if (!this.taken || this.taken.width !== w || this.taken.height !== h) this.taken = new ImageData(w, h);
      try {
        await frame.copyTo(this.taken.data, {rect: {x, y, width: w, height: h}, format: "RGBX", colorSpace: "srgb"});
        return await createImageBitmap(this.taken, v.x + sx - x, v.y + sy - y, sw, sh, resize);
      } catch (error) {
        console.log("import: frames are drawn directly: " + error.message);
        this.copies = false;
        this.taken = null;
      }
    }
    // Drawn from the frame itself, whose size as a picture is its display size.
    const across = frame.displayWidth / frame.visibleRect.width, down = frame.displayHeight / frame.visibleRect.height;
    return createImageBitmap(frame, sx * across, sy * down, sw * across, sh * down, resize);
  }
  async offer(frame, time) {
    if (this.pool.length && await this.sent(frame, time)) return;
    await this.settle();
    if (await this.fitted(frame, time)) return;
    const place = this.placeFor(frame);
    const [ox, oy, ow, oh] = place.out;
    const small = await this.scaled(frame, place);
    const size = this.width * this.height * 4;
    try {
      if (this.direct !== false) {
        // The scaled picture is copied straight into the output in the program's memory,
        // where what it leaves uncovered stays black: no picture is made for every frame.
        if (this.blank !== place) {
          this.m.HEAPU8.fill(0, this.at, this.at + size);
          this.blank = place;
        }
        const picture = new VideoFrame(small, {timestamp: 0});
        try {
          await picture.copyTo(this.m.HEAPU8.subarray(this.at, this.at + size), {
            format: "RGBX", colorSpace: "srgb",
            layout: [{offset: (oy * this.width + ox) * 4, stride: this.width * 4}],
          });
          this.direct = true;
        } catch (error) {
          if (this.direct) throw error;
          console.log("import: frames are read back from a canvas: " + error.message);
          this.direct = false;
          this.blank = null;
        } finally {
          picture.close();
        }
      }
      if (!this.direct) {
        const c = this.context;
        c.fillStyle = "#000";
        c.fillRect(0, 0, this.width, this.height);
        c.drawImage(small, ox, oy, ow, oh);
        this.m.HEAPU8.set(c.getImageData(0, 0, this.width, this.height).data, this.at);
      }
    } finally {
      small.close();
    }
    this.m._ZiOffer(this.at, time);
  }
  end() {
    this.m._free(this.at);
    this.m._free(this.info);
    if (this.picture) this.m._free(this.picture);
    if (this.fittedAt) this.m._free(this.fittedAt);
  }
}

// The decoder's end of the channel to decoder.js, from the page; what it says goes to the
// video being decoded, and frames that come after that has stopped are closed.
let decoderPort = null;
let hearDecoder = null;
let portWaiter = null;  // a video being decoded waits for a fresh decoder's channel
// Asks the page for a fresh video decoder in place of the one whose part is done; gives the
// channel to it.
function freshDecoder() {
  return new Promise((resolve) => {
    portWaiter = resolve;
    self.postMessage({renewDecoder: true});
  });
}
function decoderSaid(event) {
  if (hearDecoder) hearDecoder(event.data);
  else if (event.data.frame) event.data.frame.close();
}

// How many decoded frames may be on their way from the decoder at once, at most: enough to
// keep it decoding while a frame is scaled here (one would leave it waiting for each), and
// each 1080p frame is three megabytes.
const WAITING = 2;

// A video decoded by the browser's VideoDecoder from the packets the demuxer reads, in a
// worker of its own (decoder.js), onto the timeline from `a.offset`: a frame comes on screen
// at its time (from the track's first) and stays until the next one does; only the frames
// shown on the output's time grid are scaled, each as soon as the next frame's time says it
// is shown, and every frame is closed once looked at. {fallback: why} where the decoder or
// the demuxer cannot take the file (the page then plays it in a <video> element), else
// {end} with the time this input ends.
async function decodeVideo(m, a) {
  if (typeof VideoDecoder === "undefined" || typeof OffscreenCanvas === "undefined" || !decoderPort)
    return {fallback: "no VideoDecoder here"};
  const name = a.file.name;
  const inbox = [];
  let wake = null;
  const rouse = () => {
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  };
  let decoding = decoderPort;
  hearDecoder = (message) => { inbox.push(message); rouse(); };
  // A decoder decodes `a.segment` bytes of the video (up to a key packet), then a fresh one
  // takes over: the memory its worker's collector lets pile up grows with them.
  decoding.postMessage({file: a.file, segment: a.segment});
  const next = async () => {
    while (!inbox.length) await new Promise((resolve) => { wake = resolve; });
    return inbox.shift();
  };
  let fitter = null, pending = null;
  try {
    const first = await next();
    if (first.fallback) return {fallback: first.fallback};
    const info = first.info;
    const problem = m.UTF8ToString(m._ZiSourceProblem(info.codedWidth, info.codedHeight));
    if (problem) throw new Refusal(name + ": " + problem);
    const expected = m._ZiExpected(a.offset + info.duration);
    const progress = () => self.postMessage({progress: true, picked: m._ZiPicked(), expected});
    progress();
    // Within the same memory bound for decoded pictures as zat import.
    const waiting = Math.max(1, Math.min(WAITING, m._ZiPicturesHeld(info.codedWidth, info.codedHeight) - 2));
    decoding.postMessage({go: waiting});
    fitter = new Fitter(m, a.width, a.height, a.inputs);
    fitter.useWorkers(begun);

    let last = -1, lastLength = 0, decoded = 0, offered = false, full = false, ended = null;
    for (;;) {
      const message = await next();
      if (message.done && message.done.next !== undefined) {
        // This decoder's part is done: a fresh one goes on from the key packet it stopped at.
        decoding.close();
        decoding = await freshDecoder();
        decoding.postMessage({file: a.file, from: message.done.next, segment: a.segment});
        const again = await next();
        if (!again.info) {
          ended = {failed: again.fallback || "the decoding could not go on"};
          break;
        }
        decoding.postMessage({go: waiting});
        continue;
      }
      if (message.done) {
        ended = message.done;
        break;
      }
      const frame = message.frame;
      ++decoded;
      if (full) {
        // The grid has no room left and the clip goes on.
        await fitter.settle();
        m._ZiNoteBeyond();
        frame.close();
        break;
      }
      let t = frame.timestamp / 1e6 - info.origin;
      // Frames that claim to come before their predecessor are shown after it.
      if (t < last) t = last;
      if (pending) {
        // The first frame takes the grid times before it too.
        if (!offered || m._ZiCovers(a.offset + pending.t, a.offset + t)) {
          await fitter.offer(pending.frame, a.offset + pending.t);
          offered = true;
          progress();
        }
        pending.frame.close();
        pending = null;
      }
      decoding.postMessage({ack: true});
      lastLength = frame.duration > 0 ? frame.duration / 1e6 : last >= 0 ? t - last : 0;
      last = t;
      if (offered && !m._ZiCovers(a.offset + t, Infinity)) {
        // Every grid time left comes before this frame: the cap is reached.
        await fitter.settle();
        m._ZiFinish(a.offset + t);
        progress();
        full = true;
        frame.close();
        continue;
      }
      pending = {frame, t};
    }
    if (decoded === 0) {
      if (ended && ended.failed) throw new Refusal(name + ": damaged, the video cannot be decoded");
      throw new Refusal(name + (ended && ended.unreadable ? ": damaged, it cannot be read" : ": no frame to take"));
    }
    // The last frame stays its own length (or its predecessor's) on screen.
    const end = last + (lastLength > 0 ? lastLength : 1 / a.fps);
    if (!full) {
      if (pending && (!offered || m._ZiCovers(a.offset + pending.t, a.offset + end)))
        await fitter.offer(pending.frame, a.offset + pending.t);
      await fitter.settle();
      m._ZiFinish(a.offset + end);
      progress();
    }
    return {end, damaged: !!(ended && (ended.failed || ended.unreadable)), decoded};
  } finally {
    decoding.postMessage({stop: true});
    hearDecoder = null;
    if (pending) pending.frame.close();
    for (const message of inbox) if (message.frame) message.frame.close();
    if (fitter) fitter.end();
    stopFittingWorkers();
  }
}

// The fitter for the pictures the page decodes and hands over.
let pictures = null;
// The output's size and fit, as the import began.
let begun = {width: 320, height: 200, fit: 0};

const calls = {
  decoder: function (m, a) {
    decoderPort = a.port;
    decoderPort.onmessage = decoderSaid;
    if (portWaiter) {
      const waiter = portWaiter;
      portWaiter = null;
      waiter(decoderPort);
    }
    return {};
  },
  fitting: function (m, a) {
    fitHere = !!a.here;
    return {};
  },
  sniff: async function (m, a) {
    const found = await sniffFile(a.file);
    // A video's fitting workers start while the rest of the way to its frames is gone.
    if (found.kind === "video") fittingWorkers();
    return found;
  },
  decodeVideo: decodeVideo,
  begin: function (m, a) {
    m._ZiBegin(a.width, a.height, a.fit, a.fps, a.frameCap, a.dither);
    begun = {width: a.width, height: a.height, fit: a.fit};
    if (pictures) pictures.end();
    pictures = new Fitter(m, a.width, a.height, 1);
    return {};
  },
  // A decoded picture (a VideoFrame, handed over) comes on screen at `a.time`.
  offerFrame: async function (m, a) {
    try {
      await pictures.offer(a.frame, a.time);
    } finally {
      a.frame.close();
    }
    return state(m);
  },
  // An input is done; it held `a.frames` source frames.
  input: function (m, a) {
    m._ZiInput(a.frames);
    return state(m);
  },
  place: function (m, a) {
    const out = m._malloc(32);
    m._ZiPlace(a.width, a.height, a.pixelAspect || 1, out);
    const p = Array.from(m.HEAP32.subarray(out >> 2, (out >> 2) + 8));
    m._free(out);
    return {src: p.slice(0, 4), out: p.slice(4, 8), still: m._ZiStillSeconds(a.inputs || 1)};
  },
  expected: function (m, a) { return {expected: m._ZiExpected(a.seconds)}; },
  offer: function (m, a) {
    const pixels = new Uint8Array(a.rgba);
    const at = m._malloc(pixels.length);
    m.HEAPU8.set(pixels, at);
    m._ZiOffer(at, a.time);
    m._free(at);
    return state(m);
  },
  finish: function (m, a) {
    m._ZiFinish(a.end);
    return state(m);
  },
  beyond: function (m) {
    m._ZiNoteBeyond();
    return state(m);
  },
  state: function (m) { return state(m); },
  titleProblem: function (m, a) {
    return {problem: m.ccall("ZiTitleProblem", "string", ["string"], [a.title])};
  },
  containerName: function (m, a) {
    return {name: m.ccall("ZiContainerName", "string", ["string"], [a.input])};
  },
  make: function (m, a) {
    const done = m.ccall("ZiMake", "number", ["string", "string"], [a.file, a.title]);
    const message = m.UTF8ToString(m._ZiMessage());
    if (!done) return {problem: message};
    const files = collect(m.FS, "/import", "", []);
    files.sort(function (x, y) { return Number(/\.set$/i.test(x.path)) - Number(/\.set$/i.test(y.path)); });
    const transfer = files.filter(function (f) { return f.bytes; }).map(function (f) { return f.bytes.buffer; });
    return {base: message, files: files, capped: !!m._ZiCapped(), topKept: !!m._ZiTopKept(), transfer: transfer};
  },
};

function state(m) {
  return {next: m._ZiNextTime(), wanted: m._ZiWantedTime(), room: !!m._ZiRoom(), full: !!m._ZiFull(), picked: m._ZiPicked(), capped: !!m._ZiCapped()};
}

self.onmessage = function (event) {
  const a = event.data;
  ready.then(function (m) {
    return calls[a.call](m, a);
  }).then(function (answer) {
    const transfer = answer.transfer || [];
    delete answer.transfer;
    answer.id = a.id;
    self.postMessage(answer, transfer);
  }).catch(function (error) {
    self.postMessage({id: a.id, error: String(error && error.message || error), refusal: error instanceof Refusal});
  });
};
