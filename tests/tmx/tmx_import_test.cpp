// The map that the reader assembles, cell by cell: the edits that Tiled saves, a map grown,
// shrunk or made in Tiled, an object over an "outside" property, the warnings of what a map
// cannot hold, and a refusal that leaves the document as it was.

#include "tmx_fixtures.h"
#include "tmx_import_fixtures.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace zmap_test;

// Makes many kinds of edit in one file and repeats each on a copy of the source map. Comparing
// whole documents also catches a change to a cell that no edit touched.
TEST(TmxImport, TakesWhatTheUserEdited) {
    MapDocument map = startup_map();
    cell(map, 5, 1).land_tile = -1; // has no picture
    const TmxFiles edits = edited(exported(map), [](pugi::xml_node root) {
        std::vector<uint32_t> gids = gids_of(root);
        // Index (row - 1) * 10 + (col - 1), and gid tile + 1: index 23 is cell (4, 3).
        gids[2 * 10 + 3] = 1 + 86; // (4, 3) painted with the rock
        gids[0] = 0;               // (1, 1) water emptied: has a picture, becomes 0
        gids[4] = 0;               // (5, 1) empty already: keeps -1
        gids[5] = 0;               // (6, 1) water emptied
        gids[6] = 1 + 2;           // (7, 1) painted
        set_gids(root, gids);
        const pugi::xml_node c33 = object_at(root, 3, 3);
        // The escape \x5c stands for one backslash, so the description ends in a backslash and a
        // 1, with no further escape read from them.
        set_property(c33, "description", "Лес \\x5c1");
        set_property(c33, "id", "-9");
        set_property(c33, "passable", "255");
        // Fifteen bytes, two hex digits each, here in capitals: the first 7 go to
        // reserved_after_passable and the other 8 to reserved_tail.
        set_property(c33, "reserved", "0102030405060708090A0B0C0D0E0F");
        // As files exported before "tile" was left out carry it: the layer's 45 wins.
        add_property(c33, "tile", "7").append_attribute("type") = "int";
        // A value of several lines, as Tiled writes one: the text of the element.
        pugi::xml_node c44 = property(object_at(root, 4, 4), "description");
        c44.remove_attribute("value");
        // A comment edited in splits the text; a CDATA section is text too. Every piece counts.
        c44.append_child(pugi::node_pcdata).set_value("line 1");
        c44.append_child(pugi::node_comment).set_value(" the coast ");
        c44.append_child(pugi::node_pcdata).set_value("\n");
        c44.append_child(pugi::node_cdata).set_value("line <2>");
        // An unknown property, a shuffled object order and new object ids change nothing.
        pugi::xml_node extra = object_at(root, 5, 5).child("properties").prepend_child("property");
        extra.append_attribute("name") = "note";
        extra.append_attribute("value") = "painted in Tiled";
        pugi::xml_node group = root.child("objectgroup");
        // Moves the last object to the front. Cells are found by x and y, so neither this nor the
        // new ids, which count down from 500, may matter.
        group.prepend_move(object_at(root, 10, 10));
        int id = 500;
        for (pugi::xml_node object : group.children("object")) {
            object.attribute("id").set_value(id--);
        }
        set_property(root, "name", "Coast \\x0d");
        // A cell outside the used area whose empty description lost its blank.
        add_property(root, "outside 020,030", "3 -4 5 0000000000000000000000000000ff");
    });
    // Starts from the map with tile -1 on (5, 1), so the comparison also proves that the empty gid
    // there did not turn it into 0.
    MapDocument expected = map;
    cell(expected, 4, 3).land_tile = 86;
    cell(expected, 1, 1).land_tile = 0;
    cell(expected, 6, 1).land_tile = 0;
    cell(expected, 7, 1).land_tile = 2;
    desc(expected, 3, 3).assign("\xcb\xe5\xf1 \\1");
    cell(expected, 3, 3).loc_id = -9;
    cell(expected, 3, 3).passable = 255;
    for (uint8_t k = 0; k < 7; ++k) {
        // Bytes 1 to 7 of the hex text; the loop below expects 8 to 15 in the tail.
        cell(expected, 3, 3).reserved_after_passable[k] = k + 1;
    }
    for (uint8_t k = 0; k < 8; ++k) {
        cell(expected, 3, 3).reserved_tail[k] = k + 8;
    }
    desc(expected, 4, 4).assign("line 1\nline <2>");
    expected.map_name.assign("Coast \r");
    cell(expected, 20, 30) = test_support::make_cell(3, -4, 5);
    cell(expected, 20, 30).reserved_tail[7] = 0xFF;
    EXPECT_EQ(*imported(edits), expected);
}

