// The best games so far: the fewest moves and the shortest time, per animation and puzzle
// type, kept in "records.txt" in the working directory.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace zatpuzzl {

inline constexpr const char* kRecordsFile = "records.txt";

struct Record {
    int moves = 0;
    int seconds = 0;
};

// Keyed by the animation's base name and the puzzle type.
using Records = std::map<std::pair<std::string, int>, Record>;

// The records as the file holds them; none when it is missing. A damaged file is set aside
// as "records.bad" (or "records1.bad" and on, never over an older one) and its sound lines
// are the records. `writable` is false when a damaged file could not be set aside: it must
// not be written over then.
Records ReadRecords(bool& writable);
// Writes the file anew; it is put in place only once all of it was written. False when it
// could not be written (the old file then stays as it was).
bool WriteRecords(const Records& records);

// A solve in `moves` and `seconds` counted in: each best improves on its own.
void NoteSolve(Records& records, const std::string& base, int type, int moves, int seconds);

}  // namespace zatpuzzl
