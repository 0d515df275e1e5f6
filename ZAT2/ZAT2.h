// The animation container library: the container format and its packer, the reader rules
// every reader of a container follows, the 13 player slots that show one frame per call,
// the further operations (whole-container playback, a step back, frame sizes, a saved
// screen), and the file helpers its users share. Positions, frame numbers and counts are
// whole numbers from -32,768 to 32,767 (16 bits) unless said otherwise; results are plain
// codes that callers need not test.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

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

// Reading forwards from a record's start: its length L (> 0) when the whole record lies
// inside the file and its two length fields agree; 0 when the field reads as 0 (the end
// marker); -1 for a broken record.
std::int64_t RecordLength(int file, std::int64_t start);

// Reading backwards from the end of a record: where that record starts, or -1 when `end`
// is the end of the palette (no record before it) or the record there is broken.
std::int64_t RecordBefore(int file, std::int64_t end);

// Where the last record starts, found from the end of the file; -1 when the end marker is
// not where it belongs or the last record is broken.
std::int64_t LastRecord(int file);

// The count field at the end of the file, or -1 when the file is shorter than it.
std::int64_t CountField(int file);

// ---- Player slots -----------------------------------------------------------------------

inline constexpr int kSlotCount = 13;
// A position that means "centre on the screen"; the first frame shown resolves it.
inline constexpr int CENTER = -5000;
// The scratch file every frame passes through on its way to the screen.
inline constexpr std::string_view kFrameScratch = "zatframe.pcx";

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

// A file number that is closed again when the routine that opened it leaves. On the way
// out of a fatal error or of a window closed mid-frame, a file being written anew is
// dropped instead of put in place half written.
class FileNumber {
  public:
    explicit FileNumber(int number) : number_(number), unwinding_(std::uncaught_exceptions()) {}
    ~FileNumber();
    FileNumber(const FileNumber&) = delete;
    FileNumber& operator=(const FileNumber&) = delete;

    int get() const { return number_; }
    // Closes the file now; a file written anew is put in place, and the result tells why
    // it could not be.
    std::error_code Close();
    // Closes the file now; a file written anew is dropped and what it replaces stays.
    void Discard();

  private:
    int number_ = 0;
    int unwinding_ = 0;
};

// Reads bytes.size() bytes at `offset` (from 0); false when the file ends before them.
bool ReadAt(int file, std::int64_t offset, std::span<std::uint8_t> bytes);

// Ends the program through the fatal path when a free file number cannot be had.
int TakeFreeFile(std::string_view forName);

}  // namespace zat2
