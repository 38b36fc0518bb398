// The objects of the layer "locations": pasted over another or drawn anew, moved or copied
// with the location IDs that then are held twice, and the refusals of objects that are no
// cell's rectangle or whose properties are missing.

#include "tmx_fixtures.h"
#include "tmx_import_fixtures.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

using namespace zmap_test;

// What Tiled's Paste in Place and a rectangle drawn anew leave: a cell with a second object
// takes the one added last, and an object without properties gives a cell without a location.
TEST(TmxObjects, ObjectsPastedOverOrDrawnAnew) {
    MapDocument map = numbered_map(12, 10);
    const TmxFiles files = edited(exported(map), [](pugi::xml_node root) {
        pugi::xml_node group = root.child("objectgroup");
        // Pasted before the cell's own object in the file, but added later.
        pugi::xml_node pasted = group.prepend_copy(object_at(root, 3, 3));
        pasted.attribute("id") = 500;
        set_property(pasted, "id", "777");
        set_property(pasted, "description", "pasted");
        pugi::xml_node older = group.append_copy(object_at(root, 4, 3));
        older.attribute("id") = 0;
        set_property(older, "id", "-5");
        for (const auto& [col, row] : {std::pair{5, 5}, {6, 5}}) {
            pugi::xml_node drawn = object_at(root, col, row);
            drawn.remove_child("properties");
        }
        // Drawn over the object of (7, 5), which keeps its location.
        pugi::xml_node over = group.append_copy(object_at(root, 7, 5));
        over.attribute("id") = 501;
        over.remove_child("properties");
    });
    MapDocument expected = map;
    cell(expected, 3, 3).loc_id = 777;
    desc(expected, 3, 3).assign("pasted");
    for (const int col : {5, 6}) {
        cell(expected, col, 5) = make_cell(0, cell(map, col, 5).land_tile, 1);
        desc(expected, col, 5) = ShortText{};
    }
    EXPECT_EQ(*imported(files), expected);
    EXPECT_EQ(warnings_of(files),
              (std::vector<std::string>{
                  "m.tmx: 3 cells have more than one object; of those with properties the one "
                  "added last (the highest object ID) is taken, the others dropped: (3, 3), "
                  "(4, 3), (7, 5)",
                  "m.tmx: 2 objects have no properties, as Tiled draws a new rectangle, and "
                  "their cells become cells without a location (ID 0, no description): (5, 5), "
                  "(6, 5)"}));
}

// A location ID that a new object shares with another cell is warned about as "zmap copy"
// warns; IDs that the map held twice when exported are not its doing.
TEST(TmxObjects, DuplicateIdsOfNewObjectsAreWarnedAsZmapCopyWarns) {
    MapDocument map = numbered_map(12, 10);
    cell(map, 2, 1).loc_id = cell(map, 1, 1).loc_id; // twice already
    EXPECT_EQ(warnings_of(exported(map)), std::vector<std::string>{});
    const TmxFiles moved = edited(exported(map), [](pugi::xml_node root) {
        // (5, 5) dragged onto (6, 6), whose own object is deleted; a copy of (1, 1) onto (7, 7).
        root.child("objectgroup").remove_child(object_at(root, 6, 6));
        pugi::xml_node dragged = object_at(root, 5, 5);
        dragged.attribute("x") = 5 * 52;
        dragged.attribute("y") = 5 * 52;
        root.child("objectgroup").remove_child(object_at(root, 7, 7));
        pugi::xml_node copy = root.child("objectgroup").append_copy(object_at(root, 1, 1));
        copy.attribute("id") = 900;
        copy.attribute("x") = 6 * 52;
        copy.attribute("y") = 6 * 52;
        set_property(object_at(root, 12, 10), "id", std::to_string(5 * 1000 + 5).c_str());
    });
    EXPECT_EQ(warnings_of(moved),
              (std::vector<std::string>{
                  "m.tmx: 1 cell has no object in layer \"locations\" and becomes a cell without "
                  "a location: (5, 5)",
                  "m.tmx: ID 1001 is now held by (1, 1), (2, 1), (7, 7)",
                  "m.tmx: ID 5005 is now held by (6, 6), (12, 10)"}));
}

TEST(TmxObjects, RefusesWhatItCannotReadFaithfully) {
    const std::vector<RefusalCase> cases = {
        {"missing property",
         [](pugi::xml_node root) {
             pugi::xml_node c33 = object_at(root, 3, 3);
             c33.child("properties").remove_child(property(c33, "id"));
         },
         "object \"23\" of cell (3, 3) has no property \"id\""},
        {"missing and wrong properties at once",
         [](pugi::xml_node root) {
             pugi::xml_node c33 = object_at(root, 3, 3);
             c33.child("properties").remove_child(property(c33, "id"));
             c33.child("properties").remove_child(property(c33, "reserved"));
             set_property(c33, "passable", "256");
             set_property(c33, "description", std::string(33, 'd').c_str());
         },
         "object \"23\" of cell (3, 3) has no property \"id\" or \"reserved\"; property "
         "\"passable\" is \"256\", not a whole number in 0..255; property \"description\" is "
         "33 bytes long in Windows-1251, more than 32"},
        {"rotated object",
         [](pugi::xml_node root) { object_at(root, 3, 3).append_attribute("rotation") = "90"; },
         "object \"23\" is rotated (by 90 degrees); a cell's rectangle must not be"},
        {"ellipse", [](pugi::xml_node root) { object_at(root, 3, 3).append_child("ellipse"); },
         "object \"23\" is an ellipse, not a rectangle"},
        {"polygon", [](pugi::xml_node root) { object_at(root, 3, 3).append_child("polygon"); },
         "object \"23\" is a polygon, not a rectangle"},
        {"tile object",
         [](pugi::xml_node root) { object_at(root, 3, 3).append_attribute("gid") = 5; },
         "object \"23\" is a tile object, not a rectangle"},
        {"object moved off the cells",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = 105; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object beyond the grid's reach",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = 200 * 52; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object left of the grid's reach",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = -101 * 52; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object far off",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("y") = "8259550000"; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object at no number",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = "nan"; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object resized",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("width") = 50; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
    };
    expect_refusals(exported(startup_map()), cases);
}
