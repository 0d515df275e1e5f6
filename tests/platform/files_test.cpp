// Files as the program names them: resolution, file numbers, binary and text access,
// directory operations, listings and injected faults.
#include <sys/stat.h>

#include "platform/files/files.h"
#include "platform/testing/faults.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::WriteText;

class FilesTest : public testsupport::HeadlessTest {
  protected:
    // The span only points into the caller's characters, so they must outlive it; string literals
    // do.
    std::span<const std::uint8_t> Bytes(std::string_view s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }
};

TEST_F(FilesTest, NamesResolveInsideTheWorkingDirectoryWithoutRegardToCase) {
    // Folder and file get mixed spellings on disk, so a resolved path shows whether it took the
    // disk's spelling or the caller's.
    fs::create_directory(dir() / "FOO");
    WriteText(dir() / "FOO" / "Foo.ZAT", "x");
    WriteText(dir() / "title.pal", "x");
    struct Case {
        const char* name;
        const char* expected;  // relative to the working directory; nullptr: refused
    };
    // Each part of a name is matched by itself: in "foo\t00.zat" the folder is found as FOO, while
    // the last part, which matches nothing, stays as written. Refused are empty names, absolute
    // ones, drive letters, "." and "..", and an empty part in the middle or at the end.
    const Case cases[] = {
        {"title.pal", "title.pal"},
        {"TITLE.PAL", "title.pal"},
        {"foo\\foo.zat", "FOO/Foo.ZAT"},
        {"FOO/FOO.ZAT", "FOO/Foo.ZAT"},
        {"foo\\t00.zat", "FOO/t00.zat"},  // nothing matches: kept as written
        {"NEW.SET", "NEW.SET"},
        {"", nullptr},
        {"\\etc\\passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"..\\x", nullptr},
        {"foo\\..\\..\\x", nullptr},
        {"C:\\x.zat", nullptr},
        {"c:x.zat", nullptr},
        {".", nullptr},
        {"foo\\\\x", nullptr},
        {"foo\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto resolved = platform::ResolveName(c.name);
        if (!c.expected) {
            EXPECT_FALSE(resolved.has_value());
        } else {
            ASSERT_TRUE(resolved.has_value());
            EXPECT_EQ(*resolved, dir() / c.expected);
        }
    }
    // The length is given because a plain literal would end at the NUL and leave the ordinary name
    // "a".
    EXPECT_FALSE(platform::ResolveName(std::string_view("a\0b", 3)).has_value());
    EXPECT_FALSE(platform::ResolveName("tab\there").has_value());
}

TEST_F(FilesTest, FileNumbersAreTakenLowestFirst) {
    EXPECT_EQ(platform::FreeFile(), 1);
    // Open returns a std::error_code, which is true when it holds an error, so ASSERT_FALSE means
    // that the call succeeded. The same reading holds for the other operations here that return
    // one.
    ASSERT_FALSE(platform::Open(1, "a.txt", platform::OpenMode::Binary));
    EXPECT_EQ(platform::FreeFile(), 2);
    ASSERT_FALSE(platform::Open(2, "b.txt", platform::OpenMode::Binary));
    // Closing 1 while 2 is still open leaves a gap, and FreeFile must fill it instead of going on
    // to 3.
    platform::Close(1);
    EXPECT_EQ(platform::FreeFile(), 1);
    // The refused Open must not disturb the file already held under number 2, so the count stays
    // at 1.
    EXPECT_TRUE(platform::Open(2, "c.txt", platform::OpenMode::Binary));  // in use
    EXPECT_EQ(platform::OpenFileCount(), 1);
}

TEST_F(FilesTest, BinaryPositionsCountFromOne) {
    WriteText(dir() / "data.bin", "ABCDEFGHIJ");
    ASSERT_FALSE(platform::Open(1, "DATA.BIN", platform::OpenMode::BinaryExisting));
    EXPECT_EQ(platform::Lof(1), 10);
    EXPECT_EQ(platform::Position(1), 1);
    // Position 4 is the "D"; reading three bytes from there leaves the position at 4 + 3 = 7.
    platform::Seek(1, 4);
    std::array<std::uint8_t, 3> got{};
    EXPECT_EQ(platform::Get(1, got), 3u);
    EXPECT_EQ(std::string(got.begin(), got.end()), "DEF");
    EXPECT_EQ(platform::Position(1), 7);
    // A write right after a read goes where the read stopped.
    EXPECT_FALSE(platform::Put(1, Bytes("xy")));
    // The two bytes written at 7 and 8 move the position to 9, where only "IJ" is left.
    std::array<std::uint8_t, 2> rest{};
    EXPECT_EQ(platform::Get(1, rest), 2u);
    EXPECT_EQ(std::string(rest.begin(), rest.end()), "IJ");
    // The end is reported as soon as the last byte has been read, and a further Get gives 0 bytes.
    EXPECT_TRUE(platform::Eof(1));
    EXPECT_EQ(platform::Get(1, rest), 0u);
    platform::Close(1);
    // The write replaced "GH" in place, so the length is still 10.
    EXPECT_EQ(ReadText(dir() / "data.bin"), "ABCDEFxyIJ");
}

TEST_F(FilesTest, OpenModesCreateOnlyWhereTheyShould) {
    // These three modes need an existing file: they fail on a missing one and must not leave an
    // empty file behind.
    EXPECT_TRUE(platform::Open(1, "missing.zat", platform::OpenMode::BinaryExisting));
    EXPECT_TRUE(platform::Open(1, "missing.zat", platform::OpenMode::BinaryRead));
    EXPECT_TRUE(platform::Open(1, "missing.zat", platform::OpenMode::Input));
    EXPECT_FALSE(fs::exists(dir() / "missing.zat"));
    // Binary makes the file if it is absent, and with nothing written it stays at size 0.
    ASSERT_FALSE(platform::Open(1, "made.zat", platform::OpenMode::Binary));
    platform::Close(1);
    EXPECT_TRUE(fs::exists(dir() / "made.zat"));
    EXPECT_EQ(fs::file_size(dir() / "made.zat"), 0u);
    // A name that leads outside is refused at Open already, although Output puts its file in place
    // only at Close.
    EXPECT_TRUE(platform::Open(1, "..\\x", platform::OpenMode::Output));
}

TEST_F(FilesTest, TextLinesEndInCrLfAndReadBackEitherWay) {
    // Unfinished output can be held in two ways, under a temporary name or under none, and both
    // must look the same from outside.
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "written under a temporary name" : "written without a name");
        platform::UseNamedTemporaries(named);
        std::filesystem::remove(dir() / "FOO.set");
        ASSERT_FALSE(platform::Open(1, "FOO.set", platform::OpenMode::Output));
        EXPECT_FALSE(platform::PrintLine(1, "My, title"));
        EXPECT_FALSE(fs::exists(dir() / "FOO.set"));
        platform::Close(1);
        EXPECT_EQ(ReadText(dir() / "FOO.set"), "My, title\r\n");
        // The finished file must be the only entry, so a temporary name left behind would make
        // this 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
        std::filesystem::remove(dir() / "FOO.set");
    }
    // The last pass of the loop left named temporaries on; the rest runs without them.
    platform::UseNamedTemporaries(false);
    ASSERT_FALSE(platform::Open(1, "FOO.set", platform::OpenMode::Output));
    EXPECT_FALSE(platform::PrintLine(1, "My, title"));
    EXPECT_FALSE(platform::PrintLine(1, "FOO"));
    // Until it is closed, the file is not there to be half read.
    EXPECT_FALSE(fs::exists(dir() / "FOO.set"));
    platform::Close(1);
    EXPECT_EQ(ReadText(dir() / "FOO.set"), "My, title\r\nFOO\r\n");

    // CR LF, a bare LF and no ending at all in one file: each line must come back without its
    // ending.
    WriteText(dir() / "mixed.txt", "one\r\ntwo\nthree");
    ASSERT_FALSE(platform::Open(1, "mixed.txt", platform::OpenMode::Input));
    EXPECT_EQ(platform::LineInput(1), "one");
    EXPECT_EQ(platform::LineInput(1), "two");
    // The unterminated "three" still counts as unread, so this is not the end yet.
    EXPECT_FALSE(platform::Eof(1));
    EXPECT_EQ(platform::LineInput(1), "three");
    EXPECT_TRUE(platform::Eof(1));
    // Past the end LineInput gives nullopt, which a caller can tell from an empty line.
    EXPECT_EQ(platform::LineInput(1), std::nullopt);
}