// The bad value sits on the last object in the file, after 99 good ones. A reader that filled the
// document as it went along would have changed it by then. The document also starts with contents
// of its own, so a reset to empty would show as well.
TEST(TmxImport, ARefusalLeavesTheDocumentAsItWas) {
    const MapDocument before = random_odd_map(5);
    MapDocument map = before;
    const TmxFiles files = edited(exported(startup_map()), [](pugi::xml_node root) {
        set_property(object_at(root, 10, 10), "passable", "-1");
    });
    EXPECT_THROW(decode_tmx(files.tmx, "m.tmx", reader_of(files.tsx), map), std::runtime_error);
    EXPECT_EQ(map, before);
}

// Growing 20 x 15 to 25 x 18 adds 450 - 300 = 150 cells with neither an object nor an "outside"
// property. They take their tile from the layer, location 0, and a passable value that depends on
// the tile.
TEST(TmxImport, AGrownMapGetsCellsWithoutALocation) {
    const MapDocument map = numbered_map(20, 15);
    const TmxFiles files = edited(exported(map), [](pugi::xml_node root) {
        resize_in_tiled(root, 25, 18);
        std::vector<uint32_t> gids = gids_of(root);
        // Indexes use the new width of 25, since the resize has already rewritten the layer: 2 *
        // 25 + 21 is cell (22, 3).
        gids[2 * 25 + 21] = 1 + kBarrierTile; // (22, 3)
        gids[17 * 25 + 0] = 1 + 7;            // (1, 18)
        set_gids(root, gids);
    });
    MapDocument expected = map;
    expected.map_width = 25;
    expected.map_height = 18;
    for (int col = 1; col <= 25; ++col) {
        for (int row = 1; row <= 18; ++row) {
            if (col > 20 || row > 15) {
                cell(expected, col, row) = make_cell(0, 0, 1);
            }
        }
    }
    // The barrier tile makes a cell without a location impassable; tile 7 below leaves it
    // passable.
    cell(expected, 22, 3) = make_cell(0, kBarrierTile, 0);
    cell(expected, 1, 18) = make_cell(0, 7, 1);
    EXPECT_EQ(*imported(files), expected);
    EXPECT_EQ(warnings_of(files),
              std::vector<std::string>{
                  "m.tmx: 150 cells have no object in layer \"locations\" and become cells "
                  "without a location: (21, 1), (22, 1), (23, 1), (24, 1), (25, 1), ..."});
}

// Two trips: a map cut by Tiled, whose objects outlive the layer's tiles, and then the result
// exported and grown back. The second trip starts from the first one's expected map, so its lost
// tiles stay 0.
TEST(TmxImport, AShrunkMapKeepsTheObjectsBeyondItsSizeAsCellsOutside) {
    MapDocument map = numbered_map(20, 15);
    cell(map, 14, 2).land_tile = -5; // no picture: its object carries it
    const TmxFiles files =
        edited(exported(map), [](pugi::xml_node root) { resize_in_tiled(root, 12, 10); });
    MapDocument expected = map;
    expected.map_width = 12;
    expected.map_height = 10;
    // Tiled cut the layer: a tile with a picture is known only inside the new size.
    for (int col = 1; col <= 20; ++col) {
        for (int row = 1; row <= 15; ++row) {
            // Leaves out (14, 2), whose object has a "tile" property that survives the cut. That
            // is why the warning counts 179 of the 300 - 120 = 180 cells outside.
            if ((col > 12 || row > 10) && !(col == 14 && row == 2)) {
                cell(expected, col, row).land_tile = 0;
            }
        }
    }
    EXPECT_EQ(*imported(files), expected);
    EXPECT_EQ(warnings_of(files),
              std::vector<std::string>{
                  "m.tmx: 179 objects outside the map's area have no property \"tile\" and no "
                  "tile in the layer: tile 0 at (13, 1), (14, 1), (15, 1), (16, 1), (17, 1), ..."});

    // Exported again, the cells outside are map properties; grown back, Tiled gives their
    // cells no objects, and the properties, now naming cells inside, give them: all that the
    // .map held comes back, the tiles of the layer's cut aside. A cell painted since in the
    // grown layer takes that tile, as a cell with an object does.
    const TmxFiles again = edited(exported(expected), [](pugi::xml_node root) {
        resize_in_tiled(root, 20, 15);
        std::vector<uint32_t> gids = gids_of(root);
        // Index 2 * 20 + 14 in the grown layer. The property for (15, 3) says tile 0, and the
        // painted 7 must win over it.
        gids[2 * 20 + 14] = 1 + 7; // (15, 3)
        set_gids(root, gids);
    });
    MapDocument grown = expected;
    grown.map_width = 20;
    grown.map_height = 15;
    cell(grown, 15, 3).land_tile = 7;
    EXPECT_EQ(*imported(again), grown);
    // No cell lacks an object without having a property in its place, so nothing is reported.
    EXPECT_EQ(warnings_of(again), std::vector<std::string>{});
}

