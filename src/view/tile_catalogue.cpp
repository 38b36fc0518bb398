#include "view/tile_catalogue.h"

#include "model/grid_geometry.h"
#include "model/ini_text.h"
#include "model/typed_int.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "system/paths.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The text of `key` in `section` of the profile text: lines "[section]" and "key=value",
// comment lines starting with ';', names compared without regard to case, the first match
// wins. Lines of any other shape are ignored, as a profile reader does.
std::optional<std::string> profile_value(std::istream& in, std::string_view section,
                                         std::string_view key) {
    bool in_section = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = line;
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        text = trim_blanks(text);
        if (text.empty() || text.front() == ';') {
            continue;
        }
        if (text.front() == '[') {
            const auto close = text.find(']');
            if (close != std::string_view::npos) {
                in_section = equal_ignoring_case(trim_blanks(text.substr(1, close - 1)), section);
            }
            continue;
        }
        const auto equals = text.find('=');
        if (!in_section || equals == std::string_view::npos) {
            continue;
        }
        if (equal_ignoring_case(trim_blanks(text.substr(0, equals)), key)) {
            return std::string(trim_blanks(text.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

uint32_t get_u32_be(const char* bytes) {
    const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The PNG stream without its text chunks, or nothing when a chunk claims more bytes than the
// file holds. Such a file is no valid PNG, and the decoder would first allocate what the chunk
// claims; text chunks are only metadata, which the tiles do not use, and may hold compressed
// text of any size. Everything else is left for the decoder to judge.
std::optional<QByteArray> png_without_text(std::string_view file) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    constexpr qsizetype kSignatureSize = 8;
    constexpr qsizetype kChunkOverhead = 12; // length, type, CRC
    const auto size = static_cast<qsizetype>(file.size());
    if (size < kSignatureSize || std::memcmp(file.data(), kSignature, 8) != 0) {
        return std::nullopt;
    }
    QByteArray kept(file.data(), kSignatureSize);
    kept.reserve(size);
    qsizetype pos = kSignatureSize;
    while (size - pos >= kChunkOverhead) {
        const char* chunk = file.data() + pos;
        const uint32_t length = get_u32_be(chunk);
        if (length > uint32_t{0x7fffffff} || length > size - pos - kChunkOverhead) {
            return std::nullopt;
        }
        const std::string_view type(chunk + 4, 4);
        const qsizetype chunk_size = kChunkOverhead + static_cast<qsizetype>(length);
        if (type != "tEXt" && type != "zTXt" && type != "iTXt") {
            kept.append(chunk, chunk_size);
        }
        pos += chunk_size;
        if (type == "IEND") {
            return kept;
        }
    }
    // A tail shorter than a chunk's length, type and CRC is a cut-off chunk; passed on, its
    // length would be taken at its word all the same.
    if (pos != size) {
        return std::nullopt;
    }
    return kept;
}

// The picture at `path`; messages name it `name`, as the tile set knows it.
QImage read_tile_file(const std::string& path, const std::string& name) {
    const GuardedRead file = read_regular_file(path);
    if (!file.ok()) {
        throw std::runtime_error(cannot_open_text(name, file.reason));
    }
    std::optional<QByteArray> bytes = png_without_text(file.bytes());
    if (!bytes) {
        throw std::runtime_error("Invalid PNG image \"" + name + "\"");
    }
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    QImage picture = reader.read();
    if (picture.isNull()) {
        throw std::runtime_error("Invalid PNG image \"" + name + "\"");
    }
    // Premultiplied pixels are what the raster engine blends without converting.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

int32_t read_tile_count(const std::string& config_path) {
    const GuardedRead file = read_regular_file(config_path);
    if (!file.ok()) {
        return 0;
    }
    std::istringstream in{std::string(file.bytes())};
    const std::optional<std::string> value = profile_value(in, "gfx", "tiles");
    if (!value) {
        return 0;
    }
    return parse_typed_int(*value).value_or(0);
}

void load_tiles(TileCatalogue& catalogue, const std::string& config_dir,
                const std::string& tile_dir, const std::function<void(int)>& set_tile_bar_max) {
    catalogue.tiles.clear();
    catalogue.tile_count = read_tile_count(path_in(config_dir, "config.ini"));
    // The palette's scroll range is 0 to tile_count - 10; a scroll bar refuses a maximum below
    // its minimum.
    if (catalogue.tile_count < 10) {
        throw std::runtime_error("Scrollbar property out of range");
    }
    set_tile_bar_max(catalogue.tile_count - 10);

    for (int64_t n = 0; n <= catalogue.tile_count; ++n) {
        const std::string name = "land/" + std::to_string(n) + ".png";
        catalogue.tiles.push_back(read_tile_file(path_in(tile_dir, name), name));
    }
}

SystemOverlays make_system_overlays() {
    // Transparent pixels hold lime with alpha 0, so keying out lime and blending by alpha agree;
    // non-premultiplied storage keeps the lime.
    constexpr QRgb kClear = qRgba(0, 255, 0, 0);
    constexpr QRgb kYellow = qRgb(255, 255, 0);
    constexpr QRgb kRed = qRgb(255, 0, 0);
    constexpr int kSide = kCellPixels;

    SystemOverlays overlays;
    for (QImage* picture : {&overlays.grid, &overlays.impassable}) {
        *picture = QImage(kSide, kSide, QImage::Format_ARGB32);
        picture->fill(kClear);
    }

    QImage& grid = overlays.grid;
    for (int i = 0; i < kSide; ++i) {
        grid.setPixel(i, 0, kYellow);
        grid.setPixel(i, kSide - 1, kYellow);
        grid.setPixel(0, i, kYellow);
        grid.setPixel(kSide - 1, i, kYellow);
    }

    // Fifteen diagonals from upper right to lower left, named by x + y.
    constexpr int kHatch[] = {4, 10, 17, 24, 31, 38, 45, 51, 58, 65, 72, 79, 87, 94, 100};
    QImage& mark = overlays.impassable;
    for (int y = 0; y < kSide; ++y) {
        for (int sum : kHatch) {
            if (sum - y >= 0 && sum - y < kSide) {
                mark.setPixel(sum - y, y, kRed);
            }
        }
    }
    return overlays;
}
