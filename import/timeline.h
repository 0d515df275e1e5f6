// The rules that decide what an import takes from its sources, free of any decoder so that
// the desktop importer and the page's import decide alike: the output's time grid (frame k
// is the source frame on screen at start + k / fps, up to the frame cap) and where a source
// picture goes on the 4:3 output.
#pragma once

#include "import/import.h"

namespace zatimport {

// Where the source picture goes: the part of the source taken (x, y, w, h in source pixels)
// and the rectangle of the output it fills.
struct Placement {
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int outX = 0, outY = 0, outW = 0, outH = 0;
};

// A sw x sh source whose pixels are `pixelAspect` times as wide as high, fitted as
// `settings` asks.
Placement Place(int sw, int sh, double pixelAspect, const Settings& settings);

// The output's time grid and how many output frames each source frame becomes. A source
// frame comes on screen at some time and stays until the next one does: it becomes the
// output frames whose grid times fall in between.
class Grid {
  public:
    explicit Grid(const Settings& settings);

    int Limit() const { return limit_; }
    bool Full() const { return picked_ >= limit_; }
    int Picked() const { return picked_; }
    bool Capped() const { return capped_; }
    // The grid time of the next output frame, in seconds on the whole timeline.
    double NextTime() const { return TimeOf(picked_); }
    double TimeOf(int k) const;
    // The output frames for a source lasting `sourceSeconds`, 0 when unknown.
    int Expected(double sourceSeconds) const;
    // The frame on screen since an earlier time stays there until `end`: the output frames it
    // becomes (none when the next grid time is not before `end`).
    int TakeUntil(double end);
    // A source frame the grid has no room for: the source went on past the cap.
    void NoteBeyond();

  private:
    double start_, fps_;
    int frameCap_;
    int limit_ = 0;
    int picked_ = 0;
    bool capped_ = false;
};

// How long a still picture is shown: one output frame when it is the only input, the
// slideshow's hold among several.
double StillSeconds(const Settings& settings, std::size_t inputs);

// How much a result is dithered when the dithering is not asked for: fully when every input
// was one still picture (a still or a slideshow), not at all when anything moves.
double DefaultDither(bool stills);

// Whether the crop keeps the top of the source rather than its middle: a picture taller
// than wide has the heads and faces at its top.
bool KeepsTop(int sw, int sh, double pixelAspect, const Settings& settings);

}  // namespace zatimport
