// The world commands run as a user runs them: world check and world info on small worlds,
// sql --world against the regions' scripts, render --world against renders of each region.

#include "files/map_file.h"
#include "files/sql_script.h"
#include "support/zmap_fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>
#include <unistd.h>

using zmap_test::map_from_rows;
using zmap_test::number_by_hand;
using zmap_test::read_file;
using zmap_test::RunResult;
using zmap_test::write_file;

namespace {

// A 10 x 10 island of 36 walkable cells in a sea band, numbered from `start`.
MapDocument island(int32_t start) {
    // Counted from 1, the walkable cells lie in columns 3 to 8 of rows 3 to 8. The numbers run
    // along a row before going down: island(201) has 201 at (3, 3), 202 at (4, 3) and 236 at (8,
    // 8). The messages expected below rest on these places.
    MapDocument map =
        map_from_rows({"~~~~~~~~~~", "~~~~~~~~~~", "~~oooooo~~", "~~oooooo~~", "~~oooooo~~",
                       "~~oooooo~~", "~~oooooo~~", "~~oooooo~~", "~~~~~~~~~~", "~~~~~~~~~~"});
    number_by_hand(map, start);
    return map;
}

std::string region_text(const std::string& name, const std::string& map, const std::string& ids,
                        const std::string& at) {
    return "[region " + name + "]\nmap = " + map + "\nids = " + ids + "\nat = " + at + "\n";
}

// Tests write their files through path() and then give the program the bare relative name, so the
// expected messages show names as typed or as the world file spells them.
class WorldCli : public zmap_test::ZmapProgramTest {
protected:
    // north (IDs 1-100 at 0,0) and south (IDs 201-300 at 0,10), each an island of its own.
    void two_regions() {
        put_map("north.map", island(1));
        // The folder must be there before south's map goes into it. A folder that exists already
        // is no error, so a test may call two_regions again to start afresh.
        std::filesystem::create_directories(path("maps"));
        put_map("maps/south.map", island(201));
        // North fills rows 0 to 9, so south at 0,10 starts in the very next row: the two places
        // touch without sharing a cell, and the world comes to 10 x 20 cells.
        write_file(path("z.world"), "[world]\nname = Z\n" +
                                        region_text("north", "north.map", "1-100", "0,0") +
                                        region_text("south", "maps/south.map", "201-300", "0,10"));
    }
    // Three exit statuses are told apart below: 0 when nothing is found, 1 when there are
    // findings, 2 when the world or one of its maps cannot be read.
    RunResult check(const std::string& world) {
        return run({"world", "check", world, "--tiles", tiles()});
    }
};

} // namespace

