// Screen modes, the screen state and the colour table with its fades and blends.
#include "graphics/screen.h"

#include <algorithm>
#include <array>

#include "graphics/graphics.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tests/support/test_support.h"

namespace {

using graphics::Palette768;

// Each test starts in 320 x 200 with the adapter already detected, then drives the graphics calls
// and checks them from the platform side: the DAC table, the pixel buffer, the retrace count and
// virtual time. The helpers build whole 768-byte tables, three components for each of 256 entries,
// so entry n starts at byte 3n.
class ScreenTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override {
        // Detection has to come before any test asks for 640 x 480, which returns 0 while no
        // adapter has been detected; 320 x 200 has no such need.
        graphics::DetectAdapter();
        graphics::SetMode320x200();
    }
    static Palette768 Filled(std::uint8_t v) {
        Palette768 p;
        p.fill(v);
        return p;
    }
    // Values stay within 0 to 63, and for the first 64 bytes the value equals the index, so a test
    // can read the result for input 42 straight from byte 42.
    static Palette768 Ramp() {
        Palette768 p;
        for (size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t(i % 64);
        return p;
    }
    Palette768 Table() {
        Palette768 p{};
        graphics::GetPalette(p, 0, 255);
        return p;
    }
    // Counts colour-table writes by the retraces they wait for (two each).
    long Retraces() const { return const_cast<ScreenTest*>(this)->backend().retraces(); }
};

TEST_F(ScreenTest, ModesSetTheScreenState) {
    struct Case {
        const char* what;
        int (*set)();
        int maxX, maxY, width, height;
        platform::VideoMode mode;
    };
    const Case cases[] = {
        {"320 x 200", graphics::SetMode320x200, 319, 199, 320, 200,
         platform::VideoMode::Graphics320x200},
        {"640 x 480", graphics::SetMode640x480, 639, 479, 640, 480,
         platform::VideoMode::Graphics640x480},
        {"text", graphics::SetTextMode, 0, 0, 0, 0, platform::VideoMode::Text80x25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.set(), 1);
        EXPECT_EQ(graphics::GetMaxX(), c.maxX);
        EXPECT_EQ(graphics::GetMaxY(), c.maxY);
        const auto& s = graphics::Screen();
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        // One byte per pixel: a row takes as many bytes as the mode is wide, and 0 in text mode.
        EXPECT_EQ(s.bytesPerRow, c.width);
        EXPECT_EQ(s.clipLeft, 0);
        EXPECT_EQ(s.clipTop, 0);
        EXPECT_EQ(s.clipRight, c.maxX);
        EXPECT_EQ(s.clipBottom, c.maxY);
        EXPECT_EQ(platform::CurrentVideoMode(), c.mode);
        EXPECT_EQ(platform::DacTable(), platform::DefaultPalette());
    }
}

TEST_F(ScreenTest, The640x480ModeNeedsAnAdapterThatHasIt) {
    struct Case {
        const char* what;
        platform::AdapterInfo adapter;
        bool detectFirst;
        // Expected result of DetectAdapter. The -1 in the last case is never compared, because
        // detectFirst is false there.
        int code;
    };
    const Case cases[] = {
        {"no 640 x 480 mode", {true, false, 1024}, true, 1},
        {"too little memory", {true, true, 256}, true, 1},
        {"no adapter", {false, false, 0}, true, 0},
        {"never detected", {true, true, 1024}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp has already detected an adapter and that answer is kept, so it must be dropped
        // before the new adapter info can count.
        graphics::ForgetAdapterForTesting();
        platform::SetAdapterInfo(c.adapter);
        if (c.detectFirst) {
            EXPECT_EQ(graphics::DetectAdapter(), c.code);
        }
        graphics::SetMode320x200();
        // Set after the 320 x 200 call, so that the mark can only be lost to the 640 x 480 attempt
        // that follows.
        platform::Pixels()[5] = 9;
        EXPECT_EQ(graphics::SetMode640x480(), 0);
        EXPECT_EQ(graphics::GetMaxX(), 319);
        EXPECT_EQ(graphics::GetMaxY(), 199);
        EXPECT_EQ(platform::Pixels()[5], 9);  // nothing changed
    }
}

TEST_F(ScreenTest, DetectAdapterKeepsItsFirstAnswer) {
    graphics::ForgetAdapterForTesting();
    EXPECT_EQ(graphics::DetectAdapter(), 2);
    // The info now describes no adapter, which a fresh detection would report as 0; the answer
    // stays 2 because the earlier one is reused.
    platform::SetAdapterInfo({false, false, 0});
    EXPECT_EQ(graphics::DetectAdapter(), 2);
}

TEST_F(ScreenTest, FadesTakeCeil256OverSpeedStepsAndEndOnTheTarget) {
    struct Case {
        int speed;
        int result;
        long writes;
    };
    // The write count is 256 / speed rounded up: 256 / 5 = 51.2 gives 52 and 256 / 3 = 85.3 gives
    // 86. Speeds outside 1 to 128 return 0 and write nothing.
    const Case cases[] = {{5, 1, 52}, {128, 1, 2}, {1, 1, 256}, {3, 1, 86},
                          {0, 0, 0},  {129, 0, 0}, {-5, 0, 0}};
    const Palette768 from = Ramp();
    const Palette768 to = Filled(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        graphics::SetPalette(from, 0, 255);
        // Taken after SetPalette, whose own two retraces would otherwise be counted as part of the
        // fade.
        const long before = Retraces();
        EXPECT_EQ(graphics::FadePalette(from, to, 0, 255, c.speed), c.result);
        EXPECT_EQ(Retraces() - before, 2 * c.writes);
        EXPECT_EQ(Table(), c.result ? to : from);
    }
}

TEST_F(ScreenTest, FadeStepsFollowTheFloorFormula) {
    // One component falling from 63 to 0 and one rising from 0 to 63, at speed 128: the
    // first step is k = 128, so 63 -> 0 shows 31 and 0 -> 63 shows 63 + floor(-63 / 2) = 31.
    Palette768 from = Filled(0), to = Filled(0);
    // Byte 0 is the first component of entry 0 and byte 3 that of entry 1, so the range 0 to 1
    // covers both.
    from[0] = 63;
    to[3] = 63;
    std::vector<std::pair<int, int>> seen;
    backend().SetWaitHook([&seen](platform::HeadlessBackend&, bool retrace) {
        if (retrace) seen.emplace_back(platform::DacTable()[0], platform::DacTable()[3]);
    });
    graphics::FadePalette(from, to, 0, 1, 128);
    // The hook holds a reference to a local, so it must be removed before the test returns; doing
    // it here also keeps later waits out of the list.
    backend().SetWaitHook(nullptr);
    // Four retraces: before each half of each of the two writes.
    ASSERT_EQ(seen.size(), 4u);
    // Index 2 is the wait before the second write's first half, the earliest moment when the whole
    // first step is in the table.
    EXPECT_EQ(seen[2], std::make_pair(31, 31));
    EXPECT_EQ(Table()[0], 0);
    EXPECT_EQ(Table()[3], 63);
}

TEST_F(ScreenTest, AColourTableWriteGoesInTwoHalvesEachAfterARetrace) {
    // At the second retrace the first 384 bytes (128 entries) are in, the rest not yet.
    int retraceCount = 0;
    platform::ColourTable between{};
    backend().SetWaitHook([&](platform::HeadlessBackend&, bool retrace) {
        if (retrace && ++retraceCount == 2) between = platform::DacTable();
    });
    graphics::SetPalette(Filled(63), 0, 255);
    backend().SetWaitHook(nullptr);
    EXPECT_EQ(retraceCount, 2);
    for (size_t i = 0; i < 768; ++i)
        ASSERT_EQ(between[i], i < 384 ? 63 : platform::DefaultPalette()[i]) << i;
    EXPECT_EQ(Table(), Filled(63));

    // An odd byte count puts the extra byte in the first half: 3 bytes go 2 + 1, the
    // entry being committed only once its third component arrives.
    Palette768 one = Filled(0);
    // Entry 10 occupies bytes 30 to 32.
    one[30] = 1;
    one[31] = 2;
    one[32] = 3;
    int entryTenAfterFirst = -1;
    retraceCount = 0;
    backend().SetWaitHook([&](platform::HeadlessBackend&, bool retrace) {
        if (retrace && ++retraceCount == 2) entryTenAfterFirst = platform::DacTable()[30];
    });
    graphics::SetPalette(one, 10, 10);
    backend().SetWaitHook(nullptr);
    EXPECT_EQ(entryTenAfterFirst, 63);  // still the white of the first write
    EXPECT_EQ(platform::DacTable()[30], 1);
    EXPECT_EQ(platform::DacTable()[32], 3);

    // How many of the components are in at the second retrace shows on the DAC only when
    // one more byte arrives then: with two already there, it completes entry 10 at once.
    std::array<std::uint8_t, 3> entryTenAfterProbe{};
    retraceCount = 0;
    backend().SetWaitHook([&](platform::HeadlessBackend&, bool retrace) {
        if (!retrace || ++retraceCount != 2) return;
        // The probe byte takes the place of the third component. Had only one component been in,
        // the 9 would have been the second and entry 10 would still read 1, 2, 3.
        platform::OutPort(platform::kDacData, 9);
        std::copy_n(platform::DacTable().begin() + 30, 3, entryTenAfterProbe.begin());
    });
    graphics::SetPalette(Filled(5), 10, 10);
    backend().SetWaitHook(nullptr);
    EXPECT_EQ(entryTenAfterProbe, (std::array<std::uint8_t, 3>{5, 5, 9}));
}

TEST_F(ScreenTest, OperationsOnARangeTouchOnlyThatRange) {
    const Palette768 before = Table();
    EXPECT_EQ(graphics::SetPalette(Filled(20), 16, 31), 1);
    Palette768 after = Table();
    for (int i = 0; i < 768; ++i) {
        // Entries 16 to 31 are bytes 16 * 3 = 48 up to 31 * 3 + 2 = 95.
        const bool inside = i >= 48 && i < 96;
        EXPECT_EQ(after[size_t(i)], inside ? 20 : before[size_t(i)]) << i;
    }
    Palette768 sink = Filled(99);
    EXPECT_EQ(graphics::GetPalette(sink, 1, 1), 1);
    // Bytes are stored at the entry's own offset, not packed from the start of the buffer: reading
    // entry 1 fills bytes 3 to 5 and leaves 2 and 6 at 99.
    EXPECT_EQ(sink[2], 99);
    EXPECT_EQ(sink[3], after[3]);
    EXPECT_EQ(sink[6], 99);
}

TEST_F(ScreenTest, InvalidRangesChangeNothing) {
    // In turn: first below 0, last above 255, first after last, and both ends past the table.
    const std::pair<int, int> ranges[] = {{-1, 5}, {0, 256}, {10, 9}, {256, 256}};
    for (auto [first, last] : ranges) {
        SCOPED_TRACE(first);
        Palette768 p = Filled(1);
        const long before = Retraces();
        EXPECT_EQ(graphics::GetPalette(p, first, last), 0);
        EXPECT_EQ(p, Filled(1));
        EXPECT_EQ(graphics::SetPalette(p, first, last), 0);
        EXPECT_EQ(graphics::FadePalette(p, p, first, last, 5), 0);
        EXPECT_EQ(graphics::StepPalette(p, p, first, last, 5), 0);
        // A rejected range must return before waiting, so even the retrace count stays put.
        EXPECT_EQ(Retraces(), before);
        EXPECT_EQ(platform::DacTable(), platform::DefaultPalette());
    }
}

TEST_F(ScreenTest, StepPaletteBlendsWithBsWeightIn256ths) {
    const Palette768 a = Ramp();
    const Palette768 black = Filled(0);
    struct Case {
        int k;
        int result;
    };
    for (Case c :
         {Case{0, 1}, Case{256, 1}, Case{250, 1}, Case{128, 1}, Case{257, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.k);
        // A uniform 5 is reloaded for each case, so a rejected k shows up as an untouched table.
        graphics::SetPalette(Filled(5), 0, 255);
        EXPECT_EQ(graphics::StepPalette(a, black, 0, 255, c.k), c.result);
        const Palette768 t = Table();
        for (size_t j = 0; j < 768; ++j) {
            int want = 5;
            if (c.result) want = c.k == 0 ? a[j] : c.k == 256 ? 0 : a[j] * (256 - c.k) / 256;
            ASSERT_EQ(t[j], want) << j;
        }
    }
    // k = 250 towards black leaves 0 for values up to 42 and 1 from 43.
    graphics::StepPalette(a, black, 0, 255, 250);
    // The weight left for a is 256 - 250 = 6: 42 * 6 = 252 falls short of 256 and gives 0, while
    // 43 * 6 = 258 gives 1.
    EXPECT_EQ(Table()[42], 0);
    EXPECT_EQ(Table()[43], 1);
    EXPECT_EQ(Table()[63], 1);
    // Between two non-black palettes: B + floor(A m / 256) - floor(B m / 256).
    Palette768 b = Filled(40);
    graphics::StepPalette(a, b, 0, 0, 100);
    // Byte 1 of the ramp is 1, and m = 256 - 100 = 156: 40 + 0 - 24 = 16.
    EXPECT_EQ(Table()[1], 40 + 1 * 156 / 256 - 40 * 156 / 256);
}

TEST_F(ScreenTest, AFiftyTwoStepFadeTakesVirtualTimeOnly) {
    // Lines the start up with a retrace, so that the measured time holds whole retrace periods and
    // no partial first one.
    platform::WaitVerticalRetrace();
    const double start = platform::Now();
    graphics::FadePalette(Filled(0), Ramp(), 0, 255, 5);
    // 52 writes of two retraces each make 104 waits, about 14.29 ms apiece on the virtual clock.
    EXPECT_NEAR(platform::Now() - start, 1.486, 0.0005);
}

TEST_F(ScreenTest, FillScreenCoversTheWholeMode) {
    EXPECT_EQ(graphics::FillScreen(0x1FE), 1);  // low 8 bits
    for (auto p : platform::Pixels()) ASSERT_EQ(p, 0xFE);
    graphics::SetMode640x480();
    graphics::FillScreen(3);
    EXPECT_EQ(platform::Pixels().size(), 640u * 480u);
    for (auto p : platform::Pixels()) ASSERT_EQ(p, 3);
    graphics::SetTextMode();
    // Text mode has width and height 0, yet the fill still reports 1.
    EXPECT_EQ(graphics::FillScreen(3), 1);
}

TEST_F(ScreenTest, ScreenOffBlanksWhileDrawingGoesOn) {
    graphics::FillScreen(15);
    graphics::ScreenOff();
    EXPECT_TRUE(platform::IsBlanked());
    graphics::FillScreen(4);
    // Opaque black, although the pixels now hold 4: blanking affects what is shown, not what is
    // stored.
    EXPECT_EQ(backend().Screenshot().argb[0], 0xFF000000u);
    graphics::ScreenOn();
    // The red of entry 4 rather than the colour of entry 15 shows that the fill made while blanked
    // was kept.
    EXPECT_EQ(backend().Screenshot().argb[0], 0xFFAA0000u);
}

}  // namespace
