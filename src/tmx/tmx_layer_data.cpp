/*
 * Turns the data of a tile layer into a list of gids in file order, either from the words of
 * single XML tiles or from one text in CSV or base64, the latter optionally compressed. The text
 * route picks a decoder by encoding, and base64 passes through bytes and an optional decompressor
 * before the gids are put together. The decoders stop as soon as the data exceeds the expected
 * number of tiles, and a last count then catches data that falls short. Bad data is reported as
 * std::invalid_argument, whose message names no file or line.
 */
#include "tmx/tmx_layer_data.h"

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Collects 6 bits per character and writes 3 bytes for each 4 characters. "AQAAAA==" gives 01 00
// 00 from "AQAA" and one more 00 from "AA", which is the gid 1. White space may stand anywhere,
// since the data is often indented.
std::optional<std::string> base64_bytes(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+') {
            value = 62;
        } else if (c == '/') {
            value = 63;
        } else if (c == '=') {
            ++padding;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            continue;
        }
        // Besides foreign characters, this refuses data after a "=", so padding can only end the
        // text.
        if (value < 0 || padding > 0) {
            return std::nullopt;
        }
        bits = bits << 6 | static_cast<uint32_t>(value);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // One left-over character holds 6 bits, too few for a byte. Padding may be missing altogether,
    // but where present it must fill the last group to 4.
    if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4)) {
        return std::nullopt;
    }
    if (count >= 2) {
        // Moves a short group to where a full one would have its bits, so that the same shifts
        // yield its 1 or 2 bytes.
        bits <<= 6 * (4 - count);
        out += static_cast<char>(bits >> 16);
        if (count == 3) {
            out += static_cast<char>(bits >> 8);
        }
    }
    return out;
}

// Inflates a zlib (or, with `gzip`, gzip) stream into at most `limit` bytes; one byte more
// than the limit is asked for, so that a longer stream shows as such without being inflated
// whole.
std::optional<std::string> inflated(std::string_view packed, bool gzip, std::size_t limit) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
    if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    std::string out(limit + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // With all the input and room given at once, a single call suffices. A truncated stream ends
    // without Z_STREAM_END and with room left, and so counts as damaged.
    const int status = inflate(&stream, Z_FINISH);
    const bool full = stream.avail_out == 0;
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    // A stream that fills the room holds more than the limit, whatever follows.
    if (status != Z_STREAM_END && !full) {
        return std::nullopt;
    }
    return out;
}

// Decompresses Zstandard frames into at most `limit` bytes, in one call straight into the
// output, so that no window buffer of the size a frame declares is ever allocated.
std::optional<std::string> zstd_decompressed(std::string_view packed, std::size_t limit) {
    std::string out(limit + 1, '\0');
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t size =
        ZSTD_decompressDCtx(context, out.data(), out.size(), packed.data(), packed.size());
    ZSTD_freeDCtx(context);
    if (ZSTD_isError(size)) {
        // Output that does not fit is more than the limit, whatever follows.
        if (ZSTD_getErrorCode(size) == ZSTD_error_dstSize_tooSmall) {
            return out;
        }
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string too_many(std::size_t expected) {
    return "more than " + std::to_string(expected) + " tiles";
}

// The whole word must be a decimal number of 32 bits: a sign, a blank inside, trailing characters
// or an overflow all throw. The high bits, where Tiled keeps its flip flags, stay in the result.
uint32_t gid_of(std::string_view word) {
    uint32_t gid = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, gid);
    if (word.empty() || ec != std::errc() || ptr != end) {
        throw std::invalid_argument(quoted(word) + " is no tile");
    }
    return gid;
}

std::vector<uint32_t> csv_gids(std::string_view text, std::size_t expected) {
    std::vector<uint32_t> gids;
    gids.reserve(expected);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Without another comma the item runs to the end of the text, and `pos` then passes the
        // end and stops the loop.
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        std::string_view item = text.substr(pos, comma - pos);
        const auto first = item.find_first_not_of(" \t\r\n");
        const auto last = item.find_last_not_of(" \t\r\n");
        item = first == item.npos ? std::string_view() : item.substr(first, last - first + 1);
        pos = comma + 1;
        // Only the last item may be empty, so "1,2,\n" gives two gids, while the gap in "1,,2"
        // reaches gid_of and throws.
        if (item.empty() && comma == text.size()) {
            break; // the line end after the last gid
        }
        if (gids.size() == expected) {
            throw std::invalid_argument(too_many(expected));
        }
        gids.push_back(gid_of(item));
    }
    return gids;
}

