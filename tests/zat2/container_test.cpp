// The container as the packer writes it and as the reader rules walk it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/testing/faults.h"
#include "tests/zat2/zat2_fixture.h"

namespace {

using namespace zat2test;

// A frame file of `size` bytes: `size` - 768 frame bytes (varied, so a copy from the wrong
// place shows) followed by the palette.
Bytes FrameFile(std::size_t size, int seed, const Palette768& palette) {
    Bytes b(size - 768);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = std::uint8_t((i * 31 + std::size_t(seed) * 7) & 0xFF);
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

Bytes WithoutPalette(const Bytes& file) {
    return Bytes(file.begin(), file.end() - 768);
}

class PackerTest : public DisplayTest {};

TEST(FieldValueTest, ReadsTheNumberAFieldBeginsWith) {
    const struct {
        const char* field;
        std::int64_t value;
    } cases[] = {
        {"2232   ", 2232}, {"   12  ", 12},      {"0000012", 12}, {"00000003", 3}, {"<ENDZAT", 0},
        {"0      ", 0},    {"       ", 0},       {"-5     ", 0},  {"+5     ", 0},  {"12a4   ", 12},
        {"1 2    ", 12},   {"9999999", 9999999}, {"", 0},
    };
    for (const auto& c : cases) {
        const Bytes b = Text(c.field);
        EXPECT_EQ(zat2::FieldValue(b), c.value) << '"' << c.field << '"';
    }
}

TEST_F(PackerTest, ThreeFramesOf3000BytesMakeThe7527ByteContainer) {
    const Palette768 first = TestPalette(1);
    std::vector<Bytes> files = {FrameFile(3000, 1, first), FrameFile(3000, 2, TestPalette(2)),
                                FrameFile(3000, 3, TestPalette(3))};
    for (int k = 0; k < 3; ++k)
        Write("anim0000" + std::to_string(k + 1) + ".PCX", files[std::size_t(k)]);

    zat2::PackFrames("anim", 5);

    const Bytes c = Read("anim.ZAT");
    ASSERT_EQ(c.size(), 7527u);
    // Written out field by field: the palette is the first frame's, each record carries
    // 2232 in both fields, and the count is padded with zeros.
    EXPECT_EQ(
        c, Container({WithoutPalette(files[0]), WithoutPalette(files[1]), WithoutPalette(files[2])},
                     first));
    EXPECT_EQ(std::string(c.begin() + 774, c.begin() + 781), "2232   ");
    EXPECT_EQ(std::string(c.end() - 15, c.end()), "<ENDZAT00000003");
    // The packer leaves its input in place.
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(Exists("anim0000" + std::to_string(k) + ".PCX"));
}

// The container bytes are the same whatever the frame's length, one far longer than a
// write batch included; a failed write, first or last, ends the run naming the container,
// and the container of the run before stays as it was.
TEST_F(PackerTest, FramesOfAnyLengthAndAFailedWriteLeaveTheOlderContainer) {
    for (const std::size_t length : {232u, 1000u, 1001u, 2232u, 700'000u}) {
        SCOPED_TRACE(length);
        const Bytes file = FrameFile(length + 768, 4, TestPalette(4));
        Write("p00001.PCX", file);
        zat2::PackFrames("p", 5);
        EXPECT_EQ(Read("p.ZAT"), Container({WithoutPalette(file)}, TestPalette(4)));

        int writes = 0;
        for (int failing = 1;; ++failing) {
            Write("p.ZAT", Text("the container before"));
            platform::InjectFault(platform::FaultKind::Write, failing);
            bool failed = false;
            try {
                zat2::PackFrames("p", 5);
            } catch (const platform::FatalError& e) {
                failed = true;
                EXPECT_NE(e.message.find("p.ZAT"), std::string::npos) << e.message;
            }
            platform::ClearFaults();
            if (!failed) break;
            writes = failing;
            EXPECT_EQ(platform::OpenFileCount(), 0);
            EXPECT_EQ(Read("p.ZAT"), Text("the container before"));
            EXPECT_EQ(Listing(), (std::vector<std::string>{"p.ZAT", "p00001.PCX"}));
        }
        // Writes are gathered: a small frame goes out in one, a long one in a few.
        EXPECT_GE(writes, 1);
        EXPECT_LE(writes, length > 300'000 ? 4 : 1);
        std::filesystem::remove(dir() / "p.ZAT");
    }
}
TEST_F(PackerTest, OneFrameGivesOneRecordAndCountOne) {
    const Bytes file = FrameFile(900, 5, TestPalette(5));
    Write("one1.PCX", file);
    zat2::PackFrames("one", 1);
    const Bytes c = Read("one.ZAT");
    EXPECT_EQ(c, Container({WithoutPalette(file)}, TestPalette(5)));
    EXPECT_EQ(std::string(c.end() - 8, c.end()), "00000001");
}

TEST_F(PackerTest, AGapEndsTheSequenceAndLeavesNoFileBehind) {
    std::vector<Bytes> files;
    for (int k = 1; k <= 5; ++k)
        files.push_back(FrameFile(800 + std::size_t(k), k, TestPalette(k)));
    for (int k : {1, 2, 4, 5})
        Write("gap0000" + std::to_string(k) + ".PCX", files[std::size_t(k - 1)]);

    zat2::PackFrames("gap", 5);

    EXPECT_EQ(Read("gap.ZAT"),
              Container({WithoutPalette(files[0]), WithoutPalette(files[1])}, TestPalette(1)));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"gap.ZAT", "gap00001.PCX", "gap00002.PCX",
                                                   "gap00004.PCX", "gap00005.PCX"}));
}

TEST_F(PackerTest, ALongerOldContainerIsReplacedCompletely) {
    Write("tile.zat", Bytes(20000, 'x'));
    const Bytes file = FrameFile(1500, 6, TestPalette(6));
    Write("tile00001.pcx", file);  // the tile cutter's lower-case names are the same files

    zat2::PackFrames("tile", 5);

    EXPECT_EQ(Read("tile.zat"), Container({WithoutPalette(file)}, TestPalette(6)));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"tile.zat", "tile00001.pcx"}));
}

