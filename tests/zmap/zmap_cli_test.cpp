// The zmap program run as a user runs it: each command's main path and its errors, checked on
// exit status, output and the bytes of the files it writes or must leave alone.

#include "files/map_file.h"
#include "files/sql_script.h"
#include "model/codec.h"
#include "model/map_ops.h"
#include "model/templates.h"

#include "support/fault_support.h"
#include "support/tile_set_writer.h"
#include "support/zmap_fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

using namespace zmap_test;

namespace {

// Success when the 52 x 52 cell (col, row) of `picture` shows `tile` pixel for pixel.
testing::AssertionResult cell_shows(const QImage& picture, int col, int row, const QImage& tile) {
    // Columns and rows count from 1, so cell (3, 3) starts at pixel (104, 104). The loops read
    // outside a picture that is too small, which is why the tests check the picture's size before
    // calling this.
    for (int y = 0; y < 52; ++y) {
        for (int x = 0; x < 52; ++x) {
            const QRgb got = picture.pixel((col - 1) * 52 + x, (row - 1) * 52 + y);
            // Alpha is forced to 255 on both sides, so only red, green and blue decide. A picture
            // saved without an alpha channel still matches a tile that has one.
            if (qRgb(qRed(got), qGreen(got), qBlue(got)) != (tile.pixel(x, y) | 0xFF000000u)) {
                return testing::AssertionFailure()
                       << "cell (" << col << ", " << row << ") differs at (" << x << ", " << y
                       << "): " << std::hex << got << " instead of " << tile.pixel(x, y);
            }
        }
    }
    // Reached only when all 2,704 pixels agree; the first one that differs ends the comparison and
    // is the one named in the failure text.
    return testing::AssertionSuccess();
}

// Reads the expected tile straight from the tile set with Qt, independently of the program under
// test. QImage reports no error for a file it cannot load: the result is a null image.
QImage tile_picture(const std::string& tile_dir, int n) {
    return QImage(QString::fromStdString(tile_dir + "/land/" + std::to_string(n) + ".png"));
}

using ZmapCli = ZmapProgramTest;

// Turns the bytes of a written file back into a document, so that tests can compare whole maps or
// single cells instead of offsets in the file.
MapDocument decoded(const std::string& bytes) {
    MapDocument map;
    decode_map_file(bytes, "test", map);
    return map;
}

} // namespace

