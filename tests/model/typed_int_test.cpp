/*
 * Two tables of typed texts fix which ones count as numbers and what 32-bit value they give. Every
 * text goes through both parse_typed_int, which answers a refusal with an empty optional, and
 * str_to_int, which throws std::invalid_argument with the text in its message, so the two must
 * agree.
 */
#include "model/typed_int.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Accepted {
    const char* text;
    int32_t value;
};

TEST(TypedInt, AcceptsDecimalAndHexadecimalForms) {
    // Hexadecimal digits fill the 32 bits as they stand, so 0xFFFFFFFF is -1, and a minus sign
    // then negates with wrap-around: -0xFFFFFFFF is 1 and -$80000000 stays INT32_MIN.
    const Accepted cases[] = {
        {"0", 0},
        {"12", 12},
        {" 12", 12},
        {"    7", 7},
        {"+7", 7},
        {"-0", 0},
        {"-7", -7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$1E", 30},
        {"$1e", 30},
        {"0x1e", 30},
        {"0X1E", 30},
        {"x1E", 30},
        {"X1e", 30},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"0x000000001", 1}, // leading zeros are not significant digits
        {"-$FF", -255},
        {"-0xFFFFFFFF", 1},
        {"-$80000000", INT32_MIN},
        {"+$10", 16},
        {" -x10", -16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_typed_int(c.text), c.value);
        EXPECT_EQ(str_to_int(c.text), c.value);
    }
}

TEST(TypedInt, RefusesEverythingElseWithTheConversionError) {
    // Decimal texts do not wrap: 2147483648 is refused. Spaces may stand in front but not behind.
    const char* cases[] = {
        "",
        "   ",
        "12 ",
        "1 2",
        "abc",
        "0x",
        "$",
        "x",
        "+",
        "-",
        "+-1",
        "--1",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "0x100000000",
        "$123456789",
        "0x1G",
        "1e3",
        "12abc",
        "\t12",
        "0x 1",
        "$-1",
        "1.0",
        "١",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_typed_int(text), std::nullopt);
        EXPECT_EQ(test_support::error_text<std::invalid_argument>([&] { str_to_int(text); }),
                  "'" + std::string(text) + "' is not a valid integer value");
    }
}

} // namespace
