// PCX pictures through the files: the bytes SavePcx writes, what ShowPcx draws from good and
// damaged files, and what ReadPcxInfo reports.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/testing/faults.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using graphics::Palette768;

// Fills the screen before a draw, so that a pixel written by mistake shows. The made-up pictures
// of the damaged-file and split-count tests draw no pixel of this value.
constexpr std::uint8_t kUntouched = 0xEE;

// A PCX header written field by field at the offsets of the PCX format, so that the tests do
// not lean on the encoder's own header code.
Bytes Header(int xmin, int ymin, int xmax, int ymax, int bytesPerRow, int hres = 320,
             int vres = 200, int version = 5, int encoding = 1, int bitsPerPixel = 8) {
    Bytes h(128, 0);
    // Stores a 16-bit field low byte first: 320 becomes 40h, 01h. Larger values lose their upper
    // bits, so 65535 is the highest that a case can put into a field.
    auto word = [&h](size_t at, int v) {
        h[at] = std::uint8_t(v & 0xFF);
        h[at + 1] = std::uint8_t((v >> 8) & 0xFF);
    };
    h[0] = 0x0A;
    h[1] = std::uint8_t(version);
    h[2] = std::uint8_t(encoding);
    h[3] = std::uint8_t(bitsPerPixel);
    word(4, xmin);
    word(6, ymin);
    word(8, xmax);
    word(10, ymax);
    word(12, hres);
    word(14, vres);
    h[65] = 1;
    word(66, bytesPerRow);
    word(68, 1);
    return h;
}

// Joins the parts in the order given. The cases build whole files with it: header, encoded rows,
// marker, palette.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Repeat(std::uint8_t value, size_t n) {
    // Parentheses matter here: with braces the two arguments would be taken as a list of elements,
    // not as a count and a value.
    return Bytes(n, value);
}

// A colour table of 6-bit values with every entry different from its neighbours.
Palette768 TestTable() {
    Palette768 p;
    // The same component of the next entry is 22 higher, modulo 64: entry 0 is 0, 7, 14 and entry
    // 1 is 22, 29, 36. The remainder keeps every value in 6 bits, so that Trailer's times 4 cannot
    // overflow a byte.
    for (size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t((i * 7 + i / 3) % 64);
    return p;
}

// The trailer SavePcx must write for a colour table: 0Ch and every component times 4.
Bytes Trailer(const Palette768& table) {
    // The marker and 768 components make 769 bytes, the length by which the tests below cut the
    // trailer off the end of a file.
    Bytes t{0x0C};
    for (std::uint8_t v : table) t.push_back(std::uint8_t(v * 4));
    return t;
}

// Where a picture in memory is split between its body and its tail: nowhere (all body, all
// tail), after one byte, in the middle, and one byte and a palette's length before the end.
std::vector<std::size_t> Splits(std::size_t size) {
    // For very small files some splits coincide, and an empty one gives 0 four times; the repeats
    // only run the same check again.
    std::vector<std::size_t> splits = {0, size, std::min<std::size_t>(1, size), size / 2};
    if (size >= 1) splits.push_back(size - 1);
    // With a trailer at the end, this split leaves the 0Ch marker as the last byte of the body and
    // puts the palette alone into the tail, so a reader has to look in both parts.
    if (size >= 768) splits.push_back(size - 768);
    return splits;
}

// The result only refers to `bytes`, so the vector must outlive it, and `split` must not be
// greater than its size. Both parts together are the file, with no byte twice or left out.
graphics::PcxBytes InMemory(const Bytes& bytes, std::size_t split) {
    const std::span<const std::uint8_t> all(bytes);
    return graphics::PcxBytes{all.first(split), all.subspan(split)};
}

// Every test starts in 320 x 200 and may change the mode. The screen helpers therefore ask the
// platform for its size at each call and keep no pointer. File names given to the graphics calls
// are looked up in dir(), where File, Write and Exists work directly.
class PcxTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override {
        graphics::DetectAdapter();
        graphics::SetMode320x200();
    }

    static std::span<std::uint8_t> Screen() { return platform::Pixels(); }
    static int Stride() { return platform::PixelWidth(); }
    static std::uint8_t& At(int x, int y) { return Screen()[size_t(y * Stride() + x)]; }
    static void Fill(std::uint8_t v) { std::fill(Screen().begin(), Screen().end(), v); }
    // The same seed gives the same pixels again for the same screen size, so a test can choose two
    // different pictures by two seeds.
    static void Scramble(unsigned seed) {
        std::mt19937 gen(seed);
        for (auto& p : Screen()) p = std::uint8_t(gen());
    }
    static Bytes Snapshot() { return Bytes(Screen().begin(), Screen().end()); }

    Bytes File(const std::string& name) const { return testsupport::ReadBytes(dir() / name); }
    void Write(const std::string& name, const Bytes& bytes) const {
        testsupport::WriteBytes(dir() / name, bytes);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir() / name); }
    // Counts whatever is in the directory, under any name, so it also notices a temporary file
    // left behind, which Exists with a fixed name would miss.
    size_t EntriesInDir() const {
        return size_t(std::distance(std::filesystem::directory_iterator(dir()), {}));
    }
};

