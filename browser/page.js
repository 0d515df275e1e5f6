// The page around the game: hands the program its code, its title and its saved files (which
// the page's head has set going), loads the working directory from IndexedDB before the
// program starts, opens the sound on the first gesture, and copies .zat files the player adds
// into the working directory.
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
      });
    }
    // The working directory: the folder kept in IndexedDB, read in before the start.
    FS.mkdir("/zat");
    FS.mount(FS.filesystems.IDBFS, {}, "/zat");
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
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  onExit: function (code) {
    Module.zatExitCode = code;
    showStatus(code === 0 ? "The game has ended. Reload the page to play again."
                          : "The game stopped (exit code " + code + "). Reload the page to start it again.");
  },
};

// Browsers let a page make sound only after the player did something on it.
function openSound() {
  if (!Module.zatAudio) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    Module.zatAudio = new Context();
  }
  if (Module.zatAudio.state === "suspended") Module.zatAudio.resume();
}
for (const type of ["keydown", "mousedown", "touchstart"])
  document.addEventListener(type, openSound, {capture: true});

// A name the game can use: a plain file name ending in .zat, nothing that leaves the folder.
function acceptableName(name) {
  return /^[^\/\\:*?"<>|\x00-\x1f]+\.zat$/i.test(name) && name !== ".zat" && !name.startsWith(".");
}

function existsWithoutCase(name) {
  const lower = name.toLowerCase();
  return FS.readdir("/zat").some(function (entry) { return entry.toLowerCase() === lower; });
}

async function addFiles(files) {
  const added = [];
  for (const file of files) {
    if (!acceptableName(file.name)) {
      showStatus(file.name + " is not an animation (.zat); importing videos stays on the desktop.");
      continue;
    }
    if (Module.zatExitCode !== null || !Module.calledRun) {
      showStatus("The game is not running: reload the page, then add " + file.name + ".");
      continue;
    }
    if (existsWithoutCase(file.name)) {
      showStatus(file.name + " is already there.");
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Written under a temporary name first, so that the game never lists a half-written file.
    const temporary = "/zat/" + file.name + ".part";
    FS.writeFile(temporary, bytes);
    FS.rename(temporary, "/zat/" + file.name);
    added.push(file.name);
  }
  if (added.length === 0) return;
  // The folder's time must change for the game to look at it again.
  const folder = FS.lookupPath("/zat").node;
  const time = Math.max(Date.now(), folder.timestamp + 1000);
  FS.utime("/zat", time, time);
  Module.zatPageFiles = true;
  if (Module.zatWake) Module.zatWake();
  showStatus("Added " + added.join(", ") + ": choose it in the game's list.");
}

document.getElementById("pick").addEventListener("change", function (event) {
  addFiles(Array.from(event.target.files));
  event.target.value = "";
});
const screen = document.getElementById("screen");
// The right button belongs to the game on the picture.
Module.canvas.addEventListener("contextmenu", function (event) { event.preventDefault(); });
document.addEventListener("dragover", function (event) {
  event.preventDefault();
  screen.classList.add("dropping");
});
document.addEventListener("dragleave", function () { screen.classList.remove("dropping"); });
document.addEventListener("drop", function (event) {
  event.preventDefault();
  screen.classList.remove("dropping");
  addFiles(Array.from(event.dataTransfer.files));
});

// The board on show: the Share button gives its address (copied, and shown in the status
// line), and the status line follows the game's moves, time and par.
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
Module.zatTitle = function (title) {
  const playing = / \u2014 (Type \d|Daily )/.test(title);
  if (playing) showStatus(title.replace(/^ZAT puzzle \u2014 /, ""));
};
// A new address names another board: the page starts again on it.
window.addEventListener("hashchange", function () { location.reload(); });