TEST_F(FilesTest, OutputReplacesAnExistingFileOfAnyCase) {
    for (bool named : {false, true}) {
        platform::UseNamedTemporaries(named);
        // The old text is longer than the new, so an overwrite that did not cut the file would
        // leave a tail. The file opened as "TEMP.txt" must also keep its spelling "temp.TXT".
        WriteText(dir() / "temp.TXT", "old contents that are longer");
        ASSERT_FALSE(platform::Open(1, "TEMP.txt", platform::OpenMode::Output));
        EXPECT_FALSE(platform::PrintLine(1, named ? "named" : "anonymous"));
        EXPECT_FALSE(platform::Close(1));
        EXPECT_EQ(ReadText(dir() / "temp.TXT"), named ? "named\r\n" : "anonymous\r\n");
        EXPECT_EQ(platform::ListFiles("*.txt"), std::vector<std::string>{"temp.TXT"});
        // Counts every entry, since a leftover temporary need not match "*.txt".
        EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
    }
    platform::UseNamedTemporaries(false);
}

TEST_F(FilesTest, AnOutputFileNotFinishedLeavesTheOldOneAlone) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "written under a temporary name" : "written without a name");
        platform::UseNamedTemporaries(named);
        WriteText(dir() / "FOO.set", "old\r\nFOO\r\n");
        ASSERT_FALSE(platform::Open(1, "FOO.set", platform::OpenMode::Output));
        EXPECT_FALSE(platform::PrintLine(1, "half"));
        // Discard gives up the written text, where Close would have put it in place of the old
        // file.
        platform::Discard(1);
        EXPECT_EQ(ReadText(dir() / "FOO.set"), "old\r\nFOO\r\n");
        // A program that stops with the file open does not put it in place either.
        ASSERT_FALSE(platform::Open(2, "FOO.set", platform::OpenMode::Output));
        EXPECT_FALSE(platform::PrintLine(2, "half"));
        // For an output file CloseAllFiles acts like Discard, not like Close: only a Close of its
        // own number finishes it.
        platform::CloseAllFiles();
        EXPECT_EQ(ReadText(dir() / "FOO.set"), "old\r\nFOO\r\n");
        // Nothing is left lying beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
        platform::UseNamedTemporaries(false);
    }
}

