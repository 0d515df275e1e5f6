// The page's import, the part that runs in a Web Worker: it takes the source frames the page
// decoded (already fitted onto the output, in red-green-blue-alpha), picks them on the
// output's time grid, makes one palette for them all with the desktop's quantizer, writes
// the container through the project's PCX encoder and packer and registers it as the game
// registers, all in a working directory of its own in memory. The page then copies the
// files made into the game's working directory.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ZATPUZZL/shell/register.h"
#include "fit_picture.h"
#include "graphics/graphics.h"
#include "import/fitting.h"
#include "import/import.h"
#include "import/timeline.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"

namespace fs = std::filesystem;

namespace {

// One import at a time: what the page set going with ZiBegin.
struct Import {
    zatimport::Settings settings;
    std::unique_ptr<zatimport::Grid> grid;
    zatimport::Frames frames;
    std::vector<std::uint8_t> held;  // the frame on screen, red-green-blue
    bool holding = false;
    bool stills = true;  // every input so far was one still picture
    bool topKept = false;  // a source taller than wide was cropped to its top 4:3
    std::string message;  // the last failure, or the last report
};
Import current;

constexpr const char* kWorkDirectory = "/import";

void Emit(int count) {
    for (int i = 0; i < count; ++i) current.frames.Add(current.held);
}

int Fail(const std::string& message) {
    current.message = message;
    return 0;
}

// A source frame comes on screen at `time`: the frame on screen before it is shown until
// then. True when the grid has room for the new one, which the caller then puts in `held`.
bool Arrives(double time) {
    if (current.holding && time > current.grid->NextTime()) Emit(current.grid->TakeUntil(time));
    current.holding = false;
    return !current.grid->Full();
}

}  // namespace

