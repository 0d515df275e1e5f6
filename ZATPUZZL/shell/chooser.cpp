// The animation chooser. Every registered animation (by its set file) and every container
// still loose in the working directory is listed, 40 to a page, and the player's number
// picks one. A loose container is registered first: it moves into a directory of its own,
// gets a title and a set file, and is cut into its tiles.
#include "ZATPUZZL/shell/chooser.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "ZATPUZZL/shared.h"
#include "ZATPUZZL/shell/dropped.h"
#include "ZATPUZZL/shell/panel.h"
#include "ZATPUZZL/shell/set_file.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/files/number.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"

namespace zatpuzzl {

namespace {

constexpr std::string_view kListFile = "temp.txt";
constexpr int kPanelHeight = 25;
constexpr int kPageSize = 40;

// Where the entries of a page stand. The first column holds entries 1 to 19 on rows 3 to
// 21. The second, at column 40, holds entries 20 to 38 beside them and continues under the
// message rows with entries 39 and 40, so that nothing the chooser prints on rows 21 to 23
// ever covers an entry the player still has to read.
constexpr int kFirstColumn = 5;
constexpr int kSecondColumn = 40;
constexpr int kFirstRow = 3;
constexpr int kColumnLength = 19;
constexpr int kBelowMessagesRow = 24;

constexpr int kMoreRow = 22;
constexpr int kMoreColumn = 6;
constexpr int kAnswerRow = 22;
constexpr int kAnswerLength = 2;
constexpr int kQuestionRow = 21;
constexpr int kTitleRow = 23;
constexpr int kTitleLength = 35;
// Why a choice was refused; the title echo's row is free while a number is asked.
constexpr int kReportRow = 23;
constexpr int kInteriorWidth = 72;

constexpr std::size_t kShownTitle = 30;
// The base table's mark for a loose container.
constexpr std::string_view kLooseMark = "ZAT";

constexpr int kEntryColour = 8;
constexpr int kMoreColour = 7;

// One page of the listing: file table, base table and what each entry shows, indexes 1
// to 40. Whether an entry is a loose container is kept apart from the base table, since a
// set file may name the base "ZAT" too.
struct Page {
    std::array<std::string, kPageSize + 1> file;
    std::array<std::string, kPageSize + 1> base;
    std::array<std::string, kPageSize + 1> shown;
    std::array<bool, kPageSize + 1> loose{};
    std::array<int, kPageSize + 1> setFile{};  // ReadSetFile's result for a set file
    int count = 0;
    bool more = false;
};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

bool IsContainerName(std::string_view name) {
    return name.size() >= 4 && Upper(name.substr(name.size() - 4)) == ".ZAT";
}

// Names in reports are cut like titles, so that every report fits the panel.
std::string Shortened(std::string_view name) {
    return std::string(name.substr(0, kShownTitle));
}

void Report(const std::string& text) {
    ShowMessageLine(kReportRow, text.substr(0, kInteriorWidth));
}

// Containers that lie in the directory of their own base without a set file beside it, as
// a registration leaves them when the program is killed between the move and the set file.
// Each is listed by its own name, like a loose container, after the loose ones; one with a
// loose twin of its name is listed once, as that twin.
std::vector<std::string> UnsetContainers(const std::vector<std::string>& loose) {
    std::vector<std::string> found;
    for (const std::string& directory : platform::ListDirectories("*")) {
        if (!BaseAllowed(directory) || platform::FileExists(directory + ".set")) continue;
        const std::string wanted = Upper(directory + ".zat");
        for (const std::string& name : platform::ListFiles(directory + "\\*.zat")) {
            if (Upper(name) != wanted) continue;
            bool twin = false;
            for (const std::string& other : loose) twin = twin || Upper(other) == wanted;
            if (!twin) found.push_back(name);
        }
    }
    return found;
}

// The list of what can be chosen: set files first, then loose containers, bare names one
// to a line. It is written here from the directory listing, never by running a command
// line, and stays behind in the working directory.
std::vector<std::string> MakeList() {
    platform::FileNumber file(zat2::TakeFreeFile(kListFile));
    platform::Check(platform::Open(file.get(), kListFile, platform::OpenMode::Output), "create",
                    kListFile);
    const std::vector<std::string> loose = platform::ListFiles("*.zat");
    for (const std::vector<std::string>& group :
         {platform::ListFiles("*.set"), loose, UnsetContainers(loose)})
        for (const std::string& name : group)
            platform::Check(platform::PrintLine(file.get(), name), "write", kListFile);
    // The last lines reach the disk only now.
    platform::Check(file.Close(), "write", kListFile);

    std::vector<std::string> names;
    platform::FileNumber list(zat2::TakeFreeFile(kListFile));
    platform::Check(platform::Open(list.get(), kListFile, platform::OpenMode::Input), "open",
                    kListFile);
    while (std::optional<std::string> line = platform::LineInput(list.get()))
        names.push_back(std::move(*line));
    return names;
}

// Fills a page from the listing, starting at `next`, which moves on past the entries taken.
Page ReadPage(const std::vector<std::string>& names, std::size_t& next) {
    Page page;
    while (next < names.size() && page.count < kPageSize) {
        const int n = ++page.count;
        const std::string& name = names[next++];
        page.file[n] = name;
        if (IsContainerName(name)) {
            page.loose[n] = true;
            page.base[n] = kLooseMark;
            page.shown[n] = name;
            continue;
        }
        std::string title;
        page.setFile[n] = ReadSetFile(name, title, page.base[n]);
        // A set file that cannot give both lines is shown by its own name, so the player
        // can tell which file is at fault.
        const bool whole = page.setFile[n] == kSetFileRead || page.setFile[n] == kSetFileRefused;
        page.shown[n] = whole ? title : name;
    }
    page.more = page.count == kPageSize;
    return page;
}

void PlaceEntry(int n) {
    if (n <= kColumnLength)
        platform::ConsoleLocate(kFirstRow + n - 1, kFirstColumn);
    else if (n <= 2 * kColumnLength)
        platform::ConsoleLocate(kFirstRow + n - kColumnLength - 1, kSecondColumn);
    else
        platform::ConsoleLocate(kBelowMessagesRow + n - 2 * kColumnLength - 1, kSecondColumn);
}

void ShowMore() {
    platform::ConsoleColour(kMoreColour);
    platform::ConsoleLocate(kMoreRow, kMoreColumn);
    platform::ConsolePrint("(M)ore...", true);
}

void ShowPage(const Page& page) {
    BlankPanel(kPanelHeight);
    for (int n = 1; n <= page.count; ++n) {
        PlaceEntry(n);
        platform::ConsoleColour(kEntryColour);
        platform::ConsolePrint(
            " " + std::to_string(n) + ") " + page.shown[size_t(n)].substr(0, kShownTitle), true);
    }
    if (page.more) ShowMore();
}

// What a click on a text cell answers: the number of the entry shown there, "M" on
// "(M)ore...", else nothing. An entry reaches from its column to the next one.
std::string EntryAt(const Page& page, int row, int column) {
    if (page.more && row == kMoreRow && column >= kMoreColumn && column < kMoreColumn + 9)
        return "M";
    int n = 0;
    if (row >= kFirstRow && row < kFirstRow + kColumnLength)
        n = row - kFirstRow + 1 + (column >= kSecondColumn ? kColumnLength : 0);
    else if (row >= kBelowMessagesRow && row < kBelowMessagesRow + 2 && column >= kSecondColumn)
        n = 2 * kColumnLength + row - kBelowMessagesRow + 1;
    if (column < kFirstColumn || column > kFirstColumn + kInteriorWidth - 1) n = 0;
    return n >= 1 && n <= page.count ? std::to_string(n) : std::string();
}

// The answer row as it was when the number was first asked: the old echo goes, and
// "(M)ore..." comes back where the page has it.
void ClearAnswer(const Page& page) {
    ShowMessageLine(kAnswerRow, "");
    if (page.more) ShowMore();
}

// Sets VGA mode 13h and then the 640 x 480 x 256 mode, and cuts the tiles of the container
// `file` in `directory`.
void CutInGraphics(const std::string& directory, const std::string& file) {
    graphics::FillScreen(0);
    platform::ConsoleMode13h();
    graphics::SetMode640x480();
    CutTiles(directory, file);
}

// What a choice gives: the container's file name and its directory.
struct Chosen {
    std::string file;
    std::string directory;
};

// Results of a choice.
constexpr int kChosen = 1;
constexpr int kRefused = 0;        // nothing changed; the report says why
constexpr int kRefusedLater = -1;  // as kRefused, but the page was drawn over

// A container moved into its directory, whose set file is not written yet. Should the
// program end before (the window closed at the title question, say), it goes back where
// the player put it. One that was found in its directory already is left there, where the
// next listing finds it again.
class MovedContainer {
  public:
    MovedContainer(std::string from, std::string to, bool moved)
        : from_(std::move(from)),
          to_(std::move(to)),
          unwinding_(std::uncaught_exceptions()),
          kept_(!moved) {}
    ~MovedContainer() {
        if (!kept_ && std::uncaught_exceptions() > unwinding_) platform::RenameFile(to_, from_);
    }
    MovedContainer(const MovedContainer&) = delete;
    MovedContainer& operator=(const MovedContainer&) = delete;

