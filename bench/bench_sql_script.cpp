// The SQL export of a map in which every cell is a location, against the floor: the same
// number of bytes written to a new file with one fwrite, fflush and fsync.
//
// The argument is the map's side; 100 gives 10,000 lines. Files go to $BENCH_DIR, or to a
// fresh directory in the system's temporary directory.
#include "files/sql_script.h"

#include "bench_maps.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench_support::bench_dir;
using bench_support::run_write_floor;
using bench_support::run_writes;

// Second argument 1: the script of the previous run is replaced, as when a map is exported
// again. 0: a new file each time, like the floor.
void BM_ExportSqlScript(benchmark::State& state) {
    const auto map = numbered_map(static_cast<int>(state.range(0)));
    const std::string path = bench_dir() + "/export.txt";
    run_writes(state, path, state.range(1) != 0, sql_script(*map).size(),
               [&] { write_sql_script(*map, path); });
}

// Formatting alone, in memory.
void BM_FormatSqlScript(benchmark::State& state) {
    const auto map = numbered_map(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sql_script(*map));
    }
}

void BM_WriteFloor(benchmark::State& state) {
    run_write_floor(state, sql_script(*numbered_map(static_cast<int>(state.range(0)))),
                    bench_dir() + "/floor.txt");
}

BENCHMARK(BM_ExportSqlScript)
    ->ArgNames({"side", "replace"})
    ->ArgsProduct({{10, 100}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFloor)->ArgName("side")->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatSqlScript)->ArgName("side")->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
