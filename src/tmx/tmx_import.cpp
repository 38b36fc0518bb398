#include "tmx/tmx_import.h"

#include "model/cell_place.h"
#include "model/codec.h"
#include "model/grid_geometry.h"
#include "model/text_forms.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "tmx/tmx_format.h"
#include "tmx/tmx_layer_data.h"
#include "tmx/xml_text_check.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// A map of 100 x 100 cells as Tiled saves it takes some 6 MiB, with every description at its
// longest; a tileset of the tile set's pictures some kilobytes.
constexpr std::size_t kMaxMapFileBytes = 32u << 20;
constexpr std::size_t kMaxTilesetFileBytes = 4u << 20;

// What the XML tree may hold, counted in the text before the tree is built: every element,
// comment or other markup starts with '<', and every attribute needs an '='. A map of
// 100 x 100 cells needs about 100,000 of the one and 300,000 of the other. Together with the
// file sizes above this keeps a whole import within about 200 MiB, whatever the file holds.
struct MarkupLimits {
    std::size_t tags;
    std::size_t attributes;
    const char* needs;   // who needs no more, for the refusal
    const char* save_as; // what Tiled saves it as, for a JSON file
};
constexpr MarkupLimits kMapMarkup{400'000, 1'200'000, "any map of 100 x 100 cells",
                                  "a Tiled map (*.tmx)"};
constexpr MarkupLimits kTilesetMarkup{100'000, 300'000, "the tileset of any tile set",
                                      "a Tiled tileset (*.tsx)"};

// A layer's data of 100 x 100 cells in CSV is at most about 110 KB; a value that a .map keeps
// is at most 4 UTF-8 bytes ("\xNN") for each of 32 bytes, or a few numbers.
constexpr std::size_t kMaxDataBytes = 1u << 20;
constexpr std::size_t kMaxValueBytes = 4096;

constexpr uint32_t kFlipBits = 0xF0000000u; // horizontal, vertical, diagonal, hexagonal 120°
constexpr std::size_t kListedCells = 5;     // cells named in a warning, the rest counted

// Where a problem lies: the file's name and the text, for line numbers. Refusals are thrown;
// warnings, for what is read but cannot be kept, are collected.
class Place {
public:
    Place(std::string name, std::string_view text) : m_name(std::move(name)), m_text(text) {}

    [[noreturn]] void fail(pugi::xml_node node, const std::string& message) const {
        throw std::runtime_error(m_name + ":" + std::to_string(line_of(node)) + ": " + message);
    }
    [[noreturn]] void fail_at(std::ptrdiff_t offset, const std::string& message) const {
        throw std::runtime_error(m_name + ":" + std::to_string(line_at(offset)) + ": " + message);
    }
    void warn(const std::string& message) { m_warnings.push_back(m_name + ": " + message); }
    const std::string& name() const { return m_name; }
    std::vector<std::string> take_warnings() { return std::move(m_warnings); }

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
    std::vector<std::string> m_warnings;
};

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string cell_text(Cell at) {
    return cell_place(at.col, at.row);
}

// "N things ...: (1, 2), (3, 4), ..." with the first few cells.
std::string cell_list(const std::vector<Cell>& cells) {
    std::string text;
    for (std::size_t i = 0; i < std::min(cells.size(), kListedCells); ++i) {
        text += (i == 0 ? "" : ", ") + cell_text(cells[i]);
    }
    return cells.size() > kListedCells ? text + ", ..." : text;
}

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// How often each of the two marks occurs: 16 bytes at a time as vectors the compiler keeps in
// SIMD registers, since this pass reads the whole file before anything else does.
std::array<std::size_t, 2> mark_counts(std::string_view text, std::array<char, 2> marks) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    std::array<std::size_t, 2> counts{};
    std::size_t i = 0;
    while (i + sizeof(Bytes) <= text.size()) {
        std::array<Bytes, 2> lanes{};
        // A lane counts at most 255 blocks before it is added up.
        for (int block = 0; block < 255 && i + sizeof(Bytes) <= text.size();
             ++block, i += sizeof(Bytes)) {
            Bytes b;
            std::memcpy(&b, text.data() + i, sizeof b);
            for (std::size_t m = 0; m < marks.size(); ++m) {
                // A lane that matches compares as 0xFF: subtracting it adds one.
                lanes[m] -= reinterpret_cast<Bytes>(b == static_cast<unsigned char>(marks[m]));
            }
        }
        for (std::size_t m = 0; m < marks.size(); ++m) {
            for (std::size_t k = 0; k < sizeof(Bytes); ++k) {
                counts[m] += lanes[m][k];
            }
        }
    }
    for (; i < text.size(); ++i) {
        for (std::size_t m = 0; m < marks.size(); ++m) {
            counts[m] += text[i] == marks[m];
        }
    }
    return counts;
}

// Refuses, before any tree is built, a text with more markup than `limits` allow.
void check_markup(std::string_view text, MarkupLimits limits, const Place& place) {
    const std::array<char, 2> marks = {'<', '='};
    const std::array<std::size_t, 2> allowed = {limits.tags, limits.attributes};
    const std::array<const char*, 2> names = {"tags", "attributes"};
    const std::array<std::size_t, 2> counts = mark_counts(text, marks);
    for (std::size_t m = 0; m < marks.size(); ++m) {
        if (counts[m] <= allowed[m]) {
            continue;
        }
        // The line where the limit is passed.
        std::size_t at = 0;
        for (std::size_t seen = 0; seen <= allowed[m]; ++at) {
            seen += text[at] == marks[m];
        }
        place.fail_at(static_cast<std::ptrdiff_t>(at - 1),
                      "more than " + std::to_string(allowed[m]) + " " + names[m] + ", more than " +
                          limits.needs + " needs");
    }
}

