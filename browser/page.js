// The page around the game, in sections:
//   the program: hands it its code, its title and its saved files (which the page's head has
//     set going) and loads the working directory from IndexedDB before it starts;
//   loading: "Loading…" with the bytes come so far, until the first picture;
//   layout: the picture as large as fits at 4:3;
//   touch: taps, swipes and long presses on the picture as the mouse's clicks and drags;
//   controls: the bar of buttons for what only keys do;
//   line field: a text field while the game waits for a line, so a phone shows a keyboard;
//   title line: what the window title says, under the picture;
//   sound: opened on the first gesture;
//   adding files: .zat files the player adds, checked as the game's chooser checks them,
//     and removed again on request; videos and pictures handed to the page's import;
//   offline: the service worker that keeps the site for the next visit.
"use strict";

const statusLine = document.getElementById("status");
function showStatus(text) {
  statusLine.textContent = text;
}

var Module = {
  canvas: document.getElementById("canvas"),
  instantiateWasm: function (imports, receive) {
    programCode.then(function (code) {
      return WebAssembly.instantiate(code, imports).then(function (instance) { receive(instance, code); });
    }).catch(function (error) {
      showStatus("The game could not be loaded: " + error);
      loadFailed("The game could not be loaded.");
    });
    return {};
  },
  // The script takes the data package as it asks for it: a buffer of its size, filled from
  // the fetch the page's head started before the program's files are made from it (the start
  // waits for that, see preInit).
  getPreloadedPackage: function (name, size) {
    if (name !== "zatpuzzle.data") return null;
    Module.zatTitlePackage = new ArrayBuffer(size);
    return Module.zatTitlePackage;
  },
  zatStatus: showStatus,
  zatPageFiles: false,
  zatExitCode: null,
  // Set going as soon as the script has run, while the program's code is made ready.
  preInit: [function () {
    const title = Module.zatTitlePackage;
    if (title) {
      addRunDependency("zat-title");
      titlePackage.then(function (bytes) {
        if (bytes.byteLength !== title.byteLength)
          throw new Error("zatpuzzle.data came with " + bytes.byteLength + " bytes, not " + title.byteLength);
        new Uint8Array(title).set(new Uint8Array(bytes));
        Module.zatTitlePackage = null;
        removeRunDependency("zat-title");
      }).catch(function (error) {
        showStatus("The game could not be loaded: " + (error.message || error));
        loadFailed("The game could not be loaded.");
      });
    }
    // The working directory: the folder kept in IndexedDB, read in before the start.
    FS.mkdir("/zat");
    FS.mount(FS.filesystems.IDBFS, {}, "/zat");
    storeFilesOneByOne(FS.filesystems.IDBFS);
    addRunDependency("zat-files");
    savedFiles.then(function (saved) {
      // Handed over only when the file system would have opened it just so; otherwise it
      // opens its own. The list read with it spares the file system its own first reading.
      const IDBFS = FS.filesystems.IDBFS;
      if (saved && IDBFS.DB_VERSION === SAVED_FILES.version && IDBFS.DB_STORE_NAME === SAVED_FILES.store) {
        saved.database.then(function (database) {
          if (database && !IDBFS.dbs[SAVED_FILES.name]) IDBFS.dbs[SAVED_FILES.name] = database;
          else if (database) database.close();
        });
        if (saved.entries) {
          const readRemote = IDBFS.getRemoteSet;
          IDBFS.getRemoteSet = function (mount, callback) {
            IDBFS.getRemoteSet = readRemote;
            // Nothing saved and nothing here: nothing to read, and no need to wait until the
            // database is open. Otherwise the files are read once it is.
            if (Object.keys(saved.entries).length === 0 && FS.readdir(mount.mountpoint).length <= 2) {
              callback(null, {type: "remote", db: null, entries: saved.entries});
              return;
            }
            saved.database.then(function (database) {
              if (database) callback(null, {type: "remote", db: database, entries: saved.entries});
              else readRemote(mount, callback);
            });
          };
        }
      } else if (saved) {
        saved.database.then(function (database) { if (database) database.close(); });
      }
      FS.syncfs(true, function (error) {
        if (error) showStatus("Could not read the saved files: " + error);
        removeRunDependency("zat-files");
      });
    });
  }],
  onRuntimeInitialized: function () { added.show(); },
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  onExit: function (code) {
    Module.zatExitCode = code;
    showStatus(code === 0 ? "The game has ended. Reload the page to play again."
                          : "The game stopped (exit code " + code + "). Reload the page to start it again.");
  },
};

