#include "tmx/tmx_import.h"

#include "model/grid_geometry.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "tmx/tmx_format.h"
#include "tmx/tmx_layer_data.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kMaxMapFileBytes = 64u << 20;
constexpr std::size_t kMaxTilesetFileBytes = 16u << 20;
constexpr uint32_t kFlipBits = 0xF0000000u; // horizontal, vertical, diagonal, hexagonal 120°

// Where a problem lies: the file's name and the text, for line numbers.
class Place {
public:
    Place(std::string name, std::string_view text) : m_name(std::move(name)), m_text(text) {}

    [[noreturn]] void fail(pugi::xml_node node, const std::string& message) const {
        throw std::runtime_error(m_name + ":" + std::to_string(line_of(node)) + ": " + message);
    }
    [[noreturn]] void fail_at(std::ptrdiff_t offset, const std::string& message) const {
        throw std::runtime_error(m_name + ":" + std::to_string(line_at(offset)) + ": " + message);
    }
    const std::string& name() const { return m_name; }

private:
    int line_of(pugi::xml_node node) const { return line_at(node.offset_debug()); }
    int line_at(std::ptrdiff_t offset) const {
        if (offset < 0) {
            return 1;
        }
        const auto end = m_text.begin() + std::min<std::size_t>(offset, m_text.size());
        return 1 + static_cast<int>(std::count(m_text.begin(), end, '\n'));
    }

    std::string m_name;
    std::string_view m_text;
};

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string cell_text(int col, int row) {
    return "(" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

pugi::xml_document parse(std::string_view text, const Place& place) {
    pugi::xml_document doc;
    // Whitespace-only text is kept too: a property whose multi-line value is a line end, or the
    // line end between a comment and the rest of a value (see element_text). Elements are
    // always looked up by name, so the indentation kept between them changes nothing.
    const pugi::xml_parse_result result = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!result) {
        place.fail_at(result.offset, std::string("XML error: ") + result.description());
    }
    return doc;
}

// The whole text of an element: a comment or a CDATA section splits it into several pieces,
// and every piece is part of the value (pugixml's child_value() gives only the first).
std::string element_text(pugi::xml_node node) {
    std::string text;
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

// A whole decimal integer within [min, max]: an optional '-' and digits, nothing else.
std::optional<int64_t> whole_number(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '+' || ec != std::errc() || ptr != end || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> real_number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

int64_t number_attribute(pugi::xml_node node, const char* name, int64_t min, int64_t max,
                         const Place& place) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        place.fail(node, std::string("<") + node.name() + "> has no " + name);
    }
    const std::optional<int64_t> value = whole_number(attribute.value(), min, max);
    if (!value) {
        place.fail(node, std::string("<") + node.name() + "> " + name + " " +
                             quoted(attribute.value()) + " is no whole number in " +
                             std::to_string(min) + ".." + std::to_string(max));
    }
    return *value;
}

// ---- the map element ----

struct MapShape {
    int width = 0;
    int height = 0;
};

MapShape check_map_element(pugi::xml_node root, const Place& place) {
    const std::string_view orientation = root.attribute("orientation").value();
    if (orientation != "orthogonal") {
        place.fail(root, "orientation " + quoted(orientation) + ", not \"orthogonal\"");
    }
    for (const char* side : {"tilewidth", "tileheight"}) {
        const std::string_view size = root.attribute(side).value();
        if (size != std::to_string(kCellPixels)) {
            place.fail(root, std::string(side) + " " + quoted(size) + ", not " +
                                 std::to_string(kCellPixels));
        }
    }
    const std::string_view infinite = root.attribute("infinite").value();
    if (!infinite.empty() && infinite != "0") {
        place.fail(root, "an infinite map has no fixed size");
    }
    MapShape shape;
    shape.width = static_cast<int>(number_attribute(root, "width", INT32_MIN, INT32_MAX, place));
    shape.height = static_cast<int>(number_attribute(root, "height", INT32_MIN, INT32_MAX, place));
    if (!valid_map_size(shape.width) || !valid_map_size(shape.height)) {
        place.fail(root, "size " + std::to_string(shape.width) + " x " +
                             std::to_string(shape.height) + " is outside 10..100");
    }
    return shape;
}

// ---- the land tileset ----

// The tile ids that have a picture: those below `sheet_count` in a tileset cut from one sheet,
// the ids of the tiles with an image of their own in an image collection, as ours.
struct TileIds {
    int64_t sheet_count = 0;
    std::set<int64_t> own_pictures;

    bool contains(int64_t id) const {
        return (id >= 0 && id < sheet_count) || own_pictures.contains(id);
    }
};

