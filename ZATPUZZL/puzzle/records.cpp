// The records file: a header line, then one line per animation and type, the fields
// separated by tabs: type, best moves, best seconds, base name (last, as it may hold
// blanks). Every line is checked; a file that is not all such lines is set aside whole,
// and its sound lines are carried over.
#include "ZATPUZZL/puzzle/records.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace zatpuzzl {

namespace {

constexpr std::string_view kHeader = "ZAT puzzle records";
constexpr int kSetAsideTries = 100;

std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) return {};
    return value;
}

// Takes one record line into `records`; false when the line is not one.
bool ParseLine(std::string_view line, Records& records) {
    std::string_view fields[4];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = line.find('\t', at);
        if (tab == std::string_view::npos) return false;
        fields[i] = line.substr(at, tab - at);
        at = tab + 1;
    }
    fields[3] = line.substr(at);
    const auto type = Number(fields[0]);
    const auto moves = Number(fields[1]);
    const auto seconds = Number(fields[2]);
    const std::string_view base = fields[3];
    if (!type || (*type != 1 && *type != 2) || !moves || *moves < 1 || !seconds || base.empty())
        return false;
    if (std::any_of(base.begin(), base.end(), [](char c) { return c == '\t'; })) return false;
    NoteSolve(records, std::string(base), *type, *moves, *seconds);
    return true;
}

// Reads the file's sound lines into `records`; false when any line is not sound.
bool ReadInto(int file, Records& records) {
    bool sound = true;
    bool first = true;
    while (const std::optional<std::string> line = platform::LineInput(file)) {
        const bool header = first && *line == kHeader;
        if (first && !header) sound = false;
        first = false;
        if (!header && !ParseLine(*line, records)) sound = false;
    }
    return sound && !first;
}

// Renames the damaged file to the first free "records.bad", "records1.bad" and on; false
// when none is free or it cannot be renamed.
bool SetAside() {
    for (int n = 0; n < kSetAsideTries; ++n) {
        const std::string name = n == 0 ? "records.bad" : "records" + std::to_string(n) + ".bad";
        if (platform::FileExists(name) || platform::DirectoryExists(name)) continue;
        return !platform::RenameFile(kRecordsFile, name);
    }
    return false;
}

}  // namespace

Records ReadRecords(bool& writable) {
    Records records;
    writable = true;
    if (!platform::FileExists(kRecordsFile)) return records;
    const int file = platform::FreeFile();
    if (file == 0 || platform::Open(file, kRecordsFile, platform::OpenMode::Input)) return records;
    const bool sound = ReadInto(file, records);
    platform::Close(file);
    // A damaged file is never written over: it goes aside first, or stays as it is.
    if (!sound) writable = SetAside();
    return records;
}

bool WriteRecords(const Records& records) {
    const int file = platform::FreeFile();
    if (file == 0 || platform::Open(file, kRecordsFile, platform::OpenMode::Output)) return false;
    std::error_code error = platform::PrintLine(file, kHeader);
    for (const auto& [key, best] : records) {
        if (error) break;
        error = platform::PrintLine(file, std::to_string(key.second) + "\t" +
                                              std::to_string(best.moves) + "\t" +
                                              std::to_string(best.seconds) + "\t" + key.first);
    }
    if (error) {
        platform::Discard(file);
        return false;
    }
    return !platform::Close(file);
}

void NoteSolve(Records& records, const std::string& base, int type, int moves, int seconds) {
    const auto [it, fresh] = records.try_emplace({base, type}, Record{moves, seconds});
    if (fresh) return;
    it->second.moves = std::min(it->second.moves, moves);
    it->second.seconds = std::min(it->second.seconds, seconds);
}

}  // namespace zatpuzzl
