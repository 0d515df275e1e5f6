// Registration of a loose container end to end (directory, move, title, set file, tiles),
// the registered animation chosen again, the tiles cut again when they are damaged, and
// every way a registration can be refused without losing the user's container.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ZATPUZZL/palette/palette.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/testing/faults.h"
#include "tests/chooser/chooser_fixture.h"

namespace choosertest {
namespace {

namespace fs = std::filesystem;

// The cell number is padded to two digits: cell 7 of FOO gives "FOO/t07.ZAT" and cell 11 gives
// "FOO/t11.ZAT". The forward slash matches the relative paths that Tree() is compared with.
std::string TileName(const std::string& directory, int cell) {
    return directory + "/t" + (cell < 10 ? "0" : "") + std::to_string(cell) + ".ZAT";
}

// Where ShowMessageLine puts a text on its row.
std::string Centred(const std::string& text) {
    // The string stands for columns 5 to 76 of a screen row, the part inside the frame, so it
    // compares directly with substr(4, 72) of a recorded row.
    std::string row(72, ' ');
    // A text starts at column 40 less half its length, and the 5 turns that column into an index
    // of this string. A text of 33 characters starts at column 40 - 16 = 24, index 19. At most 71
    // characters fit: with 72 the index would be -1, which wraps as size_t and makes replace
    // throw.
    row.replace(size_t(40 - int(text.size()) / 2 - 5), text.size(), text);
    return row;
}

// The helpers describe the finished result which a first registration and a later recut of damaged
// tiles have in common: the tree, the tile bytes and the progress texts left on the screen.
class RegistrationTest : public ChooserTest {
  protected:
    // The working directory after FOO.ZAT was registered: no tile frame file left.
    static std::vector<std::string> RegisteredTree() {
        // The order matters, because the list is compared element by element with the sorted
        // Tree(). A dot sorts before a slash, so "FOO.set" stands between "FOO" and "FOO/FOO.ZAT",
        // and capitals put FOO.ZAT ahead of the t00 to t11 tiles.
        std::vector<std::string> tree = {"FOO", "FOO.set", "FOO/FOO.ZAT"};
        for (int cell = 0; cell < zatpuzzl::kCells; ++cell) tree.push_back(TileName("FOO", cell));
        tree.push_back("temp.txt");
        return tree;
    }
    void ExpectTilesAsBuilt(const std::string& directory, int frames) {
        // This adds a directory "expect" to the working directory. A test that checks Tree() has
        // to do so before calling this helper, or remove the directory first.
        MakeExpectedTiles("expect", frames);
        for (int cell = 0; cell < zatpuzzl::kCells; ++cell) {
            SCOPED_TRACE(cell);
            const Bytes tile = Read(TileName(directory, cell));
            // Two stunted files could still be equal to each other, so the size is checked apart
            // from the comparison.
            EXPECT_GT(tile.size(), 789u);
            EXPECT_TRUE(tile == Read(TileName("expect", cell)));
        }
    }
    // Every progress text, drawn again with exclusive-or, leaves the band under the
    // picture black: the texts stood there exactly, in the colour nearest to white.
    void ExpectProgressTexts(int frames) {
        // The index is looked up in the palette in force, so this has to run while the picture's
        // palette is still set. The components are on the VGA scale of 0 to 63.
        const int ink = zatpuzzl::NearestColour(63, 63, 63);
        // Exclusive-or with 0 changes no pixel, so with ink 0 the check below could pass without
        // any text having been drawn. The ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_NE(ink, 0);
        // Each frame is cut into 12 tiles, so 2 frames make 24 files and the last counter text
        // reads " 24 of 24".
        const std::string files = " " + std::to_string(12 * frames);
        // Drawing a glyph a second time with exclusive-or turns its pixels back to 0. A text that
        // is absent, shifted, worded otherwise or in another colour leaves lit pixels instead. The
        // helper alters the screen itself, so a second call in a row would bring the texts back
        // and fail.
        graphics::DrawText(graphics::kDrawXor, ink, 0, "Please wait while frames are process..", 8,
                           208);
        graphics::DrawText(graphics::kDrawXor, ink, 0, "Deleting temporary frame", 8, 228);
        graphics::DrawText(graphics::kDrawXor, ink, 0, files + " of" + files, 200, 228);
        const auto pixels = platform::Pixels();
        int lit = 0;
        // The count starts at row 200, just below the 200 rows of the picture, and covers the full
        // width, so stray pixels away from the texts are found too.
        for (int y = 200; y < 480; ++y)
            for (int x = 0; x < 640; ++x) lit += pixels[size_t(y * 640 + x)] != 0;
        EXPECT_EQ(lit, 0);
    }
};

// The first pass takes the whole path from loose container to tiles; the second chooses the result
// by its set file and must change nothing on disk.
TEST_F(RegistrationTest, RegistersALooseContainerAndChoosesItAgain) {
    MakeAnimation("FOO.ZAT", 2);
    // The bytes are kept now because Choose() moves the file; they are compared later with
    // FOO/FOO.ZAT to show that the move left the contents alone.
    const Bytes container = Read("FOO.ZAT");
    Answer({"1\r", "Sunset\r"});
    EXPECT_EQ(Choose(), "FOO.ZAT");
    EXPECT_EQ(chosenDirectory(), "FOO");
    // ASSERT rather than EXPECT, since screens()[0] and screens()[1] are indexed below and would
    // be out of range with fewer questions.
    ASSERT_EQ(questions(), 2);
    EXPECT_EQ(unplanned(), 0);
    EXPECT_EQ(screens()[0][2].substr(4, 20), " 1) FOO.ZAT         ");
    EXPECT_EQ(screens()[1][20].substr(4, 72), Centred("This animation has not been set.."));
    EXPECT_EQ(screens()[1][21].substr(4, 72), Centred("what would you like to call it?"));

    // Cutting tiles leaves the screen in graphics mode. The tests use the mode as a sign: graphics
    // after tiles were cut, the menu mode when an animation was merely named or refused.
    EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Graphics640x480);
    ExpectProgressTexts(2);

