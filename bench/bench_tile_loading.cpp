// Loading the tile catalogue at start-up: config.ini and 101 PNG files of 52 x 52 (tiles 0 to
// 100) from a private directory, against the floor of reading the same files' bytes.
//
// Each benchmark reports `per_tile`, its time for one tile file.

#include "view/tile_catalogue.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kTileCount = 100;

// A private directory holding bin/config.ini and land/0.png .. land/100.png, made the working
// directory, and removed at exit.
const std::filesystem::path& tile_dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_tile_loading_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        const std::filesystem::path made = pattern;
        std::filesystem::create_directories(made / "bin");
        std::filesystem::create_directories(made / "land");
        std::ofstream(made / "bin/config.ini") << "[gfx]\ntiles=" << kTileCount << "\n";
        for (int n = 0; n <= kTileCount; ++n) {
            // Some texture, so the files compress like drawn tiles rather than solid colour.
            QImage picture(52, 52, QImage::Format_ARGB32);
            for (int y = 0; y < 52; ++y)
                for (int x = 0; x < 52; ++x)
                    picture.setPixel(
                        x, y, qRgb((x * 5 + n) % 256, (y * 3 + n * 7) % 256, (x * y + n) % 256));
            const auto path = made / "land" / (std::to_string(n) + ".png");
            if (!picture.save(QString::fromStdString(path.string()), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::exit(1);
            }
        }
        std::filesystem::current_path(made);
        std::atexit([] { std::filesystem::remove_all(tile_dir()); });
        return made;
    }();
    return dir;
}

void report_per_tile(benchmark::State& state) {
    state.counters["per_tile"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kTileCount + 1),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadTiles(benchmark::State& state) {
    const std::string exe_dir = (tile_dir() / "bin").string() + "/";
    for (auto _ : state) {
        TileCatalogue catalogue;
        load_tiles(catalogue, exe_dir, tile_dir().string(), [](int) {});
        benchmark::DoNotOptimize(catalogue.tiles.data());
    }
    report_per_tile(state);
}
BENCHMARK(BM_LoadTiles)->Unit(benchmark::kMillisecond);

// The floor: reading the bytes of the same 101 files.
void BM_ReadTileFiles(benchmark::State& state) {
    tile_dir();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        std::size_t total = 0;
        for (int n = 0; n <= kTileCount; ++n) {
            std::FILE* file = std::fopen(("land/" + std::to_string(n) + ".png").c_str(), "rb");
            if (!file) {
                state.SkipWithError("cannot open a tile file");
                return;
            }
            while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file))
                total += got;
            std::fclose(file);
        }
        benchmark::DoNotOptimize(total);
    }
    report_per_tile(state);
}
BENCHMARK(BM_ReadTileFiles)->Unit(benchmark::kMillisecond);

} // namespace
