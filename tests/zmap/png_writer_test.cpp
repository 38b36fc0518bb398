// The PNG writer: what it writes must decode (with Qt's own reader) to exactly the pixels it was
// given, for every format, filter and level, as RGB when opaque and RGBA otherwise.

#include "zmap/png_writer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The colour type byte of the IHDR chunk: 2 RGB, 6 RGBA. The bit depth is the byte before.
constexpr std::size_t kBitDepthOffset = 24;
constexpr std::size_t kColorTypeOffset = 25;
constexpr int kRgb = 2;
constexpr int kRgba = 6;

QImage decode(const std::string& png) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                       "PNG");
    return image;
}

// Success when `got` shows the straight-alpha pixels of `expected`, every one of them.
testing::AssertionResult same_pixels(const QImage& got, const QImage& expected) {
    if (got.size() != expected.size()) {
        return testing::AssertionFailure() << "size " << got.width() << "x" << got.height();
    }
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): " << std::hex << a.pixel(x, y)
                       << " instead of " << b.pixel(x, y);
            }
        }
    }
    return testing::AssertionSuccess();
}

// A picture whose neighbouring pixels differ in every channel, in `format`, with the alpha
// that `alpha(x, y)` gives (drawn on an ARGB32 picture first, so premultiplying is Qt's).
QImage pattern(int width, int height, QImage::Format format,
               const std::function<int(int, int)>& alpha) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(
                x, y,
                qRgba((x * 37 + y) % 256, (y * 11 + x * x) % 256, (x ^ y) % 256, alpha(x, y)));
        }
    }
    return image.convertToFormat(format);
}

int opaque(int, int) {
    return 255;
}

// Every alpha from 0 to 255, colours kept under alpha 0 too.
int every_alpha(int x, int y) {
    return (x + y * 16) % 256;
}

} // namespace

TEST(ZmapPngWriter, EachFormatDecodesToItsPixelsAsRgbWhenOpaque) {
    struct Case {
        const char* name;
        QImage picture;
        int color_type;
    };
    const Case cases[] = {
        {"RGB32", pattern(40, 30, QImage::Format_RGB32, opaque), kRgb},
        {"ARGB32, opaque", pattern(40, 30, QImage::Format_ARGB32, opaque), kRgb},
        {"premultiplied, opaque", pattern(40, 30, QImage::Format_ARGB32_Premultiplied, opaque),
         kRgb},
        {"RGB888", pattern(40, 30, QImage::Format_RGB888, opaque), kRgb},
        {"grayscale", pattern(40, 30, QImage::Format_Grayscale8, opaque), kRgb},
        {"ARGB32, one translucent pixel",
         pattern(40, 30, QImage::Format_ARGB32,
                 [](int x, int y) { return x == 39 && y == 29 ? 254 : 255; }),
         kRgba},
        {"ARGB32, every alpha", pattern(64, 16, QImage::Format_ARGB32, every_alpha), kRgba},
        {"premultiplied, every alpha",
         pattern(64, 16, QImage::Format_ARGB32_Premultiplied, every_alpha), kRgba},
        {"RGBA8888, every alpha", pattern(64, 16, QImage::Format_RGBA8888, every_alpha), kRgba},
        {"RGBA64, every alpha", pattern(64, 16, QImage::Format_RGBA64, every_alpha), kRgba},
        {"one pixel", pattern(1, 1, QImage::Format_RGB32, opaque), kRgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = encode_png(c.picture);
        ASSERT_GT(png.size(), kColorTypeOffset);
        EXPECT_EQ(png[kBitDepthOffset], 8);
        EXPECT_EQ(png[kColorTypeOffset], c.color_type);
        EXPECT_TRUE(same_pixels(decode(png), c.picture));
    }
}

TEST(ZmapPngWriter, EveryFilterAndLevelIsLossless) {
    const QImage opaque_picture = pattern(300, 200, QImage::Format_RGB32, opaque);
    const QImage translucent = pattern(300, 200, QImage::Format_ARGB32_Premultiplied, every_alpha);
    for (const PngFilter filter : {PngFilter::none, PngFilter::sub}) {
        for (const int level : {1, 2, 3, 9}) {
            SCOPED_TRACE(testing::Message()
                         << "filter " << static_cast<int>(filter) << ", level " << level);
            const PngOptions options{level, filter};
            EXPECT_TRUE(same_pixels(decode(encode_png(opaque_picture, options)), opaque_picture));
            EXPECT_TRUE(same_pixels(decode(encode_png(translucent, options)), translucent));
        }
    }
}

TEST(ZmapPngWriter, LibpngErrorsBecomeRuntimeErrorsWithTheirDetail) {
    struct Case {
        const char* name;
        QImage picture;
        const char* message;
    };
    const Case cases[] = {
        {"no pixels", QImage(),
         "PNG encoding failed: Invalid IHDR data (Image width is zero in IHDR)"},
        {"wider than libpng allows", QImage(1'000'001, 1, QImage::Format_RGB32),
         "PNG encoding failed: Invalid IHDR data (Image width exceeds user limit in IHDR)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test_support::error_text([&] { encode_png(c.picture); }), c.message);
    }
}