// ---- SavePcx ------------------------------------------------------------------------------

TEST_F(PcxTest, SavePcxEncodesEachCaseByteForByte) {
    // Each picture is two equal rows of `row` at the top left; the file must be exactly the
    // header, the two encoded rows, 0Ch and the colour table times 4.
    struct Case {
        const char* what;
        Bytes row;
        Bytes encoded;
    };
    // A count byte is C0h plus the length, so 63 is the longest run and FFh its count. A run of 64
    // leaves one single: 7 is written as it is, but C5h would be read as a count and so becomes
    // C1h, C5h. The pad byte of an odd row is 0 and is encoded with the row, which is why {4, 0,
    // 0} ends in a run of three.
    const Case cases[] = {
        {"run of 2", {5, 5}, {0xC2, 5}},
        {"run of 63, then the pad byte", Repeat(7, 63), {0xFF, 7, 0}},
        {"run of 63 that takes in the pad byte", Repeat(0, 63), {0xFF, 0, 0}},
        {"run of 64: 63 and a single", Repeat(7, 64), {0xFF, 7, 7}},
        {"run of 67: 63 and 4, then the pad byte", Repeat(7, 67), {0xFF, 7, 0xC4, 7, 0}},
        {"run of 64 high bytes: single gets its count", Repeat(0xC5, 64), {0xFF, 0xC5, 0xC1, 0xC5}},
        {"singles below C0h as they are", {1, 2, 3, 0xBF}, {1, 2, 3, 0xBF}},
        {"singles at or above C0h", {0xC0, 0xFF, 0xC1, 0}, {0xC1, 0xC0, 0xC1, 0xFF, 0xC1, 0xC1, 0}},
        {"runs between singles", {9, 0xC0, 0xC0, 9, 9, 9, 1}, {9, 0xC2, 0xC0, 0xC3, 9, 1, 0}},
        {"odd width gets a pad byte", {1, 2, 3}, {1, 2, 3, 0}},
        {"the pad byte joins a run of its value", {4, 0, 0}, {4, 0xC3, 0}},
    };
    const Palette768 table = TestTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The surroundings are 33h and not 0, so a pad byte copied from the pixel to the right of
        // the picture would differ from the expected 0.
        Fill(0x33);
        graphics::SetPalette(table, 0, 255);
        const int width = int(c.row.size());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) At(x, y) = c.row[size_t(x)];
        ASSERT_EQ(graphics::SavePcx(0, 0, width - 1, 1, "case.pcx"), 1);
        // Rows are padded to an even number of bytes: 3 pixels take 4 bytes and 64 pixels take 64.
        // The header's width stays the true one.
        const int bytesPerRow = width + (width & 1);
        const Bytes file = File("case.pcx");
        // The size must be right before the file is cut at fixed distances from both ends. For the
        // run of 2 it is 128 + 2 * 2 + 769 = 901 bytes.
        ASSERT_EQ(file.size(), 128 + 2 * c.encoded.size() + 769);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), Header(0, 0, width - 1, 1, bytesPerRow));
        EXPECT_EQ(Bytes(file.begin() + 128, file.end() - 769), Cat({c.encoded, c.encoded}));
        EXPECT_EQ(Bytes(file.end() - 769, file.end()), Trailer(table));
    }
}

TEST_F(PcxTest, SavePcxStartsEveryRowAfresh) {
    // Row 0 ends inside a run of 9s and row 1 goes on with 9s: two runs, not one.
    const Bytes rows[] = {{1, 9, 9, 9}, {9, 9, 2, 2}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) At(10 + x, 20 + y) = rows[y][size_t(x)];
    ASSERT_EQ(graphics::SavePcx(10, 20, 13, 21, "rows.pcx"), 1);
    const Bytes file = File("rows.pcx");
    ASSERT_GE(file.size(), 128u + 769u);
    const Bytes data(file.begin() + 128, file.end() - 769);
    // A run carried across the row end would give C5h, 9 for all five 9s. Here row 0 ends with its
    // run of three and row 1 begins with its own run of two.
    EXPECT_EQ(data, (Bytes{1, 0xC3, 9, 0xC2, 9, 0xC2, 2}));
}