    const std::vector<std::string> tree = RegisteredTree();
    // This comes before ExpectTilesAsBuilt, which adds "expect" to the tree.
    EXPECT_EQ(Tree(), tree);
    EXPECT_TRUE(Read("FOO/FOO.ZAT") == container);
    EXPECT_EQ(ReadText("FOO.set"), "Sunset\r\nFOO\r\n");
    // The list was written before the question was asked, so it still names the loose container
    // and not the new set file.
    EXPECT_EQ(ReadText("temp.txt"), "FOO.ZAT\r\n");
    ExpectTilesAsBuilt("FOO", 2);

    // The next pass of the main loop lists it under its title and only names it.
    fs::remove_all(dir() / "expect");
    // Contents and times are both kept: tiles cut again from the same frames would have the same
    // bytes, and only the time of writing could give that away.
    std::vector<Bytes> tiles;
    std::vector<fs::file_time_type> times;
    for (int cell = 0; cell < zatpuzzl::kCells; ++cell) {
        tiles.push_back(Read(TileName("FOO", cell)));
        times.push_back(fs::last_write_time(dir() / TileName("FOO", cell)));
    }
    // The first pass ended in graphics mode, so the menu screen has to be put up again before the
    // chooser can list on it.
    ShowMenuPanel();
    Answer({"1\r"});
    // A registered animation comes back with a lower-case ".zat" although the file on disk is
    // still FOO.ZAT, so the result need not match the file name's letter case.
    EXPECT_EQ(Choose(), "FOO.zat");
    EXPECT_EQ(chosenDirectory(), "FOO");
    ASSERT_EQ(questions(), 1);
    EXPECT_EQ(screens()[0][2].substr(4, 20), " 1) Sunset          ");
    EXPECT_EQ(ReadText("temp.txt"), "FOO.set\r\n");
    EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Menu640x480x16);
    for (int cell = 0; cell < zatpuzzl::kCells; ++cell) {
        EXPECT_TRUE(Read(TileName("FOO", cell)) == tiles[size_t(cell)]);
        EXPECT_EQ(fs::last_write_time(dir() / TileName("FOO", cell)), times[size_t(cell)]);
    }
    EXPECT_EQ(Tree(), tree);
}

struct TitleCase {
    const char* what;
    std::string keys;
    std::string title;
};