std::vector<uint32_t> base64_gids(std::string_view compression, std::string_view text,
                                  std::size_t expected) {
    std::optional<std::string> bytes = base64_bytes(text);
    if (bytes && compression == "zstd") {
        bytes = zstd_decompressed(*bytes, expected * 4);
    } else if (bytes && !compression.empty()) {
        // Any compression other than zstd and gzip is taken for zlib here, so the caller must have
        // refused unknown names.
        bytes = inflated(*bytes, compression == "gzip", expected * 4);
    }
    if (!bytes) {
        throw std::invalid_argument("the " +
                                    std::string(compression.empty() ? "base64" : compression) +
                                    " data is damaged");
    }
    // Output cut off at the limit plus one byte ends here: for 10000 tiles that is 40001 bytes.
    if (bytes->size() % 4 != 0 || bytes->size() / 4 > expected) {
        throw std::invalid_argument(too_many(expected));
    }
    std::vector<uint32_t> gids;
    gids.reserve(bytes->size() / 4);
    for (std::size_t i = 0; i < bytes->size(); i += 4) {
        const auto b = [&](std::size_t k) {
            return static_cast<uint32_t>(static_cast<unsigned char>((*bytes)[i + k]));
        };
        // The gids are stored with the lowest byte first, whatever the machine's own order: 01 02
        // 00 00 is 1 + 512 = 513. The cast to unsigned char above keeps bytes from 80 hex up from
        // spreading a sign into the higher bits.
        gids.push_back(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
    return gids;
}

// Surplus tiles have been refused before this is called, so it is too few that fail here, an empty
// layer included.
void check_count(std::size_t count, std::size_t expected) {
    if (count != expected) {
        throw std::invalid_argument(std::to_string(count) + " tiles, not " +
                                    std::to_string(expected));
    }
}

} // namespace

std::vector<uint32_t> xml_tile_gids(const std::vector<std::string_view>& words,
                                    std::size_t expected) {
    if (words.size() > expected) {
        throw std::invalid_argument(too_many(expected));
    }
    std::vector<uint32_t> gids;
    gids.reserve(words.size());
    for (const std::string_view word : words) {
        // An empty word stands for a cell without a tile, gid 0, whereas an empty CSV item between
        // commas is an error.
        gids.push_back(word.empty() ? 0 : gid_of(word));
    }
    check_count(gids.size(), expected);
    return gids;
}

std::vector<uint32_t> tile_layer_gids(std::string_view encoding, std::string_view compression,
                                      std::string_view text, std::size_t expected) {
    std::vector<uint32_t> gids;
    // CSV is accepted only without a compression; the pair is judged together, so a known encoding
    // with an unfit compression is refused by name.
    if (encoding == "csv" && compression.empty()) {
        gids = csv_gids(text, expected);
    } else if (encoding == "base64" && (compression.empty() || compression == "zlib" ||
                                        compression == "gzip" || compression == "zstd")) {
        gids = base64_gids(compression, text, expected);
    } else {
        throw std::invalid_argument(
            "encoding " + quoted(encoding) +
            (compression.empty() ? "" : " with compression " + quoted(compression)) +
            " cannot be read; save it as CSV, base64 or XML");
    }
    check_count(gids.size(), expected);
    return gids;
}
