// The TMX files proven with the real Tiled: Tiled reads what "zmap tmx export" writes and
// saves it its own way, and "zmap tmx import" gives back the original map; Tiled's
// rasterizer draws what "zmap render" draws; edits saved by Tiled arrive. Tiled runs headless
// on the offscreen platform in the private home that tests/support/tiled_home.sh makes, so it
// reads no user settings, leaves nothing behind and looks up no host.

#include "files/map_file.h"
#include "model/map_ops.h"

#include "support/tiled_process.h"
#include "support/tiled_scripts.h"
#include "support/zmap_fixtures.h"
#include "tmx_fixtures.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace zmap_test;

namespace {

class Tiled : public testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {TILED_EXE, TMXRASTERIZER_EXE}) {
            ASSERT_EQ(::access(program, X_OK), 0) << program << " is needed (Debian package tiled)";
        }
        const RunResult home = run_program({TILED_HOME_SCRIPT, m_home.path()}, m_dir.path());
        ASSERT_EQ(home.status, 0) << home.err;
        std::istringstream lines(home.out);
        for (std::string line; std::getline(lines, line);) {
            m_environment.push_back(line);
        }
        std::filesystem::create_directory(path("saved"));
    }

    std::string path(std::string_view name) const { return m_dir / name; }

    // Runs a program of Tiled's in the map directory with nothing of the user's environment.
    RunResult run_tiled(std::vector<std::string> argv) {
        const std::vector<std::string> env = tiled_environment();
        return run_program(argv, m_dir.path(), &env);
    }

    // The environment of tests/support/tiled_home.sh, the one helper that prepares a Tiled.
    const std::vector<std::string>& tiled_environment() const { return m_environment; }

    void zmap(const std::vector<std::string>& args) {
        const RunResult r = run_zmap(args, m_dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Tiled reads ours.tmx and writes saved/resaved.tmx its own way.
    void resave(const std::string& tmx = "ours.tmx") {
        const RunResult r = run_tiled({TILED_EXE, "--export-map", "tmx", tmx, "saved/resaved.tmx"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    // The map that "zmap tmx import" makes of saved/resaved.tmx.
    MapDocument import_resaved() {
        zmap({"tmx", "import", "saved/resaved.tmx", "back.map"});
        MapDocument map;
        load_map_file(map, path("back.map"));
        return map;
    }

    // `zmap diff` finds the map file NAME to hold `expected`, cell for cell.
    void expect_map_file(const std::string& name, const MapDocument& expected) {
        save_map_file(expected, path("expected.map"));
        const RunResult diff = run_zmap({"diff", "expected.map", name}, m_dir.path());
        EXPECT_EQ(diff.status, 0) << diff.out;
        EXPECT_EQ(diff.out, "0 changed cells\n");
    }

    // Starts Tiled with the extension of `script` as its only one, waits up to 120 s for it to
    // write its marker, ends Tiled and returns what it wrote ("saved"), else also Tiled's log.
    // Runs `script` in Tiled through an extension and ends Tiled once it has marked its end and
    // `settled` (when given) holds, or after a time limit.
    std::string run_extension(const std::string& script,
                              const std::function<bool()>& settled = nullptr);

    TempDir m_dir;
    TempDir m_home;
    std::vector<std::string> m_environment;
};

} // namespace

TEST_F(Tiled, ResavedByTiledImportsToTheOriginalMap) {
    for (unsigned seed = 1; seed <= kOddMapCases; ++seed) {
        SCOPED_TRACE(seed);
        const MapDocument map = odd_map_case(seed);
        save_map_file(map, path("a.map"));
        zmap({"tmx", "export", "a.map", "ours.tmx"});
        resave();
        // What Tiled wrote is its own file, signed with its version (which zmap never writes),
        // the tileset named from its new place.
        pugi::xml_document saved;
        ASSERT_TRUE(saved.load_file(path("saved/resaved.tmx").c_str()));
        EXPECT_STRNE(saved.document_element().attribute("tiledversion").value(), "");
        EXPECT_STREQ(saved.document_element().child("tileset").attribute("source").value(),
                     "../land.tsx");
        EXPECT_EQ(import_resaved(), map);
    }
}

TEST_F(Tiled, RasterizerDrawsWhatZmapRenders) {
    std::mt19937 random(14);
    MapDocument map;
    set_startup_map(map);
    map.map_width = 23;
    map.map_height = 17;
    for (int col = 1; col <= map.map_width; ++col) {
        for (int row = 1; row <= map.map_height; ++row) {
            cell(map, col, row).land_tile = std::uniform_int_distribution<int>(0, 99)(random);
        }
    }
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "ours.tmx"});
    zmap({"render", "a.map", "zmap.png"});
    const RunResult r =
        run_tiled({TMXRASTERIZER_EXE, "--hide-layer", "locations", "ours.tmx", "tiled.png"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const QImage ours(QString::fromStdString(path("zmap.png")));
    const QImage theirs =
        QImage(QString::fromStdString(path("tiled.png"))).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(ours.size(), QSize(23 * 52, 17 * 52));
    ASSERT_EQ(theirs.size(), ours.size());
    int differing = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            if (theirs.pixel(x, y) != (ours.pixel(x, y) | 0xFF000000u) && differing++ < 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): Tiled " << std::hex
                              << theirs.pixel(x, y) << ", zmap " << ours.pixel(x, y);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(Tiled, EditsSavedByTiledArrive) {
    MapDocument map;
    set_startup_map(map);
    cell(map, 5, 5).land_tile = -4; // no picture
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "ours.tmx"});

    MapDocument expected = map;
    cell(expected, 4, 3).land_tile = 86;
    cell(expected, 1, 1).land_tile = 0;
    desc(expected, 3, 3).assign("\xce\xe7\xe5\xf0\xee\n'\xed\xee\xf7\xfc\xfe'");
    cell(expected, 3, 3).passable = 0;
    cell(expected, 6, 6).loc_id = 777;

    // The edits a designer makes in Tiled, with the layer in CSV and in base64-zlib, which
    // Tiled keeps as the map's layer format when it saves.
    for (const std::string format : {"csv", "zlib"}) {
        SCOPED_TRACE(format);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(path("ours.tmx").c_str()));
        const pugi::xml_node root = doc.document_element();
        std::vector<uint32_t> gids = gids_of(root);
        gids[2 * 10 + 3] = 1 + 86; // (4, 3) painted with the rock
        gids[0] = 0;               // (1, 1) water emptied: it has a picture, so tile 0
        gids[4 * 10 + 4] = 0;      // (5, 5) left empty: keeps its tile without a picture
        if (format == "zlib") {
            set_base64(root, packed_gids(gids, "zlib"), "zlib");
        } else {
            set_gids(root, gids);
        }
        property(object_at(root, 3, 3), "description").attribute("value") = "Озеро\n'ночью'";
        property(object_at(root, 3, 3), "passable").attribute("value") = 0;
        property(object_at(root, 6, 6), "id").attribute("value") = 777;
        pugi::xml_node note = object_at(root, 7, 7).child("properties").append_child("property");
        note.append_attribute("name") = "note";
        note.append_attribute("value") = "a ford here";
        ASSERT_TRUE(doc.save_file(path("edited.tmx").c_str(), " "));

        resave("edited.tmx");
        pugi::xml_document saved;
        ASSERT_TRUE(saved.load_file(path("saved/resaved.tmx").c_str()));
        const pugi::xml_node saved_data = saved.document_element().child("layer").child("data");
        EXPECT_STREQ(saved_data.attribute("encoding").value(), format == "csv" ? "csv" : "base64");
        EXPECT_STREQ(saved_data.attribute("compression").value(), format == "csv" ? "" : "zlib");
        EXPECT_EQ(import_resaved(), expected);
    }
}

namespace {

// Opens the map, resizes it, paints two cells, removes one object and saves the layer as
// base64 Zstandard through Tiled's own Save.
std::string edit_script(const std::string& map_path) {
    return R"(
    var map = tiled.open(")" +
           map_path + R"(");
    map.resize(Qt.size(22, 13), Qt.point(0, 0), false);
    var land = layerNamed(map, "land"), locations = layerNamed(map, "locations");
    var tileset = map.tilesets[0];
    var edit = land.edit();
    edit.setTile(20, 1, tileset.tile(86));
    edit.setTile(0, 0, tileset.tile(7));
    edit.apply();
    var removed = null;
    for (var k = 0; k < locations.objectCount; ++k) {
        var object = locations.objectAt(k);
        if (object.x == 2 * 52 && object.y == 1 * 52) removed = object;
    }
    locations.removeObject(removed);
    map.layerDataFormat = TileMap.Base64Zstandard;
    save(map);
)";
}

// Resizes each map to its size with Map > Resize Map's defaults: no offset, the objects beyond
// the new size kept; then saves it.
std::string resize_script(const std::vector<std::pair<std::string, QSize>>& maps) {
    std::string body;
    for (const auto& [map_path, size] : maps) {
        body += "    var map = tiled.open(\"" + map_path + "\");\n" + "    map.resize(Qt.size(" +
                std::to_string(size.width()) + ", " + std::to_string(size.height()) +
                "), Qt.point(0, 0), false);\n" + "    save(map);\n";
    }
    return body;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string Tiled::run_extension(const std::string& script, const std::function<bool()>& settled) {
    const std::filesystem::path extensions = m_home / "config/tiled/extensions";
    std::filesystem::create_directories(extensions);
    const std::string marker = path("saved.marker");
    std::filesystem::remove(marker);
    write_file(extensions / "edit.js", tiled_session_script(marker, script));
    TiledProcess tiled(TILED_EXE, tiled_environment(), m_dir.path(), path("tiled.log"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!(std::filesystem::exists(marker) && (!settled || settled())) && tiled.running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    tiled.end();
    const std::string marked = file_text(marker);
    return marked == "saved" ? marked : marked + "\n" + file_text(path("tiled.log"));
}

TEST_F(Tiled, AnExtensionEditsAndSavesTheMapInTiled) {
    MapDocument map = numbered_map(20, 15);
    cell(map, 5, 15).land_tile = -2; // no picture: kept in its object when the map shrinks
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "ours.tmx"});

    ASSERT_EQ(run_extension(edit_script(path("ours.tmx"))), "saved");
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(path("ours.tmx").c_str()));
    const pugi::xml_node data = saved.document_element().child("layer").child("data");
    EXPECT_STREQ(data.attribute("compression").value(), "zstd");

    const RunResult imported = run_zmap({"tmx", "import", "ours.tmx", "back.map"}, m_dir.path());
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err,
              "zmap: warning: ours.tmx: 27 cells have no object in layer \"locations\" and become "
              "cells without a location: (21, 1), (22, 1), (3, 2), (21, 2), (22, 2), ...\n"
              "zmap: warning: ours.tmx: 39 objects outside the map's area have no property "
              "\"tile\" and no tile in the layer: tile 0 at (1, 14), (2, 14), (3, 14), (4, 14), "
              "(5, 14), ...\n");

    // Exactly the edits: the size, the two painted cells, the removed object's cell, the new
    // cells without a location, and the tiles of the cells cut off, which Tiled's layer lost.
    MapDocument expected = map;
    expected.map_width = 22;
    expected.map_height = 13;
    cell(expected, 1, 1).land_tile = 7;
    cell(expected, 3, 2) = make_cell(0, cell(map, 3, 2).land_tile, 1);
    desc(expected, 3, 2) = ShortText{};
    for (int row = 1; row <= 13; ++row) {
        for (const int col : {21, 22}) {
            cell(expected, col, row) = make_cell(0, 0, 1);
        }
    }
    cell(expected, 21, 2) = make_cell(0, kBarrierTile, 0);
    for (int col = 1; col <= 20; ++col) {
        for (const int row : {14, 15}) {
            if (!(col == 5 && row == 15)) {
                cell(expected, col, row).land_tile = 0;
            }
        }
    }
    expect_map_file("back.map", expected);
    const RunResult changes = run_zmap({"diff", "a.map", "back.map"}, m_dir.path());
    EXPECT_EQ(changes.status, 1);
    EXPECT_EQ(changes.out.rfind("width 20 -> 22\nheight 15 -> 13\n(1, 1): tile 8 -> 7\n", 0), 0u)
        << changes.out;
    EXPECT_TRUE(changes.out.ends_with("\n67 changed cells\n")) << changes.out;
}

