// The TMX reader on arbitrary text, as "zmap tmx import" meets a file saved by any program.
// A file is either refused with a message that names its place ("fuzz.tmx:LINE: ..." or
// "t.tsx:LINE: ...") and leaves the document as it was, or it gives a document inside every
// limit, which the writer turns into a file that reads back to the same document without a
// warning.

#include "fuzz_check.h"

#include "model/map_ops.h"
#include "tmx/tmx_export.h"
#include "tmx/tmx_import.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

const std::string kName = "fuzz.tmx";
const std::string kTileset = "t.tsx";

// The tileset of the seed files: tiles 0..99 of the shipped set.
const std::vector<TilePicture>& pictures() {
    static const std::vector<TilePicture> list = [] {
        std::vector<TilePicture> p;
        for (int32_t n = 0; n <= 99; ++n) {
            p.push_back({n, 52, 52});
        }
        return p;
    }();
    return list;
}

const std::string& tileset_text() {
    static const std::string text = tmx_files(MapDocument{}, pictures(), kTileset, "").tsx;
    return text;
}

TilesetFile read_tileset(const std::string& source) {
    if (source != kTileset) {
        throw std::runtime_error("Cannot open file \"" + source + "\". No such file or directory");
    }
    return {kTileset, tileset_text()};
}

bool within_limits(const MapDocument& map) {
    if (!valid_map_size(map.map_width) || !valid_map_size(map.map_height) ||
        map.map_name.length > kTextCapacity) {
        return false;
    }
    for (const ShortText& text : map.map_desc) {
        if (text.length > kTextCapacity) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static MapDocument* const before = [] {
        auto* map = new MapDocument{};
        set_startup_map(*map);
        return map;
    }();
    auto map = std::make_unique<MapDocument>(*before);
    try {
        decode_tmx(text, kName, read_tileset, *map);
    } catch (const std::runtime_error& e) {
        const std::string_view message = e.what();
        FUZZ_CHECK(message.starts_with(kName + ":") || message.starts_with(kTileset + ":"),
                   "message without its place: %s", e.what());
        FUZZ_CHECK(*map == *before, "a refused file changed the document: %s", e.what());
        return 0;
    }
    FUZZ_CHECK(within_limits(*map), "a read document is outside the limits");
    const TmxFiles again = tmx_files(*map, pictures(), kTileset, "");
    auto back = std::make_unique<MapDocument>();
    try {
        const std::vector<std::string> warnings = decode_tmx(again.tmx, kName, read_tileset, *back);
        FUZZ_CHECK(warnings.empty(), "the written file gives a warning: %s",
                   warnings.front().c_str());
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(false, "the written file is refused: %s", e.what());
    }
    FUZZ_CHECK(*back == *map, "the written file reads back to another document");
    return 0;
}
