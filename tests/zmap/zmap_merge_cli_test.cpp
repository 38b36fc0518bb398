// "zmap merge", "copy", "resize" and "rename" run as a user runs them: exit status, what they
// write and what they say.

#include "files/map_file.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zmap_test;

namespace {

// Checks the commands that write maps: what lands in the file, what is printed and which status
// comes back. A test builds maps from drawn rows, writes them to files, runs zmap and loads the
// result to compare it whole with a map edited in memory. Without -o, merge writes over the OURS
// file, and copy, resize and rename change a map in place, so a run starts from what the one
// before it left unless the test writes the file again. Refused commands are checked by comparing
// the file's bytes before and after.
class ZmapMergeCli : public ZmapProgramTest {
protected:
    std::unique_ptr<MapDocument> load(std::string_view name) {
        auto map = std::make_unique<MapDocument>();
        load_map_file(*map, path(name));
        return map;
    }
    void put(std::string_view name, const MapDocument& map) { put_map(name, map); }
};

// A 12 x 10 map with 78 land cells: 10 in a full row, 9 in row 3, which ends in two water cells,
// and 9 in row 7, which has one among the land. The expected counts and IDs rest on this drawing;
// ID 1 is at (2, 2), the first land cell in row order.
const std::vector<std::string> kRows = {
    "~~~~~~~~~~~~", "~oooooooooo~", "~oooxxoooo~~", "~oooooooooo~", "~oooooooooo~",
    "~oooooooooo~", "~ooooooo~oo~", "~oooooooooo~", "~oooooooooo~", "~~~~~~~~~~~~",
};

} // namespace

TEST_F(ZmapMergeCli, MergeWritesOursOrOutAndExitsByWhatItFound) {
    auto base = std::make_unique<MapDocument>(map_from_rows(kRows));
    auto ours = std::make_unique<MapDocument>(*base);
    auto theirs = std::make_unique<MapDocument>(*base);
    cell(*ours, 2, 2).land_tile = 7;
    // Renumbering from 100 changes all 78 land cells. The new tile at (2, 2) belongs to one of
    // them, so the merge reports 78 changed cells on ours, not 79.
    number_by_hand(*ours, 100);
    cell(*theirs, 3, 2).land_tile = 8;
    put("base.map", *base);
    put("ours.map", *ours);
    put("theirs.map", *theirs);

    RunResult r = run({"merge", "base.map", "ours.map", "theirs.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "ours.map: merged: 78 cells changed on ours, 1 on theirs, renumbered from 100\n");
    EXPECT_EQ(r.err, "");
    auto expected = std::make_unique<MapDocument>(*ours);
    cell(*expected, 3, 2).land_tile = 8;
    EXPECT_EQ(*load("ours.map"), *expected);

    // A conflict: OURS's value, the listing on standard error, status 1.
    put("ours.map", *ours);
    // Both sides have now changed the tile at (2, 2) from 1, to 7 and to 9. ours.map had to be
    // written again first, because the merge above put its result there.
    cell(*theirs, 2, 2).land_tile = 9;
    put("theirs.map", *theirs);
    r = run({"merge", "base.map", "ours.map", "theirs.map", "-o", "out.map"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ours.map: conflict (2, 2) tile: base 1, ours 7, theirs 9\n"
                     "ours.map: 1 conflict, left as ours in the merged map (in git: the branch "
                     "checked out; in a rebase, the upstream, your commits being theirs); "
                     "renumbered from 100\n");
    // The same map as from the clean merge: the conflicted tile keeps 7, and their 8 at (3, 2) is
    // still taken. With -o, ours.map stays as it was.
    EXPECT_EQ(*load("out.map"), *expected);
    EXPECT_EQ(*load("ours.map"), *ours);

    r = run({"merge", "base.map", "ours.map", "theirs.map", "-o", "json.map", "--json"});
    EXPECT_EQ(r.status, 1);
    // Theirs counts 2 cells, (3, 2) and the conflicted (2, 2), so a conflict does not remove a
    // cell from the count. With --json the conflicts go to standard output and standard error
    // stays empty.
    EXPECT_EQ(r.out, "{\"conflicts\": [{\"column\": 2, \"row\": 2, \"field\": \"tile\", \"base\": "
                     "1, \"ours\": 7, \"theirs\": 9, \"outside_merged_area\": false}], "
                     "\"common_ancestor\": true, \"renumbered_from\": 100, "
                     "\"changed_cells_ours\": 78, \"changed_cells_theirs\": 2}\n");
    EXPECT_EQ(r.err, "");

    // An input that is no map: status 2 and nothing written.
    write_file(path("short.map"), std::string(1000, '\0'));
    const std::string ours_bytes = read_file(path("ours.map"));
    // The short file stands in turn as THEIRS and as BASE, and the last case lacks OURS. The first
    // case has no -o, so a result would overwrite ours.map; the other two would create never.map.
    // Both files are checked after each run.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"merge", "base.map", "ours.map", "short.map"},
          {"merge", "short.map", "ours.map", "theirs.map", "-o", "never.map"},
          {"merge", "base.map", "missing.map", "theirs.map", "-o", "never.map"}}) {
        SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3]);
        r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with("zmap: ")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(path("ours.map")), ours_bytes);
        EXPECT_FALSE(file_exists(path("never.map")));
    }
}

