// Saving and loading a map file against the floor of the same run: one fwrite of 650,041 bytes
// to a new file with fflush and fsync for saving, one fread of the file for loading.
//
// Files go to $BENCH_DIR, or to a fresh directory in the system's temporary directory.
#include "files/map_file.h"

#include "bench_support.h"
#include "model/map_ops.h"
#include "model/templates.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using bench_support::bench_dir;
using bench_support::run_write_floor;
using bench_support::run_writes;

std::unique_ptr<MapDocument> full_map() {
    auto map = std::make_unique<MapDocument>();
    new_map(*map, "Bench", 100, 100, "1");
    return map;
}

// Argument 1: the target exists and is replaced, as when a map is saved again. Argument 0: a
// new file each time, like the floor.
void BM_SaveMapFile(benchmark::State& state) {
    const auto map = full_map();
    const std::string path = bench_dir() + "/save.map";
    run_writes(state, path, state.range(0) != 0, kMapFileSize, [&] { save_map_file(*map, path); });
}

void BM_SaveFloor(benchmark::State& state) {
    run_write_floor(state, encode_map_file(*full_map()), bench_dir() + "/save-floor.map");
}

void BM_LoadMapFile(benchmark::State& state) {
    const std::string path = bench_dir() + "/load.map";
    save_map_file(*full_map(), path);
    const auto map = std::make_unique<MapDocument>();
    for (auto _ : state) {
        load_map_file(*map, path);
        benchmark::DoNotOptimize(map->map_width);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMapFileSize));
    std::filesystem::remove(path);
}

void BM_LoadFloor(benchmark::State& state) {
    const std::string path = bench_dir() + "/load-floor.map";
    save_map_file(*full_map(), path);
    std::string buffer(kMapFileSize, '\0');
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size()) {
            state.SkipWithError("floor read failed");
            break;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMapFileSize));
    std::filesystem::remove(path);
}

// The in-memory halves, for where the time goes.
void BM_EncodeMapFile(benchmark::State& state) {
    const auto map = full_map();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_map_file(*map));
    }
}

void BM_DecodeMapFile(benchmark::State& state) {
    const std::string bytes = encode_map_file(*full_map());
    const auto map = std::make_unique<MapDocument>();
    for (auto _ : state) {
        decode_map_file(bytes, "bench.map", *map);
        benchmark::DoNotOptimize(map->map_width);
    }
}

BENCHMARK(BM_SaveMapFile)->ArgName("replace")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMapFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeMapFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeMapFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