TEST_F(Tiled, AMapShrunkAndGrownBackInTiledLosesOnlyWhatTiledCutFromTheLayer) {
    MapDocument map = numbered_map(20, 15);
    cell(map, 5, 15).land_tile = -2; // no picture: its object carries it through the cut
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "a.tmx"});
    // The same map shrunk with zmap resize: the .map keeps its cells beyond the new size whole.
    save_map_file(numbered_map(20, 15), path("b.map"));
    zmap({"resize", "b.map", "--width", "12", "--height", "10"});
    zmap({"tmx", "export", "b.map", "b.tmx"});

    ASSERT_EQ(run_extension(resize_script({{path("a.tmx"), QSize(12, 10)}})), "saved");
    const RunResult cut = run_zmap({"tmx", "import", "a.tmx", "cut.map"}, m_dir.path());
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.err, "zmap: warning: a.tmx: 179 objects outside the map's area have no property "
                       "\"tile\" and no tile in the layer: tile 0 at (13, 1), (14, 1), (15, 1), "
                       "(16, 1), (17, 1), ...\n");
    zmap({"tmx", "export", "cut.map", "a.tmx"});

    ASSERT_EQ(run_extension(
                  resize_script({{path("a.tmx"), QSize(20, 15)}, {path("b.tmx"), QSize(20, 15)}})),
              "saved");
    for (const char* name : {"a", "b"}) {
        const RunResult grown =
            run_zmap({"tmx", "import", std::string(name) + ".tmx", std::string(name) + "-back.map"},
                     m_dir.path());
        ASSERT_EQ(grown.status, 0) << grown.err;
        EXPECT_EQ(grown.err, "") << name; // every cell brought inside has its property
    }

    // Against the original: the tiles that Tiled's cut of the layer took, and nothing else.
    MapDocument expected = map;
    std::size_t cut_tiles = 0;
    for (int col = 1; col <= 20; ++col) {
        for (int row = 1; row <= 15; ++row) {
            TMap& c = cell(expected, col, row);
            if ((col > 12 || row > 10) && c.land_tile > 0) {
                c.land_tile = 0;
                ++cut_tiles;
            }
        }
    }
    expect_map_file("a-back.map", expected);
    const RunResult changes = run_zmap({"diff", "a.map", "a-back.map"}, m_dir.path());
    EXPECT_EQ(changes.status, 1);
    std::istringstream lines(changes.out);
    std::size_t tile_lines = 0;
    for (std::string line; std::getline(lines, line) && line.starts_with("(");) {
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\(\d+, \d+\): tile \d+ -> 0)"))) << line;
        ++tile_lines;
    }
    EXPECT_EQ(tile_lines, cut_tiles);
    EXPECT_TRUE(changes.out.ends_with("\n" + std::to_string(cut_tiles) + " changed cells\n"))
        << changes.out;

    // Shrunk in the editor, where the properties kept every tile, it comes back whole.
    expect_map_file("b-back.map", numbered_map(20, 15));
}