struct LandTiles {
    uint32_t first_gid = 0;
    uint32_t end_gid = 0; // the next tileset's firstgid, or past every gid
    TileIds ids;
};

TileIds tileset_ids(pugi::xml_node tileset, const Place& place) {
    TileIds ids;
    if (tileset.child("image")) {
        ids.sheet_count = number_attribute(tileset, "tilecount", 0, INT32_MAX, place);
        return ids;
    }
    for (const pugi::xml_node tile : tileset.children("tile")) {
        if (tile.child("image")) {
            ids.own_pictures.insert(number_attribute(tile, "id", 0, INT32_MAX, place));
        }
    }
    return ids;
}

LandTiles land_tiles(pugi::xml_node root, const Place& place, const TilesetReader& read_tileset) {
    pugi::xml_node land;
    std::vector<uint32_t> firsts;
    for (const pugi::xml_node tileset : root.children("tileset")) {
        const auto first =
            static_cast<uint32_t>(number_attribute(tileset, "firstgid", 1, ~kFlipBits, place));
        firsts.push_back(first);
        if (!land || first < land.attribute("firstgid").as_uint()) {
            land = tileset;
        }
    }
    if (!land) {
        place.fail(root, "the map has no tileset");
    }
    LandTiles tiles;
    tiles.first_gid = land.attribute("firstgid").as_uint();
    tiles.end_gid = ~kFlipBits + 1;
    if (std::count(firsts.begin(), firsts.end(), tiles.first_gid) > 1) {
        place.fail(land, "two tilesets have firstgid " + std::to_string(tiles.first_gid));
    }
    for (const uint32_t first : firsts) {
        if (first > tiles.first_gid) {
            tiles.end_gid = std::min(tiles.end_gid, first);
        }
    }
    const pugi::xml_attribute source = land.attribute("source");
    if (!source) {
        tiles.ids = tileset_ids(land, place);
        return tiles;
    }
    const std::string_view path = source.value();
    if (!path.ends_with(".tsx")) {
        place.fail(land, "tileset " + quoted(path) + " is no .tsx file");
    }
    TilesetFile file;
    try {
        file = read_tileset(std::string(path));
    } catch (const std::runtime_error& e) {
        place.fail(land, std::string("tileset: ") + e.what());
    }
    const Place tileset_place(file.name, file.text);
    const pugi::xml_document doc = parse(file.text, tileset_place);
    const pugi::xml_node tileset = doc.child("tileset");
    if (!tileset) {
        tileset_place.fail(doc.first_child(), "no <tileset> element");
    }
    tiles.ids = tileset_ids(tileset, tileset_place);
    return tiles;
}

// ---- the layer "land" ----

pugi::xml_node only_child(pugi::xml_node root, const char* element, std::string_view name,
                          const Place& place) {
    pugi::xml_node found;
    for (const pugi::xml_node node : root.children(element)) {
        if (node.attribute("name").value() != name) {
            continue;
        }
        if (found) {
            place.fail(node, "a second <" + std::string(element) + "> named " + quoted(name));
        }
        found = node;
    }
    if (!found) {
        place.fail(root, "the map has no <" + std::string(element) + "> named " + quoted(name));
    }
    return found;
}

std::vector<uint32_t> layer_gids(pugi::xml_node layer, MapShape shape, const Place& place) {
    const std::string name = "layer " + quoted(layer.attribute("name").value());
    if (number_attribute(layer, "width", INT32_MIN, INT32_MAX, place) != shape.width ||
        number_attribute(layer, "height", INT32_MIN, INT32_MAX, place) != shape.height) {
        place.fail(layer, name + " is not of the map's size");
    }
    const pugi::xml_node data = layer.child("data");
    if (!data) {
        place.fail(layer, name + " has no <data>");
    }
    if (data.child("chunk")) {
        place.fail(data, name + " is stored in chunks, as only an infinite map is");
    }
    try {
        return tile_layer_gids(data.attribute("encoding").value(),
                               data.attribute("compression").value(), element_text(data),
                               static_cast<std::size_t>(shape.width) * shape.height);
    } catch (const std::invalid_argument& e) {
        place.fail(data, name + ": " + e.what());
    }
}

