/*
 * Plays moves on the board and keeps them on two stacks, done and undone, whose last entries are
 * the next to undo and to redo. Undo and Redo play a move, then carry it whole to the other stack.
 */
#include "ZATPUZZL/puzzle/moves.h"

#include <algorithm>

namespace zatpuzzl {

void Moves::Make(const std::vector<Exchange>& exchanges) {
    Exchanges(exchanges, false);
    const bool changes = std::any_of(exchanges.begin(), exchanges.end(), [](const Exchange& e) {
        return e.col1 != e.col2 || e.row1 != e.row2;
    });
    if (!changes) return;
    done_.push_back(exchanges);
    undone_.clear();
    started_ = true;
}

// The board must stand as dealt, because the done moves are played onto it again; the undone ones
// are only stored.
void Moves::Restore(const std::vector<std::vector<Exchange>>& done,
                    const std::vector<std::vector<Exchange>>& undone) {
    for (const auto& move : done) Exchanges(move, false);
    done_ = done;
    undone_ = undone;
    // A game whose moves were all undone still counts as started.
    started_ = started_ || !done.empty() || !undone.empty();
}

bool Moves::Undo() {
    if (done_.empty()) return false;
    // Every exchange is its own inverse: the same ones backwards put each tile back the
    // way it came.
    Exchanges(done_.back(), true);
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return true;
}

bool Moves::Redo() {
    if (undone_.empty()) return false;
    Exchanges(undone_.back(), false);
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return true;
}

void Moves::Exchanges(const std::vector<Exchange>& exchanges, bool reversed) {
    const auto swap = [this](const Exchange& e) {
        SwapCells(board_, e.col1, e.row1, e.col2, e.row2);
    };
    if (reversed)
        std::for_each(exchanges.rbegin(), exchanges.rend(), swap);
    else
        std::for_each(exchanges.begin(), exchanges.end(), swap);
}

}  // namespace zatpuzzl