TEST_F(Tiled, AResizeWithAnOffsetMovesTheCellsAndDropsTheObjectsItPushesOffTheGrid) {
    const MapDocument map = numbered_map(20, 15);
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "a.tmx"});

    // Map > Resize Map cutting two columns off the left and one row off the top, with "Remove
    // objects outside of the map": Tiled keeps the objects that touch the new edges, a row
    // above the first and a column left of the first among them.
    ASSERT_EQ(run_extension("    var map = tiled.open(\"" + path("a.tmx") + "\");\n" +
                            "    map.resize(Qt.size(15, 12), Qt.point(-2, -1), true);\n" +
                            "    save(map);\n"),
              "saved");
    const RunResult imported = run_zmap({"tmx", "import", "a.tmx", "back.map"}, m_dir.path());
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err.rfind("zmap: warning: a.tmx: 30 objects lie beyond the 100 x 100 "
                                 "cells a .map holds and are dropped: (0, 0), (1, 0), ",
                                 0),
              0u)
        << imported.err;
    // The objects removed are named at the places they had when exported, which the shift of
    // the objects that are still there tells.
    EXPECT_NE(imported.err.find("a.tmx: 62 cells beyond the map's new size lost their objects "
                                "(Resize Map with \"Remove objects outside of the map\" removes "
                                "them), and with them 62 location IDs and 62 descriptions, at the "
                                "places they had when exported: (1, 1), (19, 1), (20, 1), (1, 2), "
                                "(19, 2), ...\n"),
              std::string::npos)
        << imported.err;
    const RunResult strict =
        run_zmap({"tmx", "import", "a.tmx", "strict.map", "--strict"}, m_dir.path());
    EXPECT_EQ(strict.status, 2);

    // Every cell of the new area is the one the offset moved there, its object with its tile.
    MapDocument back;
    load_map_file(back, path("back.map"));
    EXPECT_EQ(back.map_width, 15);
    EXPECT_EQ(back.map_height, 12);
    for (int col = 1; col <= 15; ++col) {
        for (int row = 1; row <= 12; ++row) {
            SCOPED_TRACE(testing::Message() << col << ", " << row);
            EXPECT_EQ(cell(back, col, row), cell(map, col + 2, row + 1));
            EXPECT_EQ(desc(back, col, row), desc(map, col + 2, row + 1));
        }
    }
}

