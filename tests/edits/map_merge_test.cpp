// The three-way merge of maps in-process: which side's value each field takes, the conflicts it
// reports, and when a renumbering is carried over to the merged tiles.

#include "edits/map_merge.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zmap_test;

namespace {

std::unique_ptr<MapDocument> copy_of(const MapDocument& map) {
    return std::make_unique<MapDocument>(map);
}

struct Merged {
    std::unique_ptr<MapDocument> map = std::make_unique<MapDocument>();
    MergeReport report;
};

// The result goes into a newly made document and the three inputs are const, so a test can still
// compare the result with its unchanged sides afterwards.
Merged merge(const MapDocument& base, const MapDocument& ours, const MapDocument& theirs) {
    Merged m;
    m.report = merge_maps(base, ours, theirs, *m.map);
    return m;
}

// Keeps the order of the report, so the tests that compare these lines also fix the order in which
// conflicts are listed.
std::vector<std::string> conflict_lines(const MergeReport& report) {
    std::vector<std::string> lines;
    for (const MergeConflict& c : report.conflicts) {
        lines.push_back(conflict_line(c));
    }
    return lines;
}

// Cells are addressed as (column, row), counted from 1. The 78 cells that are not "~" carry the
// IDs 1 to 78, row by row: (2, 2) has 1, and (5, 5) has 33, after 10, 9 and 10 numbered cells in
// rows 2 to 4 and three in its own. Changing a row shifts the IDs the tests below expect.
const std::vector<std::string> kRows = {
    "~~~~~~~~~~~~", "~oooooooooo~", "~oooxxoooo~~", "~oooooooooo~", "~oooooooooo~",
    "~oooooooooo~", "~ooooooo~oo~", "~oooooooooo~", "~oooooooooo~", "~~~~~~~~~~~~",
};

class MapMerge : public testing::Test {
protected:
    // The framework builds a new fixture object for each test, so a change to base in one test
    // could not reach another.
    std::unique_ptr<MapDocument> base = copy_of(map_from_rows(kRows));
};

} // namespace

TEST_F(MapMerge, TakesEachFieldFromTheSideThatChangedIt) {
    auto ours = copy_of(*base);
    auto theirs = copy_of(*base);
    auto expected = copy_of(*base);
    // Ours: a tile, a passable byte, the name; theirs: an ID, a description, reserved bytes,
    // and a cell outside the used area; both alike: one description.
    for (MapDocument* m : {ours.get(), expected.get()}) {
        // Each edit is made to the side and to the expected map in one loop, so the expectation
        // cannot drift away from what the sides really changed.
        cell(*m, 3, 3).land_tile = 20;
        cell(*m, 4, 4).passable = 0;
        m->map_name.assign("Nord");
    }
    for (MapDocument* m : {theirs.get(), expected.get()}) {
        // A single ID changed by hand is an ordinary field change and no renumbering, which is why
        // renumbered_from must stay empty below.
        cell(*m, 5, 5).loc_id = 500;
        desc(*m, 6, 6).assign("Ford");
        cell(*m, 7, 7).reserved_tail[3] = 0x5a;
        cell(*m, 60, 70).land_tile = 33;
        desc(*m, 60, 70).assign("far away");
    }
    for (MapDocument* m : {ours.get(), theirs.get(), expected.get()}) {
        desc(*m, 8, 8).assign("Both");
    }
    const Merged m = merge(*base, *ours, *theirs);
    EXPECT_EQ(*m.map, *expected);
    EXPECT_TRUE(m.report.conflicts.empty());
    EXPECT_FALSE(m.report.renumbered_from);
    // Cells are counted, not fields, and the name is not among them: ours changed (3, 3), (4, 4)
    // and (8, 8). Theirs changed (5, 5), (6, 6), (7, 7), (60, 70) and (8, 8). The cell both
    // changed alike counts on each side.
    EXPECT_EQ(m.report.ours_cells, 3);
    EXPECT_EQ(m.report.theirs_cells, 5);
    EXPECT_EQ(merge_summary(m.report), "merged: 3 cells changed on ours, 5 on theirs\n");
}

