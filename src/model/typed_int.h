#pragma once
// The conversion of typed whole numbers used by every edit field that takes a number.
//
// Accepted: leading spaces, an optional '+' or '-', then decimal digits, or one of the prefixes
// "$", "x", "X", "0x", "0X" followed by hexadecimal digits. Nothing may follow the digits.
// A decimal value must fit in int32; a hexadecimal one may have up to 8 significant digits
// (leading zeros do not count) and is taken as a 32-bit pattern, which a '-' negates.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value, or nothing when the text is no whole number.
std::optional<int32_t> parse_typed_int(std::string_view text);

// The value; throws std::invalid_argument with conversion_error_text(text) otherwise.
int32_t str_to_int(std::string_view text);

// "'TEXT' is not a valid integer value"
std::string conversion_error_text(std::string_view text);

// The value 0..15 of a hexadecimal digit of either case, or -1 for any other character.
int hex_digit(char c);