// The whole-file comparison goes through EXPECT_TRUE because EXPECT_EQ would print both maps,
// 650,041 bytes each, when they differ.
TEST_F(ZmapCli, NewWritesTheStartupMapByteForByte) {
    const RunResult r = run({"new", "a.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(read_file(path("a.map")) == encode_map_file(startup_map()));
}

TEST_F(ZmapCli, NewWithNameSizeAndStart) {
    // The numbers are written in unusual but accepted forms: a leading blank in " 12", and "$f",
    // hexadecimal for 15, joined to its option with '='. The expected map below is built from
    // plain "12" and "15", so equality shows that both forms were understood.
    const RunResult r = run({"new", "b.map", "--name", "Карта севера", "--width", " 12",
                             "--height=$f", "--start", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    MapDocument expected = startup_map();
    ASSERT_EQ(create_new_map(expected, utf8_to_cp1251("Карта севера"), "12", "15", "0"),
              std::nullopt);
    const MapDocument got = decoded(read_file(path("b.map")));
    EXPECT_EQ(got, expected);
    // The name is given in UTF-8 and stored in Windows-1251, one byte a character: 12 bytes here
    // instead of 23. Spelling the bytes out checks the conversion without relying on
    // utf8_to_cp1251, which built the expected map.
    EXPECT_EQ(got.map_name.view(), "\xCA\xE0\xF0\xF2\xE0 \xF1\xE5\xE2\xE5\xF0\xE0");
    EXPECT_EQ(cell(got, 3, 3).loc_id, 0); // numbering from 0: no range test
}

TEST_F(ZmapCli, NewRefusesAsTheDialogDoesAndWritesNothing) {
    struct Case {
        std::vector<std::string> options;
        std::string error;
    };
    // The values sit on the edges of the range: 9 and 101 are refused, and 0x65 is 101 in
    // hexadecimal. Where both sizes are bad, the width is reported first. A trailing blank is
    // refused although a leading one is accepted, and 99999999999 does not fit a 32-bit integer.
    const std::vector<Case> cases = {
        {{"--width", "9"}, "Error! Map's width must be more than 9!"},
        {{"--width", "-5"}, "Error! Map's width must be more than 9!"},
        {{"--width", "101"}, "Error! Map's width must be less than 101!"},
        {{"--width", "", "--height", ""}, "Error! Вы не ввели ширину карты!"},
        {{"--height", ""}, "Error! Вы не ввели высоту карты!"},
        {{"--height", "9"}, "Error! Map's height must be more than 9!"},
        {{"--height", "0x65"}, "Error! Map's height must be less than 101!"},
        {{"--width", "abc", "--height", "x"}, "'abc' is not a valid integer value"},
        {{"--width", "12 "}, "'12 ' is not a valid integer value"},
        {{"--height", "99999999999"}, "'99999999999' is not a valid integer value"},
        {{"--start", ""}, "'' is not a valid integer value"},
    };
    // The target exists and --force is not given, yet each case expects the message about its
    // option. This pins the order: the options are judged before the program looks at whether the
    // target exists.
    write_file(path("old.map"), "old bytes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = {"new", "old.map"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + c.error + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(path("old.map")), "old bytes");
    }
}

TEST_F(ZmapCli, NewRefusesANameTheMapCannotKeepAndWritesNothing) {
    // The tail shared by the three cases whose name would form a path; the program puts the
    // option's name in front of it.
    const std::string script_rule =
        "may not contain '/', '\\', ':' or a NUL byte: the map's SQL script is named after it";
    // Lengths are judged after conversion, so 33 is the first length refused. For a character that
    // Windows-1251 lacks, the message names the first one, U+65E5 for the two-character name. The
    // stray byte FF is not valid UTF-8 and is reported as the replacement character U+FFFD.
    const struct {
        std::string name;
        std::string error;
    } cases[] = {
        {std::string(33, 'n'), "--name is 33 bytes long in Windows-1251, more than 32"},
        {std::string(34, 'n'), "--name is 34 bytes long in Windows-1251, more than 32"},
        {"ÄÄÄ", "--name holds U+00C4, a character that Windows-1251 lacks"},
        {"日本", "--name holds U+65E5, a character that Windows-1251 lacks"},
        {"Север\xFF", "--name holds U+FFFD, a character that Windows-1251 lacks"},
        // The script "<name>.txt" would go elsewhere, or could not be written at all.
        {"../escape", "--name " + script_rule},
        {"north\\coast", "--name " + script_rule},
        {"C:north", "--name " + script_rule},
    };
    // No case may leave w.map behind. The run after the loop depends on that too: it creates w.map
    // without --force and would be refused if the file existed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run({"new", "w.map", "--name", c.name});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + c.error + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(file_exists(path("w.map")));
    }
    // 32 bytes in Windows-1251 are kept whole, though their UTF-8 is 64 bytes long.
    std::string cyrillic;
    for (int i = 0; i < 32; ++i) {
        cyrillic += "Ж";
    }
    RunResult r = run({"new", "w.map", "--name", cyrillic});
    ASSERT_EQ(r.status, 0) << r.err;
    // C6 is the Windows-1251 code of the letter, so 32 of them fill the name to its limit with
    // nothing cut off.
    EXPECT_EQ(decoded(read_file(path("w.map"))).map_name.view(), std::string(32, '\xC6'));
    // An empty name, which the editor allows too, is kept with a word on its script's name.
    r = run({"new", "empty.map", "--name", ""});
    ASSERT_EQ(r.status, 0) << r.err;
    // An empty name is a note and not an error: the text goes to standard error, but the status
    // stays 0 and the map is written.
    EXPECT_EQ(r.err, "zmap: note: --name is empty: the map's SQL script will be \".txt\", a "
                     "hidden file\n");
    EXPECT_EQ(decoded(read_file(path("empty.map"))).map_name.view(), "");
}

TEST_F(ZmapCli, NewRefusesAnExistingTargetUnlessForced) {
    write_file(path("keep.map"), "old bytes");
    // A dangling link looks absent to an existence test that follows links. Treating it as free
    // would let the write go through the link and create nowhere.map, so the link itself has to
    // count as an existing target.
    ASSERT_EQ(symlink("nowhere.map", path("dangling.map").c_str()), 0);
    for (const char* target : {"keep.map", "dangling.map"}) {
        SCOPED_TRACE(target);
        const RunResult r = run({"new", target});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + std::string(target) + " exists; --force replaces it\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read_file(path("keep.map")), "old bytes");
    EXPECT_FALSE(file_exists(path("nowhere.map")));

    // --force is given after the target and before another option, and the new name read back
    // proves that the old bytes were really replaced.
    const RunResult r = run({"new", "keep.map", "--force", "--name", "Fresh"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decoded(read_file(path("keep.map"))).map_name.view(), "Fresh");
}

TEST_F(ZmapCli, BytesAfterTheMapAreNamedByInfoCheckAndTheInPlaceCommands) {
    const std::string startup = encode_map_file(startup_map());
    write_file(path("exact.map"), startup);
    // MAP stands for the map the command reads; the commands that change a map change it.
    const std::vector<std::vector<std::string>> commands = {
        {"info", "MAP"},
        {"check", "MAP", "--tiles", tiles()},
        {"number", "MAP"},
        {"template", "MAP", "desert"},
        {"resize", "MAP", "--width", "12"},
        {"rename", "MAP", "North"},
        {"copy", "exact.map", "MAP", "--region", "1,1,2,2"},
        {"merge", "exact.map", "MAP", "exact.map"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        // Only arguments that are exactly "MAP" are replaced, wherever they stand. This matters
        // because the map is the first argument of most of these commands but the second of copy
        // and merge.
        const auto with_map = [&](const std::string& name) {
            std::vector<std::string> args = command;
            std::replace(args.begin(), args.end(), std::string("MAP"), name);
            return args;
        };
        // Both files are written afresh for each command, since most commands change the map they
        // are given and the next one must start from the startup map again.
        write_file(path("copy.map"), startup);
        // The control run: the same command on a map of the exact length must say nothing, so the
        // note below can come only from the five extra bytes.
        RunResult r = run(with_map("copy.map"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        write_file(path("long.map"), startup + "12345");
        r = run(with_map("long.map"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "zmap: long.map: 5 bytes after the map are ignored\n");
        // long.map starts at 650,046 bytes. After a command that changes it, the file must be back
        // to 650,041, so the extra bytes are dropped and not carried over. info and check write no
        // map, so their file keeps its length.
        if (command[0] != "info" && command[0] != "check") {
            // The commands that change the map write the map alone back.
            EXPECT_EQ(read_file(path("long.map")).size(), kMapFileSize);
        }
    }
}

// The commands that read a map to write something else, and copy for its FROM.map, read the
// map as the editor reads it and say nothing of the bytes after it.
TEST_F(ZmapCli, BytesAfterTheMapPassUnnamedWhereTheMapIsOnlyASource) {
    // The same five extra bytes that the previous test expects to be named. Here long.map is only
    // read, and even copy stays silent because the long map is its source and not its target.
    write_file(path("long.map"), encode_map_file(startup_map()) + "12345");
    put_map("to.map", startup_map());
    const std::vector<std::vector<std::string>> commands = {
        {"sql", "long.map", "-o", "long.sql"},
        {"dump", "long.map"},
        {"render", "long.map", "long.png", "--tiles", tiles()},
        {"tmx", "export", "long.map", "long.tmx", "--tiles", tiles()},
        {"copy", "long.map", "to.map", "--region", "1,1,2,2"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        const RunResult r = run(command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ZmapCli, TemplateInPlaceKeepsIds) {
    MapDocument map = startup_map();
    // A width of 14 makes the map differ from the startup map, so a command that rebuilt the map
    // at the default size would be noticed.
    map.map_width = 14;
    create_map_desert(map);
    put_map("a.map", map);
    for (const auto& [word, terrain] : {std::pair{"sea", Terrain::Sea},
                                        {"ice", Terrain::Ice},
                                        {"herbage", Terrain::Herbage},
                                        {"desert", Terrain::Desert}}) {
        SCOPED_TRACE(word);
        const RunResult r = run({"template", "a.map", word});
        ASSERT_EQ(r.status, 0) << r.err;
        // The expected map gets the same change in memory that the program makes in the file, and
        // neither is reset between passes. Each template is therefore laid over the result of the
        // one before, and ids lost in any pass would show.
        template_command(map, terrain);
        EXPECT_EQ(decoded(read_file(path("a.map"))), map);
    }
    // Taken after the four templates, so the refused word is checked against a map that has
    // already been changed, byte for byte.
    const std::string before = read_file(path("a.map"));
    const RunResult r = run({"template", "a.map", "lava"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zmap: unknown template 'lava': choose sea, desert, herbage or ice\n");
    EXPECT_EQ(read_file(path("a.map")), before);
}

TEST_F(ZmapCli, NumberInPlaceAndItsRefusals) {
    put_map("a.map", startup_map());
    RunResult r = run({"number", "a.map", "--start", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    MapDocument expected = startup_map();
    ASSERT_EQ(calc_click(expected, "100"), std::nullopt);
    EXPECT_EQ(decoded(read_file(path("a.map"))), expected);

    const std::string before = read_file(path("a.map"));
    // Zero is refused here, although new accepts --start 0: numbering an existing map has a lower
    // limit of 1, while creating one has no such test. Each refusal must also leave the file's
    // bytes as they were.
    for (const auto& [start, error] :
         {std::pair<std::string, std::string>{"0", "ID tiles must be more than 0!"},
          {"-5", "ID tiles must be more than 0!"},
          {"abc", "'abc' is not a valid integer value"}}) {
        SCOPED_TRACE(start);
        r = run({"number", "a.map", "--start", start});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + error + "\n");
        EXPECT_EQ(read_file(path("a.map")), before);
    }
    r = run({"number", "a.map"}); // from 1 again
    ASSERT_EQ(r.status, 0) << r.err;
    // Equality with the untouched startup map shows two things: that map is numbered from 1, and
    // renumbering from 100 and back loses nothing else.
    EXPECT_EQ(decoded(read_file(path("a.map"))), startup_map());
}

TEST_F(ZmapCli, SqlIsTheEditorsExport) {
    MapDocument map = startup_map();
    // An apostrophe and a backslash are the characters that an SQL string literal may have to
    // escape, so a plain description would not exercise that part of the export.
    desc(map, 4, 4).assign("It's a \\ test");
    put_map("a.map", map);
    // The expected text comes from the library function and not from a literal. This test
    // therefore checks that the program delivers the script unchanged, not that the SQL itself is
    // right.
    const std::string script = sql_script(map);
    ASSERT_FALSE(script.empty());

    RunResult r = run({"sql", "a.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without -o the script is named after the map, "Untitled" plus ".txt", and not after the file
    // a.map.
    EXPECT_EQ(read_file(path("Untitled.txt")), script);

    r = run({"sql", "a.map", "-o", "out.sql"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(path("out.sql")), script);

    // A dash sends the script to standard output. Nothing may go to standard error beside it, and
    // EXPECT_TRUE again keeps a failure from printing the whole script twice.
    r = run({"sql", "a.map", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == script);
    EXPECT_EQ(r.err, "");
}

TEST_F(ZmapCli, SqlRefusesANameThatIsAPath) {
    MapDocument map = startup_map();
    // The name is set in the document directly because new refuses a name with '/'. A map file
    // from elsewhere can still hold one, and sql must then refuse it by itself.
    map.map_name.assign("maps/north");
    put_map("a.map", map);
    const RunResult r = run({"sql", "a.map"});
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 can match only at the start, so this is a prefix test. It fixes the
    // message up to the file name and leaves the reason after it open.
    EXPECT_EQ(r.err.rfind("zmap: Cannot create file \"maps/north.txt\". ", 0), 0u) << r.err;
    EXPECT_FALSE(file_exists(path("maps")));
}

TEST_F(ZmapCli, InfoTextAndJson) {
    put_map("a.map", startup_map());
    RunResult r = run({"info", "a.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The counts add up: 36 locations and 64 water cells make the 100 cells of a 10 x 10 map. Only
    // the beginning of the output is compared, since the list of tiles goes on after tile 1.
    const std::string head = "name: Untitled\nsize: 10 x 10\nlocations: 36\nwater cells: 64\n"
                             "impassable cells: 64\ntiles used: 18\n  tile 1: 4 cells\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    r = run({"info", "a.map", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json_head = "{\"name\": \"Untitled\", \"width\": 10, \"height\": 10, ";
    EXPECT_EQ(r.out.substr(0, json_head.size()), json_head);
    EXPECT_NE(r.out.find("{\"tile\": 49, \"cells\": 64}"), std::string::npos);
}

TEST_F(ZmapCli, CheckFindsNothingOnTheStartupMap) {
    put_map("a.map", startup_map());
    const RunResult r = run({"check", "a.map", "--tiles", tiles()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
}

TEST_F(ZmapCli, CheckFindsEveryKind) {
    // Each change plants one kind of finding in a cell of its own. The expected lines come grouped
    // by kind and not by position, so (1, 1) is near the end. The main area is given as 34 cells,
    // two fewer than the island's 36. The passable water at (1, 1) is cut off as well, but only
    // location 77 is called unreachable.
    MapDocument map = startup_map();
    cell(map, 8, 8).loc_id = 1;              // the ID of (3, 3)
    cell(map, 5, 5).loc_id = 0;              // land without an ID
    cell(map, 6, 5).land_tile = 60;          // beyond the tile set's 55
    cell(map, 6, 6).passable = 2;            // neither 0 nor 1
    cell(map, 1, 1).passable = 1;            // passable water
    cell(map, 10, 10) = make_cell(77, 1, 1); // off the island
    put_map("a.map", map);
    const RunResult r = run({"check", "a.map", "--tiles", tiles()});
    // Status 1 means that the check ran and found something, 0 that it found nothing; 2 is kept
    // for errors such as an unusable tile set.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "(8, 8): duplicate location ID 1 (also at (3, 3))\n"
                     "(5, 5): tile 1 without a location ID (ID 0): not exported\n"
                     "(6, 5): tile 60 has no picture in the catalogue\n"
                     "(6, 6): passable byte 2 (neither 0 nor 1)\n"
                     "(1, 1): water (tile 49) marked passable\n"
                     "(10, 10): location 77 unreachable: outside the main passable area of 34 "
                     "cells\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ZmapCli, CheckNeedsAUsableTileSet) {
    put_map("a.map", startup_map());
    std::filesystem::create_directory(path("few"));
    write_file(path("few/config.ini"), "[gfx]\ntiles=9\n");
    const RunResult r = run({"check", "a.map", "--tiles", path("few")});
    // A tile set that cannot be used is an error and not a finding, hence 2 instead of 1. The
    // message shows the directory with a slash added to what was given.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zmap: tile set \"" + path("few") + "/\": Scrollbar property out of range\n");
    EXPECT_EQ(r.out, "");
}

// A tile picture that is a named pipe or a broken PNG: render and check read the tile set
// through the editor's one loader, fail at once with its message in one line, and nothing of
// the PNG library's own reports reaches standard error. The broken picture keeps its chunks
// whole, so the decoder itself meets the damage.
TEST_F(ZmapCli, RenderAndCheckRefuseABrokenTileAtOnce) {
    put_map("a.map", startup_map());
    const std::string set = path("set");
    // The tile set is copied because a tile is about to be replaced, and the original is still
    // needed intact.
    std::filesystem::copy(tiles(), set, std::filesystem::copy_options::recursive);
    const std::string tile = set + "/land/5.png";
    std::string broken = read_file(tile);
    const auto idat = broken.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The position found is that of the four letters of the chunk type. Adding 6 steps over them
    // and over the two-byte zlib header, so the 34 changed bytes lie in the compressed data, while
    // the chunk's length and type stay readable.
    for (std::size_t k = idat + 6; k < idat + 40; ++k) {
        broken[k] = static_cast<char>(broken[k] ^ 0x5a);
    }
    const struct {
        const char* name;
        // A function and not a string, because a named pipe has to be made and not written.
        // ASSERT_EQ works inside it because the lambda returns void, but a failure there leaves
        // only the lambda and not the test.
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(tile.c_str(), 0644), 0); },
         "Cannot open file \"land/5.png\". Not a regular file"},
        {"broken PNG", [&] { write_file(tile, broken); }, "Invalid PNG image \"land/5.png\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old tile has to go first: mkfifo fails on a name that exists, and in the second case
        // opening the pipe of the first for writing would wait for a reader that never comes.
        std::filesystem::remove(tile);
        c.make();
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"check", "a.map", "--tiles", set},
              std::vector<std::string>{"render", "a.map", "out.png", "--tiles", set}}) {
            SCOPED_TRACE(args[0]);
            // Opening a pipe that nobody writes to would block, so the named pipe case gets its
            // answer only if the file's type is looked at before the data is read.
            const RunResult r = run(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "zmap: tile set \"" + set + "/\": " + c.reason + "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(file_exists(path("out.png")));
        }
    }
}

TEST_F(ZmapCli, RenderShowsEachCellsTile) {
    put_map("a.map", startup_map());
    const RunResult r = run({"render", "a.map", "out.png", "--tiles", tiles()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const QImage picture(QString::fromStdString(path("out.png")));
    // 10 cells of 52 pixels make 520. A wrong size must stop the test here, before cell_shows
    // reads pixels that are not there.
    ASSERT_EQ(picture.size(), QSize(520, 520));
    EXPECT_TRUE(cell_shows(picture, 3, 3, tile_picture(tiles(), 45)));
    EXPECT_TRUE(cell_shows(picture, 1, 1, tile_picture(tiles(), 49)));
    EXPECT_TRUE(cell_shows(picture, 7, 4, tile_picture(tiles(), 9)));
}

TEST_F(ZmapCli, RenderPiecesClampedViewsWithOverlaysAndRelativePaths) {
    // 12 x 15: the last views are composed at scroll positions 2 and 5.
    ASSERT_EQ(run({"new", "b.map", "--width", "12", "--height", "15"}).status, 0);
    // The link gives the tile set a short name in the test's directory, so the map, the picture
    // and the tiles are all given as relative paths in one run.
    std::filesystem::create_directory_symlink(tiles(), path("tiles"));
    std::filesystem::create_directory(path("pictures"));
    const RunResult r =
        run({"render", "b.map", "pictures/b.png", "--tiles", "tiles", "--grid", "--pass", "--id"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage picture(QString::fromStdString(path("pictures/b.png")));
    ASSERT_EQ(picture.size(), QSize(12 * 52, 15 * 52));

    // Takes a cell counted from 1 and an offset inside it, and drops alpha so that the result
    // compares with plain RRGGBB numbers. For example, at(12, 15, 51, 30) reads pixel (623, 758),
    // in the last column of a picture 624 pixels wide.
    const auto at = [&](int col, int row, int x, int y) {
        return picture.pixel((col - 1) * 52 + x, (row - 1) * 52 + y) & 0xFFFFFFu;
    };
    const QImage water = tile_picture(tiles(), 49);
    // The cells are spread over the pieces the picture is put together from: the first and the
    // last cell, one beyond column 10 and one beyond row 10. A piece pasted at the wrong offset
    // would spoil at least one of them.
    for (const auto& [col, row] : {std::pair{12, 15}, {1, 1}, {11, 2}, {2, 14}}) {
        SCOPED_TRACE(testing::Message() << "water (" << col << ", " << row << ")");
        EXPECT_EQ(at(col, row, 0, 30), 0xFFFF00u);  // the grid frame, left edge
        EXPECT_EQ(at(col, row, 51, 30), 0xFFFF00u); // right edge
        EXPECT_EQ(at(col, row, 2, 2), 0xFF0000u);   // x + y = 4: the impassable mark
        // A point that none of the overlays covers, so the tile must show through unchanged.
        EXPECT_EQ(at(col, row, 20, 20), water.pixel(20, 20) & 0xFFFFFFu);
        EXPECT_EQ(at(col, row, 5, 3), 0xFFFFFFu); // the ID "0" on its white box
    }
    const QImage coast = tile_picture(tiles(), 51);            // the right coast at column 10
    EXPECT_EQ(at(10, 9, 2, 2), coast.pixel(2, 2) & 0xFFFFFFu); // passable: no mark
    EXPECT_EQ(at(10, 9, 30, 30), coast.pixel(30, 30) & 0xFFFFFFu);
}

TEST_F(ZmapCli, RenderWithTheShippedTileSet) {
    // The run below has no --tiles, so the program has to find its default tile set by itself; the
    // expected tile is read from the directory that the build defines.
    const std::string shipped = MAPEDITOR_TILE_DIR;
    put_map("a.map", startup_map());
    const RunResult r = run({"render", "a.map", "out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage picture(QString::fromStdString(path("out.png")));
    ASSERT_EQ(picture.size(), QSize(520, 520));
    EXPECT_TRUE(cell_shows(picture, 3, 3, tile_picture(shipped, 45)));
}

TEST_F(ZmapCli, RenderFailsWithoutTileSetAndLeavesTheTarget) {
    put_map("a.map", startup_map());
    write_file(path("out.png"), "old picture");
    const RunResult r = run({"render", "a.map", "out.png", "--tiles", "nowhere"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zmap: tile set \"nowhere/\": No such file or directory\n");
    // The tile set fails before anything is written, so an existing picture survives the failed
    // run.
    EXPECT_EQ(read_file(path("out.png")), "old picture");
}

TEST_F(ZmapCli, RenderRefusesBadPictureOptionsAndWritesNothing) {
    put_map("a.map", startup_map());
    write_file(path("old.png"), "old picture");
    // The first four cases can be judged from the options alone. The last one is well formed and
    // fails only against the map: column 11 is beyond its 10 columns, which is why its message has
    // a different form.
    const struct {
        std::vector<std::string> options;
        const char* error;
    } cases[] = {
        {{"--scale", "0"},
         "invalid value '0' for option '--scale': a number above 0 and at most 1"},
        {{"--size", "abc"},
         "invalid value 'abc' for option '--size': a whole number of pixels, at least 1"},
        {{"--scale", "0.5", "--size", "100"},
         "options '--scale' and '--size' cannot be used together"},
        {{"--region", "4,4,2,2"},
         "invalid value '4,4,2,2' for option '--region': the last "
         "column and row may not come before the first"},
        {{"--region", "1,1,11,10"}, "region 1,1,11,10 lies outside the used area of 10 x 10 cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Each case runs against a target that is absent and one that exists: the first must not
        // appear and the second must keep its bytes.
        for (const char* out : {"new.png", "old.png"}) {
            std::vector<std::string> args = {"render", "a.map", out, "--tiles", tiles()};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const RunResult r = run(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, std::string("zmap: ") + c.error + "\n");
            EXPECT_EQ(r.out, "");
        }
        EXPECT_FALSE(file_exists(path("new.png")));
        EXPECT_EQ(read_file(path("old.png")), "old picture");
    }
}

TEST_F(ZmapCli, RenderOntoAFullDiskReportsItAndKeepsTheOldFile) {
    // Mounting needs rights that not every system grants. The helper then returns the reason, and
    // the test is skipped instead of failing.
    if (const auto why = fault_test::enter_private_mounts()) {
        GTEST_SKIP() << *why;
    }
    MapDocument map = startup_map();
    // The largest map allowed gives a picture of 5,200 x 5,200 pixels, far more than fits as a PNG
    // in the 300k of the small file system. The map itself is stored outside that mount.
    new_map(map, "Big", 100, 100, "1");
    put_map("big.map", map);
    std::filesystem::create_directory(path("mnt"));
    fault_test::mount_tmpfs(path("mnt"), "300k");
    // The pass with the old file comes first and removes it at its end, so the second pass starts
    // with an empty directory. The checks inside are all EXPECT, so a failed one still reaches the
    // unmount after the loop.
    for (const bool old : {true, false}) {
        SCOPED_TRACE(old ? "over an old file" : "a new file");
        if (old)
            write_file(path("mnt/out.png"), "old picture");
        const RunResult r =
            run({"render", "big.map", "mnt/out.png", "--tiles", tiles(), "--grid", "--id"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: Cannot write file \"mnt/out.png\". No space left on device\n");
        // Listing the directory also catches a temporary or half-written file under another name,
        // which looking at out.png alone would miss.
        EXPECT_EQ(test_support::list_dir(path("mnt")),
                  old ? std::vector<std::string>{"out.png"} : std::vector<std::string>{});
        if (old) {
            EXPECT_EQ(read_file(path("mnt/out.png")), "old picture");
            std::filesystem::remove(path("mnt/out.png"));
        }
    }
    fault_test::unmount(path("mnt"));
}

TEST_F(ZmapCli, RenderToAnUnwritablePathReportsItAndLeavesNoFile) {
    put_map("a.map", startup_map());
    std::filesystem::create_directory(path("pictures"));
    // Three ways in which the target cannot be created: its directory is missing, it is a
    // directory itself, or its parent is a regular file.
    const struct {
        const char* out;
        const char* reason;
    } cases[] = {
        {"missing/out.png", "No such file or directory"},
        {"pictures", "Is a directory"},
        {"a.map/out.png", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const RunResult r = run({"render", "a.map", c.out, "--tiles", tiles(), "--grid", "--desc"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  std::string("zmap: Cannot create file \"") + c.out + "\". " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
        // The whole tree is listed, not just the target, so a temporary file left anywhere in the
        // test's directory fails the test. The list is sorted because directory iteration has no
        // fixed order.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path())) {
            left.push_back(entry.path().lexically_relative(m_dir.path()).string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"a.map", "pictures"}));
    }
}

TEST_F(ZmapCli, EveryCommandReportsAMissingOrShortMap) {
    const std::string startup = encode_map_file(startup_map());
    // One byte short is the smallest damage to the length, so it shows that the size is tested
    // exactly.
    const std::string short_bytes = startup.substr(0, kMapFileSize - 1); // 650,040 bytes
    write_file(path("short.map"), short_bytes);
    const std::vector<std::vector<std::string>> commands = {
        {"template", "MAP", "sea"},           {"number", "MAP"},
        {"sql", "MAP", "-o", "out.txt"},      {"render", "MAP", "out.png", "--tiles", tiles()},
        {"check", "MAP", "--tiles", tiles()}, {"info", "MAP"},
    };
    for (const auto& [map, error] :
         {std::pair<std::string, std::string>{
              "short.map", "short.map: Stream read error (650,040 bytes; a map file has 650,041)"},
          {"none.map", "Cannot open file \"none.map\". No such file or directory"}}) {
        // The arguments are taken by value because the placeholder is overwritten on each pass;
        // all these commands have the map at index 1.
        for (std::vector<std::string> args : commands) {
            SCOPED_TRACE(args[0] + " " + map);
            args[1] = map;
            const RunResult r = run(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "zmap: " + error + "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(file_exists(path("out.txt")) || file_exists(path("out.png")));
        }
    }
    // template and number write their map back in place, so these two checks show that a failed
    // read neither changes the short file nor creates the missing one.
    EXPECT_EQ(read_file(path("short.map")), short_bytes);
    EXPECT_FALSE(file_exists(path("none.map")));
}

TEST_F(ZmapCli, HelpVersionAndUsageErrors) {
    RunResult r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zmap " MAPEDITOR_PROJECT_VERSION "\n");

    for (const std::string command :
         {"new", "template", "number", "sql", "render", "check", "info"}) {
        SCOPED_TRACE(command);
        r = run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        // The blank after the command's name is part of the prefix, so the help of another command
        // whose name merely begins the same way would not pass.
        EXPECT_EQ(r.out.rfind("Usage: zmap " + command + " ", 0), 0u) << r.out;
    }
    r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: zmap COMMAND", 0), 0u);

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // No a.map exists in this test, yet the messages speak of the arguments and not of a file that
    // cannot be opened. Usage is therefore checked before any map is read.
    const std::vector<Case> cases = {
        {{"draw"}, "unknown command 'draw' (see 'zmap --help')"},
        {{"new"}, "'new' takes 1 argument, not 0 (see 'zmap new --help')"},
        {{"render", "a.map"}, "'render' takes 2 arguments, not 1 (see 'zmap render --help')"},
        {{"info", "a.map", "--xml"}, "unknown option '--xml' (see 'zmap info --help')"},
        {{"number", "a.map", "--start"},
         "option '--start' needs a value (see 'zmap number --help')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + c.error + "\n");
    }
    // Without arguments the same usage text appears as for --help, but on standard error and with
    // status 2, because nothing was asked for.
    r = run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("Usage: zmap COMMAND", 0), 0u);
}