// Both ends belong to a range, so 100-300 and 1-100 overlap in the single ID 100. Places count
// from 0, so north covers 0 to 9 each way and a region at 9,9 shares just one cell with it. A
// range of 201-234 leaves out the last two of the island's IDs, 235 and 236.
TEST_F(WorldCli, CheckFindsWhatOnlyTheWorldShows) {
    struct Case {
        const char* name;
        std::string world;
        std::function<void()> maps; // changes to the two islands
        std::string out;
    };
    const std::string north = region_text("north", "north.map", "1-100", "0,0");
    // The linked region gets IDs 401-500 and place 20,0, clear of the other two, so nothing but
    // its range and its shared map is reported. Its path differs from north.map in every part, so
    // the match has to come from the file reached and not from the spelling.
    const Case cases[] = {
        {"a good world", north + region_text("south", "maps/south.map", "201-300", "0,10"), nullptr,
         ""},
        {"IDs outside the range", north + region_text("south", "maps/south.map", "201-234", "0,10"),
         nullptr,
         "south: (7, 8): location ID 235 is outside the region's range 201-234\n"
         "south: (8, 8): location ID 236 is outside the region's range 201-234\n"},
        {"overlapping ranges", north + region_text("south", "maps/south.map", "100-300", "0,10"),
         nullptr, "south: its ids 100-300 overlap those of north, 1-100\n"},
        {"overlapping places", north + region_text("south", "maps/south.map", "201-300", "9,9"),
         nullptr,
         "south: its place 9,9 (10 x 10 cells) overlaps that of north, 0,0 (10 x 10 cells)\n"},
        {
            "one map named by two regions, once through a link",
            north + region_text("south", "maps/south.map", "201-300", "0,10") +
                region_text("again", "maps/../link.map", "401-500", "20,0"),
            [this] { ASSERT_EQ(::symlink("north.map", path("link.map").c_str()), 0); },
            "again: (3, 3): location ID 1 is outside the region's range 401-500\n"
            "again: (4, 3): location ID 2 is outside the region's range 401-500\n",
        },
        {"a map's own finding, after its region",
         north + region_text("south", "maps/south.map", "201-300", "0,10"),
         [this] {
             // Cell (4, 3) held 202. A second 201 there is a duplicate within the map but still
             // inside 201-300, so no range finding comes with it.
             MapDocument map = island(201);
             cell(map, 4, 3).loc_id = 201;
             put_map("maps/south.map", map);
         },
         "south: (4, 3): duplicate location ID 201 (also at (3, 3))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes both islands anew, as an earlier case may have changed one. It has to come before
        // c.maps(), whose changes it would overwrite.
        two_regions();
        if (c.maps) {
            c.maps();
        }
        write_file(path("t.world"), c.world);
        const RunResult result = check("t.world");
        // This case is picked out by the start of its name, so renaming it sends it to the exact
        // comparison, which its shortened expected text cannot meet.
        if (std::string(c.name).starts_with("one map")) {
            // 36 lines of IDs outside the range, then the shared map.
            EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
            EXPECT_TRUE(result.out.ends_with("again: its map maps/../link.map is the map of "
                                             "north too\n"))
                << result.out;
        } else {
            EXPECT_EQ(result.out, c.out);
        }
        // Findings alone make the status 1; an empty expected output stands for a world with none
        // and so for 0.
        EXPECT_EQ(result.status, c.out.empty() ? 0 : 1) << result.err;
        // Cases that made no link pass here too: removing a file that is not there returns false
        // and throws nothing.
        std::filesystem::remove(path("link.map"));
    }
}

TEST_F(WorldCli, CheckAsJsonAndItsErrors) {
    two_regions();
    // The island uses 1 to 36, so a range ending at 35 leaves out one ID, 36, in the last walkable
    // cell (8, 8).
    write_file(path("t.world"), region_text("north", "north.map", "1-35", "0,0"));
    RunResult result = run({"world", "check", "t.world", "--json", "--tiles", tiles()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "{\"findings\": [{\"region\": \"north\", \"kind\": \"outside_range\", "
                          "\"col\": 8, \"row\": 8, \"message\": \"location ID 36 is outside the "
                          "region's range 1-35\"}]}\n");
    // A map that cannot be opened is an error and not a finding: status 2, with the region's name
    // and the reason on standard error.
    write_file(path("t.world"), region_text("north", "none.map", "1-35", "0,0"));
    result = check("t.world");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "zmap: region north: Cannot open file \"none.map\". No such file or "
                          "directory\n");
    write_file(path("t.world"), "[region north]\nmap = north.map\nids = 1-35\nat = 0;0\n");
    result = check("t.world");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "zmap: t.world:4: at '0;0' is no place COLUMN,ROW with each 0 to 1000000\n");
}

