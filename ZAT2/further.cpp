// The operations beyond the slots that the game itself does not use: whole-container
// playback, a step back, frame sizes, the centre value and a saved screen.
#include <algorithm>
#include <array>

#include "ZAT2/ZAT2.h"
#include "ZAT2/frame_file.h"
#include "ZAT2/slot_tables.h"
#include "graphics/graphics.h"
#include "platform/clock.h"
#include "platform/files/files.h"

namespace zat2 {

namespace {

constexpr std::string_view kScreenScratch = "dlnzattd.dat";

// One pass over the container: palette into the colour table, every frame shown and held
// for `delay` seconds. True when at least one frame was shown.
bool PlayPass(int file, int& x, int& y, double delay, graphics::Palette768& palette) {
    if (!ReadContainerHead(file, palette)) return false;
    LoadColourTable(palette);
    bool shown = false;
    for (std::int64_t at = kFirstRecord;;) {
        // The monotonic clock, so that a frame's wait also ends across midnight.
        const double started = platform::Now();
        std::vector<std::uint8_t>& frame = FrameBytes();
        const std::int64_t length = ReadRecord(file, at, frame);
        if (length <= 0) break;
        const graphics::PcxBytes picture = FramePicture(frame, palette);
        if (x == CENTER || y == CENTER) {
            int width = 0, height = 0, colours = 0;
            graphics::Palette768 unused{};
            graphics::ReadPcxInfo(picture, width, height, colours, unused);
            if (x == CENTER) x = CenteredPosition(graphics::GetMaxX(), width);
            if (y == CENTER) y = CenteredPosition(graphics::GetMaxY(), height);
        }
        graphics::ShowPcx(graphics::kDrawSet, x, y, picture);
        shown = true;
        at += length + 2 * kFieldSize;
        platform::WaitUntil(started + delay);
    }
    return shown;
}

}  // namespace

void PlayContainer(int& x, int& y, double delay, int& repeats, std::string& name) {
    if (name.find('.') == std::string::npos) name += ".zat";
    if (!(delay > 0)) delay = 0;  // also a delay that is not a number
    FileNumber file(TakeFreeFile(name));
    const bool opened = OpenContainerFile(file.get(), name);
    graphics::Palette768 palette{};
    for (;;) {
        if (repeats >= 0) --repeats;
        const bool shown = opened && PlayPass(file.get(), x, y, delay, palette);
        if (repeats == 0) break;
        // A pass that showed nothing will not show anything the next time either: the
        // passes left are used up at once instead of spinning for ever.
        if (!shown) {
            repeats = std::min(repeats, 0);
            break;
        }
    }
}

void PlayerBack(int slot) {
    if (!SlotReady(slot)) return;
    const int file = SlotFile(slot);
    const std::int64_t current = RecordBefore(file, platform::Position(file) - 1);
    if (current < 0) return;
    std::int64_t target = -1;
    std::int32_t frame = SlotFrame(slot) - 1;
    if (current == kFirstRecord) {
        target = LastRecord(file);
        frame = std::max(1, PlayerFrameCount(slot));
    } else {
        target = RecordBefore(file, current);
    }
    // A broken record stops the step: the current frame is shown again.
    if (target < 0) {
        target = current;
        frame = SlotFrame(slot);
    }
    platform::Seek(file, target + 1);
    SetSlotFrame(slot, frame);
    PlayerShow(slot);
}

int CenterValue() {
    return CENTER;
}

int SaveScreen() {
    return graphics::SavePcx(0, 0, graphics::GetMaxX(), graphics::GetMaxY(), kScreenScratch);
}

void RestoreScreen() {
    graphics::ShowPcx(graphics::kDrawSet, 0, 0, kScreenScratch);
    if (platform::FileExists(kScreenScratch)) platform::DeleteFile(kScreenScratch);
}

}  // namespace zat2
