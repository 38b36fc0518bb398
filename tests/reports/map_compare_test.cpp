// The text forms of "zmap dump" and "zmap diff", in-process: what each field looks like, what
// counts as a change, and the cells outside the used area.

#include "reports/map_diff.h"
#include "reports/map_dump.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace zmap_test;

namespace {

// std::getline drops each newline and adds no empty entry after a final one, so the result's size
// is the number of text lines. An empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Land fills columns 2..9 of rows 1..9, eight cells a row, with water around it on three sides.
// IDs run on from row to row, so the land at (column, row) has ID (row - 1) * 8 + column - 1: 1 at
// (2, 1), and 8 + 2 = 10 at (3, 2). Expected texts below rest on these numbers, so redrawing a row
// changes them.
std::unique_ptr<MapDocument> small_map() {
    auto map = std::make_unique<MapDocument>(map_from_rows({
        "~oooooooo~",
        "~oooooooo~",
        "~oooooooo~",
        "~oooooooo~",
        "~oooooooo~",
        "~oooooooo~",
        "~oooooooo~",
        "~oooooooo~",
        "~oooooooo~",
        "~~~~~~~~~~",
    }));
    map->map_name.assign("Small");
    return map;
}

} // namespace

// Cells of the used area follow the four header lines row by row, so (column, row) stands at index
// 4 + (row - 1) * 10 + column - 1: (2, 1) at 5 and (1, 2) at 14.
TEST(MapDump, HeaderUsedAreaInRowOrderThenCellsOutsideHoldingAnything) {
    auto map = small_map();
    TMap& c = cell(*map, 2, 1);
    // Reserved bytes print as hex pairs: the seven after passable, a dot, then the eight of the
    // tail. Setting the first byte of one group and the last of the other pins both ends of that
    // text.
    c.reserved_after_passable[0] = 0xAB;
    c.reserved_tail[7] = 0x01;
    desc(*map, 2, 1).assign("Say \"hi\"");
    // Filled before (11, 1) yet expected after it, since the outside cells are listed by position.
    desc(*map, 100, 100).assign("far");     // outside, holding a text only
    cell(*map, 11, 1).reserved_tail[0] = 2; // outside, holding a reserved byte only
    cell(*map, 12, 1) = TMap{};             // outside and empty: not listed
    const auto lines = lines_of(map_dump(*map));
    // Header, 10 x 10 cells, the separator line and two outside cells. ASSERT ends the test on a
    // wrong count, because the indexes below could then run past the end.
    ASSERT_EQ(lines.size(), 4u + 100u + 1u + 2u);
    EXPECT_EQ(lines[0], "name \"Small\"");
    EXPECT_EQ(lines[1], "width 10");
    EXPECT_EQ(lines[2], "height 10");
    EXPECT_EQ(lines[3], "cells: column row tile passable id reserved description");
    EXPECT_EQ(lines[4], "1 1 49 0 0 00000000000000.0000000000000000 \"\"");
    EXPECT_EQ(lines[5], "2 1 1 1 1 ab000000000000.0000000000000001 \"Say \\\"hi\\\"\"");
    EXPECT_EQ(lines[14], "1 2 49 0 0 00000000000000.0000000000000000 \"\"");
    EXPECT_EQ(lines[104], "outside the used area:");
    EXPECT_EQ(lines[105], "11 1 0 0 0 00000000000000.0200000000000000 \"\"");
    EXPECT_EQ(lines[106], "100 100 0 0 0 00000000000000.0000000000000000 \"far\"");
    // The assignment overwrites a fresh map and yields it, and that temporary lives until the full
    // expression ends. A copy must dump exactly as its source does.
    EXPECT_EQ(map_dump(*map), map_dump(*small_map() = *map));
}

TEST(MapDiff, EqualMapsHaveNoChanges) {
    const auto a = small_map();
    const MapDiff diff = diff_maps(*a, *a);
    EXPECT_TRUE(diff.empty());
    // No change still gives a count line, plural for 0. The JSON keeps its cell list and both
    // counts but has no name, width or height key.
    EXPECT_EQ(diff_text(diff), "0 changed cells\n");
    EXPECT_EQ(diff_json(diff),
              "{\"cells\": [], \"changed_cells\": 0, \"changed_cells_outside\": 0}\n");
}