// Here the size shrinks before the export, so the tiles outside are still known and go into the
// "outside" properties. After the growth the layer is empty there, yet the property's tile must
// hold: (13, 1) comes back with 92 although its gid is 0.
TEST(TmxImport, AMapShrunkInTheEditorGrowsBackInTiledUnchanged) {
    const MapDocument map = numbered_map(20, 15);
    MapDocument shrunk = map;
    shrunk.map_width = 12;
    shrunk.map_height = 10;
    const TmxFiles files =
        edited(exported(shrunk), [](pugi::xml_node root) { resize_in_tiled(root, 20, 15); });
    EXPECT_EQ(*imported(files), map);
    EXPECT_EQ(warnings_of(files), std::vector<std::string>{});
}

TEST(TmxImport, AnObjectWinsOverAnOutsidePropertyForItsCell) {
    MapDocument map = startup_map();
    cell(map, 11, 1) = make_cell(5, 6, 7);
    cell(map, 12, 1) = make_cell(8, 9, 1);
    // The property's cell outside the map, and inside once Tiled has grown the map over it;
    // (12, 1) has no object and is the property's in either case.
    for (const int width : {10, 12}) {
        SCOPED_TRACE(width);
        const TmxFiles files = edited(exported(map), [&](pugi::xml_node root) {
            if (width != 10) {
                resize_in_tiled(root, width, 10);
            }
            pugi::xml_node moved = root.child("objectgroup").append_copy(object_at(root, 3, 3));
            // 520 / 52 + 1 = 11, so the copy of the object of (3, 3) lies on (11, 1), where a
            // property already describes a cell.
            moved.attribute("x") = 520;
            moved.attribute("y") = 0;
            // The first id that the 100 exported objects leave free.
            moved.attribute("id") = 101;
        });
        MapDocument expected = map;
        expected.map_width = width;
        for (int col = 11; col <= width; ++col) {
            // Row 1 is left out: its two new cells get their contents from the copied object and
            // from the property for (12, 1). With width 10 the outer loop does not run at all.
            for (int row = 2; row <= 10; ++row) {
                cell(expected, col, row) = make_cell(0, 0, 1); // grown, without a location
            }
        }
        cell(expected, 11, 1) = cell(map, 3, 3);
        cell(expected, 11, 1).land_tile = 0; // the object has no "tile", and no layer shows one
        // Descriptions are stored apart from the cells, so copying the cell does not bring the
        // text along.
        desc(expected, 11, 1) = desc(map, 3, 3);
        EXPECT_EQ(*imported(files), expected);
        // Inside the grown map the copied object's ID is held twice, as "zmap copy" warns.
        const std::vector<std::string> warnings = warnings_of(files);
        // Checked before the indexing below, and fatal because a shorter list could not be
        // indexed.
        ASSERT_EQ(warnings.size(), width == 10 ? 2u : 3u);
        if (width == 12) {
            EXPECT_EQ(warnings[1], "m.tmx: ID " + std::to_string(cell(map, 3, 3).loc_id) +
                                       " is now held by (11, 1), (3, 3)");
        }
        // Expected last at both widths, after the warnings about the cells and objects themselves.
        EXPECT_EQ(warnings.back(), "m.tmx: 1 property \"outside C,R\" is dropped: an object lies "
                                   "on its cell: (11, 1)");
    }
}

