#include "files/sql_script.h"

#include "model/codec.h"
#include "model/text_forms.h"
#include "system/file_texts.h"
#include "system/replace_file.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

// "INSERT INTO `" kLocationTable "` VALUES (", joined once at compile time.
constexpr std::string_view kHeadStart = "INSERT INTO `";
constexpr std::string_view kHeadEnd = "` VALUES (";
constexpr auto kHeadBytes = [] {
    std::array<char, kHeadStart.size() + kLocationTable.size() + kHeadEnd.size()> bytes{};
    auto out = std::copy(kHeadStart.begin(), kHeadStart.end(), bytes.begin());
    out = std::copy(kLocationTable.begin(), kLocationTable.end(), out);
    std::copy(kHeadEnd.begin(), kHeadEnd.end(), out);
    return bytes;
}();
constexpr std::string_view kHead(kHeadBytes.data(), kHeadBytes.size());
constexpr std::string_view kImagePrefix = "images/land/";
constexpr std::string_view kImageSuffix = ".png";
constexpr std::string_view kFixedFlag = "n";
constexpr std::string_view kFixedText = "";
constexpr std::size_t kMaxDecimal = 11; // "-2147483648"

// The longest line: the head; the number columns at their widest (ID, eight neighbours, the
// fixed number), each with its separator ", "; the text columns, each with two quotes and a
// separator, and their contents at their longest: the description with every byte written as
// two, the image path, the flag, "y" or "n" and the fixed text; the end ");" CR LF.
constexpr std::size_t kQuotedText = 2 + 2;
constexpr std::size_t kMaxLine =
    kHead.size() + location_columns_of(ColumnKind::number) * (kMaxDecimal + 2) +
    location_columns_of(ColumnKind::text) * kQuotedText + 2 * kTextCapacity +
    (kImagePrefix.size() + kMaxDecimal + kImageSuffix.size()) + kFixedFlag.size() + 1 +
    kFixedText.size() + 4;

constexpr std::array<std::array<int, 2>, 8> kNeighbourOffsets = {{
    {-1, -1},
    {0, -1},
    {1, -1},
    {-1, 0},
    {1, 0},
    {-1, 1},
    {0, 1},
    {1, 1},
}};

char* put(char* out, std::string_view s) {
    return std::copy(s.begin(), s.end(), out);
}

// The decimal form of `value`, as std::to_chars writes it. The width is counted without a
// branch per digit, and the digits are written two at a time from the end.
[[gnu::always_inline]] inline char* put_int(char* out, int32_t value) {
    static constexpr auto kPairs = [] {
        std::array<char, 200> pairs{};
        for (int k = 0; k < 100; ++k) {
            pairs[2 * k] = static_cast<char>('0' + k / 10);
            pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
        }
        return pairs;
    }();
    uint32_t u = static_cast<uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        u = 0u - u;
    }
    // bit_width * 1233 / 4096 is floor(log10) of the smallest number of that width, which the
    // power of ten then corrects by at most one.
    static constexpr std::array<uint32_t, 10> kPowers = {
        1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};
    const uint32_t v = u | 1u; // as wide as u, and 0 has one digit like 1
    const int t = (std::bit_width(v) * 1233) >> 12;
    const int digits = t + 1 - static_cast<int>(v < kPowers[t]);
    char* p = out + digits;
    while (u >= 100u) {
        p -= 2;
        std::memcpy(p, kPairs.data() + 2 * (u % 100u), 2);
        u /= 100u;
    }
    if (u >= 10u) {
        std::memcpy(p - 2, kPairs.data() + 2 * u, 2);
    } else {
        p[-1] = static_cast<char>('0' + u);
    }
    return out + digits;
}

constexpr bool is_special(char c) {
    return c == '\'' || c == '\\' || c == '\r' || c == '\0';
}

constexpr bool has_special(std::string_view text) {
    return std::any_of(text.begin(), text.end(), is_special);
}

// The constant texts of a row and every image path (digits, '-', letters, '/' and '.') hold no
// byte that needs an escape, so they are written between quotes as they are.
static_assert(!has_special(kFixedFlag) && !has_special(kFixedText) && !has_special("y") &&
              !has_special("n") && !has_special(kImagePrefix) && !has_special(kImageSuffix));

