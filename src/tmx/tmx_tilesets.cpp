/*
 * Maps the gids of a TMX map to tile ids of its land tileset, the one with the lowest firstgid.
 * land_tiles sorts the tilesets, gives each the range of gids up to the next one and reads the ids
 * of the land tileset at once. land_tile_id then works on that result: it reads another tileset
 * only when a gid falls into its range, and accepts it only if its pictures are the land
 * tileset's. That verdict is stored in the shared LandTiles, so each further gid reuses it.
 */
#include "tmx/tmx_tilesets.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

// `source` of an image, reached from the folder of the file `base`.
std::string picture_file(const std::string& base, std::string_view source) {
    namespace fs = std::filesystem;
    // With base "maps/sets/a.tsx" and source "../img/1.png" this gives "maps/img/1.png". The path
    // is worked out as text without touching the disk, so that same_pictures can compare files as
    // strings.
    return (fs::path(base).parent_path() / fs::path(std::string(source)))
        .lexically_normal()
        .generic_string();
}

// An image directly under the tileset means one sheet, of which only the tile count is kept.
// Otherwise each tile with a picture is entered under its own id, so gaps in the numbering stay
// gaps. `base` is the file that holds the element, since image sources are relative to it.
TileIds tileset_ids(pugi::xml_node tileset, const TmxPlace& place, const std::string& base) {
    TileIds ids;
    if (tileset.child("image")) {
        ids.sheet_count = number_attribute(tileset, "tilecount", 0, INT32_MAX, place);
        return ids;
    }
    for (const pugi::xml_node tile : tileset.children("tile")) {
        if (const pugi::xml_node image = tile.child("image")) {
            ids.own_pictures[number_attribute(tile, "id", 0, INT32_MAX, place)] =
                picture_file(base, image.attribute("source").value());
        }
    }
    return ids;
}

// The tile ids of a tileset of the map, read from its file where it names one (a .tsx).
TileIds read_tileset_ids(pugi::xml_node tileset, const TmxPlace& place,
                         const TilesetReader& read_tileset) {
    const pugi::xml_attribute source = tileset.attribute("source");
    if (!source) {
        return tileset_ids(tileset, place, place.name());
    }
    const std::string_view path = source.value();
    if (!path.ends_with(".tsx")) {
        place.fail(tileset, "tileset " + quoted(path) + " is no .tsx file");
    }
    TilesetFile file;
    // A failed read is reported at the tileset element of the map, which names the file. Errors in
    // the tileset's own text go through tileset_place, so their positions refer to that text.
    try {
        file = read_tileset(std::string(path));
    } catch (const std::runtime_error& e) {
        place.fail(tileset, std::string("tileset: ") + e.what());
    }
    const TmxPlace tileset_place(file.name, file.text);
    const pugi::xml_document doc = parse_tmx_xml(file.text, kTilesetMarkup, tileset_place);
    const pugi::xml_node root = doc.child("tileset");
    if (!root) {
        tileset_place.fail(doc.first_child(), "no <tileset> element");
    }
    return tileset_ids(root, tileset_place, file.name);
}

// Whether every picture of `other` is the land tile's of the same number, from the same file.
bool same_pictures(const TileIds& land, const TileIds& other) {
    if (other.sheet_count != 0 || land.sheet_count != 0) {
        return false; // a sheet's pictures are parts of one image, not files of the tile set
    }
    // The match is one-way: the land tileset may have more tiles than `other`, but a number it
    // lacks or has with a different file makes the answer false.
    return std::all_of(other.own_pictures.begin(), other.own_pictures.end(), [&](const auto& p) {
        const auto found = land.own_pictures.find(p.first);
        return found != land.own_pictures.end() && found->second == p.second;
    });
}

} // namespace

LandTiles land_tiles(pugi::xml_node root, const TmxPlace& place,
                     const TilesetReader& read_tileset) {
    std::vector<std::pair<uint32_t, pugi::xml_node>> tilesets;
    for (const pugi::xml_node tileset : root.children("tileset")) {
        // The range keeps firstgid clear of the flip bits and of 0, the gid of an empty cell.
        tilesets.emplace_back(
            static_cast<uint32_t>(number_attribute(tileset, "firstgid", 1, ~kFlipBits, place)),
            tileset);
    }
    if (tilesets.empty()) {
        place.fail(root, "the map has no tileset");
    }
    // The ranges below are taken from neighbours, so order matters. Equal values keep their order
    // in the file and end up side by side, where the next loop finds them.
    std::stable_sort(tilesets.begin(), tilesets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tilesets.size(); ++i) {
        if (tilesets[i].first == tilesets[i - 1].first) {
            place.fail(tilesets[i - 1].second,
                       "two tilesets have firstgid " + std::to_string(tilesets[i].first));
        }
    }
    LandTiles tiles;
    tiles.first_gid = tilesets[0].first;
    // End gids are exclusive: with firstgids 1 and 101 the land tileset has 1..100, and the other
    // runs up to the highest gid without flip bits.
    tiles.end_gid = tilesets.size() > 1 ? tilesets[1].first : ~kFlipBits + 1;
    for (std::size_t i = 1; i < tilesets.size(); ++i) {
        OtherTileset other;
        // The node is kept for a later read in land_tile_id, so the map's XML document must live
        // as long as the LandTiles.
        other.node = tilesets[i].second;
        other.first_gid = tilesets[i].first;
        other.end_gid = i + 1 < tilesets.size() ? tilesets[i + 1].first : ~kFlipBits + 1;
        const pugi::xml_attribute source = other.node.attribute("source");
        other.name = source ? quoted(source.value())
                            : quoted(other.node.attribute("name").value()) + " (in the map)";
        tiles.others.push_back(other);
    }
    tiles.ids = read_tileset_ids(tilesets[0].second, place, read_tileset);
    return tiles;
}

// The flip bits must be cleared from `gid` beforehand. A gid with one of them set, or 0, lies in
// no range and is refused as being from no tileset.
int32_t land_tile_id(uint32_t gid, LandTiles& tiles, pugi::xml_node data, const std::string& what,
                     const TmxPlace& place, const TilesetReader& read_tileset) {
    uint32_t first = tiles.first_gid;
    if (gid < tiles.first_gid || gid >= tiles.end_gid) {
        const auto other =
            std::find_if(tiles.others.begin(), tiles.others.end(), [&](const OtherTileset& t) {
                return gid >= t.first_gid && gid < t.end_gid;
            });
        if (other == tiles.others.end()) {
            place.fail(data, what + " is from no tileset (gid " + std::to_string(gid) + ")");
        }
        if (!other->same_pictures) {
            other->same_pictures =
                same_pictures(tiles.ids, read_tileset_ids(other->node, place, read_tileset));
        }
        if (!*other->same_pictures) {
            place.fail(data, what + " is from another tileset, " + other->name +
                                 ", whose pictures are not the land tileset's (gid " +
                                 std::to_string(gid) + ")");
        }
        first = other->first_gid;
    }
    // `first` is the start of the range that holds the gid, so the subtraction cannot wrap. Gid
    // 105 in a tileset starting at 101 is id 4, and it is looked up among the land tileset's ids
    // even then, because that is the number the map stores.
    const int64_t id = gid - first;
    if (!tiles.ids.contains(id)) {
        place.fail(data, what + " has id " + std::to_string(id) + ", which the tileset lacks");
    }
    return static_cast<int32_t>(id);
}