// Builds the file by hand, with no "locations" layer and no map properties, so everything but the
// tiles must come from defaults. The export supplies just the tileset.
TEST(TmxImport, AMapMadeInTiledIsAllCellsWithoutALocation) {
    const std::string tsx = exported(startup_map()).tsx;
    const auto made = [&](const std::string& layers) {
        std::string csv;
        for (int i = 0; i < 12 * 10; ++i) {
            // With 12 columns, index 13 is cell (2, 2) and index 14 is (3, 2), where gid 3 means
            // tile 2.
            const int gid = i == 0 ? 1 + kWaterTile : i == 13 ? 1 + kBarrierTile : i == 14 ? 3 : 0;
            csv += std::to_string(gid) + (i + 1 < 12 * 10 ? "," : "");
        }
        return TmxFiles{
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" "
            "width=\"12\" height=\"10\" tilewidth=\"52\" tileheight=\"52\" "
            "infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n"
            " <tileset firstgid=\"1\" source=\"t.tsx\"/>\n" +
                std::regex_replace(layers, std::regex("CSV"), csv) + "</map>\n",
            tsx};
    };
    // A single tile layer is taken for the land whatever its name. CSV in capitals marks the place
    // where the gids go; the lowercase encoding name does not match the pattern.
    const std::string one_layer =
        " <layer id=\"1\" name=\"Tile Layer 1\" width=\"12\" "
        "height=\"10\">\n  <data encoding=\"csv\">CSV</data>\n </layer>\n";
    // Shared by all cases, since they give the same cells; the loop at the end sets the map name
    // of each.
    MapDocument expected;
    expected.map_width = 12;
    expected.map_height = 10;
    for (int col = 1; col <= 12; ++col) {
        for (int row = 1; row <= 10; ++row) {
            cell(expected, col, row) = make_cell(0, 0, 1);
        }
    }
    cell(expected, 1, 1) = make_cell(0, kWaterTile, 0);
    cell(expected, 2, 2) = make_cell(0, kBarrierTile, 0);
    cell(expected, 3, 2) = make_cell(0, 2, 1);
    const std::string no_locations = ": the map has no object layer \"locations\": its 12 x 10 "
                                     "cells become cells without a location";
    // The map is named after the file, without folder and extension, and turned from UTF-8 into
    // the map's own encoding. A name of 33 characters does not fit and gives "Untitled". Among
    // several layers the one called "land" is used and "decor" is reported, while the empty group
    // gives no warning.
    const struct {
        const char* name;
        std::string layers;
        std::string file;
        std::string map_name;
        std::vector<std::string> warnings;
    } cases[] = {
        {"named after the file",
         one_layer,
         "dir/north.tmx",
         "north",
         {"dir/north.tmx" + no_locations,
          "dir/north.tmx: the map has no property \"name\"; it is named \"north\" after the file"}},
        {"a file name too long for a map",
         one_layer,
         std::string(33, 'n') + ".tmx",
         "Untitled",
         {std::string(33, 'n') + ".tmx" + no_locations,
          std::string(33, 'n') + ".tmx: the map has no property \"name\"; it is named "
                                 "\"Untitled\""}},
        {"land among other layers",
         " <layer id=\"1\" name=\"land\" width=\"12\" height=\"10\">\n  <data "
         "encoding=\"csv\">CSV</data>\n </layer>\n <layer id=\"2\" name=\"decor\" width=\"12\" "
         "height=\"10\">\n  <data encoding=\"csv\">CSV</data>\n </layer>\n <group id=\"3\" "
         "name=\"trees\"/>\n",
         "Лес.tmx",
         "\xcb\xe5\xf1",
         {"Лес.tmx: layer \"decor\" is not kept in a .map", "Лес.tmx" + no_locations,
          "Лес.tmx: the map has no property \"name\"; it is named \"Лес\" after the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument map;
        // Calls the reader directly because imported always passes the name "m.tmx", and the file
        // name matters here.
        EXPECT_EQ(decode_tmx(made(c.layers).tmx, c.file, reader_of(tsx), map), c.warnings);
        expected.map_name.assign(c.map_name);
        EXPECT_EQ(map, expected);
    }
}

// Every case edits a new copy of one export and compares the complete list of warnings, so an
// extra, missing or reordered one fails. The first case shows that the untouched export gives
// none.
TEST(TmxImport, WarnsOfWhatAMapCannotHold) {
    const TmxFiles files = exported(startup_map());
    const struct {
        const char* name;
        Edit edit;
        std::vector<std::string> warnings;
    } cases[] = {
        {"nothing", [](pugi::xml_node) {}, {}},
        {"other layers",
         [](pugi::xml_node root) {
             root.append_child("imagelayer").append_attribute("name") = "sky";
             root.append_child("objectgroup").append_attribute("name") = "notes";
         },
         {"m.tmx: layer \"sky\" is not kept in a .map",
          "m.tmx: layer \"notes\" is not kept in a .map"}},
        {"added properties",
         [](pugi::xml_node root) {
             // The map's own property is listed after those of the layer and the objects. It is
             // the sixth, so the message, which names five, hides it behind the dots.
             add_property(root, "author", "x");
             add_property(root.find_child_by_attribute("layer", "name", "land"), "mood", "x");
             // Objects are named by id and cell: (7, 7) is 6 * 10 + 7 = 67.
             add_property(object_at(root, 7, 7), "note", "x");
             add_property(object_at(root, 8, 7), "note", "x");
             add_property(object_at(root, 9, 7), "note", "x");
             add_property(object_at(root, 1, 8), "note", "x");
         },
         {"m.tmx: 6 properties the .map cannot hold are dropped: \"mood\" of layer \"land\", "
          "\"note\" of object \"67\" of cell (7, 7), \"note\" of object \"68\" of cell (8, 7), "
          "\"note\" of object \"69\" of cell (9, 7), \"note\" of object \"71\" of cell (1, 8), "
          "..."}},
        {"named objects",
         [](pugi::xml_node root) {
             object_at(root, 2, 1).append_attribute("name") = "harbour";
             object_at(root, 3, 1).append_attribute("type") = "town";
         },
         {"m.tmx: the names or classes of 2 objects are dropped, as a .map cannot hold them: "
          "(2, 1), (3, 1)"}},
        {"deleted objects",
         [](pugi::xml_node root) {
             // Deleted in one order and reported in another: the warning goes row by row, so (1,
             // 2) comes before (3, 3).
             root.child("objectgroup").remove_child(object_at(root, 3, 3));
             root.child("objectgroup").remove_child(object_at(root, 1, 2));
         },
         {"m.tmx: 2 cells have no object in layer \"locations\" and become cells without a "
          "location: (1, 2), (3, 3)"}},
        {"objects beyond the grid, as a resize with an offset leaves them",
         [](pugi::xml_node root) {
             // A position gives its cell as x / 52 + 1, so -52 is column 0, 100 * 52 is column 101
             // and 199 * 52 is column 200; y -99 * 52 is row -98. Each object moved away also
             // leaves its old cell without one, hence the second warning.
             object_at(root, 3, 3).attribute("x") = -52;
             object_at(root, 2, 1).attribute("y") = -99 * 52;
             object_at(root, 4, 1).attribute("x") = 100 * 52;
             object_at(root, 5, 1).attribute("x") = 2 * 100 * 52 - 52;
         },
         {"m.tmx: 4 objects lie beyond the 100 x 100 cells a .map holds and are dropped: "
          "(2, -98), (101, 1), (200, 1), (0, 3)",
          "m.tmx: 4 cells have no object in layer \"locations\" and become cells without a "
          "location: (2, 1), (4, 1), (5, 1), (3, 3)"}},
        {"no name",
         [](pugi::xml_node root) { root.child("properties").remove_child(property(root, "name")); },
         {"m.tmx: the map has no property \"name\"; it is named \"m\" after the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(warnings_of(edited(files, c.edit)), c.warnings);
    }
    // A cell without an object: no location, and passable unless water or the barrier.
    MapDocument map = startup_map();
    // Set before the export, so the layer shows the barrier and the reader can tell from the tile
    // alone that the cell is impassable.
    cell(map, 4, 4).land_tile = kBarrierTile;
    const auto deleted = edited(exported(map), [](pugi::xml_node root) {
        for (const auto& [col, row] : {std::pair{1, 1}, {3, 3}, {4, 4}}) {
            root.child("objectgroup").remove_child(object_at(root, col, row));
        }
    });
    MapDocument expected = map;
    // The layer still gives the tile, but the ID, the reserved bytes and passable went with the
    // object. Water and the barrier become 0, and the tile of (3, 3) becomes 1.
    cell(expected, 1, 1) = make_cell(0, kWaterTile, 0);
    cell(expected, 3, 3) = make_cell(0, cell(map, 3, 3).land_tile, 1);
    cell(expected, 4, 4) = make_cell(0, kBarrierTile, 0);
    for (const auto& [col, row] : {std::pair{1, 1}, {3, 3}, {4, 4}}) {
        // make_cell replaced the cells but not their descriptions, which must be emptied
        // separately.
        desc(expected, col, row) = ShortText{};
    }
    EXPECT_EQ(*imported(deleted), expected);
}