extern "C" {

// Starts an import: the output's size, its fit (0 crop, 1 pad, 2 stretch), rate, frame cap
// and dithering (0 to 1; below 0 as zat import decides when not told: see ZiInput).
EMSCRIPTEN_KEEPALIVE void ZiBegin(int width, int height, int fit, double fps, int frameCap,
                                  double dither) {
    current = Import{};
    current.settings.width = width;
    current.settings.height = height;
    current.settings.fit = fit == 1 ? zatimport::Fit::Pad
                           : fit == 2 ? zatimport::Fit::Stretch
                                      : zatimport::Fit::Crop;
    current.settings.fps = fps;
    current.settings.frameCap = frameCap;
    current.settings.dither = dither;
    current.grid = std::make_unique<zatimport::Grid>(current.settings);
    current.frames.width = width;
    current.frames.height = height;
}

// Where a sw x sh source goes: eight ints (source x, y, w, h; output x, y, w, h) at `out`.
EMSCRIPTEN_KEEPALIVE void ZiPlace(int sw, int sh, double pixelAspect, int* out) {
    const zatimport::Placement p = zatimport::Place(sw, sh, pixelAspect, current.settings);
    if (zatimport::KeepsTop(sw, sh, pixelAspect, current.settings)) current.topKept = true;
    const int values[8] = {p.srcX, p.srcY, p.srcW, p.srcH, p.outX, p.outY, p.outW, p.outH};
    for (int i = 0; i < 8; ++i) out[i] = values[i];
}

EMSCRIPTEN_KEEPALIVE double ZiNextTime() { return current.grid->NextTime(); }
// For a reader that goes to any time it likes: the grid time a new source frame is wanted
// for next (the frame on screen, when one is held, takes the grid time before it), and
// whether the grid has room for it.
EMSCRIPTEN_KEEPALIVE double ZiWantedTime() {
    return current.grid->TimeOf(current.grid->Picked() + (current.holding ? 1 : 0));
}
EMSCRIPTEN_KEEPALIVE int ZiRoom() {
    return current.grid->Picked() + (current.holding ? 1 : 0) < current.grid->Limit() ? 1 : 0;
}
// For a reader that sees every source frame: whether a frame on screen from `from` until
// `until` would be shown on the grid, so that only the frames that are get scaled.
EMSCRIPTEN_KEEPALIVE int ZiCovers(double from, double until) {
    const zatimport::Grid& grid = *current.grid;
    int k = grid.Picked();
    while (k < grid.Limit() && grid.TimeOf(k) < from - 1e-9) ++k;
    return k < grid.Limit() && grid.TimeOf(k) < until - 1e-9 ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int ZiFull() { return current.grid->Full() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int ZiPicked() { return current.grid->Picked(); }
EMSCRIPTEN_KEEPALIVE int ZiExpected(double sourceSeconds) {
    return current.grid->Expected(sourceSeconds);
}
EMSCRIPTEN_KEEPALIVE double ZiStillSeconds(int inputs) {
    return zatimport::StillSeconds(current.settings, std::size_t(inputs));
}
EMSCRIPTEN_KEEPALIVE int ZiTopKept() { return current.topKept ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int ZiCapped() { return current.grid->Capped() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void ZiNoteBeyond() { current.grid->NoteBeyond(); }

// A source frame already fitted onto the output (width x height red-green-blue-alpha at
// `rgba`, alpha taken as opaque) comes on screen at `time`.
EMSCRIPTEN_KEEPALIVE void ZiOffer(const std::uint8_t* rgba, double time) {
    if (!Arrives(time)) return;
    const std::size_t n = std::size_t(current.settings.width) * std::size_t(current.settings.height);
    current.held.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c) current.held[3 * i + c] = rgba[4 * i + c];
    current.holding = true;
}

// A decoded source picture as the browser lays it out (see FitPicture) comes on screen at
// `time`, fitted here as zat import fits it.
EMSCRIPTEN_KEEPALIVE void ZiOfferPicture(const std::uint8_t* data, const int* info,
                                         double pixelAspect, double time) {
    if (!Arrives(time)) return;
    if (zatimport::KeepsTop(info[1], info[2], pixelAspect, current.settings)) current.topKept = true;
    FitPicture(data, info, pixelAspect, current.settings, current.held);
    current.holding = true;
}

// A source picture of sw x sh, `pixelAspect` times as wide as high, fitted onto the output
// elsewhere (by a fitting worker, with FitPicture: width x height red-green-blue at `rgb`),
// comes on screen at `time`.
EMSCRIPTEN_KEEPALIVE void ZiOfferFitted(const std::uint8_t* rgb, int sw, int sh,
                                        double pixelAspect, double time) {
    if (!Arrives(time)) return;
    if (zatimport::KeepsTop(sw, sh, pixelAspect, current.settings)) current.topKept = true;
    const std::size_t n = std::size_t(current.settings.width) * std::size_t(current.settings.height);
    current.held.assign(rgb, rgb + 3 * n);
    current.holding = true;
}

// An input is done: it held `frames` source frames (pictures), or more than one when it
// is a video whose count is not known.
EMSCRIPTEN_KEEPALIVE void ZiInput(int frames) { current.stills = current.stills && frames == 1; }

// The frame on screen stays until `end`, where this input ends.
EMSCRIPTEN_KEEPALIVE void ZiFinish(double end) {
    if (current.holding) Emit(current.grid->TakeUntil(end));
    current.holding = false;
}

// The palette, the container `file` and its registration under `title` in the worker's
// own working directory. 1 when done; else 0 and ZiMessage says why.
EMSCRIPTEN_KEEPALIVE int ZiMake(const char* file, const char* title) {
    if (current.frames.Count() == 0) return Fail("no frame to take");
    std::error_code ec;
    fs::remove_all(kWorkDirectory, ec);
    fs::create_directories(kWorkDirectory, ec);
    if (ec) return Fail("cannot make the import's folder: " + ec.message());
    platform::HeadlessBackend backend;
    zatimport::Indexed indexed;
    const double dither = current.settings.dither >= 0 ? current.settings.dither
                                                       : zatimport::DefaultDither(current.stills);
    std::string problem = zatimport::Quantize(current.frames, dither, indexed);
    current.frames.Clear();
    if (!problem.empty()) return Fail(problem);
    problem = zatimport::WriteContainer(indexed, current.settings.width, current.settings.height,
                                        fs::path(kWorkDirectory) / file, true);
    if (!problem.empty()) return Fail(problem);
    platform::SetWorkingDirectory(kWorkDirectory);
    platform::UseNameRules(platform::NameRules::Program);
    graphics::DetectAdapter();
    const std::string asked = title;
    const zatpuzzl::Registration done =
        zatpuzzl::RegisterContainer(file, [&asked] { return asked; });
    if (done.outcome != zatpuzzl::RegisterOutcome::Registered) return Fail(done.report);
    current.message = done.base;
    return 1;
}

// Why source pictures of width x height are not taken (too large, as zat import refuses
// them), or the empty text.
EMSCRIPTEN_KEEPALIVE const char* ZiSourceProblem(int width, int height) {
    current.message.clear();
    if (width > zatimport::kLargestSourceSide || height > zatimport::kLargestSourceSide ||
        std::int64_t(width) * height > zatimport::kLargestSourcePixels)
        current.message = "its pictures are " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels; at most " +
                          std::to_string(zatimport::kLargestSourcePixels / 1'000'000) +
                          " million are taken";
    return current.message.c_str();
}

// How many decoded source pictures of width x height may be held at once within the
// decoding memory bound zat import keeps (four bytes a pixel, the most a picture takes).
EMSCRIPTEN_KEEPALIVE int ZiPicturesHeld(int width, int height) {
    const std::int64_t picture = std::max<std::int64_t>(std::int64_t(width) * height, 1) * 4;
    return int(std::min<std::int64_t>(zatimport::kDecodingMemory / picture, 1 << 20));
}

// Why the title cannot be taken, or the empty text.
EMSCRIPTEN_KEEPALIVE const char* ZiTitleProblem(const char* title) {
    current.message = zatpuzzl::TitleProblem(title);
    return current.message.c_str();
}

// The container's name for an input called `input`, as zat import names it.
EMSCRIPTEN_KEEPALIVE const char* ZiContainerName(const char* input) {
    current.message = zatimport::ContainerNameFor(input);
    return current.message.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* ZiMessage() { return current.message.c_str(); }

}  // extern "C"

int main() { return 0; }
