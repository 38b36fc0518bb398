// The whole-map picture against the editor's own view: every part of it must be the pixels that
// compose_view gives at the scroll position of its view, a region exactly the crop of the whole
// picture and a downscaled picture the smooth downscale of it; the streamed file must be one
// valid PNG that libpng, Qt and ImageMagick all decode to those pixels.

#include "picture/map_picture.h"
#include "picture/tile_set.h"

#include "files/map_file.h"
#include "model/map_ops.h"
#include "model/templates.h"
#include "raster/picture_scaler.h"
#include "raster/view_tiling.h"
#include "view/map_view.h"

#include "support/tile_set_writer.h"
#include "support/zmap_fixtures.h"

#include <QGuiApplication>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <sched.h>

namespace {

// Tiles are numbered from 0, so tile_count is the highest number and the vector holds one more
// picture: 100 for a count of 99.
TileCatalogue pattern_tiles() {
    TileCatalogue catalogue;
    catalogue.tile_count = 99;
    for (int n = 0; n <= catalogue.tile_count; ++n) {
        QImage tile(52, 52, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 52; ++y) {
            for (int x = 0; x < 52; ++x) {
                // The colour tells the tile and the place in it: red is twice the number, green
                // and blue four times x and y. Tile 2 at (3, 20) is (4, 12, 80), so a wrong tile
                // or a shift by one pixel changes the value. The largest value is 51 * 4 = 204,
                // which fits a channel, and qRgb makes each pixel opaque.
                tile.setPixel(x, y, qRgb(n * 2, x * 4, y * 4));
            }
        }
        catalogue.tiles.push_back(tile);
    }
    return catalogue;
}

// A herbage map with long descriptions that run into the next cells, a tile without a picture
// and a few impassable land cells.
MapDocument busy_map(int width = 25, int height = 15) {
    MapDocument map;
    set_startup_map(map);
    // An empty optional means that the map was created. The check is an EXPECT because gtest's
    // ASSERT macros return without a value and do not compile in a function that returns a map.
    EXPECT_EQ(create_new_map(map, "Busy", std::to_string(width), std::to_string(height), "7"),
              std::nullopt);
    create_map_grass(map);
    for (int col = 1; col <= width; ++col) {
        for (int row = 1; row <= height; ++row) {
            desc(map, col, row)
                .assign("Cell " + std::to_string(col) + "/" + std::to_string(row) +
                        " with a long text");
            // This spreads the impassable cells over about a fifth of the map in a slanting
            // pattern: column 1, row 3 gives 7 + 3 = 10 and is one of them.
            if ((col * 7 + row) % 5 == 0) {
                cell(map, col, row).passable = 0;
            }
        }
    }
    // 150 lies above the highest number in pattern_tiles, 99, so this cell has no picture. On the
    // 10 x 10 map the cell is outside the used area and does not show.
    cell(map, 12, 7).land_tile = 150;
    return map;
}

// Saves `catalogue` as a tile set in `dir`: config.ini and land/N.png.
void write_tile_set(const std::string& dir, const TileCatalogue& catalogue) {
    // The number of a tile is also its index in the vector, tile 0 included.
    test_support::write_tile_set(dir, catalogue.tile_count, [&](int n) {
        return catalogue.tiles[static_cast<std::size_t>(n)];
    });
}

// Everything drawn over the tiles is switched on here; a default ViewSwitches{} is the opposite
// case, the bare tiles.
const ViewSwitches kAll{true, true, true, true, true};

// The whole picture as the editor shows it: the views of view_bands, composed by the plain
// reference composition, pieced together.
QImage editor_views(const MapDocument& map, const TileCatalogue& tiles, ViewSwitches switches) {
    const SystemOverlays system = make_system_overlays();
    QImage picture(map.map_width * 52, map.map_height * 52, QImage::Format_RGB32);
    for (const ViewBand& rows : view_bands(map.map_height)) {
        for (const ViewBand& cols : view_bands(map.map_width)) {
            // The view keeps its full ten by ten cells even when a band contributes fewer of them,
            // because compose_view is to be seen here exactly as the editor uses it.
            QImage view(520, 520, QImage::Format_RGB32);
            view.fill(Qt::white);
            compose_view(view, map, tiles, system, {cols.scroll, rows.scroll}, switches);
            // Just the first `count` rows and columns of the view are taken, and they land at its
            // scroll position, which counts cells from 0. RGB32 has 4 bytes a pixel, hence the
            // factor 4 in the offsets.
            for (int y = 0; y < rows.count * 52; ++y) {
                std::memcpy(picture.scanLine(rows.scroll * 52 + y) + cols.scroll * 52 * 4,
                            view.constScanLine(y), static_cast<std::size_t>(cols.count) * 52 * 4);
            }
        }
    }
    return picture;
}

// With the default frame the geometry is the whole used area at full size.
PictureGeometry geometry_of(const MapDocument& map, PictureFrame frame = {}) {
    return picture_geometry(map, frame);
}

// The PNG file of write_map_picture, in memory.
std::string png_of(const MapDocument& map, const TileCatalogue& tiles, ViewSwitches switches,
                   const PictureGeometry& geometry) {
    std::string png;
    // The picture arrives as successive pieces. Joined in the order of the calls they are the
    // file, so the sink appends and does nothing else.
    write_map_picture(map, tiles, make_system_overlays(), switches, geometry,
                      [&](std::string_view piece) { png += piece; });
    return png;
}

// Data that Qt cannot read leaves a null image. Its size matches no expected picture, so
// same_pixels reports the failure and no separate check is needed here.
QImage qt_decode(const std::string& png) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                       "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Decoded by libpng's own reader, which checks every CRC and the zlib stream's Adler-32.
QImage libpng_decode(const std::string& png) {
    png_image image{};
    // libpng's simplified reader needs the version set and the other fields zero before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    // A refusal at either step returns a null image, which same_pixels then rejects by its size.
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return {};
    image.format = PNG_FORMAT_BGRA; // QImage's RGB32 in memory
    QImage out(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGB32);
    // The format has to be chosen between the two calls, since this one converts to it. The row
    // stride is counted in components, which are single bytes here, so bytesPerLine fits.
    if (!png_image_finish_read(&image, nullptr, out.bits(),
                               static_cast<png_int_32>(out.bytesPerLine()), nullptr))
        return {};
    return out;
}

// Decoded by ImageMagick in a child process, as raw RGB bytes.
QImage magick_decode(const std::string& png, const zmap_test::TempDir& dir) {
    const std::string in = dir / "magick.png";
    const std::string out = dir / "magick.rgb";
    zmap_test::write_file(in, png);
    const std::string command = "convert '" + in + "' -depth 8 rgb:'" + out + "' 2>/dev/null";
    // A missing or failing program gives a null image and so fails the comparison instead of
    // skipping it.
    if (std::system(command.c_str()) != 0)
        return {};
    const std::string rgb = zmap_test::read_file(out);
    // Raw RGB carries no width or height, so they are taken from Qt's decoding of the same file.
    const QImage header = qt_decode(png);
    QImage image(header.size(), QImage::Format_RGB888);
    // The length must match before the copy below, which would otherwise read past the end of a
    // short output.
    if (rgb.size() != static_cast<std::size_t>(image.width()) * image.height() * 3)
        return {};
    // The rows are copied one by one because QImage pads each scan line to a multiple of 4 bytes,
    // while the raw file has no padding.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), rgb.data() + std::size_t(y) * image.width() * 3,
                    std::size_t(image.width()) * 3);
    return image.convertToFormat(QImage::Format_RGB32);
}

