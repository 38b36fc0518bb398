// The TMX writer and reader in-process: the round trip of odd maps, the edits that Tiled
// saves, every layer encoding, and each refusal with its message.

#include "model/codec.h"
#include "tmx/tmx_export.h"
#include "tmx/tmx_format.h"
#include "tmx/tmx_import.h"

#include "support/zmap_fixtures.h"
#include "tmx_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <regex>
#include <sstream>

using namespace zmap_test;

namespace {

// The pictures of a tile set of tiles 0..99, all 52 x 52.
std::vector<TilePicture> pictures_0_to_99() {
    std::vector<TilePicture> pictures;
    // The bound is included, which makes 100 pictures. Tile 100 is the first without one, and with
    // a first gid of 1 so is gid 101; several tests use these two numbers as "just beyond the
    // set".
    for (int32_t n = 0; n <= 99; ++n) {
        pictures.push_back({n, 52, 52});
    }
    return pictures;
}

// The name "t.tsx" given here is the one that reader_of() answers to. Under another name the map
// would refer to a tileset that the reader cannot find.
TmxFiles exported(const MapDocument& map) {
    return tmx_files(map, pictures_0_to_99(), "t.tsx", "tiles/");
}

// The text is captured by copy, so the reader may outlive the string it was made from. Any other
// source throws, and decode_tmx turns that into a refusal: "gone.tsx" ends as "tileset: no file
// gone.tsx".
TilesetReader reader_of(const std::string& tsx) {
    return [tsx](const std::string& source) {
        if (source != "t.tsx") {
            throw std::runtime_error("no file " + source);
        }
        return TilesetFile{"t.tsx", tsx};
    };
}

// Gives the map of a file that is read and drops its warnings; warnings_of() reads the file again
// for those. A refusal leaves as an exception, which refusal() turns into its text.
std::unique_ptr<MapDocument> imported(const TmxFiles& files) {
    auto map = std::make_unique<MapDocument>();
    decode_tmx(files.tmx, "m.tmx", reader_of(files.tsx), *map);
    return map;
}

// The warnings of a file that is read.
std::vector<std::string> warnings_of(const TmxFiles& files, const std::string& name = "m.tmx") {
    // The map is only a place to decode into; the warnings are what the caller gets.
    MapDocument map;
    return decode_tmx(files.tmx, name, reader_of(files.tsx), map);
}

// The message of the refusal, or "" when the file is read.
std::string refusal(const TmxFiles& files) {
    return test_support::error_text([&] { imported(files); });
}

using Edit = std::function<void(pugi::xml_node map)>;

// The text is parsed, changed as a tree and saved again. The layout is then pugixml's with an
// indent of one blank, so a line number in a message is that of the saved text and not of the
// exported one.
std::string edited_xml(const std::string& text, const Edit& edit) {
    pugi::xml_document doc;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns one. After a failed parse the edit still runs.
    EXPECT_TRUE(doc.load_string(text.c_str()));
    edit(doc.document_element());
    std::ostringstream out;
    doc.save(out, " ");
    return out.str();
}

// The files are taken by value, so the caller's stay as exported and can serve the next case. Only
// the map is changed; the tileset is passed on as it is.
TmxFiles edited(TmxFiles files, const Edit& edit) {
    files.tmx = edited_xml(files.tmx, edit);
    return files;
}

} // namespace

TEST(TmxRoundTrip, OddMapsComeBackWhole) {
    // The seed is the case: the trace prints it, and odd_map_case() with that number builds the
    // failing map again.
    for (unsigned seed = 1; seed <= kOddMapCases; ++seed) {
        SCOPED_TRACE(seed);
        const MapDocument map = odd_map_case(seed);
        EXPECT_EQ(*imported(exported(map)), map);
    }
}

TEST(TmxRoundTrip, LayerObjectsAndTilesetOfTheStartupMap) {
    MapDocument map = startup_map();
    // Both numbers lie outside the pictures 0 to 99. They are set before the export, as the writer
    // must leave both cells empty in the layer and keep the number in the object's property
    // "tile".
    cell(map, 2, 1).land_tile = -3;  // no picture: empty in the layer
    cell(map, 3, 1).land_tile = 100; // beyond the set
    const TmxFiles files = exported(map);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(files.tmx.c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.attribute("orientation").value(), "orthogonal");
    // There is one object for each of the 10 x 10 cells, with the IDs 1 to 100, so the next free
    // one is 101.
    EXPECT_EQ(root.attribute("nextobjectid").as_int(), 101);
    EXPECT_STREQ(root.child("tileset").attribute("source").value(), "t.tsx");
    // With a first gid of 1 the gid of a tile is its number plus 1, and 0 is left for an empty
    // cell. The gids expected below follow from this.
    EXPECT_EQ(root.child("tileset").attribute("firstgid").as_int(), 1);

    const std::vector<uint32_t> gids = gids_of(root);
    // ASSERT, because the lines below index into the vector and must not run on a shorter one.
    ASSERT_EQ(gids.size(), 100u);
    EXPECT_EQ(gids[0], 50u); // water, tile 49
    EXPECT_EQ(gids[1], 0u);
    EXPECT_EQ(gids[2], 0u);
    // Tiles are stored row by row from 0 while cells count from 1: the index is (row - 1) * 10 +
    // (column - 1), here 22.
    EXPECT_EQ(gids[2 * 10 + 2], 46u); // cell (3, 3), tile 45

    // The counter checks two things: that the IDs run upwards by one in file order, and, after the
    // loop, that there are exactly 100 objects.
    int expected_id = 0;
    for (const pugi::xml_node object : root.child("objectgroup").children("object")) {
        ++expected_id;
        EXPECT_EQ(object.attribute("id").as_int(), expected_id);
    }
    EXPECT_EQ(expected_id, 100);
    const pugi::xml_node c33 = object_at(root, 3, 3);
    // The objects are numbered row by row as well, from 1: (3 - 1) * 10 + 3 is 23. The refusals
    // about cell (3, 3) name the object by this number.
    EXPECT_EQ(c33.attribute("id").as_int(), 23);
    EXPECT_STREQ(property(c33, "description").attribute("value").value(), "Wilderness");
    EXPECT_STREQ(property(c33, "id").attribute("type").value(), "int");
    EXPECT_STREQ(property(c33, "id").attribute("value").value(), "1");
    EXPECT_STREQ(property(c33, "passable").attribute("value").value(), "1");
    EXPECT_FALSE(property(c33, "tile")); // the layer shows tile 45: nothing else to edit
    EXPECT_STREQ(property(c33, "reserved").attribute("value").value(),
                 "000000000000000000000000000000");
    // The layer is empty at this cell, so the property is the only place that still holds the -3.
    EXPECT_STREQ(property(object_at(root, 2, 1), "tile").attribute("value").value(), "-3");
    EXPECT_STREQ(property(root, "name").attribute("value").value(), "Untitled");
    EXPECT_FALSE(property(root, "outside 011,001")); // nothing outside the used area

    pugi::xml_document tsx;
    ASSERT_TRUE(tsx.load_string(files.tsx.c_str()));
    const pugi::xml_node tileset = tsx.document_element();
    // In Tiled a tileset with 0 columns is a collection of single pictures, not a sheet cut into
    // tiles.
    EXPECT_STREQ(tileset.attribute("columns").value(), "0");
    EXPECT_EQ(tileset.attribute("tilecount").as_int(), 100);
    // Inside the tileset a tile has its own number. The first gid is added only in the map, where
    // the same tile is 46.
    const pugi::xml_node tile_45 = tileset.find_child_by_attribute("tile", "id", "45");
    EXPECT_STREQ(tile_45.child("image").attribute("source").value(), "tiles/land/45.png");
    EXPECT_EQ(tile_45.child("image").attribute("width").as_int(), 52);
}