TEST_F(PcxTest, SavePcxHeadersFollowTheScreenMode) {
    struct Case {
        const char* what;
        int (*mode)();
        int width, height, hres, vres;
    };
    const Case cases[] = {
        {"tile in 320 x 200", graphics::SetMode320x200, 78, 65, 320, 200},
        {"tile in 640 x 480", graphics::SetMode640x480, 78, 65, 640, 480},
        {"whole 320 x 200 screen", graphics::SetMode320x200, 320, 200, 320, 200},
        {"320 x 200 in 640 x 480", graphics::SetMode640x480, 320, 200, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.mode(), 1);
        ASSERT_EQ(graphics::SavePcx(0, 0, c.width - 1, c.height - 1, "h.pcx"), 1);
        const Bytes file = File("h.pcx");
        ASSERT_GE(file.size(), 128u);
        // All the widths are even, so the bytes per row equal the width. The resolution fields
        // name the screen's size, not the picture's.
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 128),
                  Header(0, 0, c.width - 1, c.height - 1, c.width, c.hres, c.vres));
        // A freshly set mode is all colour 0: every row is runs of 63 and a remainder.
        EXPECT_EQ(file.size(),
                  128u + size_t(c.height) * (c.width / 63 * 2 + (c.width % 63 ? 2 : 0)) + 769u);
    }
}

TEST_F(PcxTest, SavePcxRefusesBadRectanglesAndCreatesNothing) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
    };
    // Both corners belong to the rectangle, so 319 and 199 are the last valid coordinates and 320
    // and 200 are one too far. A picture needs at least two pixels each way.
    const Case cases[] = {
        {"one pixel wide", 5, 5, 5, 50},     {"one pixel high", 5, 5, 50, 5},
        {"corners reversed", 50, 50, 5, 5},  {"left of the screen", -1, 0, 10, 10},
        {"above the screen", 0, -1, 10, 10}, {"right of the screen", 0, 0, 320, 10},
        {"below the screen", 0, 0, 10, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(graphics::SavePcx(c.x1, c.y1, c.x2, c.y2, "bad.pcx"), -1);
        EXPECT_FALSE(Exists("bad.pcx"));
    }
    // Text mode has no pixels to save, so even a rectangle that was good before is refused. The
    // count of entries covers all the refused calls together.
    graphics::SetTextMode();
    EXPECT_EQ(graphics::SavePcx(0, 0, 10, 10, "bad.pcx"), -1);
    EXPECT_EQ(EntriesInDir(), 0u);
}

// The copy-based encoder gives EncodePcx's bytes without the colour table, whatever the
// screen does after the copy was taken; rectangles outside the copy are refused.
TEST_F(PcxTest, EncodePcxFrameFromACopyMatchesEncodePcx) {
    Scramble(5);
    // Row 20 gets runs of three equal pixels, which noise hardly ever has, so the case with the
    // short runs compares count bytes as well as singles.
    for (int x = 0; x < 320; ++x) At(x, 20) = std::uint8_t(x / 3);  // short runs
    graphics::ScreenCopy copy;
    // The copy spans columns 10 to 300 and rows 10 to 190, corners included. The rectangles
    // encoded from it below are still given in screen coordinates, not relative to the copy.
    ASSERT_TRUE(graphics::CopyScreen(10, 10, 300, 190, copy));
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"a tile", 12, 14, 89, 78},         {"an odd width", 11, 15, 50, 30},
        {"the whole copy", 10, 10, 300, 190}, {"the short runs", 20, 20, 200, 22},
    };
    std::vector<Bytes> expected;
    for (const Case& c : cases) {
        Bytes whole;
        ASSERT_EQ(graphics::EncodePcx(c.x1, c.y1, c.x2, c.y2, whole), 1) << c.what;
        // Only the 768 palette bytes are cut off. The 0Ch marker stays, so a frame ends with it
        // and the caller can append a palette directly.
        expected.push_back(Bytes(whole.begin(), whole.end() - 768));
    }
    Fill(0x77);  // the screen moves on; the copy does not
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The byte already in the vector must survive in front of the encoded data, so several
        // pieces can be collected in one vector.
        Bytes frame{0xAB};
        ASSERT_EQ(graphics::EncodePcxFrame(copy, c.x1, c.y1, c.x2, c.y2, frame), 1) << c.what;
        EXPECT_EQ(Bytes(frame.begin() + 1, frame.end()), expected[i]) << c.what;
        EXPECT_EQ(frame.front(), 0xAB) << c.what << ": appended, not replaced";
    }
    // The first four rectangles pass one edge of the copy by a single pixel although they lie on
    // the screen; the last is too narrow for a picture.
    const Case outside[] = {
        {"left of the copy", 9, 10, 50, 50}, {"right of the copy", 10, 10, 301, 50},
        {"above the copy", 10, 9, 50, 50},   {"below the copy", 10, 10, 50, 191},
        {"one pixel wide", 20, 20, 20, 50},
    };
    for (const Case& c : outside) {
        Bytes frame;
        EXPECT_EQ(graphics::EncodePcxFrame(copy, c.x1, c.y1, c.x2, c.y2, frame), -1) << c.what;
        EXPECT_TRUE(frame.empty()) << c.what;
    }
    graphics::SetTextMode();
    EXPECT_FALSE(graphics::CopyScreen(0, 0, 10, 10, copy)) << "no graphics mode";
    // The copy still held pixels from the successful call above, so a failed call must empty it
    // and not leave an old picture behind.
    EXPECT_TRUE(copy.pixels.empty());
}

