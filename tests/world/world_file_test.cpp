/*
 * Pins down the text format of a world file: which forms are read, what they become, and the exact
 * message for each form refused. Most tests hand text straight to parse_world with the file name
 * z.world, which the messages repeat, and the folder w/, which is put before relative map paths.
 * Refusals arrive as exceptions, and two helpers turn them into strings so that a table of cases
 * can compare them. The last test goes through read_world_file and real files, where the folder
 * comes from the world file's own path.
 */
#include "world/world_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

constexpr char kTwoRegions[] = "[world]\n"
                               "name = Zandrel\n"
                               "\n"
                               "[region north]\n"
                               "map = north.map\n"
                               "ids = 1-10000\n"
                               "at = 0,0\n"
                               "\n"
                               "[region south]\n"
                               "map = maps/south.map\n"
                               "ids = 20001-30000\n"
                               "at = 0,100\n";

// Gives the message of the refusal, or "(accepted)" when the text parses, so a form wrongly let
// through shows up as a plain mismatch. Other exception types are not caught and fail the test.
std::string refusal_of(const std::string& text) {
    try {
        parse_world(text, "z.world", "w/");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(accepted)";
}

// The same for a file on disk, whose refusals also include those of opening it.
std::string refusal_of_file(const std::string& path) {
    try {
        read_world_file(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

TEST(WorldFile, ReadsTheRegionsInTheFilesOrder) {
    const World world = parse_world(kTwoRegions, "z.world", "w/");
    EXPECT_EQ(world.name, "Zandrel");
    ASSERT_EQ(world.regions.size(), 2u);
    // A region keeps its map twice, as written and with the folder in front, and ends with the
    // line of its header.
    EXPECT_EQ(world.regions[0],
              (WorldRegion{"north", "north.map", "w/north.map", {1, 10000}, 0, 0, 4}));
    EXPECT_EQ(
        world.regions[1],
        (WorldRegion{"south", "maps/south.map", "w/maps/south.map", {20001, 30000}, 0, 100, 9}));
    // The result points into world.regions, so it is of use only as long as that world is there
    // and its regions are not moved. Names are matched by exact case, unlike section kinds and
    // keys.
    EXPECT_EQ(find_region(world, "south"), &world.regions[1]);
    EXPECT_EQ(find_region(world, "South"), nullptr);
}

TEST(WorldFile, AcceptsTheFormsAnIniFileMayTake) {
    struct Case {
        const char* name;
        const char* text;
        WorldRegion region;
    };
    const Case cases[] = {
        {"no [world], comments, CR LF, tabs, any case of kinds and keys",
         "; the north\r\n# and more\r\n[ REGION \tn-1 ]\r\n  MAP\t=  a b.map  \r\nIds=5-5\r\n"
         "At=7,0",
         {"n-1", "a b.map", "w/a b.map", {5, 5}, 7, 0, 3}},
        {"a byte-order mark, an absolute map, the largest range and place",
         "\xEF\xBB\xBF[region x]\nmap=/m/x.map\nids=1-2147483647\nat=1000000,1000000\n",
         {"x", "/m/x.map", "/m/x.map", {1, 2147483647}, 1000000, 1000000, 1}},
        {"a name in UTF-8 and a map path with ';'",
         "[region \xD1\x81\xD0\xB5\xD0\xB2\xD0\xB5\xD1\x80]\nmap = a;b.map\nids = 3-9\nat = 0,1\n",
         {"\xD1\x81\xD0\xB5\xD0\xB2\xD0\xB5\xD1\x80", "a;b.map", "w/a;b.map", {3, 9}, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const World world = parse_world(c.text, "z.world", "w/");
        // None of these texts has a [world] section, which may be left out; the name is then
        // empty.
        EXPECT_EQ(world.name, "");
        ASSERT_EQ(world.regions.size(), 1u);
        EXPECT_EQ(world.regions[0], c.region);
    }
}

TEST(WorldFile, RefusesEveryOtherFormWithFileAndLine) {
    const std::string region = "[region a]\nmap = a.map\nids = 1-9\nat = 0,0\n";
    struct Case {
        std::string text;
        std::string message;
    };
    // A missing key is reported at the header of its section, as there is no line of its own to
    // name. Repeats are found whatever their case, IDS after ids, and name the first line too. The
    // control character's literal is split in two because the b after \x01 would otherwise be read
    // as another hex digit.
    const Case cases[] = {
        {"", "z.world: the world has no region: each is a section [region NAME] with map, ids "
             "and at"},
        {"[world]\nname = W\n", "z.world: the world has no region: each is a section [region "
                                "NAME] with map, ids and at"},
        {"name = W\n" + region, "z.world:1: 'name' is outside every section"},
        {region + "[regions b]\n",
         "z.world:5: unknown section [regions b]: a world file has [world] and [region NAME]"},
        {region + "[world w]\n",
         "z.world:5: unknown section [world w]: a world file has [world] and [region NAME]"},
        {region + "[region]\n", "z.world:5: [region] needs a name: [region NAME]"},
        {region + "[region a b]\n",
         "z.world:5: region name 'a b' is not one word: no blanks, brackets or control "
         "characters"},
        {region + "[region a]\n", "z.world:5: region 'a' is repeated (first at line 1)"},
        {"[world]\n" + region + "[World]\n", "z.world:6: [world] is repeated (first at line 1)"},
        {region + "[region b\n", "z.world:5: a section header must end with ']'"},
        {region + "just words\n",
         "z.world:5: 'just words' is no line of a world file: [section], key = value, or a "
         "comment after ; or #"},
        {"[world]\nnames = W\n", "z.world:2: unknown key 'names' in [world]: its key is name"},
        {region + "tiles = 3\n",
         "z.world:5: unknown key 'tiles' in [region a]: its keys are map, ids and at"},
        {region + "IDS = 1-9\n", "z.world:5: key 'ids' is repeated in [region a] (first at line "
                                 "3)"},
        {"[region a]\nmap =\n", "z.world:2: map names no file"},
        {"[region a]\nmap = a.map\nids = 1-9\n", "z.world:1: [region a] has no key 'at'"},
        {"[region a]\nat = 0,0\nids = 1-9\n[region b]\n", "z.world:1: [region a] has no key 'map'"},
        {"[region a]\nmap = a.map\nat = 0,0\n", "z.world:1: [region a] has no key 'ids'"},
        {"[world]\nname = a\x01"
         "b\n",
         "z.world:2: a control character; a world file is text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal_of(c.text), c.message);
    }
}

TEST(WorldFile, RangesAndPlacesOfAnyOtherFormAreRefused) {
    const std::string head = "[region a]\nmap = a.map\n";
    // Digits, one hyphen and digits are the whole form: no blanks, sign or hex. 5-4 runs
    // backwards, 0-5 starts below 1, and 2147483648 is one more than a 32-bit signed integer
    // holds.
    for (const char* ids : {"0-5", "5-4", "1", "-5", "1-", "1 - 5", "+1-5", "1-2147483648",
                            "1-99999999999", "0x1-5", "1-5-7", ""}) {
        SCOPED_TRACE(ids);
        EXPECT_EQ(refusal_of(head + "ids = " + ids + "\nat = 0,0\n"),
                  "z.world:3: ids '" + std::string(ids) +
                      "' is no range FIRST-LAST with 1 <= FIRST <= LAST <= 2147483647");
    }
    // Each number may reach 1000000, so 1000001 is the first too large. Blanks after the comma and
    // exponents are refused as well.
    for (const char* at : {"-1,0", "0", "0,", ",0", "1,2,3", "0, 1", "1000001,0", "0,1e3", ""}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(refusal_of(head + "ids = 1-5\nat = " + at + "\n"),
                  "z.world:4: at '" + std::string(at) +
                      "' is no place COLUMN,ROW with each 0 to 1000000");
    }
}

TEST(WorldFile, IdRangeTextReadsBack) {
    EXPECT_EQ(parse_id_range("20001-30000"), (IdRange{20001, 30000}));
    EXPECT_EQ(id_range_text({20001, 30000}), "20001-30000");
    // Ranges include both ends: 1-10 and 10-20 share the ID 10, while 1-10 and 11-20 are
    // neighbours.
    EXPECT_TRUE((IdRange{1, 10}).overlaps({10, 20}));
    EXPECT_FALSE((IdRange{1, 10}).overlaps({11, 20}));
    // The size is LAST - FIRST + 1. As FIRST is at least 1, the largest range still has a size
    // that fits 32 signed bits.
    EXPECT_EQ((IdRange{1, 2147483647}).size(), 2147483647);
}

TEST(WorldFile, ReadFromDiskTakesMapsFromTheWorldFilesFolder) {
    test_support::TempDir dir;
    const std::string path = dir.path() + "/sub/z.world";
    std::filesystem::create_directories(dir.path() + "/sub");
    test_support::write_file(path, kTwoRegions);
    const World world = read_world_file(path);
    // No map was written here, so reading a world file works out the paths of its maps without
    // opening them.
    EXPECT_EQ(world.regions[1].map_path, dir.path() + "/sub/maps/south.map");
    EXPECT_EQ(refusal_of_file(dir.path() + "/none.world"),
              "Cannot open file \"" + dir.path() + "/none.world\". No such file or directory");
    // A directory can exist and still not be read as a world file; the reason given differs from
    // that for a missing file.
    EXPECT_EQ(refusal_of_file(dir.path()),
              "Cannot open file \"" + dir.path() + "\". Is a directory");
}
