#pragma once
// The one map document: a fixed 100 x 100 grid of cell records and descriptions, the map's
// name and the size of the used area. Plain data; operations are free functions elsewhere.

#include <array>
#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <string_view>

constexpr int kGridSize = 100; // columns and rows held, whatever the map size
constexpr int kCellCount = kGridSize * kGridSize;
constexpr int32_t kMinMapSize = 10;
constexpr int32_t kMaxMapSize = 100;
constexpr int kTextCapacity = 32; // bytes of a name or description

constexpr int32_t kWaterTile = 49;   // water: no ID, no description, impassable
constexpr int32_t kBarrierTile = 86; // no default description; the brush lays it impassable

// A text of 0 to 32 single-byte characters (Windows-1251). The bytes after `length` are always
// zero, so two texts are equal exactly when their characters are.
struct ShortText {
    uint8_t length = 0;
    std::array<char, kTextCapacity> bytes{};

    std::string_view view() const { return {bytes.data(), length}; }
    // Stores the first 32 bytes of `text`.
    void assign(std::string_view text);
    bool operator==(const ShortText&) const = default;
};

// The two text slots of a cell record: reserved, always empty, holding nothing.
struct EmptyTextSlot {
    bool operator==(const EmptyTextSlot&) const = default;
};

// One cell. The reserved bytes mean nothing here; a loaded map file brings them in and a save
// writes them back, so a file made by another tool keeps them.
struct TMap {
    int32_t loc_id = 0;    // 0 = no location; only IDs of at least 1 are exported
    int32_t land_tile = 0; // tile number, the index of its picture
    uint8_t passable = 0;  // 1 passable, 0 not; other values count as passable in the view
    std::array<uint8_t, 7> reserved_after_passable{};
    [[no_unique_address]] EmptyTextSlot text_slot_1;
    [[no_unique_address]] EmptyTextSlot text_slot_2;
    std::array<uint8_t, 8> reserved_tail{};

    bool operator==(const TMap&) const = default;
};

// Both grids are column-major: the 100 cells of column 1, then column 2, and so on.
struct MapDocument {
    std::array<TMap, kCellCount> map_cells{};
    std::array<ShortText, kCellCount> map_desc{};
    ShortText map_name{};
    int32_t map_width = 0; // 10..100 once set up; 0 before start-up
    int32_t map_height = 0;

    bool operator==(const MapDocument&) const = default;
};

// Index of cell (col, row), both counted from 1, in the column-major grids.
constexpr int cell_index(int col, int row) {
    assert(col >= 1 && col <= kGridSize && row >= 1 && row <= kGridSize);
    return (col - 1) * kGridSize + (row - 1);
}

inline TMap& cell(MapDocument& map, int col, int row) {
    return map.map_cells[cell_index(col, row)];
}
inline const TMap& cell(const MapDocument& map, int col, int row) {
    return map.map_cells[cell_index(col, row)];
}
inline ShortText& desc(MapDocument& map, int col, int row) {
    return map.map_desc[cell_index(col, row)];
}
inline const ShortText& desc(const MapDocument& map, int col, int row) {
    return map.map_desc[cell_index(col, row)];
}

// True for a cell that holds anything a map file keeps: a non-zero field or reserved byte, or a
// description. Only such cells outside the used area are worth showing or carrying along.
inline bool cell_holds_anything(const MapDocument& map, int col, int row) {
    return cell(map, col, row) != TMap{} || desc(map, col, row).length != 0;
}

// True for a cell (counted from 1) inside the used area: the columns up to the width and the
// rows up to the height.
inline bool in_used_area(const MapDocument& map, int col, int row) {
    return col <= map.map_width && row <= map.map_height;
}

// True for a size the document may hold (10..100).
constexpr bool valid_map_size(int32_t size) {
    return size >= kMinMapSize && size <= kMaxMapSize;
}

// Readable forms for failing tests: the sizes, the name and the first differing cells.
void PrintTo(const ShortText& text, std::ostream* os);
void PrintTo(const TMap& cell, std::ostream* os);
void PrintTo(const MapDocument& map, std::ostream* os);