TEST(TmxText, EscapesControlBytesAndBackslashAndReadsThemBack) {
    // The bytes are Windows-1251 as a .map holds them, the value is UTF-8 as XML holds it. The row
    // with NUL gives its length, since a plain literal would end at the NUL. In the backslash row
    // the bytes already look like an escape; unless the backslash itself were escaped, "C:\x41"
    // would come back as "C:A".
    const struct {
        const char* name;
        std::string bytes;
        std::string value;
    } cases[] = {
        {"plain", "Wilderness", "Wilderness"},
        {"CR LF", "a\r\nb", "a\\x0d\\x0ab"},
        {"NUL and tab", std::string("\0\t", 2), "\\x00\\x09"},
        {"backslash", "C:\\x41", "C:\\x5cx41"},
        {"DEL and 0x98", "\x7f\x98", "\\x7f\\x98"},
        {"Cyrillic", "\xcb\xe5\xf1", "Лес"},
        {"XML specials stay for the XML writer", "<&>\"'", "<&>\"'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tmx_text_value(c.bytes), c.value);
        // Receives the character that has no byte in Windows-1251. The cases of this table have
        // none; the last two checks of the test show it filled.
        char32_t unmapped = 0;
        EXPECT_EQ(tmx_text_bytes(c.value, unmapped), c.bytes);
    }
    // What a person types in Tiled: a backslash that starts no escape is a backslash.
    char32_t unmapped = 0;
    // An escape is a backslash, a small x and two hex digits. "\x4 " has one digit, "\xZZ" none,
    // and "\X41" a capital X, so these three stay as typed; "\x4A" is the byte 0x4A, the letter J.
    EXPECT_EQ(tmx_text_bytes("a\\b \\x4 \\xZZ \\X41 \\x4A", unmapped), "a\\b \\x4 \\xZZ \\X41 J");
    // The bytes C3 A9 are the letter U+00E9 in UTF-8. Windows-1251 lacks it, so there is no
    // result, and the character is reported through the second argument.
    EXPECT_EQ(tmx_text_bytes("caf\xc3\xa9", unmapped), std::nullopt);
    EXPECT_EQ(unmapped, U'\u00e9');
}

// Many edits are made in one file, and the same changes are made by hand to a copy of the map.
// Comparing the whole documents also shows that nothing else was altered by the reading.
TEST(TmxImport, TakesWhatTheUserEdited) {
    MapDocument map = startup_map();
    // Set before the export, so the layer is empty at this cell and the object carries the -1.
    // That is how the reader can tell this empty cell from one whose tile was erased in Tiled.
    cell(map, 5, 1).land_tile = -1; // has no picture
    const TmxFiles edits = edited(exported(map), [](pugi::xml_node root) {
        std::vector<uint32_t> gids = gids_of(root);
        // The index is (3 - 1) * 10 + (4 - 1), and the gid is the first gid 1 plus the tile
        // number. An emptied cell becomes tile 0 unless its object names a tile without a picture.
        gids[2 * 10 + 3] = 1 + 86; // (4, 3) painted with the rock
        gids[0] = 0;               // (1, 1) water emptied: has a picture, becomes 0
        gids[4] = 0;               // (5, 1) empty already: keeps -1
        gids[5] = 0;               // (6, 1) water emptied
        gids[6] = 1 + 2;           // (7, 1) painted
        set_gids(root, gids);
        const pugi::xml_node c33 = object_at(root, 3, 3);
        // The text holds the escape for a backslash followed by the digit 1, so the description
        // ends in a backslash and "1". The Cyrillic letters become one byte each.
        set_property(c33, "description", "Лес \\x5c1");
        set_property(c33, "id", "-9");
        set_property(c33, "passable", "255");
        // Thirty hex digits are the 15 reserved bytes 01 to 0F in order; the capitals A to F are
        // read as well.
        set_property(c33, "reserved", "0102030405060708090A0B0C0D0E0F");
        // As files exported before "tile" was left out carry it: the layer's 45 wins.
        add_property(c33, "tile", "7").append_attribute("type") = "int";
        // A value of several lines, as Tiled writes one: the text of the element.
        pugi::xml_node c44 = property(object_at(root, 4, 4), "description");
        // The value must go, so that the description is held by the text of the element alone.
        c44.remove_attribute("value");
        // A comment edited in splits the text; a CDATA section is text too. Every piece counts.
        c44.append_child(pugi::node_pcdata).set_value("line 1");
        c44.append_child(pugi::node_comment).set_value(" the coast ");
        c44.append_child(pugi::node_pcdata).set_value("\n");
        c44.append_child(pugi::node_cdata).set_value("line <2>");
        // An unknown property, a shuffled object order and new object ids change nothing.
        pugi::xml_node extra = object_at(root, 5, 5).child("properties").prepend_child("property");
        // The property is placed before the known ones, so the reader must find those by name and
        // not by their position.
        extra.append_attribute("name") = "note";
        extra.append_attribute("value") = "painted in Tiled";
        pugi::xml_node group = root.child("objectgroup");
        // The last object becomes the first, so the order in the file no longer follows the cells.
        group.prepend_move(object_at(root, 10, 10));
        // The IDs run down from 500 to 401 over the 100 objects. Neither the ID nor the order now
        // leads to the cell; only the object's position does.
        int id = 500;
        for (pugi::xml_node object : group.children("object")) {
            object.attribute("id").set_value(id--);
        }
        // The escape stands for a carriage return, which the expected name below has as its last
        // byte.
        set_property(root, "name", "Coast \\x0d");
        // A cell outside the used area whose empty description lost its blank.
        add_property(root, "outside 020,030", "3 -4 5 0000000000000000000000000000ff");
    });
    // Made from the map with the -1 in it, so the expected document keeps that tile at (5, 1)
    // without a line of its own.
    MapDocument expected = map;
    cell(expected, 4, 3).land_tile = 86;
    cell(expected, 1, 1).land_tile = 0;
    cell(expected, 6, 1).land_tile = 0;
    cell(expected, 7, 1).land_tile = 2;
    // The description is given in Windows-1251, as the document stores it, while the edit above
    // was UTF-8.
    desc(expected, 3, 3).assign("\xcb\xe5\xf1 \\1");
    cell(expected, 3, 3).loc_id = -9;
    cell(expected, 3, 3).passable = 255;
    // The 15 reserved bytes lie in two fields. The first 7 go after "passable" and get 1 to 7; the
    // next 8 form the tail and get 8 to 15.
    for (uint8_t k = 0; k < 7; ++k) {
        cell(expected, 3, 3).reserved_after_passable[k] = k + 1;
    }
    for (uint8_t k = 0; k < 8; ++k) {
        cell(expected, 3, 3).reserved_tail[k] = k + 8;
    }
    desc(expected, 4, 4).assign("line 1\nline <2>");
    expected.map_name.assign("Coast \r");
    cell(expected, 20, 30) = test_support::make_cell(3, -4, 5);
    // The digits of the outside cell end in "ff", the fifteenth byte, which is the last one of the
    // tail of eight.
    cell(expected, 20, 30).reserved_tail[7] = 0xFF;
    EXPECT_EQ(*imported(edits), expected);
}

// The same tiles are written in five forms, and the map must come back equal from each without a
// warning. Only the layer's data is replaced; the objects and the tileset stay as exported.
TEST(TmxImport, ReadsEveryLayerFormatOfTiled) {
    const MapDocument map = random_odd_map(7);
    const TmxFiles files = exported(map);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(files.tmx.c_str()));
    // The gids as plain bytes, for the case of base64 without compression; the packed cases are
    // made from the numbers themselves.
    const std::string raw = gid_bytes(gids_of(doc.document_element()));
    const std::vector<uint32_t> gids = gids_of(doc.document_element());
    const struct {
        const char* name;
        std::string packed;
        const char* compression;
    } cases[] = {
        {"plain", raw, nullptr},
        {"zlib", packed_gids(gids, "zlib"), "zlib"},
        {"gzip", packed_gids(gids, "gzip"), "gzip"},
        {"zstd", packed_gids(gids, "zstd"), "zstd"},
        {"XML", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TmxFiles encoded = edited(files, [&](pugi::xml_node root) {
            // The XML form has one element for each tile and no text to decode, so it is written
            // by another helper than the base64 forms.
            if (std::string_view(c.name) == "XML") {
                set_xml_tiles(root, gids);
            } else {
                set_base64(root, c.packed, c.compression);
            }
        });
        EXPECT_EQ(*imported(encoded), map);
        EXPECT_EQ(warnings_of(encoded), std::vector<std::string>());
    }
}

// The map holds the tileset itself instead of naming a file, and its gids begin at 11. The land
// tile has to be worked out from the first gid of the tileset, not from a fixed 1.
TEST(TmxImport, EmbeddedTilesetAndAnotherFirstGid) {
    const MapDocument map = random_odd_map(3);
    TmxFiles files = exported(map);
    files.tmx = edited_xml(files.tmx, [&](pugi::xml_node root) {
        pugi::xml_document tsx;
        // The ASSERT ends only this lambda; the test goes on after it and compares the map.
        ASSERT_TRUE(tsx.load_string(files.tsx.c_str()));
        pugi::xml_node tileset =
            root.insert_copy_after(tsx.document_element(), root.child("tileset"));
        // The copy was put after the reference to the file, so the first tileset found here is
        // still the reference. Removed first, it could not have marked the place for the copy.
        root.remove_child(root.child("tileset"));
        // The first gid belongs to the map and is not in a tileset file, so it has to be added to
        // the copied element.
        tileset.prepend_attribute("firstgid") = 11;
        std::vector<uint32_t> gids = gids_of(root);
        for (uint32_t& gid : gids) {
            // Gids move by 10, as the first gid went from 1 to 11. An empty cell stays 0; with 10
            // added it would be a gid below the tileset.
            gid = gid == 0 ? 0 : gid + 10;
        }
        set_gids(root, gids);
    });
    EXPECT_EQ(*imported(files), map);
}

// Paste from a map whose tileset is another file (a map exported into another folder) adds
// that tileset to the map; its tiles are the land tiles of the same numbers when its pictures
// are the same files, reached from its own folder.
TEST(TmxImport, ASecondTilesetOfTheSamePicturesStandsForTheLandTileset) {
    const MapDocument map = numbered_map(12, 10);
    const TmxFiles files = exported(map);
    // The same tile set's tileset as written into the folder "b" beside the map's.
    const std::string other_tsx = tmx_files(map, pictures_0_to_99(), "land.tsx", "../tiles/").tsx;
    // Adds a second tileset after the first and moves a third of the tiles over to it. The inner
    // lambda copies the source pointer, so it does not depend on the argument of the outer one.
    const auto with_second = [&](const char* source) {
        return edited(files, [=](pugi::xml_node root) {
            pugi::xml_node second = root.insert_child_after("tileset", root.child("tileset"));
            // The first tileset has the gids 1 to 100, so the second can begin at 101 without an
            // overlap.
            second.append_attribute("firstgid") = 101;
            second.append_attribute("source") = source;
            std::vector<uint32_t> gids = gids_of(root);
            // Each third tile is moved by 100 and keeps its number: gid 9 is tile 8 of the first
            // tileset, and gid 109 is tile 8 of the second. The map then mixes both tilesets in
            // one layer.
            for (std::size_t i = 0; i < gids.size(); i += 3) {
                gids[i] += 100; // pasted from the other map
            }
            set_gids(root, gids);
        });
    };
    // Answers for the three tilesets by the source as the map writes it. The two in "b" and "c"
    // have the same file name, so the folder decides which one is given.
    const TilesetReader reader = [&](const std::string& source) {
        if (source == "t.tsx") {
            return TilesetFile{source, files.tsx};
        }
        if (source == "b/land.tsx") {
            return TilesetFile{source, other_tsx};
        }
        if (source == "c/land.tsx") { // another tile set's pictures
            // The pictures have the same file names but are reached through "../x/" and not
            // "../tiles/". From the folder "c" they are therefore other files than those of the
            // map's tileset.
            return TilesetFile{source, tmx_files(map, pictures_0_to_99(), "land.tsx", "../x/").tsx};
        }
        throw std::runtime_error("no file " + source);
    };
    MapDocument back;
    // Tiles of the second tileset are read as land tiles without a warning, because "../tiles/"
    // seen from "b" is the "tiles/" of the map.
    EXPECT_EQ(decode_tmx(with_second("b/land.tsx").tmx, "m.tmx", reader, back),
              std::vector<std::string>{});
    EXPECT_EQ(back, map);
    // The first tile moved is that of (1, 1), and the reading ends there. Its gid 109 is 9 + 100,
    // and the message names the tileset by its source.
    EXPECT_EQ(test_support::error_text(
                  [&] { decode_tmx(with_second("c/land.tsx").tmx, "m.tmx", reader, back); }),
              "m.tmx:9: layer \"land\": the tile at (1, 1) is from another tileset, "
              "\"c/land.tsx\", whose pictures are not the land tileset's (gid 109)");
}

TEST(TmxImport, ATilesetCutFromASheetHasAPictureForEachTileOfItsCount) {
    MapDocument map = startup_map();
    // No picture of the exported set has this number, so both cells are empty in the layer and
    // their objects carry the 5000.
    cell(map, 1, 1).land_tile = 5000;
    cell(map, 2, 1).land_tile = 5000;
    TmxFiles files = exported(map);
    files.tmx = edited_xml(files.tmx, [](pugi::xml_node root) {
        // The tileset file is replaced by one in the map that has a single picture and no tile
        // elements. It is put before the layer, where tilesets stand in a TMX map.
        root.remove_child(root.child("tileset"));
        pugi::xml_node sheet = root.insert_child_before("tileset", root.child("layer"));
        sheet.append_attribute("firstgid") = 1;
        // The largest 32-bit number. Tile 5000 exists here by this count alone, as the tileset
        // lists no tile one by one.
        sheet.append_attribute("tilecount") = INT32_MAX;
        sheet.append_attribute("columns") = 1000;
        sheet.append_child("image").append_attribute("source") = "sheet.png";
        std::vector<uint32_t> gids = gids_of(root);
        gids[0] = 0;        // emptied: 5000 has a picture in the sheet, so tile 0
        gids[1] = 1 + 5000; // painted with it
        set_gids(root, gids);
    });
    // Changed only after the export, so that the map now serves as the expected one. (2, 1) keeps
    // its 5000, which the layer shows now; (1, 1) counts as erased, since its tile has a picture
    // in the sheet.
    cell(map, 1, 1).land_tile = 0;
    EXPECT_EQ(*imported(files), map);
}

TEST(TmxImport, RefusesWhatItCannotReadFaithfully) {
    const TmxFiles files = exported(startup_map());
    // Makes an edit that overwrites an attribute of the map element. The attribute must exist in
    // the exported file, since setting the value of a missing one does nothing in pugixml.
    const auto attribute = [](const char* name, const char* value) {
        return [=](pugi::xml_node root) { root.attribute(name).set_value(value); };
    };
    // Puts one gid on the first cell and keeps the other tiles. A gid of 0x80000000 | 50 has a
    // flag bit above a valid gid, while 0x0FFFFFFF is the largest without one of the four flags;
    // with a first gid of 1 it is tile 268435454.
    const auto gid_at_1_1 = [](uint32_t gid) {
        return [=](pugi::xml_node root) {
            std::vector<uint32_t> gids = gids_of(root);
            gids[0] = gid;
            set_gids(root, gids);
        };
    };
    // Makes an edit of one property of the object on (3, 3), for the rows that need no more than a
    // wrong value.
    const auto on_3_3 = [](const char* name, const char* value) {
        return [=](pugi::xml_node root) { set_property(object_at(root, 3, 3), name, value); };
    };
    // The messages about a value of this object begin with these words; those about missing
    // properties or its shape are written out.
    const std::string of_3_3 = "object \"23\" of cell (3, 3): ";
    // Each edit breaks the exported startup map and gives the message without file and line. The
    // object of (3, 3) stands at x = 104, two cells of 52, so x = 105 is one pixel off the grid,
    // and 200 * 52 lies a whole grid width beyond its right edge.
    const struct {
        const char* name;
        Edit edit;
        std::string message;
    } cases[] = {
        {"isometric", attribute("orientation", "isometric"),
         "orientation \"isometric\", not \"orthogonal\""},
        {"tile width", attribute("tilewidth", "32"), "tilewidth \"32\", not 52"},
        {"tile height", attribute("tileheight", "64"), "tileheight \"64\", not 52"},
        {"infinite", attribute("infinite", "1"), "an infinite map has no fixed size"},
        {"too narrow", attribute("width", "9"), "size 9 x 10 is outside 10..100"},
        {"too high", attribute("height", "101"), "size 10 x 101 is outside 10..100"},
        {"size no number", attribute("width", "ten"),
         "<map> width \"ten\" is no whole number in -2147483648..2147483647"},
        {"flipped horizontally", gid_at_1_1(0x80000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 2147483698)"},
        {"flipped vertically", gid_at_1_1(0x40000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 1073741874)"},
        {"flipped diagonally", gid_at_1_1(0x20000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 536870962)"},
        {"rotated hexagonally", gid_at_1_1(0x10000000u | 50),
         "layer \"land\": the tile at (1, 1) is flipped or rotated (gid 268435506)"},
        {"another tileset",
         [=](pugi::xml_node root) {
             // The other tileset has one tile, number 0, with the picture of land tile 1. The
             // picture is one of the land's files, but it belongs to another number, so the tile
             // cannot stand for land tile 0.
             pugi::xml_node other = root.insert_child_after("tileset", root.child("tileset"));
             other.append_attribute("firstgid") = 101;
             other.append_attribute("name") = "other";
             pugi::xml_node tile = other.append_child("tile");
             tile.append_attribute("id") = 0;
             tile.append_child("image").append_attribute("source") = "tiles/land/1.png";
             gid_at_1_1(101)(root);
         },
         "layer \"land\": the tile at (1, 1) is from another tileset, \"other\" (in the map), "
         "whose pictures are not the land tileset's (gid 101)"},
        {"a gid of no tileset", gid_at_1_1(0x0FFFFFFF),
         "layer \"land\": the tile at (1, 1) has id 268435454, which the tileset lacks"},
        {"tile missing from the tileset", gid_at_1_1(101),
         "layer \"land\": the tile at (1, 1) has id 100, which the tileset lacks"},
        {"another encoding",
         [](pugi::xml_node root) { layer_data(root).attribute("encoding") = "hex"; },
         "layer \"land\": encoding \"hex\" cannot be read; save it as CSV, base64 or XML"},
        {"another compression", [](pugi::xml_node root) { set_base64(root, "abc", "lzma"); },
         "layer \"land\": encoding \"base64\" with compression \"lzma\" cannot be read; save it "
         "as CSV, base64 or XML"},
        {"damaged zlib", [](pugi::xml_node root) { set_base64(root, "not zlib", "zlib"); },
         "layer \"land\": the zlib data is damaged"},
        {"damaged zstd", [](pugi::xml_node root) { set_base64(root, "not zstd", "zstd"); },
         "layer \"land\": the zstd data is damaged"},
        {"too many zstd tiles",
         [](pugi::xml_node root) {
             // With 101 tiles the data is one over the 100 cells of the map. It unpacks without
             // damage, so the message is about the count.
             set_base64(root, packed_gids(std::vector<uint32_t>(101, 50), "zstd"), "zstd");
         },
         "layer \"land\": more than 100 tiles"},
        {"too many XML tiles",
         [](pugi::xml_node root) { set_xml_tiles(root, std::vector<uint32_t>(101, 50)); },
         "layer \"land\": more than 100 tiles"},
        {"XML tile no number",
         [](pugi::xml_node root) {
             // A full set of 100 good tiles comes first, so that the only fault is the gid of the
             // first one, changed on the next line.
             set_xml_tiles(root, std::vector<uint32_t>(100, 50));
             layer_data(root).child("tile").attribute("gid") = "x";
         },
         "layer \"land\": \"x\" is no tile"},
        {"land offset",
         [](pugi::xml_node root) {
             root.find_child_by_attribute("layer", "name", "land").append_attribute("offsetx") = 3;
         },
         "layer \"land\" has the offset (3, 0), which a .map cannot show; set it to (0, 0)"},
        {"locations offset",
         [](pugi::xml_node root) { root.child("objectgroup").append_attribute("offsety") = "-52"; },
         "layer \"locations\" has the offset (0, -52), which a .map cannot show; set it to (0, 0)"},
        {"locations parallax",
         [](pugi::xml_node root) {
             root.child("objectgroup").append_attribute("parallaxx") = "0.5";
         },
         "layer \"locations\" has the parallax factor (0.5, 1), which a .map cannot show; set it "
         "to (1, 1)"},
        {"DOCTYPE with an entity",
         [](pugi::xml_node root) {
             // A DOCTYPE has to stand before the root element, so it is added to the document, the
             // parent of the map element.
             root.parent().prepend_child(pugi::node_doctype).set_value("map [<!ENTITY n \"N\">]");
             set_property(root, "name", "&n;");
         },
         "a DOCTYPE is refused: no DTD is read and no entity expanded"},
        {"DOCTYPE of a billion laughs",
         [](pugi::xml_node root) {
             // Each entity stands for ten of the one before it. Fully expanded, the ninth would be
             // 10 to the power of 9 times "ha", two billion bytes; the refusal is the same as for
             // a single small entity, so it does not depend on the size.
             std::string dtd = "map [<!ENTITY a0 \"ha\">";
             for (int i = 1; i <= 9; ++i) {
                 dtd += "<!ENTITY a" + std::to_string(i) + " \"";
                 for (int k = 0; k < 10; ++k) {
                     dtd += "&a" + std::to_string(i - 1) + ";";
                 }
                 dtd += "\">";
             }
             // The bracket closes the list of entities that the first line of the block opened.
             root.parent().prepend_child(pugi::node_doctype).set_value((dtd + "]").c_str());
             set_property(root, "name", "&a9;");
         },
         "a DOCTYPE is refused: no DTD is read and no entity expanded"},
        {"more attributes than any map needs",
         [](pugi::xml_node root) {
             // This is one attribute with 1200001 equals signs in its value, and it is refused for
             // its attributes. The limit thus counts the signs in the text, so a value full of
             // them is stopped too.
             set_property(root, "name", std::string(1'200'001, '=').c_str());
         },
         "more than 1200000 attributes, more than any map of 100 x 100 cells needs"},
        {"more tags than any map needs",
         [](pugi::xml_node root) {
             // The comments alone reach the limit of 400000, and the tags of the map itself take
             // the count over it. Comments therefore count as tags.
             for (int i = 0; i < 400'000; ++i) {
                 root.append_child(pugi::node_comment);
             }
         },
         "more than 400000 tags, more than any map of 100 x 100 cells needs"},
        {"DOCTYPE with an external entity",
         [](pugi::xml_node root) {
             // An entity that names an outside file gets the same refusal as one with its text in
             // the map.
             root.parent()
                 .prepend_child(pugi::node_doctype)
                 .set_value("map [<!ENTITY x SYSTEM \"/etc/passwd\">]");
         },
         "a DOCTYPE is refused: no DTD is read and no entity expanded"},
        {"too many zlib tiles",
         [](pugi::xml_node root) {
             // The same surplus as in the zstd case, packed the other way, as each way of
             // unpacking has to keep to the limit.
             set_base64(root, packed_gids(std::vector<uint32_t>(101, 50), "zlib"), "zlib");
         },
         "layer \"land\": more than 100 tiles"},
        {"too few tiles",
         [](pugi::xml_node root) {
             std::vector<uint32_t> gids = gids_of(root);
             gids.pop_back();
             set_gids(root, gids);
         },
         "layer \"land\": 99 tiles, not 100"},
        {"two tile layers, none named land",
         [](pugi::xml_node root) {
             // The land is renamed before it is copied, and the copy gets a third name, so that no
             // layer is called "land". With one tile layer the name would not matter.
             pugi::xml_node land = root.find_child_by_attribute("layer", "name", "land");
             land.attribute("name") = "ground";
             root.insert_copy_after(land, land).attribute("name") = "sky";
         },
         "the map has 2 tile layers and none named \"land\""},
        {"no tile layer",
         [](pugi::xml_node root) {
             root.remove_child(root.find_child_by_attribute("layer", "name", "land"));
         },
         "the map has no tile layer"},
        {"id of type string",
         [](pugi::xml_node root) {
             property(object_at(root, 3, 3), "id").remove_attribute("type");
         },
         of_3_3 + "property \"id\" is of type \"string\", not int"},
        {"description of type int",
         [](pugi::xml_node root) {
             property(object_at(root, 3, 3), "description").append_attribute("type") = "int";
         },
         of_3_3 + "property \"description\" is of type \"int\", not string"},
        {"passable 256", on_3_3("passable", "256"),
         of_3_3 + "property \"passable\" is \"256\", not a whole number in 0..255"},
        {"passable -1", on_3_3("passable", "-1"),
         of_3_3 + "property \"passable\" is \"-1\", not a whole number in 0..255"},
        {"id beyond 32 bits", on_3_3("id", "2147483648"),
         of_3_3 + "property \"id\" is \"2147483648\", not a whole number in "
                  "-2147483648..2147483647"},
        {"tile as a fraction",
         [](pugi::xml_node root) {
             // The type is given as int so that the value "4.5" is what fails. The property is
             // checked although the layer shows the tile of this cell.
             add_property(object_at(root, 3, 3), "tile", "4.5").append_attribute("type") = "int";
         },
         of_3_3 + "property \"tile\" is \"4.5\", not a whole number in -2147483648..2147483647"},
        {"reserved 29 digits", on_3_3("reserved", "00000000000000000000000000000"),
         of_3_3 + "property \"reserved\" is \"00000000000000000000000000000\", not 30 hex "
                  "digits"},
        {"reserved not hex", on_3_3("reserved", "00000000000000000000000000000g"),
         of_3_3 + "property \"reserved\" is \"00000000000000000000000000000g\", not 30 hex "
                  "digits"},
        {"description 33 bytes", on_3_3("description", "Лес Лес Лес Лес Лес Лес Лес Лес 3"),
         of_3_3 + "property \"description\" is 33 bytes long in Windows-1251, more than 32"},
        {"description not in Windows-1251", on_3_3("description", "caf\xc3\xa9"),
         of_3_3 + "property \"description\" holds U+00E9, a character that Windows-1251 lacks"},
        {"name 33 bytes",
         [](pugi::xml_node root) { set_property(root, "name", std::string(33, 'n').c_str()); },
         "the map's property \"name\" is 33 bytes long in Windows-1251, more than 32"},
        {"missing property",
         [](pugi::xml_node root) {
             pugi::xml_node c33 = object_at(root, 3, 3);
             c33.child("properties").remove_child(property(c33, "id"));
         },
         "object \"23\" of cell (3, 3) has no property \"id\""},
        {"value beyond any cell's",
         [](pugi::xml_node root) {
             // The raw length is refused in its own words, which differ from those for 33 bytes in
             // Windows-1251.
             set_property(object_at(root, 3, 3), "description", std::string(5000, 'a').c_str());
         },
         of_3_3 + "property \"description\" is 5000 bytes long, more than a .map can hold"},
        {"missing and wrong properties at once",
         [](pugi::xml_node root) {
             // Two properties are missing and two are wrong. One message has to tell all four, the
             // missing ones first, so that the user need not mend the file in four rounds.
             pugi::xml_node c33 = object_at(root, 3, 3);
             c33.child("properties").remove_child(property(c33, "id"));
             c33.child("properties").remove_child(property(c33, "reserved"));
             set_property(c33, "passable", "256");
             set_property(c33, "description", std::string(33, 'd').c_str());
         },
         "object \"23\" of cell (3, 3) has no property \"id\" or \"reserved\"; property "
         "\"passable\" is \"256\", not a whole number in 0..255; property \"description\" is "
         "33 bytes long in Windows-1251, more than 32"},
        {"rotated object",
         [](pugi::xml_node root) { object_at(root, 3, 3).append_attribute("rotation") = "90"; },
         "object \"23\" is rotated (by 90 degrees); a cell's rectangle must not be"},
        {"ellipse", [](pugi::xml_node root) { object_at(root, 3, 3).append_child("ellipse"); },
         "object \"23\" is an ellipse, not a rectangle"},
        {"polygon", [](pugi::xml_node root) { object_at(root, 3, 3).append_child("polygon"); },
         "object \"23\" is a polygon, not a rectangle"},
        {"tile object",
         [](pugi::xml_node root) { object_at(root, 3, 3).append_attribute("gid") = 5; },
         "object \"23\" is a tile object, not a rectangle"},
        {"object moved off the cells",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = 105; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object beyond the grid's reach",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = 200 * 52; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object left of the grid's reach",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = -101 * 52; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object far off",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("y") = "8259550000"; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object at no number",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("x") = "nan"; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"object resized",
         [](pugi::xml_node root) { object_at(root, 3, 3).attribute("width") = 50; },
         "object \"23\" is no 52 x 52 rectangle on a cell of the 100 x 100 grid"},
        {"outside cell beyond the grid",
         [](pugi::xml_node root) {
             // Column 101 is the first beyond the grid. The name has the right form and the value
             // has its fields, so the place alone is refused.
             add_property(root, "outside 101,010", "1 2 3 000000000000000000000000000000 x");
         },
         "property \"outside 101,010\" names no cell of the 100 x 100 grid"},
        {"outside cell without three digits",
         [](pugi::xml_node root) {
             // The numbers name a cell of the grid; what is refused is that they have two digits
             // instead of three.
             add_property(root, "outside 50,50", "1 2 3 000000000000000000000000000000 x");
         },
         "property \"outside 50,50\" is not of the form \"outside CCC,RRR\", three digits each, "
         "as \"outside 050,050\""},
        {"outside cell without its fields",
         [](pugi::xml_node root) { add_property(root, "outside 011,001", "1 2"); },
         "property \"outside 011,001\" is not \"ID TILE PASSABLE RESERVED DESCRIPTION\""},
        {"tileset not a .tsx",
         [](pugi::xml_node root) { root.child("tileset").attribute("source") = "/etc/passwd"; },
         "tileset \"/etc/passwd\" is no .tsx file"},
        {"tileset unreadable",
         [](pugi::xml_node root) { root.child("tileset").attribute("source") = "gone.tsx"; },
         "tileset: no file gone.tsx"},
    };
    // Splits a message into its place and its text. The line number is left out of the comparison,
    // since it depends on how the edited file was laid out. Faults of the tileset reference are
    // also placed in the map, where the reference stands.
    const std::regex place(R"(m\.tmx:[0-9]+: (.*))");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = refusal(edited(files, c.edit));
        std::smatch match;
        // A file that is read gives an empty message, which does not match, so a missing refusal
        // fails here. The ASSERT also keeps the next line from using an empty match, and it ends
        // the test at that case.
        ASSERT_TRUE(std::regex_match(message, match, place)) << message;
        EXPECT_EQ(match[1].str(), c.message);
    }
}

// What pugixml would take but other XML readers refuse or read otherwise, and a JSON map,
// each named as what it is, with the line.
TEST(TmxImport, RefusesTextsOtherReadersRefuseAndNamesWhatTheyAre) {
    const TmxFiles files = exported(startup_map());
    // Works on the text and not on the tree, since pugixml would write the characters as valid
    // references again. The first occurrence is replaced. If the text is not found, the EXPECT
    // names it before replace() throws.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = files.tmx;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string map_end = "</map>\n";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a JSON map", "\n  {\"compressionlevel\": -1, \"height\": 10}",
         "m.tmx:2: this is a JSON file (as Tiled saves .tmj, .tsj and .json), and TMX is read: in "
         "Tiled, save it with File > Save As as a Tiled map (*.tmx)"},
        {"declared ISO-8859-1", replaced("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\""),
         "m.tmx:1: the file is declared \"ISO-8859-1\", and TMX is read in UTF-8 only, as Tiled "
         "writes it"},
        {"no UTF-8", replaced("value=\"Untitled\"", "value=\"Caf\xe9\""),
         "m.tmx:4: the byte 0xE9 is no UTF-8: the file is not UTF-8, as Tiled writes it"},
        {"a surrogate in UTF-8", replaced("value=\"Untitled\"", "value=\"\xed\xa0\x80\""),
         "m.tmx:4: the byte 0xED is no UTF-8: the file is not UTF-8, as Tiled writes it"},
        {"a second map", files.tmx + "<map/>\n",
         "m.tmx:" + std::to_string(std::count(files.tmx.begin(), files.tmx.end(), '\n') + 1) +
             ": a second element <map> after <map>: an XML file has one root element"},
        {"an undeclared entity", replaced("value=\"Untitled\"", "value=\"Un&nbsp;titled\""),
         "m.tmx:4: the entity \"&nbsp;\" is declared nowhere: XML knows only &amp; &lt; &gt; "
         "&quot; &apos; and character references such as &#160;"},
        {"a bare ampersand", replaced("value=\"Untitled\"", "value=\"A & B\""),
         "m.tmx:4: a '&' that starts no reference: write it as \"&amp;\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pair is the map's text and the tileset's, in that order. The tileset is the good
        // one, so each refusal comes from the map.
        EXPECT_EQ(refusal({c.text, files.tsx}), c.message);
    }
    // References XML defines, and an ampersand in a comment or CDATA, are read.
    const std::string fine =
        replaced("value=\"Untitled\"", "value=\"&lt;&#65;&#x42;&amp;&quot;&apos;&gt;\"") +
        "<!-- & -->\n";
    EXPECT_EQ(refusal({fine, files.tsx}), "");
    // &#65; is the letter A in decimal and &#x42; the letter B in hex; the other five are the
    // names that XML knows.
    EXPECT_EQ(imported({fine, files.tsx})->map_name.view(), "<AB&\"'>");
}

TEST(TmxImport, MessagesNameTheLineAndTheFile) {
    TmxFiles files = exported(startup_map());
    files.tmx = "<?xml version=\"1.0\"?>\n<map>\n <broken>\n</map>\n";
    // The mismatch shows at the end tag that does not fit.
    EXPECT_EQ(refusal(files), "m.tmx:4: XML error: Start-end tags mismatch");

    // Cell (1, 2) begins the second row, so its object has the ID 11. The wrong value is one that
    // the exported file has nowhere else, which lets the search below find its line.
    files = edited(exported(startup_map()), [](pugi::xml_node root) {
        set_property(object_at(root, 1, 2), "passable", "x");
    });
    std::istringstream lines(files.tmx);
    std::string line;
    int number = 0;
    int found = 0;
    // The line is looked up in the saved text instead of being written here as a number, so a
    // change in what the exporter writes before it does not break the test.
    while (std::getline(lines, line)) {
        ++number;
        if (line.find("\"passable\" type=\"int\" value=\"x\"") != line.npos) {
            found = number;
        }
    }
    EXPECT_EQ(refusal(files), "m.tmx:" + std::to_string(found) +
                                  ": object \"11\" of cell (1, 2): property \"passable\" is "
                                  "\"x\", not a whole number in 0..255");

    files = exported(startup_map());
    // The map is good and the fault is in the second line of the tileset, so the message has to
    // name the tileset's file and count lines there.
    files.tsx = "<tileset>\n<tile id=\"a\"><image/></tile></tileset>";
    EXPECT_EQ(refusal(files), "t.tsx:2: <tile> id \"a\" is no whole number in 0..2147483647");
}

// The document passed in must be unchanged after an exception, so that a caller can go on with the
// map it had.
TEST(TmxImport, ARefusalLeavesTheDocumentAsItWas) {
    const MapDocument before = random_odd_map(5);
    MapDocument map = before;
    // The fault is put on (10, 10), the last object of the file, so 99 good objects come before
    // it. A reader that wrote into the document as it went would have changed it by then.
    const TmxFiles files = edited(exported(startup_map()), [](pugi::xml_node root) {
        set_property(object_at(root, 10, 10), "passable", "-1");
    });
    EXPECT_THROW(decode_tmx(files.tmx, "m.tmx", reader_of(files.tsx), map), std::runtime_error);
    EXPECT_EQ(map, before);
}

namespace {

// What Tiled's Resize Map does to the file: the new size on the map and its tile layer, the
// layer's tiles kept where they overlap and empty elsewhere; every object stays where it was.
void resize_in_tiled(pugi::xml_node root, int width, int height) {
    // The old size and the old tiles are read before anything is written, since the loop at the
    // end replaces the size in the same tree.
    const int old_width = root.attribute("width").as_int();
    const int old_height = root.attribute("height").as_int();
    const std::vector<uint32_t> old_gids = gids_of(root);
    // The new tiles start as 0, which is an empty cell, so the part that the old layer did not
    // cover needs no step of its own.
    std::vector<uint32_t> gids(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < std::min(height, old_height); ++row) {
        for (int col = 0; col < std::min(width, old_width); ++col) {
            // The two layers have rows of different length, so the same cell has a different index
            // in each. From width 20 to 25, the first cell of the second row moves from index 20
            // to 25.
            gids[row * width + col] = old_gids[row * old_width + col];
        }
    }
    // The map element and the layer each carry the size, and both must change together. The nodes
    // in the list are handles, so writing to the copy changes the tree.
    for (pugi::xml_node node : {root, root.find_child_by_attribute("layer", "name", "land")}) {
        node.attribute("width") = width;
        node.attribute("height") = height;
    }
    set_gids(root, gids);
}

} // namespace

TEST(TmxImport, AGrownMapGetsCellsWithoutALocation) {
    const MapDocument map = numbered_map(20, 15);
    const TmxFiles files = edited(exported(map), [](pugi::xml_node root) {
        resize_in_tiled(root, 25, 18);
        // Read again after the resize, since the rows are now 25 tiles long and the index is
        // counted with that length.
        std::vector<uint32_t> gids = gids_of(root);
        gids[2 * 25 + 21] = 1 + kBarrierTile; // (22, 3)
        gids[17 * 25 + 0] = 1 + 7;            // (1, 18)
        set_gids(root, gids);
    });
    MapDocument expected = map;
    expected.map_width = 25;
    expected.map_height = 18;
    for (int col = 1; col <= 25; ++col) {
        for (int row = 1; row <= 18; ++row) {
            // The cells that the map gained to the right and below. They have no object, so they
            // get ID 0, tile 0 and passable 1.
            if (col > 20 || row > 15) {
                cell(expected, col, row) = make_cell(0, 0, 1);
            }
        }
    }
    // A new cell painted with the barrier is not passable, while one with an ordinary tile, as (1,
    // 18) below, is.
    cell(expected, 22, 3) = make_cell(0, kBarrierTile, 0);
    cell(expected, 1, 18) = make_cell(0, 7, 1);
    EXPECT_EQ(*imported(files), expected);
    // 25 x 18 cells less the 20 x 15 of before are 150. The warning counts them all but names the
    // first five, row by row.
    EXPECT_EQ(warnings_of(files),
              std::vector<std::string>{
                  "m.tmx: 150 cells have no object in layer \"locations\" and become cells "
                  "without a location: (21, 1), (22, 1), (23, 1), (24, 1), (25, 1), ..."});
}

TEST(TmxImport, AShrunkMapKeepsTheObjectsBeyondItsSizeAsCellsOutside) {
    MapDocument map = numbered_map(20, 15);
    cell(map, 14, 2).land_tile = -5; // no picture: its object carries it
    const TmxFiles files =
        edited(exported(map), [](pugi::xml_node root) { resize_in_tiled(root, 12, 10); });
    // Only the size changes here: the document keeps what lies outside it, so the IDs and
    // descriptions of the cut cells are expected to stay.
    MapDocument expected = map;
    expected.map_width = 12;
    expected.map_height = 10;
    // Tiled cut the layer: a tile with a picture is known only inside the new size.
    for (int col = 1; col <= 20; ++col) {
        for (int row = 1; row <= 15; ++row) {
            // Outside the new size the tile is lost and becomes 0. (14, 2) is the exception, as
            // its object carries the -5 in its property "tile".
            if ((col > 12 || row > 10) && !(col == 14 && row == 2)) {
                cell(expected, col, row).land_tile = 0;
            }
        }
    }
    EXPECT_EQ(*imported(files), expected);
    // 300 cells less the 120 still inside are 180, and (14, 2) has its tile, which leaves 179.
    EXPECT_EQ(warnings_of(files),
              std::vector<std::string>{
                  "m.tmx: 179 objects outside the map's area have no property \"tile\" and no "
                  "tile in the layer: tile 0 at (13, 1), (14, 1), (15, 1), (16, 1), (17, 1), ..."});

    // Exported again, the cells outside are map properties; grown back, Tiled gives their
    // cells no objects, and the properties, now naming cells inside, give them: all that the
    // .map held comes back, the tiles of the layer's cut aside. A cell painted since in the
    // grown layer takes that tile, as a cell with an object does.
    const TmxFiles again = edited(exported(expected), [](pugi::xml_node root) {
        resize_in_tiled(root, 20, 15);
        std::vector<uint32_t> gids = gids_of(root);
        // The index is counted with rows of 20 again: (3 - 1) * 20 + (15 - 1). The cell was
        // outside the shrunk map and had tile 0, so the painted tile is plain to see.
        gids[2 * 20 + 14] = 1 + 7; // (15, 3)
        set_gids(root, gids);
    });
    // Built from the shrunk map and not from the first one, since the tiles that Tiled cut are
    // gone and stay 0.
    MapDocument grown = expected;
    grown.map_width = 20;
    grown.map_height = 15;
    cell(grown, 15, 3).land_tile = 7;
    EXPECT_EQ(*imported(again), grown);
    // The grown cells have no objects, but the properties supply them, so there is no warning of
    // cells without a location.
    EXPECT_EQ(warnings_of(again), std::vector<std::string>{});
}

TEST(TmxImport, AMapShrunkInTheEditorGrowsBackInTiledUnchanged) {
    const MapDocument map = numbered_map(20, 15);
    // Only the size is made smaller and the cells outside keep their tiles. Nothing was cut by
    // Tiled, so the export can write the tiles into the outside properties.
    MapDocument shrunk = map;
    shrunk.map_width = 12;
    shrunk.map_height = 10;
    const TmxFiles files =
        edited(exported(shrunk), [](pugi::xml_node root) { resize_in_tiled(root, 20, 15); });
    // The whole first map comes back, tiles included, unlike after a shrink in Tiled, where the
    // layer's tiles are lost.
    EXPECT_EQ(*imported(files), map);
    EXPECT_EQ(warnings_of(files), std::vector<std::string>{});
}

TEST(TmxImport, AnObjectWinsOverAnOutsidePropertyForItsCell) {
    MapDocument map = startup_map();
    // Both cells lie outside the 10 columns of the startup map, so the export writes them as
    // outside properties and not as objects.
    cell(map, 11, 1) = make_cell(5, 6, 7);
    cell(map, 12, 1) = make_cell(8, 9, 1);
    // The property's cell outside the map, and inside once Tiled has grown the map over it;
    // (12, 1) has no object and is the property's in either case.
    for (const int width : {10, 12}) {
        SCOPED_TRACE(width);
        const TmxFiles files = edited(exported(map), [&](pugi::xml_node root) {
            // At width 10 the map stays as exported and the object lies outside it. At 12 the map
            // grows over both cells of the properties.
            if (width != 10) {
                resize_in_tiled(root, width, 10);
            }
            pugi::xml_node moved = root.child("objectgroup").append_copy(object_at(root, 3, 3));
            // Position 520 is ten cells of 52, which is column 11, and y = 0 is row 1. The ID 101
            // is the first free one after the 100 objects.
            moved.attribute("x") = 520;
            moved.attribute("y") = 0;
            moved.attribute("id") = 101;
        });
        MapDocument expected = map;
        expected.map_width = width;
        // Does nothing at width 10. The rows begin at 2 because (11, 1) belongs to the object and
        // (12, 1) to its property.
        for (int col = 11; col <= width; ++col) {
            for (int row = 2; row <= 10; ++row) {
                cell(expected, col, row) = make_cell(0, 0, 1); // grown, without a location
            }
        }
        // The object wins, so the cell is that of (3, 3) and not the 5, 6, 7 of the property.
        cell(expected, 11, 1) = cell(map, 3, 3);
        cell(expected, 11, 1).land_tile = 0; // the object has no "tile", and no layer shows one
        // The description is kept apart from the cell in the document, so it has to be copied on
        // its own.
        desc(expected, 11, 1) = desc(map, 3, 3);
        EXPECT_EQ(*imported(files), expected);
        // Inside the grown map the copied object's ID is held twice, as "zmap copy" warns.
        const std::vector<std::string> warnings = warnings_of(files);
        // The growth to 12 columns adds one warning. ASSERT protects the access by index below.
        // The first warning is not compared here.
        ASSERT_EQ(warnings.size(), width == 10 ? 2u : 3u);
        if (width == 12) {
            // The cells are named row by row, so (11, 1) in the first row comes before (3, 3).
            EXPECT_EQ(warnings[1], "m.tmx: ID " + std::to_string(cell(map, 3, 3).loc_id) +
                                       " is now held by (11, 1), (3, 3)");
        }
        EXPECT_EQ(warnings.back(), "m.tmx: 1 property \"outside C,R\" is dropped: an object lies "
                                   "on its cell: (11, 1)");
    }
}

TEST(TmxImport, AMapMadeInTiledIsAllCellsWithoutALocation) {
    const std::string tsx = exported(startup_map()).tsx;
    // Writes a map by hand as Tiled makes a new one: without objects and properties, around the
    // layers of the case. The exporter gives only the tileset.
    const auto made = [&](const std::string& layers) {
        std::string csv;
        for (int i = 0; i < 12 * 10; ++i) {
            // The rows have 12 tiles, so index 0 is (1, 1), 13 is (2, 2) and 14 is (3, 2). Gid 3
            // is tile 2 and the rest are empty. The expected map below sets the same three cells.
            const int gid = i == 0 ? 1 + kWaterTile : i == 13 ? 1 + kBarrierTile : i == 14 ? 3 : 0;
            csv += std::to_string(gid) + (i + 1 < 12 * 10 ? "," : "");
        }
        // The word "CSV" in the layers is a mark for the tiles and is replaced wherever it stands;
        // the encoding "csv" in small letters is not touched.
        return TmxFiles{
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" "
            "width=\"12\" height=\"10\" tilewidth=\"52\" tileheight=\"52\" "
            "infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n"
            " <tileset firstgid=\"1\" source=\"t.tsx\"/>\n" +
                std::regex_replace(layers, std::regex("CSV"), csv) + "</map>\n",
            tsx};
    };
    // The only tile layer has the name that Tiled gives by itself, and it is taken as the land
    // without being called so.
    const std::string one_layer =
        " <layer id=\"1\" name=\"Tile Layer 1\" width=\"12\" "
        "height=\"10\">\n  <data encoding=\"csv\">CSV</data>\n </layer>\n";
    MapDocument expected;
    expected.map_width = 12;
    expected.map_height = 10;
    for (int col = 1; col <= 12; ++col) {
        for (int row = 1; row <= 10; ++row) {
            // Tile 0 and passable for the empty cells; water and the barrier are set after the
            // loop as not passable.
            cell(expected, col, row) = make_cell(0, 0, 1);
        }
    }
    cell(expected, 1, 1) = make_cell(0, kWaterTile, 0);
    cell(expected, 2, 2) = make_cell(0, kBarrierTile, 0);
    cell(expected, 3, 2) = make_cell(0, 2, 1);
    const std::string no_locations = ": the map has no object layer \"locations\": its 12 x 10 "
                                     "cells become cells without a location";
    // The file is the name passed to the reader, and its messages begin with it. The map takes its
    // name from it without folder and extension. A name of 33 bytes is over the limit of 32, so
    // "Untitled" is used. The Cyrillic name is UTF-8 as a file name and three bytes of
    // Windows-1251 in the map.
    const struct {
        const char* name;
        std::string layers;
        std::string file;
        std::string map_name;
        std::vector<std::string> warnings;
    } cases[] = {
        {"named after the file",
         one_layer,
         "dir/north.tmx",
         "north",
         {"dir/north.tmx" + no_locations,
          "dir/north.tmx: the map has no property \"name\"; it is named \"north\" after the file"}},
        {"a file name too long for a map",
         one_layer,
         std::string(33, 'n') + ".tmx",
         "Untitled",
         {std::string(33, 'n') + ".tmx" + no_locations,
          std::string(33, 'n') + ".tmx: the map has no property \"name\"; it is named "
                                 "\"Untitled\""}},
        {"land among other layers",
         " <layer id=\"1\" name=\"land\" width=\"12\" height=\"10\">\n  <data "
         "encoding=\"csv\">CSV</data>\n </layer>\n <layer id=\"2\" name=\"decor\" width=\"12\" "
         "height=\"10\">\n  <data encoding=\"csv\">CSV</data>\n </layer>\n <group id=\"3\" "
         "name=\"trees\"/>\n",
         "Лес.tmx",
         "\xcb\xe5\xf1",
         {"Лес.tmx: layer \"decor\" is not kept in a .map", "Лес.tmx" + no_locations,
          "Лес.tmx: the map has no property \"name\"; it is named \"Лес\" after the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument map;
        EXPECT_EQ(decode_tmx(made(c.layers).tmx, c.file, reader_of(tsx), map), c.warnings);
        // The expected map is the same for all cases except for its name, which is set anew in
        // each.
        expected.map_name.assign(c.map_name);
        EXPECT_EQ(map, expected);
    }
}

// Layer > Group Layers only tidies the list: "land" and "locations" are found at any depth of
// groups, a group's offset and parallax factor are refused as the layer's own are, its
// opacity and visibility change nothing, and its other layers are warned about.
TEST(TmxImport, LayersInGroupsAreFoundAtAnyDepth) {
    // The map that each accepted case must give back unchanged, as groups are no part of a .map.
    const MapDocument map = numbered_map(12, 10);
    const TmxFiles files = exported(map);
    // land in "Terrain"; locations in "Inner" in "Outer", beside a layer "notes".
    const auto grouped = [](pugi::xml_node root) {
        pugi::xml_node terrain = root.append_child("group");
        terrain.append_attribute("id") = 5;
        terrain.append_attribute("name") = "Terrain";
        // Moving takes the layer out of the map element. Were it copied, there would be two layers
        // called "land", as in the last case.
        terrain.append_move(root.child("layer"));
        pugi::xml_node outer = root.append_child("group");
        outer.append_attribute("name") = "Outer";
        pugi::xml_node inner = outer.append_child("group");
        inner.append_attribute("name") = "Inner";
        inner.append_move(root.child("objectgroup"));
        // A layer in a group is treated like one outside: it is not kept, and the warning names it
        // without its group.
        outer.append_child("objectgroup").append_attribute("name") = "notes";
        root.append_child("group").append_attribute("name") = "empty";
    };
    const auto outer = [](pugi::xml_node root) {
        return root.find_child_by_attribute("group", "name", "Outer");
    };
    const struct {
        const char* name;
        Edit edit;
        std::string refusal;
        std::vector<std::string> warnings;
    } cases[] = {
        {"grouped", grouped, "", {"m.tmx: layer \"notes\" is not kept in a .map"}},
        {"hidden and faded groups",
         [&](pugi::xml_node root) {
             // The groups have to be made first; before that outer() finds no node to add the
             // attributes to.
             grouped(root);
             outer(root).append_attribute("visible") = 0;
             outer(root).append_attribute("opacity") = "0.5";
         },
         "",
         {"m.tmx: layer \"notes\" is not kept in a .map"}},
        {"a group's property",
         [&](pugi::xml_node root) {
             grouped(root);
             add_property(outer(root), "mood", "x");
         },
         "",
         {"m.tmx: layer \"notes\" is not kept in a .map",
          "m.tmx: 1 property the .map cannot hold is dropped: \"mood\" of group \"Outer\""}},
        {"a group's offset",
         [&](pugi::xml_node root) {
             grouped(root);
             // The offset is a whole cell, yet it is not applied to the objects. The group named
             // is the one with the offset, although "locations" lies in a group further down.
             outer(root).append_attribute("offsetx") = 52;
         },
         "group \"Outer\", which holds layer \"locations\", has the offset (52, 0), "
         "which a .map cannot show; set it to (0, 0)",
         {}},
        {"a group's parallax factor",
         [&](pugi::xml_node root) {
             grouped(root);
             root.find_child_by_attribute("group", "name", "Terrain")
                 .append_attribute("parallaxy") = 2;
         },
         "group \"Terrain\", which holds layer \"land\", has the parallax factor "
         "(1, 2), which a .map cannot show; set it to (1, 1)",
         {}},
        {"a second land in a group",
         [&](pugi::xml_node root) {
             grouped(root);
             // The first group is Terrain with the land in it, and the copy goes into Outer. The
             // name is looked for through all groups, so the two meet.
             outer(root).append_copy(root.child("group").child("layer"));
         },
         "a second <layer> named \"land\"",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TmxFiles changed = edited(files, c.edit);
        // The line aside, which the layout of the edited file gives.
        EXPECT_EQ(std::regex_replace(refusal(changed), std::regex(R"(^m\.tmx:\d+: )"), ""),
                  c.refusal);
        // Warnings and map exist only for a file that is read; an empty refusal marks those cases.
        if (c.refusal.empty()) {
            EXPECT_EQ(warnings_of(changed), c.warnings);
            EXPECT_EQ(*imported(changed), map);
        }
    }
}

// What Tiled's Paste in Place and a rectangle drawn anew leave: a cell with a second object
// takes the one added last, and an object without properties gives a cell without a location.
TEST(TmxImport, ObjectsPastedOverOrDrawnAnew) {
    MapDocument map = numbered_map(12, 10);
    const TmxFiles files = edited(exported(map), [](pugi::xml_node root) {
        pugi::xml_node group = root.child("objectgroup");
        // Pasted before the cell's own object in the file, but added later.
        pugi::xml_node pasted = group.prepend_copy(object_at(root, 3, 3));
        // The map has 120 cells and so the IDs 1 to 120. With 500 this object counts as the
        // newest, although it stands first in the file.
        pasted.attribute("id") = 500;
        set_property(pasted, "id", "777");
        set_property(pasted, "description", "pasted");
        pugi::xml_node older = group.append_copy(object_at(root, 4, 3));
        // The reverse of the pasted one: last in the file but with the lowest ID, so the cell's
        // own object is kept and the -5 is dropped.
        older.attribute("id") = 0;
        set_property(older, "id", "-5");
        for (const auto& [col, row] : {std::pair{5, 5}, {6, 5}}) {
            pugi::xml_node drawn = object_at(root, col, row);
            // The object keeps its place and size and loses what made it a location, as if the
            // user had deleted it and drawn a rectangle there.
            drawn.remove_child("properties");
        }
        // Drawn over the object of (7, 5), which keeps its location.
        pugi::xml_node over = group.append_copy(object_at(root, 7, 5));
        // The highest ID of all, yet without properties. An object that has them goes before it,
        // so (7, 5) stays as it was and needs no line in the expected map.
        over.attribute("id") = 501;
        over.remove_child("properties");
    });
    MapDocument expected = map;
    cell(expected, 3, 3).loc_id = 777;
    desc(expected, 3, 3).assign("pasted");
    for (const int col : {5, 6}) {
        // The tile comes from the layer and is kept; ID 0 and passable 1 are what a cell without a
        // location gets.
        cell(expected, col, 5) = make_cell(0, cell(map, col, 5).land_tile, 1);
        desc(expected, col, 5) = ShortText{};
    }
    EXPECT_EQ(*imported(files), expected);
    EXPECT_EQ(warnings_of(files),
              (std::vector<std::string>{
                  "m.tmx: 3 cells have more than one object; of those with properties the one "
                  "added last (the highest object ID) is taken, the others dropped: (3, 3), "
                  "(4, 3), (7, 5)",
                  "m.tmx: 2 objects have no properties, as Tiled draws a new rectangle, and "
                  "their cells become cells without a location (ID 0, no description): (5, 5), "
                  "(6, 5)"}));
}

// A location ID that a new object shares with another cell is warned about as "zmap copy"
// warns; IDs that the map held twice when exported are not its doing.
TEST(TmxImport, DuplicateIdsOfNewObjectsAreWarnedAsZmapCopyWarns) {
    MapDocument map = numbered_map(12, 10);
    cell(map, 2, 1).loc_id = cell(map, 1, 1).loc_id; // twice already
    // The map as exported already holds an ID twice, and that alone must give no warning. The
    // edits below are thus the cause of what is reported later.
    EXPECT_EQ(warnings_of(exported(map)), std::vector<std::string>{});
    const TmxFiles moved = edited(exported(map), [](pugi::xml_node root) {
        // (5, 5) dragged onto (6, 6), whose own object is deleted; a copy of (1, 1) onto (7, 7).
        root.child("objectgroup").remove_child(object_at(root, 6, 6));
        pugi::xml_node dragged = object_at(root, 5, 5);
        // Cells count from 1 and positions from 0, so 5 * 52 is the sixth column and row. Nothing
        // is left on (5, 5), which explains the first warning.
        dragged.attribute("x") = 5 * 52;
        dragged.attribute("y") = 5 * 52;
        // The own object of (7, 7) goes first, so that the copy is alone on the cell and no
        // warning of two objects is added.
        root.child("objectgroup").remove_child(object_at(root, 7, 7));
        pugi::xml_node copy = root.child("objectgroup").append_copy(object_at(root, 1, 1));
        copy.attribute("id") = 900;
        copy.attribute("x") = 6 * 52;
        copy.attribute("y") = 6 * 52;
        // An object that was neither moved nor copied gets the ID of the dragged one, 5005. A
        // changed property counts as much as a new object.
        set_property(object_at(root, 12, 10), "id", std::to_string(5 * 1000 + 5).c_str());
    });
    // The ID 1001 was held by (1, 1) and (2, 1) before. Once the copy adds (7, 7), the warning
    // lists all three holders.
    EXPECT_EQ(warnings_of(moved),
              (std::vector<std::string>{
                  "m.tmx: 1 cell has no object in layer \"locations\" and becomes a cell without "
                  "a location: (5, 5)",
                  "m.tmx: ID 1001 is now held by (1, 1), (2, 1), (7, 7)",
                  "m.tmx: ID 5005 is now held by (6, 6), (12, 10)"}));
}

TEST(TmxImport, WarnsOfWhatAMapCannotHold) {
    const TmxFiles files = exported(startup_map());
    // The warnings are compared whole and in order, so each row also shows that its edit causes no
    // other warning. The first row does so for the unedited file.
    const struct {
        const char* name;
        Edit edit;
        std::vector<std::string> warnings;
    } cases[] = {
        {"nothing", [](pugi::xml_node) {}, {}},
        {"other layers",
         [](pugi::xml_node root) {
             root.append_child("imagelayer").append_attribute("name") = "sky";
             root.append_child("objectgroup").append_attribute("name") = "notes";
         },
         {"m.tmx: layer \"sky\" is not kept in a .map",
          "m.tmx: layer \"notes\" is not kept in a .map"}},
        {"added properties",
         [](pugi::xml_node root) {
             // Six properties are added: one to the map, one to the layer and four to objects. The
             // message names five and ends in dots; the layer comes first, and the map's "author"
             // is the one left out.
             add_property(root, "author", "x");
             add_property(root.find_child_by_attribute("layer", "name", "land"), "mood", "x");
             add_property(object_at(root, 7, 7), "note", "x");
             add_property(object_at(root, 8, 7), "note", "x");
             add_property(object_at(root, 9, 7), "note", "x");
             add_property(object_at(root, 1, 8), "note", "x");
         },
         {"m.tmx: 6 properties the .map cannot hold are dropped: \"mood\" of layer \"land\", "
          "\"note\" of object \"67\" of cell (7, 7), \"note\" of object \"68\" of cell (8, 7), "
          "\"note\" of object \"69\" of cell (9, 7), \"note\" of object \"71\" of cell (1, 8), "
          "..."}},
        {"named objects",
         [](pugi::xml_node root) {
             object_at(root, 2, 1).append_attribute("name") = "harbour";
             // On an object the attribute "type" is its class, so this row covers a name and a
             // class with one shared message.
             object_at(root, 3, 1).append_attribute("type") = "town";
         },
         {"m.tmx: the names or classes of 2 objects are dropped, as a .map cannot hold them: "
          "(2, 1), (3, 1)"}},
        {"deleted objects",
         [](pugi::xml_node root) {
             // Removed in this order, but the warning names the cells row by row, so (1, 2) comes
             // before (3, 3).
             root.child("objectgroup").remove_child(object_at(root, 3, 3));
             root.child("objectgroup").remove_child(object_at(root, 1, 2));
         },
         {"m.tmx: 2 cells have no object in layer \"locations\" and become cells without a "
          "location: (1, 2), (3, 3)"}},
        {"objects beyond the grid, as a resize with an offset leaves them",
         [](pugi::xml_node root) {
             // The column is x / 52 + 1: -52 gives column 0, and 100 * 52 gives 101. These are
             // whole cells off the grid, so they are dropped with a warning and not refused.
             object_at(root, 3, 3).attribute("x") = -52;
             object_at(root, 2, 1).attribute("y") = -99 * 52;
             object_at(root, 4, 1).attribute("x") = 100 * 52;
             // This is 199 * 52, column 200, and it is still dropped. One cell further, at 200 *
             // 52, the object is refused instead, as the test of the refusals shows.
             object_at(root, 5, 1).attribute("x") = 2 * 100 * 52 - 52;
         },
         {"m.tmx: 4 objects lie beyond the 100 x 100 cells a .map holds and are dropped: "
          "(2, -98), (101, 1), (200, 1), (0, 3)",
          "m.tmx: 4 cells have no object in layer \"locations\" and become cells without a "
          "location: (2, 1), (4, 1), (5, 1), (3, 3)"}},
        {"no name",
         [](pugi::xml_node root) { root.child("properties").remove_child(property(root, "name")); },
         {"m.tmx: the map has no property \"name\"; it is named \"m\" after the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(warnings_of(edited(files, c.edit)), c.warnings);
    }
    // A cell without an object: no location, and passable unless water or the barrier.
    MapDocument map = startup_map();
    // Painted before the export, so that the three deletions cover water, an ordinary tile and the
    // barrier.
    cell(map, 4, 4).land_tile = kBarrierTile;
    const auto deleted = edited(exported(map), [](pugi::xml_node root) {
        for (const auto& [col, row] : {std::pair{1, 1}, {3, 3}, {4, 4}}) {
            root.child("objectgroup").remove_child(object_at(root, col, row));
        }
    });
    MapDocument expected = map;
    // Without its object a cell keeps the tile of the layer, and the tile decides whether it is
    // passable: 0 for water and the barrier, 1 for the tile of (3, 3).
    cell(expected, 1, 1) = make_cell(0, kWaterTile, 0);
    cell(expected, 3, 3) = make_cell(0, cell(map, 3, 3).land_tile, 1);
    cell(expected, 4, 4) = make_cell(0, kBarrierTile, 0);
    for (const auto& [col, row] : {std::pair{1, 1}, {3, 3}, {4, 4}}) {
        // The text of a location goes with its object. It lies outside the cell, so setting the
        // cell alone would leave it.
        desc(expected, col, row) = ShortText{};
    }
    EXPECT_EQ(*imported(deleted), expected);
}