// ---- Loading -------------------------------------------------------------------------------

const loading = {
  box: document.getElementById("loading"),
  text: document.getElementById("loading-text"),
  bar: document.getElementById("loading-bar"),
};
loadProgress.onchange = function () {
  let loaded = 0, total = 0;
  for (const name of Object.keys(loadProgress.total)) {
    total += loadProgress.total[name];
    loaded += Math.min(loadProgress.loaded[name], loadProgress.total[name]);
  }
  if (total > 0) loading.bar.value = loaded / total;
};
loadProgress.onchange();
// The first picture with anything in it ends the wait.
Module.zatShown = function () {
  loading.box.hidden = true;
  offline.soon();
};
function loadFailed(text) {
  loading.text.textContent = text;
  loading.bar.hidden = true;
}

// ---- Layout --------------------------------------------------------------------------------

// The canvas takes the largest 4:3 box the screen area holds, in whole device pixels, so
// that a point on it maps onto the picture at any device pixel ratio.
const screenArea = document.getElementById("screen");
function fitPicture() {
  const ratio = window.devicePixelRatio || 1;
  const width = screenArea.clientWidth, height = screenArea.clientHeight;
  if (width <= 0 || height <= 0) return;
  // In device pixels, a multiple of 4 wide and 3 high.
  const unit = Math.floor(Math.min(width * ratio / 4, height * ratio / 3));
  Module.canvas.style.width = (unit * 4) / ratio + "px";
  Module.canvas.style.height = (unit * 3) / ratio + "px";
}
if (typeof ResizeObserver !== "undefined") new ResizeObserver(fitPicture).observe(screenArea);
window.addEventListener("resize", fitPicture);
fitPicture();

// ---- Touch ---------------------------------------------------------------------------------

// A tap is a click; a finger that moves drags (as the mouse does, pressed where it came
// down); one held still for LONG_PRESS is the right button's click. The game sees them as
// the mouse events the window gives it.
const touch = {
  SLOP: 10,  // CSS pixels a finger may wander and still tap
  LONG_PRESS: 400,  // ms
  id: null,
  state: "none",  // "pending", "drag", "done"
  x: 0, y: 0, lastX: 0, lastY: 0,
  timer: 0,
};

function sendMouse(type, x, y, button) {
  Module.canvas.dispatchEvent(new MouseEvent(type, {
    bubbles: true, cancelable: true, clientX: x, clientY: y, button: button,
    buttons: type === "mouseup" ? 0 : button === 2 ? 2 : 1,
  }));
}

function touchOf(event) {
  for (const t of event.changedTouches) if (t.identifier === touch.id) return t;
  return null;
}

Module.canvas.addEventListener("touchstart", function (event) {
  event.preventDefault();
  controls.show();
  lineField.refocus();
  if (touch.id !== null) return;  // one finger plays; the others are ignored
  const t = event.changedTouches[0];
  touch.id = t.identifier;
  touch.state = "pending";
  touch.x = touch.lastX = t.clientX;
  touch.y = touch.lastY = t.clientY;
  clearTimeout(touch.timer);
  touch.timer = setTimeout(function () {
    if (touch.state !== "pending") return;
    touch.state = "done";
    sendMouse("mousedown", touch.x, touch.y, 2);
    sendMouse("mouseup", touch.x, touch.y, 2);
  }, touch.LONG_PRESS);
}, {passive: false});

Module.canvas.addEventListener("touchmove", function (event) {
  event.preventDefault();
  const t = touchOf(event);
  if (!t) return;
  touch.lastX = t.clientX;
  touch.lastY = t.clientY;
  if (touch.state === "pending" && Math.hypot(t.clientX - touch.x, t.clientY - touch.y) > touch.SLOP) {
    clearTimeout(touch.timer);
    touch.state = "drag";
    sendMouse("mousedown", touch.x, touch.y, 0);
  }
  if (touch.state === "drag") sendMouse("mousemove", t.clientX, t.clientY, 0);
}, {passive: false});

function touchEnded(event) {
  event.preventDefault();
  const t = touchOf(event);
  if (!t) return;
  clearTimeout(touch.timer);
  if (touch.state === "pending") {
    sendMouse("mousedown", touch.x, touch.y, 0);
    sendMouse("mouseup", touch.x, touch.y, 0);
  } else if (touch.state === "drag") {
    sendMouse("mouseup", event.type === "touchcancel" ? touch.lastX : t.clientX,
              event.type === "touchcancel" ? touch.lastY : t.clientY, 0);
  }
  touch.id = null;
  touch.state = "none";
}
Module.canvas.addEventListener("touchend", touchEnded, {passive: false});
Module.canvas.addEventListener("touchcancel", touchEnded, {passive: false});

