#include "files/sql_script.h"

#include "model/codec.h"
#include "system/file_texts.h"
#include "system/replace_file.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace {

constexpr std::string_view kHead = "INSERT INTO `zandrel_locations` VALUES (";
constexpr std::string_view kImagePrefix = "images/land/";
constexpr std::string_view kImageSuffix = ".png";
constexpr std::string_view kFixedFlag = "n";
constexpr std::string_view kFixedText = "";
constexpr std::size_t kMaxDecimal = 11; // "-2147483648"

// The longest line: the head; ten numbers at their widest (ID, eight neighbours, the fixed
// number), each with its separator ", "; five quoted texts (two quotes and a separator each),
// the description with every byte written as two; the end ");" CR LF.
constexpr std::size_t kQuotedText = 2 + 2;
constexpr std::size_t kMaxLine =
    kHead.size() + 10 * (kMaxDecimal + 2) + (kQuotedText + 2 * kTextCapacity) +
    (kQuotedText + kImagePrefix.size() + kMaxDecimal + kImageSuffix.size()) +
    (kQuotedText + kFixedFlag.size()) + (kQuotedText + 1) + (kQuotedText + kFixedText.size()) + 4;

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

// A quote or a backslash is written twice, CR as \r and NUL as \0; every other byte is copied.
char* put_quoted(char* out, std::string_view text) {
    *out++ = '\'';
    // Most texts hold none of these: one test over the whole text, which the compiler turns into
    // a few vector instructions, and one copy replace a branch per byte.
    unsigned special = 0;
    for (const char c : text) {
        special |= static_cast<unsigned>(c == '\'') | static_cast<unsigned>(c == '\\') |
                   static_cast<unsigned>(c == '\r') | static_cast<unsigned>(c == '\0');
    }
    if (special == 0) {
        out = put(out, text);
    } else {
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
    }
    *out++ = '\'';
    return out;
}

// Builds the line of `r` into `line`, which has room for kMaxLine bytes.
std::size_t format_line(const LocationRow& r, char* line) {
    char* out = put(line, kHead);
    out = put_int(out, r.id);
    out = put(out, ", ");
    out = put_quoted(out, r.description);
    for (int32_t id : r.neighbours) {
        out = put(out, ", ");
        out = put_int(out, id);
    }
    out = put(out, ", ");
    out = put_quoted(out, r.image.view());
    out = put(out, ", ");
    out = put_int(out, r.fixed_number);
    out = put(out, ", ");
    out = put_quoted(out, r.fixed_flag);
    out = put(out, ", ");
    out = put_quoted(out, r.passable);
    out = put(out, ",");
    out = put_quoted(out, r.fixed_text);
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

LocationRow location_row(const MapDocument& map, int col, int row) {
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
            script.append(line, format_line(location_row(map, col, row), line));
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