TEST_F(RegistrationTest, TheTitleQuestion) {
    // In the length case 40 letters are typed, the set file keeps the first 35, up to "I", and the
    // list shows 30, up to "D". In the dot case only the dot is dropped; the keys after it still
    // count.
    const std::vector<TitleCase> cases = {
        {"Esc", kEsc, "No Responce"},
        {"Enter alone", "\r", ""},
        {"a comma", "Red, green and blue\r", "Red, green and blue"},
        {"at most 35 characters, shown cut to 30", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN\r",
         "abcdefghijklmnopqrstuvwxyzABCDEFGHI"},
        {"a dot is refused", "v1.2\r", "v12"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty directory: an Anim.set left from the case before would be
        // listed first and make the loose container entry 2, not 1.
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        MakeAnimation("Anim.ZAT", 1);
        Answer({"1\r", c.keys});
        EXPECT_EQ(Choose(), "Anim.ZAT");
        EXPECT_EQ(questions(), 2);
        EXPECT_EQ(ReadText("Anim.set"), c.title + "\r\nAnim\r\n");
        EXPECT_TRUE(Exists("Anim/Anim.ZAT"));
        EXPECT_FALSE(Exists("Anim.ZAT"));

        // Read back whole, the base name still found on line 2.
        ShowMenuPanel();
        Answer({"1\r"});
        EXPECT_EQ(Choose(), "Anim.zat");
        EXPECT_EQ(chosenDirectory(), "Anim");
        ASSERT_EQ(questions(), 1);
        // The cut to 30 concerns the listing alone; the set file was checked above with the full
        // title.
        const std::string entry = " 1) " + c.title.substr(0, 30);
        // One character more than the entry is compared, so a title that ran on past the cut would
        // fail on the missing blank.
        EXPECT_EQ(screens()[0][2].substr(4, entry.size() + 1), entry + " ");
        EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Menu640x480x16);
    }
}

