// The format both directions share: maps that come back whole through the writer and the
// reader, the layout of the files the writer gives, and the escapes of the texts.

#include "tmx/tmx_format.h"

#include "tmx_fixtures.h"
#include "tmx_import_fixtures.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <optional>
#include <string>

using namespace zmap_test;

// Compares whole documents, so a field that either direction loses fails the test; the trace names
// the seed to repeat.
TEST(TmxRoundTrip, OddMapsComeBackWhole) {
    for (unsigned seed = 1; seed <= kOddMapCases; ++seed) {
        SCOPED_TRACE(seed);
        const MapDocument map = odd_map_case(seed);
        EXPECT_EQ(*imported(exported(map)), map);
    }
}

// Parses the written files directly instead of reading them back, so a mistake that the writer and
// the reader share would still show.
TEST(TmxRoundTrip, LayerObjectsAndTilesetOfTheStartupMap) {
    MapDocument map = startup_map();
    cell(map, 2, 1).land_tile = -3;  // no picture: empty in the layer
    cell(map, 3, 1).land_tile = 100; // beyond the set
    const TmxFiles files = exported(map);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(files.tmx.c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.attribute("orientation").value(), "orthogonal");
    // The next free id: the 100 objects of the 10 x 10 map take 1 to 100.
    EXPECT_EQ(root.attribute("nextobjectid").as_int(), 101);
    EXPECT_STREQ(root.child("tileset").attribute("source").value(), "t.tsx");
    EXPECT_EQ(root.child("tileset").attribute("firstgid").as_int(), 1);

    const std::vector<uint32_t> gids = gids_of(root);
    // Stops here on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(gids.size(), 100u);
    // A gid is the tile number plus the firstgid of 1, which leaves 0 for an empty cell.
    EXPECT_EQ(gids[0], 50u); // water, tile 49
    EXPECT_EQ(gids[1], 0u);
    EXPECT_EQ(gids[2], 0u);
    // The index is (row - 1) * width + (col - 1), here 22.
    EXPECT_EQ(gids[2 * 10 + 2], 46u); // cell (3, 3), tile 45

    int expected_id = 0;
    for (const pugi::xml_node object : root.child("objectgroup").children("object")) {
        // Objects are numbered from 1 in file order, row by row, which gives cell (3, 3) the id 2
        // * 10 + 3 = 23.
        ++expected_id;
        EXPECT_EQ(object.attribute("id").as_int(), expected_id);
    }
    EXPECT_EQ(expected_id, 100);
    const pugi::xml_node c33 = object_at(root, 3, 3);
    EXPECT_EQ(c33.attribute("id").as_int(), 23);
    EXPECT_STREQ(property(c33, "description").attribute("value").value(), "Wilderness");
    EXPECT_STREQ(property(c33, "id").attribute("type").value(), "int");
    EXPECT_STREQ(property(c33, "id").attribute("value").value(), "1");
    EXPECT_STREQ(property(c33, "passable").attribute("value").value(), "1");
    EXPECT_FALSE(property(c33, "tile")); // the layer shows tile 45: nothing else to edit
    EXPECT_STREQ(property(c33, "reserved").attribute("value").value(),
                 "000000000000000000000000000000");
    // The layer holds gid 0 for this cell, so the object has to carry the tile number.
    EXPECT_STREQ(property(object_at(root, 2, 1), "tile").attribute("value").value(), "-3");
    EXPECT_STREQ(property(root, "name").attribute("value").value(), "Untitled");
    EXPECT_FALSE(property(root, "outside 011,001")); // nothing outside the used area

    pugi::xml_document tsx;
    ASSERT_TRUE(tsx.load_string(files.tsx.c_str()));
    const pugi::xml_node tileset = tsx.document_element();
    // Tiled uses 0 columns for a set that is a collection of single images.
    EXPECT_STREQ(tileset.attribute("columns").value(), "0");
    EXPECT_EQ(tileset.attribute("tilecount").as_int(), 100);
    // Ids in the set are the tile numbers themselves, without the 1 that gids add.
    const pugi::xml_node tile_45 = tileset.find_child_by_attribute("tile", "id", "45");
    EXPECT_STREQ(tile_45.child("image").attribute("source").value(), "tiles/land/45.png");
    EXPECT_EQ(tile_45.child("image").attribute("width").as_int(), 52);
}

// Each case is checked in both directions. The bytes are Windows-1251 and the values UTF-8, so
// Cyrillic letters change their encoding, while control bytes, the backslash and the unassigned
// byte 0x98 become \x and two hex digits. A backslash must be escaped too: left alone, the text
// C:\x41 would be read back as C:A.
TEST(TmxText, EscapesControlBytesAndBackslashAndReadsThemBack) {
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
        char32_t unmapped = 0;
        EXPECT_EQ(tmx_text_bytes(c.value, unmapped), c.bytes);
    }
    // What a person types in Tiled: a backslash that starts no escape is a backslash.
    char32_t unmapped = 0;
    // An escape needs a lowercase x and two hex digits, so of these four only \x4A is decoded, to
    // J.
    EXPECT_EQ(tmx_text_bytes("a\\b \\x4 \\xZZ \\X41 \\x4A", unmapped), "a\\b \\x4 \\xZZ \\X41 J");
    // Windows-1251 has no é: the result is empty and the out parameter names the character that
    // did not fit.
    EXPECT_EQ(tmx_text_bytes("caf\xc3\xa9", unmapped), std::nullopt);
    EXPECT_EQ(unmapped, U'\u00e9');
}