// ---- Keys the program knows, sent as the keyboard sends them ----------------------------

function sendKey(key, options) {
  const o = options || {};
  const code = key === " " ? "Space" : key.length === 1 ? (/[a-z]/i.test(key) ? "Key" + key.toUpperCase() : "") : key;
  document.dispatchEvent(new KeyboardEvent("keydown", {
    key: key, code: code, bubbles: true, cancelable: true,
    ctrlKey: !!o.ctrl, shiftKey: !!o.shift, altKey: false,
  }));
}

// ---- Controls: the bar of buttons on touch devices ---------------------------------------

// Where the chooser shows "(M)ore...": its text row and first column.
const MORE = {row: 22, column: 6};
const controls = {
  bar: document.getElementById("controls"),
  more: document.getElementById("more"),
  show: function () { controls.bar.hidden = false; },
};
if (navigator.maxTouchPoints > 0 || (window.matchMedia && matchMedia("(pointer: coarse)").matches)) controls.show();
for (const button of controls.bar.querySelectorAll("button")) {
  // The button must not take the focus from the text field (the phone's keyboard would go).
  button.addEventListener("mousedown", function (event) { event.preventDefault(); });
  button.addEventListener("click", function () {
    openSound();
    if (button.dataset.more !== undefined) {
      // A click on the chooser's "(M)ore...", which answers "M" where there is more to see
      // and nothing where there is not ("M" typed there would leave the chooser).
      const box = Module.canvas.getBoundingClientRect();
      const x = box.left + ((MORE.column - 1) * 8 + 36) / 640 * box.width;
      const y = box.top + ((MORE.row - 1) * 16 + 8) / 480 * box.height;
      sendMouse("mousedown", x, y, 0);
      sendMouse("mouseup", x, y, 0);
    } else {
      sendKey(button.dataset.key, {ctrl: button.dataset.ctrl !== undefined, shift: button.dataset.shift !== undefined});
    }
    lineField.refocus();
  });
}

// ---- Line field: a text field while the line editor waits --------------------------------

// What is typed into the field goes to the program key by key, and the field keeps what
// the line editor keeps of it (no dot, plain ASCII, its length), so the two never differ.
// Enter, Esc and every other key go to the program as before.
const lineField = {
  form: document.getElementById("line"),
  field: document.getElementById("line-field"),
  length: -1,  // of the line waited for; -1 while none is
  kept: "",
  focus: function () { lineField.field.focus({preventScroll: true}); },
  // Back to the field after the page's own controls took the focus, while a line is waited
  // for (a tap on the picture brings the phone's keyboard back too).
  refocus: function () { if (lineField.length >= 0) lineField.focus(); },
};
// The chooser asks for two characters (a number or "M"), the menu for one digit.
const CHOOSER_ANSWER = 2;
Module.zatLineWaiting = function (length) {
  lineField.length = length;
  lineField.kept = "";
  lineField.field.value = "";
  controls.more.hidden = length !== CHOOSER_ANSWER;
  if (length < 0) {
    if (document.activeElement === lineField.field) lineField.field.blur();
    lineField.form.hidden = true;
    return;
  }
  // One more than the line takes, so that a key past the end reaches the editor as on the
  // keyboard (it ignores a letter there, and beeps at a dot).
  lineField.field.maxLength = length + 1;
  lineField.field.inputMode = length <= CHOOSER_ANSWER ? "numeric" : "text";
  lineField.form.hidden = false;
  lineField.focus();
};
window.addEventListener("keydown", function (event) {
  if (event.target !== lineField.field || event.ctrlKey || event.altKey || event.metaKey) return;
  // Characters and Backspace edit the field; its input event tells the program.
  if (event.key.length === 1 || event.key === "Backspace" || event.key === "Unidentified" || event.key === "Process")
    event.stopImmediatePropagation();
}, true);
lineField.field.addEventListener("input", function () {
  const was = lineField.kept, now = lineField.field.value;
  let same = 0;
  while (same < was.length && same < now.length && was[same] === now[same]) ++same;
  for (let i = same; i < was.length; ++i) sendKey("Backspace");
  let kept = was.slice(0, same);
  for (const c of now.slice(same)) {
    sendKey(c);
    if (c !== "." && c >= " " && c <= "~" && kept.length < lineField.length) kept += c;
  }
  lineField.kept = kept;
  if (now !== kept) lineField.field.value = kept;
});
// A phone's Enter that comes only as the form's submission.
lineField.form.addEventListener("submit", function (event) {
  event.preventDefault();
  sendKey("Enter");
});

