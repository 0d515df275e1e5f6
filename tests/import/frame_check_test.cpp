// zat pack and zat info refuse frames the game cannot show and name what is wrong.
#include <functional>

#include "tests/import/import_fixture.h"

namespace importtest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The defaults describe a frame that pack and info both accept; each case changes one field, so a
// refusal can be traced to that field.
struct Pcx {
    int width = 8, height = 4;
    std::uint8_t version = 5, encoding = 1, bits = 8, planes = 1;
    bool marker = true;
    std::uint8_t paletteSeed = 1;
};

// The picture's bytes without the palette, rows stored byte by byte.
Bytes FrameBody(const Pcx& p) {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = p.version;
    b[2] = p.encoding;
    b[3] = p.bits;
    // The header stores the last column and row, not the size: width 8 is written as 7. Just the
    // low bytes are set, so sizes must stay within 256.
    b[8] = std::uint8_t(p.width - 1);
    b[10] = std::uint8_t(p.height - 1);
    b[65] = p.planes;
    // Bytes per row of one plane, again the low byte alone.
    b[66] = std::uint8_t(p.width);
    for (int i = 0; i < p.width * p.height * p.planes; ++i) {
        // 0xC1 is a run of one, so the next byte is taken as a value even when it is 0xC0 or more
        // and would otherwise read as a run length. The default frame takes 128 + 32 * 2 + 1 = 193
        // bytes.
        b.push_back(0xC1);
        b.push_back(std::uint8_t(i));
    }
    // Without the marker a zero takes its place, so the length stays the same and nothing but the
    // marker differs.
    b.push_back(p.marker ? 0x0C : 0x00);
    return b;
}

Bytes Palette(std::uint8_t seed) {
    Bytes b(768);
    // Products wrap at 256: with seed 3, byte 100 is 300 - 256 = 44, where seed 1 gives 100.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(i * seed);
    return b;
}

