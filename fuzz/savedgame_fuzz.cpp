// Saved games from outside, in memory: a file the reader takes must replay onto a board
// (every move's exchanges inside the grid, the board a permutation after all of them) and
// read back the same once written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZATPUZZL/puzzle/saved_game.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Lines text(data, size);
    std::vector<std::string> lines;
    while (const auto line = text.Next()) lines.push_back(*line);
    zatpuzzl::SavedGame game;
    if (!zatpuzzl::ParseSavedGame(lines, game)) return 0;
    if (game.dealt.type != 1 && game.dealt.type != 2) std::abort();
    zatpuzzl::Board board = game.dealt.board;
    for (const auto* moves : {&game.done, &game.undone})
        for (const auto& move : *moves) {
            if (move.empty() || move.size() > 3) std::abort();
            for (const zatpuzzl::Exchange& e : move) {
                if (e.col1 < 0 || e.col1 >= zatpuzzl::kColumns || e.col2 < 0 ||
                    e.col2 >= zatpuzzl::kColumns || e.row1 < 0 || e.row1 >= zatpuzzl::kRows ||
                    e.row2 < 0 || e.row2 >= zatpuzzl::kRows)
                    std::abort();
                std::swap(board[std::size_t(zatpuzzl::CellNumber(e.col1, e.row1))],
                          board[std::size_t(zatpuzzl::CellNumber(e.col2, e.row2))]);
            }
        }
    zatpuzzl::Board sorted = board;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < zatpuzzl::kCells; ++k)
        if (sorted[std::size_t(k)] != k) std::abort();
    zatpuzzl::SavedGame again;
    if (!zatpuzzl::ParseSavedGame(zatpuzzl::SavedGameLines(game), again)) std::abort();
    if (zatpuzzl::SavedGameLines(again) != zatpuzzl::SavedGameLines(game)) std::abort();
    return 0;
}
