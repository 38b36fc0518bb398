/*
 * Turns typed text into an int32. parse_typed_int skips leading spaces, takes a sign, chooses the
 * base by the prefix and hands the remaining digits to one of two parsers, which reject an empty
 * text or a foreign character. The sign is applied afterwards, differently for each base.
 * str_to_int wraps this and turns a missing value into an exception.
 */
#include "model/typed_int.h"

#include <stdexcept>

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

namespace {

std::optional<uint32_t> parse_hex(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) {
            return std::nullopt;
        }
        // Counting starts at the first non-zero digit, so 000000001F has two significant digits. A
        // ninth would push bits out of the 32-bit value.
        if (significant > 0 || d != 0) {
            if (++significant > 8) {
                return std::nullopt;
            }
        }
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

// Magnitude of a decimal number, stopping as soon as it passes 2^31 (the largest magnitude,
// that of INT32_MIN).
std::optional<uint64_t> parse_decimal(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the value is at most 2^31 before the next multiplication
        // and cannot overflow 64 bits, however long the text.
        if (value > (uint64_t{1} << 31)) {
            return std::nullopt;
        }
    }
    return value;
}

} // namespace

std::optional<int32_t> parse_typed_int(std::string_view text) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string_view::npos) {
        return std::nullopt;
    }
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string_view rest = text.substr(pos);

    std::size_t prefix = 0;
    // A leading zero without an x is no prefix, so 010 is decimal ten.
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        prefix = 1;
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        prefix = 2;
    }
    if (prefix > 0) {
        const auto pattern = parse_hex(rest.substr(prefix));
        if (!pattern) {
            return std::nullopt;
        }
        // Negating the pattern in unsigned arithmetic wraps as 32-bit hardware does.
        const uint32_t bits = negative ? 0u - *pattern : *pattern;
        // The bits are read as a signed number: $FFFFFFFF gives -1 and -$FFFFFFFF gives 1.
        return static_cast<int32_t>(bits);
    }

    const auto magnitude = parse_decimal(rest);
    if (!magnitude) {
        return std::nullopt;
    }
    if (negative) {
        // The magnitude can be 2^31, which no positive int32 holds; negated as unsigned it stays
        // 0x80000000, the pattern of INT32_MIN.
        return static_cast<int32_t>(0u - static_cast<uint32_t>(*magnitude));
    }
    // parse_decimal lets 2147483648 through for the negative case, so without a minus it is
    // rejected here.
    if (*magnitude > uint64_t{INT32_MAX}) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*magnitude);
}

int32_t str_to_int(std::string_view text) {
    if (const auto value = parse_typed_int(text)) {
        return *value;
    }
    throw std::invalid_argument(conversion_error_text(text));
}

std::string conversion_error_text(std::string_view text) {
    std::string message = "'";
    message += text;
    message += "' is not a valid integer value";
    return message;
}
