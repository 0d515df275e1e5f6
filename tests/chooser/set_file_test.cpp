// Set files as the chooser meets them: sound ones in their variants, and hostile ones that
// are short, name a base the chooser must not use, or name what is not there. None of them
// may reach a file outside the working directory.
#include <filesystem>
#include <string>
#include <vector>

#include "ZATPUZZL/shell/set_file.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/testing/faults.h"
#include "tests/chooser/chooser_fixture.h"

namespace choosertest {
namespace {

namespace fs = std::filesystem;

// Where ShowMessageLine puts a text on its row.
std::string Centred(const std::string& text) {
    std::string row(72, ' ');
    row.replace(size_t(40 - int(text.size()) / 2 - 5), text.size(), text);
    return row;
}

struct HostileCase {
    const char* what;
    std::string content;                                    // of bad.set, the first entry
    std::vector<std::pair<std::string, std::string>> more;  // further files, by name
    std::string shown;                                      // what the listing shows for it
    std::string report;
};

// The working directory is "work"; beside it lies a registered animation "outside" that a
// name leaving the working directory would reach.
class SetFileTest : public ChooserTest {
  protected:
    void SetUpOutside() {
        MakeRegistered("outside", "Outside");
        fs::create_directory(dir() / "work");
        platform::SetWorkingDirectory(dir() / "work");
    }
};

TEST_F(SetFileTest, HostileSetFilesAreReportedAndTouchNothing) {
    const std::string longLine(100000, 'L');
    const std::vector<HostileCase> cases = {
        {"empty", "", {}, "bad.set", "bad.set holds no base name"},
        {"one line", "Only a title\r\n", {}, "bad.set", "bad.set holds no base name"},
        {"an empty base", "T\r\n\r\n", {}, "T", "bad.set names a base that is refused"},
        {"dot dot", "T\r\n..\r\n", {}, "T", "bad.set names a base that is refused"},
        {"up and out", "T\r\n..\\outside\r\n", {}, "T", "bad.set names a base that is refused"},
        {"up and out with a slash",
         "T\r\n../outside\r\n",
         {},
         "T",
         "bad.set names a base that is refused"},
        {"a drive", "T\r\nC:outside\r\n", {}, "T", "bad.set names a base that is refused"},
        {"a separator", "T\r\nsub\\outside\r\n", {}, "T", "bad.set names a base that is refused"},
        {"absolute", "T\r\n\\outside\r\n", {}, "T", "bad.set names a base that is refused"},
        {"absolute with a slash",
         "T\r\n/tmp/outside\r\n",
         {},
         "T",
         "bad.set names a base that is refused"},
        {"a control character",
         "T\r\nou\x1btside\r\n",
         {},
         "T",
         "bad.set names a base that is refused"},
        {"a dot", "T\r\nbad.set\r\n", {}, "T", "bad.set names a base that is refused"},
        {"binary junk",
         std::string("\x00\xff\x1a\r\n\x07\x08\r\n", 9),
         {},
         std::string("\x00\xff\x1a", 3),
         "bad.set names a base that is refused"},
        // A line longer than any a set file holds ends the file as damaged.
        {"a very long base",
         "T\r\n" + longLine + "\r\n",
         {},
         "bad.set",
         "bad.set holds no base name"},
        {"a very long title",
         longLine + "\r\ngone\r\n",
         {},
         "bad.set",
         "bad.set holds no base name"},
        {"its base's set file is missing", "T\r\ngone\r\n", {}, "T", "gone.set is missing"},
        {"its base's set file is short",
         "T\r\nother\r\n",
         {{"other.set", "U\r\n"}},
         "T",
         "other.set holds no base name"},
        {"its base's set file leaves",
         "T\r\nother\r\n",
         {{"other.set", "U\r\n..\\outside\r\n"}},
         "T",
         "other.set names a base that is refused"},
        {"no directory", "T\r\nbad\r\n", {}, "T", "bad\\bad.zat is missing or damaged"},
        {"no container",
         "T\r\nbad\r\n",
         {{"bad/bad.zat", "DLZATS"}},
         "T",
         "bad\\bad.zat is missing or damaged"},
        {"a directory for the container",
         "T\r\nbad\r\n",
         {{"bad/bad.zat/t00.zat", "x"}},
         "T",
         "bad\\bad.zat is missing or damaged"},
    };
    SetUpOutside();
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir() / "work")) fs::remove_all(e.path());
        WriteText("work/bad.set", c.content);
        for (const auto& [name, text] : c.more) {
            fs::create_directories((dir() / "work" / name).parent_path());
            WriteText("work/" + name, text);
        }
        WriteText("work/temp.txt", "");
        const auto before = Tree();
        ShowMenuPanel();
        Answer({"1\r", "0\r"});
        EXPECT_EQ(Choose(), "");
        ASSERT_EQ(questions(), 2);
        EXPECT_EQ(unplanned(), 0);
        EXPECT_EQ(chosenDirectory(), "");
        const std::string entry = " 1) " + c.shown;
        EXPECT_EQ(screens()[0][2].substr(4, entry.size()), entry);
        EXPECT_EQ(screens()[1][22].substr(4, 72), Centred(c.report));
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Menu640x480x16);
    }
}