// ---- Title line: what the window title says --------------------------------------------

const titleLine = document.getElementById("title-line");
Module.zatTitleLine = function (text) {
  titleLine.textContent = text;
};

// A save writes every changed file into one IndexedDB transaction. Each file is handed to the
// database only once the one before it is stored, and a large one in pieces of PIECE bytes
// (each held under the file's name, a NUL and its number, with no time of its own, so the
// lists of saved files by their times never show them), so a save of many or large files (an
// import's container and tiles, the demo animations) is a run of short tasks rather than one
// that holds the page still while megabytes are copied out: the database copies and packs
// what it is handed on the page's thread.
const PIECE = 256 * 1024;
function storeFilesOneByOne(IDBFS) {
  const storeOne = IDBFS.storeRemoteEntry, loadOne = IDBFS.loadRemoteEntry, removeOne = IDBFS.removeRemoteEntry;
  const pieceKey = (path, i) => path + "\u0000" + i;
  const piecesOf = (path) => IDBKeyRange.bound(path + "\u0000", path + "\u0001", false, true);
  // A request's end, to `done(error)`; a failure is the transaction's, which reports it.
  const answered = (request, done) => {
    request.onsuccess = () => done(null);
    request.onerror = (event) => { done(request.error); event.preventDefault(); };
  };
  const queues = new WeakMap();  // per transaction's store: the steps waiting, and whether one is on its way
  function next(queue) {
    const step = queue.steps.shift();
    queue.busy = step !== undefined;
    if (step) step(() => next(queue));
  }
  function queued(store, steps) {
    let queue = queues.get(store);
    if (!queue) queues.set(store, queue = {steps: [], busy: false});
    queue.steps.push(...steps);
    if (!queue.busy) next(queue);
  }
  IDBFS.storeRemoteEntry = function (store, path, entry, callback) {
    let failed = null;
    const step = (work) => (go) => {
      if (failed) return go();
      try {
        work((error) => {
          if (error) failed = error;
          go();
        });
      } catch (error) {
        failed = error;
        go();
      }
    };
    // The pieces of what was stored under this name before go first.
    const steps = [step((done) => answered(store.delete(piecesOf(path)), done))];
    const bytes = entry.contents;
    if (bytes instanceof Uint8Array && bytes.length > PIECE) {
      const count = Math.ceil(bytes.length / PIECE);
      for (let i = 1; i < count; ++i)
        steps.push(step((done) => answered(store.put({piece: bytes.slice(i * PIECE, (i + 1) * PIECE)}, pieceKey(path, i)), done)));
      // The file's own entry last, with its first piece: its time says the file is there.
      const first = {timestamp: entry.timestamp, mode: entry.mode, contents: bytes.slice(0, PIECE), pieces: count, size: bytes.length};
      steps.push(step((done) => storeOne(store, path, first, done)));
    } else {
      steps.push(step((done) => storeOne(store, path, entry, done)));
    }
    steps.push((go) => {
      callback(failed);
      go();
    });
    queued(store, steps);
  };
  // A file stored in pieces is read back whole.
  IDBFS.loadRemoteEntry = function (store, path, callback) {
    loadOne(store, path, function (error, entry) {
      if (error || !entry || entry.pieces === undefined) return callback(error, entry);
      const count = entry.pieces, size = entry.size;
      if (!Number.isInteger(count) || count < 2 || !Number.isInteger(size) || size <= (count - 1) * PIECE ||
          size > count * PIECE || !(entry.contents instanceof Uint8Array) || entry.contents.length !== PIECE)
        return callback(new Error(path + ": its saved copy is damaged"));
      const whole = new Uint8Array(size);
      whole.set(entry.contents);
      let left = count - 1, failed = false;
      for (let i = 1; i < count; ++i) {
        const request = store.get(pieceKey(path, i));
        request.onsuccess = function () {
          if (failed) return;
          const piece = request.result && request.result.piece;
          if (!(piece instanceof Uint8Array) || piece.length !== Math.min(PIECE, size - i * PIECE)) {
            failed = true;
            callback(new Error(path + ": piece " + i + " of its saved copy is missing or damaged"));
            return;
          }
          whole.set(piece, i * PIECE);
          if (--left === 0) callback(null, {timestamp: entry.timestamp, mode: entry.mode, contents: whole});
        };
        request.onerror = function (event) {
          event.preventDefault();
          if (!failed) callback(request.error);
          failed = true;
        };
      }
    });
  };
  IDBFS.removeRemoteEntry = function (store, path, callback) {
    answered(store.delete(piecesOf(path)), function (error) {
      if (error) return callback(error);
      removeOne(store, path, callback);
    });
  };
}

