// The TMX files proven with the real Tiled: Tiled reads what "zmap tmx export" writes and
// saves it its own way, and "zmap tmx import" gives back the original map; Tiled's
// rasterizer draws what "zmap render" draws; edits saved by Tiled arrive. Tiled runs headless
// on the offscreen platform with a private home, so it reads no user settings and leaves
// nothing behind.

#include "files/map_file.h"
#include "model/map_ops.h"

#include "support/zmap_fixtures.h"
#include "tmx_fixtures.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <random>

#include <sys/stat.h>

using namespace tmx_test;
using namespace zmap_test;

namespace {

class Tiled : public testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {TILED_EXE, TMXRASTERIZER_EXE}) {
            ASSERT_EQ(::access(program, X_OK), 0) << program << " is needed (Debian package tiled)";
        }
        for (const char* dir : {"config", "data", "cache", "state", "runtime"}) {
            std::filesystem::create_directory(m_home / dir);
        }
        ::chmod((m_home / "runtime").c_str(), 0700);
        std::filesystem::create_directory(path("saved"));
    }

    std::string path(std::string_view name) const { return m_dir / name; }

    // Runs a program of Tiled's in the map directory with nothing of the user's environment.
    RunResult run_tiled(std::vector<std::string> argv) {
        const std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + m_home.path(),
            "XDG_CONFIG_HOME=" + (m_home / "config"),
            "XDG_DATA_HOME=" + (m_home / "data"),
            "XDG_CACHE_HOME=" + (m_home / "cache"),
            "XDG_STATE_HOME=" + (m_home / "state"),
            "XDG_RUNTIME_DIR=" + (m_home / "runtime"),
            "QT_QPA_PLATFORM=offscreen",
            "LANG=C.UTF-8",
        };
        return run_program(argv, m_dir.path(), &env);
    }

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

    TempDir m_dir;
    TempDir m_home;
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
                     "../ours.tsx");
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