// Refuses what pugixml would take but another XML reader refuses or reads otherwise
// (xml_text_check.h), before the tree is built.
void check_text(std::string_view text, MarkupLimits limits, const Place& place) {
    if (const std::optional<TextProblem> problem = xml_text_problem(text, limits.save_as)) {
        place.fail_at(static_cast<std::ptrdiff_t>(problem->offset), problem->message);
    }
}

pugi::xml_document parse(std::string_view text, MarkupLimits limits, const Place& place) {
    check_markup(text, limits, place);
    check_text(text, limits, place);
    pugi::xml_document doc;
    // Whitespace-only text is kept too: a property whose multi-line value is a line end, or the
    // line end between a comment and the rest of a value (see element_text). Elements are
    // always looked up by name, so the indentation kept between them changes nothing. The
    // DOCTYPE is kept as a node only to be refused: pugixml expands no entity it declares, so
    // a value naming one would arrive as written, not as other XML readers give it.
    const pugi::xml_parse_result result = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype,
        pugi::encoding_utf8);
    if (!result) {
        place.fail_at(result.offset, std::string("XML error: ") + result.description());
    }
    pugi::xml_node root;
    for (const pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_doctype) {
            place.fail(node, "a DOCTYPE is refused: no DTD is read and no entity expanded");
        }
        if (node.type() == pugi::node_element) {
            if (root) {
                place.fail(node, std::string("a second element <") + node.name() + "> after <" +
                                     root.name() + ">: an XML file has one root element");
            }
            root = node;
        }
    }
    if (const std::optional<TextProblem> problem = undefined_reference(text)) {
        place.fail_at(static_cast<std::ptrdiff_t>(problem->offset), problem->message);
    }
    return doc;
}

// The whole text of an element: a comment or a CDATA section splits it into several pieces,
// and every piece is part of the value (pugixml's child_value() gives only the first).
std::size_t element_text_size(pugi::xml_node node) {
    std::size_t size = 0;
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            size += std::string_view(child.value()).size();
        }
    }
    return size;
}

