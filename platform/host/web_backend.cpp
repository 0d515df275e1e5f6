#include "platform/host/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/fatal.h"
#include "platform/host/web_keys.h"
#include "platform/host/window_policy.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace fs = std::filesystem;

// The page's side: the canvas, the sound and the sleeps that a key ends early.
// clang-format off

// Shows a picture of RGBA bytes; the canvas takes the picture's size, the page scales it.
// Without bytes the canvas only takes the size, which leaves it black.
EM_JS(void, zat_show_picture, (const unsigned char* rgba, int width, int height), {
    const canvas = Module.canvas;
    if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
        Module.zatContext = null;
    }
    if (!Module.zatContext) Module.zatContext = canvas.getContext("2d", {alpha: false});
    if (!rgba) return;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.zatContext.putImageData(new ImageData(bytes, width, height), 0, 0);
    // The page hears of the first picture (it takes its "Loading…" away).
    const shown = Module.zatShown;
    if (shown) {
        Module.zatShown = null;
        shown();
    }
});

// Sleeps for up to `ms` milliseconds; a key (or a file from the page) ends the sleep early.
// A short sleep goes on from a message rather than from its timer: a timer set from a
// timer's callback is held to at least 4 ms, which would make every short wait late. A
// longer one goes on from its timer, which spares the page a task.
EM_ASYNC_JS(void, zat_sleep, (double ms), {
    if (!Module.zatChannel) {
        Module.zatChannel = new MessageChannel();
        Module.zatChannel.port1.onmessage = () => {
            const resume = Module.zatResume;
            Module.zatResume = null;
            if (resume) resume();
        };
    }
    await new Promise(resolve => {
        // A sleep of nothing only lets the page run what waits: no timer at all.
        if (ms <= 0) {
            Module.zatResume = resolve;
            Module.zatChannel.port2.postMessage(0);
            return;
        }
        const wake = (byTimer) => {
            clearTimeout(timer);
            if (Module.zatWake !== wake) return;
            Module.zatWake = null;
            if (byTimer !== true || ms >= 4) {
                resolve();
                return;
            }
            Module.zatResume = resolve;
            Module.zatChannel.port2.postMessage(0);
        };
        const timer = setTimeout(() => wake(true), ms);
        Module.zatWake = wake;
    });
});

EM_JS(void, zat_wake, (), {
    if (Module.zatWake) Module.zatWake();
});

// Whether the page put files into the working directory since the last call.
EM_JS(int, zat_take_page_files, (), {
    const changed = Module.zatPageFiles ? 1 : 0;
    Module.zatPageFiles = false;
    return changed;
});

// Writes the working directory to IndexedDB; 0 when it worked.
EM_ASYNC_JS(int, zat_save_files, (), {
    return await new Promise(resolve => FS.syncfs(false, error => {
        if (error && Module.zatStatus) Module.zatStatus("Could not save the game's files: " + error);
        resolve(error ? 1 : 0);
    }));
});

// An 800 Hz square wave for a quarter of a second, once the page may make sound (after the
// first key or click there); beeps do not pile up while one is still sounding.
EM_JS(void, zat_beep, (), {
    const audio = Module.zatAudio;
    if (!audio || audio.state != "running") return;
    if (Module.zatBeepEnd && Module.zatBeepEnd > audio.currentTime + 0.15) return;
    const start = Math.max(audio.currentTime, Module.zatBeepEnd || 0);
    const tone = audio.createOscillator();
    const volume = audio.createGain();
    tone.type = "square";
    tone.frequency.value = 800;
    volume.gain.value = 0.08;
    tone.connect(volume).connect(audio.destination);
    tone.start(start);
    tone.stop(start + 0.25);
    Module.zatBeepEnd = start + 0.25;
});

EM_JS(void, zat_toggle_full_screen, (), {
    const target = Module.canvas.parentElement || Module.canvas;
    if (document.fullscreenElement)
        document.exitFullscreen();
    else if (target.requestFullscreen)
        target.requestFullscreen();
});

