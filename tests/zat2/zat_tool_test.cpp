// The zat command line, run in-process on the headless backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "ZAT2/ZAT2.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/keyboard.h"
#include "tests/zat2/zat2_fixture.h"
#include "tools/zat/commands.h"
#include "tools/zat/escape_watch.h"

namespace {

using namespace zat2test;

// What one command left behind, with the two streams kept apart so that a test can check that a
// message went to the right one.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

class ZatToolTest : public DisplayTest {
  protected:
    // Calls the command line's own entry point with string streams in place of the real ones. No
    // process is started, so the test can look at the headless screen afterwards.
    ToolRun Zat(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = zattool::RunZat(args, out, err);
        return {code, out.str(), err.str()};
    }
    // Turns a name in the test's directory into the full path that a command gets as its argument.
    std::string P(const std::string& name) const { return (dir() / name).string(); }
};

TEST_F(ZatToolTest, PackThenUnpackThenPackGivesTheSameContainer) {
    // Each frame has its own width, 31 to 34, and its own palette, so a mixed-up order or a
    // palette taken from the wrong frame shows in the comparison below.
    for (int k = 1; k <= 4; ++k)
        Write("src/anim0000" + std::to_string(k) + ".PCX", PcxFile(30 + k, 20, k, TestPalette(k)));
    // Pack gets the common beginning of the frame names. It adds the five-digit number and ".PCX"
    // to find the frames, and ".ZAT" to name the container beside them.
    const ToolRun pack = Zat({"pack", P("src/anim")});
    ASSERT_EQ(pack.code, 0) << pack.err;
    EXPECT_NE(pack.out.find("packed 4 frames"), std::string::npos) << pack.out;
    const Bytes original = Read("src/anim.ZAT");

    const ToolRun unpack = Zat({"unpack", P("src/anim.ZAT"), P("out")});
    ASSERT_EQ(unpack.code, 0) << unpack.err;
    // Every frame comes out as a whole PCX file with the container palette.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(Read("out/anim0000" + std::to_string(k) + ".PCX"),
                  PcxFile(30 + k, 20, k, TestPalette(1)));
    // Unpack stops after the four packed frames.
    EXPECT_FALSE(Exists("out/anim00005.PCX"));

    // The unpacked frames already carry the palette of frame 1, so packing them again has to give
    // the same bytes and not just the same pictures.
    ASSERT_EQ(Zat({"pack", P("out/anim")}).code, 0);
    EXPECT_EQ(Read("out/anim.ZAT"), original);
}

