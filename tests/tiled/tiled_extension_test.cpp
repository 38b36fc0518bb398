// The Tiled extension proven in the real Tiled: .map files read, edited, saved and refused
// through the map format "mapeditor", on the offscreen platform in the private home that
// tests/support/tiled_home.sh makes (news and update checks off), with the extension linked
// there by "zmap tiled setup" as a user links it. Each Tiled is ended by its process ID within a
// time limit. Every run checks that the private TMPDIR is left empty.

#include "files/map_file.h"
#include "model/map_ops.h"

#include "support/tiled_process.h"
#include "support/tiled_scripts.h"
#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace zmap_test;

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TiledExtension : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::access(TILED_EXE, X_OK), 0) << TILED_EXE << " is needed (Debian package tiled)";
        const RunResult home = run_program({TILED_HOME_SCRIPT, m_home.path()}, m_dir.path());
        ASSERT_EQ(home.status, 0) << home.err;
        std::istringstream lines(home.out);
        for (std::string line; std::getline(lines, line);) {
            m_env.push_back(line);
        }
        std::filesystem::create_directory(m_home / "tmp");
        m_env.push_back("TMPDIR=" + (m_home / "tmp"));
        // Linked as a user links it.
        const RunResult setup = run_program({zmap_path(), "tiled", "setup"}, m_dir.path(), &m_env);
        ASSERT_EQ(setup.status, 0) << setup.err;
        ASSERT_TRUE(std::filesystem::is_symlink(m_home / "config/tiled/extensions/mapeditor"));
    }

    void TearDown() override {
        // No temporary file outlives a call of the format; Tiled keeps its lock of a single
        // instance there, "qtsingleapp-...".
        for (const auto& entry : std::filesystem::directory_iterator(m_home / "tmp")) {
            EXPECT_TRUE(entry.path().filename().string().starts_with("qtsingleapp-"))
                << entry.path() << " is left behind";
        }
    }

    std::string path(std::string_view name) const { return m_dir / name; }

    RunResult tiled(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {TILED_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, m_dir.path(), &m_env);
    }

    void zmap(const std::vector<std::string>& args) {
        const RunResult r = run_zmap(args, m_dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Starts Tiled with the session `body` as a second extension, waits up to 120 s for it to
    // mark "saved" (or its error) and ends Tiled; returns the mark, else also Tiled's log.
    std::string run_session(const std::string& body);

    TempDir m_dir;
    TempDir m_home;
    std::vector<std::string> m_env;
};

std::string TiledExtension::run_session(const std::string& body) {
    const std::string marker = path("saved.marker");
    std::filesystem::remove(marker);
    // In a folder of its own that Tiled loads after the folder "mapeditor", so that the format
    // is there when the session starts.
    const std::string session_dir = m_home / "config/tiled/extensions/zz-session";
    std::filesystem::create_directories(session_dir);
    write_file(session_dir + "/session.js", tiled_session_script(marker, body, R"(
function objectAt(map, col, row) {
    var layer = layerNamed(map, "locations");
    for (var k = 0; k < layer.objectCount; ++k) {
        var o = layer.objectAt(k);
        if (o.x == (col - 1) * 52 && o.y == (row - 1) * 52) return o;
    }
    throw "no object at " + col + ", " + row;
}
)"));
    TiledProcess process(TILED_EXE, m_env, m_dir.path(), path("tiled.log"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(marker) && process.running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    process.end();
    std::filesystem::remove_all(session_dir);
    const std::string marked = file_text(marker);
    return marked == "saved" ? marked : marked + "\n" + file_text(path("tiled.log"));
}

// A map of `width` x `height` cells that imports without a warning: every tile one with a
// picture, every ID its own, each cell's description naming the map's `seed` and the cell.
MapDocument plain_map(int width, int height, int seed) {
    MapDocument map;
    set_startup_map(map);
    map.map_width = width;
    map.map_height = height;
    for (int col = 1; col <= width; ++col) {
        for (int row = 1; row <= height; ++row) {
            cell(map, col, row) =
                make_cell(seed * 100'000 + col * 100 + row, (col * 7 + row * 3 + seed) % 100,
                          (col + row + seed) % 3 == 0 ? 0 : 1);
            desc(map, col, row)
                .assign(std::to_string(seed) + ": " + std::to_string(col) + "," +
                        std::to_string(row));
        }
    }
    return map;
}

} // namespace

TEST_F(TiledExtension, TiledExportsMapFilesAndWritesThemBackExactly) {
    for (const MapDocument& map : {odd_map_case(3), plain_map(100, 100, 1)}) {
        save_map_file(map, path("north.map"));
        const std::string original = file_text(path("north.map"));

        const RunResult to_tmx = tiled({"--export-map", "tmx", "north.map", "out.tmx"});
        ASSERT_EQ(to_tmx.status, 0) << to_tmx.out << to_tmx.err;
        zmap({"tmx", "import", "out.tmx", "back.map"});
        EXPECT_EQ(file_text(path("back.map")), original);

        zmap({"tmx", "export", "north.map", "north.tmx"});
        const RunResult to_map = tiled({"--export-map", "mapeditor", "north.tmx", "again.map"});
        ASSERT_EQ(to_map.status, 0) << to_map.out << to_map.err;
        EXPECT_EQ(file_text(path("again.map")), original);
    }
}

// A designer's session: open a .map through the format, paint, fill, change a description and
// a passable property, undo the last edit, save with Tiled's Save.
TEST_F(TiledExtension, ASessionInTiledSavesExactlyTheEditsKept) {
    const MapDocument map = plain_map(20, 15, 5);
    save_map_file(map, path("north.map"));
    save_map_file(map, path("before.map"));
    ASSERT_EQ(run_session("    var map = tiled.open(\"" + path("north.map") + R"(");
    var land = layerNamed(map, "land"), tileset = map.tilesets[0];
    var paint = land.edit();
    paint.setTile(2, 1, tileset.tile(86));
    paint.apply();
    var fill = land.edit();
    for (var x = 4; x < 7; ++x) for (var y = 5; y < 7; ++y) fill.setTile(x, y, tileset.tile(49));
    fill.apply();
    objectAt(map, 8, 2).setProperty("description", "Ford, 'shallow'");
    objectAt(map, 9, 3).setProperty("passable", 0);
    var undone = land.edit();
    undone.setTile(0, 0, tileset.tile(7));
    undone.apply();
    map.undo();
    save(map);
)"),
              "saved");

    MapDocument expected = map;
    cell(expected, 3, 2).land_tile = 86;
    for (int col = 5; col <= 7; ++col) {
        for (int row = 6; row <= 7; ++row) {
            cell(expected, col, row).land_tile = 49;
        }
    }
    desc(expected, 8, 2).assign("Ford, 'shallow'");
    cell(expected, 9, 3).passable = 0;
    MapDocument saved;
    load_map_file(saved, path("north.map"));
    EXPECT_EQ(saved, expected);
    const RunResult diff = run_zmap({"diff", "before.map", "north.map"}, m_dir.path());
    EXPECT_EQ(diff.status, 1);
    std::size_t changed = 0;
    for (int col = 1; col <= 20; ++col) {
        for (int row = 1; row <= 15; ++row) {
            changed += !(cell(map, col, row) == cell(expected, col, row) &&
                         desc(map, col, row) == desc(expected, col, row));
        }
    }
    EXPECT_TRUE(diff.out.ends_with("\n" + std::to_string(changed) + " changed cells\n"))
        << diff.out;
    EXPECT_EQ(diff.out.find("(1, 1)"), std::string::npos) << "the undone edit arrived";
}

// What zmap refuses is the save's error and leaves the .map as it was: in the window (the
// format's write, which Tiled's Save reports) and in "tiled --export-map".
TEST_F(TiledExtension, ASaveThatZmapRefusesLeavesTheMapAndReportsWhy) {
    save_map_file(odd_map_case(7), path("north.map"));
    const std::string original = file_text(path("north.map"));
    const std::string foreign = path("foreign.png");
    std::filesystem::copy_file(std::string(TILE_DIR) + "/land/3.png", foreign);

    struct Case {
        const char* name;
        std::string edit;
        const char* message;
    };
    const Case cases[] = {
        {"a 40-byte description",
         "objectAt(map, 2, 2).setProperty(\"description\", "
         "\"0123456789012345678901234567890123456789\");",
         "is 40 bytes long in Windows-1251, more than 32"},
        {"a tile of a foreign tileset",
         "var other = new Tileset(\"other\"); other.setTileSize(52, 52);\n"
         "    other.addTile().imageFileName = \"" +
             foreign +
             "\";\n"
             "    map.addTileset(other);\n"
             "    var e = layerNamed(map, \"land\").edit(); e.setTile(1, 1, other.tile(0)); "
             "e.apply();",
         "is from another tileset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string marked = run_session("    var map = tiled.open(\"" + path("north.map") +
                                               "\");\n    " + c.edit + R"(
    // The format's write as Save calls it; its error is what Save shows.
    try {
        tiled.mapFormat("mapeditor").write(map, map.fileName);
    } catch (error) {
        throw "refused: " + error;
    }
    throw "the save went through";
)");
        EXPECT_NE(marked.find("error: refused: Error: zmap: "), std::string::npos) << marked;
        EXPECT_NE(marked.find(c.message), std::string::npos) << marked;
        EXPECT_EQ(marked.find(m_home.path() + "/tmp"), std::string::npos)
            << "the message names the temporary file: " << marked;
        EXPECT_EQ(file_text(path("north.map")), original);
    }

    zmap({"tmx", "export", "north.map", "north.tmx"});
    std::string tmx = file_text(path("north.tmx"));
    const std::string key = "name=\"description\" value=\"";
    const std::size_t at = tmx.find(key) + key.size();
    tmx.replace(at, tmx.find('"', at) - at, std::string(40, 'x'));
    write_file(path("long.tmx"), tmx);
    const RunResult cli = tiled({"--export-map", "mapeditor", "long.tmx", "north.map"});
    EXPECT_NE(cli.status, 0);
    EXPECT_NE(cli.err.find("is 40 bytes long in Windows-1251, more than 32"), std::string::npos)
        << cli.err;
    EXPECT_EQ(file_text(path("north.map")), original);
}

// What zmap takes but cannot keep is saved without it, and its warning reaches the designer
// (under --export-map, standard error), without the temporary file's name.
TEST_F(TiledExtension, WhatTheMapCannotKeepIsSavedWithAWarning) {
    save_map_file(plain_map(12, 10, 3), path("north.map"));
    const std::string original = file_text(path("north.map"));
    zmap({"tmx", "export", "north.map", "north.tmx"});
    std::string tmx = file_text(path("north.tmx"));
    std::string cells = "0";
    for (int i = 1; i < 12 * 10; ++i) {
        cells += ",0";
    }
    tmx.insert(tmx.find(" <objectgroup"),
               " <layer id=\"9\" name=\"decor\" width=\"12\" height=\"10\">\n"
               "  <data encoding=\"csv\">\n" +
                   cells + "\n</data>\n </layer>\n");
    write_file(path("decor.tmx"), tmx);
    const RunResult r = tiled({"--export-map", "mapeditor", "decor.tmx", "back.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zmap: warning: layer \"decor\" is not kept in a .map\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(file_text(path("back.map")), original);
}

// Copy and Paste in Place of a region from one .map to another, both open through the format
// (the target's objects there deleted first): the saved map is what "zmap copy --region" makes.
TEST_F(TiledExtension, CopyAndPasteBetweenTwoMapFilesIsZmapCopy) {
    const MapDocument a = plain_map(14, 12, 9);
    const MapDocument b = plain_map(14, 12, 11);
    save_map_file(a, path("a.map"));
    save_map_file(b, path("b.map"));
    save_map_file(b, path("expected.map"));
    zmap({"copy", "a.map", "expected.map", "--region", "3,2,5,3"});

    ASSERT_EQ(run_session("    var from = tiled.open(\"" + path("a.map") +
                          "\"), to = tiled.open(\"" + path("b.map") + R"(");
    if (from.tilesets[0] != to.tilesets[0]) throw "two tilesets";
    var area = Qt.rect(2, 1, 3, 2);
)" + tiled_copy_region_steps(true) +
                          R"(
    if (to.tilesets.length != 1) throw "the paste added a tileset";
    save(to);
)"),
              "saved");
    EXPECT_EQ(file_text(path("b.map")), file_text(path("expected.map")));
}

// The land of the editor's workspace, which the editor paints with, is the tile set in Tiled
// too: its pictures, named where they are; and it is left whole when the temporary folder that
// linked it goes.
TEST_F(TiledExtension, TheWorkspacesOwnLandIsTheTileSet) {
    const std::string land = m_home / "MapEditor/land";
    std::filesystem::create_directories(land);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TILE_DIR) + "/land")) {
        std::filesystem::copy_file(entry.path(), land + "/" + entry.path().filename().string());
    }
    std::filesystem::copy_file(std::string(TILE_DIR) + "/land/86.png", land + "/7.png",
                               std::filesystem::copy_options::overwrite_existing);
    const std::size_t pictures = std::distance(std::filesystem::directory_iterator(land), {});
    save_map_file(plain_map(12, 10, 6), path("north.map"));
    const std::string original = file_text(path("north.map"));
    const std::string own = std::filesystem::canonical(land).string();

    ASSERT_EQ(run_session("    var map = tiled.open(\"" + path("north.map") + R"(");
    var seven = map.tilesets[0].tile(7).imageFileName;
    if (seven != ")" + own +
                          R"(/7.png") throw "tile 7 is " + seven;
    var e = layerNamed(map, "land").edit();
    e.setTile(0, 0, map.tilesets[0].tile(7));
    e.apply();
    save(map);
)"),
              "saved");
    MapDocument expected = plain_map(12, 10, 6);
    cell(expected, 1, 1).land_tile = 7;
    MapDocument saved;
    load_map_file(saved, path("north.map"));
    EXPECT_EQ(saved, expected);
    EXPECT_NE(file_text(path("north.map")), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(land), {}), pictures);
}

