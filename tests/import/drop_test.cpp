// Files dropped on the window: imported by the zat program run as a child, or copied when
// they are containers; the chooser lists them again with a report, elsewhere the window
// title tells.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "ZATPUZZL/shell/dropped.h"
#include "platform/display.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "tests/chooser/chooser_fixture.h"
#include "tests/import/import_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class DropTest : public choosertest::ChooserTest {
  protected:
    DropTest() { zatpuzzl::AcceptDrops(); }
    ~DropTest() override {
        zatpuzzl::EndDrops();
        zatpuzzl::SetDropTimeLimit(zatpuzzl::kDropTimeLimit);
        platform::SetDropHandler({});
    }

    // Polls keys until the window title changes from what it is now; the new title.
    std::string NextTitle(std::chrono::seconds patience = std::chrono::seconds(60)) {
        const std::string before = backend().title();
        const auto deadline = Clock::now() + patience;
        while (backend().title() == before && Clock::now() < deadline) {
            platform::PollKey();
            ::usleep(1000);
        }
        return backend().title();
    }

    // Runs the chooser with `path` dropped once it asks for a number; returns the text
    // screen as it stood when the report came, and ends the chooser with Esc.
    choosertest::TextScreen ChooseWithDrop(const fs::path& path) {
        choosertest::TextScreen shown;
        bool dropped = false;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        backend().SetPollHook([&](platform::HeadlessBackend& b) {
            if (!dropped) {
                b.DropFile(path.string());
                dropped = true;
                return;
            }
            if (!shown.empty()) return;
            // The report row inside the panel's frame.
            const std::string report = testsupport::RowText(23).substr(4, 72);
            if (report.find_first_not_of(' ') != std::string::npos || Clock::now() > deadline) {
                shown = choosertest::CurrentText();
                platform::PushKey("\x1b");
            }
        });
        EXPECT_EQ(Choose(), "");
        backend().SetPollHook({});
        return shown;
    }
};

std::string Trimmed(const std::string& row) {
    const std::size_t a = row.find_first_not_of(' ');
    return a == std::string::npos ? "" : row.substr(a, row.find_last_not_of(' ') - a + 1);
}

TEST_F(DropTest, TheChooserListsADroppedClipWithAReport) {
    MakeAnimation("A.ZAT", 2);
    const testsupport::TempDir clips;
    ASSERT_TRUE(importtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10",
                                    "-frames:v", "3", (clips / "my clip.mp4").string()}));
    const auto screen = ChooseWithDrop(clips / "my clip.mp4");
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(Trimmed(screen[22].substr(4, 72)), "Added my_clip.zat");
    EXPECT_EQ(screen[2].substr(4, 12), " 1) A.ZAT   ");
    EXPECT_EQ(screen[3].substr(4, 17), " 2) my_clip.zat  ");
    const importtest::Container c = importtest::ReadContainer(dir() / "my_clip.zat");
    EXPECT_TRUE(c.sound) << c.problem;
    EXPECT_EQ(c.frames.size(), 3u);
}

TEST_F(DropTest, AFileThatCannotBeImportedGetsTheImportersMessage) {
    MakeAnimation("A.ZAT", 2);
    const testsupport::TempDir clips;
    testsupport::WriteText(clips / "notes.mp4", "words, not pictures\n");
    const auto screen = ChooseWithDrop(clips / "notes.mp4");
    ASSERT_FALSE(screen.empty());
    EXPECT_NE(screen[22].find("notes.mp4: not a video"), std::string::npos) << screen[22];
    EXPECT_EQ(importtest::Listing(dir()), (std::vector<std::string>{"A.ZAT", "temp.txt"}));
}

// A message longer than the panel is wide is wrapped inside the frame, whole.
TEST_F(DropTest, ALongMessageIsWrappedInsideThePanel) {
    const struct {
        const char* what;
        int entries;
        std::vector<int> rows;  // where the lines may stand
    } cases[] = {
        {"a short page", 2, {23, 24, 25}},
        {"a full page", 40, {23, 26, 27}},
    };
    const testsupport::TempDir clips;
    const fs::path clip = clips / "a clip with a rather long name of words.mp4";
    testsupport::WriteText(clip, "words, not pictures\n");
    // The message the importer gives, as the report must show it.
    const importtest::Outcome o =
        importtest::Zat({"import", "-q", "-o", clips.path().string() + "/", "--", clip.string()});
    std::string message = o.err.substr(0, o.err.find('\n'));
    ASSERT_EQ(message.rfind("zat: ", 0), 0u) << o.err;
    message.erase(0, 5);
    ASSERT_GT(message.size(), 72u) << "the message must not fit one row";
    ASSERT_LE(message.size(), 200u) << "the message must fit three rows";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : fs::directory_iterator(dir())) fs::remove_all(p);
        for (int n = 1; n <= c.entries; ++n)
            MakeAnimation("Z" + std::to_string(100 + n) + ".ZAT", 1);
        const auto screen = ChooseWithDrop(clip);
        ASSERT_FALSE(screen.empty());
        std::string shown;
        for (int row : c.rows) {
            const std::string line = Trimmed(screen[std::size_t(row - 1)].substr(4, 72));
            if (!line.empty()) shown += (shown.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(shown, message);
        // The frame stands whole on every interior row, and the entries stay.
        for (int row = 3; row <= 27; ++row) {
            EXPECT_EQ(screen[std::size_t(row - 1)][3], char(186)) << "row " << row;
            EXPECT_EQ(screen[std::size_t(row - 1)][76], char(186)) << "row " << row;
        }
        if (c.entries == 40) {
            EXPECT_EQ(screen[23].substr(39, 8), " 39) Z13");
            EXPECT_EQ(screen[24].substr(39, 8), " 40) Z14");
        }
    }
}

