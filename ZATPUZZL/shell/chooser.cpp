// The animation chooser. Every registered animation (by its set file) and every container
// still loose in the working directory is listed, 40 to a page, and the player's number
// picks one. A loose container is registered first: it moves into a directory of its own,
// gets a title and a set file, and is cut into its tiles.
#include "ZATPUZZL/shell/chooser.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/numbers.h"
#include "ZATPUZZL/shell/dropped.h"
#include "ZATPUZZL/shell/names.h"
#include "ZATPUZZL/shell/panel.h"
#include "ZATPUZZL/shell/register.h"
#include "ZATPUZZL/shell/set_file.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/files/number.h"
#include "platform/keyboard.h"

namespace zatpuzzl {

namespace {

constexpr std::string_view kListFile = "temp.txt";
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
constexpr int kTitleLength = int(kLongestTitle);
// Why a choice was refused; the title echo's row is free while a number is asked.
constexpr int kReportRow = 23;
constexpr int kInteriorWidth = 72;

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

// A report's lines keep a blank from the frame on either side when centred.
constexpr std::size_t kReportWidth = kInteriorWidth - 2;
constexpr int kLastInteriorRow = kPanelHeight + 2;

// Rows a report may take: its own row, then those below it no entry of the page stands on.
std::vector<int> ReportRows(int entries) {
    std::vector<int> rows{kReportRow};
    for (int row = kReportRow + 1; row <= kLastInteriorRow; ++row) {
        const int entry = 2 * kColumnLength + row - kBelowMessagesRow + 1;
        if (row >= kBelowMessagesRow + 2 || entry > entries) rows.push_back(row);
    }
    return rows;
}

// The rows the last report wrote beyond its own, cleared before the next one.
std::vector<int> reportOverflow;

// Shows the report wrapped inside the panel, on the rows free of entries; what does not
// fit ends in "...".
void Report(const Page& page, const std::string& text) {
    for (int row : reportOverflow) ShowMessageLine(row, "");
    reportOverflow.clear();
    const std::vector<int> rows = ReportRows(page.count);
    std::vector<std::string> lines = WrapText(text, kReportWidth);
    if (lines.size() > rows.size()) {
        lines.resize(rows.size());
        std::string& last = lines.back();
        last = last.substr(0, kReportWidth - 3) + "...";
    }
    if (lines.empty()) lines.emplace_back();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ShowMessageLine(rows[i], lines[i]);
        if (i > 0) reportOverflow.push_back(rows[i]);
    }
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
    platform::FileNumber file(platform::TakeFreeFile(kListFile));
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
    platform::FileNumber list(platform::TakeFreeFile(kListFile));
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

// What a choice gives: the container's file name and its directory.
struct Chosen {
    std::string file;
    std::string directory;
};

// Results of a choice.
enum class Choice {
    Chosen,
    Refused,       // nothing changed; the report says why
    RefusedLater,  // as Refused, but the page was drawn over
};

// Registers a loose container, the title asked on the panel's message rows.
Choice Register(const std::string& file, Chosen& chosen, std::string& report) {
    const std::string base = file.substr(0, file.find('.'));
    Registration done = RegisterContainer(file, [&base] {
        ShowMessageLine(kQuestionRow, "This animation has not been set..");
        ShowMessageLine(kAnswerRow, "what would you like to call it?");
        // Two animations of one title could not be told apart in the list.
        for (;;) {
            const std::string title = ReadLine(kTitleRow, kTitleLength);
            if (TitleInUse(title, base).empty()) return title;
            platform::Beep();
            ShowMessageLine(kQuestionRow, "\"" + title + "\" is taken; another title?");
        }
    });
    report = std::move(done.report);
    switch (done.outcome) {
        case RegisterOutcome::Registered:
            chosen = {file, done.base};
            return Choice::Chosen;
        case RegisterOutcome::RefusedAfterAsking:
            return Choice::RefusedLater;
        default:
            return Choice::Refused;
    }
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
Choice TakeRegistered(const Page& page, int n, Chosen& chosen, std::string& report) {
    const std::string& listed = page.file[size_t(n)];
    report = SetFileProblem(page.setFile[size_t(n)], listed, " cannot be read");
    if (!report.empty()) return Choice::Refused;
    const std::string named = page.base[size_t(n)] + ".set";
    std::string title, base;
    report = SetFileProblem(ReadSetFile(named, title, base), named, " is missing");
    if (!report.empty()) return Choice::Refused;
    const std::string file = base + ".zat";
    if (!zat2::ContainerSound(base + "\\" + file)) {
        report = Shortened(base) + "\\" + Shortened(file) + " is missing or damaged";
        return Choice::Refused;
    }
    if (!zat2::TilesSound(base)) CutInGraphics(base, file);
    chosen = {file, base};
    return Choice::Chosen;
}

// Results of asking.
enum class Asked {
    More,
    Nothing,
    Chosen,
    Again,  // a file was dropped or an animation renamed: list again
};

// Reads the number while a dropped file may be imported; a finished import ends the
// question with its report.
std::string ReadNumber(const Page& page, std::string& dropReport) {
    ListenForDrops(true);
    const std::string answer = ReadLine(
        kAnswerRow, kAnswerLength,
        [&page](int row, int column) { return EntryAt(page, row, column); }, DropReportWaiting);
    const bool arrived = answer.empty() && DropReportWaiting();
    if (arrived) dropReport = TakeDropReport();
    ListenForDrops(false);
    return answer;
}

bool IsRename(const std::string& answer) {
    return !answer.empty() && (answer[0] == 'r' || answer[0] == 'R');
}

// "R" and an entry's number (typed after it, or asked for) give a registered animation a
// new title, asked on the message rows. The report tells how it went; Esc at either
// question renames nothing.
std::string Rename(const Page& page, const std::string& answer) {
    std::string number = answer.substr(1);
    if (number.empty()) {
        ShowMessageLine(kQuestionRow, "Rename which animation? Its number:");
        ShowMessageLine(kAnswerRow, "");
        number = ReadLine(kAnswerRow, kAnswerLength,
                          [&page](int row, int column) { return EntryAt(page, row, column); });
        if (number == kNoResponse) return "Nothing renamed";
    }
    const int n = RoundToInteger(DecimalValue(number));
    if (n < 1 || n > page.count) return "No animation " + number + " to rename";
    if (page.loose[size_t(n)])
        return Shortened(page.file[size_t(n)]) + " gets its title when it is first chosen";
    ShowMessageLine(kQuestionRow, "What would you like to call " +
                                      page.shown[size_t(n)].substr(0, kShownTitle) + "?");
    ShowMessageLine(kAnswerRow, "");
    const std::string title = ReadLine(kTitleRow, kTitleLength);
    if (title == kNoResponse) return "Nothing renamed";
    const std::string problem = RetitleAnimation(page.base[size_t(n)], title);
    return problem.empty() ? "Renamed to \"" + title + "\"" : problem;
}

// Reads the player's number until it names an entry of the page, "m" or nothing.
Asked Ask(const Page& page, Chosen& chosen, std::string& dropReport) {
    for (;;) {
        const std::string answer = ReadNumber(page, dropReport);
        if (!dropReport.empty()) return Asked::Again;
        // The page is listed again with the new title, the report under it.
        if (IsRename(answer)) {
            dropReport = Rename(page, answer);
            return Asked::Again;
        }
        if (answer == "m" || answer == "M") return Asked::More;
        const double value = DecimalValue(answer);
        if (value == 0) return Asked::Nothing;
        const int n = RoundToInteger(value);
        if (n < 1 || n > page.count) {
            platform::Beep();
            ClearAnswer(page);
            continue;
        }
        std::string report;
        const Choice result = page.loose[size_t(n)] ? Register(page.file[size_t(n)], chosen, report)
                                                    : TakeRegistered(page, n, chosen, report);
        if (result == Choice::Chosen) return Asked::Chosen;
        // The title question wrote over the page.
        if (result == Choice::RefusedLater) ShowPage(page);
        ClearAnswer(page);
        Report(page, report);
    }
}

}  // namespace

std::optional<Animation> ChooseAnimationNamed(const std::string& base, std::string& report) {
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
        return Animation{file, named, {}};
    }
    const std::string loose = base + ".zat";
    if (platform::FileExists(loose) || platform::FileExists(base + "\\" + loose)) {
        // Registered as the chooser registers it, the title asked in a fresh panel.
        platform::ConsoleMenuScreen();
        platform::ConsoleClear();
        DrawPanel(kPanelHeight);
        Chosen chosen;
        if (Register(loose, chosen, report) != Choice::Chosen) return {};
        return Animation{chosen.file, chosen.directory, {}};
    }
    report = "This puzzle needs the animation " + base + ", which is not here";
    return {};
}

std::optional<Animation> ChooseAnimation() {
    std::vector<std::string> names = MakeList();
    if (names.empty()) return {};

    std::size_t next = 0;
    std::string dropReport;
    for (;;) {
        const std::size_t pageStart = next;
        const Page page = ReadPage(names, next);
        ShowPage(page);
        reportOverflow.clear();  // the page was drawn afresh
        if (!dropReport.empty()) Report(page, dropReport);
        dropReport.clear();
        Chosen chosen;
        switch (Ask(page, chosen, dropReport)) {
            case Asked::Chosen:
                return Animation{chosen.file, chosen.directory, {}};
            case Asked::Again:
                // The same page again, from a new listing that holds what was added.
                names = MakeList();
                next = pageStart;
                continue;
            case Asked::More:
                // "m" where the listing has ended leaves the chooser.
                if (page.more) continue;
                return {};
            default:
                return {};
        }
    }
}

}  // namespace zatpuzzl
