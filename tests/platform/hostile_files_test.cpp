// The file layer against what a hostile or odd working directory holds: links, FIFOs and
// devices where the program reads or writes, names that differ only in case, endless lines.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::OpenMode;
using testsupport::ReadText;
using testsupport::WriteText;

// What lies beside the working directory, and must stay as it was.
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> all;
    // The walk does not follow folder links, and its order is unspecified, so the list is sorted
    // to make two snapshots comparable.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        all.emplace_back(e.path().lexically_relative(folder).string(),
                         e.is_regular_file() ? ReadText(e.path()) : std::string("(folder)"));
    std::sort(all.begin(), all.end());
    return all;
}

// Gives the tests a second temporary folder for links to point at, and a time limit for operations
// that might block.
class HostileFilesTest : public testsupport::HeadlessTest {
  protected:
    // A FIFO opened the usual way blocks for ever; the test fails instead of hanging.
    HostileFilesTest() { ::alarm(60); }
    // Cancels the pending alarm, which would otherwise go on counting into whatever runs next in
    // the process. Each test has its own fixture and so its own 60 seconds.
    ~HostileFilesTest() override { ::alarm(0); }

    // Returns what Open said and closes the file only if it was opened, so a refused name leaves
    // no file number in use. The result of Close is not reported.
    std::error_code OpenClose(const std::string& name, OpenMode mode) {
        const int n = platform::FreeFile();
        const std::error_code ec = platform::Open(n, name, mode);
        if (!ec) platform::Close(n);
        return ec;
    }

    testsupport::TempDir outside_;
};