EM_JS(void, zat_program_ended, (int code), {
    if (Module.onExit) Module.onExit(code);
});

// Copies what `seed` holds into `folder` when the folder is empty (and then answers 1), or
// only the title's two files when the folder lacks its picture; a file there already stays.
// Each file goes as one block, in the page's own file calls.
EM_JS(int, zat_seed_folder, (const char* folder, const char* seed), {
    const to = UTF8ToString(folder);
    const from = UTF8ToString(seed);
    const names = (path) => FS.readdir(path).filter((name) => name !== "." && name !== "..");
    const copy = (source, target) => {
        const found = FS.analyzePath(source);
        if (!found.exists) return;
        if (FS.isDir(found.object.mode)) {
            if (!FS.analyzePath(target).exists) FS.mkdir(target);
            for (const name of names(source)) copy(source + "/" + name, target + "/" + name);
        } else if (FS.isFile(found.object.mode) && !FS.analyzePath(target).exists) {
            FS.writeFile(target, FS.readFile(source));
        }
    };
    try {
        if (names(to).length === 0) {
            copy(from, to);
            return 1;
        }
        if (!FS.analyzePath(to + "/title.img").exists)
            for (const name of ["title.img", "title.pal"]) copy(from + "/" + name, to + "/" + name);
    } catch (error) {
        // What could not be copied is missing, as a missing title is.
    }
    return 0;
});

// Fetches the files named in FOLDER/list.json (each with its size, its path under FOLDER
// with "/" between folders) into memory, in the background; zat_take_fetched_seed writes
// them out once they are all there.
EM_JS(void, zat_fetch_seed, (const char* folder), {
    const base = UTF8ToString(folder);
    const seed = Module.zatSeed = {done: false, files: [], error: null};
    const get = async (name) => {
        const response = await fetch(base + name.split("/").map(encodeURIComponent).join("/"));
        if (!response.ok) throw new Error(name + ": " + response.status + " " + response.statusText);
        return response;
    };
    (async () => {
        const list = await (await get("list.json")).json();
        const results = await Promise.allSettled(list.map(async (entry) => {
            const bytes = new Uint8Array(await (await get(entry.name)).arrayBuffer());
            // A host that answers a missing file with a page of its own gives the wrong size.
            if (bytes.length !== entry.size)
                throw new Error(entry.name + " came with " + bytes.length + " bytes, not " + entry.size);
            return {name: entry.name, bytes};
        }));
        // The files that came whole are kept; the others are named.
        seed.files = results.filter((r) => r.status === "fulfilled").map((r) => r.value);
        const failures = results.filter((r) => r.status === "rejected").map((r) => String(r.reason.message || r.reason));
        if (failures.length) seed.error = failures.join("; ");
    })().catch((error) => {
        seed.error = String(error.message || error);
    }).then(() => {
        seed.done = true;
        if (Module.zatWake) Module.zatWake();
        if (Module.zatSeedFetched) Module.zatSeedFetched();
    });
});

// 1 while the fetch of zat_fetch_seed goes on.
EM_JS(int, zat_seed_pending, (), {
    return Module.zatSeed && !Module.zatSeed.done ? 1 : 0;
});

// Writes each fetched file whole into `folder`, making its folders, unless a file of that
// name (in any case) is there already or a file stands where a folder would go; the page
// shows why when the fetch failed.
EM_JS(void, zat_take_fetched_seed, (const char* folder), {
    const seed = Module.zatSeed;
    if (!seed || !seed.done) return;
    Module.zatSeed = null;
    if (seed.error && Module.zatStatus)
        Module.zatStatus("Could not fetch all the demo animations (" + seed.error + ").");
    // The entry of `name` in the folder `at`, in any case, or null.
    const find = (at, name) => {
        const lower = name.toLowerCase();
        const found = FS.readdir(at).find((entry) => entry.toLowerCase() === lower);
        return found === undefined ? null : at + "/" + found;
    };
    for (const file of seed.files) {
        const parts = file.name.split("/");
        let at = UTF8ToString(folder);
        for (const part of parts.slice(0, -1)) {
            const there = find(at, part);
            if (there === null) {
                at += "/" + part;
                FS.mkdir(at);
            } else if (FS.isDir(FS.stat(there).mode)) {
                at = there;
            } else {
                at = null;
                break;
            }
        }
        const name = parts[parts.length - 1];
        // The fetched bytes are this file's alone: the file keeps them rather than a copy
        // (megabytes copied at the first listing, which may come while the page imports).
        if (at !== null && find(at, name) === null) FS.writeFile(at + "/" + name, file.bytes, {canOwn: true});
    }
});