// Tiled's world file from "zmap world tiled": Tiled loads it, and each region's map, opened
// where the world file names it, saves to its own .map.
TEST_F(TiledExtension, EachRegionOfTheWorldOpensAndSavesToItsOwnMap) {
    std::filesystem::create_directories(path("maps"));
    MapDocument north = plain_map(20, 10, 2);
    MapDocument south = plain_map(15, 12, 4);
    save_map_file(north, path("maps/north.map"));
    save_map_file(south, path("maps/south.map"));
    write_file(path("zandrel.world"), "[world]\nname = Zandrel\n\n"
                                      "[region north]\nmap = maps/north.map\nids = 1-99999\n"
                                      "at = 0,0\n\n"
                                      "[region south]\nmap = maps/south.map\nids = 100000-199999\n"
                                      "at = 3,10\n");
    std::filesystem::create_directories(path("tiled"));
    zmap({"world", "tiled", "zandrel.world", "tiled/zandrel.world"});
    EXPECT_EQ(file_text(path("tiled/zandrel.world")),
              "{\n    \"maps\": [\n"
              "        {\n            \"fileName\": \"../maps/north.map\",\n"
              "            \"height\": 520,\n            \"width\": 1040,\n"
              "            \"x\": 0,\n            \"y\": 0\n        },\n"
              "        {\n            \"fileName\": \"../maps/south.map\",\n"
              "            \"height\": 624,\n            \"width\": 780,\n"
              "            \"x\": 156,\n            \"y\": 520\n        }\n"
              "    ],\n    \"onlyShowAdjacentMaps\": false,\n    \"type\": \"world\"\n}\n");

    // Tiled loads the world as Map > Load World leaves it in the session; the script opens
    // each map the world names, paints its first cell and saves it.
    const std::string world = path("tiled/zandrel.world");
    std::filesystem::create_directories(m_home / "data/tiled");
    write_file(m_home / "data/tiled/default.tiled-session",
               "{\n    \"loadedWorlds\": [\n        \"" + world + "\"\n    ]\n}\n");
    ASSERT_EQ(run_session("    var text = new TextFile(\"" + world + R"(", TextFile.ReadOnly);
    var world = JSON.parse(text.readAll());
    text.close();
    world.maps.forEach(function (entry, n) {
        var map = tiled.open(")" +
                          path("tiled/") + R"(" + entry.fileName);
        if (map.width * 52 != entry.width || map.height * 52 != entry.height) throw "size";
        var e = layerNamed(map, "land").edit();
        e.setTile(0, 0, map.tilesets[0].tile(60 + n));
        e.apply();
        save(map);
    });
)"),
              "saved");
    EXPECT_NE(file_text(m_home / "data/tiled/default.tiled-session").find(world), std::string::npos)
        << "Tiled dropped the world";
    cell(north, 1, 1).land_tile = 60;
    cell(south, 1, 1).land_tile = 61;
    MapDocument saved;
    load_map_file(saved, path("maps/north.map"));
    EXPECT_EQ(saved, north);
    load_map_file(saved, path("maps/south.map"));
    EXPECT_EQ(saved, south);
}