TEST_F(WorldCli, InfoGivesEachRegionAndTheTotals) {
    two_regions();
    const RunResult result = run({"world", "info", "z.world"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Each range holds 100 IDs and each island uses 36, which leaves 64; the first free ID is one
    // past the highest in use, 37 and 237. The totals are the sums: 36 + 36 = 72 locations and 64
    // + 64 = 128 IDs left.
    EXPECT_EQ(result.out, "world: Z\n"
                          "region north: north.map\n  name: Fixture\n  size: 10 x 10\n"
                          "  at: 0,0\n  ids: 1-100\n  in use: 36 (1 to 36)\n  first free: 37\n"
                          "  left: 64\n"
                          "region south: maps/south.map\n  name: Fixture\n  size: 10 x 10\n"
                          "  at: 0,10\n  ids: 201-300\n  in use: 36 (201 to 236)\n"
                          "  first free: 237\n  left: 64\n"
                          "total: 2 regions, 72 locations, 128 IDs left\n");
    const RunResult json = run({"world", "info", "z.world", "--json"});
    // Comparing the end alone checks that the totals close the JSON and agree with those of the
    // text form.
    EXPECT_TRUE(json.out.ends_with("\"region_count\": 2, \"locations\": 72, \"left\": 128}\n"))
        << json.out;
}

// world check and world info name the bytes after a region's map, as check and info do for a
// map, once each although check reads every map twice; the other world commands, as their
// commands for one map, read the map and say nothing.
TEST_F(WorldCli, BytesAfterARegionsMapAreNamedOnceByCheckAndInfoAlone) {
    two_regions();
    // The map itself stays whole and readable; the four letters added are the 4 bytes the note has
    // to count.
    write_file(path("maps/south.map"), read_file(path("maps/south.map")) + "tail");
    const std::string note = "zmap: maps/south.map: 4 bytes after the map are ignored\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"world", "check", "z.world", "--tiles", tiles()}, note},
        {{"world", "info", "z.world"}, note},
        {{"sql", "--world", "z.world", "-o", "world.sql"}, ""},
        {{"render", "--world", "z.world", "world.png", "--tiles", tiles()}, ""},
        {{"world", "tiled", "z.world", "tiled.world"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0);
        // The whole of standard error is compared, so a note given twice fails as surely as a
        // missing one. The status stays 0 in either case, as stray bytes are no finding.
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(WorldCli, SqlJoinsTheRegionsScriptsAndNeverWritesOverAnInput) {
    two_regions();
    RunResult result = run({"sql", "--world", "z.world", "-o", "world.sql"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The expected script is made from each map on its own, read back from disk, and joined in the
    // order of the world file, north first. Nothing may stand before, between or after the two.
    MapDocument north, south;
    load_map_file(north, path("north.map"));
    load_map_file(south, path("maps/south.map"));
    EXPECT_EQ(read_file(path("world.sql")), sql_script(north) + sql_script(south));
    // An output named - is standard output, and the script there must be the same text as in the
    // file.
    result = run({"sql", "--world", "z.world", "-o", "-"});
    EXPECT_EQ(result.out, sql_script(north) + sql_script(south));

    // The world file and each map, also through a hard link, are refused and stay.
    std::filesystem::create_hard_link(path("maps/south.map"), path("other.map"));
    // Taken before the attempts: other.map and maps/south.map are one file under two names, so a
    // write through the link would show up as a change in these bytes.
    const std::string south_bytes = read_file(path("maps/south.map"));
    for (const char* target : {"z.world", "other.map", "north.map"}) {
        SCOPED_TRACE(target);
        result = run({"sql", "--world", "z.world", "-o", target});
        EXPECT_EQ(result.status, 2);
        // The rest of the message depends on which input the target is, so only the common start
        // is compared.
        EXPECT_TRUE(result.err.starts_with("zmap: output " + std::string(target) + " is the "))
            << result.err;
    }
    EXPECT_EQ(read_file(path("maps/south.map")), south_bytes);
    // Render keeps its inputs from being overwritten as well, here a map that the command line
    // does not name as input but the world file does.
    result = run({"render", "--world", "z.world", "north.map", "--tiles", tiles()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "zmap: output north.map is the same file as input north.map: name another output\n");
    // Nor a picture of the tile set it draws with.
    result = run({"render", "--world", "z.world", tiles() + "/land/1.png", "--tiles", tiles()});
    EXPECT_EQ(result.status, 2);
    // The path of the tile set is part of this message, so the test looks for the fixed words
    // inside it.
    EXPECT_TRUE(result.err.find("is the same file as input") != std::string::npos) << result.err;
}

TEST_F(WorldCli, RenderPutsEachRegionsPictureAtItsPlaceOnWhite) {
    two_regions();
    MapDocument east = island(401);
    // A width of 12 makes the regions unequal in size. Placed at 11,3 the map covers columns 11 to
    // 22 and rows 3 to 12, which leaves column 10 empty between it and north.
    east.map_width = 12;
    put_map("east.map", east);
    write_file(path("z.world"),
               read_file(path("z.world")) + region_text("east", "east.map", "401-500", "11,3"));
    for (const std::vector<std::string>& overlays :
         {std::vector<std::string>{}, std::vector<std::string>{"--grid", "--id", "--desc"}}) {
        SCOPED_TRACE(overlays.size());
        // Takes the arguments by value, so adding the tile set and overlays leaves the caller's
        // list alone. World and single maps are drawn with the same options, without which their
        // pixels could not be compared.
        const auto render = [&](std::vector<std::string> args) {
            args.push_back("--tiles");
            args.push_back(tiles());
            args.insert(args.end(), overlays.begin(), overlays.end());
            const RunResult result = run(args);
            EXPECT_EQ(result.status, 0) << result.err;
        };
        render({"render", "--world", "z.world", "world.png"});
        const QImage world(QString::fromStdString(path("world.png")));
        // A cell is 52 pixels wide and high. East ends the world on the right, 11 + 12 = 23
        // columns, and south ends it below, 10 + 10 = 20 rows.
        ASSERT_EQ(world.size(), QSize(23 * 52, 20 * 52));
        QImage expected(world.size(), QImage::Format_RGB32);
        // Cells that no region covers, such as column 10, keep this white, so the comparison
        // checks the gaps along with the maps.
        expected.fill(Qt::white);
        for (const auto& [map, col, row] :
             {std::tuple{"north.map", 0, 0}, std::tuple{"maps/south.map", 0, 10},
              std::tuple{"east.map", 11, 3}}) {
            render({"render", map, "one.png"});
            const QImage one(QString::fromStdString(path("one.png")));
            for (int y = 0; y < one.height(); ++y) {
                for (int x = 0; x < one.width(); ++x) {
                    // The region's cell offset times 52 is its pixel offset: pixel (0, 0) of
                    // east.map lands at (572, 156). The places do not overlap, so the order of the
                    // three copies does not matter.
                    expected.setPixel(col * 52 + x, row * 52 + y, one.pixel(x, y));
                }
            }
        }
        // Both pictures are brought to one format, so the pixel values differ only where the
        // colours do.
        const QImage got = world.convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                differing += got.pixel(x, y) != expected.pixel(x, y);
            }
        }
        // Counting first gives one failure with the number of wrong pixels in place of one for
        // each of them.
        EXPECT_EQ(differing, 0);
        // A crop in the world's cells is that crop of the whole picture.
        render({"render", "--world", "z.world", "part.png", "--region", "9,2,14,12"});
        // The option counts cells from 1 and includes both corners: 9,2 to 14,12 is 6 columns and
        // 11 rows, starting after 8 columns and 1 row of the whole picture.
        const QImage part(QString::fromStdString(path("part.png")));
        EXPECT_EQ(part.convertToFormat(QImage::Format_RGB32),
                  got.copy(8 * 52, 1 * 52, 6 * 52, 11 * 52));
    }
}

TEST_F(WorldCli, RenderOfOneRegionScaledIsRenderOfItsMap) {
    two_regions();
    // With its only region at 0,0 the world is exactly as large as the map, so there is no offset
    // and no white margin to tell the two pictures apart.
    write_file(path("one.world"), region_text("north", "north.map", "1-100", "0,0"));
    for (const std::vector<std::string>& overlays :
         {std::vector<std::string>{}, std::vector<std::string>{"--pass", "--number"}}) {
        std::vector<std::string> world = {"render", "--world", "one.world", "w.png",
                                          "--size", "77",      "--tiles",   tiles()};
        std::vector<std::string> map = {"render", "north.map", "m.png", "--size",
                                        "77",     "--tiles",   tiles()};
        world.insert(world.end(), overlays.begin(), overlays.end());
        map.insert(map.end(), overlays.begin(), overlays.end());
        // Both runs must succeed before the pictures are compared, since two images that failed to
        // load would count as equal.
        ASSERT_EQ(run(world).status, 0);
        ASSERT_EQ(run(map).status, 0);
        EXPECT_EQ(QImage(QString::fromStdString(path("w.png"))),
                  QImage(QString::fromStdString(path("m.png"))));
    }
}

TEST_F(WorldCli, RenderRefusesWhatItCannotDraw) {
    two_regions();
    // At 5,5 south shares the 5 x 5 cells from 5,5 to 9,9 with north. The check command lists such
    // an overlap as a finding with status 1; render stops with status 2.
    write_file(path("t.world"), region_text("north", "north.map", "1-100", "0,0") +
                                    region_text("south", "maps/south.map", "201-300", "5,5"));
    RunResult result = run({"render", "--world", "t.world", "w.png", "--tiles", tiles()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "zmap: t.world: south: its place 5,5 (10 x 10 cells) overlaps that of "
                          "north, 0,0 (10 x 10 cells); one cell cannot show two maps\n");
    // Row 20 is the world's last, but column 11 is one past its 10 columns, so this crop reaches
    // outside on one side only.
    result = run({"render", "--world", "z.world", "w.png", "--region", "1,1,11,20"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "zmap: invalid --region '1,1,11,20': the world is 10 x 20 cells and "
                          "the last cell may not come before the first\n");
    // Neither refusal may leave a picture behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path("w.png")));
}
