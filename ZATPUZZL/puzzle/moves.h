// The moves of one game: each exchange or shift the player makes goes through here, so it
// can be counted, undone back to the shuffled start and done again.
#pragma once

#include <vector>

#include "ZATPUZZL/puzzle/board.h"

namespace zatpuzzl {

// Two cells SwapCells exchanges.
struct Exchange {
    int col1, row1, col2, row2;
};

class Moves {
  public:
    explicit Moves(Board& board) : board_(board) {}

    const Board& board() const { return board_; }

    // Makes one move of these exchanges, in order. A move that exchanges no two different
    // cells is drawn as any other but leaves nothing to undo. Making a move forgets what
    // was undone.
    void Make(const std::vector<Exchange>& exchanges);
    // Takes the last move back, its exchanges in reverse order; false at the start.
    bool Undo();
    // Makes the last move undone again; false when there is none.
    bool Redo();

    // Makes the moves of a game come back again, and takes over its undo history: `undone`
    // holds the moves to redo, the next one last.
    void Restore(const std::vector<std::vector<Exchange>>& done,
                 const std::vector<std::vector<Exchange>>& undone);
    const std::vector<std::vector<Exchange>>& done() const { return done_; }
    const std::vector<std::vector<Exchange>>& undone() const { return undone_; }

    // Moves made and not undone.
    int count() const { return int(done_.size()); }
    // Any move was ever made, even one undone since.
    bool started() const { return started_; }

  private:
    void Exchanges(const std::vector<Exchange>& exchanges, bool reversed);

    Board& board_;
    std::vector<std::vector<Exchange>> done_;
    std::vector<std::vector<Exchange>> undone_;
    bool started_ = false;
};

}  // namespace zatpuzzl
