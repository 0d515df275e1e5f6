// The file: a header line, the dealt board's code, the seconds and hints, for the daily
// puzzle a line with its date, then one line per
// move, "D" for one made and "U" for one undone, each exchange as four digits (column, row,
// column, row). Every line is checked, and the moves must replay onto a board: a file that
// is not all that is set aside whole.
#include "ZATPUZZL/puzzle/saved_game.h"

#include <charconv>
#include <optional>

#include "ZATPUZZL/puzzle/daily.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/files/files.h"

namespace zatpuzzl {

namespace {

constexpr std::string_view kHeader = "ZAT puzzle saved game";
constexpr int kSetAsideTries = 100;
// More moves than anybody makes; a longer file is no saved game.
constexpr std::size_t kMostMoves = 100000;
constexpr int kMostSeconds = 100 * 24 * 3600;

std::optional<int> Field(const std::string& line, std::string_view name) {
    if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() + 1 ||
        line[name.size()] != ' ')
        return {};
    int value = 0;
    const char* begin = line.data() + name.size() + 1;
    const char* end = line.data() + line.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    if (error != std::errc{} || at != end || value < 0) return {};
    return value;
}

std::string MoveLine(char kind, const std::vector<Exchange>& move) {
    std::string line(1, kind);
    for (const Exchange& e : move) {
        line += ' ';
        for (int v : {e.col1, e.row1, e.col2, e.row2}) line += char('0' + v);
    }
    return line;
}

bool ParseMove(const std::string& line, std::vector<Exchange>& move) {
    // A move is one exchange (Type 1) or the two or three of a shift.
    if (line.size() < 6 || (line.size() - 1) % 5 != 0 || line.size() > 1 + 5 * 3) return false;
    for (std::size_t at = 1; at < line.size(); at += 5) {
        if (line[at] != ' ') return false;
        int v[4];
        for (int i = 0; i < 4; ++i) {
            const char c = line[at + 1 + std::size_t(i)];
            const int limit = i % 2 == 0 ? kColumns : kRows;
            if (c < '0' || c >= '0' + limit) return false;
            v[i] = c - '0';
        }
        move.push_back({v[0], v[1], v[2], v[3]});
    }
    return true;
}

void SetAside(const std::string& name, const std::string& base, int type) {
    for (int n = 0; n < kSetAsideTries; ++n) {
        const std::string aside =
            base + (n == 0 ? "" : std::to_string(n)) + ".b" + std::to_string(type);
        if (platform::FileExists(aside) || platform::DirectoryExists(aside)) continue;
        if (!platform::RenameFile(name, aside)) return;
    }
}

}  // namespace

std::string SavedGameFile(const std::string& base, int type) {
    return base + ".sv" + std::to_string(type);
}

std::vector<std::string> SavedGameLines(const SavedGame& game) {
    std::vector<std::string> lines{std::string(kHeader), FormatCode(game.dealt),
                                   "seconds " + std::to_string(game.seconds),
                                   "hints " + std::to_string(game.hints)};
    if (!game.daily.empty()) lines.push_back("daily " + game.daily);
    for (const auto& move : game.done) lines.push_back(MoveLine('D', move));
    for (const auto& move : game.undone) lines.push_back(MoveLine('U', move));
    return lines;
}

bool ParseSavedGame(const std::vector<std::string>& lines, SavedGame& game) {
    if (lines.size() < 4 || lines[0] != kHeader || lines.size() > kMostMoves + 4) return false;
    SavedGame read;
    std::string error;
    if (!ParseCode(lines[1], read.dealt, error)) return false;
    const auto seconds = Field(lines[2], "seconds");
    const auto hints = Field(lines[3], "hints");
    if (!seconds || *seconds > kMostSeconds || !hints) return false;
    read.seconds = *seconds;
    read.hints = *hints;
    std::size_t first = 4;
    if (lines.size() > 4 && lines[4].rfind("daily ", 0) == 0) {
        read.daily = lines[4].substr(6);
        if (!DateValid(read.daily)) return false;
        first = 5;
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::vector<Exchange> move;
        if (!ParseMove(lines[i], move)) return false;
        const char kind = lines[i][0];
        // Moves made come before those undone, as the file is written.
        if (kind == 'D' && read.undone.empty())
            read.done.push_back(std::move(move));
        else if (kind == 'U')
            read.undone.push_back(std::move(move));
        else
            return false;
    }
    if (std::size_t(read.hints) > read.done.size() + read.undone.size()) return false;
    game = std::move(read);
    return true;
}

bool ReadSavedGame(const std::string& base, int type, SavedGame& game) {
    const std::string name = SavedGameFile(base, type);
    if (!platform::FileExists(name)) return false;
    std::vector<std::string> lines;
    bool sound = false;
    const int file = platform::FreeFile();
    if (file != 0 && !platform::Open(file, name, platform::OpenMode::Input)) {
        while (const auto line = platform::LineInput(file)) {
            lines.push_back(*line);
            if (lines.size() > kMostMoves + 4) break;
        }
        platform::Close(file);
        sound = ParseSavedGame(lines, game) && game.dealt.type == type;
        // A save of another animation under this name is no save of this one.
        std::string upper;
        for (char c : base) upper += char(std::toupper(static_cast<unsigned char>(c)));
        sound = sound && game.dealt.base == upper;
    }
    if (!sound) SetAside(name, base, type);
    return sound;
}

bool WriteSavedGame(const SavedGame& game) {
    const std::string name = SavedGameFile(game.dealt.base, game.dealt.type);
    const int file = platform::FreeFile();
    if (file == 0 || platform::Open(file, name, platform::OpenMode::Output)) return false;
    for (const std::string& line : SavedGameLines(game))
        if (platform::PrintLine(file, line)) {
            platform::Discard(file);
            return false;
        }
    return !platform::Close(file);
}

void DiscardSavedGame(const std::string& base, int type) {
    const std::string name = SavedGameFile(base, type);
    if (platform::FileExists(name)) platform::DeleteFile(name);
}

}  // namespace zatpuzzl
