// The time grid both importers share: which output frames a source frame becomes, the
// frame cap and its note, and the placement of a source on the 4:3 output.
#include <gtest/gtest.h>

#include <vector>

#include "import/timeline.h"

namespace {

using zatimport::Fit;
using zatimport::Grid;
using zatimport::Place;
using zatimport::Settings;

Settings Grid10(double start = 0, double duration = -1, int cap = 600) {
    Settings s;
    s.fps = 10;
    s.start = start;
    s.duration = duration;
    s.frameCap = cap;
    return s;
}

// Source frames shown from each time in `times` until the next (the last until `end`): the
// output frames each becomes.
std::vector<int> Taken(Grid& grid, const std::vector<double>& times, double end) {
    std::vector<int> counts;
    for (std::size_t i = 0; i < times.size(); ++i)
        counts.push_back(grid.TakeUntil(i + 1 < times.size() ? times[i + 1] : end));
    return counts;
}

TEST(TimelineTest, EachGridTimeTakesTheSourceFrameOnScreenThen) {
    struct Case {
        const char* what;
        Settings settings;
        std::vector<double> times;
        double end;
        std::vector<int> counts;
        bool capped;
    };
    const Case cases[] = {
        // 25 fps: the grid's 0, 0.1 and 0.2 s take the frames shown from 0, 0.08 and 0.20 s.
        {"25 fps source", Grid10(), {0, 0.04, 0.08, 0.12, 0.16, 0.20, 0.24}, 0.28,
         {1, 0, 1, 0, 0, 1, 0}, false},
        {"slower than the grid repeats frames", Grid10(), {0, 0.25}, 0.5, {3, 2}, false},
        {"a frame ending on a grid time leaves it to the next", Grid10(), {0, 0.1, 0.2}, 0.3,
         {1, 1, 1}, false},
        {"start skips what is before it", Grid10(0.3), {0, 0.2, 0.35}, 0.5, {0, 1, 1}, false},
        {"duration limits the frames", Grid10(0, 0.25), {0, 0.1, 0.2, 0.3}, 0.4, {1, 1, 1, 0},
         false},
        {"the cap", Grid10(0, -1, 2), {0, 0.1, 0.2}, 0.3, {1, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid grid(c.settings);
        EXPECT_EQ(Taken(grid, c.times, c.end), c.counts);
        if (grid.Full()) grid.NoteBeyond();
        EXPECT_EQ(grid.Capped(), c.capped);
    }
}

TEST(TimelineTest, ExpectedFramesFollowTheDurationStartAndCap) {
    EXPECT_EQ(Grid(Grid10()).Expected(10.0), 100);
    EXPECT_EQ(Grid(Grid10()).Expected(0.05), 1);
    EXPECT_EQ(Grid(Grid10(2)).Expected(10.0), 80);
    EXPECT_EQ(Grid(Grid10()).Expected(120.0), 600);
    EXPECT_EQ(Grid(Grid10()).Expected(-1), 0);
}

TEST(TimelineTest, ASourceIsCroppedPaddedOrStretchedOntoTheOutput) {
    struct Case {
        int sw, sh;
        double pixelAspect;
        Fit fit;
        zatimport::Placement expected;
    };
    const Case cases[] = {
        {1280, 720, 1, Fit::Crop, {160, 0, 960, 720, 0, 0, 320, 200}},
        // Taller than wide: the crop keeps its top.
        {640, 960, 1, Fit::Crop, {0, 0, 640, 480, 0, 0, 320, 200}},
        {640, 600, 1, Fit::Crop, {0, 60, 640, 480, 0, 0, 320, 200}},
        {1280, 720, 1, Fit::Pad, {0, 0, 1280, 720, 0, 25, 320, 150}},
        {720, 960, 1, Fit::Pad, {0, 0, 720, 960, 70, 0, 180, 200}},
        {1280, 720, 1, Fit::Stretch, {0, 0, 1280, 720, 0, 0, 320, 200}},
        // Anamorphic: 720 x 576 pixels shown 16:9 are cropped to their 4:3 centre.
        {720, 576, 64.0 / 45.0, Fit::Crop, {90, 0, 540, 576, 0, 0, 320, 200}},
    };
    for (const Case& c : cases) {
        Settings s;
        s.fit = c.fit;
        const zatimport::Placement p = Place(c.sw, c.sh, c.pixelAspect, s);
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " fit " << int(c.fit));
        EXPECT_EQ(std::vector<int>({p.srcX, p.srcY, p.srcW, p.srcH, p.outX, p.outY, p.outW, p.outH}),
                  std::vector<int>({c.expected.srcX, c.expected.srcY, c.expected.srcW,
                                    c.expected.srcH, c.expected.outX, c.expected.outY,
                                    c.expected.outW, c.expected.outH}));
    }
}

}  // namespace