// The tile painted at each cell, row by row, or nothing where the layer is empty.
std::vector<std::optional<int32_t>> painted_tiles(pugi::xml_node root, MapShape shape,
                                                  const LandTiles& tiles, const Place& place) {
    const pugi::xml_node layer = only_child(root, "layer", tmx::kLandLayer, place);
    const std::vector<uint32_t> gids = layer_gids(layer, shape, place);
    const pugi::xml_node data = layer.child("data");
    std::vector<std::optional<int32_t>> painted(gids.size());
    for (std::size_t i = 0; i < gids.size(); ++i) {
        const uint32_t gid = gids[i];
        if (gid == 0) {
            continue;
        }
        const std::string at =
            "layer \"land\": the tile at " +
            cell_text(static_cast<int>(i % shape.width) + 1, static_cast<int>(i / shape.width) + 1);
        if ((gid & kFlipBits) != 0) {
            place.fail(data, at + " is flipped or rotated (gid " + std::to_string(gid) + ")");
        }
        if (gid < tiles.first_gid || gid >= tiles.end_gid) {
            place.fail(data, at + " is from another tileset (gid " + std::to_string(gid) + ")");
        }
        const int64_t id = gid - tiles.first_gid;
        if (!tiles.ids.contains(id)) {
            place.fail(data, at + " has id " + std::to_string(id) + ", which the tileset lacks");
        }
        painted[i] = static_cast<int32_t>(id);
    }
    return painted;
}

// ---- properties ----

enum class PropertyKind { integer, text };

// The properties of `node` by name; a name given twice is refused.
std::map<std::string, pugi::xml_node> properties_of(pugi::xml_node node, const Place& place,
                                                    const std::string& owner) {
    std::map<std::string, pugi::xml_node> found;
    for (const pugi::xml_node property : node.child("properties").children("property")) {
        if (!found.emplace(property.attribute("name").value(), property).second) {
            place.fail(property, owner + ": property " +
                                     quoted(property.attribute("name").value()) + " given twice");
        }
    }
    return found;
}

// The value of a property of the kind we wrote: from its value attribute, or its text where
// Tiled writes a value of several lines.
std::string property_value(pugi::xml_node property, PropertyKind kind, const Place& place,
                           const std::string& owner) {
    const std::string_view type = property.attribute("type").value();
    const bool fits =
        kind == PropertyKind::integer ? type == "int" : (type.empty() || type == "string");
    if (!fits) {
        place.fail(property, owner + ": property " + quoted(property.attribute("name").value()) +
                                 " is of type " + quoted(type.empty() ? "string" : type) +
                                 ", not " + (kind == PropertyKind::integer ? "int" : "string"));
    }
    const pugi::xml_attribute value = property.attribute("value");
    return value ? std::string(value.value()) : element_text(property);
}

pugi::xml_node required(const std::map<std::string, pugi::xml_node>& properties,
                        std::string_view name, pugi::xml_node owner_node, const Place& place,
                        const std::string& owner) {
    const auto found = properties.find(std::string(name));
    if (found == properties.end()) {
        place.fail(owner_node, owner + " has no property " + quoted(name));
    }
    return found->second;
}

int64_t integer_property(pugi::xml_node property, int64_t min, int64_t max, const Place& place,
                         const std::string& owner) {
    const std::string value_text = property_value(property, PropertyKind::integer, place, owner);
    const std::string_view text = value_text;
    const std::optional<int64_t> value = whole_number(text, min, max);
    if (!value) {
        place.fail(property, owner + ": property " + quoted(property.attribute("name").value()) +
                                 " is " + quoted(text) + ", not a whole number in " +
                                 std::to_string(min) + ".." + std::to_string(max));
    }
    return *value;
}