// Where the canvas lies in the page, in CSS pixels: left, top, width, height.
EM_JS(void, zat_canvas_box, (double* box), {
    const r = Module.canvas.getBoundingClientRect();
    HEAPF64[(box >> 3)] = r.left;
    HEAPF64[(box >> 3) + 1] = r.top;
    HEAPF64[(box >> 3) + 2] = r.width;
    HEAPF64[(box >> 3) + 3] = r.height;
});

// The window title goes to the tab and to the page's own line under the picture.
EM_JS(void, zat_set_title, (const char* utf8), {
    const text = UTF8ToString(utf8);
    document.title = text;
    if (Module.zatTitleLine) Module.zatTitleLine(text);
});

// The line editor waits for a line of at most `maxLength` characters, or no longer (-1):
// the page offers its text field meanwhile.
EM_JS(void, zat_line_waiting, (int maxLength), {
    if (Module.zatLineWaiting) Module.zatLineWaiting(maxLength);
});

// The clipboard API may refuse outside a key or click; the code is on the screen then.
EM_JS(void, zat_set_clipboard, (const char* utf8), {
    const text = UTF8ToString(utf8);
    if (navigator.clipboard && navigator.clipboard.writeText)
        navigator.clipboard.writeText(text).catch(() => {});
});

// The page's Share button gives the address of the board on show; the address is written
// into `out`, which holds `size` bytes.
EM_JS(void, zat_showing_code, (const char* code, char* out, int size), {
    const text = UTF8ToString(code);
    const link = text ? location.href.split("#")[0] + "#" + text : "";
    if (Module.zatShowingCode) Module.zatShowingCode(text, link);
    stringToUTF8(link, out, size);
});

EM_JS(int, zat_still_start, (), {
    return window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});

EM_JS(void, zat_address_hash, (char* out, int size), {
    let hash = location.hash.replace(/^#/, "");
    try { hash = decodeURIComponent(hash); } catch (e) {}
    stringToUTF8(hash, out, size);
});

EM_JS(int, zat_page_hidden, (), {
    return document.hidden ? 1 : 0;
});

// clang-format on

namespace platform {

namespace {

// How often work before the first picture gives the page a turn.
constexpr double kStartKeepAliveInterval = 0.1;
// Changed files are written out at most this often while the program is busy with them.
constexpr double kSaveInterval = 0.25;

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    const std::string key = event->key;
    const std::string code = event->code;
    if (const auto named = WebHostKey(key); named && TogglesFullScreen(*named, event->altKey)) {
        if (!event->repeat) zat_toggle_full_screen();
        return EM_TRUE;
    }
    auto result = KeyFromWebKey(key, code, event->ctrlKey, event->altKey, event->shiftKey);
    if (!result) return EM_FALSE;
    if (!result->empty()) {
        // A key held down repeats only into an empty buffer.
        if (event->repeat)
            PushRepeatedKey(*result);
        else
            PushKey(*result);
        zat_wake();
    }
    return EM_TRUE;
}

// Presses on the picture; moves and releases anywhere, so that a drag that leaves the
// picture goes on at its edge and always ends.
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void*) {
    MouseEvent::Kind kind = MouseEvent::Kind::Move;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) kind = MouseEvent::Kind::Press;
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) kind = MouseEvent::Kind::Release;
    MouseButton button = MouseButton::Left;
    if (kind != MouseEvent::Kind::Move) {
        if (event->button != 0 && event->button != 2) return EM_FALSE;
        button = event->button == 0 ? MouseButton::Left : MouseButton::Right;
    }
    double box[4] = {};
    zat_canvas_box(box);
    const ModePoint size = ModeSize();
    // In sixteenths of a CSS pixel: the page sizes the canvas in fractions of one (its
    // device pixels), and whole CSS pixels would shift a point at the far edge.
    constexpr double kScale = 16.0;
    const auto at = WindowToMode(int(box[2] * kScale), int(box[3] * kScale), size.x, size.y,
                                 int((event->clientX - box[0]) * kScale),
                                 int((event->clientY - box[1]) * kScale),
                                 kind != MouseEvent::Kind::Press);
    if (!at) return EM_FALSE;
    PushMouse({kind, button, at->x, at->y});
    zat_wake();
    return kind == MouseEvent::Kind::Press ? EM_TRUE : EM_FALSE;
}

