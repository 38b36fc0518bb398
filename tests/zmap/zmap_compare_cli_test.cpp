// "zmap diff" and "zmap dump" run as a user runs them: exit status, output, errors.

#include "files/map_file.h"
#include "zmap/diff_picture.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zmap_test;

namespace {

// Checks how two maps are compared and how one is printed as text. The fixture writes encoded maps
// into a directory of its own and starts zmap there, so tests can name files without a path and
// match messages exactly. Status, standard output and standard error are checked apart, since a
// difference is an answer (status 1) while an error gives status 2. The last test leaves the
// program out and calls diff_picture directly on maps in memory.
class ZmapCompare : public testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args) { return run_zmap(args, m_dir.path()); }
    void put_map(std::string_view name, const MapDocument& map) {
        write_file(m_dir / name, encode_map_file(map));
    }
    TempDir m_dir;
};

} // namespace

TEST_F(ZmapCompare, DiffExitsZeroWhenEqualOneWhenDifferentTwoOnError) {
    MapDocument map = startup_map();
    put_map("a.map", map);
    put_map("same.map", map);
    // Changed after a.map and same.map are written, so b.map alone differs from a.map here, in one
    // known cell.
    desc(map, 4, 5).assign("Ford");
    put_map("b.map", map);
    // One byte less than the 650,041 of a map file: the longest file that is still too short.
    write_file(m_dir / "short.map", std::string(650040, '\0'));

    RunResult r = run({"diff", "a.map", "same.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 changed cells\n");

    r = run({"diff", "a.map", "b.map"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "(4, 5): description \"Wilderness\" -> \"Ford\"\n1 changed cell\n");
    EXPECT_EQ(r.err, "");

    r = run({"diff", "a.map", "b.map", "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The end of the JSON is enough here: (4, 5) lies inside the 10 x 10 used area, so one cell
    // changed and none outside.
    EXPECT_NE(r.out.find("\"changed_cells\": 1, \"changed_cells_outside\": 0}"), std::string::npos)
        << r.out;

    // A description outside the used area, which the file keeps: the maps differ. Bytes after
    // the map, which no reader takes, are noted and do not count.
    MapDocument far = startup_map();
    desc(far, 60, 70).assign("Far");
    put_map("far.map", far);
    write_file(m_dir / "tail.map", encode_map_file(startup_map()) + "tail");
    r = run({"diff", "a.map", "far.map"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "(60, 70) outside both used areas: description \"\" -> \"Far\"\n"
                     "1 changed cell, 1 of them outside both used areas\n");
    r = run({"diff", "a.map", "tail.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 changed cells\n");
    EXPECT_EQ(r.err, "zmap: tail.map: 4 bytes after the map are ignored\n");

    // Each case pairs a command line with the one line it must print. An error must not return 1,
    // which a script would read as a difference, nor print part of a result.
    for (const auto& [args, error] :
         {std::pair<std::vector<std::string>, std::string>{
              {"diff", "a.map", "short.map"},
              "short.map: Stream read error (650,040 bytes; a map file has 650,041)"},
          {{"diff", "missing.map", "a.map"},
           "Cannot open file \"missing.map\". No such file or directory"},
          {{"diff", "a.map"}, "'diff' takes 2 arguments, not 1 (see 'zmap diff --help')"}}) {
        SCOPED_TRACE(error);
        r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + error + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ZmapCompare, DumpIsTheSameTextForTheSameMapAndNamesEveryCell) {
    put_map("a.map", startup_map());
    const RunResult first = run({"dump", "a.map"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(run({"dump", "a.map"}).out, first.out);
    // Takes the text before the first cell line, which begins with column 1 and row 1. Were that
    // line gone, find would return npos and the whole dump would be compared, which fails.
    EXPECT_EQ(first.out.substr(0, first.out.find("1 1 ")),
              "name \"Untitled\"\nwidth 10\nheight 10\n"
              "cells: column row tile passable id reserved description\n");
    // The leading newline ties the match to the start of a line. Tile 45, passable 1 and ID 1
    // follow in the order of the header.
    EXPECT_NE(first.out.find("\n3 3 45 1 1 00000000000000.0000000000000000 \"Wilderness\"\n"),
              std::string::npos);
    EXPECT_TRUE(first.out.ends_with("\noutside the used area:\n"));

    const RunResult missing = run({"dump", "nothing.map"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "zmap: Cannot open file \"nothing.map\". No such file or directory\n");
}

TEST(DiffPicture, MarksChangesOutsideBothUsedAreasWithinItsExtentAndCountsTheRest) {
    // A 10 x 20 and a 20 x 10 map: the picture covers 20 x 20 cells, so its corner (11..20,
    // 11..20) lies outside both used areas and shows the changes there.
    auto tall = std::make_unique<MapDocument>(startup_map());
    tall->map_height = 20;
    auto wide = std::make_unique<MapDocument>(*tall);
    wide->map_width = 20;
    wide->map_height = 10;
    cell(*wide, 15, 15).land_tile = 4;
    const DiffPicture corner = diff_picture(*tall, *wide);
    EXPECT_TRUE(corner.differs);
    // The larger width and the larger height of the two maps, counted from 1.
    EXPECT_EQ(corner.marks.cells, (CellRect{1, 1, 20, 20}));
    EXPECT_EQ(corner.marks.at(15, 15), CellMark::outlined);
    EXPECT_EQ(corner.marks.at(16, 16), CellMark::dimmed);
    EXPECT_EQ(corner.marks.at(5, 5), CellMark::dimmed);

    // Beyond the extent: nothing to mark, but the maps differ.
    auto far = std::make_unique<MapDocument>(*tall);
    desc(*far, 60, 70).assign("Far");
    const DiffPicture beyond = diff_picture(*tall, *far);
    EXPECT_TRUE(beyond.differs);
    EXPECT_TRUE(std::all_of(beyond.marks.marks.begin(), beyond.marks.marks.end(),
                            [](CellMark m) { return m == CellMark::dimmed; }));
    EXPECT_FALSE(diff_picture(*tall, *tall).differs);
}
