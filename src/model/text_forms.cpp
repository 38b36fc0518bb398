/*
 * Turns stored bytes and UTF-8 text into printable forms, and fits incoming UTF-8 text to the
 * map's fields. Printing escapes byte by byte, sharing one hex helper with the plain hex dump.
 * Fitting runs from fit_map_name through fit_map_text, which converts, optionally decodes and then
 * measures. A failed fit comes back as a filled refusal string.
 */
#include "model/text_forms.h"

#include "model/codec.h"
#include "model/document.h"

#include <cstdio>
#include <optional>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_hex_byte(std::string& out, unsigned char byte) {
    // The high half goes first, so 0x9c gives "9c"; the unsigned type keeps both indexes within
    // 0..15.
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
}

} // namespace

std::string quoted_text(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F || byte == 0x98) {
            // Putting a backslash before real backslashes keeps this unambiguous: byte 0x1f prints
            // as \x1f, while a text of those four characters prints as \\x1f.
            out += escaped_byte(byte);
        } else {
            out += cp1251_to_utf8(std::string_view(&c, 1));
        }
    }
    return out + "\"";
}

std::string json_string(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as below
        // 0x20, so the comparison is unsigned.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex_bytes(const unsigned char* bytes, std::size_t count) {
    std::string out;
    out.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        append_hex_byte(out, bytes[i]);
    }
    return out;
}

std::string escaped_byte(unsigned char byte) {
    std::string out = "\\x";
    append_hex_byte(out, byte);
    return out;
}

std::string cell_place(Cell cell) {
    return "(" + std::to_string(cell.col) + ", " + std::to_string(cell.row) + ")";
}

std::string cell_place(int col, int row) {
    return cell_place(Cell{col, row});
}

std::string unmapped_character_refusal(std::string_view what, char32_t unmapped) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unmapped));
    return std::string(what) + " holds " + code + ", a character that Windows-1251 lacks";
}

std::string too_long_text_refusal(std::string_view what, std::size_t length) {
    return std::string(what) + " is " + std::to_string(length) +
           " bytes long in Windows-1251, more than 32";
}

// Callers must test refusal, not bytes: an empty text fits and also gives empty bytes.
TextFit fit_map_text(std::string_view what, std::string_view utf8,
                     std::string (*decode)(std::string_view)) {
    TextFit fit;
    char32_t unmapped = 0;
    std::optional<std::string> bytes = utf8_to_cp1251_exact(utf8, &unmapped);
    if (!bytes) {
        fit.refusal = unmapped_character_refusal(what, unmapped);
        return fit;
    }
    if (decode) {
        *bytes = decode(*bytes);
    }
    // The limit applies to the converted bytes, not the UTF-8 ones: 32 Cyrillic letters take 64
    // bytes in UTF-8 but 32 here, and fit.
    if (bytes->size() > static_cast<std::size_t>(kTextCapacity)) {
        fit.refusal = too_long_text_refusal(what, bytes->size());
        return fit;
    }
    fit.bytes = std::move(*bytes);
    return fit;
}

const char kScriptNameRule[] = "may not contain '/', '\\', ':' or a NUL byte";

MapNameFit fit_map_name(std::string_view what, std::string_view utf8) {
    MapNameFit fit;
    TextFit text = fit_map_text(what, utf8);
    const std::string* bytes = &text.bytes;
    // An earlier refusal must be handled first: its bytes are empty, so the last branch would take
    // it for an empty name and add a note.
    if (!text.refusal.empty()) {
        fit.refusal = std::move(text.refusal);
    } else if (bytes->find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) {
        // The editor would take such a name, and its script would then go to another
        // directory or nowhere: refused before it reaches a map.
        fit.refusal =
            std::string(what) + " " + kScriptNameRule + ": the map's SQL script is named after it";
    } else {
        if (bytes->empty()) {
            fit.note = std::string(what) + " is empty: the map's SQL script will be \".txt\", a "
                                           "hidden file";
        }
        fit.bytes = std::move(*bytes);
    }
    return fit;
}