TEST_F(DropTest, AContainerIsCopiedAndElsewhereTheTitleSaysSo) {
    MakeAnimation("A.ZAT", 2);
    const testsupport::TempDir other;
    fs::copy_file(dir() / "A.ZAT", other / "B.ZAT");
    testsupport::WriteText(other / "C.ZAT", "no container\n");
    fs::copy_file(dir() / "A.ZAT", other / "A.ZAT");
    const struct {
        const char* file;
        std::string title;
    } cases[] = {
        {"B.ZAT", "Added B.ZAT"},
        {"C.ZAT", "C.ZAT is no animation container"},
        {"A.ZAT", "A.ZAT is already there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        platform::SetWindowTitle("");
        backend().DropFile((other / c.file).string());
        EXPECT_EQ(NextTitle(), c.title);
        // Each report stays up its four seconds before the next one replaces it.
        backend().WaitUntil(backend().Now() + platform::kReportSeconds, false);
    }
    EXPECT_EQ(testsupport::ReadBytes(dir() / "B.ZAT"), testsupport::ReadBytes(dir() / "A.ZAT"));
    EXPECT_EQ(importtest::Listing(dir()), (std::vector<std::string>{"A.ZAT", "B.ZAT"}));
}

TEST_F(DropTest, AnImportElsewhereEndsInTheTitle) {
    const testsupport::TempDir clips;
    ASSERT_TRUE(importtest::Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                                    (clips / "red.png").string()}));
    backend().DropFile((clips / "red.png").string());
    EXPECT_EQ(NextTitle(), "Added red.zat");
    EXPECT_TRUE(fs::exists(dir() / "red.zat"));
}

TEST_F(DropTest, ADamagedClipIsAddedWithTheFramesThatDecodeAndTheReportSaysSo) {
    const testsupport::TempDir clips;
    ASSERT_TRUE(importtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10",
                                    "-frames:v", "40", "-pix_fmt", "yuv420p", "-movflags",
                                    "+faststart", (clips / "whole.mp4").string()}));
    auto bytes = testsupport::ReadBytes(clips / "whole.mp4");
    bytes.resize(bytes.size() / 2);
    testsupport::WriteBytes(clips / "cut.mp4", bytes);
    backend().DropFile((clips / "cut.mp4").string());
    EXPECT_EQ(NextTitle(), "Added cut.zat from the part of cut.mp4 before its damage");
    const importtest::Container c = importtest::ReadContainer(dir() / "cut.zat");
    EXPECT_TRUE(c.sound) << c.problem;
    EXPECT_GT(c.frames.size(), 0u);
    EXPECT_LT(c.frames.size(), 40u);
}

// Containers the chooser would refuse once chosen are refused when dropped, with the
// chooser's reason; nothing is added for them.
TEST_F(DropTest, AContainerTheChooserWouldRefuseIsRefusedWhenDropped) {
    MakeAnimation("A.ZAT", 2);
    MakeRegistered("SMALL", "Small");
    const testsupport::TempDir other;
    for (const char* name : {"SMALL.zat", "a.b.zat"}) fs::copy_file(dir() / "A.ZAT", other / name);
    testsupport::WriteBytes(other / "EMPTY.zat", {});
    const struct {
        const char* file;
        std::string title;
    } cases[] = {
        {"SMALL.zat", "SMALL already holds SMALL.ZAT"},
        {"a.b.zat", "Rename a.b.zat: its name may hold one dot only"},
        {"EMPTY.zat", "EMPTY.zat is no animation container"},
    };
    const auto before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        platform::SetWindowTitle("");
        backend().DropFile((other / c.file).string());
        EXPECT_EQ(NextTitle(), c.title);
    }
    EXPECT_EQ(Tree(), before);
}

