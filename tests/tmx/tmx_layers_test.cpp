// The map element and its layers: every form of layer data Tiled writes, the layers in
// groups at any depth, and the refusals of another map shape, flipped tiles, undecodable
// data, shifted layers and a missing or doubtful tile layer.

#include "tmx_fixtures.h"
#include "tmx_import_fixtures.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

using namespace zmap_test;

// Exports a map to TMX, changes the XML as a save in Tiled would, and reads the result back, so
// that writer and reader are checked against each other. A change of form alone, such as another
// encoding of the tiles or layers moved into groups, has to give the same map. A change that a
// .map cannot show has to be refused with its exact message. The cases stand in tables, and each
// starts from the same exported files, so no case sees the edit of another.
TEST(TmxLayers, ReadsEveryLayerFormatOfTiled) {
    const MapDocument map = random_odd_map(7);
    const TmxFiles files = exported(map);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(files.tmx.c_str()));
    const std::string raw = gid_bytes(gids_of(doc.document_element()));
    const std::vector<uint32_t> gids = gids_of(doc.document_element());
    // A null compression stands for base64 that is not packed. The row "XML" carries no packed
    // text: the loop knows it by its name and writes the gids as elements instead.
    const struct {
        const char* name;
        std::string packed;
        const char* compression;
    } cases[] = {
        {"plain", raw, nullptr},
        {"zlib", packed_gids(gids, "zlib"), "zlib"},
        {"gzip", packed_gids(gids, "gzip"), "gzip"},
        {"zstd", packed_gids(gids, "zstd"), "zstd"},
        {"XML", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TmxFiles encoded = edited(files, [&](pugi::xml_node root) {
            // The name is a const char*, so a plain == would compare addresses; the string_view
            // makes it compare the characters.
            if (std::string_view(c.name) == "XML") {
                set_xml_tiles(root, gids);
            } else {
                set_base64(root, c.packed, c.compression);
            }
        });
        // Only the form of the layer data differs between the cases, so the same map is expected
        // each time, and no warning with it.
        EXPECT_EQ(*imported(encoded), map);
        EXPECT_EQ(warnings_of(encoded), std::vector<std::string>());
    }
}