// Whether one of the first `length` bytes of the 32-byte `slot` is special. All 32 bytes are
// read whatever the length (the stored slot always has them), 16 at a time as vectors the
// compiler keeps in SIMD registers, and the bytes past the length are masked off, since their
// zeros would otherwise count as NULs.
bool slot_has_special(const char* slot, std::size_t length) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    // 32 bytes of 0xFF then 32 of zero: from offset 32 - length, `length` bytes of 0xFF.
    static constexpr auto kLengthMasks = [] {
        std::array<unsigned char, 2 * kTextCapacity> m{};
        for (int k = 0; k < kTextCapacity; ++k) {
            m[k] = 0xFF;
        }
        return m;
    }();
    Bytes found{};
    for (std::size_t half = 0; half < kTextCapacity; half += sizeof(Bytes)) {
        Bytes b;
        Bytes mask;
        std::memcpy(&b, slot + half, sizeof b);
        std::memcpy(&mask, kLengthMasks.data() + (kTextCapacity - length) + half, sizeof mask);
        found |= reinterpret_cast<Bytes>((b == '\'') | (b == '\\') | (b == '\r') | (b == 0)) & mask;
    }
    uint64_t words[2];
    std::memcpy(words, &found, sizeof words);
    return (words[0] | words[1]) != 0;
}

// A quote or a backslash is written twice, CR as \r and NUL as \0; every other byte is copied.
char* put_escaped(char* out, std::string_view text) {
    for (char c : text) {
        if (c == '\r') {
            out = put(out, "\\r");
        } else if (c == '\0') {
            out = put(out, "\\0");
        } else {
            if (c == '\'' || c == '\\') {
                *out++ = c;
            }
            *out++ = c;
        }
    }
    return out;
}

// The description between quotes. `slot` is the stored text that `text` views: without a special
// byte, the whole 32-byte slot is copied at once (the line has room for twice that) and the
// output advanced by the length.
char* put_description(char* out, std::string_view text, const ShortText& slot) {
    assert(text.data() == slot.bytes.data() && text.size() == slot.length);
    *out++ = '\'';
    if (!slot_has_special(slot.bytes.data(), slot.length)) {
        std::memcpy(out, slot.bytes.data(), kTextCapacity);
        out += slot.length;
    } else {
        out = put_escaped(out, text);
    }
    *out++ = '\'';
    return out;
}

// A text known to hold no special byte, between quotes. The flag texts are a byte or none, and
// a store of that byte is cheaper than a call to copy it.
char* put_plain_quoted(char* out, std::string_view text) {
    assert(!has_special(text));
    *out++ = '\'';
    if (text.size() == 1) {
        *out++ = text[0];
    } else {
        out = put(out, text);
    }
    *out++ = '\'';
    return out;
}

// The image path between quotes: the whole array is copied at once (the line has room for it
// after the path) and the output advanced by the path's size.
char* put_image(char* out, const ImagePath& image) {
    assert(!has_special(image.view()));
    *out++ = '\'';
    std::memcpy(out, image.bytes.data(), image.bytes.size());
    out += image.size;
    *out++ = '\'';
    return out;
}

// Builds the line of `r`, the row of a cell whose stored description is `slot`, into `line`,
// which has room for kMaxLine bytes.
std::size_t format_line(const LocationRow& r, const ShortText& slot, char* line) {
    char* out = put(line, kHead);
    out = put_int(out, r.id);
    out = put(out, ", ");
    out = put_description(out, r.description, slot);
    for (int32_t id : r.neighbours) {
        out = put(out, ", ");
        out = put_int(out, id);
    }
    out = put(out, ", ");
    out = put_image(out, r.image);
    out = put(out, ", ");
    out = put_int(out, r.fixed_number);
    out = put(out, ", ");
    out = put_plain_quoted(out, r.fixed_flag);
    out = put(out, ", ");
    out = put_plain_quoted(out, r.passable);
    out = put(out, ",");
    out = put_plain_quoted(out, r.fixed_text);
    out = put(out, ");\r\n");
    return static_cast<std::size_t>(out - line);
}

