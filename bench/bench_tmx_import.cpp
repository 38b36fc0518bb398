// Reading a full 100 x 100 map back from TMX, as "zmap tmx import" does after Tiled saved it:
// every cell a location with a 32-character description, the layer in CSV. Beside it in the
// same run the floors: a plain copy of the same text, and pugixml's parse of it alone, which
// the reader pays before anything of its own.
#include "tmx/tmx_export.h"
#include "tmx/tmx_import.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every cell numbered, its tile one with a picture, its description as long as a .map holds.
const TmxFiles& full_map_files() {
    static const TmxFiles files = [] {
        auto map = std::make_unique<MapDocument>();
        map->map_width = kGridSize;
        map->map_height = kGridSize;
        map->map_name.assign("Bench");
        for (int col = 1; col <= kGridSize; ++col) {
            for (int row = 1; row <= kGridSize; ++row) {
                TMap& c = cell(*map, col, row);
                c.loc_id = (row - 1) * kGridSize + col;
                c.land_tile = 1 + (col * 7 + row * 3) % 98;
                c.passable = 1;
                char text[40];
                std::snprintf(text, sizeof text, "%-32.32s",
                              ("Location " + std::to_string(col) + "-" + std::to_string(row) +
                               " of the bench map")
                                  .c_str());
                desc(*map, col, row).assign(text);
            }
        }
        std::vector<TilePicture> pictures;
        for (int32_t n = 0; n <= 99; ++n) {
            pictures.push_back({n, 52, 52});
        }
        return tmx_files(*map, pictures, "land.tsx", "tiles/");
    }();
    return files;
}

void BM_TmxImport(benchmark::State& state) {
    const TmxFiles& files = full_map_files();
    const TilesetReader reader = [&](const std::string& source) {
        if (source != "land.tsx") {
            throw std::runtime_error("no file " + source);
        }
        return TilesetFile{source, files.tsx};
    };
    auto map = std::make_unique<MapDocument>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_tmx(files.tmx, "full.tmx", reader, *map));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.tmx.size()));
}
BENCHMARK(BM_TmxImport)->Unit(benchmark::kMillisecond);

void BM_TmxFloorCopy(benchmark::State& state) {
    const std::string& text = full_map_files().tmx;
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TmxFloorCopy)->Unit(benchmark::kMillisecond);

void BM_TmxFloorPugixmlParse(benchmark::State& state) {
    const std::string& text = full_map_files().tmx;
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TmxFloorPugixmlParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