// Layer > Group Layers only tidies the list: "land" and "locations" are found at any depth of
// groups, a group's offset and parallax factor are refused as the layer's own are, its
// opacity and visibility change nothing, and its other layers are warned about.
TEST(TmxLayers, LayersInGroupsAreFoundAtAnyDepth) {
    const MapDocument map = numbered_map(12, 10);
    const TmxFiles files = exported(map);
    // land in "Terrain"; locations in "Inner" in "Outer", beside a layer "notes".
    const auto grouped = [](pugi::xml_node root) {
        // The groups are appended to the map element in a fixed order, Terrain before Outer. The
        // case of the second land relies on it, as it takes the first group it finds.
        pugi::xml_node terrain = root.append_child("group");
        terrain.append_attribute("id") = 5;
        terrain.append_attribute("name") = "Terrain";
        // The layer is moved, not copied. A copy would leave one land in the map and one in the
        // group, which the last case shows to be refused.
        terrain.append_move(root.child("layer"));
        pugi::xml_node outer = root.append_child("group");
        outer.append_attribute("name") = "Outer";
        pugi::xml_node inner = outer.append_child("group");
        inner.append_attribute("name") = "Inner";
        inner.append_move(root.child("objectgroup"));
        // This layer sits in Outer itself, one level above "locations". It is the one that the
        // warnings of the accepted cases name; the empty group below causes none.
        outer.append_child("objectgroup").append_attribute("name") = "notes";
        root.append_child("group").append_attribute("name") = "empty";
    };
    const auto outer = [](pugi::xml_node root) {
        // The search covers direct children of the map element, so it finds Outer only after
        // grouped() has run on the same root.
        return root.find_child_by_attribute("group", "name", "Outer");
    };
    // An empty refusal means that the file is read, and then the warnings and the map are compared
    // too. Rows with a refusal leave the warnings empty.
    const struct {
        const char* name;
        Edit edit;
        std::string refusal;
        std::vector<std::string> warnings;
    } cases[] = {
        {"grouped", grouped, "", {"m.tmx: layer \"notes\" is not kept in a .map"}},
        {"hidden and faded groups",
         [&](pugi::xml_node root) {
             grouped(root);
             // Visibility and opacity change how Tiled draws the group and not what its layers
             // hold, so the warnings are the same as without them.
             outer(root).append_attribute("visible") = 0;
             outer(root).append_attribute("opacity") = "0.5";
         },
         "",
         {"m.tmx: layer \"notes\" is not kept in a .map"}},
        {"a group's property",
         [&](pugi::xml_node root) {
             grouped(root);
             add_property(outer(root), "mood", "x");
         },
         "",
         {"m.tmx: layer \"notes\" is not kept in a .map",
          "m.tmx: 1 property the .map cannot hold is dropped: \"mood\" of group \"Outer\""}},
        {"a group's offset",
         [&](pugi::xml_node root) {
             grouped(root);
             // An offset of 52 is exactly one cell, and it is still refused rather than turned
             // into moved objects. The group is two levels above the objects' layer, and the
             // message names the group that has the offset, not Inner.
             outer(root).append_attribute("offsetx") = 52;
         },
         "group \"Outer\", which holds layer \"locations\", has the offset (52, 0), "
         "which a .map cannot show; set it to (0, 0)",
         {}},
        {"a group's parallax factor",
         [&](pugi::xml_node root) {
             grouped(root);
             // Only the vertical factor is set. The message shows (1, 2), so the horizontal one
             // that is absent counts as 1.
             root.find_child_by_attribute("group", "name", "Terrain")
                 .append_attribute("parallaxy") = 2;
         },
         "group \"Terrain\", which holds layer \"land\", has the parallax factor "
         "(1, 2), which a .map cannot show; set it to (1, 1)",
         {}},
        {"a second land in a group",
         [&](pugi::xml_node root) {
             grouped(root);
             // The first group is Terrain, so this copies land into Outer. The two then lie in
             // different groups, and the name must still be unique in the whole map.
             outer(root).append_copy(root.child("group").child("layer"));
         },
         "a second <layer> named \"land\"",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TmxFiles changed = edited(files, c.edit);
        // The line aside, which the layout of the edited file gives.
        EXPECT_EQ(std::regex_replace(refusal(changed), std::regex(R"(^m\.tmx:\d+: )"), ""),
                  c.refusal);
        // A refused file gives neither a map nor warnings to compare, so these checks are for the
        // accepted cases.
        if (c.refusal.empty()) {
            EXPECT_EQ(warnings_of(changed), c.warnings);
            EXPECT_EQ(*imported(changed), map);
        }
    }
}

TEST(TmxLayers, RefusesWhatItCannotReadFaithfully) {
    // The startup map has 10 x 10 cells, so 100 tiles are due. Each flag bit is set on top of gid
    // 50, and the message prints the gid with its flag: 0x80000000 | 50 is 2147483698.
    const std::vector<RefusalCase> cases = {
        {"isometric", with_map_attribute("orientation", "isometric"),
         "orientation \"isometric\", not \"orthogonal\""},
        {"tile width", with_map_attribute("tilewidth", "32"), "tilewidth \"32\", not 52"},
        {"tile height", with_map_attribute("tileheight", "64"), "tileheight \"64\", not 52"},
        {"infinite", with_map_attribute("infinite", "1"), "an infinite map has no fixed size"},
        {"too narrow", with_map_attribute("width", "9"), "size 9 x 10 is outside 10..100"},
        {"too high", with_map_attribute("height", "101"), "size 10 x 101 is outside 10..100"},
        {"size no number", with_map_attribute("width", "ten"),
         "<map> width \"ten\" is no whole number in -2147483648..2147483647"},
        {"flipped horizontally", with_gid_at_1_1(0x80000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 2147483698)"},
        {"flipped vertically", with_gid_at_1_1(0x40000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 1073741874)"},
        {"flipped diagonally", with_gid_at_1_1(0x20000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 536870962)"},
        {"rotated hexagonally", with_gid_at_1_1(0x10000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 268435506)"},
        {"another encoding",
         [](pugi::xml_node root) { layer_data(root).attribute("encoding") = "hex"; },
         "layer \"land\": encoding \"hex\" cannot be read; save it as CSV, base64 or XML"},
        {"another compression", [](pugi::xml_node root) { set_base64(root, "abc", "lzma"); },
         "layer \"land\": encoding \"base64\" with compression \"lzma\" cannot be read; save it "
         "as CSV, base64 or XML"},
        {"damaged zlib", [](pugi::xml_node root) { set_base64(root, "not zlib", "zlib"); },
         "layer \"land\": the zlib data is damaged"},
        {"damaged zstd", [](pugi::xml_node root) { set_base64(root, "not zstd", "zstd"); },
         "layer \"land\": the zstd data is damaged"},
        {"too many zstd tiles",
         [](pugi::xml_node root) {
             // One tile more than the 100 cells hold. Gid 50 is a valid tile, so the count is the
             // only trouble.
             set_base64(root, packed_gids(std::vector<uint32_t>(101, 50), "zstd"), "zstd");
         },
         "layer \"land\": more than 100 tiles"},
        {"too many XML tiles",
         [](pugi::xml_node root) { set_xml_tiles(root, std::vector<uint32_t>(101, 50)); },
         "layer \"land\": more than 100 tiles"},
        {"XML tile no number",
         [](pugi::xml_node root) {
             // The count is right here, so that the refusal comes from the gid of the first tile,
             // changed on the next line.
             set_xml_tiles(root, std::vector<uint32_t>(100, 50));
             layer_data(root).child("tile").attribute("gid") = "x";
         },
         "layer \"land\": \"x\" is no tile"},
        {"too many zlib tiles",
         [](pugi::xml_node root) {
             set_base64(root, packed_gids(std::vector<uint32_t>(101, 50), "zlib"), "zlib");
         },
         "layer \"land\": more than 100 tiles"},
        {"too few tiles",
         [](pugi::xml_node root) {
             // The last gid is dropped, which leaves 99 for 100 cells; the others keep their
             // places.
             std::vector<uint32_t> gids = gids_of(root);
             gids.pop_back();
             set_gids(root, gids);
         },
         "layer \"land\": 99 tiles, not 100"},
        {"land offset",
         [](pugi::xml_node root) {
             // The vertical offset is not set and appears as 0 in the message.
             root.find_child_by_attribute("layer", "name", "land").append_attribute("offsetx") = 3;
         },
         "layer \"land\" has the offset (3, 0), which a .map cannot show; set it to (0, 0)"},
        {"locations offset",
         [](pugi::xml_node root) { root.child("objectgroup").append_attribute("offsety") = "-52"; },
         "layer \"locations\" has the offset (0, -52), which a .map cannot show; set it to (0, 0)"},
        {"locations parallax",
         [](pugi::xml_node root) {
             root.child("objectgroup").append_attribute("parallaxx") = "0.5";
         },
         "layer \"locations\" has the parallax factor (0.5, 1), which a .map cannot show; set it "
         "to (1, 1)"},
        {"two tile layers, none named land",
         [](pugi::xml_node root) {
             // Both tile layers need a name other than "land". A lone tile layer of another name
             // is taken as the land, so it takes two to make the choice doubtful.
             pugi::xml_node land = root.find_child_by_attribute("layer", "name", "land");
             land.attribute("name") = "ground";
             root.insert_copy_after(land, land).attribute("name") = "sky";
         },
         "the map has 2 tile layers and none named \"land\""},
        {"no tile layer",
         [](pugi::xml_node root) {
             root.remove_child(root.find_child_by_attribute("layer", "name", "land"));
         },
         "the map has no tile layer"},
    };
    expect_refusals(exported(startup_map()), cases);
}
