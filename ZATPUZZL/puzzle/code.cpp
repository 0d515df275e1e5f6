/*
 * Turns a board into a short text and back. Writing joins the type, the capitalised base and one
 * digit per cell; reading checks the text from left to right and stops at the first fault, which
 * it reports by position. What is read gathers in a local value and reaches the caller only after
 * the last check, so a refused text leaves the caller's code as it was.
 */
#include "ZATPUZZL/puzzle/code.h"

#include <array>
#include <cctype>

namespace zatpuzzl {

namespace {

// A digit's position is its tile number, for writing and reading alike: 'A' is at 10, tile 10.
constexpr std::string_view kDigits = "0123456789AB";
constexpr std::string_view kShape =
    "a puzzle code reads TYPE-BASE-ARRANGEMENT, as 1-ORBITS-3A0B41927856";

// The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
char Upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}

// "character 5 ('x')", counted from 1 as a player counts.
std::string At(std::string_view text, std::size_t index) {
    const char c = text[index];
    std::string shown = std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?";
    return "character " + std::to_string(index + 1) + " ('" + shown + "')";
}

// Always false, so a check can set the error and leave in one return. The message comes without
// its full stop.
bool Fail(std::string& error, std::string message) {
    error = "The puzzle code is not valid: " + std::move(message) + ".";
    return false;
}

}  // namespace

bool CodeBaseCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

std::string FormatCode(const PuzzleCode& code) {
    std::string text = std::to_string(code.type) + "-";
    for (char c : code.base) text += Upper(c);
    text += '-';
    // Each tile must be 0 to 11, as it indexes the digits unchecked.
    for (const auto tile : code.board) text += kDigits[std::size_t(tile)];
    return text;
}

bool ParseCode(std::string_view text, PuzzleCode& code, std::string& error) {
    if (text.empty()) return Fail(error, "it is empty; " + std::string(kShape));
    if (text[0] != '1' && text[0] != '2')
        return Fail(error, At(text, 0) + " must be the puzzle type, 1 or 2");
    if (text.size() < 2 || text[1] != '-')
        return Fail(error, text.size() < 2 ? "it ends after the type; " + std::string(kShape)
                                           : At(text, 1) + " must be '-' after the type");
    // The base may itself hold '-': the arrangement is what follows the last one.
    const std::size_t lastDash = text.rfind('-');
    // In "1-ORBITS-3A0B41927856" the last dash is at 8, so the base is 2 to 7. In "1-ORBITS" it is
    // the one after the type; everything after it is then checked as a name, and a bad character
    // is reported before the missing dash.
    const std::size_t baseEnd = lastDash == 1 ? text.size() : lastDash;
    for (std::size_t i = 2; i < baseEnd; ++i)
        if (!CodeBaseCharacter(text[i]))
            return Fail(error, At(text, i) + " cannot be part of an animation's name");
    if (lastDash == 1)
        return Fail(error, "it has no '-' before the arrangement; " + std::string(kShape));
    if (baseEnd == 2) return Fail(error, "the animation's name is missing; " + std::string(kShape));
    if (baseEnd - 2 > kMaxCodeBase)
        return Fail(error, "the animation's name is longer than " + std::to_string(kMaxCodeBase) +
                               " characters");

    PuzzleCode read;
    read.type = text[0] - '0';
    for (std::size_t i = 2; i < baseEnd; ++i) read.base += Upper(text[i]);
    std::array<bool, kCells> seen{};
    const std::size_t first = lastDash + 1;
    for (std::size_t i = first; i < text.size(); ++i) {
        const std::size_t cell = i - first;
        // Tested before the digit is looked up, so a thirteenth character never indexes the board.
        if (cell >= std::size_t(kCells))
            return Fail(error, At(text, i) + " is one cell too many: the arrangement has " +
                                   std::to_string(kCells) + " cells");
        const std::size_t tile = kDigits.find(Upper(text[i]));
        if (tile == std::string_view::npos)
            return Fail(error, At(text, i) + " is no tile number (0 to 9, A, B)");
        // Twelve cells with no tile twice must hold all twelve tiles, so no search for a missing
        // one is needed.
        if (seen[tile]) return Fail(error, At(text, i) + " names a tile that is already placed");
        seen[tile] = true;
        read.board[cell] = std::int16_t(tile);
    }
    const std::size_t cells = text.size() - first;
    // "1-ORBITS-" gets here with 0 cells, at character 9.
    if (cells < std::size_t(kCells))
        return Fail(error, "the arrangement ends after " + std::to_string(cells) +
                               (cells == 1 ? " cell" : " cells") + " at character " +
                               std::to_string(text.size()) + "; it needs " +
                               std::to_string(kCells));
    code = std::move(read);
    return true;
}

}  // namespace zatpuzzl
