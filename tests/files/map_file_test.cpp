/*
 * Checks the map file format from both sides: documents are saved and loaded back, and encoded
 * bytes are compared with literal bytes at fixed offsets. The offset helpers find a cell's record
 * or description in a file image, which tests then damage or fill before loading it. Where a load
 * must fail, the target document starts with content different from the file's and is compared
 * with an untouched copy afterwards, so a partly applied load would show.
 */
#include "files/map_file.h"

#include "files_support.h"
#include "model/map_ops.h"
#include "model/templates.h"

#include <gtest/gtest.h>

#include <memory>

using namespace files_test;

namespace {

// The cell records start after the name slot (33 bytes), the width and the height (4 each): 33 + 4
// + 4 = 41. The descriptions follow 10000 records of 32 bytes: 41 + 320000 = 320041.
constexpr std::size_t kCells = 41;
constexpr std::size_t kDescs = 320041;

// Cells are stored column by column, so (11, 1) comes 1000 records after (1, 1), and (3, 3) has
// index 2 * 100 + 2 = 202 and offset 41 + 202 * 32 = 6505.
std::size_t record_offset(int col, int row) {
    return kCells + cell_index(col, row) * 32;
}
// A description takes 33 bytes, a length byte and 32 characters: (3, 3) starts at 320041 + 202 *
// 33 = 326707.
std::size_t desc_offset(int col, int row) {
    return kDescs + cell_index(col, row) * 33;
}

// Lowest byte first, so 101 becomes 65 00 00 00 in hex. The braces build the string from four
// characters, which keeps zero bytes that a C string would end at.
std::string le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}

// Documents are large; tests keep them on the heap.
std::unique_ptr<MapDocument> startup_map() {
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    return map;
}

TEST(MapFile, RoundTripKeepsEveryFieldAndCellsOutsideTheUsedArea) {
    TempDir dir;
    const auto original = std::make_unique<MapDocument>(busy_document());
    save_map_file(*original, dir / "busy.map");
    EXPECT_EQ(read_file(dir / "busy.map").size(), kMapFileSize);

    // Starts from other content, so a field the loader forgets to set differs from the original.
    const auto loaded = startup_map();
    load_map_file(*loaded, dir / "busy.map");
    EXPECT_EQ(*loaded, *original);
    // Spot checks, so that a fault shared by the encoder and the decoder still shows.
    EXPECT_EQ(cell(*loaded, 100, 100).land_tile, INT32_MAX);
    EXPECT_EQ(cell(*loaded, 1, 1).loc_id, INT32_MIN);
    EXPECT_EQ(loaded->map_width, 37);
    EXPECT_EQ(loaded->map_height, 23);
}

