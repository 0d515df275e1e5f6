// The animation container library: the container format and its packer, the reader rules
// every reader of a container follows, the 13 player slots that show one frame per call,
// the further operations (whole-container playback, a step back, frame sizes, a saved
// screen), and the file helpers its users share. Positions, frame numbers and counts are
// whole numbers from -32,768 to 32,767 (16 bits) unless said otherwise; results are plain
// codes that callers need not test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/number.h"

namespace zat2 {

// ---- The container ----------------------------------------------------------------------
//
//   0     "DLZATS"
//   6     the container palette: 768 bytes, 8-bit components, from the first frame's PCX file
//   774   frame records, one after another: a 7-byte length field L (decimal digits padded
//         with blanks on the right), L bytes of the frame's PCX file without its palette,
//         the same 7-byte field again
//   S-15  "<ENDZAT"
//   S-8   the frame count, 8 decimal digits padded with zeros on the left

inline constexpr std::string_view kMagic = "DLZATS";
inline constexpr std::string_view kEndMarker = "<ENDZAT";
inline constexpr std::int64_t kPaletteOffset = 6;
inline constexpr std::int64_t kPaletteSize = 768;
inline constexpr std::int64_t kFirstRecord = 774;
inline constexpr std::int64_t kFieldSize = 7;
inline constexpr std::int64_t kCountSize = 8;
// The end marker and the count together.
inline constexpr std::int64_t kTrailerSize = 15;
// Seven digits: the longest frame a length field can describe.
inline constexpr std::int64_t kLongestFrame = 9'999'999;
// Frame copies go through a buffer of this size.
inline constexpr std::int64_t kPiece = 1000;

// A 32-bit integer as decimal text without blanks; a minus sign only for negative values.
std::string NumberText(std::int32_t value);
// A number that is not negative in decimal, padded with zeros on the left to `digits`.
std::string ZeroPadded(std::int64_t value, int digits);

// Builds a container frame by frame. It is written in a file of its own and put in place by
// Finish, so an older container is never half overwritten: after a failure (through the
// fatal path) or on the way out of a window closed half way it stays as it was, and no half
// container appears. Writes are gathered and handed to the file in large pieces.
class ContainerBuilder {
  public:
    // Creates `name` anew with the magic and the palette (8-bit values).
    ContainerBuilder(std::string name, std::span<const std::uint8_t> palette);
    ~ContainerBuilder();
    ContainerBuilder(const ContainerBuilder&) = delete;
    ContainerBuilder& operator=(const ContainerBuilder&) = delete;

    // Appends one frame record: the frame's PCX bytes without the palette, at most
    // kLongestFrame of them.
    void AddFrame(std::span<const std::uint8_t> frame);
    // Writes the end marker and the count and puts the container in place.
    void Finish();
    std::int32_t frames() const { return frames_; }
    // Drops the container and ends the program through the fatal path, naming `file`.
    [[noreturn]] void Abandon(std::string_view operation, std::string_view file,
                              std::string_view reason);

  private:
    void Put(std::span<const std::uint8_t> bytes);
    void Flush();