TEST_F(ZatToolTest, InfoListsTheFramesOfASoundContainer) {
    Write("a.zat", PatternContainer(2, 78, 65, TestPalette(1)));
    const ToolRun r = Zat({"info", P("a.zat")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("2 frames"), std::string::npos) << r.out;
    // The expected length is that of the encoded frame alone. The offset 774 in the next check is
    // where the record begins, with its length field in front of those bytes.
    const std::int64_t length = std::int64_t(FrameBytes(78, 65, 1).size());
    EXPECT_NE(r.out.find("frame 1: 78 x 65, " + std::to_string(length) + " bytes at offset 774"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("frame 2: 78 x 65"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sound"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

// The same damaged containers the slots survive: info tells what is wrong, unpack and play
// refuse them and write nothing.
TEST_F(ZatToolTest, DamagedContainersAreReportedAndRefused) {
    // Maps the name of each damaged container to a piece of the message that info must print. An
    // empty text marks a container that counts as sound, which includes one without frames.
    const std::map<std::string, std::string> problems = {
        {"sound", ""},
        {"no frames", ""},
        {"length past the end", "frame 2 at offset"},
        {"zero field inside", "does not hold a length"},
        {"fields disagree", "disagree"},
        {"count too high", "count says 9 but there are 3"},
        {"count too low", "count says 1 but there are 3"},
        {"count not digits", "not 8 digits"},
        {"no end marker", "without the end marker"},
        {"cut in record 3", "frame 3 at offset"},
        {"cut in palette", "inside the palette"},
        {"magic only", "inside the palette"},
        {"empty file", "not a container"},
        {"frame 2 not a PCX", "not a run-length encoded PCX"},
        {"bytes after the count", "5 bytes follow"},
        {"record 1 broken", "frame 1 at offset 774"},
    };
    for (const auto& c : DamagedContainers()) {
        SCOPED_TRACE(c.name);
        // at() throws for a name that is not in the map, so a container added to the fixture needs
        // an entry here as well.
        const std::string& problem = problems.at(c.name);
        Write("d.zat", c.bytes);
        const ToolRun info = Zat({"info", P("d.zat")});
        // For the sound ones only the exit code of info is checked, and the refusals below are
        // skipped.
        if (problem.empty()) {
            EXPECT_EQ(info.code, 0) << info.err;
            continue;
        }
        EXPECT_EQ(info.code, 1);
        EXPECT_NE(info.err.find("damaged: "), std::string::npos) << info.err;
        EXPECT_NE(info.err.find(problem), std::string::npos) << info.err;

        const ToolRun unpack = Zat({"unpack", P("d.zat"), P("out")});
        EXPECT_EQ(unpack.code, 1);
        // Not even the folder may appear. It would also stay there for the following rounds and
        // make them fail.
        EXPECT_FALSE(Exists("out"));
        EXPECT_EQ(Zat({"play", P("d.zat"), "--repeat", "1"}).code, 1);
        // Neither reading nor refusing may change the container itself.
        EXPECT_EQ(Read("d.zat"), c.bytes);
    }
}

// A header whose window ends before it begins: its fields are printed as they stand, not
// as a size below zero.
TEST_F(ZatToolTest, InfoPrintsALyingWindowAsItStands) {
    struct Case {
        const char* what;
        // The cases use 4 for the x minimum and 6 for the y minimum.
        std::size_t field;  // offset of the little-endian word in the PCX header
        std::uint16_t value;
        const char* window;
    };
    const std::vector<Case> cases = {
        {"x min past x max", 4, 65535, "(65535, 0) to (77, 64)"},
        {"y min past y max", 6, 65, "(0, 65) to (77, 64)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = PatternContainer(2, 78, 65, TestPalette(1));
        // Frame 1's header follows its length field at offset 774.
        const std::size_t header = 774 + zat2::kFieldSize;
        // The low byte goes first: 65535 is written as FF FF and 65 as 41 00.
        b[header + c.field] = std::uint8_t(c.value & 0xFF);
        b[header + c.field + 1] = std::uint8_t(c.value >> 8);
        Write("w.zat", b);
        const ToolRun r = Zat({"info", P("w.zat")});
        EXPECT_EQ(r.code, 1);
        // Subtracting the fields as they stand would give a width of 77 - 65535 + 1 = -65457. This
        // check catches such a number in the listing.
        EXPECT_EQ(r.out.find(" x -"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("frame 1: damaged, its window runs from ") + c.window),
                  std::string::npos)
            << r.out;
        // The length fields are untouched, so info can still step over the broken frame and list
        // the next one.
        EXPECT_NE(r.out.find("frame 2: 78 x 65"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("damaged: frame 1 has no pixels"), std::string::npos) << r.err;
    }
}

// Checks no particular message, only that info comes back with an exit code that agrees with its
// error output, whatever the damage was.
TEST_F(ZatToolTest, InfoOnRandomDamageEndsWithAVerdict) {
    const Bytes sound = DamagedContainers().front().bytes;
    // The fixed seed makes the rounds repeat the same damage on each run with the same library, so
    // a failing round can be found again by its number.
    std::mt19937 random(7);
    auto pick = [&random](std::size_t n) {
        // Both ends of the distribution are included, hence n - 1. For that reason n must not be
        // 0.
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 200; ++round) {
        Bytes b = sound;
        // Rounds 2, 5, 8 and so on cut the file short, and the other two thirds overwrite one
        // byte.
        if (round % 3 == 2) {
            // The new size is between 0 and one less than the old, so at least one byte is lost
            // and the file may end up empty.
            b.resize(pick(b.size()));
        } else {
            // The text has 13 characters: ten digits, a space, "<" and a line feed. pick(13)
            // therefore never reaches the zero that ends the string. The digits can turn a length
            // or count field into another valid-looking number.
            b[pick(b.size())] = std::uint8_t("0123456789 <\x0A"[pick(13)]);
        }
        Write("r.zat", b);
        const ToolRun r = Zat({"info", P("r.zat")});
        // The chosen byte may be the one already there, or may lie in the pixels, so a sound
        // verdict is allowed. What must hold is 0 with no error output and 1 with some.
        EXPECT_EQ(r.code, r.err.empty() ? 0 : 1) << round << r.err;
    }
}

TEST_F(ZatToolTest, UnpackLeavesFilesInTheWayAlone) {
    Write("a.zat", PatternContainer(2, 20, 10, TestPalette(1)));
    Write("out/a00003.PCX", Text("mine"));  // would be packed as a third frame
    const ToolRun r = Zat({"unpack", P("a.zat"), P("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("a00003.PCX is in the way"), std::string::npos) << r.err;
    // The obstacle is the file after the last frame, yet frame 1 is missing too: unpack looks for
    // files in the way before it writes its first one.
    EXPECT_FALSE(Exists("out/a00001.PCX"));
    EXPECT_EQ(Read("out/a00003.PCX"), Text("mine"));
}

TEST_F(ZatToolTest, PackReportsWhatItCouldNotPack) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::vector<std::string> args;
        // A frame left out after the first is only a warning and the code stays 0. Without a
        // usable first frame there is no container and the code is 1.
        int code;
        std::string message;
    } cases[] = {
        {"no first frame", {}, {"pack", "f"}, 1, "no first frame f00001.PCX"},
        {"first frame without palette",
         {{"f00001.PCX", Bytes(500, 1)}},
         {"pack", "f"},
         1,
         "too short to carry a palette"},
        {"a frame too short after frame 1",
         {{"f001.PCX", PcxFile(8, 8, 1, TestPalette(1))}, {"f002.PCX", Bytes(500, 1)}},
         {"pack", "f", "3"},
         0,
         "warning: f002.PCX was not packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory, so frames of the case before cannot be found
        // by this one.
        std::filesystem::remove_all(dir());
        std::filesystem::create_directory(dir());
        for (const auto& [name, bytes] : c.files) Write(name, bytes);
        std::vector<std::string> args = c.args;
        // The tables hold bare names, as the directory is known only while the test runs. The name
        // is the second argument in all the cases.
        args[1] = P(args[1]);
        const ToolRun r = Zat(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(ZatToolTest, UsageErrorsGoToStandardErrorWithCode2) {
    // The third argument of pack is the number of digits in the frame names, so 0, 10 and "5x" are
    // refused. The rest are missing or surplus names, unknown options, and values that are no
    // proper delay or repeat count.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"pack"},
        {"pack", "a", "0"},
        {"pack", "a", "10"},
        {"pack", "a", "5x"},
        {"pack", "a", "5", "6"},
        {"info"},
        {"info", "a", "b"},
        {"unpack", "a"},
        {"play"},
        {"play", "a.zat", "--delay"},
        {"play", "a.zat", "--delay", "-1"},
        {"play", "a.zat", "--delay=nan"},
        {"play", "a.zat", "--repeat", "1.5"},
        {"play", "a.zat", "--speed", "2"},
        {"play", "a.zat", "b.zat"},
        {"pack", "-x", "a"},
        {"info", "--verbose", "a.zat"},
        {"unpack", "a.zat", "-f", "out"},
        {"unpack", "a.zat", "out", "--", "more"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolRun r = Zat(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("zat --help"), std::string::npos) << r.err;
    }
    // A name beginning with "-" is an option before "--" and a name after it.
    Write("-a.zat", PatternContainer(1, 8, 8, TestPalette(1)));
    // The name itself has to begin with "-", which a full path from P would prevent. So the
    // working directory is changed for these two runs and put back at once, since the whole
    // process shares it.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir());
    const ToolRun refused = Zat({"info", "-a.zat"});
    const ToolRun dashed = Zat({"info", "--", "-a.zat"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(dashed.code, 0) << dashed.err;
    // Play without a file is a usage error, but with --help the missing name does not matter and
    // the text goes to standard output.
    const ToolRun help = Zat({"play", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: zat"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST_F(ZatToolTest, UnpackingNoFramesSuggestsNoPackThatWouldFail) {
    // Builds a container without frames by hand: the magic, filler of value 9 up to where the
    // first record would begin, then the end marker and a count of eight zeros.
    Bytes empty(zat2::kMagic.begin(), zat2::kMagic.end());
    empty.resize(std::size_t(zat2::kFirstRecord), 9);
    const std::string trailer = std::string(zat2::kEndMarker) + "00000000";
    empty.insert(empty.end(), trailer.begin(), trailer.end());
    Write("none.zat", empty);
    const ToolRun r = Zat({"unpack", P("none.zat"), P("out")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("unpacked 0 frames"), std::string::npos) << r.out;
    // After unpacking frames the output may name the pack command that reverses it. With no frames
    // there is nothing to pack, so the hint must be absent.
    EXPECT_EQ(r.out.find("zat pack"), std::string::npos) << r.out;
    // What it would have suggested indeed fails.
    EXPECT_EQ(Zat({"pack", P("out/none")}).code, 1);
}

// On the headless backend play shows every pass centred in the mode that fits, and the
// container's own directory gains nothing (not even for a moment a file of its own name).
TEST_F(ZatToolTest, PlayCentresTheFramesInTheModeThatFits) {
    const struct {
        // maxX is the last column of the expected mode, and x and y are the frame's top left
        // corner. For 400 x 300 in 640 x 480 that is (640 - 400) / 2 = 120 and (480 - 300) / 2 =
        // 90. For 78 x 65 in 320 x 200 the exact half would be 121, but 120 is expected.
        int width, height, maxX, x, y;
    } cases[] = {{78, 65, 319, 120, 67}, {400, 300, 639, 120, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Write("user/anim.zat", PatternContainer(3, c.width, c.height, TestPalette(4)));
        // A file of the user's that a helper file of this name would overwrite. Its contents are
        // compared after the run.
        Write("user/zatframe.pcx", Text("the user's own file"));
        const auto before = Listing();
        const ToolRun r = Zat({"play", P("user/anim.zat"), "--delay", "0.05", "--repeat=2"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(graphics::GetMaxX(), c.maxX);
        // After the last pass frame 3 still stands on the screen, so mode, place and palette can
        // be checked once the command has returned.
        EXPECT_EQ(ShownFrame(c.x, c.y, c.width, c.height, 3), 3);
        EXPECT_EQ(CurrentTable(), ExpectedTable(TestPalette(4)));
        EXPECT_EQ(Listing(), before);
        EXPECT_EQ(Read("user/zatframe.pcx"), Text("the user's own file"));
    }
}

// A FIFO or a device where zat reads is refused at once: nothing waits on it or reads on
// for ever.
TEST_F(ZatToolTest, CommandsReadRegularFilesOnly) {
    ::alarm(60);  // a FIFO opened the usual way would block for ever
    ASSERT_EQ(::mkfifo((dir() / "fifo.zat").c_str(), 0666), 0);
    // /dev/zero can be opened but never ends, so reading it to the end would not return. The link
    // gives it an ordinary name.
    std::filesystem::create_symlink("/dev/zero", dir() / "zero.zat");
    Write("frames00001.PCX", PcxFile(30, 20, 1, TestPalette(1)));
    // A FIFO as the second frame is left out with a warning, while the one made next stands in
    // place of a first frame and makes pack fail.
    ASSERT_EQ(::mkfifo((dir() / "frames00002.PCX").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir() / "fifo00001.PCX").c_str(), 0666), 0);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string said;  // in the error output
    };
    const std::vector<Case> cases = {
        {{"info", P("fifo.zat")}, 1, "fifo.zat: cannot open: not a regular file"},
        {{"info", P("zero.zat")}, 1, "zero.zat: cannot open: not a regular file"},
        {{"unpack", P("fifo.zat"), P("out")}, 1, "not a regular file"},
        {{"play", P("zero.zat")}, 1, "not a regular file"},
        {{"pack", P("fifo")}, 1, "fifo00001.PCX is not a regular file"},
        {{"pack", P("frames")}, 0, "frames00002.PCX was not packed: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ToolRun r = Zat(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // The container has the size of one with a single 30 x 20 frame, so nothing of the FIFO went
    // into it.
    EXPECT_EQ(Read("frames.ZAT").size(), PatternContainer(1, 30, 20, TestPalette(1)).size());
    ::alarm(0);
}

// A path on the command line names the file the host's shell names: "\" is part of a
// name, not a folder's end.
TEST_F(ZatToolTest, PathsAreTakenAsTheHostWritesThem) {
    // A decoy: if "\" were turned into "/", info would open this file and report that it is no
    // container.
    Write("back/slash.zat", Text("not a container"));
    Write("back\\slash.zat", PatternContainer(2, 30, 20, TestPalette(1)));
    const ToolRun info = Zat({"info", P("back\\slash.zat")});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("2 frames"), std::string::npos) << info.out;

    Write("a\\b00001.PCX", PcxFile(30, 20, 1, TestPalette(1)));
    const ToolRun pack = Zat({"pack", P("a\\b")});
    EXPECT_EQ(pack.code, 0) << pack.err;
    EXPECT_TRUE(Exists("a\\b.ZAT"));
    // A folder "a" would show that pack had split the name at the backslash.
    EXPECT_FALSE(Exists("a"));
}

// However long play holds a frame, Esc or the window closed ends it at once.
TEST_F(ZatToolTest, PlayAnswersEscAndTheCloseAtOnceDuringALongFrame) {
    Write("anim.zat", PatternContainer(3, 78, 65, TestPalette(4)));
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Esc", [] { platform::PushKey("\x1B"); }},
        // What the window does when its close button is pressed.
        {"the close button", [] { platform::EndProgram(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Below zero means that the hook has not acted yet. Afterwards it holds the backend's time
        // of the act, which also keeps later calls of the hook from acting again.
        double actedAt = -1;
        const double start = backend().Now();
        backend().SetWaitHook([&](platform::HeadlessBackend& b, bool) {
            // One second into a frame held for 30, so play is in the middle of its wait when the
            // key or the close arrives.
            if (actedAt < 0 && b.Now() >= start + 1.0) {
                actedAt = b.Now();
                c.act();
            }
        });
        std::ostringstream out, err;
        const int code = zattool::RunZat(
            {"play", P("anim.zat"), "--delay", "30"}, out, err, [this](const std::string&) {
                // The shared pointer to void hides the type from the caller but still destroys the
                // EscapeWatch properly when its last copy goes.
                return std::shared_ptr<void>(std::make_shared<zattool::EscapeWatch>(backend()));
            });
        // The hook refers to local variables of this round, so it has to be removed before they go
        // out of scope.
        backend().SetWaitHook(nullptr);
        EXPECT_EQ(code, 0) << err.str();
        // Without this the next check would mean nothing when the hook never acted and actedAt is
        // still -1.
        ASSERT_GE(actedAt, start + 1.0);
        EXPECT_LT(backend().Now() - actedAt, 0.5);
        // Whatever the run put in place for its watch must be gone again, as the next round starts
        // from the fixture's own backend.
        EXPECT_EQ(&platform::CurrentBackend(), &backend());
    }
}

}  // namespace
