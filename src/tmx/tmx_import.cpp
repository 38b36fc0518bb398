#include "tmx/tmx_import.h"

#include "model/cell_place.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "tmx/tmx_layers.h"
#include "tmx/tmx_objects.h"
#include "tmx/tmx_properties.h"
#include "tmx/tmx_tilesets.h"
#include "tmx/tmx_xml.h"

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A map of 100 x 100 cells as Tiled saves it takes some 6 MiB, with every description at its
// longest; a tileset of the tile set's pictures some kilobytes.
constexpr std::size_t kMaxMapFileBytes = 32u << 20;
constexpr std::size_t kMaxTilesetFileBytes = 4u << 20;

// A cell that no object describes: no location, and passable unless its tile is water or the
// barrier, as the brush lays them.
TMap cell_without_location(int32_t tile) {
    TMap c;
    c.land_tile = tile;
    c.passable = tile == kWaterTile || tile == kBarrierTile ? 0 : 1;
    return c;
}

// The parts of the map that each cell is chosen from, besides its tile in the layer.
struct MapParts {
    const LocationObjects& objects;
    const OutsideCells& outside;
    bool has_locations; // the map has the layer "locations"
    const LandTiles& tiles;
};

// The cells that the import tells of in a warning, each list in the order of the cells.
struct CellNotes {
    std::vector<Cell> without_object;
    std::vector<Cell> without_tile;
    std::vector<Cell> bare;
};

// One cell of the imported map, decided in this order: an object on the cell wins; else an
// "outside" property, already read into `result`, keeps the cell; else a cell inside the
// layer is its tile without a location, and one beyond it stays as `result` has it. `tile`
// is what the layer paints there (nothing beyond the layer or where it is empty).
void assemble_cell(MapDocument& result, Cell at, const std::optional<int32_t>& tile, bool inside,
                   const MapParts& parts, CellNotes& notes) {
    const int col = at.col;
    const int row = at.row;
    const int index = cell_index(col, row);
    if (!parts.objects.found[index]) {
        if (parts.outside.given[index]) {
            // Inside, where growing the map brought it, a tile painted since wins, as
            // over an object; where the grown layer is still empty, the property's
            // tile stays, since Tiled never showed it there.
            if (tile) {
                cell(result, col, row).land_tile = *tile;
            }
        } else if (inside) {
            cell(result, col, row) = cell_without_location(tile.value_or(0));
            if (parts.has_locations) {
                notes.without_object.push_back(at);
            }
        }
        return;
    }
    const LocationObject& found = parts.objects.at[index];
    if (found.bare) {
        // A rectangle drawn in Tiled: the cell it lies on, without a location.
        cell(result, col, row) = cell_without_location(tile.value_or(0));
        notes.bare.push_back(at);
        return;
    }
    TMap c = found.cell;
    // What is painted in the layer is what the user sees; a cell left empty there keeps
    // a tile that Tiled could not show, and is cleared where it could. Beyond the layer
    // only the object's "tile" can tell.
    if (tile) {
        c.land_tile = *tile;
    } else if (inside && (!found.has_tile || parts.tiles.ids.contains(c.land_tile))) {
        c.land_tile = 0;
    } else if (!inside && !found.has_tile) {
        notes.without_tile.push_back(at);
    }
    cell(result, col, row) = c;
    desc(result, col, row) = found.description;
}

// Every cell of the grid into `result`, row by row, with the tiles that the layer paints
// inside the map's `shape`.
void assemble_cells(MapDocument& result, MapShape shape,
                    const std::vector<std::optional<int32_t>>& painted, const MapParts& parts,
                    CellNotes& notes) {
    static constexpr std::optional<int32_t> kNone;
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            const Cell at{col, row};
            const bool inside = shape.inside(at);
            // The tile painted in the layer; a cell beyond the layer has none.
            const std::optional<int32_t>& tile = inside ? painted[shape.layer_index(at)] : kNone;
            assemble_cell(result, at, tile, inside, parts, notes);
        }
    }
}