TEST_F(MapMerge, AConflictKeepsOursAndNamesTheField) {
    auto ours = copy_of(*base);
    auto theirs = copy_of(*base);
    cell(*ours, 3, 2).land_tile = 20;
    cell(*theirs, 3, 2).land_tile = 21;
    // The same cell has a conflict in its tile, yet this field must still come from theirs: the
    // merge decides field by field and not by whole cells.
    cell(*theirs, 3, 2).passable = 0; // theirs alone: taken
    desc(*ours, 60, 1).assign("Ost");
    desc(*theirs, 60, 1).assign("\"West\"");
    cell(*ours, 4, 5).reserved_after_passable[0] = 1;
    cell(*theirs, 4, 5).reserved_after_passable[0] = 2;
    ours->map_name.assign("A");
    theirs->map_name.assign("B");
    const Merged m = merge(*base, *ours, *theirs);

    auto expected = copy_of(*ours);
    cell(*expected, 3, 2).passable = 0;
    EXPECT_EQ(*m.map, *expected);
    // The name comes first, then the cells by row and within a row by column, so (60, 1) stands
    // before (3, 2). The reserved bytes of a cell are reported as one field in hexadecimal, where
    // the changed first byte appears as the leading 01 or 02.
    EXPECT_EQ(conflict_lines(m.report),
              (std::vector<std::string>{
                  "name: base \"Fixture\", ours \"A\", theirs \"B\"",
                  "(60, 1) description: base \"\", ours \"Ost\", theirs \"\\\"West\\\"\"",
                  "(3, 2) tile: base 1, ours 20, theirs 21",
                  "(4, 5) reserved: base 00000000000000.0000000000000000, ours "
                  "01000000000000.0000000000000000, theirs 02000000000000.0000000000000000",
              }));
    // The conflict about the name has no column or row, while one about a cell begins with both.
    // Only the start of the JSON is compared.
    EXPECT_TRUE(merge_json(m.report).starts_with(
        "{\"conflicts\": [{\"field\": \"name\", \"base\": \"Fixture\", \"ours\": \"A\", "
        "\"theirs\": \"B\", \"outside_merged_area\": false}, {\"column\": 60, \"row\": 1, "
        "\"field\": \"description\", "))
        << merge_json(m.report);
}