TEST_F(PcxTest, SavePcxReplacesALongerFileWhole) {
    Write("old.pcx", Repeat(0x55, 100000));
    // The name differs from the existing file only in case and must reach that same file; a second
    // file would show in the count of entries below.
    ASSERT_EQ(graphics::SavePcx(0, 0, 9, 9, "OLD.PCX"), 1);
    const Bytes file = File("old.pcx");
    // Ten pixels of colour 0 are one run of two bytes, so the file has 128 + 20 + 769 = 917 bytes
    // and none of the old 100000 remain after them.
    EXPECT_EQ(file.size(), 128u + 10u * 2u + 769u);
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(PcxTest, SavePcxReturnsZeroWhenTheFileCannotBeCreated) {
    // A directory already has the name, so no file can be created under it. The next two names
    // fail through their path: one leads out of the directory, the other into a directory that
    // does not exist.
    std::filesystem::create_directory(dir() / "taken");
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "taken"), 0);
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "..\\outside.pcx"), 0);
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "nodir\\x.pcx"), 0);
    // The name full.pcx is a good one, so here only the injected fault makes the creation fail. It
    // returns 0 like the bad names and leaves nothing behind.
    platform::InjectFault(platform::FaultKind::Create, 1);
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "full.pcx"), 0);
    EXPECT_FALSE(Exists("full.pcx"));
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(PcxTest, SavePcxOverAReadOnlyFileFailsAsWritingItWould) {
    const Bytes old = Repeat(0x55, 1000);
    Write("ro.pcx", old);
    namespace fs = std::filesystem;
    fs::permissions(dir() / "ro.pcx",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The right to write the directory alone must not be enough.
    fs::permissions(dir(), fs::perms::all);
    // Permissions bind no superuser, so the save is tried by a plain user in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit on every path: returning would run the rest of the test
    // program a second time, and a normal exit would run its exit handlers.
    if (child == 0) {
        // The group is given up before the user, because after setuid the process would no longer
        // have the right to change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // A plain open for writing shows which error the system gives this user. Without O_TRUNC
        // it would leave the contents alone even if it succeeded.
        const int fd = ::open((dir() / "ro.pcx").c_str(), O_WRONLY | O_CREAT, 0644);
        const int wanted = fd < 0 ? errno : 0;
        std::error_code error;
        // The child reports 0 only if the plain open failed, the save returned 0 and both gave the
        // same error number. The parent sees nothing but this exit status.
        const int result = graphics::SavePcx(0, 0, 9, 9, "ro.pcx", error);
        ::_exit(wanted != 0 && result == 0 && error.value() == wanted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this is checked before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no plain user; 1: the save did not fail as a write";
    EXPECT_EQ(File("ro.pcx"), old);
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(PcxTest, AFailedWriteEndsTheProgramAndLeavesNoFile) {
    // Noise hardly shrinks: about a quarter of the pixels are C0h or above and take two bytes, so
    // the 64000 pixels become roughly 80000 bytes and one small write is not enough.
    Scramble(3);
    platform::InjectFault(platform::FaultKind::Write, 2);
    // Unlike a file that cannot be created, which gives the result 0, a write that fails halfway
    // throws. The file must be closed and removed on that way out too.
    EXPECT_THROW(graphics::SavePcx(0, 0, 319, 199, "frame.pcx"), platform::FatalError);
    EXPECT_EQ(platform::OpenFileCount(), 0);
    EXPECT_EQ(EntriesInDir(), 0u);
}

// ---- SavePcx and ShowPcx together ----------------------------------------------------------

TEST_F(PcxTest, ShowPcxDrawsWhatSavePcxSaved) {
    struct Case {
        const char* what;
        int (*mode)();
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"whole 320 x 200 screen", graphics::SetMode320x200, 0, 0, 319, 199},
        {"tile", graphics::SetMode320x200, 80, 67, 157, 131},
        {"odd width", graphics::SetMode320x200, 3, 4, 9, 8},
        {"whole 640 x 480 screen", graphics::SetMode640x480, 0, 0, 639, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.mode();
        Scramble(7);
        // Long runs too, so that counts are exercised as well as singles.
        for (int y = c.y1; y <= c.y2; y += 3)
            for (int x = c.x1; x <= c.x2; ++x) At(x, y) = std::uint8_t(x / 70);
        // The snapshot is taken after the runs were drawn, as they are part of the picture. In 320
        // x 200 a whole row has runs of 70 pixels, more than one count can hold.
        const Bytes before = Snapshot();
        ASSERT_EQ(graphics::SavePcx(c.x1, c.y1, c.x2, c.y2, "pic.pcx"), 1);
        Fill(kUntouched);
        ASSERT_EQ(graphics::ShowPcx(graphics::kDrawSet, c.x1, c.y1, "pic.pcx"), 1);
        // The whole screen is checked, not just the picture. For the odd width, columns 3 to 9,
        // this shows that the pad byte in the file is not drawn at column 10.
        for (int y = 0; y <= graphics::GetMaxY(); ++y)
            for (int x = 0; x <= graphics::GetMaxX(); ++x) {
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                const std::uint8_t want = inside ? before[size_t(y * Stride() + x)] : kUntouched;
                ASSERT_EQ(At(x, y), want) << "at " << x << ", " << y;
            }
    }
}

TEST_F(PcxTest, ShowPcxClipsToTheWindowAndCombinesByMode) {
    Scramble(11);
    // The picture lies at the top left of a full-screen snapshot, so its pixel (px, py) is at py *
    // 320 + px although it is only 100 pixels wide.
    const Bytes picture = Snapshot();
    ASSERT_EQ(graphics::SavePcx(0, 0, 99, 49, "p.pcx"), 1);
    struct Case {
        const char* what;
        graphics::DrawMode mode;
        int x, y;
    };
    const Case cases[] = {
        {"set, off the top left", graphics::kDrawSet, -30, -20},
        {"set, off the bottom right", graphics::kDrawSet, 260, 170},
        {"exclusive-or", graphics::kDrawXor, 5, 6},
        {"or", graphics::kDrawOr, 100, 100},
        {"and", 7, 17, 3},
        {"nothing", graphics::kDrawNothing, 0, 0},
        {"far outside", graphics::kDrawSet, 30000, -30000},
        {"at the ends of the int range", graphics::kDrawSet, -2147483647 - 1, 2147483647},
        {"at the other ends", graphics::kDrawSet, 2147483647, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scramble(12);
        const Bytes before = Snapshot();
        ASSERT_EQ(graphics::ShowPcx(c.mode, c.x, c.y, "p.pcx"), 1);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // The difference needs more than an int: with c.x at the lowest int, 0 - c.x is
                // 2147483648. For the first case, screen pixel (0, 0) shows picture pixel (30,
                // 20), so clipping must skip source rows and columns.
                const long long px = (long long)x - c.x, py = (long long)y - c.y;
                const std::uint8_t old = before[size_t(y * 320 + x)];
                std::uint8_t want = old;
                if (px >= 0 && px < 100 && py >= 0 && py < 50) {
                    const std::uint8_t pic = picture[size_t(py * 320 + px)];
                    // The expected value is worked out apart from the drawing code. Mode 17 falls
                    // into the default, as do all modes other than 0 to 3, and combines by and.
                    switch (c.mode) {
                        case 0:
                            want = old;
                            break;
                        case 1:
                            want = pic;
                            break;
                        case 2:
                            want = std::uint8_t(old ^ pic);
                            break;
                        case 3:
                            want = std::uint8_t(old | pic);
                            break;
                        default:
                            want = std::uint8_t(old & pic);
                            break;
                    }
                }
                ASSERT_EQ(At(x, y), want) << "at " << x << ", " << y;
            }
    }
}

TEST_F(PcxTest, ShowPcxLeavesTheColourTableAlone) {
    Scramble(5);
    // Saved before the table is changed, so the file carries the colours that were set earlier;
    // drawing it must not bring them back.
    ASSERT_EQ(graphics::SavePcx(0, 0, 63, 63, "p.pcx"), 1);
    const Palette768 table = TestTable();
    graphics::SetPalette(table, 0, 255);
    const platform::ColourTable before = platform::DacTable();
    ASSERT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, "p.pcx"), 1);
    EXPECT_EQ(platform::DacTable(), before);
}

// ---- Damaged and unusual files ---------------------------------------------------------------

// Rows of one value, encoded as runs of 63 and a remainder.
Bytes RunRows(std::uint8_t first, int rows, int bytesPerRow) {
    Bytes out;
    for (int r = 0; r < rows; ++r) {
        const auto v = std::uint8_t(first + r);
        // Each run is at most 63 long: 78 bytes become FFh, v, CFh, v. The value may be C0h or
        // above, since after a count it is read as a value.
        for (int left = bytesPerRow; left > 0; left -= 63) {
            out.push_back(std::uint8_t(0xC0 + std::min(left, 63)));
            out.push_back(v);
        }
    }
    return out;
}

// The pixels that RunRows gives with the same `first`, cut to the width that can be seen: rows of
// 65535 bytes are expected as 320 pixels.
std::vector<Bytes> RowsOf(std::uint8_t first, int rows, int width) {
    std::vector<Bytes> out;
    for (int r = 0; r < rows; ++r) out.push_back(Repeat(std::uint8_t(first + r), size_t(width)));
    return out;
}

TEST_F(PcxTest, ShowPcxDecidesEveryDamagedFile) {
    // Each file is drawn at (0, 0) on a screen of kUntouched; `rows` are the pixels expected
    // from the top-left corner on, row by row, and everything else must stay untouched.
    struct Case {
        const char* what;
        Bytes file;
        int code;
        std::vector<Bytes> rows;
    };
    // All the values are below C0h, so the bytes serve as encoded data and as pixels alike.
    const Bytes twoRows{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes notPcx = Header(0, 0, 3, 1, 4);
    notPcx[0] = 0x0B;
    // Code 1 means the header was accepted, even if the size is nothing or the data runs out;
    // whatever could be decoded is drawn. A run is cut at its row's end: of six 7s four are drawn
    // and the next row starts with the next byte. A count of C0h draws nothing, but its value is
    // still consumed. The version is judged before the encoding, so a file with both wrong gives
    // -1 and not -2.
    const Case cases[] = {
        {"a good file, for comparison",
         Cat({Header(0, 0, 3, 1, 4), twoRows}),
         1,
         {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"Xmax below Xmin", Cat({Header(10, 0, 5, 1, 4), twoRows}), 1, {}},
        {"width 0", Cat({Header(5, 0, 4, 1, 4), twoRows}), 1, {}},
        {"height 0", Cat({Header(0, 5, 3, 4, 4), twoRows}), 1, {}},
        {"width 65535 in rows of 65535 bytes",
         Cat({Header(0, 0, 65534, 1, 65535), RunRows(3, 2, 65535)}), 1, RowsOf(3, 2, 320)},
        {"width 65536 in rows of 4 bytes",
         Cat({Header(0, 0, 65535, 1, 4), twoRows}),
         1,
         {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"height 65535, three rows in the file", Cat({Header(0, 0, 3, 65534, 4), RunRows(1, 3, 4)}),
         1, RowsOf(1, 3, 4)},
        {"height 65536, rows past the bottom of the screen",
         Cat({Header(0, 0, 1, 65535, 2), RunRows(1, 250, 2)}), 1, RowsOf(1, 200, 2)},
        {"bytes per row 0", Cat({Header(0, 0, 3, 1, 0), twoRows}), 1, {}},
        {"bytes per row odd", Cat({Header(0, 0, 2, 1, 3), twoRows}), 1, {{1, 2, 3}, {4, 5, 6}}},
        {"bytes per row smaller than the width",
         Cat({Header(0, 0, 3, 2, 2), twoRows}),
         1,
         {{1, 2}, {3, 4}, {5, 6}}},
        {"bytes per row larger than the width",
         Cat({Header(0, 0, 1, 1, 4), twoRows}),
         1,
         {{1, 2}, {5, 6}}},
        {"a run that would pass the end of the row",
         Cat({Header(0, 0, 3, 1, 4), {0xC6, 7, 1, 2, 3, 4}}),
         1,
         {{7, 7, 7, 7}, {1, 2, 3, 4}}},
        {"a count byte of C0h",
         Cat({Header(0, 0, 3, 0, 4), {0xC0, 9, 1, 0xC0, 9, 2, 3, 4}}),
         1,
         {{1, 2, 3, 4}}},
        {"the file ends inside a row",
         Cat({Header(0, 0, 3, 2, 4), {1, 2, 3, 4, 5, 6}}),
         1,
         {{1, 2, 3, 4}, {5, 6}}},
        {"the file ends after a count byte",
         Cat({Header(0, 0, 3, 1, 4), {1, 2, 3, 4, 5, 0xC3}}),
         1,
         {{1, 2, 3, 4}, {5}}},
        {"the file ends with its header", Header(0, 0, 3, 1, 4), 1, {}},
        {"no palette at the end",
         Cat({Header(0, 0, 3, 1, 4), twoRows, Repeat(0x0B, 769)}),
         1,
         {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"bits per pixel and planes are not looked at",
         Cat({Header(0, 0, 3, 0, 4, 320, 200, 5, 1, 1), {1, 2, 3, 4}}),
         1,
         {{1, 2, 3, 4}}},
        {"shorter than its header", {0x0A, 5, 1, 8}, -1, {}},
        {"empty", {}, -1, {}},
        {"version 4", Cat({Header(0, 0, 3, 1, 4, 320, 200, 4), twoRows}), -1, {}},
        {"not a PCX file", Cat({notPcx, twoRows}), -1, {}},
        {"not run-length encoded", Cat({Header(0, 0, 3, 1, 4, 320, 200, 5, 0), twoRows}), -2, {}},
        {"wrong version and encoding",
         Cat({Header(0, 0, 3, 1, 4, 320, 200, 3, 0), twoRows}),
         -1,
         {}},
    };
    const auto expectDrawn = [](const Case& c) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Both sizes are compared before indexing, as the rows can be shorter than the
                // screen and may differ in length. For a refused file `rows` is empty, so every
                // pixel must be untouched.
                const bool drawn =
                    size_t(y) < c.rows.size() && size_t(x) < c.rows[size_t(y)].size();
                const std::uint8_t want = drawn ? c.rows[size_t(y)][size_t(x)] : kUntouched;
                ASSERT_EQ(At(x, y), want) << "at " << x << ", " << y;
            }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.pcx", c.file);
        Fill(kUntouched);
        // The result is only expected, not asserted, so the pixels and the open files are still
        // checked when the code is wrong.
        EXPECT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, "bad.pcx"), c.code);
        expectDrawn(c);
        EXPECT_EQ(platform::OpenFileCount(), 0);
        // The same bytes in memory, split anywhere between the body and the tail.
        for (const std::size_t split : Splits(c.file.size())) {
            SCOPED_TRACE("in memory, split at " + std::to_string(split));
            Fill(kUntouched);
            // The screen was filled again just before, so pixels from the file version or the
            // previous split cannot pass for drawn ones.
            EXPECT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, InMemory(c.file, split)), c.code);
            expectDrawn(c);
        }
    }
}