std::string element_text(pugi::xml_node node) {
    std::string text;
    text.reserve(element_text_size(node));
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

    bool inside(Cell at) const { return at.col <= width && at.row <= height; }
    // Index into the layer's gids, row by row.
    std::size_t layer_index(Cell at) const {
        return static_cast<std::size_t>(at.row - 1) * width + (at.col - 1);
    }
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
// the ids of the tiles with an image of their own in an image collection, as ours; and for
// these, the picture's file as reached from the map's folder.
struct TileIds {
    int64_t sheet_count = 0;
    std::map<int64_t, std::string> own_pictures;

    bool contains(int64_t id) const {
        return (id >= 0 && id < sheet_count) || own_pictures.contains(id);
    }
};

// Another tileset of the map, as Tiled adds one when tiles are pasted from a map whose
// tileset is another file: its gids stand for the land tileset's tiles where each of its
// pictures is the land tile's of the same number, from the same file.
struct OtherTileset {
    pugi::xml_node node;
    uint32_t first_gid = 0;
    uint32_t end_gid = 0;
    std::optional<bool> same_pictures; // found out when a tile of it is first met
    std::string name;                  // as the map names it
};

struct LandTiles {
    uint32_t first_gid = 0;
    uint32_t end_gid = 0; // the next tileset's firstgid, or past every gid
    TileIds ids;
    std::vector<OtherTileset> others; // by firstgid
};

// `source` of an image, reached from the folder of the file `base`.
std::string picture_file(const std::string& base, std::string_view source) {
    namespace fs = std::filesystem;
    return (fs::path(base).parent_path() / fs::path(std::string(source)))
        .lexically_normal()
        .generic_string();
}

TileIds tileset_ids(pugi::xml_node tileset, const Place& place, const std::string& base) {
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
TileIds read_tileset_ids(pugi::xml_node tileset, const Place& place,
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
    try {
        file = read_tileset(std::string(path));
    } catch (const std::runtime_error& e) {
        place.fail(tileset, std::string("tileset: ") + e.what());
    }
    const Place tileset_place(file.name, file.text);
    const pugi::xml_document doc = parse(file.text, kTilesetMarkup, tileset_place);
    const pugi::xml_node root = doc.child("tileset");
    if (!root) {
        tileset_place.fail(doc.first_child(), "no <tileset> element");
    }
    return tileset_ids(root, tileset_place, file.name);
}

LandTiles land_tiles(pugi::xml_node root, const Place& place, const TilesetReader& read_tileset) {
    std::vector<std::pair<uint32_t, pugi::xml_node>> tilesets;
    for (const pugi::xml_node tileset : root.children("tileset")) {
        tilesets.emplace_back(
            static_cast<uint32_t>(number_attribute(tileset, "firstgid", 1, ~kFlipBits, place)),
            tileset);
    }
    if (tilesets.empty()) {
        place.fail(root, "the map has no tileset");
    }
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
    tiles.end_gid = tilesets.size() > 1 ? tilesets[1].first : ~kFlipBits + 1;
    for (std::size_t i = 1; i < tilesets.size(); ++i) {
        OtherTileset other;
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

// Whether every picture of `other` is the land tile's of the same number, from the same file.
bool same_pictures(const TileIds& land, const TileIds& other) {
    if (other.sheet_count != 0 || land.sheet_count != 0) {
        return false; // a sheet's pictures are parts of one image, not files of the tile set
    }
    return std::all_of(other.own_pictures.begin(), other.own_pictures.end(), [&](const auto& p) {
        const auto found = land.own_pictures.find(p.first);
        return found != land.own_pictures.end() && found->second == p.second;
    });
}

// ---- the layers ----

std::string layer_text(pugi::xml_node layer) {
    return "layer " + quoted(layer.attribute("name").value());
}

// Tiled draws a layer shifted by its offset, and scrolls one of another parallax factor at
// another speed: its tiles or objects would not lie on the cells they belong to.
void check_aligned(pugi::xml_node layer, const Place& place, const std::string& owner) {
    const struct {
        const char* x;
        const char* y;
        double plain;
        const char* what;
    } pairs[] = {{"offsetx", "offsety", 0, "offset"},
                 {"parallaxx", "parallaxy", 1, "parallax factor"}};
    for (const auto& p : pairs) {
        const pugi::xml_attribute x = layer.attribute(p.x);
        const pugi::xml_attribute y = layer.attribute(p.y);
        const auto plain = [&](pugi::xml_attribute a) {
            return !a || real_number(a.value()) == p.plain;
        };
        if (!plain(x) || !plain(y)) {
            const auto shown = [&](pugi::xml_attribute a) {
                return a ? std::string(a.value()) : std::to_string(static_cast<int>(p.plain));
            };
            const std::string plain_text = std::to_string(static_cast<int>(p.plain));
            place.fail(layer, owner + " has the " + p.what + " (" + shown(x) + ", " + shown(y) +
                                  "), which a .map cannot show; set it to (" + plain_text + ", " +
                                  plain_text + ")");
        }
    }
}

// Every layer of the map in Tiled's order, also those in groups at any depth (Layer > Group
// Layers), which are only a way of tidying the list; the groups themselves are not listed.
// Walked without recursion, so that no nesting of groups can exhaust the stack.
std::vector<pugi::xml_node> all_layers(pugi::xml_node root) {
    std::vector<pugi::xml_node> layers;
    pugi::xml_node node = root.first_child();
    while (node) {
        const std::string_view kind = node.name();
        if (kind == "group" && node.first_child()) {
            node = node.first_child();
            continue;
        }
        if (kind == "layer" || kind == "objectgroup" || kind == "imagelayer") {
            layers.push_back(node);
        }
        while (!node.next_sibling() && node.parent() != root) {
            node = node.parent();
        }
        node = node.next_sibling();
    }
    return layers;
}

// The groups that hold `layer`, innermost first.
std::vector<pugi::xml_node> groups_of(pugi::xml_node layer, pugi::xml_node root) {
    std::vector<pugi::xml_node> groups;
    for (pugi::xml_node group = layer.parent(); group && group != root; group = group.parent()) {
        groups.push_back(group);
    }
    return groups;
}

// The one layer of `kind` named `name` among `layers`, or none; a second is refused.
pugi::xml_node named_layer(const std::vector<pugi::xml_node>& layers, const char* kind,
                           std::string_view name, const Place& place) {
    pugi::xml_node found;
    for (const pugi::xml_node node : layers) {
        if (std::string_view(node.name()) != kind || node.attribute("name").value() != name) {
            continue;
        }
        if (found) {
            place.fail(node, "a second <" + std::string(kind) + "> named " + quoted(name));
        }
        found = node;
    }
    return found;
}

struct Layers {
    pugi::xml_node land;                // the tile layer of the cells' tiles
    pugi::xml_node locations;           // the object layer of the cells, if there is one
    std::vector<pugi::xml_node> groups; // the groups that hold either, each once
};

// A layer kept in the .map, and every group that holds it: a group's offset or parallax
// factor moves its layers as their own would, so the same rule holds for each; its opacity
// and visibility, like a layer's own, change nothing that a .map holds.
void check_kept_layer(pugi::xml_node layer, pugi::xml_node root, Layers& layers,
                      const Place& place) {
    check_aligned(layer, place, layer_text(layer));
    for (const pugi::xml_node group : groups_of(layer, root)) {
        check_aligned(group, place,
                      "group " + quoted(group.attribute("name").value()) + ", which holds " +
                          layer_text(layer) + ",");
        if (std::find(layers.groups.begin(), layers.groups.end(), group) == layers.groups.end()) {
            layers.groups.push_back(group);
        }
    }
}

// The layer "land", or the only tile layer of a map made in Tiled; "locations", if there is
// one; either may lie in groups. Every other layer is read past with a warning.
Layers map_layers(pugi::xml_node root, Place& place) {
    const std::vector<pugi::xml_node> all = all_layers(root);
    Layers layers;
    layers.land = named_layer(all, "layer", kLandLayer, place);
    layers.locations = named_layer(all, "objectgroup", kLocationsLayer, place);
    if (!layers.land) {
        std::vector<pugi::xml_node> tile_layers;
        std::copy_if(all.begin(), all.end(), std::back_inserter(tile_layers),
                     [](pugi::xml_node node) { return std::string_view(node.name()) == "layer"; });
        if (tile_layers.size() != 1) {
            place.fail(root, tile_layers.empty()
                                 ? std::string("the map has no tile layer")
                                 : "the map has " + std::to_string(tile_layers.size()) +
                                       " tile layers and none named \"land\"");
        }
        layers.land = tile_layers.front();
    }
    for (const pugi::xml_node node : all) {
        if (node != layers.land && node != layers.locations) {
            place.warn(layer_text(node) + " is not kept in a .map");
        }
    }
    check_kept_layer(layers.land, root, layers, place);
    if (layers.locations) {
        check_kept_layer(layers.locations, root, layers, place);
    }
    return layers;
}

std::vector<uint32_t> layer_gids(pugi::xml_node layer, MapShape shape, const Place& place) {
    const std::string name = layer_text(layer);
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
    const std::size_t expected = static_cast<std::size_t>(shape.width) * shape.height;
    try {
        const std::string_view encoding = data.attribute("encoding").value();
        if (encoding.empty() && !data.attribute("compression")) {
            std::vector<std::string_view> words;
            for (const pugi::xml_node tile : data.children("tile")) {
                if (words.size() > expected) {
                    break; // one too many shows that there are too many
                }
                words.push_back(tile.attribute("gid").value());
            }
            return xml_tile_gids(words, expected);
        }
        const std::size_t size = element_text_size(data);
        if (size > kMaxDataBytes) {
            place.fail(data, name + ": " + std::to_string(size) +
                                 " bytes of data, more than a layer of 100 x 100 cells needs");
        }
        return tile_layer_gids(encoding, data.attribute("compression").value(), element_text(data),
                               expected);
    } catch (const std::invalid_argument& e) {
        place.fail(data, name + ": " + e.what());
    }
}

// The tile painted at each cell, row by row, or nothing where the layer is empty. A gid of
// another tileset with the land tileset's pictures (Tiled adds one when tiles are pasted from
// a map whose tileset is another file) stands for the land tile of the same number.
std::vector<std::optional<int32_t>> painted_tiles(pugi::xml_node layer, MapShape shape,
                                                  LandTiles& tiles, const Place& place,
                                                  const TilesetReader& read_tileset) {
    const std::vector<uint32_t> gids = layer_gids(layer, shape, place);
    const pugi::xml_node data = layer.child("data");
    std::vector<std::optional<int32_t>> painted(gids.size());
    for (std::size_t i = 0; i < gids.size(); ++i) {
        const uint32_t gid = gids[i];
        if (gid == 0) {
            continue;
        }
        const Cell at{static_cast<int>(i % shape.width) + 1, static_cast<int>(i / shape.width) + 1};
        const std::string what = layer_text(layer) + ": the tile at " + cell_text(at);
        if ((gid & kFlipBits) != 0) {
            place.fail(data, what + " is flipped or rotated (gid " + std::to_string(gid) + ")");
        }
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
        const int64_t id = gid - first;
        if (!tiles.ids.contains(id)) {
            place.fail(data, what + " has id " + std::to_string(id) + ", which the tileset lacks");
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

// The properties found that a .map has no place for, for one warning.
class Dropped {
public:
    void add(std::string_view property, const std::string& owner) {
        if (m_names.size() < kListedCells) {
            m_names.push_back(quoted(property) + " of " + owner);
        }
        ++m_count;
    }
    void add_all(pugi::xml_node node, const std::string& owner) {
        for (const pugi::xml_node property : node.child("properties").children("property")) {
            add(property.attribute("name").value(), owner);
        }
    }
    void warn(Place& place) const {
        if (m_count == 0) {
            return;
        }
        std::string names;
        for (const std::string& name : m_names) {
            names += (names.empty() ? "" : ", ") + name;
        }
        place.warn(counted(m_count, "property", "properties") + " the .map cannot hold " +
                   (m_count == 1 ? "is" : "are") + " dropped: " + names +
                   (m_count > m_names.size() ? ", ..." : ""));
    }

private:
    std::vector<std::string> m_names;
    std::size_t m_count = 0;
};

// The value of a property of the kind we wrote: from its value attribute, or its text where
// Tiled writes a value of several lines.
std::string property_value(pugi::xml_node property, PropertyKind kind, const Place& place,
                           const std::string& owner) {
    const std::string what = owner + ": property " + quoted(property.attribute("name").value());
    const std::string_view type = property.attribute("type").value();
    const bool fits =
        kind == PropertyKind::integer ? type == "int" : (type.empty() || type == "string");
    if (!fits) {
        place.fail(property, what + " is of type " + quoted(type.empty() ? "string" : type) +
                                 ", not " + (kind == PropertyKind::integer ? "int" : "string"));
    }
    const pugi::xml_attribute value = property.attribute("value");
    const std::size_t size =
        value ? std::string_view(value.value()).size() : element_text_size(property);
    if (size > kMaxValueBytes) {
        place.fail(property,
                   what + " is " + std::to_string(size) + " bytes long, more than a .map can hold");
    }
    return value ? std::string(value.value()) : element_text(property);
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

// A text of at most 32 bytes in Windows-1251, from a text value.
ShortText short_text(std::string_view value, pugi::xml_node at, const Place& place,
                     const std::string& what) {
    const TextFit fit = fit_map_text(what, value, &tmx_unescaped_bytes);
    if (!fit.refusal.empty()) {
        place.fail(at, fit.refusal);
    }
    ShortText text;
    text.assign(fit.bytes);
    return text;
}

void set_reserved(TMap& cell, std::string_view hex, pugi::xml_node at, const Place& place,
                  const std::string& what) {
    if (!set_reserved_hex(cell, hex)) {
        place.fail(at, what + " is " + quoted(hex) + ", not 30 hex digits");
    }
}

// ---- the objects of "locations" ----

struct Location {
    TMap cell;
    ShortText description;
    bool has_tile = false; // the object carries "tile": a tile without a picture
    bool bare = false;     // an object without properties: a cell without a location
};

// The part of a refusal after "NAME:LINE: OWNER: ", to join several into one line.
std::string refusal_part(const std::runtime_error& e, const std::string& owner) {
    const std::string_view what = e.what();
    const std::size_t at = what.find(owner + ": ");
    return std::string(at == what.npos ? what : what.substr(at + owner.size() + 2));
}

// The location an object gives. An object without any property, as Tiled draws a new
// rectangle, is a cell without a location; one with some names every property missing or
// wrong in one refusal, so that a user mends them in one go.
Location location_of(pugi::xml_node object, const Place& place, const std::string& owner,
                     Dropped& dropped) {
    const auto properties = properties_of(object, place, owner);
    Location location;
    if (properties.empty()) {
        location.bare = true;
        return location;
    }
    std::vector<std::string> missing;
    std::vector<std::string> wrong;
    pugi::xml_node first_wrong;
    // Reads one property with `read`, noting it as missing or wrong instead of refusing.
    const auto take = [&](std::string_view name, bool needed, const auto& read) {
        const auto found = properties.find(std::string(name));
        if (found == properties.end()) {
            if (needed) {
                missing.push_back(quoted(name));
            }
            return;
        }
        try {
            read(found->second);
        } catch (const std::runtime_error& e) {
            wrong.push_back(refusal_part(e, owner));
            first_wrong = first_wrong ? first_wrong : found->second;
        }
    };
    take(kIdProperty, true, [&](pugi::xml_node p) {
        location.cell.loc_id =
            static_cast<int32_t>(integer_property(p, INT32_MIN, INT32_MAX, place, owner));
    });
    take(kTileProperty, false, [&](pugi::xml_node p) {
        location.cell.land_tile =
            static_cast<int32_t>(integer_property(p, INT32_MIN, INT32_MAX, place, owner));
        location.has_tile = true;
    });
    take(kPassableProperty, true, [&](pugi::xml_node p) {
        location.cell.passable = static_cast<uint8_t>(integer_property(p, 0, 255, place, owner));
    });
    take(kReservedProperty, true, [&](pugi::xml_node p) {
        set_reserved(location.cell, property_value(p, PropertyKind::text, place, owner), p, place,
                     owner + ": property \"reserved\"");
    });
    take(kDescriptionProperty, true, [&](pugi::xml_node p) {
        location.description = short_text(property_value(p, PropertyKind::text, place, owner), p,
                                          place, owner + ": property \"description\"");
    });
    if (!missing.empty() || !wrong.empty()) {
        std::string message = owner;
        if (!missing.empty()) {
            message += " has no property ";
            for (std::size_t i = 0; i < missing.size(); ++i) {
                message += (i == 0 ? "" : i + 1 == missing.size() ? " or " : ", ") + missing[i];
            }
        }
        for (std::size_t i = 0; i < wrong.size(); ++i) {
            message += (i == 0 && missing.empty() ? ": " : "; ") + wrong[i];
        }
        place.fail(missing.empty() ? first_wrong : object, message);
    }
    for (const auto& [name, property] : properties) {
        if (name != kIdProperty && name != kTileProperty && name != kPassableProperty &&
            name != kReservedProperty && name != kDescriptionProperty) {
            dropped.add(name, owner);
        }
    }
    return location;
}

// The cell that an object covers exactly, or nothing. Its column and row lie within a grid's
// width of the 100 x 100 grid, where a resize with an offset in Tiled can move an object; the
// caller tells the cells of the grid from those beyond it.
std::optional<Cell> object_cell(pugi::xml_node object) {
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
    if (!(col >= 1 - kGridSize && col <= 2 * kGridSize && row >= 1 - kGridSize &&
          row <= 2 * kGridSize) ||
        col != static_cast<int>(col) || row != static_cast<int>(row)) {
        return std::nullopt;
    }
    return Cell{static_cast<int>(col), static_cast<int>(row)};
}

// What makes an object other than a plain rectangle, or nothing for a plain one.
std::optional<std::string> shape_problem(pugi::xml_node object) {
    for (const pugi::xml_node child : object.children()) {
        const std::string_view kind = child.name();
        if (child.type() == pugi::node_element && kind != "properties") {
            // An ellipse, point, polygon, polyline or text.
            return std::string(kind == "ellipse" ? "is an ellipse" : "is a " + std::string(kind)) +
                   ", not a rectangle";
        }
    }
    if (object.attribute("gid")) {
        return std::string("is a tile object, not a rectangle");
    }
    if (object.attribute("template")) {
        return std::string("comes from a template, which is not read");
    }
    const std::string_view rotation = object.attribute("rotation").value();
    if (!rotation.empty() && real_number(rotation) != 0.0) {
        return "is rotated (by " + std::string(rotation) +
               " degrees); a cell's rectangle must not be";
    }
    return std::nullopt;
}

// The objects of "locations" on the cells of the whole grid, column-major as the document
// holds them: a map shrunk in Tiled keeps those beyond its new size.
struct Objects {
    std::vector<Location> at = std::vector<Location>(kCellCount);
    std::vector<bool> found = std::vector<bool>(kCellCount);
    std::vector<int64_t> id_at = std::vector<int64_t>(kCellCount); // the object ID of each
    // Which of the IDs 1..10000, those the export gives, an object of the layer has, and the
    // cell it lies on, on the grid or beyond it.
    std::vector<bool> present = std::vector<bool>(kCellCount + 1);
    std::vector<Cell> cell_of_id = std::vector<Cell>(kCellCount + 1);
};

Objects locations(pugi::xml_node group, Place& place, Dropped& dropped) {
    Objects objects;
    std::vector<pugi::xml_node> node_at(kCellCount);
    std::vector<Cell> named;   // objects given a name or class (type before Tiled 1.9)
    std::vector<Cell> beyond;  // objects on cells beyond the 100 x 100 grid
    std::vector<Cell> covered; // cells with two objects, as Paste in Place leaves them
    const auto object_id = [](pugi::xml_node object) {
        return whole_number(object.attribute("id").value(), 0, INT32_MAX).value_or(0);
    };
    for (const pugi::xml_node object : group.children("object")) {
        const std::string owner = "object " + quoted(object.attribute("id").value());
        if (const std::optional<std::string> problem = shape_problem(object)) {
            place.fail(object, owner + " " + *problem);
        }
        const std::optional<Cell> at = object_cell(object);
        if (!at) {
            place.fail(object, owner + " is no 52 x 52 rectangle on a cell of the 100 x 100 grid");
        }
        if (const int64_t id = object_id(object); id >= 1 && id <= kCellCount) {
            objects.present[id] = true;
            objects.cell_of_id[id] = *at;
        }
        if (!(at->col >= 1 && at->col <= kGridSize && at->row >= 1 && at->row <= kGridSize)) {
            beyond.push_back(*at); // a resize with an offset moved it off the grid
            continue;
        }
        // Of two objects on one cell, the one added last, with the higher ID, is the cell's:
        // what a paste put over the cell's own. A rectangle without properties drawn over an
        // object adds nothing to it, so one with properties wins over it.
        pugi::xml_node& holder = node_at[cell_index(at->col, at->row)];
        if (holder) {
            covered.push_back(*at);
            const auto rank = [&](pugi::xml_node o) {
                return std::pair(!o.child("properties").children("property").empty(), object_id(o));
            };
            if (rank(object) < rank(holder)) {
                continue;
            }
        }
        holder = object;
    }
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            const int index = cell_index(col, row);
            const pugi::xml_node object = node_at[index];
            if (!object) {
                continue;
            }
            const Cell at{col, row};
            const std::string owner = "object " + quoted(object.attribute("id").value());
            objects.at[index] =
                location_of(object, place, owner + " of cell " + cell_text(at), dropped);
            objects.found[index] = true;
            objects.id_at[index] = object_id(object);
            for (const char* label : {"name", "class", "type"}) {
                if (*object.attribute(label).value() != '\0') {
                    named.push_back(at);
                    break;
                }
            }
        }
    }
    if (!covered.empty()) {
        std::sort(covered.begin(), covered.end(),
                  [](Cell a, Cell b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
        covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
        place.warn(counted(covered.size(), "cell has", "cells have") +
                   " more than one object; of those with properties the one added last (the "
                   "highest object ID) is taken, the others dropped: " +
                   cell_list(covered));
    }
    if (!beyond.empty()) {
        place.warn(counted(beyond.size(), "object lies", "objects lie") +
                   " beyond the 100 x 100 cells a .map holds and " +
                   (beyond.size() == 1 ? "is" : "are") + " dropped: " + cell_list(beyond));
    }
    if (!named.empty()) {
        const bool one = named.size() == 1;
        place.warn(
            std::string(one ? "the name or class of 1 object is" : "the names or classes of ") +
            (one ? "" : std::to_string(named.size()) + " objects are") +
            " dropped, as a .map cannot hold them: " + cell_list(named));
    }
    return objects;
}

// ---- what the export wrote ----

// The layer's property "exported" (tmx_format.h): the used area when exported and, for each
// of its cells, whether it held a location ID or a description.
struct Exported {
    int width = 0;
    int height = 0;
    std::string digits;

    // The cell that the export gave the object ID `id`, counted from 1 row by row.
    Cell cell_of(int64_t id) const {
        return {static_cast<int>((id - 1) % width) + 1, static_cast<int>((id - 1) / width) + 1};
    }
    // The object ID the export gave the cell `at`, or 0 for a cell beyond the exported area.
    int64_t id_of(Cell at) const {
        return at.col >= 1 && at.row >= 1 && at.col <= width && at.row <= height
                   ? static_cast<int64_t>(at.row - 1) * width + at.col
                   : 0;
    }
};

constexpr std::size_t kMaxExportedBytes = 16u << 10; // "100 100 " and 10,000 digits

std::optional<Exported> read_exported(pugi::xml_node locations, Place& place) {
    const auto properties = properties_of(locations, place, layer_text(locations));
    const auto found = properties.find(std::string(kExportedProperty));
    if (found == properties.end()) {
        return std::nullopt; // a map made in Tiled, or exported before the property was written
    }
    const pugi::xml_attribute value = found->second.attribute("value");
    const std::string_view text = value.value();
    Exported exported;
    const std::size_t first = text.find(' ');
    const std::size_t second = first == text.npos ? text.npos : text.find(' ', first + 1);
    if (second != text.npos && text.size() <= kMaxExportedBytes) {
        const auto width = whole_number(text.substr(0, first), kMinMapSize, kGridSize);
        const auto height =
            whole_number(text.substr(first + 1, second - first - 1), kMinMapSize, kGridSize);
        exported.digits = std::string(text.substr(second + 1));
        if (width && height &&
            exported.digits.size() == static_cast<std::size_t>(*width * *height) &&
            exported.digits.find_first_not_of("0123") == std::string::npos) {
            exported.width = static_cast<int>(*width);
            exported.height = static_cast<int>(*height);
            return exported;
        }
    }
    place.warn("the property \"exported\" of " + layer_text(locations) +
               " is not as the export wrote it, so what Tiled removed cannot be told");
    return std::nullopt;
}

// How far a resize with an offset moved the exported objects: the shift that most of those
// still there share, (0, 0) where none is.
Cell resize_shift(const Exported& exported, const Objects& objects) {
    std::map<Cell, int> shifts;
    for (int64_t id = 1; id <= static_cast<int64_t>(exported.digits.size()); ++id) {
        if (objects.present[id]) {
            const Cell from = exported.cell_of(id);
            const Cell to = objects.cell_of_id[id];
            ++shifts[{to.col - from.col, to.row - from.row}];
        }
    }
    const auto most =
        std::max_element(shifts.begin(), shifts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == shifts.end() ? Cell{} : most->first;
}

// The exported cells whose objects are gone and would lie beyond the map's new size, as
// Tiled's Resize Map with "Remove objects outside of the map" removes them: what they held
// is lost with them. An object gone from inside the map was deleted, and its cell is warned
// about as a cell without an object.
void warn_removed(const Exported& exported, const Objects& objects, MapShape shape,
                  const std::vector<bool>& given, Cell shift, Place& place) {
    std::vector<Cell> lost;
    std::size_t ids = 0;
    std::size_t descriptions = 0;
    for (int64_t id = 1; id <= static_cast<int64_t>(exported.digits.size()); ++id) {
        const int bits = exported.digits[id - 1] - '0';
        const Cell at = exported.cell_of(id);
        const Cell now{at.col + shift.col, at.row + shift.row};
        const bool on_grid =
            now.col >= 1 && now.col <= kGridSize && now.row >= 1 && now.row <= kGridSize;
        const int index = on_grid ? cell_index(now.col, now.row) : 0;
        if (objects.present[id] ||
            (on_grid && (shape.inside(now) || objects.found[index] || given[index]))) {
            continue;
        }
        lost.push_back(at);
        ids += (bits & kExportedIdBit) != 0;
        descriptions += (bits & kExportedDescriptionBit) != 0;
    }
    if (!lost.empty()) {
        const bool moved = shift.col != 0 || shift.row != 0;
        place.warn(counted(lost.size(), "cell", "cells") + " beyond the map's new size lost " +
                   (lost.size() == 1 ? "its object" : "their objects") +
                   " (Resize Map with \"Remove objects outside of the map\" removes them), and " +
                   "with them " + counted(ids, "location ID", "location IDs") + " and " +
                   counted(descriptions, "description", "descriptions") +
                   (moved ? ", at the places they had when exported: " : ": ") + cell_list(lost));
    }
}

// As "zmap copy" warns: every location ID that a cell with a new object (one the export did not
// give that cell, nor a resize's `shift` brought there: pasted, drawn or moved) shares with
// another cell of the used area, with all the cells that hold it. Without what the export
// wrote, every object is new.
void warn_duplicate_ids(const MapDocument& map, const Objects& objects,
                        const std::optional<Exported>& exported, Cell shift, Place& place) {
    std::map<int32_t, std::vector<Cell>> holders;
    std::set<int32_t> touched;
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            const int32_t id = cell(map, col, row).loc_id;
            if (id < 1) {
                continue;
            }
            holders[id].push_back({col, row});
            const int index = cell_index(col, row);
            if (objects.found[index] &&
                (!exported ||
                 objects.id_at[index] != exported->id_of({col - shift.col, row - shift.row}))) {
                touched.insert(id);
            }
        }
    }
    for (const int32_t id : touched) {
        const std::vector<Cell>& cells = holders[id];
        if (cells.size() >= 2) {
            std::string list;
            for (const Cell at : cells) {
                list += (list.empty() ? "" : ", ") + cell_text(at);
            }
            place.warn("ID " + std::to_string(id) + " is now held by " + list);
        }
    }
}

// ---- the map's own properties ----

// Column and row of an "outside CCC,RRR" name.
std::optional<Cell> outside_cell(std::string_view name) {
    name.remove_prefix(kOutsidePrefix.size());
    if (name.size() != 7 || name[3] != ',') {
        return std::nullopt;
    }
    const auto col = whole_number(name.substr(0, 3), 1, kGridSize);
    const auto row = whole_number(name.substr(4, 3), 1, kGridSize);
    if (!col || !row) {
        return std::nullopt;
    }
    return Cell{static_cast<int>(*col), static_cast<int>(*row)};
}

void read_outside_cell(MapDocument& map, Cell at, pugi::xml_node property, const Place& place,
                       const std::string& owner) {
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
    TMap& target = cell(map, at.col, at.row);
    target.loc_id = static_cast<int32_t>(*id);
    target.land_tile = static_cast<int32_t>(*tile);
    target.passable = static_cast<uint8_t>(*passable);
    set_reserved(target, fields[3], property, place, owner + ": RESERVED");
    desc(map, at.col, at.row) =
        short_text(value.substr(pos), property, place, owner + ": DESCRIPTION");
}

// The map's name when it has no property "name": the file's base name where that is a valid
// map name, else the editor's "Untitled".
ShortText name_of_file(Place& place) {
    const std::string stem = std::filesystem::path(place.name()).stem().string();
    const TextFit fit = fit_map_text("the file's base name", stem);
    const bool fits = fit.refusal.empty() && !fit.bytes.empty();
    ShortText name;
    name.assign(fits ? fit.bytes : "Untitled");
    place.warn("the map has no property \"name\"; it is named " +
               quoted(fits ? std::string_view(stem) : "Untitled") +
               (fits ? " after the file" : ""));
    return name;
}

// The cells that the map properties "outside CCC,RRR" give, where no object lies: outside the
// used area, the cells it holds beyond the map; inside, the cells that growing the map in Tiled
// brought back inside, which have no object of their own.
struct OutsideCells {
    std::vector<bool> given = std::vector<bool>(kCellCount); // written into the map
    std::vector<Cell> under_objects;                         // dropped: the object wins

    void warn(Place& place) const {
        if (!under_objects.empty()) {
            const bool one = under_objects.size() == 1;
            place.warn(counted(under_objects.size(), "property", "properties") +
                       " \"outside C,R\" " +
                       (one ? "is dropped: an object lies on its cell: "
                            : "are dropped: objects lie on their cells: ") +
                       cell_list(under_objects));
        }
    }
};

OutsideCells read_outside_properties(MapDocument& map,
                                     const std::map<std::string, pugi::xml_node>& properties,
                                     const std::vector<bool>& covered, const Place& place) {
    OutsideCells cells;
    for (const auto& [key, property] : properties) {
        if (!key.starts_with(kOutsidePrefix)) {
            continue;
        }
        const std::string owner = "property " + quoted(std::string_view(key));
        const auto at = outside_cell(key);
        if (!at) {
            // Column and row in three digits each, as the export writes them, keep the list
            // that Tiled sorts by name in the cells' order.
            const std::string_view cell_part = std::string_view(key).substr(kOutsidePrefix.size());
            const bool form = cell_part.size() == 7 && cell_part[3] == ',' &&
                              cell_part.find_first_not_of("0123456789,") == cell_part.npos;
            place.fail(property, owner + (form ? " names no cell of the 100 x 100 grid"
                                               : " is not of the form \"outside CCC,RRR\", "
                                                 "three digits each, as \"outside 050,050\""));
        }
        const int index = cell_index(at->col, at->row);
        if (covered[index]) {
            cells.under_objects.push_back(*at);
        } else {
            read_outside_cell(map, *at, property, place, owner);
            cells.given[index] = true;
        }
    }
    return cells;
}

// The map's name; its other properties, "outside" aside, are dropped.
void read_map_name(MapDocument& map, const std::map<std::string, pugi::xml_node>& properties,
                   Place& place, Dropped& dropped) {
    if (const auto name = properties.find(std::string(kNameProperty)); name != properties.end()) {
        map.map_name =
            short_text(property_value(name->second, PropertyKind::text, place, "the map"),
                       name->second, place, "the map's property \"name\"");
    } else {
        map.map_name = name_of_file(place);
    }
    for (const auto& [key, property] : properties) {
        if (!key.starts_with(kOutsidePrefix) && key != kNameProperty) {
            dropped.add(key, "the map");
        }
    }
}

// A cell that no object describes: no location, and passable unless its tile is water or the
// barrier, as the brush lays them.
TMap cell_without_location(int32_t tile) {
    TMap c;
    c.land_tile = tile;
    c.passable = tile == kWaterTile || tile == kBarrierTile ? 0 : 1;
    return c;
}

// ---- reading files ----

// A regular file of at most `limit` bytes, read without waiting (guarded_read.h).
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
                   const Objects& objects, const OutsideCells& outside, bool has_locations,
                   const LandTiles& tiles, CellNotes& notes) {
    const int col = at.col;
    const int row = at.row;
    const int index = cell_index(col, row);
    if (!objects.found[index]) {
        if (outside.given[index]) {
            // Inside, where growing the map brought it, a tile painted since wins, as
            // over an object; where the grown layer is still empty, the property's
            // tile stays, since Tiled never showed it there.
            if (tile) {
                cell(result, col, row).land_tile = *tile;
            }
        } else if (inside) {
            cell(result, col, row) = cell_without_location(tile.value_or(0));
            if (has_locations) {
                notes.without_object.push_back(at);
            }
        }
        return;
    }
    const Location& found = objects.at[index];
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
    } else if (inside && (!found.has_tile || tiles.ids.contains(c.land_tile))) {
        c.land_tile = 0;
    } else if (!inside && !found.has_tile) {
        notes.without_tile.push_back(at);
    }
    cell(result, col, row) = c;
    desc(result, col, row) = found.description;
}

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
    Place place(name, text);
    const pugi::xml_document doc = parse(text, kMapMarkup, place);
    const pugi::xml_node root = doc.child("map");
    if (!root) {
        place.fail(doc.first_child(), "no <map> element");
    }
    const MapShape shape = check_map_element(root, place);
    LandTiles tiles = land_tiles(root, place, read_tileset);
    const Layers layers = map_layers(root, place);
    const std::vector<std::optional<int32_t>> painted =
        painted_tiles(layers.land, shape, tiles, place, read_tileset);
    Dropped dropped;
    dropped.add_all(layers.land, layer_text(layers.land));
    for (const pugi::xml_node group : layers.groups) {
        dropped.add_all(group, "group " + quoted(group.attribute("name").value()));
    }
    Objects objects;
    if (layers.locations) {
        for (const pugi::xml_node property :
             layers.locations.child("properties").children("property")) {
            if (property.attribute("name").value() != kExportedProperty) {
                dropped.add(property.attribute("name").value(), layer_text(layers.locations));
            }
        }
        objects = locations(layers.locations, place, dropped);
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
    static constexpr std::optional<int32_t> kNone;
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            const Cell at{col, row};
            const bool inside = shape.inside(at);
            // The tile painted in the layer; a cell beyond the layer has none.
            const std::optional<int32_t>& tile = inside ? painted[shape.layer_index(at)] : kNone;
            assemble_cell(*result, at, tile, inside, objects, outside, bool(layers.locations),
                          tiles, notes);
        }
    }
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
    const std::optional<Exported> exported =
        layers.locations ? read_exported(layers.locations, place) : std::nullopt;
    const Cell shift = exported ? resize_shift(*exported, objects) : Cell{};
    if (exported) {
        warn_removed(*exported, objects, shape, outside.given, shift, place);
    }
    warn_duplicate_ids(*result, objects, exported, shift, place);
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