std::string unicode_name(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// A text of at most 32 bytes in Windows-1251, from a text value.
ShortText short_text(std::string_view value, pugi::xml_node at, const Place& place,
                     const std::string& what) {
    char32_t unmapped = 0;
    const std::optional<std::string> bytes = tmx::text_bytes(value, unmapped);
    if (!bytes) {
        place.fail(at, what + " holds " + unicode_name(unmapped) +
                           ", a character that Windows-1251 lacks");
    }
    if (bytes->size() > kTextCapacity) {
        place.fail(at, what + " is " + std::to_string(bytes->size()) +
                           " bytes long in Windows-1251, more than 32");
    }
    ShortText text;
    text.assign(*bytes);
    return text;
}

void set_reserved(TMap& cell, std::string_view hex, pugi::xml_node at, const Place& place,
                  const std::string& what) {
    if (!tmx::set_reserved_hex(cell, hex)) {
        place.fail(at, what + " is " + quoted(hex) + ", not 30 hex digits");
    }
}

// ---- the objects of "locations" ----

struct Location {
    TMap cell;
    ShortText description;
};

Location location_of(pugi::xml_node object, const Place& place, const std::string& owner) {
    const auto properties = properties_of(object, place, owner);
    const auto get = [&](std::string_view name) {
        return required(properties, name, object, place, owner);
    };
    Location location;
    location.cell.loc_id = static_cast<int32_t>(
        integer_property(get(tmx::kIdProperty), INT32_MIN, INT32_MAX, place, owner));
    location.cell.land_tile = static_cast<int32_t>(
        integer_property(get(tmx::kTileProperty), INT32_MIN, INT32_MAX, place, owner));
    location.cell.passable =
        static_cast<uint8_t>(integer_property(get(tmx::kPassableProperty), 0, 255, place, owner));
    const pugi::xml_node reserved = get(tmx::kReservedProperty);
    set_reserved(location.cell, property_value(reserved, PropertyKind::text, place, owner),
                 reserved, place, owner + ": property \"reserved\"");
    const pugi::xml_node description = get(tmx::kDescriptionProperty);
    location.description = short_text(property_value(description, PropertyKind::text, place, owner),
                                      description, place, owner + ": property \"description\"");
    return location;
}

// The cell an object covers, or nothing when it lies on no cell of the used area exactly.
std::optional<int> object_cell(pugi::xml_node object, MapShape shape) {
    const auto number = [&](const char* name) {
        return real_number(object.attribute(name).value());
    };
    const auto x = number("x");
    const auto y = number("y");
    const auto width = number("width");
    const auto height = number("height");
    if (!x || !y || width != kCellPixels || height != kCellPixels) {
        return std::nullopt;
    }
    const double col = *x / kCellPixels + 1;
    const double row = *y / kCellPixels + 1;
    // The range first: only a value inside it (never NaN) may be converted to int.
    if (!(col >= 1 && col <= shape.width && row >= 1 && row <= shape.height) ||
        col != static_cast<int>(col) || row != static_cast<int>(row)) {
        return std::nullopt;
    }
    return (static_cast<int>(row) - 1) * shape.width + static_cast<int>(col) - 1;
}

bool plain_rectangle(pugi::xml_node object) {
    for (const pugi::xml_node child : object.children()) {
        if (child.type() == pugi::node_element && std::string_view(child.name()) != "properties") {
            return false; // an ellipse, point, polygon, polyline or text
        }
    }
    const std::string_view rotation = object.attribute("rotation").value();
    return !object.attribute("gid") && !object.attribute("template") &&
           (rotation.empty() || real_number(rotation) == 0.0);
}

std::vector<Location> locations(pugi::xml_node root, MapShape shape, const Place& place) {
    const pugi::xml_node group = only_child(root, "objectgroup", tmx::kLocationsLayer, place);
    const std::size_t cells = static_cast<std::size_t>(shape.width) * shape.height;
    std::vector<Location> found(cells);
    std::vector<pugi::xml_node> object_at(cells);
    for (const pugi::xml_node object : group.children("object")) {
        const std::string owner = "object " + quoted(object.attribute("id").value());
        const std::optional<int> index =
            plain_rectangle(object) ? object_cell(object, shape) : std::nullopt;
        if (!index) {
            place.fail(object, owner + " is no 52 x 52 rectangle on a cell of the map");
        }
        const int col = *index % shape.width + 1;
        const int row = *index / shape.width + 1;
        if (object_at[*index]) {
            place.fail(object, owner + " lies on cell " + cell_text(col, row) + " as object " +
                                   quoted(object_at[*index].attribute("id").value()) + " does");
        }
        object_at[*index] = object;
        found[*index] = location_of(object, place, owner + " of cell " + cell_text(col, row));
    }
    for (std::size_t i = 0; i < cells; ++i) {
        if (!object_at[i]) {
            place.fail(group, "no object lies on cell " +
                                  cell_text(static_cast<int>(i % shape.width) + 1,
                                            static_cast<int>(i / shape.width) + 1));
        }
    }
    return found;
}

// ---- the map's own properties ----

// Column and row of an "outside CCC,RRR" name.
std::optional<std::pair<int, int>> outside_cell(std::string_view name) {
    name.remove_prefix(tmx::kOutsidePrefix.size());
    if (name.size() != 7 || name[3] != ',') {
        return std::nullopt;
    }
    const auto col = whole_number(name.substr(0, 3), 1, kGridSize);
    const auto row = whole_number(name.substr(4, 3), 1, kGridSize);
    if (!col || !row) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(*col), static_cast<int>(*row)};
}

