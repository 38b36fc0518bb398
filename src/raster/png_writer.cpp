#include "raster/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr int kRawDeflate = -15; // window of 32 KiB, no zlib header or trailer of its own
constexpr int kMemLevel = 8;
constexpr std::size_t kPixelBytes = 3;
constexpr uint32_t kMaxSide = 0x7fffffff;

void put_u32_be(std::string& out, uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

std::runtime_error encoding_failed(const std::string& reason) {
    return std::runtime_error("PNG encoding failed: " + reason);
}

// zlib takes a null buffer as the question for the initial value, so nothing is added as such.
uint32_t crc_of(uint32_t crc, std::string_view bytes) {
    if (bytes.empty()) {
        return crc;
    }
    return static_cast<uint32_t>(
        crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

void filter_rows(std::span<uint8_t> rows, std::size_t row_bytes, PngFilter filter) {
    for (std::size_t at = 0; at < rows.size(); at += row_bytes) {
        uint8_t* row = rows.data() + at;
        if (filter == PngFilter::none) {
            row[0] = 0;
            continue;
        }
        row[0] = 1;
        // Right to left, so every byte is still the original when its right neighbour reads it.
        for (std::size_t i = row_bytes - 1; i > kPixelBytes; --i) {
            row[i] = static_cast<uint8_t>(row[i] - row[i - kPixelBytes]);
        }
    }
}

// The two bytes that open the zlib stream: deflate with a 32 KiB window and the level class
// that decoders may show, checked so that the pair is a multiple of 31.
std::string zlib_header(int level) {
    const int level_class = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const unsigned cmf = 0x78;
    unsigned flg = static_cast<unsigned>(level_class) << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    return {static_cast<char>(cmf), static_cast<char>(flg)};
}

} // namespace

struct PngSegmentCompressor::Stream {
    z_stream z{};
    bool open = false;
    // Kept from segment to segment and never cleared: only the pages deflate writes become
    // resident, so the bound it must be sized for costs no memory of its own.
    std::unique_ptr<char[]> out;
    std::size_t out_size = 0;
    std::size_t most = 0; // of `out`, the most bytes a segment wrote
    ~Stream() {
        if (open) {
            deflateEnd(&z);
        }
    }
};

PngSegmentCompressor::PngSegmentCompressor(PngOptions options)
    : m_options(options), m_stream(std::make_unique<Stream>()) {}

PngSegmentCompressor::~PngSegmentCompressor() = default;

PngSegment PngSegmentCompressor::compress(std::span<uint8_t> rows, int width, bool last) {
    const std::size_t row_bytes = png_row_bytes(width);
    assert(rows.size() % row_bytes == 0);
    filter_rows(rows, row_bytes, m_options.filter);

    z_stream& z = m_stream->z;
    const int status = m_stream->open ? deflateReset(&z)
                                      : deflateInit2(&z, m_options.zlib_level, Z_DEFLATED,
                                                     kRawDeflate, kMemLevel, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        throw encoding_failed(status == Z_MEM_ERROR ? "Out of memory" : "zlib cannot start");
    }
    m_stream->open = true;

    PngSegment segment;
    segment.raw_bytes = rows.size();
    segment.last = last;
    segment.adler = static_cast<uint32_t>(adler32_z(1, rows.data(), rows.size()));
    // The bound holds for the whole stream; a full flush adds at most an empty stored block.
    const std::size_t bound = std::size_t(deflateBound(&z, rows.size())) + 16;
    if (bound > m_stream->out_size) {
        m_stream->out.reset(new (std::nothrow) char[bound]);
        m_stream->out_size = m_stream->out ? bound : 0;
        if (!m_stream->out) {
            throw encoding_failed("Out of memory");
        }
    }
    char* const out = m_stream->out.get();
    const std::size_t out_size = m_stream->out_size;
    z.next_in = rows.data();
    z.next_out = reinterpret_cast<Bytef*>(out);
    // zlib counts in uInt; a segment is far below 4 GiB, but say so rather than wrap.
    if (rows.size() > UINT_MAX || out_size > UINT_MAX) {
        throw encoding_failed("segment too large");
    }
    z.avail_in = static_cast<uInt>(rows.size());
    z.avail_out = static_cast<uInt>(out_size);
    const int done = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    if (done != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0 || z.avail_out == 0) {
        throw encoding_failed(z.msg != nullptr ? z.msg : "deflate did not finish the segment");
    }
    const std::size_t written = out_size - z.avail_out;
    m_stream->most = std::max(m_stream->most, written);
    try {
        segment.deflated.assign(out, written);
    } catch (const std::bad_alloc&) {
        throw encoding_failed("Out of memory");
    }
    segment.crc = crc_of(0, segment.deflated);
    return segment;
}

std::size_t PngSegmentCompressor::bytes_held() const {
    constexpr std::size_t kZlibState =
        (std::size_t{1} << (15 + 2)) + (std::size_t{1} << (kMemLevel + 9));
    return (m_stream->open ? kZlibState : 0) + m_stream->most;
}

PngAssembler::PngAssembler(int width, int height, PngOptions options, Sink sink)
    : m_sink(std::move(sink)), m_zlib_level(options.zlib_level) {
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxSide ||
        static_cast<uint32_t>(height) > kMaxSide) {
        throw encoding_failed("no picture of " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
    }
    std::string header;
    put_u32_be(header, static_cast<uint32_t>(width));
    put_u32_be(header, static_cast<uint32_t>(height));
    header += '\x08'; // bit depth
    header += '\x02'; // colour type RGB
    header += '\0';   // deflate
    header += '\0';   // adaptive filtering, one filter type byte per row
    header += '\0';   // not interlaced
    m_sink(kSignature);
    chunk("IHDR", header, nullptr, {});
}

void PngAssembler::add(const PngSegment& segment) {
    assert(!m_finished);
    const std::string head = m_started ? std::string() : zlib_header(m_zlib_level);
    m_started = true;
    m_adler = static_cast<uint32_t>(
        adler32_combine(m_adler, segment.adler, static_cast<z_off_t>(segment.raw_bytes)));
    std::string tail;
    if (segment.last) {
        put_u32_be(tail, m_adler);
    }
    chunk("IDAT", head, &segment, tail);
    if (segment.last) {
        chunk("IEND", {}, nullptr, {});
        m_finished = true;
    }
}

// Length, type, data (head + the segment's deflate bytes + tail) and the CRC of type and data;
// the segment's own CRC is joined in rather than its bytes read again.
void PngAssembler::chunk(std::string_view type, std::string_view head, const PngSegment* body,
                         std::string_view tail) {
    const std::size_t body_bytes = body != nullptr ? body->deflated.size() : 0;
    const std::size_t length = head.size() + body_bytes + tail.size();
    if (length > kMaxSide) {
        throw encoding_failed("a chunk of " + std::to_string(length) + " bytes");
    }
    std::string opening;
    put_u32_be(opening, static_cast<uint32_t>(length));
    opening += type;
    opening += head;
    uint32_t crc = crc_of(crc_of(0, type), head);
    if (body != nullptr) {
        crc =
            static_cast<uint32_t>(crc32_combine(crc, body->crc, static_cast<z_off_t>(body_bytes)));
    }
    crc = crc_of(crc, tail);
    std::string closing(tail);
    put_u32_be(closing, crc);
    m_sink(opening);
    if (body != nullptr) {
        m_sink(body->deflated);
    }
    m_sink(closing);
}
