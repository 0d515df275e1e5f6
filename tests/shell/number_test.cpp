// Text taken as a number, and fractions stored into integers.
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZATPUZZL/numbers.h"

namespace {

// Blanks, tabs and line ends are dropped wherever they stand, so "1 2 3" reads as 123 and "- 4" as
// -4. Reading then stops at the first character that cannot continue the number: "1e3" gives 1, as
// exponents are not understood, and "0.25.5" gives 0.25. A text that does not begin with a number
// gives 0.
TEST(DecimalValue, ReadsTheNumberATextBeginsWith) {
    struct Case {
        std::string text;
        double value;
    };
    const std::vector<Case> cases = {
        {"12 ", 12},     {"", 0},     {"1 2 3", 123},     {"\t4\n5", 45},
        {"-2.5x", -2.5}, {"m", 0},    {"No Responce", 0}, {"3x4", 3},
        {"+7", 7},       {".5", 0.5}, {"- 4", -4},        {"1e3", 1},
        {"-", 0},        {"9.", 9},   {"0.25.5", 0.25},   {"x12", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(zatpuzzl::DecimalValue(c.text), c.value) << c.text;
}

TEST(DecimalValue, HugeAndTinyNumbersStayFinite) {
    // Beyond the range of a double: the largest one there is, of either sign.
    EXPECT_EQ(zatpuzzl::DecimalValue(std::string(400, '9')), DBL_MAX);
    EXPECT_EQ(zatpuzzl::DecimalValue("-" + std::string(400, '9')), -DBL_MAX);
    // A one in the 401st decimal place is below the smallest double and becomes plain zero.
    EXPECT_EQ(zatpuzzl::DecimalValue("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(zatpuzzl::RoundToInteger(zatpuzzl::DecimalValue(std::string(400, '9'))), INT_MAX);
}

// A tie goes to the even side, so 2.5 gives 2 but 3.5 gives 4. Values outside the int range stop
// at its ends, and NAN gives 0.
TEST(RoundToInteger, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        double value;
        int rounded;
    };
    const std::vector<Case> cases = {
        {2.5, 2},   {3.5, 4},        {-2.5, -2},       {0.4, 0}, {0.6, 1},
        {-0.6, -1}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(zatpuzzl::RoundToInteger(c.value), c.rounded) << c.value;
}

}  // namespace