TEST_F(PackerTest, FramesInADirectoryWithMoreDigits) {
    const Bytes a = FrameFile(1000, 7, TestPalette(7));
    const Bytes b = FrameFile(1100, 8, TestPalette(8));
    Write("FOO/t070000001.PCX", a);
    Write("FOO/t070000002.PCX", b);
    zat2::PackFrames("FOO\\t07", 7);
    EXPECT_EQ(Read("FOO/t07.ZAT"),
              Container({WithoutPalette(a), WithoutPalette(b)}, TestPalette(7)));
}

// Frame files the format cannot take. The rule of the packer: one shorter than 10 bytes
// ends the sequence and is deleted; one without room for a palette ends it and stays;
// without a usable frame 1 no container is written and an older one stays as it was.
TEST_F(PackerTest, ShortAndMissingFrameFiles) {
    const Bytes good1 = FrameFile(1000, 1, TestPalette(1));
    const Bytes good2 = FrameFile(1200, 2, TestPalette(2));
    const Bytes old = Text("an older container");
    const struct {
        const char* name;
        std::int64_t size1;  // -1: missing
        std::int64_t size3;
        int framesPacked;  // -1: no container written
        bool frame3Stays;
    } cases[] = {
        {"frame 3 of 5 bytes", 1000, 5, 2, false},     {"frame 3 of 9 bytes", 1000, 9, 2, false},
        {"frame 3 of 10 bytes", 1000, 10, 2, true},    {"frame 3 of 768 bytes", 1000, 768, 2, true},
        {"frame 3 of 769 bytes", 1000, 769, 3, true},  {"frame 1 missing", -1, 1000, -1, true},
        {"frame 1 of 768 bytes", 768, 1000, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        std::filesystem::create_directory(dir());
        Write("s.ZAT", old);
        if (c.size1 >= 0)
            Write("s00001.PCX", c.size1 == 1000 ? good1 : Bytes(std::size_t(c.size1), 1));
        Write("s00002.PCX", good2);
        const Bytes third = c.size3 > 768 ? FrameFile(std::size_t(c.size3), 3, TestPalette(3))
                                          : Bytes(std::size_t(c.size3), 3);
        Write("s00003.PCX", third);

        zat2::PackFrames("s", 5);

        if (c.framesPacked < 0) {
            EXPECT_EQ(Read("s.ZAT"), old);
        } else {
            std::vector<Bytes> frames = {WithoutPalette(good1), WithoutPalette(good2)};
            if (c.framesPacked == 3) frames.push_back(WithoutPalette(third));
            EXPECT_EQ(Read("s.ZAT"), Container(frames, TestPalette(1)));
        }
        EXPECT_EQ(Exists("s00003.PCX"), c.frame3Stays);
    }
}

// Forwards from offset 774 and backwards from the end marker, the reader rules find the
// same records.
TEST_F(PackerTest, ForwardAndBackwardWalksVisitTheSameRecords) {
    const std::vector<Bytes> frames = {Bytes(1, 'a'), Bytes(1000, 'b'), Bytes(5, 'c'),
                                       Bytes(2232, 'd'), Bytes(14, 'e')};
    Write("walk.zat", Container(frames, TestPalette(9)));
    const int file = platform::FreeFile();
    ASSERT_FALSE(platform::Open(file, "walk.zat", platform::OpenMode::BinaryRead));

    std::vector<std::int64_t> forward;
    std::int64_t at = zat2::kFirstRecord;
    for (std::int64_t length; (length = zat2::RecordLength(file, at)) > 0; at += length + 14)
        forward.push_back(at);
    EXPECT_EQ(zat2::RecordLength(file, at), 0);  // the end marker
    EXPECT_EQ(at, platform::Lof(file) - 15);

    std::vector<std::int64_t> backward;
    for (std::int64_t start = zat2::LastRecord(file); start >= 0;
         start = zat2::RecordBefore(file, start))
        backward.insert(backward.begin(), start);

    EXPECT_EQ(forward, RecordStarts(frames));
    EXPECT_EQ(backward, forward);
    EXPECT_EQ(zat2::CountField(file), 5);
    platform::Close(file);
}

}  // namespace