// The warnings of the cells noted while assembling: those left without an object, the bare
// rectangles, and the objects beyond the area that no tile tells of.
void warn_cell_notes(const CellNotes& notes, TmxPlace& place) {
    const std::vector<Cell>& without_object = notes.without_object;
    const std::vector<Cell>& without_tile = notes.without_tile;
    const std::vector<Cell>& bare = notes.bare;
    if (!without_object.empty()) {
        place.warn(counted(without_object.size(), "cell has", "cells have") +
                   " no object in layer \"locations\" and " +
                   (without_object.size() == 1 ? "becomes a cell" : "become cells") +
                   " without a location: " + cell_list(without_object));
    }
    if (!bare.empty()) {
        place.warn(counted(bare.size(), "object has", "objects have") +
                   " no properties, as Tiled draws a new rectangle, and " +
                   (bare.size() == 1 ? "its cell becomes a cell" : "their cells become cells") +
                   " without a location (ID 0, no description): " + cell_list(bare));
    }
    if (!without_tile.empty()) {
        place.warn(counted(without_tile.size(), "object", "objects") + " outside the map's area " +
                   (without_tile.size() == 1 ? "has" : "have") +
                   " no property \"tile\" and no tile in the layer: tile 0 at " +
                   cell_list(without_tile));
    }
}

// The properties of the tile layer and of the groups that hold the kept layers, none of which
// a .map holds.
void drop_layer_properties(const KeptLayers& layers, DroppedProperties& dropped) {
    dropped.add_all(layers.land, layer_text(layers.land));
    for (const pugi::xml_node group : layers.groups) {
        dropped.add_all(group, "group " + quoted(group.attribute("name").value()));
    }
}

// A regular file of at most `limit` bytes, read without waiting (guarded_read.h).
GuardedRead read_limited_file(const std::string& path, std::size_t limit) {
    GuardedRead file = read_regular_file(path, limit + 1);
    if (!file.ok()) {
        throw std::runtime_error(cannot_open_text(path, file.reason));
    }
    if (file.size > limit) {
        throw std::runtime_error(
            cannot_open_text(path, "Larger than " + std::to_string(limit >> 20) + " MiB"));
    }
    return file;
}

} // namespace

std::vector<std::string> decode_tmx(std::string_view text, const std::string& name,
                                    const TilesetReader& read_tileset, MapDocument& map) {
    TmxPlace place(name, text);
    const pugi::xml_document doc = parse_tmx_xml(text, kMapMarkup, place);
    const pugi::xml_node root = doc.child("map");
    if (!root) {
        place.fail(doc.first_child(), "no <map> element");
    }
    const MapShape shape = check_map_element(root, place);
    LandTiles tiles = land_tiles(root, place, read_tileset);
    const KeptLayers layers = map_layers(root, place);
    const std::vector<std::optional<int32_t>> painted =
        painted_tiles(layers.land, shape, tiles, place, read_tileset);
    DroppedProperties dropped;
    drop_layer_properties(layers, dropped);
    LocationObjects objects;
    if (layers.locations) {
        objects = read_location_objects(layers.locations, place, dropped);
    } else {
        place.warn("the map has no object layer \"locations\": its " + std::to_string(shape.width) +
                   " x " + std::to_string(shape.height) + " cells become cells without a location");
    }

    auto result = std::make_unique<MapDocument>();
    result->map_width = shape.width;
    result->map_height = shape.height;
    const auto map_properties = properties_of(root, place, "the map");
    const OutsideCells outside =
        read_outside_properties(*result, map_properties, objects.found, place);
    CellNotes notes;
    assemble_cells(*result, shape, painted, {objects, outside, bool(layers.locations), tiles},
                   notes);
    warn_cell_notes(notes, place);
    warn_changed_objects(layers.locations, objects, shape, outside.given, *result, place);
    read_map_name(*result, map_properties, place, dropped);
    outside.warn(place);
    dropped.warn(place);
    map = *result;
    return place.take_warnings();
}

std::vector<std::string> import_tmx(const std::string& tmx_path, MapDocument& map,
                                    std::vector<std::string>* read) {
    const GuardedRead file = read_limited_file(tmx_path, kMaxMapFileBytes);
    const std::filesystem::path dir = std::filesystem::path(tmx_path).parent_path();
    if (read != nullptr) {
        read->push_back(tmx_path);
    }
    const TilesetReader read_tileset = [&](const std::string& source) {
        const std::string path = (dir / source).string();
        if (read != nullptr) {
            read->push_back(path);
        }
        return TilesetFile{path,
                           std::string(read_limited_file(path, kMaxTilesetFileBytes).bytes())};
    };
    return decode_tmx(file.bytes(), tmx_path, read_tileset, map);
}
