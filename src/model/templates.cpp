/*
 * Lays terrain templates on the used area as overlapping rectangles of tiles, and builds new maps
 * from them. An island is a water border two cells wide, then a ring of edge and corner tiles,
 * then the interior; the desert adds a second ring inside the first. The rectangles are computed
 * from the map's stored width and height, so both must be set before a template runs.
 */
#include "model/templates.h"

#include "model/typed_int.h"

namespace {

// The tiles of an island template; the inner ring is laid by the desert only.
struct IslandTiles {
    int32_t interior;
    int32_t left, right, top, bottom;
    int32_t top_left, top_right, bottom_right, bottom_left;
};

// The values follow the member order: interior, the left, right, top and bottom edges, then the
// corners clockwise from the top left.
constexpr IslandTiles kDesert{1, 50, 51, 53, 52, 45, 46, 47, 48};
constexpr IslandTiles kHerbage{2, 50, 51, 53, 52, 45, 46, 47, 48};
constexpr IslandTiles kIce{4, 93, 92, 95, 94, 88, 89, 91, 90};
// The interior value is a filler here: lay_island reads only this ring's edges and corners.
constexpr IslandTiles kDesertInnerRing{0, 3, 7, 5, 6, 8, 9, 10, 11};

constexpr int kKeep = -1; // a pass that leaves `passable` as it is

// Writes `tile` (and `passable` unless kKeep) into the inclusive rectangle; an empty range
// writes nothing.
void fill(MapDocument& map, int col_from, int col_to, int row_from, int row_to, int32_t tile,
          int passable) {
    for (int col = col_from; col <= col_to; ++col) {
        for (int row = row_from; row <= row_to; ++row) {
            TMap& c = cell(map, col, row);
            c.land_tile = tile;
            if (passable != kKeep) {
                c.passable = static_cast<uint8_t>(passable);
            }
        }
    }
}

void put(MapDocument& map, int col, int row, int32_t tile) {
    fill(map, col, col, row, row, tile, kKeep);
}

void clear_descriptions(MapDocument& map) {
    for (int col = 1; col <= map.map_width; ++col) {
        for (int row = 1; row <= map.map_height; ++row) {
            desc(map, col, row).assign({});
        }
    }
}

// The passes run in a fixed order; later ones overwrite earlier ones where they meet.
void lay_island(MapDocument& map, const IslandTiles& t, bool inner_ring) {
    const int w = map.map_width;
    const int h = map.map_height;
    clear_descriptions(map);
    // This rectangle also covers the right, top and bottom edges and makes them passable, so the
    // later passes there can change the tile alone. On a 10 x 10 map it spans columns 4 to 8 and
    // rows 3 to 8.
    fill(map, 4, w - 2, 3, h - 2, t.interior, 1);
    fill(map, 1, 2, 1, h, kWaterTile, 0);
    fill(map, w - 1, w, 1, h, kWaterTile, 0);
    fill(map, 1, w, 1, 2, kWaterTile, 0);
    fill(map, 1, w, h - 1, h, kWaterTile, 0);
    // Column 3 lies outside the interior rectangle, so this pass must set the passability itself,
    // including that of the two left corners.
    fill(map, 3, 3, 3, h - 2, t.left, 1);
    fill(map, w - 2, w - 2, 4, h - 3, t.right, kKeep);
    fill(map, 4, w - 3, 3, 3, t.top, kKeep);
    fill(map, 4, w - 3, h - 2, h - 2, t.bottom, kKeep);
    // At the smallest size, 10, the ring has its corners at 4 and 7 and its edges from 5 to 6, so
    // no range is empty.
    if (inner_ring) {
        const IslandTiles& r = kDesertInnerRing;
        put(map, 4, 4, r.top_left);
        put(map, 4, h - 3, r.bottom_left);
        put(map, w - 3, 4, r.top_right);
        put(map, w - 3, h - 3, r.bottom_right);
        fill(map, 4, 4, 5, h - 4, r.left, kKeep);
        fill(map, w - 3, w - 3, 5, h - 4, r.right, kKeep);
        fill(map, 5, w - 4, 4, 4, r.top, kKeep);
        fill(map, 5, w - 4, h - 3, h - 3, r.bottom, kKeep);
    }
    // The left edge ran through rows 3 and h - 2, so the corners have to come after it.
    put(map, 3, 3, t.top_left);
    put(map, 3, h - 2, t.bottom_left);
    put(map, w - 2, 3, t.top_right);
    put(map, w - 2, h - 2, t.bottom_right);
}

} // namespace

void create_map_sea(MapDocument& map) {
    fill(map, 1, map.map_width, 1, map.map_height, kWaterTile, 0);
    clear_descriptions(map);
}

void create_map_desert(MapDocument& map) {
    lay_island(map, kDesert, true);
}
void create_map_grass(MapDocument& map) {
    lay_island(map, kHerbage, false);
}
void create_map_ice(MapDocument& map) {
    lay_island(map, kIce, false);
}

void create_map(MapDocument& map, Terrain terrain) {
    switch (terrain) {
    case Terrain::Sea:
        return create_map_sea(map);
    case Terrain::Desert:
        return create_map_desert(map);
    case Terrain::Herbage:
        return create_map_grass(map);
    case Terrain::Ice:
        return create_map_ice(map);
    }
}

void template_command(MapDocument& map, Terrain terrain) {
    create_map(map, terrain);
    // The template has just emptied the descriptions and set the tiles that full_desc looks at, so
    // it must run second.
    full_desc(map);
}

void new_map(MapDocument& map, std::string_view name, int32_t width, int32_t height,
             std::string_view start_text) {
    assert(valid_map_size(width) && valid_map_size(height));
    map.map_name.assign(name);
    map.map_width = width;
    map.map_height = height;
    create_map_desert(map);
    full_desc(map);
    calculate_id(map, start_text);
}

Refusal create_new_map(MapDocument& map, std::string_view name, std::string_view width_text,
                       std::string_view height_text, std::string_view start_text) {
    map.map_name.assign(name);
    // An empty text is caught before the conversion, because str_to_int would throw for it instead
    // of giving this refusal.
    if (width_text.empty()) {
        return std::string(kNoWidthRefusal);
    }
    const int32_t width = str_to_int(width_text);
    if (width < kMinMapSize) {
        return std::string(kWidthTooSmall);
    }
    if (width > kMaxMapSize) {
        return std::string(kWidthTooLarge);
    }
    if (height_text.empty()) {
        return std::string(kNoHeightRefusal);
    }
    const int32_t height = str_to_int(height_text);
    if (height < kMinMapSize) {
        return std::string(kHeightTooSmall);
    }
    if (height > kMaxMapSize) {
        return std::string(kHeightTooLarge);
    }
    // Both sizes are stored only here, so a refused height leaves the old width in place too.
    new_map(map, name, width, height, start_text);
    return std::nullopt;
}