TEST(MapDiff, EveryFieldOldThenNew) {
    const auto a = small_map();
    auto b = std::make_unique<MapDocument>(*a);
    // Byte 0xE0 is the Cyrillic small a in Windows-1251 and comes out as UTF-8. The new name in
    // both expected texts holds that letter, which looks like a Latin a, so retyping it would
    // break the test.
    b->map_name.assign("Sm\xE0ll");
    TMap& c = cell(*b, 3, 2);
    c.land_tile = 86;
    c.passable = 0;
    c.loc_id = -4;
    c.reserved_after_passable[6] = 0xFF;
    desc(*b, 3, 2).assign("a\rb");
    desc(*b, 4, 2).assign("x");
    const MapDiff diff = diff_maps(*a, *b);
    // Only fields that differ are printed, so (4, 2) shows its description alone.
    EXPECT_EQ(diff_text(diff),
              "name \"Small\" -> \"Smаll\"\n"
              "(3, 2): tile 1 -> 86, passable 1 -> 0, id 10 -> -4, description \"\" -> "
              "\"a\\x0db\", reserved 00000000000000.0000000000000000 -> "
              "000000000000ff.0000000000000000\n"
              "(4, 2): description \"\" -> \"x\"\n"
              "2 changed cells\n");
    EXPECT_EQ(diff_json(diff),
              "{\"name\": {\"old\": \"Small\", \"new\": \"Smаll\"}, \"cells\": ["
              "{\"column\": 3, \"row\": 2, \"outside_old\": false, \"outside_new\": false, "
              "\"tile\": {\"old\": 1, \"new\": 86}, \"passable\": {\"old\": 1, \"new\": 0}, "
              "\"id\": {\"old\": 10, \"new\": -4}, "
              "\"description\": {\"old\": \"\", \"new\": \"a\\u000db\"}, "
              "\"reserved\": {\"old\": \"00000000000000.0000000000000000\", "
              "\"new\": \"000000000000ff.0000000000000000\"}}, "
              "{\"column\": 4, \"row\": 2, \"outside_old\": false, \"outside_new\": false, "
              "\"description\": {\"old\": \"\", \"new\": \"x\"}}], \"changed_cells\": 2, "
              "\"changed_cells_outside\": 0}\n");
}

TEST(MapDiff, EveryCellOfTheGridWithCellsOutsideAUsedAreaMarked) {
    const auto a = small_map();
    auto b = std::make_unique<MapDocument>(*a);
    // Column 11 now lies inside b's used area but not a's. So (11, 3) counts among the 3 changed
    // cells but not among the 2 outside both areas.
    b->map_width = 11;
    cell(*b, 11, 3).land_tile = 5;                     // inside b only
    cell(*b, 12, 3).land_tile = 5;                     // outside both
    cell(*b, 100, 100).reserved_after_passable[0] = 1; // the grid's last cell
    const MapDiff there = diff_maps(*a, *b);
    EXPECT_EQ(diff_text(there), "width 10 -> 11\n"
                                "(11, 3) outside the old used area: tile 0 -> 5\n"
                                "(12, 3) outside both used areas: tile 0 -> 5\n"
                                "(100, 100) outside both used areas: reserved "
                                "00000000000000.0000000000000000 -> "
                                "01000000000000.0000000000000000\n"
                                "3 changed cells, 2 of them outside both used areas\n");
    // Swapping the maps swaps the two outside flags. Index 0 is (11, 3), first in row order, and
    // the count of cells outside both areas stays 2.
    const MapDiff back = diff_maps(*b, *a);
    ASSERT_EQ(back.cells.size(), 3u);
    EXPECT_FALSE(back.cells[0].outside_old);
    EXPECT_TRUE(back.cells[0].outside_new);
    EXPECT_EQ(back.outside_cells, 2);

    // A description alone, outside: the maps differ, and diff says so.
    auto c = std::make_unique<MapDocument>(*a);
    desc(*c, 50, 50).assign("far");
    const MapDiff far = diff_maps(*a, *c);
    EXPECT_FALSE(far.empty());
    EXPECT_EQ(diff_text(far), "(50, 50) outside both used areas: description \"\" -> \"far\"\n"
                              "1 changed cell, 1 of them outside both used areas\n");
    // The single-cell check has to agree with the whole diff, here on a cell where nothing but the
    // description differs.
    EXPECT_TRUE(cell_changed(*a, *c, 50, 50));
}

