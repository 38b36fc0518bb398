// One tick of the map view and the palette on a 100 x 100 map scrolled to the middle, against
// the floor of a plain copy of the 520 x 520 view image measured in the same run.
//
// Each composing benchmark reports `x_floor`: its time per tick over the floor's.

#include "view/compose_palette.h"
#include "view/map_renderer.h"
#include "view/map_view.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kTileCount = 100;

// Seconds per plain copy of a 520 x 520 32-bit image, the best of a few rounds.
double floor_seconds() {
    static const double seconds = [] {
        QImage from(520, 520, QImage::Format_RGB32);
        from.fill(qRgb(10, 20, 30));
        QImage to(520, 520, QImage::Format_RGB32);
        to.fill(0);
        double best = 1e9;
        for (int round = 0; round < 20; ++round) {
            const auto start = std::chrono::steady_clock::now();
            constexpr int kCopies = 200;
            for (int i = 0; i < kCopies; ++i) {
                std::memcpy(to.bits(), from.constBits(),
                            static_cast<std::size_t>(from.sizeInBytes()));
                benchmark::ClobberMemory();
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count() / kCopies);
        }
        return best;
    }();
    return seconds;
}

// Tiles with some texture, all opaque, as the shipped tile set is.
const TileCatalogue& catalogue() {
    static const TileCatalogue tiles = [] {
        TileCatalogue t;
        t.tile_count = kTileCount;
        for (int n = 0; n <= kTileCount; ++n) {
            QImage picture(52, 52, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < 52; ++y)
                for (int x = 0; x < 52; ++x)
                    picture.setPixel(x, y, qRgb((n * 13 + x) % 256, (n * 7 + y) % 256, n * 2));
            t.tiles.push_back(picture);
        }
        return t;
    }();
    return tiles;
}

const SystemOverlays& overlays() {
    static const SystemOverlays system = make_system_overlays();
    return system;
}

// Varied tiles, IDs and passability; every description 32 characters, many distinct.
const MapDocument& map() {
    static const std::unique_ptr<MapDocument> doc = [] {
        auto m = std::make_unique<MapDocument>();
        m->map_width = 100;
        m->map_height = 100;
        std::mt19937 random(7);
        for (int col = 1; col <= kGridSize; ++col)
            for (int row = 1; row <= kGridSize; ++row) {
                TMap& c = cell(*m, col, row);
                c.land_tile = 1 + static_cast<int32_t>(random() % kTileCount);
                c.loc_id = (row - 1) * 100 + col;
                c.passable = random() % 3 == 0 ? 0 : 1;
                std::string text = "Road " + std::to_string(random() % 500) + " to the old mill";
                text.resize(32, '.');
                desc(*m, col, row).assign(text);
            }
        return m;
    }();
    return *doc;
}

constexpr int kMiddle = 45;

void report_ratio(benchmark::State& state, double seconds) {
    state.counters["x_floor"] = seconds / static_cast<double>(state.iterations()) / floor_seconds();
}

// Times the loop body itself, so the ratio uses the same clock as the floor.
template <typename Tick> void run_ticks(benchmark::State& state, Tick&& tick) {
    tick(); // the first tick fills the renderer's caches, as the window's first tick does
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tick();
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report_ratio(state, seconds);
}

void BM_CopyFloor(benchmark::State& state) {
    QImage from(520, 520, QImage::Format_RGB32);
    from.fill(qRgb(10, 20, 30));
    QImage to(520, 520, QImage::Format_RGB32);
    run_ticks(state, [&] {
        std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
    });
}
BENCHMARK(BM_CopyFloor);

const ViewSwitches kNoOverlay{};
const ViewSwitches kAllOn{.grid = true, .pass = true, .id = true, .number = true, .desc = true};

void BM_RendererView(benchmark::State& state, ViewSwitches switches, QImage::Format format) {
    MapRenderer renderer(catalogue(), overlays());
    QImage image(520, 520, format);
    image.fill(0);
    run_ticks(state, [&] { renderer.compose_view(image, map(), {kMiddle, kMiddle}, switches); });
}
BENCHMARK_CAPTURE(BM_RendererView, no_overlay, kNoOverlay, QImage::Format_RGB32);
BENCHMARK_CAPTURE(BM_RendererView, all_on, kAllOn, QImage::Format_RGB32);
BENCHMARK_CAPTURE(BM_RendererView, no_overlay_premultiplied, kNoOverlay,
                  QImage::Format_ARGB32_Premultiplied);
BENCHMARK_CAPTURE(BM_RendererView, all_on_premultiplied, kAllOn,
                  QImage::Format_ARGB32_Premultiplied);
// Each overlay alone, to see what it adds to the land pass.
BENCHMARK_CAPTURE(BM_RendererView, grid, ViewSwitches{.grid = true}, QImage::Format_RGB32);
BENCHMARK_CAPTURE(BM_RendererView, pass, ViewSwitches{.pass = true}, QImage::Format_RGB32);
BENCHMARK_CAPTURE(BM_RendererView, id, ViewSwitches{.id = true}, QImage::Format_RGB32);
BENCHMARK_CAPTURE(BM_RendererView, number, ViewSwitches{.number = true}, QImage::Format_RGB32);
BENCHMARK_CAPTURE(BM_RendererView, desc, ViewSwitches{.desc = true}, QImage::Format_RGB32);

void BM_RendererPalette(benchmark::State& state) {
    MapRenderer renderer(catalogue(), overlays());
    QImage image(54, 520, QImage::Format_RGB32);
    image.fill(0);
    run_ticks(state, [&] { renderer.compose_palette(image, kMiddle); });
}
BENCHMARK(BM_RendererPalette);

// The plain recomposition, drawing every text afresh: what the renderer saves.
void BM_RecomposeView(benchmark::State& state, ViewSwitches switches) {
    QImage image(520, 520, QImage::Format_RGB32);
    image.fill(0);
    run_ticks(state, [&] {
        compose_view(image, map(), catalogue(), overlays(), {kMiddle, kMiddle}, switches);
    });
}
BENCHMARK_CAPTURE(BM_RecomposeView, no_overlay, kNoOverlay);
BENCHMARK_CAPTURE(BM_RecomposeView, all_on, kAllOn);

void BM_RecomposePalette(benchmark::State& state) {
    QImage image(54, 520, QImage::Format_RGB32);
    image.fill(0);
    run_ticks(state, [&] { compose_palette(image, catalogue(), overlays(), kMiddle); });
}
BENCHMARK(BM_RecomposePalette);

} // namespace
