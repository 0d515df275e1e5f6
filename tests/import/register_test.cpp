// zat import --install --title and make-demo --register leave what the game leaves when a
// loose container is first chosen, and the chooser lists them under their titles at once.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>

#include "tests/chooser/chooser_fixture.h"
#include "tests/import/import_fixture.h"

// Builds the same registered animation by two routes and compares what each leaves on disk: the
// zat program working in a temporary game directory, and the chooser driven by scripted answers in
// the fixture's directory. DataHome points XDG_DATA_HOME at the temporary home, so it has to exist
// before Zat runs with --install. The refusal tests list the game directory after each failed
// command to show that nothing was added. The last test starts make-demo as a process of its own
// and then reads the chooser's screen.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using importtest::Outcome;
using importtest::Zat;

// Every file under a directory by its relative path, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> FilesUnder(const fs::path& root) {
    // Directories are entries too, with empty bytes, so a missing or extra directory makes two
    // maps differ. An empty file and a directory of the same name would compare equal.
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[fs::relative(e.path(), root).string()] =
            e.is_regular_file() ? testsupport::ReadBytes(e.path()) : std::vector<std::uint8_t>{};
    return files;
}

// The game's working directory for zat --install: XDG_DATA_HOME for the time of a test.
class DataHome {
  public:
    DataHome() {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive a change to the environment.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        // Kept apart from saved_, since a variable set to an empty string and one not set at all
        // both leave saved_ empty.
        had_ = std::getenv("XDG_DATA_HOME") != nullptr;
        ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    }
    // Puts the variable back as it was found, removing it if it was unset, so later tests in this
    // process see the original environment.
    ~DataHome() {
        if (had_)
            ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    // Only names the path. A test that needs the directory before the tool has run creates it
    // itself.
    fs::path Game() const { return home_ / "zatpuzzle"; }

  private:
    // Initialised before the constructor body runs, which needs its path.
    testsupport::TempDir home_;
    std::string saved_;
    bool had_ = false;
};

class InstallTest : public choosertest::ChooserTest {};

TEST_F(InstallTest, ATitledImportIsRegisteredAsTheGameRegistersItsFirstChoice) {
    const testsupport::TempDir clips;
    ASSERT_TRUE(importtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10",
                                    "-frames:v", "4", (clips / "clip.mp4").string()}));
    // Has to come before the import, which finds the game's directory through the variable this
    // sets.
    const DataHome home;
    Outcome o = Zat({"import", "-q", (clips / "clip.mp4").string(), "--install", "--title",
                     "My clip", "-o", "CLIP.zat"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("registered as \"My clip\""), std::string::npos) << o.out;

    // The same container, loose in the game's directory, chosen and named there.
    o = Zat({"import", "-q", (clips / "clip.mp4").string(), "-o", (dir() / "CLIP.zat").string()});
    ASSERT_EQ(o.code, 0) << o.err;
    // The two trees can only match if the containers do. Stopping here keeps a difference in the
    // import itself from looking like a difference in registration.
    ASSERT_EQ(testsupport::ReadBytes(dir() / "CLIP.zat"),
              testsupport::ReadBytes(home.Game() / "CLIP" / "CLIP.zat"));
    ShowMenuPanel();
    // The first answer picks entry 1 from the list, the second gives the title that --title gave
    // the tool.
    Answer({"1\r", "My clip\r"});
    EXPECT_EQ(Choose(), "CLIP.zat");
    ASSERT_EQ(questions(), 2);

    auto game = FilesUnder(dir());
    // The chooser's own list file, which the import has no reason to leave.
    game.erase("temp.txt");
    const auto imported = FilesUnder(home.Game());
    ASSERT_EQ(imported.size(), 15u);  // the set file, the directory, the container, 12 tiles
    // Compared inside EXPECT_TRUE so that a failure doesn't print whole containers. The loop after
    // it names the entries the chooser didn't make; differing bytes or extra entries on the
    // chooser's side show up only here.
    EXPECT_TRUE(imported == game);
    for (const auto& [name, bytes] : imported) EXPECT_TRUE(game.count(name)) << name;

    // Listed under its title straight away.
    ShowMenuPanel();
    Answer({"1\r"});
    EXPECT_EQ(Choose(), "CLIP.zat");
    // One question instead of two: the title is already known, so only the choice is asked.
    EXPECT_EQ(questions(), 1);
}

TEST_F(InstallTest, ATitleIsRefusedBeforeAnythingIsImported) {
    const testsupport::TempDir clips;
    ASSERT_TRUE(importtest::Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                                    (clips / "red.png").string()}));
    const DataHome home;
    fs::create_directories(home.Game());
    // A set file holds the title on its first line and the base name on its second, so this makes
    // "red" a registered base with the title "Red".
    testsupport::WriteText(home.Game() / "red.set", "Red\r\nred\r\n");
    // Code 2 goes with option values that are wrong in themselves, code 1 with a clash with what
    // the directory holds. The long title has 36 characters, one over the limit. "Red again" is a
    // free title, so that case can only fail on its base name.
    const struct {
        const char* name;
        std::vector<std::string> options;
        int code;
        std::string message;
    } cases[] = {
        {"a dot", {"--title", "Mr. Red"}, 2, "a title holds no dot"},
        {"too long", {"--title", std::string(36, 'a')}, 2, "at most 35 characters"},
        {"registered already",
         {"--title", "Red again", "-o", "red.zat"},
         1,
         "red is registered in"},
        // The game would play the top-left quarter of a bigger board.
        {"another size", {"--size", "640x480"}, 2, "--install makes the game's 320x200"},
        {"a title in use, in other letters",
         {"--title", "RED"},
         1,
         "--title: \"RED\" is the title of red in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"import", "-q", (clips / "red.png").string(), "--install"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = Zat(args);
        EXPECT_EQ(o.code, c.code);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // The set file written above is still alone: no container, directory or second set file
        // appeared.
        EXPECT_EQ(importtest::Listing(home.Game()), std::vector<std::string>{"red.set"});
    }
}

