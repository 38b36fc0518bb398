/*
 * Checks the map element, picks the layers that a .map keeps and turns the tile layer's data into
 * one optional land tile per cell. check_map_element comes first: the MapShape it returns has
 * sides of 10..100, and layer_gids multiplies them to know how many gids to demand. map_layers
 * flattens the groups into a single list, chooses from it and checks offsets on the chosen layers
 * and their groups. painted_tiles then decodes the chosen tile layer and hands its non-zero gids
 * to land_tile_id. What cannot be kept faithfully is refused through TmxPlace; a layer merely left
 * out gives a warning.
 */
#include "tmx/tmx_layers.h"

#include "model/grid_geometry.h"
#include "model/text_forms.h"
#include "tmx/tmx_format.h"
#include "tmx/tmx_layer_data.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace {

// A layer's data of 100 x 100 cells in CSV is at most about 110 KB.
constexpr std::size_t kMaxDataBytes = 1u << 20;

// Tiled draws a layer shifted by its offset, and scrolls one of another parallax factor at
// another speed: its tiles or objects would not lie on the cells they belong to.
void check_aligned(pugi::xml_node layer, const TmxPlace& place, const std::string& owner) {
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
        // An absent attribute counts as plain. One that holds no number gives an empty optional,
        // which equals neither 0 nor 1, so it is refused too.
        const auto plain = [&](pugi::xml_attribute a) {
            return !a || real_number(a.value()) == p.plain;
        };
        if (!plain(x) || !plain(y)) {
            // The message shows both values, with the default for an absent one: offsetx="5" alone
            // reads as (5, 0).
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
        // Only a group with children is entered. An empty one falls through to the step to the
        // next sibling, as there is nothing to climb back from.
        if (kind == "group" && node.first_child()) {
            node = node.first_child();
            continue;
        }
        if (kind == "layer" || kind == "objectgroup" || kind == "imagelayer") {
            layers.push_back(node);
        }
        // After the last child, climb until a node has a next sibling. The climb stops at a direct
        // child of `root`, so the walk never leaves the map element; if that child is the last
        // one, next_sibling() is null and the loop ends.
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
                           std::string_view name, const TmxPlace& place) {
    pugi::xml_node found;
    for (const pugi::xml_node node : layers) {
        // The name is compared by content, and a layer without the attribute counts as named "".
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

// A layer kept in the .map, and every group that holds it: a group's offset or parallax
// factor moves its layers as their own would, so the same rule holds for each; its opacity
// and visibility, like a layer's own, change nothing that a .map holds.
void check_kept_layer(pugi::xml_node layer, pugi::xml_node root, KeptLayers& layers,
                      const TmxPlace& place) {
    check_aligned(layer, place, layer_text(layer));
    for (const pugi::xml_node group : groups_of(layer, root)) {
        check_aligned(group, place,
                      "group " + quoted(group.attribute("name").value()) + ", which holds " +
                          layer_text(layer) + ",");
        // Both layers may lie in the same group, which would otherwise be listed twice.
        if (std::find(layers.groups.begin(), layers.groups.end(), group) == layers.groups.end()) {
            layers.groups.push_back(group);
        }
    }
}

// Returns exactly width * height gids or refuses the layer: painted_tiles works out each cell from
// the index alone, so a missing gid would shift all tiles after it.
std::vector<uint32_t> layer_gids(pugi::xml_node layer, MapShape shape, const TmxPlace& place) {
    const std::string name = layer_text(layer);
    // The full int32 range lets a whole but wrong number reach this comparison, so that the
    // refusal speaks of the map's size.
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
        // Plain <tile> elements are assumed only when neither attribute says otherwise. A
        // compression without an encoding goes on to tile_layer_gids, which refuses forms it does
        // not know.
        if (encoding.empty() && !data.attribute("compression")) {
            std::vector<std::string_view> words;
            for (const pugi::xml_node tile : data.children("tile")) {
                // On a 10 x 10 map this gathers at most 101 words, enough for xml_tile_gids to
                // refuse the count.
                if (words.size() > expected) {
                    break; // one too many shows that there are too many
                }
                words.push_back(tile.attribute("gid").value());
            }
            return xml_tile_gids(words, expected);
        }
        // The size is measured before the text is fetched, so oversized data is turned down before
        // any decoding. This refusal is a std::runtime_error and so passes the handler below,
        // which takes only std::invalid_argument.
        const std::size_t size = element_text_size(data);
        if (size > kMaxDataBytes) {
            place.fail(data, name + ": " + std::to_string(size) +
                                 " bytes of data, more than a layer of 100 x 100 cells needs");
        }
        return tile_layer_gids(encoding, data.attribute("compression").value(), element_text(data),
                               expected);
    } catch (const std::invalid_argument& e) {
        // The decoders know neither file nor line; their reason gets both here from the <data>
        // node.
        place.fail(data, name + ": " + e.what());
    }
}

} // namespace

MapShape check_map_element(pugi::xml_node root, const TmxPlace& place) {
    const std::string_view orientation = root.attribute("orientation").value();
    if (orientation != "orthogonal") {
        place.fail(root, "orientation " + quoted(orientation) + ", not \"orthogonal\"");
    }
    for (const char* side : {"tilewidth", "tileheight"}) {
        const std::string_view size = root.attribute(side).value();
        // Compared as text, so a missing attribute or another spelling of the same number is
        // refused as well.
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
    // Any int32 is read here, so that a size such as 5 x 200 is refused below with both sides in
    // one message.
    shape.width = static_cast<int>(number_attribute(root, "width", INT32_MIN, INT32_MAX, place));
    shape.height = static_cast<int>(number_attribute(root, "height", INT32_MIN, INT32_MAX, place));
    if (!valid_map_size(shape.width) || !valid_map_size(shape.height)) {
        place.fail(root, "size " + std::to_string(shape.width) + " x " +
                             std::to_string(shape.height) + " is outside 10..100");
    }
    return shape;
}

std::string layer_text(pugi::xml_node layer) {
    return "layer " + quoted(layer.attribute("name").value());
}

KeptLayers map_layers(pugi::xml_node root, TmxPlace& place) {
    const std::vector<pugi::xml_node> all = all_layers(root);
    KeptLayers layers;
    layers.land = named_layer(all, "layer", kLandLayer, place);
    layers.locations = named_layer(all, "objectgroup", kLocationsLayer, place);
    // A layer named "land" wins however many others there are. Without one, a sole tile layer is
    // taken under any name, while none or several are refused, since choosing among them would be
    // a guess.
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
    // Where there is no "locations", the null node equals no layer of the list, so the test still
    // holds.
    for (const pugi::xml_node node : all) {
        if (node != layers.land && node != layers.locations) {
            place.warn(layer_text(node) + " is not kept in a .map");
        }
    }
    // Only kept layers are checked: an offset on a layer that is dropped anyway does no harm.
    check_kept_layer(layers.land, root, layers, place);
    if (layers.locations) {
        check_kept_layer(layers.locations, root, layers, place);
    }
    return layers;
}

std::vector<std::optional<int32_t>> painted_tiles(pugi::xml_node layer, MapShape shape,
                                                  LandTiles& tiles, const TmxPlace& place,
                                                  const TilesetReader& read_tileset) {
    const std::vector<uint32_t> gids = layer_gids(layer, shape, place);
    const pugi::xml_node data = layer.child("data");
    std::vector<std::optional<int32_t>> painted(gids.size());
    for (std::size_t i = 0; i < gids.size(); ++i) {
        const uint32_t gid = gids[i];
        // Gid 0 is an empty cell and stays without a value, which keeps it apart from a painted
        // tile whose id is 0.
        if (gid == 0) {
            continue;
        }
        // The inverse of MapShape::layer_index: at width 20, index 45 is column 45 % 20 + 1 = 6
        // and row 45 / 20 + 1 = 3, and back (3 - 1) * 20 + (6 - 1) = 45.
        const Cell at{static_cast<int>(i % shape.width) + 1, static_cast<int>(i / shape.width) + 1};
        const std::string what = layer_text(layer) + ": the tile at " + cell_place(at);
        // Tested before the lookup, because the flags share the word with the tile's number and
        // would make it a far larger gid.
        if ((gid & kFlipBits) != 0) {
            place.fail(data, what + " is flipped or rotated (gid " + std::to_string(gid) + ")");
        }
        painted[i] = land_tile_id(gid, tiles, data, what, place, read_tileset);
    }
    return painted;
}
