// The page's import: a video, an animated picture, a still or several pictures made into a
// puzzle inside the page. The browser's own media stack decodes: a video in the import
// worker, by WebCodecs from the packets a demuxer reads (or, where that cannot take it, a
// <video> element read at each output frame's time), pictures by ImageDecoder. Each source
// frame is fitted onto the output as the worker's placement says and picked on the output's
// time grid; the worker then makes the palette, writes the container and registers it. Only once everything is made are the files copied into the game's working
// directory, so a Cancel or a failure leaves it as it was.
//   ZatImport.open(files, hooks)   hooks: {status(text), taken(names) -> bool,
//                                          install(made) -> "" or why not}
"use strict";

const ZatImport = (function () {
  // Dithering below 0: as zat import decides when not told (stills and slideshows dithered,
  // moving pictures not).
  const OUTPUT = {width: 320, height: 200, fps: 10, frameCap: 600, dither: -1};
  const FITS = {crop: 0, pad: 1, stretch: 2};
  // The bytes of a video one decoder worker decodes, up to the next key packet, before a
  // fresh one takes over: each worker's collector lets tens of megabytes of what it has
  // decoded pile up, and a worker ended frees them at once.
  let decoderSegment = 4 << 20;

  // ---- The worker ---------------------------------------------------------------------------

  class Worker_ {
    constructor() {
      this.worker = new Worker(new URL("import/worker.js", document.baseURI));
      // The video decoder, beside the worker, speaks to it alone.
      this.decoder = typeof VideoDecoder !== "undefined" ? new Worker(new URL("import/decoder.js", document.baseURI)) : null;
      this.next = 1;
      this.waiting = new Map();
      this.onProgress = null;
      this.worker.onmessage = (event) => {
        const answer = event.data;
        if (answer.progress) {
          if (this.onProgress) this.onProgress(answer);
          return;
        }
        if (answer.renewDecoder) {
          this.renewDecoder();
          return;
        }
        const waiter = this.waiting.get(answer.id);
        this.waiting.delete(answer.id);
        if (!waiter) return;
        if (answer.error) waiter.reject(answer.refusal ? new Refusal(answer.error) : new Error(answer.error));
        else waiter.resolve(answer);
      };
      this.worker.onerror = (event) => {
        event.preventDefault();
        for (const waiter of this.waiting.values()) waiter.reject(new Error(event.message || "the import worker failed"));
        this.waiting.clear();
      };
    }
    call(message, transfer) {
      const id = this.next++;
      message.id = id;
      return new Promise((resolve, reject) => {
        this.waiting.set(id, {resolve, reject});
        this.worker.postMessage(message, transfer || []);
      });
    }
    // The worker hears from the video decoder through a channel of their own.
    connect() {
      if (!this.decoder) return Promise.resolve();
      const channel = new MessageChannel();
      this.decoder.postMessage({port: channel.port1}, [channel.port1]);
      return this.call({call: "decoder", port: channel.port2}, [channel.port2]);
    }
    // A fresh video decoder for the worker, in place of the one whose part is done: the old
    // one's worker goes, and with it all the memory it held.
    renewDecoder() {
      if (this.decoder) this.decoder.terminate();
      console.log("import: a fresh decoder takes over");
      this.decoder = new Worker(new URL("import/decoder.js", document.baseURI));
      this.connect().catch(() => {});
    }
    // The video decoder's part is done: its worker goes, and with it the memory it holds
    // (the file read, what the decoder kept, what its collector has not taken yet).
    endDecoder() {
      if (this.decoder) this.decoder.terminate();
      this.decoder = null;
    }
    end() {
      this.worker.terminate();
      if (this.decoder) this.decoder.terminate();
      for (const waiter of this.waiting.values()) waiter.reject(new Cancelled());
      this.waiting.clear();
    }
  }

  class Cancelled extends Error {
    constructor() { super("cancelled"); }
  }
  // A failure the player is told about as it is.
  class Refusal extends Error {}

  // ---- Fitting a source frame onto the output ----------------------------------------------

  class Fitter {
    constructor() {
      this.canvas = document.createElement("canvas");
      this.canvas.width = OUTPUT.width;
      this.canvas.height = OUTPUT.height;
      this.context = this.canvas.getContext("2d", {willReadFrequently: true, alpha: false});
      this.context.imageSmoothingEnabled = true;
      this.context.imageSmoothingQuality = "high";
    }
    // The output frame for `source` placed as `place` says; transparent parts come out black.
    // The browser cuts and scales the picture off the page's thread where it can (a large
    // video frame scaled on a canvas keeps the page busy for a tenth of a second or more).
    async draw(source, place) {
      const c = this.context;
      const [sx, sy, sw, sh] = place.src;
      const [ox, oy, ow, oh] = place.out;
      let small = null;
      if (this.offThread !== false) {
        try {
          small = await createImageBitmap(source, sx, sy, sw, sh,
                                          {resizeWidth: ow, resizeHeight: oh, resizeQuality: "high"});
          this.offThread = true;
        } catch (error) {
          this.offThread = false;  // not for this kind of source: drawn on the canvas
        }
      }
      c.fillStyle = "#000";
      c.fillRect(0, 0, OUTPUT.width, OUTPUT.height);
      if (small) {
        c.drawImage(small, ox, oy);
        small.close();
      } else {
        c.drawImage(source, sx, sy, sw, sh, ox, oy, ow, oh);
      }
      return c.getImageData(0, 0, OUTPUT.width, OUTPUT.height).data.buffer;
    }
  }

  // ---- Decoding -----------------------------------------------------------------------------

  // The event `ok` or, failing, `fail`; a media element that gives neither within `seconds`
  // is stuck on what it was given, which counts as `fail`.
  function once(target, ok, fail, seconds = 30) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => failed(new Error("no answer")), seconds * 1000);
      const done = (event) => {
        clearTimeout(timer);
        target.removeEventListener(ok, done);
        target.removeEventListener(fail, failed);
        resolve(event);
      };
      const failed = (event) => {
        clearTimeout(timer);
        target.removeEventListener(ok, done);
        target.removeEventListener(fail, failed);
        reject(event);
      };
      target.addEventListener(ok, done);
      target.addEventListener(fail, failed);
    });
  }

  // A video, decoded in the worker; where its decoder or demuxer cannot take the file, played
  // in a <video> element instead. Gives how many source frames it held (2 when not known).
  async function decodeVideo(job, file, sniffed) {
    const decoded = await job.worker.call({call: "decodeVideo", file, offset: job.offset, inputs: job.files.length,
                                           width: OUTPUT.width, height: OUTPUT.height, fps: OUTPUT.fps,
                                           segment: decoderSegment});
    if (decoded.fallback) {
      console.log("import: " + file.name + " is played in a <video> element: " + decoded.fallback);
      await playVideo(job, file, sniffed);
      return 2;
    }
    job.offset += decoded.end;
    if (decoded.damaged) job.damaged = file.name;
    return decoded.decoded;
  }

  // A video read at every output frame's time: the frame a <video> shows once it has seeked
  // to a time is the frame on screen at that time.
  async function playVideo(job, file, sniffed) {
    const video = document.createElement("video");
    video.muted = true;
    video.preload = "auto";
    video.playsInline = true;
    const url = URL.createObjectURL(file);
    job.onCancel(() => { video.removeAttribute("src"); video.load(); URL.revokeObjectURL(url); });
    try {
      video.src = url;
      try {
        await once(video, "loadedmetadata", "error");
      } catch (error) {
        throw new Refusal(unplayable(file, sniffed, video.error));
      }
      if (!video.videoWidth || !video.videoHeight) throw new Refusal(file.name + " holds no video, only sound");
      if (video.readyState < 2) {
        try {
          await once(video, "loadeddata", "error", 15);
        } catch (error) {
          throw new Refusal(video.error ? unplayable(file, sniffed, video.error) : file.name + ": no frame to take");
        }
      }
      let duration = video.duration;
      if (!Number.isFinite(duration)) {
        // Recorded clips often say their length only once read to the end.
        video.currentTime = 1e7;
        await once(video, "seeked", "error");
        duration = video.duration;
        if (!Number.isFinite(duration)) duration = video.currentTime;
      }
      job.check();
      const place = await job.place(video.videoWidth, video.videoHeight);
      await job.expect(job.offset + duration);
      let state = await job.worker.call({call: "state"});
      while (state.room) {
        const time = state.wanted - job.offset;
        if (time >= duration - 1e-6) break;
        video.currentTime = Math.max(0, time);
        await once(video, "seeked", "error").catch(() => { throw new Refusal(file.name + ": damaged, it cannot be read past " + time.toFixed(1) + " s"); });
        job.check();
        state = await job.offerPicture(video, place, job.offset + time);
      }
      await job.finish(job.offset + duration);
      if (state.full || !state.room) {
        if (state.wanted - job.offset < duration - 1e-6) await job.worker.call({call: "beyond"});
      }
      job.offset += duration;
    } finally {
      video.removeAttribute("src");
      video.load();
      URL.revokeObjectURL(url);
    }
  }

  // How the browser is asked whether it plays a codec, for the codecs it may well play.
  const CODEC_TYPES = {
    "VP8": "vp8", "VP9": "vp09.00.10.08", "AV1": "av01.0.04M.08", "H.264": "avc1.42E01E",
    "H.265 (HEVC)": "hvc1.1.6.L93.B0", "Theora": "theora",
  };
  function browserPlays(sniffed) {
    const codec = CODEC_TYPES[sniffed.codec];
    if (!codec) return false;
    const container = /WebM|Matroska/.test(sniffed.container) ? "video/webm" : sniffed.container === "Ogg" ? "video/ogg" : "video/mp4";
    return document.createElement("video").canPlayType(container + '; codecs="' + codec + '"') !== "";
  }

  function unplayable(file, sniffed, error) {
    if (sniffed.kind !== "video") return file.name + " is not a video, animation or picture that can be read";
    const code = error && error.code;
    if (code === 3 && !sniffed.codec) return file.name + ": damaged, the video cannot be decoded";
    // A codec the browser has, in a file it still cannot play: the file holds no frame of it.
    if (sniffed.codec && browserPlays(sniffed)) return file.name + ": no frame to take (no picture in it could be decoded)";
    if (sniffed.codec) return file.name + ": this browser cannot decode its " + sniffed.codec + " video (" + sniffed.container + ")";
    return file.name + ": this browser cannot play this " + sniffed.container + " video, or it is damaged";
  }

  // A picture, animated or still: each frame comes on screen after the ones before it have
  // stayed their time; a still stays one output frame.
  async function decodePicture(job, file, sniffed) {
    const type = sniffed.type;
    if (typeof ImageDecoder !== "undefined" && await ImageDecoder.isTypeSupported(type)) {
      const decoder = new ImageDecoder({data: await file.arrayBuffer(), type: type});
      job.onCancel(() => decoder.close());
      try {
        try {
          await decoder.tracks.ready;
          await decoder.completed;
        } catch (error) {
          throw new Refusal(file.name + ": damaged, the picture cannot be decoded");
        }
        const track = decoder.tracks.selectedTrack;
        const count = track ? track.frameCount : 0;
        if (!count) throw new Refusal(file.name + ": no frame to take");
        let place = null, time = 0, state = null;
        const durations = [];
        for (let i = 0; i < count; ++i) {
          let image;
          try {
            image = (await decoder.decode({frameIndex: i})).image;
          } catch (error) {
            if (i === 0) throw new Refusal(file.name + ": damaged, the picture cannot be decoded");
            job.damaged = file.name;
            break;  // a damaged tail: what was decoded stands
          }
          job.check();
          if (state && state.full) {
            image.close();
            await job.worker.call({call: "beyond"});
            break;
          }
          if (!place) place = await job.place(image.displayWidth, image.displayHeight);
          const length = count === 1 ? place.still : (image.duration ? image.duration / 1e6 : 0.1);
          state = await job.offerPicture(image, place, job.offset + time);
          image.close();
          durations.push(length);
          time += length;
          if (i === 0 && count > 1) await job.expect(job.offset + count * length);
        }
        await job.finish(job.offset + time);
        job.offset += time;
        return durations.length;
      } finally {
        decoder.close();
      }
    }
    if (type === "image/gif") return decodeGifByScript(job, file);
    // Without ImageDecoder: the browser's picture decoding, a still (the first frame).
    let bitmap;
    try {
      bitmap = await createImageBitmap(file);
    } catch (error) {
      throw new Refusal(file.name + ": damaged, the picture cannot be decoded");
    }
    const place = await job.place(bitmap.width, bitmap.height);
    await job.offerPicture(bitmap, place, job.offset);
    bitmap.close();
    await job.finish(job.offset + place.still);
    job.offset += place.still;
    return 1;
  }

  // Browsers without ImageDecoder: the GIF decoded by omggif (import/omggif.js, loaded the
  // first time it is needed), its frames put together as the format says (each frame drawn
  // over what the one before left, after that one's disposal).
  let gifReader = null;
  function loadGifReader() {
    if (!gifReader) {
      gifReader = new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = "import/omggif.js";
        script.onload = () => resolve(window.GifReader);
        script.onerror = () => reject(new Error("import/omggif.js could not be loaded"));
        document.head.appendChild(script);
      });
    }
    return gifReader;
  }

  async function decodeGifByScript(job, file) {
    const GifReader = await loadGifReader();
    let reader;
    try {
      reader = new GifReader(new Uint8Array(await file.arrayBuffer()));
    } catch (error) {
      throw new Refusal(file.name + ": damaged, the picture cannot be decoded");
    }
    const count = reader.numFrames();
    if (!count) throw new Refusal(file.name + ": no frame to take");
    const width = reader.width, height = reader.height;
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d", {willReadFrequently: true});
    const picture = context.createImageData(width, height);
    const place = await job.place(width, height);
    let time = 0, state = null, previous = null, kept = null, frames = 0;
    for (let i = 0; i < count; ++i) {
      if (state && state.full) {
        await job.worker.call({call: "beyond"});
        break;
      }
      const info = reader.frameInfo(i);
      if (previous && previous.disposal === 2) {
        for (let y = previous.y; y < Math.min(height, previous.y + previous.height); ++y)
          picture.data.fill(0, (y * width + previous.x) * 4, (y * width + Math.min(width, previous.x + previous.width)) * 4);
      } else if (previous && previous.disposal === 3 && kept) {
        picture.data.set(kept);
      }
      if (info.disposal === 3) kept = picture.data.slice();
      try {
        reader.decodeAndBlitFrameRGBA(i, picture.data);
      } catch (error) {
        if (i === 0) throw new Refusal(file.name + ": damaged, the picture cannot be decoded");
        job.damaged = file.name;
        break;  // a damaged tail: what was decoded stands
      }
      context.putImageData(picture, 0, 0);
      state = await job.offerPicture(canvas, place, job.offset + time);
      ++frames;
      // Delays of a hundredth of a second or none are shown as a tenth, as browsers do.
      const length = count === 1 ? place.still : (info.delay > 1 ? info.delay / 100 : 0.1);
      time += length;
      if (i === 0 && count > 1) await job.expect(job.offset + count * length);
      previous = info;
      job.check();
    }
    await job.finish(job.offset + time);
    job.offset += time;
    return frames;
  }

  // ---- One import ---------------------------------------------------------------------------

  // Resolves in a task of its own, soon (a message to itself, which a background tab does not
  // hold back as it holds timers): work after it does not lengthen the task before.
  const yielder = new MessageChannel();
  const yielded = [];
  yielder.port1.onmessage = () => { yielded.shift()(); };
  function nextTask() {
    return new Promise((resolve) => {
      yielded.push(resolve);
      yielder.port2.postMessage(0);
    });
  }

  class Job {
    constructor(files, fit, progress, worker) {
      this.files = files;
      this.fit = fit;
      this.progress = progress;
      this.worker = worker || new Worker_();
      this.fitter = null;  // made the first time a picture is fitted on the page
      this.offset = 0;
      this.expected = 0;
      this.cancelled = false;
      this.damaged = "";  // an input whose decoding stopped at damage, its frames kept
      this.cancellers = [];
      this.started = performance.now();
      this.worker.onProgress = (state) => {
        this.expected = state.expected;
        this.progress(state.picked, state.expected, performance.now() - this.started);
      };
    }
    onCancel(undo) { this.cancellers.push(undo); }
    check() { if (this.cancelled) throw new Cancelled(); }
    cancel() {
      if (this.cancelled) return;
      this.cancelled = true;
      this.worker.end();
      for (const undo of this.cancellers) {
        try { undo(); } catch (error) { /* already gone */ }
      }
    }
    place(width, height) {
      return this.worker.call({call: "place", width, height, pixelAspect: 1, inputs: this.files.length});
    }
    async expect(seconds) {
      this.expected = (await this.worker.call({call: "expected", seconds})).expected;
    }
    // A decoded picture (a VideoFrame, a picture, a canvas or a <video> element) on screen at
    // `time`: handed to the worker, which fits it as zat import does; where the browser has
    // no VideoFrame it is fitted here on a canvas.
    async offerPicture(source, place, time) {
      if (typeof VideoFrame === "undefined") {
        if (!this.fitter) this.fitter = new Fitter();
        return this.offer(await this.fitter.draw(source, place), time);
      }
      this.check();
      const frame = source instanceof VideoFrame ? source : new VideoFrame(source, {timestamp: 0});
      const state = await this.worker.call({call: "offerFrame", frame, time}, [frame]);
      this.progress(state.picked, this.expected, performance.now() - this.started);
      return state;
    }
    async offer(rgba, time) {
      this.check();
      const state = await this.worker.call({call: "offer", rgba, time}, [rgba]);
      this.progress(state.picked, this.expected, performance.now() - this.started);
      return state;
    }
    async finish(end) {
      const state = await this.worker.call({call: "finish", end});
      this.progress(state.picked, Math.max(this.expected, state.picked), performance.now() - this.started);
      return state;
    }

    // The files made: {base, files, capped, frames}.
    async run(title) {
      await this.worker.connect();
      await this.worker.call({call: "begin", width: OUTPUT.width, height: OUTPUT.height, fit: this.fit,
                              fps: OUTPUT.fps, frameCap: OUTPUT.frameCap, dither: OUTPUT.dither});
      for (const file of this.files) {
        this.check();
        if (file.size === 0) throw new Refusal(file.name + " is empty (0 bytes): there is nothing to import");
        const sniffed = await this.worker.call({call: "sniff", file});
        this.check();
        let frames;
        if (sniffed.kind === "picture") frames = await decodePicture(this, file, sniffed);
        else if (sniffed.kind === "video") frames = await decodeVideo(this, file, sniffed);
        else throw new Refusal(file.name + " is not a video, animation or picture that can be read");
        const state = await this.worker.call({call: "input", frames});
        if (state.full) break;
      }
      this.worker.endDecoder();
      const state = await this.worker.call({call: "state"});
      const what = this.files.length === 1 ? this.files[0].name : "the pictures";
      if (state.picked === 0) throw new Refusal(what + ": no frame to take");
      this.check();
      this.progress(state.picked, state.picked, performance.now() - this.started, "palette");
      const name = freeName((await this.worker.call({call: "containerName", input: this.files[0].name})).name);
      const made = await this.worker.call({call: "make", file: name, title: title});
      this.check();
      if (made.problem) throw new Refusal(made.problem);
      made.frames = state.picked;
      this.worker.end();
      return made;
    }
  }

  // A container name whose base, set file and container are all free in the game's folder:
  // the name zat import gives, with a number added when it is taken.
  function freeName(name) {
    const dot = name.lastIndexOf(".");
    const stem = name.slice(0, dot), extension = name.slice(dot);
    for (let n = 1; ; ++n) {
      const base = n === 1 ? stem : stem.slice(0, 28) + n;
      if (!hooks.taken([base, base + ".set", base + extension])) return base + extension;
    }
  }

  // Copies what the worker made into `folder` of the page's file system: folders first, the
  // set file last, so the game never lists a registration that is not complete; a file of
  // the folder itself goes under a temporary name and is then renamed. Nothing here waits, so
  // the game cannot look between; the files inside a new folder (the container and its tiles)
  // are written as they are, as no one looks into a folder no set file names yet.
  function install(FS, folder, made) {
    for (const entry of made.files) {
      const path = folder + "/" + entry.path;
      if (entry.folder) {
        FS.mkdir(path);
      } else if (entry.path.includes("/")) {
        // The bytes came from the worker for this alone: the file keeps them, uncopied.
        FS.writeFile(path, entry.bytes, {canOwn: true});
      } else {
        FS.writeFile(path + ".part", entry.bytes, {canOwn: true});
        FS.rename(path + ".part", path);
      }
    }
  }

  // ---- The panel ----------------------------------------------------------------------------

  const panel = document.createElement("form");
  panel.id = "import";
  panel.hidden = true;
  panel.innerHTML =
    '<label>Title <input id="import-title" type="text" maxlength="35" autocomplete="off" enterkeyhint="done"></label>' +
    '<label>Fit <select id="import-fit"><option value="crop">crop</option><option value="pad">pad</option>' +
    '<option value="stretch">stretch</option></select></label>' +
    '<button id="import-start" type="submit">Make the puzzle</button>' +
    '<progress id="import-progress" max="1" value="0" hidden></progress>' +
    '<span id="import-count" role="status"></span>' +
    '<button id="import-cancel" type="button">Cancel</button>';
  const field = (id) => panel.querySelector("#" + id);
  // Keys typed into the panel are the panel's: the game listens to the whole document (and
  // keeps the keys it takes from the page), so they are stopped before they reach it.
  for (const type of ["keydown", "keypress", "keyup"])
    window.addEventListener(type, function (event) {
      if (event.target instanceof Node && panel.contains(event.target)) event.stopPropagation();
    }, true);

  let chosen = null;  // the files waiting for their title
  let ready = null;  // the workers started for them
  let job = null;
  let hooks = null;

  function stemOf(name) {
    return name.replace(/\.[^.]*$/, "").replace(/[^ -~]/g, "").replace(/\./g, " ").trim().slice(0, 35) || "My animation";
  }

  function formatLeft(ms) {
    const s = Math.max(0, Math.round(ms / 1000));
    return s < 60 ? s + " s left" : Math.floor(s / 60) + " min " + (s % 60) + " s left";
  }

  function showProgress(done, expected, elapsed, stage) {
    const bar = field("import-progress");
    bar.hidden = false;
    const count = field("import-count");
    if (stage === "palette") {
      bar.removeAttribute("value");
      count.textContent = done + " frames: making the palette and the tiles";
      return;
    }
    if (expected > 0) {
      bar.max = expected;
      bar.value = Math.min(done, expected);
      const left = done > 0 ? elapsed / done * (expected - done) : 0;
      count.textContent = done + " of " + expected + " frames" + (done > 0 ? ", " + formatLeft(left) : "");
    } else {
      bar.removeAttribute("value");
      count.textContent = done + " frames";
    }
  }

  function close() {
    if (ready) ready.end();
    ready = null;
    panel.hidden = true;
    chosen = null;
    job = null;
    field("import-progress").hidden = true;
    field("import-count").textContent = "";
    field("import-start").disabled = false;
    field("import-title").disabled = false;
    field("import-fit").disabled = false;
  }

  panel.addEventListener("submit", async function (event) {
    event.preventDefault();
    if (!chosen || job) return;
    const title = field("import-title").value.trim();
    if (!title) {
      hooks.status("Give the puzzle a title first.");
      field("import-title").focus();
      return;
    }
    const files = chosen;
    field("import-start").disabled = true;
    field("import-title").disabled = true;
    field("import-fit").disabled = true;
    job = new Job(files, FITS[field("import-fit").value], showProgress, ready);
    ready = null;
    const mine = job;
    hooks.status("Importing " + (files.length === 1 ? files[0].name : files.length + " pictures") + "…");
    try {
      const problem = (await mine.worker.call({call: "titleProblem", title})).problem;
      if (problem) throw new Refusal("The title cannot be taken: " + problem);
      const other = hooks.titleInUse(title);
      if (other) throw new Refusal("\u201c" + title + "\u201d is the title of " + other + " already: give the puzzle another title.");
      const made = await mine.run(title);
      // The worker's answer is taken in, and the workers ended, in one task; what it made is
      // copied into the folder in the next.
      await nextTask();
      if (mine.cancelled) return;
      const report = hooks.install(made);
      let text = report || ("\u201c" + title + "\u201d is ready: " + made.frames + (made.frames === 1 ? " frame" : " frames") + ", choose it in the game's list.");
      if (!report && made.capped) text += " The clip goes on: it was cut at " + made.frames + " frames.";
      if (!report && mine.damaged) text += " The rest of " + mine.damaged + " is damaged: the frames before the damage were taken.";
      if (!report && made.topKept) text += " A tall picture: its top 4:3 was kept (the pad fit keeps it whole).";
      hooks.status(text);
      close();
    } catch (error) {
      mine.cancel();
      if (error instanceof Cancelled || mine.cancelled && !(error instanceof Refusal)) return;
      hooks.status(error instanceof Refusal ? error.message : "The import failed: " + (error.message || error));
      close();
    }
  });

  field("import-cancel").addEventListener("click", function () {
    if (job) job.cancel();
    hooks.status("The import was cancelled: nothing was added.");
    close();
  });

  return {
    // Shows the panel for `files` (videos or pictures); `h` as described above.
    open: function (files, h) {
      hooks = h;
      if (job) {
        hooks.status("An import is under way: cancel it first, or wait until it is done.");
        return;
      }
      chosen = files;
      // The workers start while the title is asked: the quantizer's program and the demuxer
      // are loaded by the time the player says go.
      if (!ready) ready = new Worker_();
      if (!panel.isConnected) {
        const status = document.getElementById("status");
        status.parentNode.insertBefore(panel, status);
      }
      panel.hidden = false;
      const title = field("import-title");
      title.value = stemOf(files[0].name);
      hooks.status(files.length === 1 ? files[0].name + ": give it a title, then make the puzzle."
                                      : files.length + " pictures: give them a title, then make the puzzle.");
      title.focus();
      title.select();
    },
    busy: function () { return job !== null; },
    // How many bytes of a video one decoder worker decodes (see decoderSegment); gives the
    // number it replaces.
    decodeInSegments: function (bytes) {
      const before = decoderSegment;
      decoderSegment = bytes;
      return before;
    },
    install: install,
  };
})();