TEST_F(PcxTest, ShowPcxReadsCountsThatStraddleTheReadPieces) {
    // Whole-screen files made only of two-byte runs, their count bytes all at even offsets
    // or (after a first row of 319 bytes) all at odd ones: whatever even size the reads
    // have, one of the two files splits a count from its value at every piece boundary.
    for (const bool shifted : {false, true}) {
        SCOPED_TRACE(shifted ? "counts at odd offsets" : "counts at even offsets");
        Bytes data;
        std::vector<Bytes> rows;
        for (int y = 0; y < 200; ++y) {
            Bytes row;
            int x = 0;
            // One single at the front moves every later count to an odd offset. The header's 128
            // bytes are even and do not change this.
            if (shifted && y == 0) {
                data.push_back(0x11);
                row.push_back(0x11);
                x = 1;
            }
            for (; x < 320; x += 2) {
                // The remainder keeps values below C0h, so a decoder that lost its place would
                // take them for singles. Neighbouring runs differ by one, so a wrong length moves
                // visible pixels.
                const auto v = std::uint8_t((x / 2 + y) % 192);
                // In the shifted first row 319 pixels follow the single. 158 runs of two cover 316
                // of them and the last run takes the remaining three: 1 + 159 * 2 = 319 bytes.
                const int n = (320 - x == 3) ? 3 : 2;
                data.push_back(std::uint8_t(0xC0 + n));
                data.push_back(v);
                row.insert(row.end(), size_t(n), v);
                // Without this, x would go from 317 to 319, still inside the row, and one more run
                // would pass its end.
                if (n == 3) break;
            }
            rows.push_back(row);
        }
        Write("split.pcx", Cat({Header(0, 0, 319, 199, 320), data}));
        Fill(kUntouched);
        ASSERT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, "split.pcx"), 1);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(At(x, y), rows[size_t(y)][size_t(x)]) << "at " << x << ", " << y;
    }
}

