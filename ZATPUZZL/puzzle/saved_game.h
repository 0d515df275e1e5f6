// A game left unsolved, kept in the working directory until the player comes back to it:
// the board as it was dealt, every move made and undone, the time played and the hints
// taken. One file per animation and puzzle type, base + ".sv" + type ("ORBITS.sv2").
#pragma once

#include <string>
#include <vector>

#include "ZATPUZZL/puzzle/code.h"
#include "ZATPUZZL/puzzle/moves.h"

namespace zatpuzzl {

struct SavedGame {
    PuzzleCode dealt;                           // the board before the first move
    std::vector<std::vector<Exchange>> done;    // the moves made, oldest first
    std::vector<std::vector<Exchange>> undone;  // the moves undone, the next to redo last
    int seconds = 0;
    int hints = 0;
    std::string daily;  // the daily puzzle's date, or empty
};

std::string SavedGameFile(const std::string& base, int type);

// The game saved for this animation and type. False when there is none, and when the file
// is damaged: it is then set aside (as base.sv1 becomes base.b1 or base1.b1 and on, never
// over an older one) so that a new shuffle is made and nothing is lost.
bool ReadSavedGame(const std::string& base, int type, SavedGame& game);
// Writes the file anew, put in place only once all of it was written; false when it could
// not be written.
bool WriteSavedGame(const SavedGame& game);
// The game was solved or given up: nothing to come back to.
void DiscardSavedGame(const std::string& base, int type);

// The text of a saved game, and back; pure, for the file above. False when `text` is not a
// sound saved game of this base and type.
std::vector<std::string> SavedGameLines(const SavedGame& game);
bool ParseSavedGame(const std::vector<std::string>& lines, SavedGame& game);

}  // namespace zatpuzzl
