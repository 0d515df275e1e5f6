// A fitting worker, started by the import worker (worker.js): fits the decoded frames of a
// video onto the output with the program in zatfit.js, several frames at once in as many of
// these workers. In: {id, frame, format, matrix, fullRange, aspect, width, height, fit} (a
// VideoFrame, handed over, and how to read it: see FitPicture); out: {id, rgb}, the output
// frame in red-green-blue, or {id, error}. Every frame is closed once copied out.
"use strict";
importScripts("zatfit.js");

const ready = ZatFitModule({
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
});

let picture = 0, pictureSize = 0, output = 0, outputSize = 0, info = 0;

// Room of at least `size` bytes at `at` (of `had`) in the program's memory: [at, room].
function room(m, at, had, size) {
  if (size <= had) return [at, had];
  if (at) m._free(at);
  const made = m._malloc(size);
  return [made, made ? size : 0];
}

async function fit(m, a) {
  const frame = a.frame;
  try {
    const size = frame.allocationSize();
    [picture, pictureSize] = room(m, picture, pictureSize, size);
    const bytes = a.width * a.height * 3;
    [output, outputSize] = room(m, output, outputSize, bytes);
    if (!info) info = m._malloc(16 * 4);
    if (!picture || !output || !info) throw new Error("out of memory");
    // Straight into the program's memory, which nothing else grows meanwhile (the frames
    // are fitted one at a time).
    const layout = await frame.copyTo(m.HEAPU8.subarray(picture, picture + size));
    const v = frame.visibleRect;
    const values = [a.format, v.width, v.height];
    for (let i = 0; i < 4; ++i) values.push(layout[i] ? layout[i].offset : 0, layout[i] ? layout[i].stride : 0);
    values.push(a.matrix, a.fullRange);
    m.HEAP32.set(values, info >> 2);
    m._ZfFit(picture, info, a.aspect, a.width, a.height, a.fit, output);
    return m.HEAPU8.slice(output, output + bytes);
  } finally {
    frame.close();
  }
}

let queue = Promise.resolve();
self.onmessage = function (event) {
  const a = event.data;
  queue = queue.then(function () {
    return ready.then(function (m) { return fit(m, a); });
  }).then(function (rgb) {
    self.postMessage({id: a.id, rgb: rgb}, [rgb.buffer]);
  }, function (error) {
    self.postMessage({id: a.id, error: String(error && error.message || error)});
  });
};
