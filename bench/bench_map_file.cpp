// Saving and loading a map file against the floor of the same run: one fwrite of 650,041 bytes
// to a new file with fflush and fsync for saving, one fread of the file for loading.
//
// Files go to $BENCH_DIR, or to a fresh directory in the system's temporary directory.
#include "files/map_file.h"

#include "model/map_ops.h"
#include "model/templates.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

std::unique_ptr<MapDocument> full_map() {
    auto map = std::make_unique<MapDocument>();
    new_map(*map, "Bench", 100, 100, "1");
    return map;
}

// $BENCH_DIR, or a directory of our own that is removed when the program ends.
class BenchDir {
public:
    BenchDir() {
        if (const char* given = std::getenv("BENCH_DIR")) {
            m_path = given;
            return;
        }
        m_path = std::filesystem::temp_directory_path() / "mapeditor-bench-XXXXXX";
        if (::mkdtemp(m_path.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_owned = true;
    }
    ~BenchDir() {
        if (m_owned) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_owned = false;
};

const std::string& bench_dir() {
    static const BenchDir dir;
    return dir.path();
}

// Argument 1: the target exists and is replaced, as when a map is saved again; disposing of
// the old file then costs about as much as writing the new one. Argument 0: a new file each
// time, like the floor, which removes its file outside the timed part.
void BM_SaveMapFile(benchmark::State& state) {
    const auto map = full_map();
    const std::string path = bench_dir() + "/save.map";
    const bool replace = state.range(0) != 0;
    for (auto _ : state) {
        save_map_file(*map, path);
        if (!replace) {
            state.PauseTiming();
            std::filesystem::remove(path);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMapFileSize));
    std::filesystem::remove(path);
}

void BM_SaveFloor(benchmark::State& state) {
    const std::string bytes = encode_map_file(*full_map());
    const std::string path = bench_dir() + "/save-floor.map";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fflush(f) != 0 || ::fsync(fileno(f)) != 0 || std::fclose(f) != 0) {
            state.SkipWithError("floor write failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(path); // the next write makes a new file
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMapFileSize));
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