// Map > Resize Map with "Remove objects outside of the map": Tiled removes the objects beyond
// the new size but those touching its edges, and the import names what went with them.
TEST_F(Tiled, AResizeThatRemovesObjectsNamesTheLocationsLost) {
    MapDocument map = numbered_map(20, 15);
    desc(map, 20, 15) = ShortText{};
    cell(map, 19, 15).loc_id = 0;
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "a.tmx"});
    ASSERT_EQ(run_extension("    var map = tiled.open(\"" + path("a.tmx") + "\");\n" +
                            "    map.resize(Qt.size(12, 10), Qt.point(0, 0), true);\n" +
                            "    save(map);\n"),
              "saved");
    const RunResult imported = run_zmap({"tmx", "import", "a.tmx", "back.map"}, m_dir.path());
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Of the 300 cells, 12 x 10 stay inside and the 23 objects touching the edges stay beyond.
    EXPECT_NE(imported.err.find("zmap: warning: a.tmx: 157 cells beyond the map's new size lost "
                                "their objects (Resize Map with \"Remove objects outside of the "
                                "map\" removes them), and with them 156 location IDs and 156 "
                                "descriptions: (14, 1), (15, 1), (16, 1), (17, 1), (18, 1), ...\n"),
              std::string::npos)
        << imported.err;
    const RunResult strict =
        run_zmap({"tmx", "import", "a.tmx", "strict.map", "--strict"}, m_dir.path());
    EXPECT_EQ(strict.status, 2);
    EXPECT_FALSE(std::filesystem::exists(path("strict.map")));
}