// Calls from the page under way (see PageCall).
int pageCalls = 0;

}  // namespace

PageCall::PageCall() {
    ++pageCalls;
}

PageCall::~PageCall() {
    --pageCalls;
}

void TellPageProgramEnded(int exitCode) {
    zat_program_ended(exitCode);
}

WebBackend::WebBackend() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnKeyDown);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
    SetBackend(this);
    // The canvas is black, as the display is at the start: nothing to present before the
    // program draws.
    cadence_.Presented(Now());
}

WebBackend::~WebBackend() {
    Save();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    if (&CurrentBackend() == this) SetBackend(nullptr);
}

double WebBackend::Now() {
    return emscripten_get_now() / 1000.0;
}

double WebBackend::TimeOfDay() {
    return LocalTimeOfDay();
}

void WebBackend::Sleep(double seconds) {
    zat_sleep(std::max(0.0, seconds * 1000.0));
    if (zat_take_page_files()) filesChanged_ = true;
}

void WebBackend::WaitUntil(double deadline, bool retrace) {
    idle_.Worked();
    SaveIfDue();
    // Nothing draws while the program waits, so one present shows all there is; the rest of
    // the wait is one sleep, which a key ends early.
    bool presented = false;
    if (PresentCadence::AtWaitStart(retrace)) {
        Present(false);
        presented = true;
    }
    for (;;) {
        const double now = Now();
        double wake = deadline;
        if (!presented) {
            if (cadence_.Due(now)) {
                Present(false);
                presented = true;
                continue;
            } else {
                wake = std::min(wake, cadence_.Next());
            }
        }
        if (now >= deadline) break;
        Sleep(wake - now);
    }
}

void WebBackend::PollInput() {
    PresentIfDue();
    // The program waits for a key with the title up: the demo animations may come now
    // without holding back its first frames.
    if (litShown_) FetchLaterSeed();
    SaveIfDue();
    if (KeyWaiting()) {
        idle_.Restart();
        return;
    }
    // A loop that does nothing but poll sleeps; a key ends the sleep.
    if (const double sleep = idle_.EmptyPoll(); sleep > 0) Sleep(sleep);
}

void WebBackend::KeepAlive() {
    idle_.Restart();
    if (pageCalls > 0) return;
    // Long work gives the page a frame now and then, so that it never looks frozen. Before
    // the first picture there is nothing to show but the black canvas: the start's own work
    // (the title's files) goes on unbroken, less often given to the page.
    if (!cadence_.Passed(Now(), litShown_ ? PresentCadence::kInterval : kStartKeepAliveInterval))
        return;
    Present(false);
    Sleep(0);
}

void WebBackend::SetTitle(const std::string& utf8) {
    zat_set_title(utf8.c_str());
}

void WebBackend::SetClipboard(const std::string& utf8) {
    zat_set_clipboard(utf8.c_str());
}

// Addresses and codes longer than this are cut; no board's is near it.
constexpr int kAddressBytes = 4096;