// ---- Sound ---------------------------------------------------------------------------------

// Browsers let a page make sound only after the player did something on it.
function openSound(event) {
  // The import panel is the page's, not the game's: its clicks leave the sound closed (opening
  // it holds the page for a moment, and an import is starting).
  if (event && event.target instanceof Element && event.target.closest("#import")) return;
  if (!Module.zatAudio) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    Module.zatAudio = new Context();
  }
  if (Module.zatAudio.state === "suspended") Module.zatAudio.resume();
}
for (const type of ["keydown", "mousedown", "touchstart"])
  document.addEventListener(type, openSound, {capture: true});

// ---- Adding files --------------------------------------------------------------------------

// The page's own list of what it added (kept with the page, so the player can remove them
// after a reload too): names in the working directory.
const added = {
  list: document.getElementById("added"),
  KEY: "zat-added",
  names: function () {
    try {
      const names = JSON.parse(localStorage.getItem(added.KEY) || "[]");
      return Array.isArray(names) ? names.filter((n) => typeof n === "string") : [];
    } catch (error) {
      return [];
    }
  },
  save: function (names) {
    try {
      localStorage.setItem(added.KEY, JSON.stringify(names));
    } catch (error) {
      // Without storage the list lasts until the page is left.
    }
  },
  // Lists what the page added that still lies loose in the folder; the game took the rest
  // (a registered animation is its own now).
  show: function () {
    if (!Module.calledRun) return;
    const here = new Set(FS.readdir("/zat"));
    const names = added.names().filter((name) => here.has(name));
    added.save(names);
    added.list.replaceChildren();
    for (const name of names) {
      const item = document.createElement("li");
      const remove = document.createElement("button");
      item.textContent = name;
      remove.type = "button";
      remove.textContent = "Remove";
      remove.setAttribute("aria-label", "Remove " + name);
      remove.addEventListener("click", function () { removeFile(name); });
      item.append(remove);
      added.list.append(item);
    }
  },
};

