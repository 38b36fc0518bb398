// The segment PNG writer: rows cut into segments of any size, compressed by different
// compressors in any order and joined in order, must make one file that decodes to exactly the
// rows given, with every filter and level.

#include "raster/png_writer.h"

#include "support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Rows in the image data's layout whose neighbouring bytes differ.
std::vector<uint8_t> pattern_rows(int width, int height) {
    std::vector<uint8_t> rows(png_row_bytes(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i)
            rows[png_row_bytes(width) * std::size_t(y) + 1 + std::size_t(i)] =
                static_cast<uint8_t>((i * 37 + y * 11 + i * i) % 256);
    return rows;
}

QRgb pixel_of(const std::vector<uint8_t>& rows, int width, int x, int y) {
    const uint8_t* p = rows.data() + png_row_bytes(width) * std::size_t(y) + 1 + std::size_t(x) * 3;
    return qRgb(p[0], p[1], p[2]);
}

// Encodes `rows` cut after the row counts in `cuts`, compressing the segments from last to
// first on two compressors taken in turn, then joining them in order.
std::string encode_in_segments(std::vector<uint8_t> rows, int width, int height,
                               const std::vector<int>& cuts, PngOptions options) {
    std::vector<std::pair<int, int>> spans; // first row, rows
    int first = 0;
    for (const int cut : cuts) {
        spans.push_back({first, cut - first});
        first = cut;
    }
    spans.push_back({first, height - first});
    PngSegmentCompressor compressors[2] = {PngSegmentCompressor(options),
                                           PngSegmentCompressor(options)};
    std::vector<PngSegment> segments(spans.size());
    for (std::size_t i = spans.size(); i-- > 0;) {
        const auto [from, count] = spans[i];
        const std::span<uint8_t> part(rows.data() + png_row_bytes(width) * std::size_t(from),
                                      png_row_bytes(width) * std::size_t(count));
        segments[i] = compressors[i % 2].compress(part, width, i + 1 == spans.size());
    }
    std::string png;
    PngAssembler assembler(width, height, options, [&](std::string_view piece) { png += piece; });
    for (const PngSegment& segment : segments)
        assembler.add(segment);
    EXPECT_TRUE(assembler.finished());
    return png;
}

} // namespace

TEST(ZmapPngWriter, SegmentsOfAnySizeJoinIntoTheRowsGiven) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<int> cuts;
    };
    const Case cases[] = {
        {"one segment", 40, 30, {}},
        {"one row each", 17, 6, {1, 2, 3, 4, 5}},
        {"uneven", 300, 200, {1, 90, 91, 199}},
        {"one pixel", 1, 1, {}},
    };
    for (const Case& c : cases) {
        for (const PngFilter filter : {PngFilter::none, PngFilter::sub}) {
            for (const int level : {1, 2, 9}) {
                SCOPED_TRACE(testing::Message() << c.name << ", filter " << static_cast<int>(filter)
                                                << ", level " << level);
                const std::vector<uint8_t> rows = pattern_rows(c.width, c.height);
                const std::string png =
                    encode_in_segments(rows, c.width, c.height, c.cuts, {level, filter});
                QImage image;
                ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                               static_cast<int>(png.size()), "PNG"));
                ASSERT_EQ(image.size(), QSize(c.width, c.height));
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                        ASSERT_EQ(image.pixel(x, y), pixel_of(rows, c.width, x, y))
                            << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(ZmapPngWriter, APictureOfNoPixelsIsRefused) {
    for (const auto& [width, height] : {std::pair{0, 10}, {10, 0}, {-1, 5}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        EXPECT_EQ(test_support::error_text(
                      [&] { PngAssembler(width, height, {}, [](std::string_view) {}); }),
                  "PNG encoding failed: no picture of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels");
    }
}
