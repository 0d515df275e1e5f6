// The daily puzzle: one board a day, the same for every player on the same UTC date, made
// from the date alone so that no server is needed and every version agrees.
#pragma once

#include <string>
#include <string_view>

#include "ZATPUZZL/puzzle/code.h"

namespace zatpuzzl {

// A date as "YYYY-MM-DD" that names a day of the Gregorian calendar.
bool DateValid(std::string_view date);
// Today's date on the UTC clock, as "YYYY-MM-DD".
std::string TodayUtc();

// The day's board: its type, one of the bundled demo animations, and an arrangement that
// is never the solved one. `date` must be valid.
PuzzleCode DailyPuzzle(std::string_view date);

// What the records and the solve line call the day's puzzle: "Daily 2026-12-21".
std::string DailyName(std::string_view date);

}  // namespace zatpuzzl