    // Its set file is written: it stays.
    void Keep() { kept_ = true; }
    void MoveBack() {
        if (kept_) return;
        kept_ = true;
        if (const std::error_code error = platform::RenameFile(to_, from_))
            platform::Fatal("move back", to_, error.message());
    }

  private:
    std::string from_, to_;
    int unwinding_;
    bool kept_;
};

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a name in an animation's directory is one the game writes there, in any case:
// the container's own, a tile container (t00.zat to t11.zat) or a tile frame file (t00 to
// t11, the frame number, ".pcx").
bool GamesName(const std::string& name, const std::string& container) {
    const std::string upper = Upper(name);
    if (upper == Upper(container)) return true;
    if (upper.size() < 7 || upper[0] != 'T' || !AllDigits(upper.substr(1, 2))) return false;
    if ((upper[1] - '0') * 10 + (upper[2] - '0') >= kCells) return false;
    const std::string rest = upper.substr(3);
    return rest == ".ZAT" || (rest.ends_with(".PCX") && AllDigits(rest.substr(0, rest.size() - 4)));
}

// The first of the game's names that `directory` holds, files and directories alike, but
// for the container itself where it lies there already; the empty text when it holds none.
// Registration would overwrite or delete what bears such a name.
std::string GamesNameIn(const std::string& directory, const std::string& container, bool inPlace) {
    for (const std::string& name : platform::ListFiles(directory + "\\*"))
        if (GamesName(name, container) && !(inPlace && Upper(name) == Upper(container)))
            return name;
    for (const std::string& name : platform::ListDirectories(directory + "\\*"))
        if (GamesName(name, container)) return name;
    return {};
}

// Whether base + ".set" may be written: it is missing, or it is the set file of this very
// base. One that records another animation, or that is no set file at all, is never
// replaced.
bool SetFileFree(const std::string& base, std::string& report) {
    const std::string name = base + ".set";
    if (!platform::FileExists(name) && !platform::DirectoryExists(name)) return true;
    std::string title, named;
    if (ReadSetFile(name, title, named) == kSetFileRead && Upper(named) == Upper(base)) return true;
    report =
        Shortened(name) + (named.empty() ? " is in the way" : " already names " + Shortened(named));
    return false;
}

// Moves a loose container into the directory of its base, made when missing. Whatever
// cannot be done leaves it where it was, and the report says why.
bool MoveIntoDirectory(const std::string& file, const std::string& base, std::string& report) {
    const std::string moved = base + "\\" + file;
    if (!platform::DirectoryExists(base)) {
        if (const std::error_code error = platform::MakeDirectory(base)) {
            report = "Cannot make the directory " + Shortened(base) + ": " + error.message();
            return false;
        }
    }
    if (const std::error_code error = platform::RenameFile(file, moved)) {
        report = "Cannot move " + Shortened(file) + ": " + error.message();
        return false;
    }
    return true;
}

// Registers a loose container: a directory named for its base, the container moved into
// it, a title asked for and the set file written; then the tiles are cut. A container
// found in its directory without a set file is registered where it lies. An existing
// directory is used only when it holds none of the names the game writes there, and a set
// file is replaced only when it is this base's own. Nothing of the user's is ever replaced:
// whatever cannot be done leaves everything where it was, and the report says why.
int Register(const std::string& file, Chosen& chosen, std::string& report) {
    const std::size_t dot = file.find('.');
    const std::string base = file.substr(0, dot);
    // The container is found again as base + ".zat", which is its name only with one dot.
    if (dot != file.rfind('.') || !BaseAllowed(base)) {
        report = "Rename " + Shortened(file) + ": its name may hold one dot only";
        return kRefused;
    }
    const std::string moved = base + "\\" + file;
    const bool inPlace = !platform::FileExists(file) && platform::FileExists(moved);
    if (!zat2::ContainerSound(inPlace ? moved : file)) {
        report = Shortened(file) + " is no animation container";
        return kRefused;
    }
    if (!SetFileFree(base, report)) return kRefused;
    if (platform::DirectoryExists(base)) {
        const std::string taken = GamesNameIn(base, file, inPlace);
        if (!taken.empty()) {
            report = Shortened(base) + " already holds " + Shortened(taken);
            return kRefused;
        }
    }
    if (!inPlace && !MoveIntoDirectory(file, base, report)) return kRefused;
    MovedContainer container(file, moved, !inPlace);

    ShowMessageLine(kQuestionRow, "This animation has not been set..");
    ShowMessageLine(kAnswerRow, "what would you like to call it?");
    const std::string title = ReadLine(kTitleRow, kTitleLength);
    if (const std::error_code error = WriteSetFile(base, title)) {
        container.MoveBack();
        report = "Cannot write " + Shortened(base) + ".set: " + error.message();
        return kRefusedLater;
    }
    container.Keep();
    CutInGraphics(base, file);
    chosen = {file, base};
    return kChosen;
}

// Why a set file read with `status` cannot be taken, or the empty text when it can.
// `missing` is what to say when it could not be read at all.
std::string SetFileProblem(int status, const std::string& name, const char* missing) {
    switch (status) {
        case kSetFileMissing:
            return Shortened(name) + missing;
        case kSetFileShort:
            return Shortened(name) + " holds no base name";
        case kSetFileRefused:
            return Shortened(name) + " names a base that is refused";
        default:
            return {};
    }
}

// Takes a registered animation by its set file. Its tiles are cut again when any of them
// is missing or damaged, as an interrupted cut leaves them.
int TakeRegistered(const Page& page, int n, Chosen& chosen, std::string& report) {
    const std::string& listed = page.file[size_t(n)];
    report = SetFileProblem(page.setFile[size_t(n)], listed, " cannot be read");
    if (!report.empty()) return kRefused;
    const std::string named = page.base[size_t(n)] + ".set";
    std::string title, base;
    report = SetFileProblem(ReadSetFile(named, title, base), named, " is missing");
    if (!report.empty()) return kRefused;
    const std::string file = base + ".zat";
    if (!zat2::ContainerSound(base + "\\" + file)) {
        report = Shortened(base) + "\\" + Shortened(file) + " is missing or damaged";
        return kRefused;
    }
    if (!zat2::TilesSound(base)) CutInGraphics(base, file);
    chosen = {file, base};
    return kChosen;
}

// Results of asking.
constexpr int kAskedMore = 1;
constexpr int kAskedNothing = 0;
constexpr int kAskedChosen = 2;
constexpr int kAskedAgain = 3;  // a dropped file was added or refused: list again

// Reads the number while a dropped file may be imported; a finished import ends the
// question with its report.
std::string ReadNumber(const Page& page, std::string& dropReport) {
    ListenForDrops(true);
    const std::string answer = ReadLine(kAnswerRow, kAnswerLength, [&page](int row, int column) {
        return EntryAt(page, row, column);
    });
    if (answer == kDropArrived) dropReport = TakeDropReport();
    ListenForDrops(false);
    return answer;
}

// Reads the player's number until it names an entry of the page, "m" or nothing.
int Ask(const Page& page, Chosen& chosen, std::string& dropReport) {
    for (;;) {
        const std::string answer = ReadNumber(page, dropReport);
        if (answer == kDropArrived) return kAskedAgain;
        if (answer == "m" || answer == "M") return kAskedMore;
        const double value = DecimalValue(answer);
        if (value == 0) return kAskedNothing;
        const int n = RoundToInteger(value);
        if (n < 1 || n > page.count) {
            platform::Beep();
            ClearAnswer(page);
            continue;
        }
        std::string report;
        const int result = page.loose[size_t(n)] ? Register(page.file[size_t(n)], chosen, report)
                                                 : TakeRegistered(page, n, chosen, report);
        if (result == kChosen) return kAskedChosen;
        // The title question wrote over the page.
        if (result == kRefusedLater) ShowPage(page);
        ClearAnswer(page);
        Report(report);
    }
}

}  // namespace

std::string ChooseAnimationNamed(const std::string& base, std::string& directory,
                                 std::string& report) {
    const std::string setName = base + ".set";
    if (platform::FileExists(setName)) {
        std::string title, named;
        report = SetFileProblem(ReadSetFile(setName, title, named), setName, " cannot be read");
        if (!report.empty()) return {};
        const std::string file = named + ".zat";
        if (!zat2::ContainerSound(named + "\\" + file)) {
            report = Shortened(named) + "\\" + Shortened(file) + " is missing or damaged";
            return {};
        }
        if (!zat2::TilesSound(named)) CutInGraphics(named, file);
        directory = named;
        return file;
    }
    const std::string loose = base + ".zat";
    if (platform::FileExists(loose) || platform::FileExists(base + "\\" + loose)) {
        // Registered as the chooser registers it, the title asked in a fresh panel.
        platform::ConsoleMenuScreen();
        platform::ConsoleClear();
        DrawPanel(kPanelHeight);
        Chosen chosen;
        if (Register(loose, chosen, report) != kChosen) return {};
        directory = chosen.directory;
        return chosen.file;
    }
    report = "This puzzle needs the animation " + base + ", which is not here";
    return {};
}

std::string ChooseAnimation(std::string& directory) {
    std::vector<std::string> names = MakeList();
    if (names.empty()) return {};

    std::size_t next = 0;
    std::string dropReport;
    for (;;) {
        const std::size_t pageStart = next;
        const Page page = ReadPage(names, next);
        ShowPage(page);
        if (!dropReport.empty()) Report(dropReport);
        dropReport.clear();
        Chosen chosen;
        switch (Ask(page, chosen, dropReport)) {
            case kAskedChosen:
                directory = chosen.directory;
                return chosen.file;
            case kAskedAgain:
                // The same page again, from a new listing that holds what was added.
                names = MakeList();
                next = pageStart;
                continue;
            case kAskedMore:
                // "m" where the listing has ended leaves the chooser.
                if (page.more) continue;
                return {};
            default:
                return {};
        }
    }
}

}  // namespace zatpuzzl