struct SoundCase {
    const char* what;
    std::string content;  // of the listed set file "a.set"
    std::string chosen;
    std::string dir;
};

TEST_F(SetFileTest, SoundSetFilesNameTheirAnimation) {
    const std::vector<SoundCase> cases = {
        {"as written", "Title\r\nFOO\r\n", "FOO.zat", "FOO"},
        {"line feeds alone", "Title\nFOO\n", "FOO.zat", "FOO"},
        {"no line end at the end", "Title\r\nFOO", "FOO.zat", "FOO"},
        {"a comma in the title", "Red, green\r\nFOO\r\n", "FOO.zat", "FOO"},
        {"an empty title", "\r\nFOO\r\n", "FOO.zat", "FOO"},
        {"lines after the second", "T\r\nFOO\r\nmore\r\n", "FOO.zat", "FOO"},
        // The base table's mark for a loose container is no reason to register a set file.
        {"the base ZAT", "Named ZAT\r\nZAT\r\n", "ZAT.zat", "ZAT"},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        MakeRegistered(c.dir, "Its own");
        WriteText("a.set", c.content);
        WriteText("temp.txt", "");
        const auto before = Tree();
        ShowMenuPanel();
        Answer({"1\r"});
        EXPECT_EQ(Choose(), c.chosen);
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(chosenDirectory(), c.dir);
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(ReadText("a.set"), c.content);
        EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Menu640x480x16);
    }
}

TEST_F(SetFileTest, WrittenSetFilesReadBack) {
    ASSERT_FALSE(zatpuzzl::WriteSetFile("FOO", "Red, green"));
    EXPECT_EQ(ReadText("FOO.set"), "Red, green\r\nFOO\r\n");
    // Written anew over an older one.
    ASSERT_FALSE(zatpuzzl::WriteSetFile("FOO", ""));
    EXPECT_EQ(ReadText("FOO.set"), "\r\nFOO\r\n");
    std::string title, base;
    EXPECT_EQ(zatpuzzl::ReadSetFile("foo.SET", title, base), zatpuzzl::kSetFileRead);
    EXPECT_EQ(title, "");
    EXPECT_EQ(base, "FOO");

    // A failed creation leaves the older file as it was.
    platform::InjectFault(platform::FaultKind::Create, 1);
    EXPECT_TRUE(zatpuzzl::WriteSetFile("FOO", "New"));
    EXPECT_EQ(ReadText("FOO.set"), "\r\nFOO\r\n");
}

}  // namespace
}  // namespace choosertest
