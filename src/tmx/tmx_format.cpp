/*
 * Converts the contents of map cells to and from the property texts of a TMX file. Texts go
 * through a byte escape and a change of encoding, undone in reverse order on the way back.
 * Reserved bytes go through hex digits, with reserved_parts giving both directions the same byte
 * order.
 */
#include "tmx/tmx_format.h"

#include "model/codec.h"
#include "model/text_forms.h"
#include "model/typed_int.h"

#include <array>
#include <cstdio>
#include <span>
#include <type_traits>

namespace {

// The backslash is included because it starts the escapes: a text that really holds \x41 would
// otherwise come back as A.
bool escaped(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0x98 || byte == '\\';
}

// The reserved bytes in file order, as views into the cell.
template <typename Record> auto reserved_parts(Record& cell) {
    using Byte = std::remove_reference_t<decltype(cell.reserved_tail[0])>;
    // Byte keeps the const of a const cell, so reserved_hex gets read-only views and
    // set_reserved_hex writable ones.
    return std::array<std::span<Byte>, 2>{std::span<Byte>(cell.reserved_after_passable),
                                          std::span<Byte>(cell.reserved_tail)};
}

} // namespace

std::string tmx_text_value(std::string_view cp1251) {
    std::string plain;
    plain.reserve(cp1251.size());
    for (const char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        if (!escaped(byte)) {
            plain += c;
            continue;
        }
        plain += escaped_byte(byte);
    }
    return cp1251_to_utf8(plain);
}

std::string tmx_unescaped_bytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // An escape takes four bytes; a cut one, such as \x4 at the end, is copied as it stands.
        if (c == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            const int high = hex_digit(bytes[i + 2]);
            const int low = hex_digit(bytes[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high << 4 | low);
                // Together with the loop's ++i this passes the whole escape, and a decoded byte is
                // not looked at again: \x5Cx41 gives the four characters \x41, not A.
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::optional<std::string> tmx_text_bytes(std::string_view utf8, char32_t& unmapped) {
    // Conversion comes before unescaping because escapes are plain ASCII and pass through it,
    // while a byte such as 0x98 has no character to convert.
    const std::optional<std::string> bytes = utf8_to_cp1251_exact(utf8, &unmapped);
    if (!bytes) {
        return std::nullopt;
    }
    return tmx_unescaped_bytes(*bytes);
}

std::string reserved_hex(const TMap& cell) {
    std::string hex;
    for (const auto part : reserved_parts(cell)) {
        hex += hex_bytes(part.data(), part.size());
    }
    return hex;
}

bool set_reserved_hex(TMap& cell, std::string_view hex) {
    if (hex.size() != kReservedDigits) {
        return false;
    }
    // Decoded aside first, so that a bad last digit is found before `cell` changes.
    std::array<uint8_t, kReservedBytes> bytes{};
    for (std::size_t i = 0; i < kReservedBytes; ++i) {
        const int high = hex_digit(hex[2 * i]);
        const int low = hex_digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    std::size_t next = 0;
    for (const auto part : reserved_parts(cell)) {
        for (uint8_t& byte : part) {
            // `next` runs on across the parts: bytes 0 to 6 go after `passable`, 7 to 14 to the
            // tail.
            byte = bytes[next++];
        }
    }
    return true;
}

std::string outside_property_name(int col, int row) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d,%03d", col, row);
    return std::string(kOutsidePrefix) + name;
}

std::string outside_property_value(const TMap& cell, const ShortText& description) {
    // An empty description still leaves the fourth blank, at the end of the value.
    return std::to_string(cell.loc_id) + ' ' + std::to_string(cell.land_tile) + ' ' +
           std::to_string(cell.passable) + ' ' + reserved_hex(cell) + ' ' +
           tmx_text_value(description.view());
}

std::string exported_property_value(const MapDocument& map) {
    std::string value = std::to_string(map.map_width) + " " + std::to_string(map.map_height) + " ";
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            // The bits add up to 3 at most, so one character holds them. A 2 x 1 map whose first
            // cell has an ID and a description and whose second has neither gives "2 1 30".
            const int bits = (cell(map, col, row).loc_id != 0 ? kExportedIdBit : 0) |
                             (desc(map, col, row).view().empty() ? 0 : kExportedDescriptionBit);
            value += static_cast<char>('0' + bits);
        }
    }
    return value;
}