TEST_F(PcxTest, ShowPcxOfAMissingFileReturnsZeroAndCreatesNothing) {
    Fill(kUntouched);
    EXPECT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, "missing.pcx"), 0);
    EXPECT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, "..\\missing.pcx"), 0);
    // Opening for reading must not create the file it looks for.
    EXPECT_EQ(EntriesInDir(), 0u);
    EXPECT_TRUE(std::all_of(Screen().begin(), Screen().end(),
                            [](std::uint8_t p) { return p == kUntouched; }));
}

// ---- ReadPcxInfo ---------------------------------------------------------------------------

TEST_F(PcxTest, ReadPcxInfoReportsSizeColoursAndPalette) {
    Bytes palette(768);
    // The values run from 5 to 255 and repeat after 251, not after a multiple of 3, so a palette
    // read from the wrong place differs. Some bytes are 0Ch themselves: only the position tells
    // the marker.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = std::uint8_t(255 - i % 251);
    const Bytes data = RunRows(1, 65, 78);
    const Bytes good = Cat({Header(0, 0, 77, 64, 78), data, {0x0C}, palette});
    struct Case {
        const char* what;
        Bytes file;
        int code;
        int width, height, colours;  // 0, 0, 0 when the outputs must stay as they were
    };
    // Sizes are Xmax - Xmin + 1 and so on: 87 - 10 + 1 = 78, and 5 - 10 + 1 = -4 is reported as it
    // is. Colours are 2 to the bits per pixel, with 0 for 200 bits. The marker must be exactly 769
    // bytes before the end and behind the header: 128 + 769 bytes are enough, while 128 + 767
    // would put it at offset 126.
    const Case cases[] = {
        {"a tile frame", good, 1, 78, 65, 256},
        {"Xmin and Ymin not 0", Cat({Header(10, 20, 87, 84, 78), data, {0x0C}, palette}), 1, 78, 65,
         256},
        {"Xmax below Xmin", Cat({Header(10, 0, 5, 0, 78), data, {0x0C}, palette}), 1, -4, 1, 256},
        {"4 bits per pixel",
         Cat({Header(0, 0, 77, 64, 78, 320, 200, 5, 1, 4), data, {0x0C}, palette}), 1, 78, 65, 16},
        {"200 bits per pixel",
         Cat({Header(0, 0, 77, 64, 78, 320, 200, 5, 1, 200), data, {0x0C}, palette}), 1, 78, 65, 0},
        {"no marker", Cat({Header(0, 0, 77, 64, 78), data, {0x0B}, palette}), -3, 78, 65, 256},
        {"the marker a byte early",
         Cat({Header(0, 0, 77, 64, 78), data, {0x0C}, Bytes(palette.begin() + 1, palette.end())}),
         -3, 78, 65, 256},
        {"the marker a byte late", Cat({good, {0}}), -3, 78, 65, 256},
        {"no pixel data at all", Cat({Header(0, 0, 77, 64, 78), {0x0C}, palette}), 1, 78, 65, 256},
        {"the trailer would overlap the header",
         Cat({Header(0, 0, 77, 64, 78), Bytes(palette.begin(), palette.begin() + 767)}), -3, 78, 65,
         256},
        {"header only", Header(0, 0, 77, 64, 78), -3, 78, 65, 256},
        {"shorter than its header", Bytes(good.begin(), good.begin() + 127), -1, 0, 0, 0},
        {"version 4", Cat({Header(0, 0, 77, 64, 78, 320, 200, 4), data, {0x0C}, palette}), -1, 0, 0,
         0},
        {"not run-length encoded",
         Cat({Header(0, 0, 77, 64, 78, 320, 200, 5, 0), data, {0x0C}, palette}), -2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("info.pcx", c.file);
        // No case expects -7, so an output that still holds it was not written. The palette's 5Ah
        // below serves the same purpose.
        int width = -7, height = -7, colours = -7;
        Palette768 got;
        got.fill(0x5A);
        EXPECT_EQ(graphics::ReadPcxInfo("INFO.PCX", width, height, colours, got), c.code);
        // Captures by reference, so the same checks serve the file and every split in memory after
        // the outputs were reset.
        const auto expectInfo = [&] {
            // With -3 the header was good and only the palette is missing, so the sizes and the
            // colour count are set while the palette stays as it was. The codes -1 and -2 leave
            // all the outputs alone.
            const bool outputsSet = c.code == 1 || c.code == -3;
            EXPECT_EQ(width, outputsSet ? c.width : -7);
            EXPECT_EQ(height, outputsSet ? c.height : -7);
            EXPECT_EQ(colours, outputsSet ? c.colours : -7);
            if (c.code == 1) {
                // The palette comes back as the file's own bytes, up to 255, and is not brought
                // down to 6 bits.
                EXPECT_TRUE(std::equal(got.begin(), got.end(), palette.begin()));
            } else {
                EXPECT_TRUE(
                    std::all_of(got.begin(), got.end(), [](std::uint8_t v) { return v == 0x5A; }));
            }
        };
        expectInfo();
        EXPECT_EQ(platform::OpenFileCount(), 0);
        for (const std::size_t split : Splits(c.file.size())) {
            SCOPED_TRACE("in memory, split at " + std::to_string(split));
            // Reset before each split; otherwise values left by the file version would hide an
            // output that this call does not set.
            width = height = colours = -7;
            got.fill(0x5A);
            EXPECT_EQ(graphics::ReadPcxInfo(InMemory(c.file, split), width, height, colours, got),
                      c.code);
            expectInfo();
        }
    }
    int width = -7, height = -7, colours = -7;
    Palette768 got{};
    EXPECT_EQ(graphics::ReadPcxInfo("missing.pcx", width, height, colours, got), 0);
    EXPECT_EQ(width, -7);
    // The one entry is info.pcx, which each case wrote over; asking for the missing file added
    // none.
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(PcxTest, ReadPcxInfoOfASavedFileGivesTheColourTableTimesFour) {
    const Palette768 table = TestTable();
    graphics::SetPalette(table, 0, 255);
    ASSERT_EQ(graphics::SavePcx(1, 1, 78, 65, "tile.pcx"), 1);
    int width = 0, height = 0, colours = 0;
    Palette768 got{};
    ASSERT_EQ(graphics::ReadPcxInfo("tile.pcx", width, height, colours, got), 1);
    EXPECT_EQ(width, 78);
    EXPECT_EQ(height, 65);
    EXPECT_EQ(colours, 256);
    // The factor comes from saving: a component of 63 is stored as 252, and reading does not
    // divide it again. The result is therefore not the table that was passed to SetPalette.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], table[i] * 4) << "byte " << i;
}

}  // namespace