namespace {

// In Tiled, as a designer copies a region between two maps (tiled_copy_region_steps), and then
// `to` is saved.
std::string copy_region_script(const std::string& from, const std::string& to, QRect area) {
    return "    var from = tiled.open(\"" + from + "\"), to = tiled.open(\"" + to + "\");\n" +
           "    var area = Qt.rect(" + std::to_string(area.x()) + ", " + std::to_string(area.y()) +
           ", " + std::to_string(area.width()) + ", " + std::to_string(area.height()) + ");\n" +
           tiled_copy_region_steps(false) + R"(
    if (layerNamed(to, "locations").objectCount != 14 * 12 + picked.length) throw "not pasted";
    save(to);
)";
}

} // namespace

// Copy and Paste in Place between two exported maps gives what "zmap copy --region" gives:
// maps exported into one folder share their tileset file, so Tiled sees one tileset; from
// another folder Tiled adds the other map's tileset, whose pictures are the same.
TEST_F(Tiled, CopyAndPasteInPlaceBetweenMapsIsZmapCopy) {
    const MapDocument a = numbered_map(14, 12);
    MapDocument b = numbered_map(14, 12);
    for (int col = 1; col <= 14; ++col) {
        for (int row = 1; row <= 12; ++row) {
            cell(b, col, row).loc_id += 500'000;
            cell(b, col, row).land_tile = (col * 3 + row * 11) % 100;
            desc(b, col, row).assign("b" + std::to_string(col) + "," + std::to_string(row));
        }
    }
    save_map_file(a, path("a.map"));
    save_map_file(b, path("b.map"));
    save_map_file(b, path("expected.map"));
    zmap({"copy", "a.map", "expected.map", "--region", "3,2,5,3"});
    MapDocument expected;
    load_map_file(expected, path("expected.map"));

    for (const std::string from_dir : {"", "one/"}) {
        SCOPED_TRACE(from_dir.empty() ? "one folder" : "two folders");
        if (!from_dir.empty()) {
            std::filesystem::create_directories(path(from_dir));
        }
        zmap({"tmx", "export", "a.map", from_dir + "a.tmx"});
        zmap({"tmx", "export", "b.map", "b.tmx"});
        ASSERT_EQ(run_extension(copy_region_script(path(from_dir + "a.tmx"), path("b.tmx"),
                                                   QRect(2, 1, 3, 2))),
                  "saved");
        pugi::xml_document saved;
        ASSERT_TRUE(saved.load_file(path("b.tmx").c_str()));
        const auto tilesets = saved.document_element().children("tileset");
        EXPECT_EQ(std::distance(tilesets.begin(), tilesets.end()), from_dir.empty() ? 1 : 2);

        const RunResult imported = run_zmap({"tmx", "import", "b.tmx", "back.map"}, m_dir.path());
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.err, "zmap: warning: b.tmx: 6 cells have more than one object; of those "
                                "with properties the one added last (the highest object ID) is "
                                "taken, the others dropped: (3, 2), (4, 2), (5, 2), (3, 3), "
                                "(4, 3), ...\n");
        expect_map_file("back.map", expected);
    }
}