TEST_F(FilesTest, RenameMovesIntoADirectoryAndNeverReplaces) {
    WriteText(dir() / "FOO.ZAT", "container");
    ASSERT_FALSE(platform::MakeDirectory("FOO"));
    EXPECT_TRUE(platform::MakeDirectory("foo"));  // exists already
    // The target is a full name inside the folder, not the folder alone.
    ASSERT_FALSE(platform::RenameFile("FOO.ZAT", "FOO\\FOO.ZAT"));
    EXPECT_EQ(ReadText(dir() / "FOO" / "FOO.ZAT"), "container");
    EXPECT_FALSE(fs::exists(dir() / "FOO.ZAT"));

    WriteText(dir() / "FOO.ZAT", "second");
    // A plain POSIX rename would silently replace the target. Here the target is matched in any
    // case, found to exist and refused, and both files keep their contents.
    EXPECT_EQ(platform::RenameFile("foo.zat", "foo\\foo.zat"),
              std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(ReadText(dir() / "FOO.ZAT"), "second");
    EXPECT_EQ(ReadText(dir() / "FOO" / "FOO.ZAT"), "container");
}

TEST_F(FilesTest, DeleteRemovesFilesOnly) {
    WriteText(dir() / "t0000001.pcx", "x");
    fs::create_directory(dir() / "sub");
    EXPECT_FALSE(platform::DeleteFile("T0000001.PCX"));
    EXPECT_FALSE(fs::exists(dir() / "t0000001.pcx"));
    // Deleting a name that is already gone is an error, not a silent success.
    EXPECT_TRUE(platform::DeleteFile("t0000001.pcx"));
    // A folder is refused even though this one is empty.
    EXPECT_TRUE(platform::DeleteFile("sub"));
    EXPECT_TRUE(fs::exists(dir() / "sub"));
}

TEST_F(FilesTest, ListingsMatchWithoutRegardToCaseAndAreSorted) {
    // "notzat.txt" and "zat" lack the ".zat" ending, and ".hidden.zat" has it but starts with a
    // dot; none of the three may be listed.
    for (const char* name :
         {"b.zat", "A.ZAT", "c.Zat", "x.set", "notzat.txt", "zat", ".hidden.zat"})
        WriteText(dir() / name, "x");
    // Matches "*.zat" by name, but ListFiles must leave it out because it is a folder.
    fs::create_directory(dir() / "dir.zat");
    EXPECT_EQ(platform::ListFiles("*.zat"), (std::vector<std::string>{"A.ZAT", "b.zat", "c.Zat"}));
    EXPECT_EQ(platform::ListFiles("*.SET"), std::vector<std::string>{"x.set"});
    // "?" stands for exactly one character, so the three names with a single letter before ".zat"
    // match.
    EXPECT_EQ(platform::ListFiles("?.zat").size(), 3u);
    EXPECT_TRUE(platform::ListFiles("*.pcx").empty());

    // Directories are listed apart, and a directory part lists inside it, found in any case.
    fs::create_directory(dir() / "Sub");
    WriteText(dir() / "Sub" / "In.ZAT", "x");
    fs::create_directory(dir() / "Sub" / "deeper.zat");
    // The order ignores case as well: by bytes "Sub" would come before "dir.zat", because capitals
    // sort first.
    EXPECT_EQ(platform::ListDirectories("*"), (std::vector<std::string>{"dir.zat", "Sub"}));
    EXPECT_EQ(platform::ListDirectories("*.zat"), std::vector<std::string>{"dir.zat"});
    // The names come back without the folder part that was asked for.
    EXPECT_EQ(platform::ListFiles("SUB\\*.zat"), std::vector<std::string>{"In.ZAT"});
    EXPECT_EQ(platform::ListDirectories("sub/*"), std::vector<std::string>{"deeper.zat"});
    // A folder that is missing, or is really a file, gives an empty list.
    EXPECT_TRUE(platform::ListFiles("none\\*.zat").empty());
    EXPECT_TRUE(platform::ListFiles("b.zat\\*").empty());
}

TEST_F(FilesTest, ManyFilesInOneDirectoryAreFoundInAnyCase) {
    ASSERT_FALSE(platform::MakeDirectory("ANIM"));
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ANIM\\t00%05d.pcx", i);
        // Binary mode makes each file, from t0000000.pcx to t0000299.pcx.
        ASSERT_FALSE(platform::Open(1, name, platform::OpenMode::Binary));
        platform::Close(1);
    }
    // Files made behind the program's back are found too.
    WriteText(dir() / "ANIM" / "Late.Txt", "x");
    EXPECT_TRUE(platform::FileExists("anim\\LATE.TXT"));
    // Steps of 37 sample nine names from 0 to 296, spread over the whole range.
    for (int i = 0; i < 300; i += 37) {
        char name[32];
        std::snprintf(name, sizeof name, "anim\\T00%05d.PCX", i);
        EXPECT_TRUE(platform::FileExists(name)) << name;
    }
}