// No zmap to be found, or one that does not answer: a clear error in Tiled, soon.
TEST_F(TiledExtension, AMissingOrBrokenZmapIsAClearError) {
    if (::access("/usr/bin/zmap", X_OK) == 0) {
        GTEST_SKIP() << "zmap is installed in /usr/bin";
    }
    zmap({"new", "north.map"});
    // The installed copy of the extension, which knows no zmap of a build.
    const std::string link = m_home / "config/tiled/extensions/mapeditor";
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(TILED_EXTENSION_DIR "/installed", link);

    const std::string bin = m_home / "bin";
    std::filesystem::create_directory(bin);
    struct Case {
        const char* name;
        const char* script; // the zmap on PATH, or none
        const char* message;
    };
    const Case cases[] = {
        {"none", nullptr, "zmap is not installed: it is neither on PATH nor in /usr/bin"},
        {"failing", "#!/bin/sh\necho broken >&2\nexit 3\n", "gave status 3 broken"},
        {"hanging", "#!/bin/sh\nexec sleep 600\n", "did not finish within 10 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = m_env;
        if (c.script != nullptr) {
            write_file(bin + "/zmap", c.script);
            ::chmod((bin + "/zmap").c_str(), 0755);
            for (std::string& word : env) {
                if (word.starts_with("PATH=")) {
                    word = "PATH=" + bin + ":/usr/bin:/bin";
                }
            }
        }
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run_program({TILED_EXE, "--export-map", "tmx", "north.map", "x.tmx"},
                                        m_dir.path(), &env);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_FALSE(std::filesystem::exists(path("x.tmx")));
    }
}
