#pragma once
// PNG encoding of whole-map pictures with libpng, tuned for speed: a 5200 x 5200 picture is
// 81 MB of pixels, and trying every row filter at a high zlib level would take most of a render.

#include <QImage>

#include <string>

// The row filter that every row is written with (one for all rows: choosing per row is what
// costs the time).
enum class PngFilter {
    none,
    sub, // each byte less the same byte of the pixel to its left
};

// The defaults are the fastest found on whole-map pictures. Sub costs a quarter more time than
// none for at most 2% less size; level 2 takes the time of level 1 for 2..3% less, while level 3
// saves another 2..3% at up to an eighth more time.
struct PngOptions {
    int zlib_level = 2; // 1 (fastest) .. 9 (smallest)
    PngFilter filter = PngFilter::none;
};

// `picture` as the bytes of an 8-bit PNG file: RGB when every pixel is opaque (always so for the
// formats without alpha), RGBA otherwise. The file decodes to exactly the pixels of
// picture.convertToFormat(Format_ARGB32): lossless for opaque pictures and 8-bit straight
// alpha, premultiplied pixels divided back as Qt does it, deeper formats cut to 8 bits.
// Throws std::runtime_error "PNG encoding failed: REASON" with libpng's reason and the detail it
// gave in a warning, if any: "PNG encoding failed: Invalid IHDR data (Image width is zero in IHDR)"
// for a picture of no pixels.
std::string encode_png(const QImage& picture, PngOptions options = {});