// Links planted where the drop writes: under the name the drop's scratch file once had,
// and under the container's own name. The files they lead to stay as they were.
TEST_F(DropTest, ADropNeverWritesThroughAPlantedLink) {
    MakeAnimation("A.ZAT", 2);
    const testsupport::TempDir other, outside;
    fs::copy_file(dir() / "A.ZAT", other / "B.ZAT");
    fs::copy_file(dir() / "A.ZAT", other / "C.ZAT");
    testsupport::WriteText(outside / "private.txt", "mine\n");
    fs::create_symlink(outside / "private.txt",
                       dir() / (".zat-drop-" + std::to_string(::getpid()) + ".zat"));
    fs::create_symlink(outside / "private.txt", dir() / "C.ZAT");
    const struct {
        const char* file;
        std::string title;
    } cases[] = {
        {"B.ZAT", "Added B.ZAT"},
        {"C.ZAT", "C.ZAT is already there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        platform::SetWindowTitle("");
        backend().DropFile((other / c.file).string());
        EXPECT_EQ(NextTitle(), c.title);
    }
    EXPECT_EQ(testsupport::ReadText(outside / "private.txt"), "mine\n");
    EXPECT_EQ(importtest::Listing(outside.path()), std::vector<std::string>{"private.txt"});
    EXPECT_EQ(testsupport::ReadBytes(dir() / "B.ZAT"), testsupport::ReadBytes(dir() / "A.ZAT"));
}

TEST_F(DropTest, TwentyFilesDroppedAtOnceAreAllTaken) {
    MakeAnimation("A.ZAT", 2);
    const testsupport::TempDir other;
    std::vector<std::string> expected = {"A.ZAT"};
    for (int i = 1; i <= 20; ++i) {
        const std::string name = "C" + std::to_string(100 + i) + ".ZAT";
        fs::copy_file(dir() / "A.ZAT", other / name);
        backend().DropFile((other / name).string());
        expected.push_back(name);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // Each report stays up its four seconds before the next one.
    while (backend().title() != "Added C120.ZAT" && Clock::now() < deadline) {
        NextTitle(std::chrono::seconds(1));
        backend().WaitUntil(backend().Now() + platform::kReportSeconds, false);
    }
    EXPECT_EQ(importtest::Listing(dir()), expected);
    EXPECT_EQ(backend().title(), "Added C120.ZAT");
}

// An import that outlives its bound is ended and the next drop goes on; nothing of the
// import is left. When the game ends, the import at work ends with it.
TEST_F(DropTest, AnImportThatRunsTooLongIsEndedAndTheNextDropGoesOn) {
    MakeAnimation("A.ZAT", 2);
    const testsupport::TempDir clips;
    ASSERT_TRUE(importtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t",
                                    "60", "-c:v", "mpeg4", (clips / "long.mkv").string()}));
    fs::copy_file(dir() / "A.ZAT", clips / "B.ZAT");
    zatpuzzl::SetDropTimeLimit(std::chrono::milliseconds(300));
    backend().DropFile((clips / "long.mkv").string());
    backend().DropFile((clips / "B.ZAT").string());
    EXPECT_EQ(NextTitle(), "long.mkv: the import took longer than 1 second and was stopped");
    EXPECT_EQ(NextTitle(), "Added B.ZAT");
    EXPECT_EQ(importtest::Listing(dir()), (std::vector<std::string>{"A.ZAT", "B.ZAT"}));

    zatpuzzl::SetDropTimeLimit(zatpuzzl::kDropTimeLimit);
    backend().DropFile((clips / "long.mkv").string());
    platform::PollKey();
    ::usleep(300000);
    zatpuzzl::EndDrops();
    ::usleep(300000);
    EXPECT_EQ(importtest::Listing(dir()), (std::vector<std::string>{"A.ZAT", "B.ZAT"}));
}

// A process that has ended, for the number on scratch names nobody is writing any more.
pid_t DeadProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(DropTest, WhatEndedDropsAndImportsLeftIsSweptAtTheStart) {
    const std::string dead = std::to_string(DeadProcess());
    testsupport::WriteText(dir() / (".zat-drop-" + dead + "-0123456789abcdef.zat"), "half");
    fs::create_directory(dir() / (".zat-import-" + dead + "-Ab12Cd"));
    testsupport::WriteText(dir() / (".zat-import-" + dead + "-Ab12Cd") / "F00001.PCX", "x");
    // Those of running programs stay: process 1 runs as long as the machine does.
    testsupport::WriteText(dir() / ".zat-drop-1-0123456789abcdef.zat", "busy");
    testsupport::WriteText(dir() / "mine.txt", "kept");
    zatpuzzl::AcceptDrops();
    EXPECT_EQ(importtest::Listing(dir()),
              (std::vector<std::string>{".zat-drop-1-0123456789abcdef.zat", "mine.txt"}));
}

}  // namespace