TEST_F(ZmapMergeCli, CopyTakesARegionToTheSameOrAnotherPlace) {
    auto from = std::make_unique<MapDocument>(map_from_rows(kRows));
    // Gives each cell of the grid a tile and a description of its own: (2, 3) gets 203 and "c2r3".
    // A cell copied from the wrong place would show up in the comparison.
    for (int col = 1; col <= kGridSize; ++col) {
        for (int row = 1; row <= kGridSize; ++row) {
            cell(*from, col, row).land_tile = col * 100 + row;
            cell(*from, col, row).reserved_tail[0] = static_cast<uint8_t>(col);
            desc(*from, col, row).assign("c" + std::to_string(col) + "r" + std::to_string(row));
        }
    }
    auto to = std::make_unique<MapDocument>(map_from_rows(kRows));
    put("from.map", *from);
    put("to.map", *to);

    RunResult r = run({"copy", "from.map", "to.map", "--region", "2,3,4,5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto expected = std::make_unique<MapDocument>(*to);
    // Both corners of the region belong to it: columns 2 to 4 and rows 3 to 5, nine cells.
    for (int col = 2; col <= 4; ++col) {
        for (int row = 3; row <= 5; ++row) {
            cell(*expected, col, row) = cell(*from, col, row);
            desc(*expected, col, row) = desc(*from, col, row);
        }
    }
    EXPECT_EQ(*load("to.map"), *expected);

    // Another place: the copied IDs meet the same ones there, partly outside the used area.
    r = run({"copy", "from.map", "to.map", "--region", "2,2,3,2", "--at", "12,10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zmap: warning: 1 cell copied outside the used area of 12 x 10 cells, "
                     "where the map does not show them\n"
                     "zmap: warning: ID 1 is now held by (2, 2), (12, 10)\n");
    // The two cells move by 10 columns and 8 rows, to (12, 10) and (13, 10). Column 13 is past the
    // width of 12, hence the warning for one cell. ID 1 came along from (2, 2), so two cells now
    // hold it.
    for (int col = 12; col <= 13; ++col) {
        cell(*expected, col, 10) = cell(*from, col - 10, 2);
        desc(*expected, col, 10) = desc(*from, col - 10, 2);
    }
    EXPECT_EQ(*load("to.map"), *expected);

    const std::string before = read_file(path("to.map"));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } refusals[] = {
        {{"--region", "0,1,3,3"},
         "invalid value '0,1,3,3' for option '--region': columns and rows run from 1 to 100"},
        {{"--region", "1,1,3,101"},
         "invalid value '1,1,3,101' for option '--region': columns and rows run from 1 to 100"},
        {{"--region", "1,1,10,10", "--at", "95,1"},
         "region 1,1,10,10 does not fit at 95,1: it would reach (104, 10), beyond the grid of "
         "100 x 100 cells"},
        {{"--region", "1,1,2,2", "--at", "5"},
         "invalid value '5' for option '--at': two whole numbers C,R: a column and a row, from "
         "1"},
        {{}, "'copy' needs --region C1,R1,C2,R2 (see 'zmap copy --help')"},
    };
    // Each set of options is added to the same copy command. In the third, a region 10 columns
    // wide starts at column 95 and would end at 95 + 9 = 104. A refusal must leave to.map as it
    // was, byte for byte.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        std::vector<std::string> args = {"copy", "from.map", "to.map"};
        args.insert(args.end(), refusal.args.begin(), refusal.args.end());
        r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + refusal.error + "\n");
        EXPECT_EQ(read_file(path("to.map")), before);
    }
}

