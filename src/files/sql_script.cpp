#include "files/sql_script.h"

#include "files/replace_file.h"
#include "model/codec.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

constexpr std::string_view kHead = "INSERT INTO `zandrel_locations` VALUES (";
constexpr std::string_view kImagePrefix = "'images/land/";
constexpr std::string_view kImageSuffix = ".png', 0, 'n', '";
constexpr std::string_view kTail = "','');\r\n";
constexpr std::size_t kMaxDecimal = 11; // "-2147483648"

// The longest line: every number at its widest, every description byte doubled.
constexpr std::size_t kMaxLine = kHead.size() + kMaxDecimal + 3 + 2 * kTextCapacity + 3 +
                                 8 * (kMaxDecimal + 2) + kImagePrefix.size() + kMaxDecimal +
                                 kImageSuffix.size() + 1 + kTail.size();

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

char* put_int(char* out, int32_t value) {
    return std::to_chars(out, out + kMaxDecimal, value).ptr;
}

// A single quote or a backslash is written twice, keeping the text one plain string literal;
// every other byte is copied as it is.
char* put_quoted(char* out, const ShortText& text) {
    *out++ = '\'';
    // Most descriptions hold neither: a test of all 32 bytes at once and one fixed-size copy
    // (the line has room for it) replace a branch per byte. The bytes after the text are zero.
    unsigned doubled = 0;
    for (std::size_t k = 0; k < kTextCapacity; ++k) {
        const char c = text.bytes[k];
        doubled |= static_cast<unsigned>(c == '\'') | static_cast<unsigned>(c == '\\');
    }
    if (doubled == 0) {
        std::memcpy(out, text.bytes.data(), kTextCapacity);
        out += text.length;
    } else {
        for (char c : text.view()) {
            if (c == '\'' || c == '\\') {
                *out++ = c;
            }
            *out++ = c;
        }
    }
    *out++ = '\'';
    return out;
}

// Builds the line of cell (col, row) into `line`, which has room for kMaxLine bytes.
std::size_t format_line(const MapDocument& map, int col, int row, char* line) {
    const TMap& c = cell(map, col, row);
    char* out = put(line, kHead);
    out = put_int(out, c.loc_id);
    out = put(out, ", ");
    out = put_quoted(out, desc(map, col, row));
    for (int32_t id : neighbour_ids(map, col, row)) {
        out = put(out, ", ");
        out = put_int(out, id);
    }
    out = put(out, ", ");
    out = put(out, kImagePrefix);
    out = put_int(out, c.land_tile);
    out = put(out, kImageSuffix);
    *out++ = c.passable == 1 ? 'y' : 'n';
    out = put(out, kTail);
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

} // namespace

std::array<int32_t, 8> neighbour_ids(const MapDocument& map, int col, int row) {
    std::array<int32_t, 8> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int c = col + kNeighbourOffsets[i][0];
        const int r = row + kNeighbourOffsets[i][1];
        if (c >= 1 && c <= map.map_width && r >= 1 && r <= map.map_height) {
            ids[i] = std::max(cell(map, c, r).loc_id, 0);
        }
    }
    return ids;
}

std::string sql_script(const MapDocument& map) {
    std::size_t lines = 0;
    visit_in_script_order(map, [&](int col, int row) { lines += cell(map, col, row).loc_id >= 1; });
    std::string script;
    script.reserve(lines * kMaxLine);
    char line[kMaxLine];
    visit_in_script_order(map, [&](int col, int row) {
        if (cell(map, col, row).loc_id >= 1) {
            script.append(line, format_line(map, col, row, line));
        }
    });
    return script;
}

std::string sql_file_name(const MapDocument& map) {
    const std::string_view name = map.map_name.view();
    if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
        throw std::runtime_error(
            cannot_create_text(shown_name(name) + ".txt",
                               "The map name may not contain '/', '\\', ':' or a NUL byte"));
    }
    return cp1251_to_utf8(name) + ".txt";
}

void write_sql_script(const MapDocument& map, const std::string& path) {
    replace_file(path, sql_script(map), WriteFailureText::path_and_reason);
}

void export_sql_script(const MapDocument& map) {
    write_sql_script(map, sql_file_name(map));
}
