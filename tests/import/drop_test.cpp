// Files dropped on the window: imported by the zat program run as a child, or copied when
// they are containers; the chooser lists them again with a report, elsewhere the window
// title tells.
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
    const importtest::Outcome o = importtest::Zat({"import", "-q", "-o", clips.path().string() + "/",
                                                   "--", clip.string()});
    std::string message = o.err.substr(0, o.err.find('\n'));
    ASSERT_EQ(message.rfind("zat: ", 0), 0u) << o.err;
    message.erase(0, 5);
    ASSERT_GT(message.size(), 72u) << "the message must not fit one row";
    ASSERT_LE(message.size(), 200u) << "the message must fit three rows";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : fs::directory_iterator(dir())) fs::remove_all(p);
        for (int n = 1; n <= c.entries; ++n) MakeAnimation("Z" + std::to_string(100 + n) + ".ZAT", 1);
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
        backend().DropFile((other / c.file).string());
        platform::PollKey();
        EXPECT_EQ(backend().title(), c.title);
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
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (backend().title().empty() && Clock::now() < deadline) platform::PollKey();
    EXPECT_EQ(backend().title(), "Added red.zat");
    EXPECT_TRUE(fs::exists(dir() / "red.zat"));
}

}  // namespace
