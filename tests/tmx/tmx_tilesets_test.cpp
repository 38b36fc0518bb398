// The tilesets of a TMX map: embedded or a file, at any firstgid, cut from a sheet, a second
// one of the same pictures as Tiled adds on a paste, and the tiles that no tileset gives.

#include "tmx_fixtures.h"
#include "tmx_import_fixtures.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

using namespace zmap_test;

TEST(TmxTilesets, EmbeddedTilesetAndAnotherFirstGid) {
    const MapDocument map = random_odd_map(3);
    TmxFiles files = exported(map);
    files.tmx = edited_xml(files.tmx, [&](pugi::xml_node root) {
        pugi::xml_document tsx;
        ASSERT_TRUE(tsx.load_string(files.tsx.c_str()));
        pugi::xml_node tileset =
            root.insert_copy_after(tsx.document_element(), root.child("tileset"));
        root.remove_child(root.child("tileset"));
        tileset.prepend_attribute("firstgid") = 11;
        std::vector<uint32_t> gids = gids_of(root);
        for (uint32_t& gid : gids) {
            gid = gid == 0 ? 0 : gid + 10;
        }
        set_gids(root, gids);
    });
    EXPECT_EQ(*imported(files), map);
}

// Paste from a map whose tileset is another file (a map exported into another folder) adds
// that tileset to the map; its tiles are the land tiles of the same numbers when its pictures
// are the same files, reached from its own folder.
TEST(TmxTilesets, ASecondTilesetOfTheSamePicturesStandsForTheLandTileset) {
    const MapDocument map = numbered_map(12, 10);
    const TmxFiles files = exported(map);
    // The same tile set's tileset as written into the folder "b" beside the map's.
    const std::string other_tsx = tmx_files(map, pictures_0_to_99(), "land.tsx", "../tiles/").tsx;
    const auto with_second = [&](const char* source) {
        return edited(files, [=](pugi::xml_node root) {
            pugi::xml_node second = root.insert_child_after("tileset", root.child("tileset"));
            second.append_attribute("firstgid") = 101;
            second.append_attribute("source") = source;
            std::vector<uint32_t> gids = gids_of(root);
            for (std::size_t i = 0; i < gids.size(); i += 3) {
                gids[i] += 100; // pasted from the other map
            }
            set_gids(root, gids);
        });
    };
    const TilesetReader reader = [&](const std::string& source) {
        if (source == "t.tsx") {
            return TilesetFile{source, files.tsx};
        }
        if (source == "b/land.tsx") {
            return TilesetFile{source, other_tsx};
        }
        if (source == "c/land.tsx") { // another tile set's pictures
            return TilesetFile{source, tmx_files(map, pictures_0_to_99(), "land.tsx", "../x/").tsx};
        }
        throw std::runtime_error("no file " + source);
    };
    MapDocument back;
    EXPECT_EQ(decode_tmx(with_second("b/land.tsx").tmx, "m.tmx", reader, back),
              std::vector<std::string>{});
    EXPECT_EQ(back, map);
    EXPECT_EQ(test_support::error_text(
                  [&] { decode_tmx(with_second("c/land.tsx").tmx, "m.tmx", reader, back); }),
              "m.tmx:9: layer \"land\": the tile at (1, 1) is from another tileset, "
              "\"c/land.tsx\", whose pictures are not the land tileset's (gid 109)");
}

TEST(TmxTilesets, ATilesetCutFromASheetHasAPictureForEachTileOfItsCount) {
    MapDocument map = startup_map();
    cell(map, 1, 1).land_tile = 5000;
    cell(map, 2, 1).land_tile = 5000;
    TmxFiles files = exported(map);
    files.tmx = edited_xml(files.tmx, [](pugi::xml_node root) {
        root.remove_child(root.child("tileset"));
        pugi::xml_node sheet = root.insert_child_before("tileset", root.child("layer"));
        sheet.append_attribute("firstgid") = 1;
        sheet.append_attribute("tilecount") = INT32_MAX;
        sheet.append_attribute("columns") = 1000;
        sheet.append_child("image").append_attribute("source") = "sheet.png";
        std::vector<uint32_t> gids = gids_of(root);
        gids[0] = 0;        // emptied: 5000 has a picture in the sheet, so tile 0
        gids[1] = 1 + 5000; // painted with it
        set_gids(root, gids);
    });
    cell(map, 1, 1).land_tile = 0;
    EXPECT_EQ(*imported(files), map);
}

TEST(TmxTilesets, RefusesWhatItCannotReadFaithfully) {
    const std::vector<RefusalCase> cases = {
        {"another tileset",
         [=](pugi::xml_node root) {
             pugi::xml_node other = root.insert_child_after("tileset", root.child("tileset"));
             other.append_attribute("firstgid") = 101;
             other.append_attribute("name") = "other";
             pugi::xml_node tile = other.append_child("tile");
             tile.append_attribute("id") = 0;
             tile.append_child("image").append_attribute("source") = "tiles/land/1.png";
             with_gid_at_1_1(101)(root);
         },
         "layer \"land\": the tile at (1, 1) is from another tileset, \"other\" (in the map), "
         "whose pictures are not the land tileset's (gid 101)"},
        {"a gid of no tileset", with_gid_at_1_1(0x0FFFFFFF),
         "layer \"land\": the tile at (1, 1) has id 268435454, which the tileset lacks"},
        {"tile missing from the tileset", with_gid_at_1_1(101),
         "layer \"land\": the tile at (1, 1) has id 100, which the tileset lacks"},
        {"tileset not a .tsx",
         [](pugi::xml_node root) { root.child("tileset").attribute("source") = "/etc/passwd"; },
         "tileset \"/etc/passwd\" is no .tsx file"},
        {"tileset unreadable",
         [](pugi::xml_node root) { root.child("tileset").attribute("source") = "gone.tsx"; },
         "tileset: no file gone.tsx"},
    };
    expect_refusals(exported(startup_map()), cases);
}
