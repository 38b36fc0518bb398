/*
 * Covers the way from config.ini to a filled tile catalogue, and the two overlay pictures made in
 * code. The count is read first and checked, then the scroll range is reported, then the pictures
 * are loaded in order from 0 up to and including the count. A failure stops the loading but keeps
 * the pictures already read, so the number of tiles left in the catalogue tells how far it got.
 * The fixture writes real files into a temporary directory, and load() turns the outcome into text
 * for comparison.
 */
#include "view/tile_catalogue.h"

#include "view_fixtures.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// A solid tile encoded as PNG with a text chunk.
QByteArray png_with_text(QRgb colour) {
    QImage picture = solid_tile(colour);
    // Qt's PNG writer stores this text as a tEXt chunk, which InvalidPngNamesFile later finds by
    // its name and alters.
    picture.setText("Comment", "a tile with a text chunk");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

class TileCount : public TileFilesTest {};

TEST_F(TileCount, ReadsKeyTilesOfSectionGfx) {
    struct Case {
        const char* name;
        const char* text;
        int32_t expected;
    };
    // A missing or malformed value gives 0, while a well-formed negative one is passed on as it
    // is. Refusing counts that are too small is left to load_tiles.
    const Case cases[] = {
        {"decimal", "[gfx]\ntiles=10\n", 10},
        {"hexadecimal 0x", "[gfx]\ntiles=0x20\n", 32},
        {"hexadecimal $", "[gfx]\ntiles=$20\n", 32},
        {"negative", "[gfx]\ntiles=-5\n", -5},
        {"names without regard to case", "[GfX]\nTILES=15\n", 15},
        {"blanks around names and value", "  [ gfx ]  \n  tiles \t=  12 \t\n", 12},
        {"CRLF line ends", "[gfx]\r\ntiles=13\r\n", 13},
        {"among other sections and keys", "[a]\ntiles=3\n[gfx]\nx=1\ntiles=11\n[b]\ntiles=4\n", 11},
        {"first key wins", "[gfx]\ntiles=14\ntiles=99\n", 14},
        {"comment line", "[gfx]\n;tiles=50\ntiles=16\n", 16},
        {"last line without line end", "[gfx]\ntiles=17", 17},
        {"missing key", "[gfx]\nother=12\n", 0},
        {"missing section", "[other]\ntiles=12\n", 0},
        {"key before any section", "tiles=12\n[gfx]\n", 0},
        {"value no integer", "[gfx]\ntiles=abc\n", 0},
        {"value with trailing text", "[gfx]\ntiles=12 tiles\n", 0},
        {"empty value", "[gfx]\ntiles=\n", 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("config.ini", c.text);
        EXPECT_EQ(read_tile_count((dir() / "config.ini").string()), c.expected);
    }
}

TEST_F(TileCount, MissingFileGivesZero) {
    EXPECT_EQ(read_tile_count((dir() / "config.ini").string()), 0);
}

class LoadTiles : public TileFilesTest {
protected:
    // config.ini lives beside the executable, in its own directory, while the tile files are
    // read from the working directory.
    std::string exe_dir() const { return (dir() / "bin").string() + "/"; }
    // The value is text, so a test can write a hexadecimal count as well as a decimal one.
    void write_config(const std::string& value) const {
        write_file("bin/config.ini", "[gfx]\ntiles=" + value + "\n");
    }
    // Loads and returns the error text, "" on success.
    std::string load() {
        // The catalogue is a member filled in place, so after an error a test can still look at
        // the tiles loaded before it.
        return test_support::error_text([this] {
            load_tiles(catalogue, exe_dir(), dir().string(),
                       [this](int max) { tile_bar_max.push_back(max); });
        });
    }

    TileCatalogue catalogue;
    // Every maximum passed to the callback, in order. A list shows how often the callback ran as
    // well as with what value, and an empty one means that it never ran. Repeated loads in one
    // test must clear it.
    std::vector<int> tile_bar_max;
};

TEST_F(LoadTiles, LoadsTilesZeroToTileCount) {
    write_config("10");
    write_tile_files(12);
    EXPECT_EQ(load(), "");
    EXPECT_EQ(catalogue.tile_count, 10);
    // Tiles 0 to 10 make eleven pictures. The files for 11 and 12 exist too, but lie beyond the
    // count and must not be loaded.
    ASSERT_EQ(catalogue.tiles.size(), 11u);
    // One call with the value 0: the maximum is the count less the ten palette slots, 10 - 10.
    EXPECT_EQ(tile_bar_max, std::vector<int>{0});
    for (int n = 0; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const QImage& picture = catalogue.tiles[n];
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(picture.size(), QSize(52, 52));
        EXPECT_EQ(picture.pixel(17, 30), tile_colour(n));
    }
    EXPECT_TRUE(catalogue.has_tile(10));
    EXPECT_FALSE(catalogue.has_tile(11));
    EXPECT_FALSE(catalogue.has_tile(-1));
}

TEST_F(LoadTiles, HexadecimalCountSetsPaletteRange) {
    write_config("0x20");
    write_tile_files(32);
    EXPECT_EQ(load(), "");
    EXPECT_EQ(catalogue.tile_count, 32);
    EXPECT_EQ(catalogue.tiles.size(), 33u);
    // 32 - 10 = 22. At that position the last slot, 9, shows tile 9 + 1 + 22 = 32, so the palette
    // ends exactly at the last tile.
    EXPECT_EQ(tile_bar_max, std::vector<int>{22});
}

TEST_F(LoadTiles, ExeDirWithoutSeparatorStillFindsConfig) {
    write_config("10");
    write_tile_files(10);
    // Called directly because exe_dir() ends in a slash, and here the path must come without one.
    load_tiles(catalogue, (dir() / "bin").string(), dir().string(), [](int) {});
    EXPECT_EQ(catalogue.tiles.size(), 11u);
}

TEST_F(LoadTiles, CountBelowTenIsRefusedBeforeAnyTile) {
    write_tile_files(12);
    struct Case {
        const char* name;
        const char* config; // nullptr: no config.ini at all
    };
    const Case cases[] = {
        {"nine", "[gfx]\ntiles=9\n"},
        {"negative", "[gfx]\ntiles=-1\n"},
        {"no integer", "[gfx]\ntiles=abc\n"},
        {"missing key", "[gfx]\n"},
        {"missing file", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that does not exist is no error, so this also works on the first pass,
        // when not even bin is there. Without it the "missing file" case would find the previous
        // case's config.ini.
        std::filesystem::remove(dir() / "bin/config.ini");
        if (c.config)
            write_file("bin/config.ini", c.config);
        catalogue = {};
        tile_bar_max.clear();
        // A count of 9 would need a scroll maximum of 9 - 10 = -1. A config.ini that is missing or
        // has no usable value counts as 0 and ends in the same error.
        EXPECT_EQ(load(), "Scrollbar property out of range");
        EXPECT_TRUE(catalogue.tiles.empty());
        EXPECT_TRUE(tile_bar_max.empty());
    }
}

TEST_F(LoadTiles, MissingTileFileNamesFileAndReason) {
    write_config("10");
    write_tile_files(10);
    std::filesystem::remove(dir() / "land/5.png");
    EXPECT_EQ(load(), "Cannot open file \"land/5.png\". No such file or directory");
    EXPECT_EQ(catalogue.tiles.size(), 5u); // tiles 0..4 stay, nothing after 5 is read
    EXPECT_FALSE(catalogue.has_tile(5));
}

TEST_F(LoadTiles, TilesAreReadRelativeToWorkingDirectory) {
    write_config("10");
    std::filesystem::create_directories(dir() / "bin/land"); // beside the executable: not used
    // The message names the file relative to the working directory, not by its full path.
    EXPECT_EQ(load(), "Cannot open file \"land/0.png\". No such file or directory");
    EXPECT_TRUE(catalogue.tiles.empty());
}

TEST_F(LoadTiles, UnreadableTileFileGivesSystemReason) {
    write_config("10");
    write_tile_files(10);
    std::filesystem::remove(dir() / "land/4.png");
    // A directory of that name exists, so the reason must differ from the one for a missing file.
    std::filesystem::create_directory(dir() / "land/4.png");
    EXPECT_EQ(load(), "Cannot open file \"land/4.png\". Is a directory");
    EXPECT_EQ(catalogue.tiles.size(), 4u);
}

TEST_F(LoadTiles, NamedPipesInPlaceOfFilesAreRefusedWithoutWaiting) {
    // Opening a pipe that no one writes to would block start-up for good.
    write_tile_files(10);
    std::filesystem::remove(dir() / "land/3.png");
    ASSERT_EQ(mkfifo((dir() / "land/3.png").c_str(), 0644), 0);
    // mkfifo does not create parent directories, and no config has been written yet in this test.
    std::filesystem::create_directories(dir() / "bin");
    ASSERT_EQ(mkfifo((dir() / "bin/config.ini").c_str(), 0644), 0);
    EXPECT_EQ(read_tile_count((dir() / "bin/config.ini").string()), 0);

    // The pipe has to go before write_config, since opening it for writing would wait for a reader
    // that never comes.
    std::filesystem::remove(dir() / "bin/config.ini");
    write_config("10");
    EXPECT_EQ(load(), "Cannot open file \"land/3.png\". Not a regular file");
    EXPECT_EQ(catalogue.tiles.size(), 3u);
}

TEST_F(LoadTiles, InvalidPngNamesFile) {
    write_config("10");
    write_tile_files(10);
    struct Case {
        const char* name;
        std::string bytes;
    };
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(solid_tile(tile_colour(3)).save(&buffer, "BMP"));
    }
    // A chunk that claims far more bytes than the file holds, which a decoder would allocate.
    QByteArray claims_512mib = png_with_text(tile_colour(3));
    const qsizetype text_at = claims_512mib.indexOf("tEXt");
    // indexOf gives -1 when the chunk is absent; stopping here keeps the offset text_at - 4 from
    // going negative.
    ASSERT_GT(text_at, 4);
    // A PNG chunk starts with a four-byte big-endian length, followed by its type, so the length
    // lies just before "tEXt". The new value is 0x20000025, or 536,870,949 bytes. The explicit
    // size 4 is needed because the literal contains zero bytes, at which a plain C string would
    // end.
    claims_512mib.replace(text_at - 4, 4, QByteArray("\x20\x00\x00\x25", 4));
    const Case cases[] = {
        {"not an image", "this is not a picture"},
        {"chunk longer than the file", claims_512mib.toStdString()},
        {"empty file", ""},
        {"a BMP picture named .png", bmp.toStdString()},
        {"truncated PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("land/3.png", c.bytes);
        // Starts each case empty, so the three tiles counted below, 0 to 2, come from this load
        // and not from the one before.
        catalogue = {};
        EXPECT_EQ(load(), "Invalid PNG image \"land/3.png\"");
        EXPECT_EQ(catalogue.tiles.size(), 3u);
    }
}

TEST_F(LoadTiles, PngWithTextChunksGivesItsPixels) {
    write_config("10");
    write_tile_files(10);
    write_file("land/6.png", png_with_text(tile_colour(6)).toStdString());
    EXPECT_EQ(load(), "");
    ASSERT_EQ(catalogue.tiles.size(), 11u);
    EXPECT_EQ(catalogue.tiles[6].pixel(30, 30), tile_colour(6));
}

TEST_F(LoadTiles, AcceptsTileOfAnySize) {
    write_config("10");
    write_tile_files(10);
    ASSERT_TRUE(solid_tile(tile_colour(7), 40, 60)
                    .save(QString::fromStdString((dir() / "land/7.png").string()), "PNG"));
    EXPECT_EQ(load(), "");
    // The picture keeps its own size and is not scaled to 52x52.
    EXPECT_EQ(catalogue.tiles[7].size(), QSize(40, 60));
}

TEST(SystemOverlays, GridFrameIsYellowBorder) {
    const SystemOverlays overlays = make_system_overlays();
    const QImage& grid = overlays.grid;
    ASSERT_EQ(grid.size(), QSize(52, 52));
    EXPECT_EQ(grid.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 52; ++x) {
            const bool border = x == 0 || y == 0 || x == 51 || y == 51;
            // Transparent pixels are compared with their colour too: green with alpha 0. The
            // format checked above is not premultiplied, so it can hold a colour under zero alpha,
            // which a premultiplied one would lose.
            ASSERT_EQ(grid.pixel(x, y), border ? qRgba(255, 255, 0, 255) : qRgba(0, 255, 0, 0))
                << x << "," << y;
        }
}

TEST(SystemOverlays, ImpassableMarkIsRedHatching) {
    const SystemOverlays overlays = make_system_overlays();
    const QImage& mark = overlays.impassable;
    ASSERT_EQ(mark.size(), QSize(52, 52));
    EXPECT_EQ(mark.format(), QImage::Format_ARGB32);
    // Each value is one diagonal line on which x + y is constant, running from lower left to upper
    // right. The line for 4 has the five pixels from (0, 4) to (4, 0).
    const std::vector<int> sums = {4, 10, 17, 24, 31, 38, 45, 51, 58, 65, 72, 79, 87, 94, 100};
    int red = 0;
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 52; ++x) {
            const bool on_line = std::find(sums.begin(), sums.end(), x + y) != sums.end();
            red += on_line;
            ASSERT_EQ(mark.pixel(x, y), on_line ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0))
                << x << "," << y;
        }
    // Guards against a loop that expects hardly any red. The fifteen lines hold 394 pixels in all.
    EXPECT_GT(red, 15 * 5);
}

} // namespace