TEST(MapDiff, AreasSideBySideListTheCellsOutsideBothToo) {
    // A 10 x 20 and a 20 x 10 map: (15, 15) and (20, 20) lie in neither used area and differ,
    // (15, 5) lies in the wide map only, (5, 15) in the tall one only.
    auto tall = std::make_unique<MapDocument>();
    tall->map_name.assign("Areas");
    tall->map_width = 10;
    tall->map_height = 20;
    // Copied before any cell is set, so the two maps differ just by their sizes and the edits
    // below.
    auto wide = std::make_unique<MapDocument>(*tall);
    wide->map_width = 20;
    wide->map_height = 10;
    cell(*tall, 15, 15).land_tile = 3;
    cell(*wide, 15, 15).land_tile = 4;
    desc(*wide, 20, 20).assign("far");
    cell(*wide, 15, 5).land_tile = 7;
    cell(*tall, 5, 15).passable = 1;
    // Each case runs the same pair in one direction with both expected outputs. The pointers are
    // borrowed from tall and wide, which outlive the loop. Cells come in row order, so (15, 5)
    // precedes (5, 15).
    struct Case {
        const MapDocument* old_map;
        const MapDocument* new_map;
        std::string text;
        std::string json;
    } cases[] = {
        {tall.get(), wide.get(),
         "width 10 -> 20\n"
         "height 20 -> 10\n"
         "(15, 5) outside the old used area: tile 0 -> 7\n"
         "(5, 15) outside the new used area: passable 1 -> 0\n"
         "(15, 15) outside both used areas: tile 3 -> 4\n"
         "(20, 20) outside both used areas: description \"\" -> \"far\"\n"
         "4 changed cells, 2 of them outside both used areas\n",
         "{\"width\": {\"old\": 10, \"new\": 20}, \"height\": {\"old\": 20, \"new\": 10}, "
         "\"cells\": [{\"column\": 15, \"row\": 5, \"outside_old\": true, \"outside_new\": false, "
         "\"tile\": {\"old\": 0, \"new\": 7}}, "
         "{\"column\": 5, \"row\": 15, \"outside_old\": false, \"outside_new\": true, "
         "\"passable\": {\"old\": 1, \"new\": 0}}, "
         "{\"column\": 15, \"row\": 15, \"outside_old\": true, \"outside_new\": true, "
         "\"tile\": {\"old\": 3, \"new\": 4}}, "
         "{\"column\": 20, \"row\": 20, \"outside_old\": true, \"outside_new\": true, "
         "\"description\": {\"old\": \"\", \"new\": \"far\"}}], \"changed_cells\": 4, "
         "\"changed_cells_outside\": 2}\n"},
        {wide.get(), tall.get(),
         "width 20 -> 10\n"
         "height 10 -> 20\n"
         "(15, 5) outside the new used area: tile 7 -> 0\n"
         "(5, 15) outside the old used area: passable 0 -> 1\n"
         "(15, 15) outside both used areas: tile 4 -> 3\n"
         "(20, 20) outside both used areas: description \"far\" -> \"\"\n"
         "4 changed cells, 2 of them outside both used areas\n",
         "{\"width\": {\"old\": 20, \"new\": 10}, \"height\": {\"old\": 10, \"new\": 20}, "
         "\"cells\": [{\"column\": 15, \"row\": 5, \"outside_old\": false, \"outside_new\": true, "
         "\"tile\": {\"old\": 7, \"new\": 0}}, "
         "{\"column\": 5, \"row\": 15, \"outside_old\": true, \"outside_new\": false, "
         "\"passable\": {\"old\": 0, \"new\": 1}}, "
         "{\"column\": 15, \"row\": 15, \"outside_old\": true, \"outside_new\": true, "
         "\"tile\": {\"old\": 4, \"new\": 3}}, "
         "{\"column\": 20, \"row\": 20, \"outside_old\": true, \"outside_new\": true, "
         "\"description\": {\"old\": \"far\", \"new\": \"\"}}], \"changed_cells\": 4, "
         "\"changed_cells_outside\": 2}\n"},
    };
    for (const Case& c : cases) {
        // Names the failing direction by its expected text, as both cases share the same
        // assertions.
        SCOPED_TRACE(c.text);
        const MapDiff diff = diff_maps(*c.old_map, *c.new_map);
        EXPECT_EQ(diff_text(diff), c.text);
        EXPECT_EQ(diff_json(diff), c.json);
    }
}
