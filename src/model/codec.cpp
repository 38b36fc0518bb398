/*
 * Converts between Windows-1251 and UTF-8 by way of Unicode code points. One table serves both
 * directions, indexed by byte on the way out and searched for a code point on the way back, so a
 * byte survives the round trip. Both conversions to Windows-1251 decode and encode alike and part
 * only on failure: one puts a question mark, the other gives up the whole text.
 */
#include "model/codec.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {

// Unicode code points of the bytes 0x80..0xFF; below 0x80 the code page is ASCII.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Three bytes are enough because the code points come from ASCII or the 16-bit table. 0x0410 takes
// the middle branch and becomes 0xD0 0x90.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A linear search of the upper half: 0x0410 stands at index 64, which gives byte 0xC0.
std::optional<char> encode(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<char>(cp);
    }
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

// Decodes one UTF-8 sequence at `pos`, advancing past it; nothing for a malformed one, after
// which `pos` has moved past its first byte only.
std::optional<char32_t> decode_one(std::string_view s, std::size_t& pos) {
    // The caller must ensure that `pos` is inside the text, as this read is unchecked.
    const auto lead = static_cast<unsigned char>(s[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It rejects overlong forms: 0xC0 0x80 decodes
    // to 0, below 0x80.
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // Works on a copy so that a failure leaves the following bytes to be read afresh. A cut-off
    // 0xE2 0x82 therefore counts as two failures, and a valid character after a bad lead byte is
    // kept.
    std::size_t p = pos;
    for (int i = 0; i < extra; ++i, ++p) {
        if (p >= s.size() || (static_cast<unsigned char>(s[p]) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[p]) & 0x3F);
    }
    // Surrogates and values above 0x10FFFF fit the bit pattern but are no characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    pos = p;
    return cp;
}

} // namespace

std::string cp1251_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{kHighHalf[b - 0x80]});
    }
    return out;
}

std::string utf8_to_cp1251(std::string_view utf8) {
    std::string out;
    // Enough for any input, since each step consumes at least one byte and adds exactly one.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto cp = decode_one(utf8, pos);
        out += cp ? encode(*cp).value_or('?') : '?';
    }
    return out;
}

std::optional<std::string> utf8_to_cp1251_exact(std::string_view utf8, char32_t* unmapped) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto cp = decode_one(utf8, pos);
        // Empty for both kinds of failure; `cp` still tells a malformed sequence from a character
        // without a byte.
        const std::optional<char> byte = cp ? encode(*cp) : std::nullopt;
        if (!byte) {
            if (unmapped != nullptr) {
                // U+FFFD stands for a malformed sequence, which names no character.
                *unmapped = cp.value_or(0xFFFD);
            }
            return std::nullopt;
        }
        out += *byte;
    }
    return out;
}