// Every operation on a name that is a link, leads through one, or is a FIFO is refused,
// and nothing outside the working directory is touched.
TEST_F(HostileFilesTest, LinksFifosAndDevicesAreRefusedByEveryOperation) {
    // A link anywhere in the path gives the first refusal, even if it leads to a device; the
    // second is for a FIFO reached directly.
    const std::error_code link = platform::MakeErrorCode(platform::FileRefusal::LinkInTheWay);
    const std::error_code notRegular = platform::MakeErrorCode(platform::FileRefusal::NotRegular);
    struct Case {
        const char* what;
        // Puts the odd entry into the freshly emptied working directory; called once for each
        // case.
        std::function<void(const fs::path& work, const fs::path& outside)> make;
        std::string name;  // the name the program uses
        std::error_code expected;
    };
    // Several names are spelled in another case than on disk, so a link must be recognised after
    // matching without regard to case, not only when named exactly. The link that leads nowhere
    // matters because a plain create through it would make the file "gone" outside.
    const std::vector<Case> cases = {
        {"a file that is a link to a file outside",
         [](const fs::path& w, const fs::path& o) {
             fs::create_symlink(o / "user.zat", w / "t05.zat");
         },
         "T05.ZAT", link},
        {"a folder that is a link to a folder outside",
         [](const fs::path& w, const fs::path& o) { fs::create_directory_symlink(o, w / "FOO"); },
         "foo\\user.zat", link},
        {"a folder link, to a name not there yet",
         [](const fs::path& w, const fs::path& o) { fs::create_directory_symlink(o, w / "FOO"); },
         "FOO\\t00.zat", link},
        {"a link that leads nowhere",
         [](const fs::path& w, const fs::path& o) {
             fs::create_symlink(o / "gone", w / "title.pal");
         },
         "title.pal", link},
        {"a link to a device",
         [](const fs::path& w, const fs::path&) {
             fs::create_symlink("/dev/zero", w / "title.img");
         },
         "title.img", link},
        {"a FIFO",
         [](const fs::path& w, const fs::path&) {
             ASSERT_EQ(::mkfifo((w / "title.pal").c_str(), 0666), 0);
         },
         "TITLE.PAL", notRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied so that no case sees the entries of the one before; remove_all
        // deletes a link itself, not what it points to.
        fs::remove_all(dir());
        fs::create_directory(dir());
        fs::remove_all(outside_.path());
        fs::create_directory(outside_.path());
        // The folder was removed and made again, so the file layer is told of it anew.
        platform::SetWorkingDirectory(dir());
        WriteText(outside_ / "user.zat", "the user's own file");
        WriteText(dir() / "mine.zat", "the game's own file");
        c.make(dir(), outside_.path());
        // Taken after the odd entry is made and before the first operation, so any difference
        // later comes from the file layer.
        const auto before = Contents(outside_.path());

        // Modes that only read are tried too: opening a FIFO for reading can block, and a read
        // through a link would show a file from outside.
        for (OpenMode mode : {OpenMode::Input, OpenMode::Output, OpenMode::Append, OpenMode::Binary,
                              OpenMode::BinaryExisting, OpenMode::BinaryRead}) {
            SCOPED_TRACE(int(mode));
            EXPECT_EQ(OpenClose(c.name, mode), c.expected);
        }
        EXPECT_FALSE(platform::FileExists(c.name));
        EXPECT_FALSE(platform::DirectoryExists(c.name));
        // -1 marks a name with no usable file, since 0 is the size of an empty one.
        EXPECT_EQ(platform::FileSize(c.name), -1);
        EXPECT_EQ(platform::DeleteFile(c.name), c.expected);
        EXPECT_EQ(platform::RenameFile(c.name, "moved.zat"), c.expected);
        // Now the refused name is the target; any error will do, but mine.zat must stay, as
        // checked below.
        EXPECT_TRUE(platform::RenameFile("mine.zat", c.name));
        EXPECT_TRUE(platform::MakeDirectory(c.name));
        // The link or FIFO is in the folder but is not listed; only the regular file is.
        EXPECT_EQ(platform::ListFiles("*"), std::vector<std::string>{"mine.zat"});

        EXPECT_EQ(Contents(outside_.path()), before);
        EXPECT_EQ(ReadText(dir() / "mine.zat"), "the game's own file");
        EXPECT_FALSE(fs::exists(dir() / "moved.zat"));
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

TEST_F(HostileFilesTest, AFolderThatIsALinkIsNoFolderToMakeOrMoveInto) {
    fs::create_directory_symlink(outside_.path(), dir() / "FOO");
    WriteText(dir() / "FOO.zat", "a container");
    EXPECT_FALSE(platform::DirectoryExists("FOO"));
    // The refusal names the link as the reason, not merely that something called FOO exists.
    EXPECT_EQ(platform::MakeDirectory("foo"),
              platform::MakeErrorCode(platform::FileRefusal::LinkInTheWay));
    // Followed, the link would carry the container out of the working directory.
    EXPECT_EQ(platform::RenameFile("FOO.zat", "FOO\\FOO.zat"),
              platform::MakeErrorCode(platform::FileRefusal::LinkInTheWay));
    EXPECT_EQ(platform::RemoveDirectory("foo"),
              platform::MakeErrorCode(platform::FileRefusal::LinkInTheWay));
    // RemoveDirectory must have removed neither the link nor the folder behind it, and the refused
    // rename must have put nothing there.
    EXPECT_TRUE(fs::is_directory(outside_.path()));
    EXPECT_TRUE(fs::is_symlink(dir() / "FOO"));
    EXPECT_TRUE(fs::is_empty(outside_.path()));
    EXPECT_EQ(ReadText(dir() / "FOO.zat"), "a container");
}

// A directory goes only when it is empty; nothing in it, and nothing else, is removed.
TEST_F(HostileFilesTest, OnlyAnEmptyDirectoryIsRemoved) {
    fs::create_directories(dir() / "full" / "inner");
    WriteText(dir() / "full" / "t05.zat", "the user's");
    WriteText(dir() / "plain", "a file");
    fs::create_directory(dir() / "Empty");
    // Only some error is required here; what matters is that the file and the inner folder
    // survive, which is checked at the end.
    EXPECT_TRUE(platform::RemoveDirectory("full"));
    EXPECT_EQ(platform::RemoveDirectory("plain"), std::make_error_code(std::errc::not_a_directory));
    EXPECT_EQ(platform::RemoveDirectory("missing"),
              std::make_error_code(std::errc::no_such_file_or_directory));
    // The name is matched without regard to case, so "empty" removes "Empty".
    EXPECT_FALSE(platform::RemoveDirectory("empty"));
    EXPECT_FALSE(fs::exists(dir() / "Empty"));
    EXPECT_FALSE(platform::DirectoryExists("EMPTY"));
    EXPECT_EQ(ReadText(dir() / "full" / "t05.zat"), "the user's");
    EXPECT_TRUE(fs::is_directory(dir() / "full" / "inner"));
    EXPECT_EQ(ReadText(dir() / "plain"), "a file");
}

// Of names that differ only in case, every spelling means the first in byte order, for
// reading, writing, checking, listing and deleting alike.
TEST_F(HostileFilesTest, EverySpellingOfANameMeansTheSameTwin) {
    // Capitals come before small letters in byte order, so "t05.ZAT" precedes "t05.zat", and
    // "B.set" precedes "b.SET" and then "b.set". The two t05 files also differ in length, 5 and 6,
    // so FileSize shows which one was meant.
    fs::create_directory(dir() / "FOO");
    WriteText(dir() / "FOO" / "t05.ZAT", "upper");
    WriteText(dir() / "FOO" / "t05.zat", "lower!");
    WriteText(dir() / "b.SET", "upper");
    WriteText(dir() / "b.set", "lower");
    WriteText(dir() / "B.set", "first");
    for (const char* name : {"FOO\\t05.zat", "foo\\T05.ZAT", "FOO/t05.ZAT"}) {
        SCOPED_TRACE(name);
        const int n = platform::FreeFile();
        ASSERT_FALSE(platform::Open(n, name, OpenMode::Input));
        EXPECT_EQ(platform::LineInput(n), "upper");
        platform::Close(n);
        EXPECT_EQ(platform::FileSize(name), 5);
        EXPECT_EQ(*platform::ResolveName(name), dir() / "FOO" / "t05.ZAT");
    }
    // Writing must pick the same twin as reading: the text goes to t05.ZAT although the name given
    // is exactly that of the other file.
    const int n = platform::FreeFile();
    ASSERT_FALSE(platform::Open(n, "foo\\t05.zat", OpenMode::Output));
    ASSERT_FALSE(platform::PrintLine(n, "written"));
    ASSERT_FALSE(platform::Close(n));
    EXPECT_EQ(ReadText(dir() / "FOO" / "t05.ZAT"), "written\r\n");
    EXPECT_EQ(ReadText(dir() / "FOO" / "t05.zat"), "lower!");

    // Twins are listed once, under the spelling that the other operations would use.
    EXPECT_EQ(platform::ListFiles("*.set"), std::vector<std::string>{"B.set"});
    // "b.set" means the existing B.set, so the rename is refused.
    EXPECT_EQ(platform::RenameFile("foo\\t05.zat", "b.set"),
              std::make_error_code(std::errc::file_exists));
    // Deleted, the first twin gives way to the next.
    EXPECT_FALSE(platform::DeleteFile("b.set"));
    EXPECT_FALSE(fs::exists(dir() / "B.set"));
    // With B.set gone, b.SET is the first of the two that remain.
    EXPECT_EQ(platform::ListFiles("*.set"), std::vector<std::string>{"b.SET"});
    EXPECT_EQ(platform::FileSize("B.SET"), 5);
}

TEST_F(HostileFilesTest, ALineTooLongEndsTheFileAsDamagedWithoutReadingOn) {
    // The limit counts the characters of a line without its ending, so exactly this many are
    // accepted with either CR LF or LF.
    const std::size_t longest = platform::kLongestLine;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;  // what LineInput gives before the end
    };
    // One character over the limit loses the long line and everything after it: "first" is read,
    // "next" is not. Lines already given stay valid.
    const std::vector<Case> cases = {
        {"the longest line, CR LF",
         std::string(longest, 'a') + "\r\nnext\r\n",
         {std::string(longest, 'a'), "next"}},
        {"the longest line, LF",
         std::string(longest, 'a') + "\nnext\n",
         {std::string(longest, 'a'), "next"}},
        {"one character more",
         "first\r\n" + std::string(longest + 1, 'a') + "\r\nnext\r\n",
         {"first"}},
        {"a line without an end", std::string(longest * 4, 'a'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(dir() / "long.txt", c.text);
        const int n = platform::FreeFile();
        ASSERT_FALSE(platform::Open(n, "long.txt", OpenMode::Input));
        std::vector<std::string> lines;
        while (auto line = platform::LineInput(n)) lines.push_back(*line);
        EXPECT_EQ(lines, c.lines);
        // The end must be reported after an overlong line too, or a loop that reads until Eof
        // would not stop.
        EXPECT_TRUE(platform::Eof(n));
        platform::Close(n);
    }
    // A line of a gigabyte: the reading stops at the bound, not at the line's end.
    {
        std::FILE* f = std::fopen((dir() / "endless.pal").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Extends the empty file to 2^30 zero bytes, none of which is a line end, without writing
        // them out.
        ASSERT_EQ(::ftruncate(::fileno(f), off_t(1) << 30), 0);
        std::fclose(f);
        const int n = platform::FreeFile();
        ASSERT_FALSE(platform::Open(n, "endless.pal", OpenMode::Input));
        EXPECT_FALSE(platform::LineInput(n).has_value());
        // The bound allows 1 MiB beyond the longest line, far short of the gigabyte that a search
        // for the line's end would read.
        EXPECT_LE(platform::Position(n), std::int64_t(longest) + (1 << 20));
        // A second call must not take up the rest of the line as if it were a new one.
        EXPECT_FALSE(platform::LineInput(n).has_value());
        platform::Close(n);
    }
}

// Names from a command line are the host's: "\" and ":" are characters of a name, a name
// that exists as written is that file, links are followed; still only regular files open.
TEST_F(HostileFilesTest, HostNamesAreTakenAsTheHostWritesThem) {
    fs::create_directory(dir() / "back");
    // The two files differ only in whether "\" parts a folder from a name or belongs to the name,
    // so the text read back shows which meaning was used.
    WriteText(dir() / "back" / "slash.zat", "the wrong one");
    WriteText(dir() / "back\\slash.zat", "the right one");
    WriteText(dir() / "a:b.zat", "with a colon");
    WriteText(dir() / "Twin.zat", "upper");
    WriteText(dir() / "twin.zat", "lower");
    WriteText(outside_ / "user.zat", "linked");
    fs::create_symlink(outside_ / "user.zat", dir() / "link.zat");
    // The link may be followed here, but what it leads to is then judged: a device is refused as
    // not regular, not as a link.
    fs::create_symlink("/dev/zero", dir() / "zero.zat");
    ASSERT_EQ(::mkfifo((dir() / "fifo.zat").c_str(), 0666), 0);

    platform::UseNameRules(platform::NameRules::Host);
    struct Case {
        const char* name;
        const char* text;  // nullptr: refused
    };
    // "twin.zat" exists as written and wins, although "Twin.zat" comes first in byte order.
    // "TWIN.ZAT" exists nowhere as written, so it falls back to a match in any case, and there the
    // first in byte order is taken.
    const Case cases[] = {
        {"back\\slash.zat", "the right one"},
        {"back/slash.zat", "the wrong one"},
        {"a:b.zat", "with a colon"},
        {"twin.zat", "lower"},
        {"TWIN.ZAT", "upper"},
        {"link.zat", "linked"},
        {"zero.zat", nullptr},
        {"fifo.zat", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = platform::FreeFile();
        const std::error_code ec = platform::Open(n, c.name, OpenMode::BinaryRead);
        if (!c.text) {
            EXPECT_EQ(ec, platform::MakeErrorCode(platform::FileRefusal::NotRegular));
            continue;
        }
        ASSERT_FALSE(ec) << ec.message();
        // None of these files has a line end, so one line is the whole content.
        EXPECT_EQ(platform::LineInput(n), c.text);
        platform::Close(n);
    }
    // The rules stay in force until changed. Under the program's rules the same string leads into
    // the folder "back" again.
    platform::UseNameRules(platform::NameRules::Program);
    EXPECT_EQ(*platform::ResolveName("back\\slash.zat"), dir() / "back" / "slash.zat");
}

}  // namespace