// Calls visit(col, row) for every cell of the used area in the script's order.
template <typename Visit> void visit_in_script_order(const MapDocument& map, Visit visit) {
    const int w = map.map_width;
    const int h = map.map_height;
    for (int row = 1; row <= h - 1; ++row) {
        for (int col = 2; col <= w - 1; ++col) {
            visit(col, row);
        }
    }
    for (int col = 2; col <= w - 1; ++col) {
        visit(col, h);
    }
    for (int row = 1; row <= h; ++row) {
        visit(1, row);
    }
    for (int row = 1; row <= h; ++row) {
        visit(w, row);
    }
}

// Shows a NUL byte of the name as \0 rather than ending the message there.
std::string shown_name(std::string_view name) {
    std::string shown;
    for (char c : name) {
        shown += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    }
    return cp1251_to_utf8(shown);
}

// The one source of a row's values, for the script and for location_row alike; inline, so the
// script's loop builds each row in place.
inline LocationRow row_of(const MapDocument& map, int col, int row) {
    const TMap& c = cell(map, col, row);
    LocationRow r;
    r.id = c.loc_id;
    r.description = desc(map, col, row).view();
    r.neighbours = neighbour_ids(map, col, row);
    char* out = put(r.image.bytes.data(), kImagePrefix);
    out = put(put_int(out, c.land_tile), kImageSuffix);
    r.image.size = static_cast<uint8_t>(out - r.image.bytes.data());
    r.fixed_number = 0;
    r.fixed_flag = kFixedFlag;
    r.passable = c.passable == 1 ? "y" : "n";
    r.fixed_text = kFixedText;
    return r;
}

} // namespace

std::array<int32_t, 8> neighbour_ids(const MapDocument& map, int col, int row) {
    std::array<int32_t, 8> ids{};
    if (col > 1 && col < map.map_width && row > 1 && row < map.map_height) {
        // Away from the edges, which is most cells, every neighbour is in the used area: eight
        // loads at fixed distances from the cell in the column-major grid.
        const int at = cell_index(col, row);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const int step = kNeighbourOffsets[i][0] * kGridSize + kNeighbourOffsets[i][1];
            ids[i] = std::max(map.map_cells[at + step].loc_id, 0);
        }
        return ids;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int c = col + kNeighbourOffsets[i][0];
        const int r = row + kNeighbourOffsets[i][1];
        if (c >= 1 && c <= map.map_width && r >= 1 && r <= map.map_height) {
            ids[i] = std::max(cell(map, c, r).loc_id, 0);
        }
    }
    return ids;
}

LocationRow location_row(const MapDocument& map, int col, int row) {
    return row_of(map, col, row);
}

std::vector<LocationRow> location_rows(const MapDocument& map) {
    std::vector<LocationRow> rows;
    visit_in_script_order(map, [&](int col, int row) {
        if (cell(map, col, row).loc_id >= 1) {
            rows.push_back(location_row(map, col, row));
        }
    });
    return rows;
}

std::string sql_script(const MapDocument& map) {
    std::size_t lines = 0;
    visit_in_script_order(map, [&](int col, int row) { lines += cell(map, col, row).loc_id >= 1; });
    std::string script;
    script.reserve(lines * kMaxLine);
    char line[kMaxLine];
    visit_in_script_order(map, [&](int col, int row) {
        if (cell(map, col, row).loc_id >= 1) {
            script.append(line, format_line(row_of(map, col, row), desc(map, col, row), line));
        }
    });
    return script;
}

std::string sql_file_name(const MapDocument& map) {
    const std::string_view name = map.map_name.view();
    if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
        throw std::runtime_error(cannot_create_text(
            shown_name(name) + ".txt", std::string("The map name ") + kScriptNameRule));
    }
    return cp1251_to_utf8(name) + ".txt";
}

void write_sql_script(const MapDocument& map, const std::string& path) {
    replace_file(path, sql_script(map), WriteFailureText::path_and_reason);
}

void export_sql_script(const MapDocument& map) {
    write_sql_script(map, sql_file_name(map));
}