TEST_F(MapMerge, SizesMergeLikeAnyField) {
    struct Case {
        const char* name;
        int ours_width, ours_height, theirs_width, theirs_height;
        // The size the merged map must have. Width and height are decided separately: with 12 x 40
        // on ours and 50 x 10 on theirs, against a base of 12 x 10, the width comes from theirs
        // and the height from ours, giving 50 x 40, a size neither side had. Where both changed a
        // dimension differently, ours stays.
        int width, height;
        std::vector<std::string> conflicts;
    };
    const std::vector<Case> cases = {
        {"one side grows", 30, 10, 12, 10, 30, 10, {}},
        {"each side one size", 12, 40, 50, 10, 50, 40, {}},
        {"three widths", 30, 10, 40, 10, 30, 10, {"width: base 12, ours 30, theirs 40"}},
        {"three of both",
         30,
         20,
         40,
         25,
         30,
         20,
         {"width: base 12, ours 30, theirs 40", "height: base 10, ours 20, theirs 25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ours = copy_of(*base);
        auto theirs = copy_of(*base);
        ours->map_width = c.ours_width;
        ours->map_height = c.ours_height;
        theirs->map_width = c.theirs_width;
        theirs->map_height = c.theirs_height;
        const Merged m = merge(*base, *ours, *theirs);
        EXPECT_EQ(m.map->map_width, c.width);
        EXPECT_EQ(m.map->map_height, c.height);
        EXPECT_EQ(conflict_lines(m.report), c.conflicts);
    }
}

TEST_F(MapMerge, ARenumberingIsCarriedOverToTheMergedTiles) {
    // Ours paints water at (2, 2) and land at (1, 5), theirs lays a barrier tile at (4, 2) and
    // writes a water cell's description; each side renumbers (or not) as the case says.
    struct Case {
        const char* name;
        std::optional<int32_t> ours_start, theirs_start;
        // The start the merge must recognise, or nothing when no numbering is to be carried over.
        // In the case "both from the start of base", theirs gets the very IDs it had, since it
        // changed no cell between land and water. Ours alone has shifted IDs there: (3, 2) goes
        // from 2 to 1 once (2, 2) is water.
        std::optional<int32_t> renumbered_from;
    };
    const std::vector<Case> cases = {
        {"ours renumbered, theirs kept the IDs", 1000, {}, 1000},
        {"theirs renumbered, ours kept the IDs", {}, 7, 7},
        {"both from the same start", 300, 300, 300},
        {"both from the start of base", 1, 1, 1},
        {"neither renumbered", {}, {}, {}},
        {"from different starts", 300, 400, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ours = copy_of(*base);
        auto theirs = copy_of(*base);
        // The old ID is kept on the new water cell, and the new land cell below gets 0 as it had
        // before. So without a numbering neither side has changed any ID, which the case "neither
        // renumbered" depends on.
        cell(*ours, 2, 2) = make_cell(cell(*ours, 2, 2).loc_id, kWaterTile, 0);
        cell(*ours, 1, 5) = make_cell(0, 1, 1);
        cell(*theirs, 4, 2).land_tile = kBarrierTile;
        desc(*theirs, 1, 1).assign("Sea");
        // The numbering must follow the tile edits, because it depends on which cells are water.
        if (c.ours_start) {
            number_by_hand(*ours, *c.ours_start);
        }
        if (c.theirs_start) {
            number_by_hand(*theirs, *c.theirs_start);
        }
        const Merged m = merge(*base, *ours, *theirs);
        EXPECT_EQ(m.report.renumbered_from, c.renumbered_from);
        auto expected = copy_of(*base);
        // The cells copied here bring the IDs of their side along. That does no harm, since this
        // map is compared only after it has been numbered anew.
        cell(*expected, 2, 2) = cell(*ours, 2, 2);
        cell(*expected, 1, 5) = cell(*ours, 1, 5);
        cell(*expected, 4, 2) = cell(*theirs, 4, 2);
        desc(*expected, 1, 1).assign("Sea"); // the numbering's emptying of water is not taken
        if (c.renumbered_from) {
            // Numbers the merged tiles, not those of one side. From 1000, (2, 2) is water and is
            // skipped, (3, 2) gets 1000, the barrier at (4, 2) gets 1001 and the new land at (1,
            // 5) gets 1028.
            number_by_hand(*expected, *c.renumbered_from);
            EXPECT_EQ(*m.map, *expected);
            EXPECT_TRUE(m.report.conflicts.empty());
            EXPECT_NE(merge_summary(m.report).find(", renumbered from " +
                                                   std::to_string(*c.renumbered_from) + "\n"),
                      std::string::npos);
        } else if (!c.ours_start) {
            EXPECT_TRUE(m.report.conflicts.empty()); // neither changed an ID
        } else {
            // Field by field: a conflict wherever the two numberings give a cell new IDs.
            std::size_t both_changed = 0;
            for (std::size_t i = 0; i < base->map_cells.size(); ++i) {
                const int32_t b = base->map_cells[i].loc_id;
                const int32_t o = ours->map_cells[i].loc_id;
                const int32_t t = theirs->map_cells[i].loc_id;
                // Adds 1 for each cell whose ID both sides changed to different values. With
                // starts 300 and 400 that is all 78 cells numbered in base. The new land at (1, 5)
                // does not count: ours gave it 328, but theirs left it at 0.
                both_changed += o != b && t != b && o != t;
            }
            // Guards the comparison below against passing because hardly any ID had changed.
            EXPECT_GT(both_changed, 60u);
            // Equal counts also mean that the tile edits and the description add no conflict of
            // their own.
            EXPECT_EQ(m.report.conflicts.size(), both_changed);
            EXPECT_EQ(conflict_lines(m.report).front(), "(2, 2) id: base 1, ours 0, theirs 400");
        }
    }
}

TEST_F(MapMerge, OnlyTheExactNumberingCountsAsARenumbering) {
    auto renumbered = copy_of(*base);
    number_by_hand(*renumbered, 50);
    EXPECT_EQ(renumbering_of(*base, *renumbered), 50);
    // The base is itself numbered without a gap from 1, so a perfect sequence is not enough: the
    // IDs must also differ from those of the base.
    EXPECT_EQ(renumbering_of(*base, *base), std::nullopt) << "the IDs did not change";

    auto by_hand = copy_of(*renumbered);
    // This is the last numbered cell, which had 50 + 77 = 127. One wrong ID at the very end is
    // enough to reject the sequence, so all of it has to be checked.
    cell(*by_hand, 11, 9).loc_id = 7; // one ID typed with the brush afterwards
    EXPECT_EQ(renumbering_of(*base, *by_hand), std::nullopt);

    // A cell outside the used area plays no part in the numbering.
    auto outside = copy_of(*renumbered);
    cell(*outside, 50, 50).loc_id = 9;
    EXPECT_EQ(renumbering_of(*base, *outside), 50);

    // Past INT32_MAX the numbering wraps as the editor's does.
    auto wrapped = copy_of(*base);
    // The first four land cells, (2, 2) to (5, 2), take the values up to INT32_MAX, and (6, 2)
    // goes on with INT32_MIN.
    int32_t next = INT32_MAX - 3;
    for (int row = 1; row <= wrapped->map_height; ++row) {
        for (int col = 1; col <= wrapped->map_width; ++col) {
            if (cell(*wrapped, col, row).land_tile != kWaterTile) {
                cell(*wrapped, col, row).loc_id = next;
                // The addition is done unsigned because overflow of a signed integer is undefined
                // behaviour.
                next = static_cast<int32_t>(static_cast<uint32_t>(next) + 1);
            }
        }
    }
    EXPECT_EQ(renumbering_of(*base, *wrapped), INT32_MAX - 3);

    auto all_water = copy_of(*base);
    for (TMap& c : all_water->map_cells) {
        // The IDs do differ from the base here, but no cell is left from which a start could be
        // read.
        c = make_cell(0, kWaterTile, 0);
    }
    EXPECT_EQ(renumbering_of(*base, *all_water), std::nullopt) << "no land, no renumbering";
}

TEST_F(MapMerge, AChangeTheMergedUsedAreaWouldHideIsAConflict) {
    // The base is 12 x 10. Each case shrinks or grows the sides and edits cells; the merged
    // used area must not hide a change a side made where its author saw it.
    struct Case {
        const char* name;
        int ours_width, theirs_width;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // both sides as arguments.
        void (*edit)(MapDocument& ours, MapDocument& theirs);
        // A change is expected here when it lies inside the used area of the side that made it but
        // outside the merged one. With widths 10 and 12 the merged width is 10, so theirs' edit in
        // column 11 is reported, while ours' own edit there is not. When both widths changed, as
        // with 10 and 20, ours' 10 holds and a change in column 15 is hidden.
        std::vector<std::string> conflicts;
    };
    const std::vector<Case> cases = {
        {"theirs painted where ours shrank the map",
         10,
         12,
         [](MapDocument&, MapDocument& theirs) {
             cell(theirs, 11, 2).land_tile = 63;
             desc(theirs, 12, 4).assign("Fort");
         },
         {"(11, 2) tile: base 1, ours 1, theirs 63 (outside the merged used area)",
          "(12, 4) description: base \"\", ours \"\", theirs \"Fort\" (outside the merged "
          "used area)"}},
        {"ours painted where theirs shrank the map",
         12,
         10,
         [](MapDocument& ours, MapDocument&) { cell(ours, 11, 2).passable = 0; },
         {"(11, 2) passable: base 1, ours 0, theirs 1 (outside the merged used area)"}},
        {"both alike where ours shrank the map",
         10,
         12,
         [](MapDocument& ours, MapDocument& theirs) {
             // Both sides agree, so there is nothing to choose between, but theirs is 12 wide and
             // saw the cell it painted. That alone makes it a conflict.
             cell(ours, 11, 5).land_tile = cell(theirs, 11, 5).land_tile = 7;
         },
         {"(11, 5) tile: base 1, ours 7, theirs 7 (outside the merged used area)"}},
        {"a side's change outside its own used area",
         10,
         12,
         [](MapDocument& ours, MapDocument& theirs) {
             cell(ours, 11, 5).land_tile = 7;    // ours shrank past it itself
             cell(theirs, 40, 40).land_tile = 8; // beyond every used area
         },
         {}},
        {"theirs painted where theirs grew the map, ours shrank",
         10,
         20,
         [](MapDocument&, MapDocument& theirs) { cell(theirs, 15, 2).land_tile = 9; },
         {"width: base 12, ours 10, theirs 20",
          "(15, 2) tile: base 0, ours 0, theirs 9 (outside the merged used area)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ours = copy_of(*base);
        auto theirs = copy_of(*base);
        ours->map_width = c.ours_width;
        theirs->map_width = c.theirs_width;
        c.edit(*ours, *theirs);
        const Merged m = merge(*base, *ours, *theirs);
        EXPECT_EQ(conflict_lines(m.report), c.conflicts);
    }
    // The conflict in JSON says where it lies.
    auto ours = copy_of(*base);
    auto theirs = copy_of(*base);
    ours->map_width = 10;
    cell(*theirs, 11, 2).land_tile = 63;
    const Merged m = merge(*base, *ours, *theirs);
    // Stops the test if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(m.report.conflicts.size(), 1u);
    EXPECT_TRUE(m.report.conflicts[0].hidden);
    EXPECT_EQ(cell(*m.map, 11, 2).land_tile, 1) << "OURS's value";
    EXPECT_NE(merge_json(m.report).find("\"theirs\": 63, \"outside_merged_area\": true}"),
              std::string::npos)
        << merge_json(m.report);
}

TEST_F(MapMerge, ARenumberingBeyondTheMergedUsedAreaIsNoHiddenChange) {
    // Theirs renumbered its 12 columns; ours shrank to 10 and kept BASE's IDs. The merged map
    // takes the numbering over 10 columns; the IDs theirs gave columns 11 and 12 are no edit.
    auto ours = copy_of(*base);
    auto theirs = copy_of(*base);
    ours->map_width = 10;
    // Theirs gives row 2 the IDs 500 to 509 in columns 2 to 11, so its row 3 starts with 510. In
    // the merged map row 2 ends at column 10 with 508 and row 3 starts with 509. Treated as single
    // edits, the IDs in column 11 would be hidden changes.
    number_by_hand(*theirs, 500);
    const Merged m = merge(*base, *ours, *theirs);
    EXPECT_EQ(m.report.renumbered_from, 500);
    // The text after << is evaluated only when the check fails, and then there is at least one
    // conflict, so front() is not called on an empty list.
    EXPECT_TRUE(m.report.conflicts.empty()) << conflict_lines(m.report).front();
}

TEST_F(MapMerge, WithoutACommonAncestorEveryDifferingFieldIsAConflict) {
    auto ours = copy_of(*base);
    auto theirs = copy_of(*base);
    ours->map_name.assign("Ours");
    cell(*ours, 3, 3).land_tile = 20;
    cell(*theirs, 3, 3).land_tile = 21;
    desc(*theirs, 70, 70).assign("far"); // outside: a field like any other
    // Ours still has the ID of the base here, but without a base the merge cannot tell which side
    // changed it, so this is a conflict too.
    cell(*theirs, 5, 5).loc_id = 77;
    auto merged = std::make_unique<MapDocument>();
    const MergeReport report = merge_unrelated_maps(*ours, *theirs, *merged);
    EXPECT_FALSE(report.common_ancestor);
    // No value of theirs is taken, not even where only theirs was edited: each difference is left
    // to the list of conflicts.
    EXPECT_EQ(*merged, *ours);
    // The cell at (70, 70) carries no note about the merged used area, unlike the hidden changes
    // of a merge with a base.
    EXPECT_EQ(conflict_lines(report),
              (std::vector<std::string>{
                  "name: no base, ours \"Ours\", theirs \"Fixture\"",
                  "(3, 3) tile: no base, ours 20, theirs 21",
                  "(5, 5) id: no base, ours 33, theirs 77",
                  "(70, 70) description: no base, ours \"\", theirs \"far\"",
              }));
    EXPECT_TRUE(merge_json(report).starts_with(
        "{\"conflicts\": [{\"field\": \"name\", \"base\": null, \"ours\": \"Ours\", "))
        << merge_json(report);
    EXPECT_NE(merge_json(report).find("\"common_ancestor\": false"), std::string::npos);

    // Two equal sides merge clean.
    const MergeReport equal = merge_unrelated_maps(*ours, *ours, *merged);
    EXPECT_TRUE(equal.conflicts.empty());
    EXPECT_EQ(*merged, *ours);
    // The summary still mentions the missing ancestor, although there is no conflict to settle.
    EXPECT_EQ(merge_summary(equal), "merged: no common ancestor, and the two sides are equal\n");
}