// The directory of the base holds something of the player's under a name the game writes
// there: the tool refuses as the chooser does, before anything is imported, and the
// player's file stays as it was.
TEST_F(InstallTest, APlayersFileOfAGamesNameIsNeverReplaced) {
    const testsupport::TempDir clips;
    ASSERT_TRUE(importtest::Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                                    (clips / "red.png").string()}));
    // RED.ZAT has to clash although the command asks for red.zat, so names are matched whatever
    // their letter case. A directory blocks a tile's name just as a file does.
    const struct {
        const char* what;
        std::string name;  // inside red/
        bool directory;
        std::string report;
    } cases[] = {
        {"a tile container", "t05.zat", false, "red already holds t05.zat"},
        {"a tile frame file", "T1100001.PCX", false, "red already holds T1100001.PCX"},
        {"the container's own name", "RED.ZAT", false, "red already holds RED.ZAT"},
        {"a directory of a tile's name", "t00.zat", true, "red already holds t00.zat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh home for each case, so one case's obstacle can't cause the next one's refusal.
        const DataHome home;
        const fs::path mine = home.Game() / "red" / c.name;
        fs::create_directories(home.Game() / "red");
        if (c.directory)
            fs::create_directory(mine);
        else
            testsupport::WriteText(mine, "the player's own");
        const Outcome o = Zat({"import", "-q", (clips / "red.png").string(), "--install", "--title",
                               "Red", "-o", "red.zat"});
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find(c.report), std::string::npos) << o.err;
        // No red.set either: a refused import must not leave the base registered.
        EXPECT_EQ(importtest::Listing(home.Game()), std::vector<std::string>{"red"});
        EXPECT_EQ(importtest::Listing(home.Game() / "red"), std::vector<std::string>{c.name});
        // A directory has no text to read back; for that case the listing above is the whole
        // check.
        if (!c.directory) {
            EXPECT_EQ(testsupport::ReadText(mine), "the player's own");
        }
    }
}

// zat retitle gives a registered animation another title, refusing what the game's title
// question refuses; nothing changes when it refuses.
TEST_F(InstallTest, RetitleRenamesARegisteredAnimation) {
    const DataHome home;
    fs::create_directories(home.Game());
    // The cases use home.Game(), so home must be declared first. Refused titles and unknown bases
    // end with 1, a wrong number of operands with 2.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string message;  // on standard output when done, else on standard error
        std::string red;      // red.set's title afterwards
    } cases[] = {
        {"a new title",
         {"--install", "red", "Crimson tide"},
         0,
         "red is now called \"Crimson tide\"",
         "Crimson tide"},
        {"by its path, in other letters",
         {(home.Game() / "RED").string(), "Scarlet"},
         0,
         "is now called \"Scarlet\"",
         "Scarlet"},
        {"a dot", {"--install", "red", "Mr. Red"}, 1, "a title holds no dot", "No Responce"},
        {"too long",
         {"--install", "red", std::string(36, 'a')},
         1,
         "at most 35 characters",
         "No Responce"},
        {"another's title",
         {"--install", "red", "BLUE SKY"},
         1,
         "\"BLUE SKY\" is the title of blue already",
         "No Responce"},
        {"no such animation",
         {"--install", "green", "Green"},
         1,
         "green is no registered animation",
         "No Responce"},
        {"one operand", {"--install", "red"}, 2, "retitle takes BASE and TITLE", "No Responce"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written again for each case, because a successful retitle changes red.set
        // and the refusals expect the starting title.
        testsupport::WriteText(home.Game() / "red.set", "No Responce\r\nred\r\n");
        testsupport::WriteText(home.Game() / "blue.set", "Blue sky\r\nblue\r\n");
        std::vector<std::string> args = {"retitle"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = Zat(args);
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE((c.code == 0 ? o.out : o.err).find(c.message), std::string::npos)
            << o.out << o.err;
        // Only the title line may change. The base line stays "red" even when the animation was
        // named as RED.
        EXPECT_EQ(testsupport::ReadText(home.Game() / "red.set"), c.red + "\r\nred\r\n");
        EXPECT_EQ(testsupport::ReadText(home.Game() / "blue.set"), "Blue sky\r\nblue\r\n");
    }
}

TEST_F(InstallTest, TheDemosComeRegisteredAsOrbitsAndTides) {
    // posix_spawn takes an array of writable char pointers, so the arguments live in named strings
    // that outlast the call, and the array ends with a null pointer.
    std::string program = MAKE_DEMO_PATH, option = "--register", argument = dir().string();
    char* argv[] = {program.data(), option.data(), argument.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ShowMenuPanel();
    Answer({"2\r"});
    EXPECT_EQ(Choose(), "TIDES.zat");
    ASSERT_EQ(questions(), 1);  // no title asked
    // Twelve characters from column 4, counted from 0. The padding is part of the check: " 1)
    // Orbits  " ends in two blanks and " 2) Tides   " in three.
    EXPECT_EQ(screens()[0][2].substr(4, 12), " 1) Orbits  ");
    EXPECT_EQ(screens()[0][3].substr(4, 12), " 2) Tides   ");
}

}  // namespace
