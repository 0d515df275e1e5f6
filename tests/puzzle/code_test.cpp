// Puzzle codes: good codes read back to the board they name and write out the same way;
// each kind of bad code is refused with a message that points at the wrong character.
#include <gtest/gtest.h>

#include <string>

#include "ZATPUZZL/puzzle/code.h"

namespace {

using namespace zatpuzzl;

// Checks ParseCode and FormatCode with two tables, one of codes to accept and one of codes to
// refuse. FromDigits builds the expected board on its own, without the parser, so an error in the
// parser cannot hide in the expectation. Accepted codes are also written back, and refused ones
// must leave the caller's PuzzleCode alone.
Board FromDigits(const std::string& digits) {
    Board b{};
    // The place of a character in the list is its tile number, so 3A0B... puts tile 3 in cell 0
    // and tile 10 in cell 1. Letters must be upper case, and digits needs a character for each
    // cell.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = std::int16_t(std::string("0123456789AB").find(digits[i]));
    return b;
}

TEST(PuzzleCode, GoodCodesReadAsTheBoardTheyName) {
    struct Case {
        const char* text;
        int type;
        const char* base;
        const char* cells;
        // Differs from text where lower case was typed, since names and cells come back in upper
        // case. MY-CLIP_2 shows that a name may itself hold a '-'.
        const char* written;  // how FormatCode writes it back
    } cases[] = {
        {"1-ORBITS-3A0B41927856", 1, "ORBITS", "3A0B41927856", "1-ORBITS-3A0B41927856"},
        {"2-orbits-3a0b41927856", 2, "ORBITS", "3A0B41927856", "2-ORBITS-3A0B41927856"},
        {"1-Pic-0123456789AB", 1, "PIC", "0123456789AB", "1-PIC-0123456789AB"},
        {"2-MY-CLIP_2-BA9876543210", 2, "MY-CLIP_2", "BA9876543210", "2-MY-CLIP_2-BA9876543210"},
    };
    for (const Case& c : cases) {
        PuzzleCode code;
        std::string error;
        ASSERT_TRUE(ParseCode(c.text, code, error)) << c.text << ": " << error;
        EXPECT_EQ(code.type, c.type) << c.text;
        EXPECT_EQ(code.base, c.base) << c.text;
        EXPECT_EQ(code.board, FromDigits(c.cells)) << c.text;
        EXPECT_EQ(FormatCode(code), c.written) << c.text;
    }
}

TEST(PuzzleCode, BadCodesNameTheWrongCharacter) {
    struct Case {
        const char* text;
        // Characters are counted from 1: in 1-ORBITS-3A0B41927855 the cells fill characters 10 to
        // 21, so the second 5 is character 21.
        const char* said;  // a part of the message
    } cases[] = {
        {"", "empty"},
        {"3-ORBITS-3A0B41927856", "character 1 ('3') must be the puzzle type"},
        {"1ORBITS-3A0B41927856", "character 2 ('O') must be '-'"},
        {"1-OR.BITS-3A0B41927856", "character 5 ('.') cannot be part of an animation's name"},
        {"1-OR BITS-3A0B41927856", "character 5 (' ')"},
        {"1-3A0B41927856", "no '-' before the arrangement"},
        {"1--3A0B41927856", "name is missing"},
        {"1-ORBITS-3A0B41927855", "character 21 ('5') names a tile that is already placed"},
        {"1-ORBITS-3A0B4192785", "ends after 11 cells at character 20"},
        {"1-ORBITS-3A0B419278560", "character 22 ('0') is one cell too many"},
        {"1-ORBITS-3A0B4192785C", "character 21 ('C') is no tile number"},
        {"1-ORBITS-", "ends after 0 cells"},
    };
    for (const Case& c : cases) {
        PuzzleCode code;
        // A marker that shows whether a refused code wrote to the result before its error was
        // found.
        code.base = "UNTOUCHED";
        std::string error;
        EXPECT_FALSE(ParseCode(c.text, code, error)) << c.text;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(code.base, "UNTOUCHED") << c.text;
    }
}

}  // namespace