// One chunk without its length and CRC, which read_chunks has already checked.
struct Chunk {
    std::string type;
    std::string data;
};

// Reads four bytes, most significant first; the caller makes sure that they exist. Plain char may
// be signed, and without the cast a byte such as 0x89 would become 0xFFFFFF89 and overwrite the
// higher bytes in the OR.
uint32_t get_u32_be(const std::string& bytes, std::size_t at) {
    const auto b = [&](std::size_t i) {
        return uint32_t(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The chunks of a PNG file; fails on a wrong signature, a cut-off chunk or a wrong CRC.
testing::AssertionResult read_chunks(const std::string& png, std::vector<Chunk>& chunks) {
    // A file shorter than the signature fails here too, so the loop can start at byte 8.
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return testing::AssertionFailure() << "no PNG signature";
    for (std::size_t at = 8; at < png.size();) {
        // An empty chunk already takes 12 bytes: length, type and CRC of 4 each.
        if (png.size() - at < 12)
            return testing::AssertionFailure() << "cut-off chunk at " << at;
        const uint32_t length = get_u32_be(png, at);
        // The length comes from the file and may be huge. Comparing it with what is left, after
        // the check above, keeps the unsigned subtraction from wrapping.
        if (png.size() - at - 12 < length)
            return testing::AssertionFailure() << "chunk at " << at << " runs past the end";
        Chunk chunk{png.substr(at + 4, 4), png.substr(at + 8, length)};
        // The CRC of a chunk covers its type and data but not its length.
        const std::string typed = chunk.type + chunk.data;
        const auto crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
        if (crc != get_u32_be(png, at + 8 + length))
            return testing::AssertionFailure() << chunk.type << " chunk at " << at << ": bad CRC";
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return testing::AssertionSuccess();
}

// Every chunk's CRC, the order IHDR, IDAT..., IEND, and the joined IDAT data inflated by zlib
// (which checks the Adler-32) into exactly the rows the header announces.
testing::AssertionResult well_formed(const std::string& png, int width, int height) {
    std::vector<Chunk> chunks;
    if (auto read = read_chunks(png, chunks); !read)
        return read;
    // Three chunks are the least: the loop below accepts nothing but IDAT between the first and
    // the last, so this also demands at least one of them.
    if (chunks.size() < 3 || chunks.front().type != "IHDR" || chunks.back().type != "IEND")
        return testing::AssertionFailure() << "not IHDR ... IEND";
    std::string stream;
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        if (chunks[i].type != "IDAT")
            return testing::AssertionFailure() << "unexpected chunk " << chunks[i].type;
        // The IDAT chunks are slices of one zlib stream and may be cut anywhere, so they are
        // inflated together and not one by one.
        stream += chunks[i].data;
    }
    if (get_u32_be(chunks[0].data, 0) != uint32_t(width) ||
        get_u32_be(chunks[0].data, 4) != uint32_t(height))
        return testing::AssertionFailure() << "wrong size in IHDR";
    // A row is one filter byte and three bytes a pixel: 1300 x 780 pixels make 780 * 3901 =
    // 3042780 bytes.
    const std::size_t expected = std::size_t(height) * (1 + 3 * std::size_t(width));
    // The spare byte exposes a stream that is too long: one byte too many shows in raw_size, and
    // more than that makes uncompress fail for want of room.
    std::string raw(expected + 1, '\0');
    // uncompress reads the room from this variable and stores the number of bytes written in it.
    uLongf raw_size = static_cast<uLongf>(raw.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                                  reinterpret_cast<const Bytef*>(stream.data()),
                                  static_cast<uLong>(stream.size()));
    if (status != Z_OK)
        return testing::AssertionFailure() << "zlib: " << zError(status);
    if (raw_size != expected)
        return testing::AssertionFailure() << raw_size << " bytes of rows, not " << expected;
    return testing::AssertionSuccess();
}

// Reports the first differing pixel, row by row from the top. The tolerance applies to red, green
// and blue separately, and alpha is not compared.
testing::AssertionResult same_pixels(const QImage& got, const QImage& expected, int tolerance = 0) {
    // The sizes come first because the loops run over the expected picture and would ask a smaller
    // one for pixels outside it.
    if (got.size() != expected.size())
        return testing::AssertionFailure()
               << "size " << got.width() << "x" << got.height() << " instead of "
               << expected.width() << "x" << expected.height();
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > tolerance ||
                std::abs(qGreen(a) - qGreen(b)) > tolerance ||
                std::abs(qBlue(a) - qBlue(b)) > tolerance)
                return testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): " << std::hex << a << " instead of " << b;
        }
    }
    return testing::AssertionSuccess();
}