std::string WebBackend::ShowingCode(const std::string& code) {
    std::string link(kAddressBytes, '\0');
    zat_showing_code(code.c_str(), link.data(), kAddressBytes);
    link.resize(std::strlen(link.c_str()));
    return link;
}

bool WebBackend::StillStart() {
    return zat_still_start() != 0;
}

std::string WebBackend::AddressHash() {
    std::string hash(kAddressBytes, '\0');
    zat_address_hash(hash.data(), kAddressBytes);
    hash.resize(std::strlen(hash.c_str()));
    return hash;
}

void WebBackend::LineWaiting(bool waiting, int maxLength) {
    zat_line_waiting(waiting ? maxLength : -1);
}

bool WebBackend::Minimised() {
    return zat_page_hidden() != 0;
}

void WebBackend::Beep() {
    zat_beep();
}

void WebBackend::ShowFatal(const std::string&) {
    // The message is on the text screen; leave it there until a key, a tap or half a minute.
    Present(true);
    Save();
    HoldFatalMessage(*this);
}

void WebBackend::Save() {
    if (!filesChanged_ && !zat_take_page_files()) return;
    // Saved without the demo animations, the folder would not count as a first start again.
    BeforeListing();
    filesChanged_ = false;
    lastSave_ = Now();
    zat_save_files();
}

void WebBackend::SaveIfDue() {
    if (filesChanged_ && Now() - lastSave_ >= kSaveInterval) Save();
}

void WebBackend::PresentIfDue() {
    if (cadence_.Due(Now())) Present(false);
}

void WebBackend::Present(bool force) {
    cadence_.Presented(Now());
    const bool changed = renderer_.Update();
    if (!changed && !force) return;
    const Picture& picture = renderer_.picture();
    if (picture.width <= 0 || picture.height <= 0) return;
    // 0xAARRGGBB to the bytes R, G, B, A: in a little-endian word, 0xAABBGGRR.
    rgba_.resize(picture.argb.size());
    std::uint32_t* out = rgba_.data();
    std::uint32_t colours = 0;
    for (std::uint32_t p : picture.argb) {
        colours |= p;
        *out++ = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
    // A black picture on a black canvas changes nothing to be seen (the start, a mode change
    // and the end of a fade show several): the canvas only takes its size.
    const bool black = (colours & 0x00FFFFFFu) == 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(rgba_.data());
    zat_show_picture(black && canvasBlack_ ? nullptr : bytes, picture.width, picture.height);
    canvasBlack_ = black;
    if (!black) litShown_ = true;
}

void WebBackend::FetchLaterSeed() {
    if (laterSeed_.empty()) return;
    zat_fetch_seed(laterSeed_.c_str());
    laterSeed_.clear();
}

void WebBackend::FirstStart(const fs::path& workingDirectory, const fs::path& seed,
                            const std::string& laterSeed) {
    if (zat_seed_folder(workingDirectory.c_str(), seed.c_str())) {
        // The rest is fetched once the title is up; the first listing waits for it.
        laterSeed_ = laterSeed;
        seedDirectory_ = workingDirectory;
    }
    // Not saved now: until the game changes a file, the next start copies the same again,
    // and writing megabytes to IndexedDB first would hold back the title.
}

void WebBackend::BeforeListing() {
    if (seedDirectory_.empty()) return;
    FetchLaterSeed();
    // A call from the page (the import's title check) cannot wait: the program's own loop
    // is asleep under it, and a sleep here would leave that loop stopped for good (the folder
    // then never saved again). The demo animations come in at the program's next listing.
    if (pageCalls > 0 && zat_seed_pending()) return;
    // A fetch that never ends leaves the player a title and a menu; the chooser waits for
    // the demo animations as long as it takes (the fetch wakes the sleep when it ends).
    while (zat_seed_pending()) Sleep(1.0);
    zat_take_fetched_seed(seedDirectory_.c_str());
    seedDirectory_.clear();
}

}  // namespace platform