void read_outside_cell(MapDocument& map, pugi::xml_node property, const Place& place) {
    const std::string_view name = property.attribute("name").value();
    const std::string owner = "property " + quoted(name);
    const auto at = outside_cell(name);
    if (!at || (at->first <= map.map_width && at->second <= map.map_height)) {
        place.fail(property, owner + " names no cell outside the map's used area");
    }
    const std::string value_text = property_value(property, PropertyKind::text, place, owner);
    const std::string_view value = value_text;
    // ID TILE PASSABLE RESERVED DESCRIPTION
    // An empty description may have lost the blank before it.
    std::string_view fields[4];
    std::size_t pos = 0;
    for (std::string_view& field : fields) {
        const bool last = &field == &fields[3];
        const std::size_t blank = std::min(value.find(' ', pos), last ? value.size() : value.npos);
        if (blank == value.npos) {
            place.fail(property, owner + " is not \"ID TILE PASSABLE RESERVED DESCRIPTION\"");
        }
        field = value.substr(pos, blank - pos);
        pos = std::min(blank + 1, value.size());
    }
    const auto id = whole_number(fields[0], INT32_MIN, INT32_MAX);
    const auto tile = whole_number(fields[1], INT32_MIN, INT32_MAX);
    const auto passable = whole_number(fields[2], 0, 255);
    if (!id || !tile || !passable) {
        place.fail(property, owner + ": ID and TILE must be 32-bit whole numbers, PASSABLE one "
                                     "in 0..255");
    }
    TMap& target = cell(map, at->first, at->second);
    target.loc_id = static_cast<int32_t>(*id);
    target.land_tile = static_cast<int32_t>(*tile);
    target.passable = static_cast<uint8_t>(*passable);
    set_reserved(target, fields[3], property, place, owner + ": RESERVED");
    desc(map, at->first, at->second) =
        short_text(value.substr(pos), property, place, owner + ": DESCRIPTION");
}

void read_map_properties(MapDocument& map, pugi::xml_node root, const Place& place) {
    const auto properties = properties_of(root, place, "the map");
    const pugi::xml_node name = required(properties, tmx::kNameProperty, root, place, "the map");
    map.map_name = short_text(property_value(name, PropertyKind::text, place, "the map"), name,
                              place, "the map's property \"name\"");
    for (const auto& [key, property] : properties) {
        if (key.starts_with(tmx::kOutsidePrefix)) {
            read_outside_cell(map, property, place);
        }
    }
}

// ---- reading files ----

// The bytes of a regular file of at most `limit` bytes, read without waiting (guarded_read.h).
std::string read_limited_file(const std::string& path, std::size_t limit) {
    const GuardedRead file = read_regular_file(path, limit + 1);
    if (!file.ok()) {
        throw std::runtime_error(cannot_open_text(path, file.reason));
    }
    if (file.size > limit) {
        throw std::runtime_error(
            cannot_open_text(path, "Larger than " + std::to_string(limit >> 20) + " MiB"));
    }
    return std::string(file.bytes());
}

} // namespace

void decode_tmx(std::string_view text, const std::string& name, const TilesetReader& read_tileset,
                MapDocument& map) {
    const Place place(name, text);
    const pugi::xml_document doc = parse(text, place);
    const pugi::xml_node root = doc.child("map");
    if (!root) {
        place.fail(doc.first_child(), "no <map> element");
    }
    const MapShape shape = check_map_element(root, place);
    const LandTiles tiles = land_tiles(root, place, read_tileset);
    const std::vector<std::optional<int32_t>> painted = painted_tiles(root, shape, tiles, place);
    const std::vector<Location> found = locations(root, shape, place);

    auto result = std::make_unique<MapDocument>();
    result->map_width = shape.width;
    result->map_height = shape.height;
    for (int row = 1; row <= shape.height; ++row) {
        for (int col = 1; col <= shape.width; ++col) {
            const std::size_t i = static_cast<std::size_t>(row - 1) * shape.width + (col - 1);
            TMap c = found[i].cell;
            // What is painted in the layer is what the user sees; a cell left empty there keeps
            // a tile that Tiled could not show, and is cleared where it could.
            if (painted[i]) {
                c.land_tile = *painted[i];
            } else if (tiles.ids.contains(c.land_tile)) {
                c.land_tile = 0;
            }
            cell(*result, col, row) = c;
            desc(*result, col, row) = found[i].description;
        }
    }
    read_map_properties(*result, root, place);
    map = *result;
}

void import_tmx(const std::string& tmx_path, MapDocument& map) {
    const std::string text = read_limited_file(tmx_path, kMaxMapFileBytes);
    const std::filesystem::path dir = std::filesystem::path(tmx_path).parent_path();
    const TilesetReader read_tileset = [&](const std::string& source) {
        const std::string path = (dir / source).string();
        return TilesetFile{path, read_limited_file(path, kMaxTilesetFileBytes)};
    };
    decode_tmx(text, tmx_path, read_tileset, map);
}