// Two animations of one title could not be told apart in the list: a title in use, in any
// letter case, is refused and asked again. Esc's answer and the empty title can recur.
TEST_F(RegistrationTest, ATitleInUseIsAskedAgain) {
    const struct {
        const char* what;
        std::vector<std::string> answers;  // after the number
        std::string title;
        // One beep is expected for each refused title, so the count also tells how often the
        // question was repeated.
        int beeps;
    } cases[] = {
        {"the same title", {"Astro 640\r", "Astro 320\r"}, "Astro 320", 1},
        {"in other letters", {"ASTRO 640\r", "astro 640\r", "Astro too\r"}, "Astro too", 2},
        {"a free title", {"Astro\r"}, "Astro", 0},
        {"Esc again", {kEsc}, "No Responce", 0},
        {"nothing again", {"\r"}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        MakeRegistered("ASTRO", "Astro 640");
        // These two files already hold the titles which Esc and Enter alone produce, so the last
        // two cases really repeat a title in the list and must still pass without a beep.
        WriteText("ESC.set", "No Responce\r\nESC\r\n");
        WriteText("EMPTY.set", "\r\nEMPTY\r\n");
        MakeAnimation("Anim.ZAT", 1);
        // The three set files are listed first as entries 1 to 3, which makes the loose Anim.ZAT
        // number 4.
        std::vector<std::string> answers = {"4\r"};
        answers.insert(answers.end(), c.answers.begin(), c.answers.end());
        Answer(answers);
        // The beep counter runs on from case to case, so only the difference belongs to this one.
        const int beepsBefore = backend().beeps();
        EXPECT_EQ(Choose(), "Anim.ZAT");
        EXPECT_EQ(unplanned(), 0);
        EXPECT_EQ(backend().beeps() - beepsBefore, c.beeps);
        EXPECT_EQ(ReadText("Anim.set"), c.title + "\r\nAnim\r\n");
        EXPECT_EQ(ReadText("ASTRO.set"), "Astro 640\r\nASTRO\r\n");
        // After a refusal the last recorded question is a repeated one, and its row 21 must give
        // the reason.
        if (c.beeps > 0) {
            EXPECT_NE(screens().back()[20].find("is taken; another title?"), std::string::npos)
                << screens().back()[20];
        }
    }
}

// "R" and an entry's number rename a registered animation; the page is listed again with
// the new title and a report.
TEST_F(RegistrationTest, RAndANumberRenameARegisteredAnimation) {
    // Unlike at registration, a title in use ends the renaming and goes back to the page. An
    // entry's own title does not count as in use, so changing only its letter case is allowed.
    // With three entries, R9 names nothing and R3 the loose container; both are turned down before
    // a title is asked for.
    const struct {
        const char* what;
        std::vector<std::string> answers;
        std::string astro;  // ASTRO.set's title afterwards
        std::string report;
    } cases[] = {
        {"R, then the number",
         {"r\r", "1\r", "Space rocks\r"},
         "Space rocks",
         "Renamed to \"Space rocks\""},
        {"R and the number at once",
         {"R1\r", "Space rocks\r"},
         "Space rocks",
         "Renamed to \"Space rocks\""},
        {"a title in use",
         {"R1\r", "TIDES\r"},
         "No Responce",
         "\"TIDES\" is the title of TIDES already"},
        {"its own title in other letters",
         {"R1\r", "no responce\r"},
         "no responce",
         "Renamed to \"no responce\""},
        {"Esc at the title", {"R1\r", kEsc}, "No Responce", "Nothing renamed"},
        {"Esc at the number", {"R\r", kEsc}, "No Responce", "Nothing renamed"},
        {"no such entry", {"R9\r"}, "No Responce", "No animation 9 to rename"},
        {"a loose container",
         {"R3\r"},
         "No Responce",
         "Anim.ZAT gets its title when it is first chosen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        MakeRegistered("ASTRO", "No Responce");
        MakeRegistered("TIDES", "Tides");
        MakeAnimation("Anim.ZAT", 1);
        std::vector<std::string> answers = c.answers;
        // A rename never leaves the chooser by itself, so a final 0 does. If a case asked one
        // question more than planned, the 0 would be used up there and unplanned() would rise.
        answers.push_back("0\r");
        Answer(answers);
        EXPECT_EQ(Choose(), "");
        EXPECT_EQ(unplanned(), 0);
        EXPECT_EQ(ReadText("ASTRO.set"), c.astro + "\r\nASTRO\r\n");
        EXPECT_EQ(ReadText("TIDES.set"), "Tides\r\nTIDES\r\n");
        // The last question: the page listed again, the report under it.
        const TextScreen& last = screens().back();
        // The length is 4 for " 1) ", the title's own, and 1 for the blank that must follow it.
        EXPECT_EQ(last[2].substr(4, 5 + c.astro.size()), " 1) " + c.astro + " ");
        EXPECT_NE(last[22].find(c.report), std::string::npos) << last[22];
    }
}

// The user's own files may share the directory, as long as none has a name the game would write.
// The lower-case directory also serves the base BAR, and no second one is made.
TEST_F(RegistrationTest, ADirectoryOfTheBaseNameIsUsedAsItIs) {
    fs::create_directory(dir() / "bar");
    WriteText("bar/notes.txt", "mine");
    // Close to the game's names, but none of them: no tile 12, no one-digit tile, no other
    // extension, no letter in the frame number.
    const std::vector<std::string> near = {"t12.zat",  "t5.zat",   "t00.txt",
                                           "t00x.pcx", "tile.pcx", "t11.zat.bak"};
    for (const std::string& name : near) WriteText("bar/" + name, "mine");
    MakeAnimation("BAR.ZAT", 1);
    Answer({"1\r", "Bar\r"});
    EXPECT_EQ(Choose(), "BAR.ZAT");
    // The directory is given in the letters of the container's base name, not in those it has on
    // disk.
    EXPECT_EQ(chosenDirectory(), "BAR");
    EXPECT_TRUE(Exists("bar/BAR.ZAT"));
    EXPECT_EQ(ReadText("bar/notes.txt"), "mine");
    for (const std::string& name : near) EXPECT_EQ(ReadText("bar/" + name), "mine") << name;
    EXPECT_EQ(ReadText("BAR.set"), "Bar\r\nBAR\r\n");
    // Cell 11 is the last of the twelve tiles.
    EXPECT_TRUE(Exists(TileName("bar", 11)));
}

struct FoundAgainCase {
    const char* what;
    std::string directory, file;  // where the container lies, and its name there
};

// A container in a directory of its own name but with no set file can still be registered. Letter
// case is ignored in matching the two names, and the file is used where it lies.
TEST_F(RegistrationTest, AContainerLeftInItsDirectoryWithoutASetFileIsFoundAgain) {
    const std::vector<FoundAgainCase> cases = {
        {"as it was moved", "FOO", "FOO.ZAT"},
        {"in other cases", "foo", "Foo.ZAT"},
    };
    for (const FoundAgainCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        // Beside it: a registered animation, and directories that hold no container of
        // their own name; none of them is offered as a loose container.
        MakeRegistered("BAR", "Bar");
        fs::create_directory(dir() / "OTHER");
        // ELSE does not match OTHER, so this container must stay out of the list.
        Write("OTHER/ELSE.ZAT", HandContainer(2));
        fs::create_directory(dir() / "EMPTY");
        fs::create_directory(dir() / c.directory);
        MakeAnimation(c.directory + "\\" + c.file, 2);
        const Bytes container = Read(c.directory + "/" + c.file);

        // BAR.set is entry 1, so the found container can be 2 only if nothing else was offered
        // before it.
        Answer({"2\r", "Found\r"});
        EXPECT_EQ(Choose(), c.file);
        // The base is the file name without its extension: "Foo" in the second case, though the
        // directory on disk is "foo".
        EXPECT_EQ(chosenDirectory(), c.file.substr(0, 3));
        ASSERT_EQ(questions(), 2);
        EXPECT_EQ(unplanned(), 0);
        EXPECT_EQ(ReadText("temp.txt"), "BAR.set\r\n" + c.file + "\r\n");
        EXPECT_EQ(screens()[0][3].substr(4, 20), (" 2) " + c.file + "         ").substr(0, 20));
        EXPECT_EQ(screens()[1][21].substr(4, 72), Centred("what would you like to call it?"));
        EXPECT_EQ(ReadText(c.file.substr(0, 3) + ".set"),
                  "Found\r\n" + c.file.substr(0, 3) + "\r\n");
        EXPECT_TRUE(Read(c.directory + "/" + c.file) == container);
        EXPECT_TRUE(Exists(TileName(c.directory, 11)));
        EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Graphics640x480);

        // Registered now: listed by its set file, under its title.
        ShowMenuPanel();
        Answer({"0\r"});
        EXPECT_EQ(Choose(), "");
        // With its set file in place the container is listed once, by that file, and no longer as
        // a loose one as well.
        EXPECT_EQ(ReadText("temp.txt"), "BAR.set\r\n" + c.file.substr(0, 3) + ".set\r\n");
    }
}

struct RefusalCase {
    const char* what;
    std::string file;  // the loose container
    // Runs after the container has been written, so it may replace that file, put something in its
    // way or arm a fault for the chooser to meet.
    std::function<void()> setUp;
    std::vector<std::string> answers;
    std::string report;
    // Must be in sorted order, as Tree() returns it: "FOO.ZAT" stands before "foo" because
    // capitals sort first.
    std::vector<std::string> left;  // what the working directory holds afterwards
};

TEST_F(RegistrationTest, RefusedRegistrationsLeaveTheContainerWhereItWas) {
    // The two containers differ in their number of frames, so the byte comparisons can tell
    // whether one has taken the other's place.
    const Bytes mine = HandContainer(2);
    const Bytes other = HandContainer(5);
    // A folder beside the working directory, with a user's files of the game's names.
    const testsupport::TempDir elsewhere;
    // Both names are ones a registration of FOO would write, so following the link would overwrite
    // them.
    testsupport::WriteText(elsewhere / "t05.zat", "the user's own");
    testsupport::WriteText(elsewhere / "FOO.ZAT", "the user's own too");
    const std::vector<RefusalCase> cases = {
        {"the directory is a link to a folder elsewhere",
         "FOO.ZAT",
         [&] { fs::create_directory_symlink(elsewhere.path(), dir() / "FOO"); },
         {"1\r", "0\r"},
         "Cannot make the directory FOO: a symbolic link is in the way",
         {"FOO", "FOO.ZAT", "temp.txt"}},
        {"the directory holds that name",
         "FOO.ZAT",
         [&] {
             fs::create_directory(dir() / "FOO");
             Write("FOO/FOO.ZAT", other);
         },
         {"1\r", "0\r"},
         "FOO already holds FOO.ZAT",
         {"FOO", "FOO.ZAT", "FOO/FOO.ZAT", "temp.txt"}},
        {"the directory holds it in another case",
         "FOO.ZAT",
         [&] {
             // The report names the directory by the base, FOO, but the file as it is spelled on
             // disk, foo.zat.
             fs::create_directory(dir() / "foo");
             Write("foo/foo.zat", other);
         },
         {"1\r", "0\r"},
         "FOO already holds foo.zat",
         {"FOO.ZAT", "foo", "foo/foo.zat", "temp.txt"}},
        {"the directory holds a tile container",
         "FOO.ZAT",
         [&] {
             fs::create_directory(dir() / "FOO");
             WriteText("FOO/t05.zat", "the user's");
         },
         {"1\r", "0\r"},
         "FOO already holds t05.zat",
         {"FOO", "FOO.ZAT", "FOO/t05.zat", "temp.txt"}},
        {"the directory holds a tile frame file",
         "FOO.ZAT",
         [&] {
             // The name reads as a t, the two digits of the cell, 11, and the frame number, 00001;
             // capitals make no difference.
             fs::create_directory(dir() / "FOO");
             WriteText("FOO/T1100001.PCX", "the user's");
         },
         {"1\r", "0\r"},
         "FOO already holds T1100001.PCX",
         {"FOO", "FOO.ZAT", "FOO/T1100001.PCX", "temp.txt"}},
        {"the directory holds a frame file of a long number",
         "FOO.ZAT",
         [&] {
             // Here the frame number has six digits, 123456, so the check may not rely on a fixed
             // length of name.
             fs::create_directory(dir() / "FOO");
             WriteText("FOO/t00123456.pcx", "the user's");
         },
         {"1\r", "0\r"},
         "FOO already holds t00123456.pcx",
         {"FOO", "FOO.ZAT", "FOO/t00123456.pcx", "temp.txt"}},
        {"the directory holds a directory of a tile's name",
         "FOO.ZAT",
         [&] { fs::create_directories(dir() / "FOO" / "t00.zat"); },
         {"1\r", "0\r"},
         "FOO already holds t00.zat",
         {"FOO", "FOO.ZAT", "FOO/t00.zat", "temp.txt"}},
        {"a file has the directory's name",
         "FOO.ZAT",
         [&] { WriteText("FOO", "a file"); },
         {"1\r", "0\r"},
         "Cannot make the directory FOO: File exists",
         {"FOO", "FOO.ZAT", "temp.txt"}},
        {"the directory cannot be made",
         "FOO.ZAT",
         [] { platform::InjectFault(platform::FaultKind::MakeDirectory, 1); },
         {"1\r", "0\r"},
         "Cannot make the directory FOO: No space left on device",
         {"FOO.ZAT", "temp.txt"}},
        {"the move fails",
         "FOO.ZAT",
         [] { platform::InjectFault(platform::FaultKind::Rename, 1); },
         {"1\r", "0\r"},
         "Cannot move FOO.ZAT: No space left on device",
         {"FOO.ZAT", "temp.txt"}},
        {"no container",
         "FOO.ZAT",
         [&] { WriteText("FOO.ZAT", "DLZATS but nothing more"); },
         {"1\r", "0\r"},
         "FOO.ZAT is no animation container",
         {"FOO.ZAT", "temp.txt"}},
        {"a container that cannot be read",
         "FOO.ZAT",
         [] { platform::InjectFault(platform::FaultKind::Read, 1); },
         {"1\r", "0\r"},
         "FOO.ZAT cannot be read: Permission denied",
         {"FOO.ZAT", "temp.txt"}},
        {"an empty file",
         "FOO.ZAT",
         [&] { WriteText("FOO.ZAT", ""); },
         {"1\r", "0\r"},
         "FOO.ZAT is no animation container",
         {"FOO.ZAT", "temp.txt"}},
        {"two dots in the name",
         "FOO.V2.ZAT",
         [] {},
         {"1\r", "0\r"},
         "Rename FOO.V2.ZAT: its name may hold one dot only",
         {"FOO.V2.ZAT", "temp.txt"}},
        // The list file was the first file created; the set file is the second.
        {"the set file cannot be created",
         "FOO.ZAT",
         [] { platform::InjectFault(platform::FaultKind::Create, 2); },
         {"1\r", "Title\r", "0\r"},
         "Cannot write FOO.set: No space left on device",
         {"FOO.ZAT", "temp.txt"}},
        // The list file's one line was the first write; the title is the second.
        {"the set file loses a line",
         "FOO.ZAT",
         [] { platform::InjectFault(platform::FaultKind::Write, 2); },
         {"1\r", "Title\r", "0\r"},
         "Cannot write FOO.set: No space left on device",
         {"FOO.ZAT", "temp.txt"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        // A fault left unspent by the case before must not strike in this one, so faults are
        // cleared before setUp arms its own.
        platform::ClearFaults();
        Write(c.file, mine);
        c.setUp();
        // Read after setUp, because two of the cases replace FOO.ZAT with contents that are no
        // container.
        const Bytes before = Read(c.file);
        ShowMenuPanel();
        Answer(c.answers);
        EXPECT_EQ(Choose(), "");
        // Cleared before the checks, so a fault that is still armed cannot disturb them or the
        // next case.
        platform::ClearFaults();
        // Each answer must have been asked for: two questions when the refusal comes before the
        // title, three when writing the set file fails.
        EXPECT_EQ(questions(), int(c.answers.size()));
        EXPECT_EQ(unplanned(), 0);
        EXPECT_TRUE(Read(c.file) == before);
        // Where the move or the set file fails, the list holds no FOO: the directory made for the
        // registration is removed again and the container is back in its old place.
        EXPECT_EQ(Tree(), c.left);
        EXPECT_EQ(testsupport::ReadText(elsewhere / "t05.zat"), "the user's own");
        EXPECT_EQ(testsupport::ReadText(elsewhere / "FOO.ZAT"), "the user's own too");
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), {}), 2);
        // symlink_status does not follow a link, so the link case is left out here; there
        // FOO/FOO.ZAT is the user's text file and not the other container.
        if (fs::is_directory(fs::symlink_status(dir() / "FOO")) && Exists("FOO/FOO.ZAT") &&
            c.file == "FOO.ZAT") {
            EXPECT_TRUE(Read("FOO/FOO.ZAT") == other);
        }
        EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Menu640x480x16);
        // Asked again on the same page, with the reason beneath the question.
        const TextScreen& again = screens().back();
        EXPECT_EQ(again[22].substr(4, 72), Centred(c.report));
        EXPECT_EQ(again[2].substr(4, 5 + c.file.size()), " 1) " + c.file + " ");
        // Rows 21 and 22 held the title question in the cases that got that far; both must be
        // blank again, with only the report left on row 23.
        EXPECT_EQ(again[20].substr(4, 72), std::string(72, ' '));
        EXPECT_EQ(again[21].substr(4, 72), std::string(72, ' '));
    }
}

