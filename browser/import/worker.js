// The page's import worker: runs the import program (zatimport.js) off the page's thread,
// so the game keeps playing while the palette is made and the container written. Every
// message is {id, call, ...}; every answer {id, ...} or {id, error}.
"use strict";
importScripts("zatimport.js");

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
    }
  }
  return out;
}

const calls = {
  begin: function (m, a) {
    m._ZiBegin(a.width, a.height, a.fit, a.fps, a.frameCap, a.dither);
    return {};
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
    return {base: message, files: files, capped: !!m._ZiCapped(), transfer: transfer};
  },
};

function state(m) {
  return {next: m._ZiNextTime(), wanted: m._ZiWantedTime(), room: !!m._ZiRoom(), full: !!m._ZiFull(), picked: m._ZiPicked(), capped: !!m._ZiCapped()};
}

self.onmessage = function (event) {
  const a = event.data;
  ready.then(function (m) {
    const answer = calls[a.call](m, a);
    const transfer = answer.transfer || [];
    delete answer.transfer;
    answer.id = a.id;
    self.postMessage(answer, transfer);
  }).catch(function (error) {
    self.postMessage({id: a.id, error: String(error && error.message || error)});
  });
};
