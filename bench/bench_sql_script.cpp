// The SQL export of a map in which every cell is a location, against the floor: the same
// number of bytes written to a new file with one fwrite, fflush and fsync.
//
// The argument is the map's side; 100 gives 10,000 lines. Files go to $BENCH_DIR, or to a
// fresh directory in the system's temporary directory.
#include "files/sql_script.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

std::unique_ptr<MapDocument> numbered_map(int side) {
    auto map = std::make_unique<MapDocument>();
    map->map_name.assign("Bench");
    map->map_width = map->map_height = side;
    for (int row = 1; row <= side; ++row) {
        for (int col = 1; col <= side; ++col) {
            TMap& c = cell(*map, col, row);
            c.loc_id = (row - 1) * side + col;
            c.land_tile = 1 + (row * col) % 90;
            c.passable = 1;
            std::string text = "Dunes of the old road, cell " + std::to_string(c.loc_id);
            text.resize(32, '.');
            desc(*map, col, row).assign(text);
        }
    }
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

// Second argument 1: the script of the previous run is replaced, as when a map is exported
// again; disposing of the old file then costs about as much as writing the new one. 0: a new
// file each time, like the floor, which removes its file outside the timed part.
void BM_ExportSqlScript(benchmark::State& state) {
    const auto map = numbered_map(static_cast<int>(state.range(0)));
    const std::string path = bench_dir() + "/export.txt";
    const std::size_t size = sql_script(*map).size();
    const bool replace = state.range(1) != 0;
    for (auto _ : state) {
        write_sql_script(*map, path);
        if (!replace) {
            state.PauseTiming();
            std::filesystem::remove(path);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    std::filesystem::remove(path);
}

// Formatting alone, in memory.
void BM_FormatSqlScript(benchmark::State& state) {
    const auto map = numbered_map(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sql_script(*map));
    }
}

void BM_WriteFloor(benchmark::State& state) {
    const std::string bytes = sql_script(*numbered_map(static_cast<int>(state.range(0))));
    const std::string path = bench_dir() + "/floor.txt";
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_ExportSqlScript)
    ->ArgNames({"side", "replace"})
    ->ArgsProduct({{10, 100}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFloor)->ArgName("side")->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatSqlScript)->ArgName("side")->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