struct SetFileInTheWayCase {
    const char* what;
    std::function<void()> setUp;
    // A set file is itself listed as entry 1 and moves the loose container to 2. A directory named
    // FOO.set is not listed, so there the container is 1.
    std::string answer;  // the loose container's number
    std::string report;
};

// An existing FOO.set may be replaced only if its second line names the same base. If it names
// another, the report quotes that name; if there is no second line, it says only that the file is
// in the way.
TEST_F(RegistrationTest, ASetFileOfAnotherBaseIsNeverReplaced) {
    const Bytes mine = HandContainer(2);
    const std::vector<SetFileInTheWayCase> cases = {
        {"it names another animation", [&] { WriteText("FOO.set", "Bar\r\nBAR\r\n"); }, "2\r",
         "FOO.set already names BAR"},
        {"it names a base that is refused", [&] { WriteText("FOO.set", "Up\r\n..\r\n"); }, "2\r",
         "FOO.set already names .."},
        {"it has one line only", [&] { WriteText("foo.SET", "just a title\r\n"); }, "2\r",
         "FOO.set is in the way"},
        {"it is empty", [&] { WriteText("FOO.set", ""); }, "2\r", "FOO.set is in the way"},
        {"a directory has its name", [&] { fs::create_directory(dir() / "FOO.set"); }, "1\r",
         "FOO.set is in the way"},
    };
    for (const SetFileInTheWayCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        Write("FOO.ZAT", mine);
        c.setUp();
        std::vector<std::string> before = Tree();
        ShowMenuPanel();
        Answer({c.answer, "0\r"});
        EXPECT_EQ(Choose(), "");
        // The number and the final 0 are the only questions, so the refusal comes before a title
        // is asked for.
        EXPECT_EQ(questions(), 2);
        EXPECT_EQ(unplanned(), 0);
        // Nothing moved, nothing made, the set file as it was.
        before.push_back("temp.txt");
        // Tree() is sorted, so the added name has to be brought into its place before comparing.
        std::sort(before.begin(), before.end());
        EXPECT_EQ(Tree(), before);
        EXPECT_TRUE(Read("FOO.ZAT") == mine);
        EXPECT_EQ(screens().back()[22].substr(4, 72), Centred(c.report));
    }

    // Its own set file, left by an earlier registration of the same base, is written anew.
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    MakeAnimation("FOO.ZAT", 1);
    WriteText("FOO.set", "Old\r\nfoo\r\n");
    Answer({"2\r", "New\r"});
    EXPECT_EQ(Choose(), "FOO.ZAT");
    EXPECT_EQ(ReadText("FOO.set"), "New\r\nFOO\r\n");
}

