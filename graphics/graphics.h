// The graphics layer: 256-colour screen modes and the colour table with its fades and
// blends; rectangles and text drawn with a raster operation; PCX pictures saved from, drawn
// onto and inspected for the screen. Integer arguments (coordinates, colours, counts) are
// whole numbers from -32,768 to 32,767; results are plain codes that no caller needs to
// test.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace graphics {

// 256 red-green-blue triples, entry 0 first. 6-bit components (0 to 63) when exchanged with
// the colour table, 8-bit (0 to 255) when taken from a PCX file or a container.
using Palette768 = std::array<std::uint8_t, 768>;

// Raster operation of drawing: 0 draws nothing, 1 sets, 2 exclusive-ors, 3 ors, any other
// value ands.
using DrawMode = int;
inline constexpr DrawMode kDrawNothing = 0;
inline constexpr DrawMode kDrawSet = 1;
inline constexpr DrawMode kDrawXor = 2;
inline constexpr DrawMode kDrawOr = 3;

// ---- Screen modes and colour table ------------------------------------------------------

// Identifies the adapter once; later calls return the first answer. 0: no usable adapter,
// 1: VGA, 2: VGA with the 640 x 480 x 256 mode.
int DetectAdapter();
int SetMode320x200();  // 1
int SetMode640x480();  // 1 set; 0 the mode is not available (nothing changed)
int SetTextMode();     // 1
void ScreenOff();
void ScreenOn();

// Entries first to last, 6-bit values unscaled. 0 for an invalid range.
int GetPalette(Palette768& palette, int first, int last);
int SetPalette(const Palette768& palette, int first, int last);
// Fades from one palette to another in ceil(256 / speed) steps, each written after the
// retrace. 0 for an invalid range or a speed outside 1 to 128.
int FadePalette(const Palette768& from, const Palette768& to, int first, int last, int speed);
// Sets the blend of A and B with B's weight k in 256ths. 0 for an invalid range or a k
// outside 0 to 256.
int StepPalette(const Palette768& a, const Palette768& b, int first, int last, int k);

int FillScreen(int colour);  // 1
int GetMaxX();
int GetMaxY();

// ---- Drawing, text and PCX pictures -----------------------------------------------------

// The outline of a rectangle with inclusive corners in any order, each pixel drawn once.
void DrawRect(DrawMode mode, int colour, int x1, int y1, int x2, int y2);
// Text in the 8 x 14 font on an 8-pixel pitch, each cell's background included. 0 for an
// empty text, else 1.
int DrawText(DrawMode mode, int ink, int background, std::string_view text, int x, int y);
// 1 written; 0 the file cannot be created; -1 invalid rectangle (no file).
int SavePcx(int x1, int y1, int x2, int y2, std::string_view fileName);
// As above; when the result is 0, `error` says why the file could not be created.
int SavePcx(int x1, int y1, int x2, int y2, std::string_view fileName, std::error_code& error);
// 1 drawn; 0 the file cannot be opened; -1 not a version-5 PCX file; -2 not run-length encoded.
int ShowPcx(DrawMode mode, int x, int y, std::string_view fileName);
// 1; 0, -1 and -2 as for ShowPcx; -3 no palette at the end of the file (width, height and
// colours are set all the same). The palette is copied as stored (8-bit values).
int ReadPcxInfo(std::string_view fileName, int& width, int& height, int& colours,
                Palette768& palette);

// A PCX picture held in memory: the bytes of its file are `body` and then `tail`. A
// container keeps one palette for all its frames, so a frame's picture is the bytes of its
// record followed by that palette, and nothing has to be copied to join them.
struct PcxBytes {
    std::span<const std::uint8_t> body;
    std::span<const std::uint8_t> tail;
};
// ShowPcx and ReadPcxInfo on a picture in memory: the same decoding and the same results
// as on a file holding those bytes (never 0, since there is nothing to open).
int ShowPcx(DrawMode mode, int x, int y, const PcxBytes& picture);
int ReadPcxInfo(const PcxBytes& picture, int& width, int& height, int& colours,
                Palette768& palette);
// Appends to `out` the bytes SavePcx would write for the rectangle: 1, or -1 for an invalid
// rectangle (nothing appended).
int EncodePcx(int x1, int y1, int x2, int y2, std::vector<std::uint8_t>& out);

// A copy of a rectangle of the screen, so that parts of it can be encoded away from the
// screen, on other threads, while the screen goes on changing.
struct ScreenCopy {
    std::vector<std::uint8_t> pixels;  // width x height, row after row
    int left = 0, top = 0, width = 0, height = 0;
    int screenWidth = 0, screenHeight = 0;  // the mode's size, which the PCX header records
};
// Copies the rectangle from the screen into `copy` (reusing its storage): false, and the
// copy left empty, for a rectangle EncodePcx would refuse.
bool CopyScreen(int x1, int y1, int x2, int y2, ScreenCopy& copy);
// Appends to `out` what EncodePcx would give for the rectangle (screen coordinates, inside
// the copy) up to and including the colour table's marker, but not the colour table: the
// header and the encoded rows. Reads nothing but `copy`, so it may run on any thread.
// -1 (nothing appended) for a rectangle not inside the copy.
int EncodePcxFrame(const ScreenCopy& copy, int x1, int y1, int x2, int y2,
                   std::vector<std::uint8_t>& out);

}  // namespace graphics
