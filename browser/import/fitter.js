// A fitting worker, started by the import worker (worker.js): fits the decoded pictures of a
// video onto the output with the program in zatfit.js, several pictures at once in as many
// of these workers. In: {id, bytes, info, aspect, width, height, fit} (the picture's bytes as
// the browser laid them out, and that layout: see FitPicture); out: {id, rgb, bytes}, the
// output frame in red-green-blue and the picture's buffer given back for the next one, or
// {id, error}.
"use strict";
importScripts("zatfit.js");

const ready = ZatFitModule({
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
});

let picture = 0, pictureSize = 0, output = 0, outputSize = 0, info = 0;

// Room of at least `size` bytes at `at` in the program's memory (0 when there is none).
function room(m, at, had, size) {
  if (size <= had) return at;
  if (at) m._free(at);
  return m._malloc(size);
}

self.onmessage = function (event) {
  const a = event.data;
  ready.then(function (m) {
    const bytes = new Uint8Array(a.bytes);
    picture = room(m, picture, pictureSize, bytes.length);
    pictureSize = picture ? Math.max(pictureSize, bytes.length) : 0;
    const size = a.width * a.height * 3;
    output = room(m, output, outputSize, size);
    outputSize = output ? Math.max(outputSize, size) : 0;
    if (!info) info = m._malloc(16 * 4);
    if (!picture || !output || !info) throw new Error("out of memory");
    m.HEAPU8.set(bytes, picture);
    m.HEAP32.set(a.info, info >> 2);
    m._ZfFit(picture, info, a.aspect, a.width, a.height, a.fit, output);
    const rgb = m.HEAPU8.slice(output, output + size);
    self.postMessage({id: a.id, rgb: rgb, bytes: a.bytes}, [rgb.buffer, a.bytes]);
  }).catch(function (error) {
    self.postMessage({id: a.id, error: String(error && error.message || error), bytes: a.bytes}, [a.bytes]);
  });
};