// A plain file name ending in .zat; the rest is checked as the chooser checks it.
function acceptableName(name) {
  return /^[^\/\\:*?"<>|\x00-\x1f]+\.zat$/i.test(name) && !name.startsWith(".");
}

// The game lists the folder again once its time has changed.
function folderChanged() {
  const folder = FS.lookupPath("/zat").node;
  const time = Math.max(Date.now(), folder.timestamp + 1000);
  FS.utime("/zat", time, time);
  Module.zatPageFiles = true;
  if (Module.zatWake) Module.zatWake();
}

// A text in the program's memory, for as long as `use` runs.
function withText(text, use) {
  const size = lengthBytesUTF8(text) + 1;
  const at = Module._malloc(size);
  try {
    stringToUTF8(text, at, size);
    return use(at);
  } finally {
    Module._free(at);
  }
}

// Why the game would refuse the file as `name`, or "" when it takes it. Called directly
// (the program's loop is asleep and stays so): the check itself never sleeps.
function refusal(name, bytes) {
  const scratch = "/tmp/zat-adding";
  FS.writeFile(scratch, bytes);
  try {
    return withText(name, (n) => withText(scratch, (s) => UTF8ToString(Module._zat_page_refusal(n, s))));
  } finally {
    FS.unlink(scratch);
  }
}

// Videos and pictures are made into a puzzle by the page's import (import/import.js), which
// copies what it made into the folder only once all of it is there.
function existsWithoutCase(name) {
  const lower = name.toLowerCase();
  return FS.readdir("/zat").some((entry) => entry.toLowerCase() === lower);
}
const importHooks = {
  status: showStatus,
  taken: (names) => names.some(existsWithoutCase),
  // The base of the animation that has this title already, or "".
  titleInUse: (title) => withText(title, (t) => UTF8ToString(Module._zat_page_title_in_use(t))),
  install: function (made) {
    if (Module.zatExitCode !== null || !Module.calledRun) return "The game is not running: reload the page, then import again.";
    const names = made.files.filter((f) => !f.path.includes("/")).map((f) => f.path);
    if (names.some(existsWithoutCase)) return names.join(", ") + " appeared in the game's folder meanwhile: import again.";
    ZatImport.install(FS, "/zat", made);
    // The game lists the folder again in a task of its own, after the copy's.
    setTimeout(folderChanged, 0);
    return "";
  },
};

async function addFiles(files) {
  const done = [], refused = [];
  const media = files.filter((file) => !/\.zat$/i.test(file.name));
  if (media.length) {
    if (Module.zatExitCode !== null || !Module.calledRun) refused.push("The game is not running: reload the page, then add " + media[0].name + ".");
    else ZatImport.open(media, importHooks);
  }
  for (const file of files) {
    if (media.includes(file)) continue;
    if (!acceptableName(file.name)) {
      refused.push(file.name + " cannot be added: its name is not one the game can use.");
      continue;
    }
    if (Module.zatExitCode !== null || !Module.calledRun) {
      refused.push("The game is not running: reload the page, then add " + file.name + ".");
      continue;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      refused.push(file.name + " could not be read (" + (error.message || error) + ").");
      continue;
    }
    const why = refusal(file.name, bytes);
    if (why) {
      refused.push(why + ".");
      continue;
    }
    // Written under a temporary name first, so that the game never lists a half-written file.
    const temporary = "/zat/" + file.name + ".part";
    FS.writeFile(temporary, bytes);
    FS.rename(temporary, "/zat/" + file.name);
    done.push(file.name);
    added.save(added.names().filter((n) => n !== file.name).concat(file.name));
  }
  if (done.length) {
    folderChanged();
    added.show();
  }
  const said = done.length ? ["Added " + done.join(", ") + ": choose it in the game's list."] : [];
  if (refused.length || said.length) showStatus(said.concat(refused).join(" "));
  if (!ZatImport.busy() && !media.length) lineField.refocus();
}

function removeFile(name) {
  if (Module.zatExitCode !== null || !Module.calledRun) return;
  const path = "/zat/" + name;
  if (FS.analyzePath(path).exists) {
    FS.unlink(path);
    folderChanged();
    showStatus("Removed " + name + ".");
  }
  added.save(added.names().filter((n) => n !== name));
  added.show();
  lineField.refocus();
}

document.getElementById("pick").addEventListener("change", function (event) {
  addFiles(Array.from(event.target.files));
  event.target.value = "";
});
// The right button belongs to the game on the picture.
Module.canvas.addEventListener("contextmenu", function (event) { event.preventDefault(); });
document.addEventListener("dragover", function (event) {
  event.preventDefault();
  screenArea.classList.add("dropping");
});
document.addEventListener("dragleave", function () { screenArea.classList.remove("dropping"); });
document.addEventListener("drop", function (event) {
  event.preventDefault();
  screenArea.classList.remove("dropping");
  addFiles(Array.from(event.dataTransfer.files));
});

// The board on show: the Share button gives its address (copied, and shown in the status
// line).
const shareButton = document.getElementById("share");
let shareLink = "";
Module.zatShowingCode = function (code, link) {
  shareLink = link;
  shareButton.hidden = !link;
};
shareButton.addEventListener("click", function () {
  showStatus(shareLink);
  if (navigator.clipboard && navigator.clipboard.writeText)
    navigator.clipboard.writeText(shareLink).then(function () { showStatus("Copied: " + shareLink); }, function () {});
  document.getElementById("screen").focus();
});
// A new address names another board: the page starts again on it.
window.addEventListener("hashchange", function () { location.reload(); });

// ---- Offline -------------------------------------------------------------------------------

// The service worker keeps the whole site for the next visit. It is set going once the
// title is up and the demo animations of a first start have come (the program fetches them
// once the title is up), so that its copying does not slow the first visit and takes what
// the page fetched from the browser's cache.
const offline = {
  registered: false,
  WAIT: 2000,  // ms after the title, for the program to begin its fetch
  soon: function () {
    setTimeout(function () {
      if (Module.zatSeed && !Module.zatSeed.done) Module.zatSeedFetched = offline.register;
      else offline.register();
    }, offline.WAIT);
  },
  register: function () {
    if (offline.registered || !("serviceWorker" in navigator) || location.protocol === "file:") return;
    offline.registered = true;
    navigator.serviceWorker.register("sw.js").catch(function (error) {
      console.log("The page cannot be kept for offline play: " + error);
    });
  },
};