// Layer > Group Layers in Tiled: "locations" in a group, "land" in a group inside another, as
// Tiled saves them, import as if ungrouped.
TEST_F(Tiled, LayersGroupedInTiledImportAsTheyWere) {
    const MapDocument map = numbered_map(12, 10);
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "a.tmx"});
    ASSERT_EQ(run_extension("    var map = tiled.open(\"" + path("a.tmx") + "\");\n" + R"(
    var land = layerNamed(map, "land"), locations = layerNamed(map, "locations");
    map.removeLayer(land);
    map.removeLayer(locations);
    var outer = new GroupLayer("Terrain"), inner = new GroupLayer("Ground");
    inner.addLayer(land);
    outer.addLayer(inner);
    var group = new GroupLayer("Group");
    group.addLayer(locations);
    group.opacity = 0.5;
    map.addLayer(outer);
    map.addLayer(group);
    save(map);
)"),
              "saved");
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(path("a.tmx").c_str()));
    EXPECT_TRUE(saved.document_element()
                    .find_child_by_attribute("group", "name", "Terrain")
                    .find_child_by_attribute("group", "name", "Ground")
                    .find_child_by_attribute("layer", "name", "land"));
    const RunResult imported =
        run_zmap({"tmx", "import", "a.tmx", "back.map", "--strict"}, m_dir.path());
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    expect_map_file("back.map", map);
}

