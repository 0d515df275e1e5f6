// The 13 player slots: each plays one container a frame per call, keeping the container
// open between calls and standing at the end of the record of the frame shown.
#include <algorithm>
#include <array>
#include <string>

#include "ZAT2/ZAT2.h"
#include "ZAT2/frame_file.h"
#include "ZAT2/slot_tables.h"
#include "graphics/graphics.h"
#include "platform/files/files.h"

namespace zat2 {

namespace {

// Parallel tables indexed by slot number. The slots are never cleared: a closed slot keeps
// its last values.
struct SlotTables {
    std::array<std::string, kSlotCount> name;
    std::array<std::int32_t, kSlotCount> frame{};
    std::array<graphics::Palette768, kSlotCount> palette{};
    std::array<int, kSlotCount> width{};
    std::array<int, kSlotCount> height{};
    std::array<int, kSlotCount> x{};
    std::array<int, kSlotCount> y{};
    std::array<int, kSlotCount> file{};
    // The slot holds an open file; and that file was found to be a container.
    std::array<bool, kSlotCount> open{};
    std::array<bool, kSlotCount> ready{};
};

SlotTables& Slots() {
    static SlotTables tables;
    return tables;
}

bool InRange(int slot) {
    return slot >= 0 && slot < kSlotCount;
}

std::string ContainerFileName(std::string name) {
    if (name.find('.') == std::string::npos) name += ".zat";
    return name;
}

void CloseSlotFile(int slot) {
    SlotTables& s = Slots();
    if (s.open[std::size_t(slot)]) platform::Close(s.file[std::size_t(slot)]);
    s.open[std::size_t(slot)] = false;
    s.ready[std::size_t(slot)] = false;
}

std::int64_t FilePosition(int slot) {
    return platform::Position(Slots().file[std::size_t(slot)]) - 1;
}

void SetFilePosition(int slot, std::int64_t offset) {
    platform::Seek(Slots().file[std::size_t(slot)], offset + 1);
}

// No frame to show where a record should start: the container starts again, as at the end
// marker. At the first record there is nothing to start again from (a container without a
// sound frame), so the slot stays there on frame 1 and shows nothing.
void NoFrameAt(int slot, std::int64_t start) {
    if (start == kFirstRecord) {
        Slots().frame[std::size_t(slot)] = 1;
        SetFilePosition(slot, kFirstRecord);
        return;
    }
    PlayerRestart(slot);
}

int Clamp16(std::int64_t value) {
    return int(std::clamp<std::int64_t>(value, -32768, 32767));
}

}  // namespace

bool SlotReady(int slot) {
    return InRange(slot) && Slots().ready[std::size_t(slot)];
}
int SlotFile(int slot) {
    return InRange(slot) ? Slots().file[std::size_t(slot)] : 0;
}
std::int32_t SlotFrame(int slot) {
    return InRange(slot) ? Slots().frame[std::size_t(slot)] : 0;
}
void SetSlotFrame(int slot, std::int32_t frame) {
    if (InRange(slot)) Slots().frame[std::size_t(slot)] = frame;
}

int PlayerOpen(int slot, int x, int y, const std::string& name) {
    if (!InRange(slot)) return 0;
    SlotTables& s = Slots();
    const auto k = std::size_t(slot);
    // A slot opened again gives up its old file instead of keeping its number for ever.
    CloseSlotFile(slot);
    s.x[k] = x;
    s.y[k] = y;
    s.name[k] = name;
    s.frame[k] = 1;
    const std::string fileName = ContainerFileName(name);
    s.file[k] = TakeFreeFile(fileName);
    if (!OpenContainerFile(s.file[k], fileName)) return 0;
    s.open[k] = true;
    if (!ReadContainerHead(s.file[k], s.palette[k])) return 0;
    LoadColourTable(s.palette[k]);
    s.ready[k] = true;
    SetFilePosition(slot, kFirstRecord);
    PlayerShow(slot);
    return 1;
}

void PlayerShow(int slot) {
    if (!SlotReady(slot)) return;
    SlotTables& s = Slots();
    const auto k = std::size_t(slot);
    const int file = s.file[k];
    const std::int64_t start = FilePosition(slot);
    std::vector<std::uint8_t>& frame = FrameBytes();
    if (ReadRecord(file, start, frame) <= 0) {
        NoFrameAt(slot, start);
        return;
    }
    const graphics::PcxBytes picture = FramePicture(frame, s.palette[k]);
    int colours = 0;
    graphics::ReadPcxInfo(picture, s.width[k], s.height[k], colours, s.palette[k]);
    if (s.x[k] == CENTER) s.x[k] = CenteredPosition(graphics::GetMaxX(), s.width[k]);
    if (s.y[k] == CENTER) s.y[k] = CenteredPosition(graphics::GetMaxY(), s.height[k]);
    graphics::ShowPcx(graphics::kDrawSet, s.x[k], s.y[k], picture);
}

void PlayerNext(int slot) {
    if (!SlotReady(slot)) return;
    ++Slots().frame[std::size_t(slot)];
    PlayerShow(slot);
}

void PlayerSeek(int slot, int target) {
    if (!SlotReady(slot)) return;
    const int file = SlotFile(slot);
    std::int64_t at = FilePosition(slot);
    // The frame whose record starts at `at`.
    std::int64_t q = std::int64_t(SlotFrame(slot)) + 1;
    while (q != target) {
        if (target < q) {
            const std::int64_t before = RecordBefore(file, at);
            if (before < 0) break;
            at = before;
            --q;
        } else {
            const std::int64_t length = RecordLength(file, at);
            if (length <= 0) break;
            at += length + 2 * kFieldSize;
            ++q;
        }
    }
    SetFilePosition(slot, at);
    SetSlotFrame(slot, std::int32_t(q));
    PlayerShow(slot);
}

void PlayerMove(int slot, int x, int y) {
    if (!InRange(slot)) return;
    Slots().x[std::size_t(slot)] = x;
    Slots().y[std::size_t(slot)] = y;
    PlayerRedraw(slot);
}

void PlayerRedraw(int slot) {
    if (!SlotReady(slot)) return;
    const std::int64_t start = RecordBefore(SlotFile(slot), FilePosition(slot));
    if (start < 0) return;
    SetFilePosition(slot, start);
    PlayerShow(slot);
}

void PlayerRestart(int slot) {
    if (!InRange(slot)) return;
    CloseSlotFile(slot);
    const SlotTables& s = Slots();
    const auto k = std::size_t(slot);
    PlayerOpen(slot, s.x[k], s.y[k], std::string(s.name[k]));
}

void PlayerClose(int slot) {
    if (InRange(slot)) CloseSlotFile(slot);
}

int PlayerFrame(int slot) {
    return Clamp16(SlotFrame(slot));
}

int PlayerFrameCount(int slot) {
    if (!SlotReady(slot)) return 0;
    const std::int64_t at = FilePosition(slot);
    const std::int64_t count = CountField(SlotFile(slot));
    SetFilePosition(slot, at);
    return int(std::clamp<std::int64_t>(count, 0, 32767));
}

int PlayerX(int slot) {
    return InRange(slot) ? Slots().x[std::size_t(slot)] : 0;
}
int PlayerY(int slot) {
    return InRange(slot) ? Slots().y[std::size_t(slot)] : 0;
}
int PlayerWidth(int slot) {
    return InRange(slot) ? Slots().width[std::size_t(slot)] : 0;
}
int PlayerHeight(int slot) {
    return InRange(slot) ? Slots().height[std::size_t(slot)] : 0;
}

}  // namespace zat2