TEST(MapFile, StartupMapBytesAtKnownOffsets) {
    TempDir dir;
    const auto map = startup_map();
    save_map_file(*map, dir / "startup.map");
    const std::string bytes = read_file(dir / "startup.map");
    ASSERT_EQ(bytes.size(), kMapFileSize);
    // Ties the encoder to the file on disk, so other tests can check or alter encoded bytes
    // without saving first.
    EXPECT_TRUE(same_bytes(bytes, encode_map_file(*map)));

    const std::string zeros7(7, '\0');
    const std::string zeros16(16, '\0');
    // The expected bytes are written out by hand, independent of the encoder. A cell record is 4 +
    // 4 + 1 + 7 + 16 = 32 bytes: location, tile, passable flag and the rest.
    struct Case {
        const char* name;
        std::size_t offset;
        std::string bytes;
    } cases[] = {
        {"name", 0, "\x08Untitled" + std::string(24, '\0')},
        {"width", 33, le32(10)},
        {"height", 37, le32(10)},
        {"cell (1, 1)", 41, le32(0) + le32(49) + '\0' + zeros7 + zeros16},
        {"cell (3, 3)", 6505, le32(1) + le32(45) + '\x01' + zeros7 + zeros16},
        {"description of (3, 3)", 326707, "\x0aWilderness" + std::string(22, '\0')},
        {"cell (11, 1)", 32041, std::string(32, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same_bytes(bytes.substr(c.offset, c.bytes.size()), c.bytes));
    }
    // Holds the helpers to the literal offsets above, since other tests compute their positions
    // with them.
    EXPECT_EQ(record_offset(3, 3), 6505u);
    EXPECT_EQ(record_offset(11, 1), 32041u);
    EXPECT_EQ(desc_offset(3, 3), 326707u);
}

TEST(MapFile, SmallAndFullMapsGiveFilesOfTheSameLength) {
    auto map = std::make_unique<MapDocument>();
    new_map(*map, "big", 100, 100, "1");
    EXPECT_EQ(encode_map_file(*map).size(), kMapFileSize);
    EXPECT_EQ(encode_map_file(*startup_map()).size(), kMapFileSize);
}

TEST(MapFile, FileShorterByOneByteFailsAndLeavesTheDocumentWhole) {
    TempDir dir;
    const std::string bytes = encode_map_file(busy_document());
    const auto before = startup_map();
    // One byte short, cut inside the second cell record (bytes 73 to 104), and empty.
    for (std::size_t size : {kMapFileSize - 1, std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE(size);
        write_file(dir / "short.map", bytes.substr(0, size));
        const auto map = startup_map();
        EXPECT_EQ(error_text([&] { load_map_file(*map, dir / "short.map"); }), "Stream read error");
        EXPECT_EQ(*map, *before);
    }
}

TEST(MapFile, BytesAfterTheLayoutAreIgnored) {
    TempDir dir;
    const auto original = std::make_unique<MapDocument>(busy_document());
    write_file(dir / "long.map", encode_map_file(*original) + '\xFF');
    const auto map = startup_map();
    load_map_file(*map, dir / "long.map");
    EXPECT_EQ(*map, *original);
}

// A file made elsewhere: text slots filled, reserved bytes set, filler after the texts.
TEST(MapFile, TextSlotsAndFillerAreDroppedReservedBytesSurvive) {
    TempDir dir;
    std::string bytes = encode_map_file(*startup_map());
    std::string expected = bytes;
    for (int col : {1, 3, 100}) {
        for (int row : {1, 3, 100}) {
            const std::size_t rec = record_offset(col, row);
            // Each byte gets its own value, 0xA0 plus its position, so a shifted copy is noticed.
            // Positions 9 to 15 and 24 to 31 must survive; 16 to 23 are the text slots, which stay
            // zero in the expected file.
            for (std::size_t k = 9; k < 32; ++k) {
                bytes[rec + k] = static_cast<char>(0xA0 + k);
                if (k < 16 || k >= 24) {
                    expected[rec + k] = bytes[rec + k];
                }
            }
            const std::size_t d = desc_offset(col, row);
            // Starts just past the text: "Wilderness" has length 10, so positions 11 to 32 are
            // filled. The expected file keeps its zeros there.
            for (std::size_t k = 1 + static_cast<unsigned char>(bytes[d]); k < 33; ++k) {
                bytes[d + k] = '#';
            }
        }
    }
    bytes[0 + 1 + 8] = '#'; // after "Untitled"
    write_file(dir / "foreign.map", bytes);

    const auto map = std::make_unique<MapDocument>();
    load_map_file(*map, dir / "foreign.map");
    // 0xA9 is position 9, the first reserved byte, and 0xBF below is position 31, the last of the
    // record.
    EXPECT_EQ(cell(*map, 3, 3).reserved_after_passable[0], 0xA9);
    EXPECT_EQ(cell(*map, 3, 3).reserved_tail[7], 0xBF);
    EXPECT_EQ(desc(*map, 3, 3).view(), "Wilderness");
    save_map_file(*map, dir / "again.map");
    EXPECT_TRUE(same_bytes(read_file(dir / "again.map"), expected));
}

// Even a text whose bytes beyond its length were set by hand is written with zeros after it.
TEST(MapFile, BytesAfterTheCharactersAreWrittenAsZeros) {
    const auto map = startup_map();
    ShortText& text = desc(*map, 3, 3);
    // All 32 bytes become '#', but the length of 4 makes only the first four part of the text; the
    // other 28 must come out as zeros.
    text.bytes.fill('#');
    text.length = 4;
    map->map_name.bytes[31] = '#';
    const std::string bytes = encode_map_file(*map);
    EXPECT_TRUE(
        same_bytes(bytes.substr(desc_offset(3, 3), 33), "\x04####" + std::string(28, '\0')));
    EXPECT_TRUE(same_bytes(bytes.substr(0, 33), "\x08Untitled" + std::string(24, '\0')));
}

TEST(MapFile, OutOfRangeFieldIsRefusedAndTheDocumentKeptWhole) {
    TempDir dir;
    const std::string path = dir / "bad.map";
    const std::string good = encode_map_file(*startup_map());
    // Each case spoils one field of a valid file. The lengths go from 33, the first one too long,
    // to 255, which would read as -1 if the byte were taken as signed.
    struct Case {
        const char* name;
        std::size_t offset;
        std::string bytes;
        std::string message; // after "Invalid map file "PATH": "
    } cases[] = {
        {"width too small", 33, le32(7), "width 7 is outside 10..100"},
        {"width too large", 33, le32(101), "width 101 is outside 10..100"},
        {"negative height", 37, le32(-1), "height -1 is outside 10..100"},
        {"height zero", 37, le32(0), "height 0 is outside 10..100"},
        {"name too long", 0, "\x21", "name has length 33, more than 32"},
        {"description too long", desc_offset(3, 4), "\x28",
         "description of cell (3, 4) has length 40, more than 32"},
        {"last description", desc_offset(100, 100), "\xFF",
         "description of cell (100, 100) has length 255, more than 32"},
    };
    const auto before = std::make_unique<MapDocument>(busy_document());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        // Replaces as many bytes as it inserts, so the file keeps its full length and the refusal
        // comes from the field, not from a short read.
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        write_file(path, bytes);
        const auto map = std::make_unique<MapDocument>(*before);
        EXPECT_EQ(error_text([&] { load_map_file(*map, path); }),
                  "Invalid map file \"" + path + "\": " + c.message);
        EXPECT_EQ(*map, *before);
    }
}

TEST(MapFile, FileThatCannotBeOpenedIsReportedWithTheReason) {
    TempDir dir;
    const auto before = startup_map();
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir / "missing.map", "No such file or directory"},
        {dir.path(), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto map = startup_map();
        EXPECT_EQ(error_text([&] { load_map_file(*map, c.path); }),
                  "Cannot open file \"" + c.path + "\". " + c.reason);
        EXPECT_EQ(*map, *before);
    }
}

TEST(MapFile, PathIsUsedAsGiven) {
    TempDir dir;
    save_map_file(*startup_map(), dir / "no_extension");
    save_map_file(*startup_map(), dir / "twice.map.map");
    // The whole listing is compared, so an added extension or a leftover temporary file would fail
    // the test.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"no_extension", "twice.map.map"}));
}

} // namespace
