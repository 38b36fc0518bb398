#pragma once
// The SQL location script: one INSERT into the game's table kLocationTable per cell with an ID of
// at least 1, each with the IDs of its eight neighbours.

#include "model/document.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The IDs the line of cell (col, row) gives its neighbours: above left, above, above right,
// left, right, below left, below, below right. A neighbour outside the used area or with an ID
// below 1 counts as 0.
std::array<int32_t, 8> neighbour_ids(const MapDocument& map, int col, int row);

// Value 11 of a row, "images/land/" + land tile + ".png", held in the row itself: a row costs
// no allocation, which keeps the export at the speed of its formatting.
struct ImagePath {
    std::array<char, 28> bytes{}; // the longest: "images/land/-2147483648.png"
    uint8_t size = 0;
    std::string_view view() const { return {bytes.data(), size}; }
};

// The game's table of locations, which the script fills.
inline constexpr std::string_view kLocationTable = "zandrel_locations";

// What a column of the table holds: a 32-bit number, or a text of Windows-1251 bytes.
enum class ColumnKind : uint8_t { number, text };

// Where each value of LocationRow stands among kLocationColumns (counted from 0): the one
// name by which code that walks a row by column picks a value.
enum LocationColumn : int {
    kIdColumn = 0,
    kDescriptionColumn = 1,
    kFirstNeighbourColumn = 2, // the eight neighbours, in the order of neighbour_ids
    kImageColumn = 10,
    kFixedNumberColumn = 11,
    kFixedFlagColumn = 12,
    kPassableColumn = 13,
    kFixedTextColumn = 14,
    kLocationColumnCount = 15,
};

// The table's 15 columns in order (counted from 0 here, from 1 in LocationRow's comments):
// what each holds, as LocationRow gives its values and the script writes them.
inline constexpr std::array<ColumnKind, kLocationColumnCount> kLocationColumns = {
    ColumnKind::number,                     // id
    ColumnKind::text,                       // description
    ColumnKind::number, ColumnKind::number, // neighbours, above left and above
    ColumnKind::number, ColumnKind::number, // above right, left
    ColumnKind::number, ColumnKind::number, // right, below left
    ColumnKind::number, ColumnKind::number, // below, below right
    ColumnKind::text,                       // image
    ColumnKind::number,                     // fixed_number
    ColumnKind::text,                       // fixed_flag
    ColumnKind::text,                       // passable
    ColumnKind::text,                       // fixed_text
};

// The number of kLocationColumns of `kind`.
constexpr int location_columns_of(ColumnKind kind) {
    int count = 0;
    for (const ColumnKind k : kLocationColumns) {
        count += k == kind;
    }
    return count;
}

// The names and the kinds can never disagree: each named column has its kind, and the eight
// between the description and the image, the only others, are numbers.
static_assert(kLocationColumns[kIdColumn] == ColumnKind::number &&
              kLocationColumns[kDescriptionColumn] == ColumnKind::text &&
              kLocationColumns[kImageColumn] == ColumnKind::text &&
              kLocationColumns[kFixedNumberColumn] == ColumnKind::number &&
              kLocationColumns[kFixedFlagColumn] == ColumnKind::text &&
              kLocationColumns[kPassableColumn] == ColumnKind::text &&
              kLocationColumns[kFixedTextColumn] == ColumnKind::text);
static_assert(kFirstNeighbourColumn + 8 == kImageColumn &&
              kFixedTextColumn + 1 == kLocationColumnCount &&
              location_columns_of(ColumnKind::text) == 5);

// One row of the game's table as the script writes it: its 15 values in the table's order,
// kLocationColumns. Loading the script and writing these values directly give the same row.
struct LocationRow {
    int32_t id = 0;                      // 1: the cell's ID, at least 1
    std::string_view description;        // 2: the stored Windows-1251 bytes, unescaped
    std::array<int32_t, 8> neighbours{}; // 3..10: neighbour_ids
    ImagePath image;                     // 11: "images/land/" + land tile + ".png"
    int32_t fixed_number = 0;            // 12: always 0
    std::string_view fixed_flag;         // 13: always "n"
    std::string_view passable;           // 14: "y" for a passable byte of exactly 1, else "n"
    std::string_view fixed_text;         // 15: always empty
};

// The row of cell (col, row); its description views the document's bytes.
LocationRow location_row(const MapDocument& map, int col, int row);

// The rows of every cell with an ID of at least 1, in the script's line order.
std::vector<LocationRow> location_rows(const MapDocument& map);

// The script's exact bytes (empty when no cell qualifies). One line per cell with an ID of at
// least 1, ending in CR LF, in the order of four passes over the used area: rows 1 to H - 1
// without their end columns, row H without its end columns, column 1, column W. Inside a
// quoted text a quote or a backslash is written twice, a CR as backslash r and a NUL as
// backslash 0: the mariadb client would turn CR LF into LF and stop at a NUL, while the server
// reads both escapes back as the same byte. Every other byte is copied as it is.
std::string sql_script(const MapDocument& map);

// The script's file name: the map name converted to UTF-8, then ".txt". Throws
// std::runtime_error for a name holding '/', '\\', ':' or a NUL byte.
std::string sql_file_name(const MapDocument& map);

// Writes the script to `path` through a temporary file renamed over it. Throws
// std::runtime_error with the system's reason on failure; the old file is then untouched.
void write_sql_script(const MapDocument& map, const std::string& path);

// The editor's export command: the script as sql_file_name(map) in the current directory.
void export_sql_script(const MapDocument& map);