// `picture` downscaled to `size` in one step by the same scaler: all its rows one strip.
QImage scaled_in_one_step(const QImage& picture, QSize size) {
    PictureScaler scaler(picture.width(), picture.height(), size.width(), size.height());
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // A reduced row has one sum for each channel of each result pixel, so a width of 300 takes 900
    // sums, and there is such a row for every source row, not for every result row.
    const std::size_t row_sums = std::size_t(size.width()) * 3;
    std::vector<uint32_t> sums(row_sums * std::size_t(rgb.height()));
    // The work is done in two directions: reduce_row first shrinks each row in width, then
    // scale_strip combines the reduced rows in height.
    for (int y = 0; y < rgb.height(); ++y)
        scaler.reduce_row(rgb.constScanLine(y), sums.data() + row_sums * std::size_t(y));
    // The strip spans all source rows, so no result row is shared between strips. That makes this
    // picture the reference for the strip-by-strip one.
    ScaledStrip strip = scaler.scale_strip(0, rgb.height(), sums.data());
    std::vector<uint8_t> rows;
    PictureScaler::Joiner(scaler).join(strip, rows);
    EXPECT_EQ(rows.size(), (1 + row_sums) * std::size_t(size.height()));
    QImage out(size, QImage::Format_RGB888);
    // Each joined row has one byte in front of its pixels, as in a PNG, and the + 1 steps over it.
    // The copy goes row by row because a QImage line may be longer: 7 pixels are 21 bytes but take
    // 24.
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(out.scanLine(y), rows.data() + (1 + row_sums) * std::size_t(y) + 1, row_sums);
    return out.convertToFormat(QImage::Format_RGB32);
}

