// "zmap diff" and "zmap dump" run as a user runs them: exit status, output, errors.

#include "files/map_file.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

using namespace zmap_test;

namespace {

// Each test gets a fresh fixture and so its own private directory. Maps are written there and the
// program runs there, so the bare file names in arguments and messages resolve to it.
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
    // The edit comes after both earlier writes, so a.map and same.map hold equal maps and b.map
    // differs in one cell.
    desc(map, 4, 5).assign("Ford");
    put_map("b.map", map);
    // One byte short of the 650,041 a map file has.
    write_file(m_dir / "short.map", std::string(650040, '\0'));

    RunResult r = run({"diff", "a.map", "same.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 changed cells\n");

    r = run({"diff", "a.map", "b.map"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "(4, 5): description \"Wilderness\" -> \"Ford\"\n1 changed cell\n");
    // A difference is a result, not an error: status 1 goes with an empty standard error.
    EXPECT_EQ(r.err, "");

    r = run({"diff", "a.map", "b.map", "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("\"changed_cells\": 1}"), std::string::npos) << r.out;

    // The first entry spells out the pair type, which the braced entries after it take on.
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
    // Cutting at the first cell's line, "1 1 ", leaves just the header to compare.
    EXPECT_EQ(first.out.substr(0, first.out.find("1 1 ")),
              "name \"Untitled\"\nwidth 10\nheight 10\n"
              "cells: column row tile passable id reserved description\n");
    // The leading newline ties the match to a line start, so cell (13, 3) cannot satisfy it. The
    // line reads as column 3, row 3, tile 45, passable, ID 1.
    EXPECT_NE(first.out.find("\n3 3 45 1 1 00000000000000.0000000000000000 \"Wilderness\"\n"),
              std::string::npos);
    // Nothing follows the last heading, so this map lists no cell outside its used area.
    EXPECT_TRUE(first.out.ends_with("\noutside the used area:\n"));

    const RunResult missing = run({"dump", "nothing.map"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "zmap: Cannot open file \"nothing.map\". No such file or directory\n");
}
