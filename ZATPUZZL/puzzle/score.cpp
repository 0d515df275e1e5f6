/*
 * Turns a game's counts into the window title and the finale's banner lines, and adds up the time
 * played. The text functions keep no state: both titles and the banner go through MovesText and
 * ClockText, so a count reads alike in each. Only GameClock remembers anything, from one Pass to
 * the next.
 */
#include "ZATPUZZL/puzzle/score.h"

#include "platform/clock.h"
#include "platform/display.h"

namespace zatpuzzl {

namespace {

const std::string kDash = " \u2014 ";

// Ends in a dash, so the caller appends the next part directly.
std::string Head(const std::string& title, int type) {
    return kPlainTitle + kDash + title + kDash + "Type " + std::to_string(type) + kDash;
}

}  // namespace

std::string MovesText(int moves) {
    return std::to_string(moves) + (moves == 1 ? " move" : " moves");
}

// Minutes are not carried into hours: 67 gives "1:07", 3600 gives "60:00".
std::string ClockText(int seconds) {
    const int s = seconds % 60;
    return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string HintsText(int hints) {
    if (hints == 0) return {};
    return "with " + std::to_string(hints) + (hints == 1 ? " hint" : " hints");
}

std::string PlayingTitle(const std::string& title, int type, int moves, int seconds,
                         const BoardFacts& facts) {
    std::string text = facts.daily.empty() ? Head(title, type)
                                           : kPlainTitle + kDash + "Daily " + facts.daily + kDash;
    if (facts.continued) text += "continued" + kDash;
    text += MovesText(moves) + kDash + ClockText(seconds);
    // Par comes last and may be absent, so it brings its dash in front.
    if (facts.par) text += kDash + "par " + std::to_string(*facts.par);
    return text;
}

std::string SolvedTitle(const std::string& title, int type, int moves, int seconds,
                        const Record* best, bool recordsKept, const BoardFacts& facts) {
    const std::string par = facts.par ? " (par " + std::to_string(*facts.par) + ")" : "";
    // The comma is added here, since HintsText is empty for 0.
    const std::string hints = facts.hints > 0 ? ", " + HintsText(facts.hints) : "";
    std::string text;
    if (!facts.daily.empty()) {
        text = kPlainTitle + kDash + "Daily " + facts.daily + kDash + "solved in " +
               MovesText(moves) + ", " + ClockText(seconds) + par + hints;
    } else {
        text = Head(title, type) + "Solved in " + MovesText(moves) + ", " + ClockText(seconds) +
               par + hints;
    }
    if (best) text += kDash + "best " + MovesText(best->moves) + ", " + ClockText(best->seconds);
    if (!recordsKept) text += kDash + "records.txt could not be written";
    if (facts.daily.empty() && !facts.code.empty()) text += kDash + facts.code;
    return text;
}


std::vector<std::string> SolvedBanner(int moves, int seconds, const Record* best,
                                      bool recordsKept) {
    std::vector<std::string> lines = {"Solved in " + MovesText(moves) + ", " + ClockText(seconds)};
    if (best) lines.push_back("Best: " + MovesText(best->moves) + ", " + ClockText(best->seconds));
    if (!recordsKept) lines.push_back("records.txt could not be written");
    return lines;
}

void GameClock::Pass(bool started, bool paused) {
    const double now = platform::Now();
    // counting_ still holds what the previous call was told, so the interval in which the game
    // starts is left out, as is the first call, when last_ is 0. With calls at 10.0, 10.5 and 11.0
    // and started true from 10.5, elapsed_ becomes 0.5.
    if (counting_ && !paused && !platform::WindowMinimised()) elapsed_ += now - last_;
    // Moved on even when nothing was counted, or a pause would be added afterwards.
    last_ = now;
    counting_ = started;
}

}  // namespace zatpuzzl