struct RecutCase {
    const char* what;
    // Runs after a sound set of 12 tiles has been made and spoils some or all of them.
    std::function<void()> damage;
};

// One unusable tile is enough to have the whole set cut again from the container, with no title
// question and no change to the set file.
TEST_F(RegistrationTest, DamagedTilesAreCutAgainWhenChosen) {
    const std::vector<RecutCase> cases = {
        {"no tiles at all",
         [&] {
             for (int cell = 0; cell < zatpuzzl::kCells; ++cell)
                 fs::remove(dir() / TileName("FOO", cell));
         }},
        {"one tile missing", [&] { fs::remove(dir() / TileName("FOO", 7)); }},
        {"one tile cut short", [&] { fs::resize_file(dir() / TileName("FOO", 5), 800); }},
        {"one tile without its magic",
         [&] {
             // Only the first byte changes, so the length stays right and the magic alone gives
             // the tile away.
             Bytes b = Read(TileName("FOO", 11));
             b[0] = 'X';
             Write(TileName("FOO", 11), b);
         }},
        {"one tile counting no frames",
         [&] {
             Bytes b = HandContainer(3);
             // The count fills the last eight bytes as digits, so it is overwritten with the
             // character '0' and not with zero bytes.
             std::fill(b.end() - 8, b.end(), std::uint8_t('0'));
             Write(TileName("FOO", 0), b);
         }},
    };
    for (const RecutCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        MakeRegistered("FOO", "Old");
        // The hand-made container passes the reader's checks, but its frames are no pictures and
        // no tiles could be cut from it. A packed animation of 2 frames takes its place.
        fs::remove(dir() / "FOO/FOO.ZAT");
        MakeAnimation("FOO\\FOO.ZAT", 2);
        const Bytes container = Read("FOO/FOO.ZAT");
        c.damage();
        Answer({"1\r"});
        EXPECT_EQ(Choose(), "FOO.zat");
        EXPECT_EQ(chosenDirectory(), "FOO");
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Graphics640x480);
        ExpectProgressTexts(2);
        EXPECT_EQ(ReadText("FOO.set"), "Old\r\nFOO\r\n");
        EXPECT_TRUE(Read("FOO/FOO.ZAT") == container);
        EXPECT_EQ(Tree(), RegisteredTree());
        // The tiles from MakeRegistered are made by hand and not cut from this animation, so a
        // match in all twelve shows that the undamaged ones were replaced as well.
        ExpectTilesAsBuilt("FOO", 2);
    }
}

}  // namespace
}  // namespace choosertest