Bytes PcxFile(const Pcx& p) {
    Bytes b = FrameBody(p);
    const Bytes palette = Palette(p.paletteSeed);
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

// A length field is seven characters, digits first and then spaces: 193 becomes 193 and four
// spaces. A longer number would be cut, so n must stay below 10,000,000.
std::string Field(std::size_t n) {
    std::string t = std::to_string(n);
    t.resize(7, ' ');
    return t;
}

// Writes one shared palette, then each frame's body between two equal length fields, so a reader
// can step forwards or backwards. Two default frames give 6 + 768 + 2 * (7 + 193 + 7) + 15 = 1203
// bytes. The paletteSeed of a frame has no effect here.
Bytes ContainerOf(const std::vector<Pcx>& frames) {
    const std::string magic = "DLZATS";
    Bytes b(magic.begin(), magic.end());
    const Bytes palette = Palette(1);
    b.insert(b.end(), palette.begin(), palette.end());
    for (const Pcx& p : frames) {
        const Bytes body = FrameBody(p);
        const std::string f = Field(body.size());
        b.insert(b.end(), f.begin(), f.end());
        b.insert(b.end(), body.begin(), body.end());
        b.insert(b.end(), f.begin(), f.end());
    }
    std::string count = std::to_string(frames.size());
    // The count is padded to eight digits: 2 becomes 00000002.
    count.insert(0, 8 - count.size(), '0');
    const std::string end = "<ENDZAT" + count;
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

TEST_F(ImportTest, PackRefusesFramesTheGameCannotShowAndWarnsOfMixedOnes) {
    Pcx rgb;
    rgb.planes = 3;
    Pcx rgba;
    rgba.planes = 4;
    Pcx old;
    old.version = 3;
    Pcx raw;
    raw.encoding = 0;
    Pcx bare;
    bare.marker = false;
    Pcx ownPalette;
    ownPalette.paletteSeed = 3;
    Pcx wide;
    wide.width = 10;
    const struct {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        int code;
        std::string message;
    } cases[] = {
        {"24-bit", {{"CLIP00001.PCX", PcxFile(rgb)}}, 1, "CLIP00001.PCX is 24-bit;"},
        {"32-bit second frame",
         {{"CLIP00001.PCX", PcxFile({})}, {"CLIP00002.PCX", PcxFile(rgba)}},
         1,
         "CLIP00002.PCX is 32-bit;"},
        {"version 3", {{"CLIP00001.PCX", PcxFile(old)}}, 1, "is a version 3 PCX picture"},
        {"not run-length encoded",
         {{"CLIP00001.PCX", PcxFile(raw)}},
         1,
         "is not run-length encoded"},
        {"no palette marker",
         {{"CLIP00001.PCX", PcxFile(bare)}},
         1,
         "has no 256-colour palette at its end"},
        {"numbered from 0",
         {{"CLIP00000.PCX", PcxFile({})}, {"CLIP00002.PCX", PcxFile({})}},
         1,
         "CLIP00000.PCX is there, but frames are numbered from 1"},
        {"a palette of its own",
         {{"CLIP00001.PCX", PcxFile({})}, {"CLIP00002.PCX", PcxFile(ownPalette)}},
         0,
         "warning: 1 of the frames (CLIP00002.PCX the first) have a palette other than frame 1's"},
        {"another size",
         {{"CLIP00001.PCX", PcxFile({})}, {"CLIP00002.PCX", PcxFile(wide)}},
         0,
         "warning: 1 of the frames (CLIP00002.PCX the first) differ in size from frame 1 (8 x 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir d;
        for (const auto& [name, bytes] : c.files) testsupport::WriteBytes(d / name, bytes);
        // The argument is the frames' common prefix, without number or extension; the container is
        // named after it.
        const Outcome o = Zat({"pack", (d / "CLIP").string()});
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // A refusal must leave neither output text nor a container; a warning still packs.
        if (c.code != 0) {
            EXPECT_EQ(o.out, "");
            EXPECT_FALSE(fs::exists(d / "CLIP.ZAT"));
        } else {
            // Both cases that end with code 0 have two frames, so the count can be fixed here.
            EXPECT_NE(o.out.find("packed 2 frames"), std::string::npos) << o.out;
        }
    }
}

TEST_F(ImportTest, PackNeverPassesAnOlderContainerOffAsNew) {
    const testsupport::TempDir d;
    const Bytes older = ContainerOf({Pcx{}});
    testsupport::WriteBytes(d / "CLIP.ZAT", older);
    // Too long for a length field: the packer stops before it.
    Bytes huge = PcxFile({});
    // Less the 768 palette bytes, 10,000,000 remain: eight digits for a field of seven.
    huge.resize(10'000'768, 0);
    testsupport::WriteBytes(d / "CLIP00001.PCX", huge);
    const Outcome o = Zat({"pack", (d / "CLIP").string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out.find("packed"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("nothing was packed"), std::string::npos) << o.err;
    // Comparing the bytes, not just that the file exists, shows that the older container was
    // neither replaced nor cut short.
    EXPECT_EQ(testsupport::ReadBytes(d / "CLIP.ZAT"), older);
}

// Frames of mixed sizes, which pack lets through with a warning, count as damage here and end with
// code 1.
TEST_F(ImportTest, InfoCallsFramesTheGameCannotShowDamaged) {
    Pcx rgb;
    rgb.planes = 3;
    Pcx wide;
    wide.width = 10;
    const struct {
        const char* name;
        std::vector<Pcx> frames;
        int code;
        std::string message;
    } cases[] = {
        {"sound", {Pcx{}, Pcx{}}, 0, ""},
        {"a 24-bit frame", {Pcx{}, rgb}, 1, "damaged: frame 2 is 24-bit"},
        {"another size", {Pcx{}, wide}, 1, "damaged: frame 2 is 10 x 4, frame 1 8 x 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir d;
        testsupport::WriteBytes(d / "a.zat", ContainerOf(c.frames));
        const Outcome o = Zat({"info", (d / "a.zat").string()});
        EXPECT_EQ(o.code, c.code) << o.err;
        // An empty message needs its own branch: find would locate it in whatever text there is,
        // so a sound container with complaints would pass.
        if (c.message.empty())
            EXPECT_EQ(o.err, "");
        else
            EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
}

}  // namespace
}  // namespace importtest
