#pragma once
// PNG writing of 8-bit RGB pictures in segments: consecutive rows are filtered and compressed on
// any thread, each segment as raw deflate blocks ending in a full flush (the last one finishing
// the stream), and the segments are then joined in order into one valid file whose IDAT chunks
// carry a single zlib stream. The Adler-32 of the stream is joined from the segments' own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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

// Bytes of one row as the image data holds it: the filter type byte, then R, G, B per pixel.
constexpr std::size_t png_row_bytes(int width) {
    return 1 + 3 * static_cast<std::size_t>(width);
}

// One compressed segment: its deflate bytes and what joining needs to know of them.
struct PngSegment {
    std::string deflated;
    uint32_t crc = 0;   // CRC-32 of `deflated`
    uint32_t adler = 1; // Adler-32 of the filtered rows it was made from
    std::size_t raw_bytes = 0;
    bool last = false;
};

// Filters and compresses segments; one per thread, reused from segment to segment.
class PngSegmentCompressor {
public:
    explicit PngSegmentCompressor(PngOptions options = {});
    ~PngSegmentCompressor();
    PngSegmentCompressor(const PngSegmentCompressor&) = delete;
    PngSegmentCompressor& operator=(const PngSegmentCompressor&) = delete;

    // `rows` holds whole rows of png_row_bytes(width) each, the first byte of every row free
    // for the filter type; they are filtered in place. `last` for the picture's final segment.
    // Throws std::runtime_error "PNG encoding failed: REASON" (zlib's reason, or "Out of memory").
    PngSegment compress(std::span<uint8_t> rows, int width, bool last);

    // The bytes this compressor holds in use: zlib's state (as zlib documents it for the window
    // and memory level used) and the part of its output buffer that segments have written.
    std::size_t bytes_held() const;

private:
    struct Stream;
    PngOptions m_options;
    std::unique_ptr<Stream> m_stream;
};

// Writes the file in order through `sink`: the signature and header, then each segment as one
// IDAT chunk (the zlib header before the first segment's data and the stream's Adler-32 after
// the last), then IEND after the last segment.
class PngAssembler {
public:
    using Sink = std::function<void(std::string_view)>;

    // Throws std::runtime_error "PNG encoding failed: REASON" for a size PNG cannot hold
    // (0, or more than 2^31 - 1 pixels a side).
    PngAssembler(int width, int height, PngOptions options, Sink sink);

    void add(const PngSegment& segment);
    bool finished() const { return m_finished; }

private:
    void chunk(std::string_view type, std::string_view head, const PngSegment* body,
               std::string_view tail);

    Sink m_sink;
    int m_zlib_level;
    bool m_started = false;
    bool m_finished = false;
    uint32_t m_adler = 1;
};
