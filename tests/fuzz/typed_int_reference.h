#pragma once
// A slow, independent statement of the conversion of typed whole numbers, for checking the
// real one: walks the text one character at a time, keeps the decimal magnitude in 64 bits and
// gives up as soon as it passes 2^31, and counts the significant hexadecimal digits.

#include <cstdint>
#include <optional>
#include <string_view>

inline std::optional<int32_t> reference_typed_int(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool minus = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        minus = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size()) {
        return std::nullopt; // no digits at all
    }
    uint64_t value = 0;
    if (hex) {
        int significant = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if ('0' <= c && c <= '9') {
                digit = c - '0';
            } else if ('a' <= c && c <= 'f') {
                digit = 10 + (c - 'a');
            } else if ('A' <= c && c <= 'F') {
                digit = 10 + (c - 'A');
            } else {
                return std::nullopt;
            }
            if (value != 0 || digit != 0) {
                ++significant;
            }
            if (significant > 8) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<uint64_t>(digit);
        }
        // The digits are a 32-bit pattern; a minus sign negates it as 32-bit hardware does.
        const uint64_t bits = minus ? (uint64_t{1} << 32) - value : value;
        return static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > (uint64_t{1} << 31)) {
            return std::nullopt;
        }
    }
    const int64_t signed_value = minus ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    if (signed_value > INT32_MAX || signed_value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<int32_t>(signed_value);
}