TEST_F(ZmapMergeCli, ResizeKeepsEveryCellAndRenameSetsTheName) {
    auto map = std::make_unique<MapDocument>(map_from_rows(kRows));
    put("north.map", *map);
    RunResult r = run({"resize", "north.map", "--width", "10", "--height", "40"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Just the two sizes change in the expected map: cells that the width of 10 hides must still
    // be in the file.
    map->map_width = 10;
    map->map_height = 40;
    EXPECT_EQ(*load("north.map"), *map);
    r = run({"resize", "north.map", "--width", "12"});
    EXPECT_EQ(r.status, 0) << r.err;
    map->map_width = 12;
    EXPECT_EQ(*load("north.map"), *map) << "the cells of columns 11 and 12 are back";

    r = run({"rename", "north.map", "Север"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The name arrives in UTF-8 and is kept in Windows-1251, where its five letters take one byte
    // each. The limit of 32 counts these bytes.
    map->map_name.assign("\xd1\xe5\xe2\xe5\xf0");
    EXPECT_EQ(*load("north.map"), *map);

    const std::string before = read_file(path("north.map"));
    // Sizes 9 and 101 lie just outside the allowed 10 to 100, and 33 letters are one byte over the
    // limit for names. A refusal must come before anything is written.
    for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"resize", "north.map", "--width", "9"},
              "invalid value '9' for option '--width': a size from 10 to 100"},
             {{"resize", "north.map", "--height", "101"},
              "invalid value '101' for option '--height': a size from 10 to 100"},
             {{"resize", "north.map"},
              "'resize' needs --width W, --height H or both (see 'zmap resize --help')"},
             {{"rename", "north.map", std::string(33, 'n')},
              "the name '" + std::string(33, 'n') +
                  "' is 33 bytes long in Windows-1251, more than 32"},
             {{"rename", "north.map", "Nord\u4e00"},
              "the name 'Nord\u4e00' holds U+4E00, a character that Windows-1251 lacks"},
             {{"rename", "north.map", "../escape"},
              "the name '../escape' may not contain '/', '\\', ':' or a NUL byte: the map's SQL "
              "script is named after it"},
         }) {
        SCOPED_TRACE(error);
        r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + error + "\n");
        EXPECT_EQ(read_file(path("north.map")), before);
    }
    r = run({"rename", "north.map", ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zmap: note: the name '' is empty: the map's SQL script will be \".txt\", a "
                     "hidden file\n");
    EXPECT_EQ(load("north.map")->map_name.view(), "");
}

TEST_F(ZmapMergeCli, MergeNamesTheMapGivenByPathAndTakesAnEmptyBaseAsNoCommonAncestor) {
    // The case in small: ours shrank the map, theirs painted beyond the new width.
    auto base = std::make_unique<MapDocument>(map_from_rows(kRows));
    auto ours = std::make_unique<MapDocument>(*base);
    auto theirs = std::make_unique<MapDocument>(*base);
    // Ours drops columns 11 and 12 from the used area but leaves the tile at (11, 2) alone. Taken
    // cell by cell, their 63 would win unopposed; a merged map of width 10 would hide it, so it is
    // reported as a conflict.
    ours->map_width = 10;
    cell(*theirs, 11, 2).land_tile = 63;
    put("base.map", *base);
    put("ours.map", *ours);
    put("theirs.map", *theirs);
    const std::string why = ", left as ours in the merged map (in git: the branch checked out; "
                            "in a rebase, the upstream, your commits being theirs)\n";
    RunResult r = run({"merge", "base.map", "ours.map", "theirs.map", "--path", "maps/north.map"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "maps/north.map: conflict (11, 2) tile: base 1, ours 1, theirs 63 (outside "
                     "the merged used area)\n"
                     "maps/north.map: 1 conflict" +
                         why);
    EXPECT_EQ(*load("ours.map"), *ours);

    // An empty BASE, as git gives for a map both sides added.
    write_file(path("empty.map"), "");
    put("ours.map", *ours);
    // With no base, a difference cannot be put down to one side. So the widths 10 and 12 conflict
    // too, whereas with the base the new width of ours was simply taken.
    r = run({"merge", "empty.map", "ours.map", "theirs.map", "--path", "north.map"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "north.map: conflict width: no base, ours 10, theirs 12\n"
                     "north.map: conflict (11, 2) tile: no base, ours 1, theirs 63\n"
                     "north.map: 2 conflicts without a common ancestor" +
                         why);
    EXPECT_EQ(*load("ours.map"), *ours);
    put("same.map", *theirs);
    r = run({"merge", "empty.map", "theirs.map", "same.map", "--path", "north.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "north.map: merged: no common ancestor, and the two sides are equal\n");

    // Messages about the inputs name the map and the side, not git's temporary files.
    write_file(path(".merge_file_a1"), std::string(12, 'x'));
    // A whole map with 4 bytes too many is still merged, with a note. The status is then 1 for the
    // conflict, while the 12-byte file gives 2.
    write_file(path(".merge_file_a2"), encode_map_file(*theirs) + "tail");
    const std::string ours_bytes = read_file(path("ours.map"));
    r = run({"merge", "base.map", "ours.map", ".merge_file_a1", "--path", "north.map"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "zmap: north.map (theirs): Stream read error (12 bytes; a map file has 650,041)\n");
    r = run({"merge", "base.map", "ours.map", ".merge_file_gone", "--path", "north.map"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zmap: Cannot open file \"north.map (theirs)\". No such file or directory\n");
    EXPECT_EQ(read_file(path("ours.map")), ours_bytes);
    r = run({"merge", "base.map", "ours.map", ".merge_file_a2", "--path", "north.map"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("zmap: north.map (theirs): 4 bytes after the map are ignored\n"))
        << r.err;
}