// Runs `body` with this thread allowed onto the first of its processors only.
template <typename Body> void on_one_processor(Body&& body) {
    cpu_set_t before;
    // Process id 0 means the calling thread. A failing ASSERT leaves this function, not the test
    // that called it.
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    // The loop ends because a running thread is allowed on at least one processor, though not
    // necessarily on number 0.
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // Threads that `body` starts inherit this mask, so the whole picture is made on the one
    // processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    body();
    // Later tests in the same process need the old mask back to compare with a run on many
    // processors.
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

} // namespace

TEST(ZmapMapPicture, EveryPartIsTheEditorsViewAtItsScrollPosition) {
    const TileCatalogue tiles = pattern_tiles();
    // 25 x 15 makes views clamped at 15 and 5 and a last strip of one row.
    for (const auto& [width, height] : {std::pair{25, 15}, {10, 10}, {13, 11}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const MapDocument map = busy_map(width, height);
        for (const ViewSwitches switches : {kAll, ViewSwitches{}}) {
            const QImage expected = editor_views(map, tiles, switches);
            EXPECT_TRUE(
                same_pixels(qt_decode(png_of(map, tiles, switches, geometry_of(map))), expected));
        }
    }
}

TEST(ZmapMapPicture, TheSamePixelsOnOneProcessorAsOnMany) {
    // The number depends on the machine, so only its bounds are checked for 50; for 1 it is the
    // same everywhere.
    EXPECT_GE(picture_threads(50), 1u);
    EXPECT_LE(picture_threads(50), 8u);
    EXPECT_EQ(picture_threads(1), 1u);
    const TileCatalogue tiles = pattern_tiles();
    const MapDocument map = busy_map();
    // Whole files are compared, not decoded pixels, so the compressed data and its division into
    // chunks may not depend on the number of threads either.
    const std::string many = png_of(map, tiles, kAll, geometry_of(map));
    on_one_processor([&] {
        EXPECT_EQ(picture_threads(50), 1u); // the affinity, not the machine's processors
        EXPECT_EQ(png_of(map, tiles, kAll, geometry_of(map)), many);
    });
}

TEST(ZmapMapPicture, ARegionIsExactlyTheCropOfTheWholePicture) {
    const TileCatalogue tiles = pattern_tiles();
    const MapDocument map = busy_map();
    const QImage whole = editor_views(map, tiles, kAll);
    // The regions are the whole map, an inner part, a single cell, one across the edges of the
    // ten-cell views, and the last view, which scrolls to 15 and 5 and so begins at column 16, row
    // 6.
    const CellRect regions[] = {
        {1, 1, 25, 15}, {3, 2, 7, 9}, {11, 1, 11, 1}, {9, 9, 22, 14}, {16, 6, 25, 15},
    };
    for (const CellRect& r : regions) {
        SCOPED_TRACE(testing::Message() << r.first_col << "," << r.first_row << "," << r.last_col
                                        << "," << r.last_row);
        const PictureGeometry geometry = geometry_of(map, PictureFrame{r, {}, {}});
        // Cells count from 1 and the last ones are included: 3,2,7,9 becomes the rectangle at
        // (104, 52) with 260 x 416 pixels. Since the crop is taken from the whole picture, a text
        // that starts left of the region and runs into it is expected too.
        const QImage crop =
            whole.copy((r.first_col - 1) * 52, (r.first_row - 1) * 52,
                       (r.last_col - r.first_col + 1) * 52, (r.last_row - r.first_row + 1) * 52);
        EXPECT_TRUE(same_pixels(qt_decode(png_of(map, tiles, kAll, geometry)), crop));
    }
}

TEST(ZmapMapPicture, DownscaledStripByStripWithoutSeams) {
    const TileCatalogue tiles = pattern_tiles();
    const MapDocument map = busy_map();
    const QImage whole = editor_views(map, tiles, kAll);
    struct Case {
        const char* name;
        PictureFrame frame;
        QSize size;
    };
    // The unscaled map is 1300 x 780. A size of 300 gives a height of 780 * 300 / 1300 = 180, a
    // scale of 0.37 gives 481 and 288.6, rounded to 289, and a size of 7 gives 4.2, rounded to 4.
    const Case cases[] = {
        {"--size 300", {{}, {}, 300}, {300, 180}},
        {"--scale 0.37", {{}, 0.37, {}}, {481, 289}},
        {"--size 7: many strips a row", {{}, {}, 7}, {7, 4}},
        {"--scale 1: unscaled", {{}, 1.0, {}}, {1300, 780}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureGeometry geometry = geometry_of(map, c.frame);
        // Both comparisons below scale to c.size, so a wrong geometry ends the test here with a
        // clearer message.
        ASSERT_EQ(QSize(geometry.width, geometry.height), c.size);
        const QImage got = qt_decode(png_of(map, tiles, kAll, geometry));
        // Strip by strip gives what scaling the whole picture in one step gives, to the bit...
        EXPECT_TRUE(same_pixels(got, scaled_in_one_step(whole, c.size)));
        // ... which is a smooth downscale: Qt's own differs only by its rounding.
        EXPECT_TRUE(same_pixels(
            got, whole.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 3));
    }
}

// Without switches a scaled picture is read from the tiles instead of composed: the pixels are
// those of downscaling the whole composed picture, to the bit, on maps of several sizes, with
// regions, with a cell whose tile has no picture (busy_map's tile 150) and with a used tile that
// is not opaque, which only the composition draws.
TEST(ZmapMapPicture, ScaledWithoutSwitchesTheSameAsTheWholePictureScaled) {
    TileCatalogue translucent = pattern_tiles();
    // One transparent pixel is enough to make the tile count as not opaque.
    translucent.tiles[5].setPixel(10, 20, qRgba(0, 0, 0, 0));
    struct Case {
        const char* name;
        int width, height;
        PictureFrame frame;
        bool translucent_tile;
    };
    // With a width of 7 a result pixel spans 1300 / 7, about 186 source pixels or more than three
    // cells. A size of 2080 equals the full width of 40 cells, and the region 11,7,13,7 contains
    // the cell without a picture.
    const Case cases[] = {
        {"25 x 15 --size 300", 25, 15, {{}, {}, 300}, false},
        {"25 x 15 --scale 0.37", 25, 15, {{}, 0.37, {}}, false},
        {"25 x 15 --size 7: result pixels over several cells", 25, 15, {{}, {}, 7}, false},
        {"13 x 11 --scale 0.1", 13, 11, {{}, 0.1, {}}, false},
        {"40 x 30 --size 2080: nothing to scale", 40, 30, {{}, {}, 2080}, false},
        {"40 x 30 --size 411", 40, 30, {{}, {}, 411}, false},
        {"--region 3,2,17,9 --size 100", 25, 15, {CellRect{3, 2, 17, 9}, {}, 100}, false},
        {"--region 11,7,13,7 --scale 0.5", 25, 15, {CellRect{11, 7, 13, 7}, 0.5, {}}, false},
        {"a translucent tile --size 300", 25, 15, {{}, {}, 300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument map = busy_map(c.width, c.height);
        // Puts tile 5 on the map in every case, so that the translucent case really uses its
        // altered tile.
        cell(map, 4, 3).land_tile = 5;
        const TileCatalogue tiles = c.translucent_tile ? translucent : pattern_tiles();
        const PictureGeometry geometry = geometry_of(map, c.frame);
        // geometry.cells is filled in even when the frame names no region, so the same crop serves
        // every case.
        const CellRect r = geometry.cells;
        const QImage whole = editor_views(map, tiles, ViewSwitches{})
                                 .copy((r.first_col - 1) * 52, (r.first_row - 1) * 52,
                                       geometry.source_width, geometry.source_height);
        const QImage got = qt_decode(png_of(map, tiles, ViewSwitches{}, geometry));
        // No tolerance is given: reading from the tiles must round exactly as scaling the composed
        // picture does.
        EXPECT_TRUE(same_pixels(got, scaled_in_one_step(whole, {geometry.width, geometry.height})));
    }
}

TEST(ZmapMapPicture, ScaledFromTheTilesTheSameBytesOnOneProcessorAsOnMany) {
    const TileCatalogue tiles = pattern_tiles();
    const MapDocument map = busy_map(40, 30);
    // The frames set the size in both ways: 333 makes the picture 333 x 250, and a scale of 0.2
    // makes it 416 x 312.
    for (const PictureFrame& frame : {PictureFrame{{}, {}, 333}, PictureFrame{{}, 0.2, {}}}) {
        const std::string many = png_of(map, tiles, ViewSwitches{}, geometry_of(map, frame));
        on_one_processor(
            [&] { EXPECT_EQ(png_of(map, tiles, ViewSwitches{}, geometry_of(map, frame)), many); });
    }
}

TEST(ZmapMapPicture, TheFileIsOneValidPngForEveryDecoder) {
    const zmap_test::TempDir dir;
    write_tile_set(dir / "tiles", pattern_tiles());
    // The tiles are read back from the files that the command will use, so the picture made in
    // this process and the command's rest on the same data.
    const TileCatalogue tiles = load_tile_set(dir / "tiles");
    struct Case {
        const char* name;
        MapDocument map;
        std::vector<std::string> options;
        QSize size;
    };
    const Case cases[] = {
        {"small", busy_map(), {}, {1300, 780}},
        {"small, --size 200", busy_map(), {"--size", "200"}, {200, 120}},
        {"full", busy_map(100, 100), {}, {5200, 5200}},
        {"full, --size 1024", busy_map(100, 100), {"--size", "1024"}, {1024, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save_map_file(c.map, dir / "map.map");
        // The five switches given here correspond to kAll, with which the expected picture below
        // is made; changing one side means changing the other.
        std::vector<std::string> args = {"render", "map.map", "out.png", "--tiles",  "tiles",
                                         "--grid", "--pass",  "--id",    "--number", "--desc"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const zmap_test::RunResult r = zmap_test::run_zmap(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        // A successful run prints nothing on either stream.
        ASSERT_EQ(r.out + r.err, "");
        const std::string png = zmap_test::read_file(dir / "out.png");
        EXPECT_TRUE(well_formed(png, c.size.width(), c.size.height()));

        // The file is the in-process picture; every decoder reads the same pixels from it.
        PictureFrame frame;
        // The options are either empty or the pair "--size" and number, so index 1 is the number.
        if (!c.options.empty())
            frame.size = std::stoi(c.options[1]);
        EXPECT_EQ(png, png_of(c.map, tiles, kAll, geometry_of(c.map, frame)));
        const QImage qt = qt_decode(png);
        // Qt's picture is the yardstick for the other two decoders, so its size is settled first;
        // otherwise three failed decodings could agree as null images.
        ASSERT_EQ(qt.size(), c.size);
        EXPECT_TRUE(same_pixels(libpng_decode(png), qt));
        EXPECT_TRUE(same_pixels(magick_decode(png, dir), qt));
    }
}

TEST(ZmapMapPicture, DiffPictureOutlinesChangedCellsAndDimsTheRest) {
    const zmap_test::TempDir dir;
    write_tile_set(dir / "tiles", pattern_tiles());
    // The old map is 12 wide, the new one 10 and emptied beyond: columns 11 and 12 are gone.
    auto old_map = std::make_unique<MapDocument>();
    old_map->map_width = 12;
    old_map->map_height = 10;
    // The loop covers the whole cell array, also what lies outside the used area.
    for (TMap& c : old_map->map_cells)
        c.land_tile = 1;
    // Starting from a copy leaves the edits below as the only differences between the maps.
    auto new_map = std::make_unique<MapDocument>(*old_map);
    new_map->map_width = 10;
    for (int row = 1; row <= 10; ++row)
        cell(*new_map, 11, row) = cell(*new_map, 12, row) = TMap{};
    cell(*new_map, 3, 4).land_tile = 2;
    desc(*new_map, 6, 2).assign("Ford"); // changed, though the picture shows no text
    save_map_file(*old_map, dir / "old.map");
    save_map_file(*new_map, dir / "new.map");

    zmap_test::RunResult r = zmap_test::run_zmap(
        {"diff", "old.map", "new.map", "--png", "diff.png", "--tiles", "tiles"}, dir.path());
    // The exit status tells the result: 1 when the maps differ, 0 when they are equal, as the last
    // run shows.
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const QImage full = qt_decode(zmap_test::read_file(dir / "diff.png"));
    // The picture is as wide as the wider map, so the two lost columns still have a place to be
    // marked.
    ASSERT_EQ(full.size(), QSize(12 * 52, 10 * 52));
    // Takes a cell counted from 1 and a pixel inside it counted from 0: cell 3,4 with (2, 30) is
    // the picture's pixel (106, 186).
    const auto pixel = [&](int col, int row, int x, int y) {
        return full.pixel((col - 1) * 52 + x, (row - 1) * 52 + y);
    };
    const QRgb outline = qRgb(255, 0, 255);
    // The outline is three pixels wide: x = 2 still belongs to it, x = 3 shows the tile, and x =
    // 49 is outline again on the right. Dimming is halfway to white, (v + 256) / 2, so tile 1 at
    // (10, 20) turns from (2, 40, 80) into (129, 148, 168). Cell 4,4 beside a changed one checks
    // that the outline stays inside its own cell.
    const struct {
        const char* name;
        int col, row, x, y;
        QRgb expected;
    } cases[] = {
        {"changed: outlined at the top left", 3, 4, 0, 0, outline},
        {"changed: the outline's last pixel", 3, 4, 2, 30, outline},
        {"changed: the bottom right", 3, 4, 51, 51, outline},
        {"changed: the new tile inside", 3, 4, 3, 20, qRgb(4, 12, 80)},
        {"changed: the middle", 3, 4, 26, 48, qRgb(4, 104, 192)},
        {"changed description", 6, 2, 49, 10, outline},
        {"unchanged: dimmed", 5, 5, 10, 20, qRgb((2 + 256) / 2, (40 + 256) / 2, (80 + 256) / 2)},
        {"unchanged: dimmed at the edge", 4, 4, 0, 0, qRgb(129, 128, 128)},
        {"gone: white inside", 11, 1, 20, 20, qRgb(255, 255, 255)},
        {"gone: outlined", 12, 10, 51, 3, outline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixel(c.col, c.row, c.x, c.y), c.expected);
    }

    // Scaled from the tiles, the picture is the full marked one scaled.
    r = zmap_test::run_zmap(
        {"diff", "old.map", "new.map", "--png", "small.png", "--tiles", "tiles", "--size", "200"},
        dir.path());
    ASSERT_EQ(r.status, 1) << r.err;
    // The full picture is 624 x 520, so a width of 200 gives 520 * 200 / 624 = 166.7, rounded to
    // 167 rows.
    EXPECT_TRUE(same_pixels(qt_decode(zmap_test::read_file(dir / "small.png")),
                            scaled_in_one_step(full, {200, 167})));

    // Equal maps: every cell dimmed, status 0.
    r = zmap_test::run_zmap({"diff", "new.map", "new.map", "--png", "same.png", "--tiles", "tiles"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage same = qt_decode(zmap_test::read_file(dir / "same.png"));
    ASSERT_EQ(same.size(), QSize(10 * 52, 10 * 52));
    // This is the corner of cell 3,4, outlined in the first picture. Compared with itself the map
    // has no change there, so tile 2's (4, 0, 0) is merely dimmed to (130, 128, 128).
    EXPECT_EQ(same.pixel(2 * 52, 3 * 52), qRgb(130, 128, 128));
}

TEST(ZmapMapPicture, AFailingSinkStopsThePictureWithItsError) {
    const TileCatalogue tiles = pattern_tiles();
    // The large map yields enough output to pass the limit in the sink well before the picture is
    // complete.
    const MapDocument map = busy_map(100, 100);
    std::size_t written = 0;
    EXPECT_EQ(test_support::error_text([&] {
                  write_map_picture(map, tiles, make_system_overlays(), kAll, geometry_of(map),
                                    [&](std::string_view piece) {
                                        // The sink accepts pieces until more than 100,000 bytes
                                        // are through and throws on the next call, so the error
                                        // strikes in the middle of the work and has to reach the
                                        // caller with its text intact.
                                        if (written > 100'000)
                                            throw std::runtime_error("No space left on device");
                                        written += piece.size();
                                    });
              }),
              "No space left on device");
}

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The object lives until all tests have run, because drawing text with Qt's fonts requires a
    // QGuiApplication.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
