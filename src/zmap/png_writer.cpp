#include "zmap/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// How the pixels of one row become the bytes of the file.
enum class RowLayout {
    rgb,  // any (A)RGB32 format whose pixels are all opaque: alpha is dropped
    rgba, // ARGB32
};

// libpng's IDAT chunks are as long as its compression buffer; large ones mean fewer calls into
// the sink for a picture of megabytes.
constexpr std::size_t kCompressionBuffer = std::size_t{1} << 20;

// Where libpng's output and its error go. libpng tells the detail of some errors in warnings
// just before ("Image width is zero in IHDR", then "Invalid IHDR data"), so the first warning
// is kept too. Both are fixed arrays so that recording them cannot fail.
struct PngSink {
    std::string bytes;
    char error[200] = "";
    char warning[200] = "";
};

PngSink& sink_of_error(png_structp png) {
    return *static_cast<PngSink*>(png_get_error_ptr(png));
}

// libpng's error handler: keeps the reason and jumps back to the setjmp of write_rows. libpng
// is C, so a C++ exception must not pass through its frames.
void on_png_error(png_structp png, png_const_charp message) {
    std::snprintf(sink_of_error(png).error, sizeof(PngSink::error), "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp png, png_const_charp message) {
    PngSink& sink = sink_of_error(png);
    if (sink.warning[0] == '\0') {
        std::snprintf(sink.warning, sizeof(PngSink::warning), "%s", message);
    }
}

std::string failure_text(const PngSink& sink) {
    std::string text = std::string("PNG encoding failed: ") + sink.error;
    if (sink.warning[0] != '\0') {
        text += std::string(" (") + sink.warning + ")";
    }
    return text;
}

void on_png_write(png_structp png, png_bytep data, png_size_t length) {
    auto& sink = *static_cast<PngSink*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        sink.bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (const std::exception&) {
        stored = false;
    }
    if (!stored) {
        png_error(png, "Out of memory");
    }
}

void on_png_flush(png_structp) {}

bool all_opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

void pack_row(const QRgb* pixels, int width, RowLayout layout, png_bytep out) {
    switch (layout) {
    case RowLayout::rgb:
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = static_cast<png_byte>(qRed(pixels[x]));
            out[1] = static_cast<png_byte>(qGreen(pixels[x]));
            out[2] = static_cast<png_byte>(qBlue(pixels[x]));
        }
        break;
    case RowLayout::rgba:
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = static_cast<png_byte>(qRed(pixels[x]));
            out[1] = static_cast<png_byte>(qGreen(pixels[x]));
            out[2] = static_cast<png_byte>(qBlue(pixels[x]));
            out[3] = static_cast<png_byte>(qAlpha(pixels[x]));
        }
        break;
    }
}

// Everything that may raise a libpng error. Returns false after one, with the reason in the
// sink. Nothing in this frame has a destructor, so the long jump back here skips none.
bool write_rows(png_structp png, png_infop info, const QImage& image, RowLayout layout,
                PngOptions options, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const int color = layout == RowLayout::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, color, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_compression_level(png, options.zlib_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE,
                   options.filter == PngFilter::sub ? PNG_FILTER_SUB : PNG_FILTER_NONE);
    png_set_compression_buffer_size(png, kCompressionBuffer);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        pack_row(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), layout, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Frees libpng's structures however the encoding ends.
class PngWriteStructs {
public:
    explicit PngWriteStructs(PngSink& sink)
        : m_png(
              png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning)) {
        if (m_png != nullptr) {
            m_info = png_create_info_struct(m_png);
        }
    }
    ~PngWriteStructs() { png_destroy_write_struct(&m_png, m_info != nullptr ? &m_info : nullptr); }
    PngWriteStructs(const PngWriteStructs&) = delete;
    PngWriteStructs& operator=(const PngWriteStructs&) = delete;

    bool ok() const { return m_png != nullptr && m_info != nullptr; }
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

} // namespace

std::string encode_png(const QImage& picture, PngOptions options) {
    QImage image = picture; // shared, not copied, when the format is one of the three below
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
    }
    RowLayout layout = RowLayout::rgb;
    if (image.format() != QImage::Format_RGB32 && !all_opaque(image)) {
        // Qt's own division back to straight alpha, so the file holds what QImage gives as
        // ARGB32 (its rounding differs from qUnpremultiply's in places).
        image = image.convertToFormat(QImage::Format_ARGB32);
        layout = RowLayout::rgba;
    }

    PngSink sink;
    PngWriteStructs structs(sink);
    if (!structs.ok()) {
        throw std::runtime_error("PNG encoding failed: Out of memory");
    }
    png_set_write_fn(structs.png(), &sink, on_png_write, on_png_flush);
    const std::size_t channels = layout == RowLayout::rgb ? 3 : 4;
    std::vector<png_byte> row(static_cast<std::size_t>(image.width()) * channels);
    if (!write_rows(structs.png(), structs.info(), image, layout, options, row.data())) {
        throw std::runtime_error(failure_text(sink));
    }
    return std::move(sink.bytes);
}