    std::string name_;
    platform::FileNumber file_;
    std::int32_t frames_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Packs base + n + ".PCX" (n from 1, padded with zeros to `digits` digits) into
// base + ".ZAT" until a number is missing. A frame file shorter than 10 bytes ends the
// sequence and is deleted; one too short to carry a palette, or too long for a length
// field, ends it and stays. Without a usable first frame nothing is written and an older
// container stays as it was; so it does when writing fails (through the fatal path).
void PackFrames(std::string_view base, int digits);

// ---- Reader rules -----------------------------------------------------------------------
// Offsets count from 0; the functions position the file themselves and bound every read
// by the file's size.

// The decimal number a field begins with, blanks ignored; 0 when it begins with anything
// else (so the end marker reads as 0).
std::int64_t FieldValue(std::span<const std::uint8_t> field);

// The value of the `size`-byte field at `offset` of the open file, or -1 when the field
// does not lie wholly inside the file.
std::int64_t ReadField(int file, std::int64_t offset, std::int64_t size = kFieldSize);

// Whether the file begins with the magic.
bool HasMagic(int file);

// What lies at a record's start, read forwards: the one rule every reader of the records
// follows. A record is whole when it lies wholly inside the file and both its length fields
// agree.
enum class RecordState {
    Whole,
    EndMarker,  // the end marker itself
    Zero,       // a field that reads as 0 but is not the end marker
    NoField,    // the file ends before the length field does
    PastEnd,    // the length reaches past the end of the file
    Disagree,   // the two length fields differ
};
struct Record {
    RecordState state = RecordState::NoField;
    std::int64_t length = 0;    // the leading field's value
    std::int64_t trailing = 0;  // the trailing field's value, once it was read
};
Record ExamineRecord(int file, std::int64_t start);

// Reading forwards from a record's start: its length L (> 0) when the record is whole; 0
// when the field reads as 0 (the end marker); -1 for a broken record.
std::int64_t RecordLength(int file, std::int64_t start);

// RecordLength, reading the record's L frame bytes into `frame` on the way with one read,
// so that a frame is read once; the file is left at the record's end. `frame` keeps its
// room from call to call.
std::int64_t ReadRecord(int file, std::int64_t start, std::vector<std::uint8_t>& frame);

// Reading backwards from the end of a record: where that record starts, or -1 when `end`
// is the end of the palette (no record before it) or the record there is broken.
std::int64_t RecordBefore(int file, std::int64_t end);

// Where the last record starts, found from the end of the file; -1 when the end marker is
// not where it belongs or the last record is broken.
std::int64_t LastRecord(int file);

// The count field at the end of the file, or -1 when the file is shorter than it.
std::int64_t CountField(int file);

// The same rules asked of a whole container held in memory, `container` its bytes from 0.
std::int64_t ReadField(std::span<const std::uint8_t> container, std::int64_t offset,
                       std::int64_t size = kFieldSize);
bool HasMagic(std::span<const std::uint8_t> container);
Record ExamineRecord(std::span<const std::uint8_t> container, std::int64_t start);
std::int64_t RecordLength(std::span<const std::uint8_t> container, std::int64_t start);
std::int64_t RecordBefore(std::span<const std::uint8_t> container, std::int64_t end);
std::int64_t LastRecord(std::span<const std::uint8_t> container);
std::int64_t CountField(std::span<const std::uint8_t> container);

// ---- Soundness ---------------------------------------------------------------------------

// Whether a file is an animation container a reader can use: it exists, begins with the
// magic, its first and last records are whole, the end marker stands where it belongs and
// the frame count is above 0.
bool ContainerSound(std::string_view name);
// Why `name` cannot serve as a container, as the end of a sentence about it: "cannot be
// read: " and the system's reason when it cannot be opened, "is no animation container"
// when its bytes are not one; the empty text when it is sound.
std::string ContainerRefusal(std::string_view name);
// The same of a container held in memory.
bool ContainerSound(std::span<const std::uint8_t> container);

// The tile containers of an animation: one per cell of the 4 x 3 grid, named "t00" to "t11"
// (without extension) in the animation's directory.
inline constexpr int kTileCount = 12;
std::string TileBase(std::string_view directory, int cell);

// Whether all 12 tile containers of an animation's directory are sound.
bool TilesSound(std::string_view directory);

// ---- Player slots -----------------------------------------------------------------------

inline constexpr int kSlotCount = 13;
// A position that means "centre on the screen"; the first frame shown resolves it.
inline constexpr int CENTER = -5000;

// Opens a container in a slot at (x, y), loads its palette into the slot and the colour
// table and shows frame 1. A name without "." gets ".zat". 1 opened; 0 not a container
// (a missing file is not created).
int PlayerOpen(int slot, int x, int y, const std::string& name);
// The next frame; after the last one (or at a broken record) the container starts again.
void PlayerNext(int slot);
// Walks to frame `target` one record at a time and shows it; a walk stops at either end of
// the container or at a broken record and shows the frame it stands at.
void PlayerSeek(int slot, int target);
// Sets the position (CENTER allowed) and shows the current frame there.
void PlayerMove(int slot, int x, int y);
void PlayerClose(int slot);
// For tests: every slot closed, as a new process finds them.
void ResetForTesting();
int PlayerFrame(int slot);
// The count field clamped to 0 to 32,767.
int PlayerFrameCount(int slot);
int PlayerX(int slot);
int PlayerY(int slot);

// The steps the operations above are made of.
// Shows the frame whose record starts at the file position; at the end marker or a broken
// record the container starts again.
void PlayerShow(int slot);
// Shows the current frame again.
void PlayerRedraw(int slot);
// Closes and reopens the slot's container: colour table loaded again, frame 1 shown.
void PlayerRestart(int slot);

// ---- Further operations -----------------------------------------------------------------

// Plays a whole container at (x, y), each frame held at least `delay` seconds, `repeats`
// times (0 or below: for ever). CENTER positions are resolved by the first frame and handed
// back; `repeats` is counted down; ".zat" is appended to a name without ".".
void PlayContainer(int& x, int& y, double delay, int& repeats, std::string& name);
// Steps one frame back; from frame 1 to the last frame.
void PlayerBack(int slot);
int PlayerWidth(int slot);
int PlayerHeight(int slot);
int CenterValue();
// Saves the whole screen into "dlnzattd.dat": 1 saved, 0 not created, -1 refused.
int SaveScreen();
// Draws the saved screen at (0, 0) and removes the file; the colour table stays.
void RestoreScreen();

// ---- File helpers ---------------------------------------------------------------------

// The platform's file number, closed again when the routine that opened it leaves.
using platform::FileNumber;

// The file layer's, which the library's own routines use as theirs.
using platform::ReadAt;
using platform::TakeFreeFile;

}  // namespace zat2