// A rectangle drawn in Tiled over a cell whose object was deleted has no properties: the cell
// becomes a cell without a location, with one warning.
TEST_F(Tiled, ARectangleDrawnInTiledIsACellWithoutALocation) {
    const MapDocument map = numbered_map(12, 10);
    save_map_file(map, path("a.map"));
    zmap({"tmx", "export", "a.map", "a.tmx"});
    ASSERT_EQ(run_extension("    var map = tiled.open(\"" + path("a.tmx") + "\");\n" + R"(
    var locations = layerNamed(map, "locations");
    for (var k = locations.objectCount - 1; k >= 0; --k) {
        var o = locations.objectAt(k);
        if (o.y == 52 && (o.x == 2 * 52 || o.x == 3 * 52)) locations.removeObject(o);
    }
    for (var col = 2; col <= 3; ++col) {
        var drawn = new MapObject(MapObject.Rectangle);
        drawn.x = col * 52;
        drawn.y = 52;
        drawn.width = 52;
        drawn.height = 52;
        locations.addObject(drawn);
    }
    save(map);
)"),
              "saved");
    const RunResult imported = run_zmap({"tmx", "import", "a.tmx", "back.map"}, m_dir.path());
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "zmap: warning: a.tmx: 2 objects have no properties, as Tiled draws "
                            "a new rectangle, and their cells become cells without a location "
                            "(ID 0, no description): (3, 2), (4, 2)\n");
    MapDocument expected = map;
    for (const int col : {3, 4}) {
        cell(expected, col, 2) = make_cell(0, cell(map, col, 2).land_tile, 1);
        desc(expected, col, 2) = ShortText{};
    }
    expect_map_file("back.map", expected);
}

namespace {

// The keys of an INI file as "Section/Key", with their values.
std::map<std::string, std::string> ini_keys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[") && line.ends_with("]")) {
            section = line.substr(1, line.size() - 2);
        } else if (const auto equals = line.find('='); equals != line.npos) {
            keys[section + "/" + line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

} // namespace

// Every Tiled of the tests starts from the helper's configuration, which keeps it from looking
// up its news or updates and from asking anything: the file is the one Tiled reads, since it
// counts its start there, and it keeps the keys when it writes the file back.
TEST_F(Tiled, StartsWithNewsUpdatesAndPromptsOff) {
    const std::string conf = m_home / "config/mapeditor.org/tiled.conf";
    const std::map<std::string, std::string> expected = {
        {"Install/DisplayNews", "false"},
        {"Install/CheckForUpdates", "false"},
        {"Install/IsPatron", "true"},
        {"Install/FirstRun", "2020-01-01"},
        {"Install/DonationDialogTime", "2999-12-31"},
    };
    for (const int run_count : {1, 2}) {
        SCOPED_TRACE(run_count);
        const std::map<std::string, std::string> keys = ini_keys(file_text(conf));
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(keys.contains(key) ? keys.at(key) : "(none)", value) << key;
        }
        EXPECT_EQ(keys.contains("Install/RunCount") ? keys.at("Install/RunCount") : "(none)",
                  std::to_string(run_count));
        if (run_count == 1) {
            // Tiled writes its settings back on its own time; ended before that, it would
            // leave them as they were.
            ASSERT_EQ(run_extension("",
                                    [&] {
                                        const auto now = ini_keys(file_text(conf));
                                        return now.contains("Install/RunCount") &&
                                               now.at("Install/RunCount") == "2";
                                    }),
                      "saved");
        }
    }
    for (const std::string& variable : tiled_environment()) {
        EXPECT_TRUE(variable.starts_with("PATH=") || variable.starts_with("LANG=") ||
                    variable.starts_with("QT_QPA_PLATFORM=") ||
                    variable.find("=" + m_home.path()) != std::string::npos)
            << variable;
    }
}