TEST_F(FilesTest, InjectedFaultsFailTheNthOperation) {
    // The count includes the operation that fails: with 2, the first create passes and the second
    // reports a full disk.
    platform::InjectFault(platform::FaultKind::Create, 2);
    EXPECT_FALSE(platform::Open(1, "one.bin", platform::OpenMode::Binary));
    platform::Close(1);
    EXPECT_EQ(platform::Open(1, "two.bin", platform::OpenMode::Binary),
              std::make_error_code(std::errc::no_space_on_device));
    // A failed create must leave no file behind.
    EXPECT_FALSE(fs::exists(dir() / "two.bin"));

    platform::InjectFault(platform::FaultKind::Write, 1);
    // The write fault is armed already, yet opening succeeds; the fault is met by the first
    // PrintLine.
    ASSERT_FALSE(platform::Open(1, "three.set", platform::OpenMode::Output));
    EXPECT_EQ(platform::PrintLine(1, "x"), std::make_error_code(std::errc::no_space_on_device));
    platform::Close(1);

    platform::InjectFault(platform::FaultKind::MakeDirectory, 1);
    EXPECT_TRUE(platform::MakeDirectory("D"));
    EXPECT_FALSE(fs::exists(dir() / "D"));

    WriteText(dir() / "r.zat", "x");
    platform::InjectFault(platform::FaultKind::Rename, 1);
    EXPECT_TRUE(platform::RenameFile("r.zat", "s.zat"));
    // After a failed rename the source is still under its old name.
    EXPECT_TRUE(fs::exists(dir() / "r.zat"));
}

}  // namespace
