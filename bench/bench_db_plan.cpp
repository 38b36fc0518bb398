// The plan of "zmap db push" without a server: a map in which every cell is a location
// compared with the table's rows as the connector hands them over, against the floor, a
// comparison of the same values as strings.
//
// The argument is the map's side; 100 gives 10,000 rows.
#include "db/db_plan.h"
#include "db/db_rows.h"

#include "bench_maps.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The table's rows: those of the map, each with another description when `changed`.
std::vector<DbRow> table_of(const std::vector<LocationRow>& rows, bool changed) {
    std::vector<DbRow> table;
    for (const LocationRow& row : rows) {
        const TableRow values = table_row(row);
        table.emplace_back(values.begin(), values.end());
        if (changed) {
            table.back()[kDescriptionColumn] = std::string(32, 'z');
        }
    }
    return table;
}

// Second argument 1: every row differs from the map's (a full rewrite); 0: none does.
void BM_PlanPush(benchmark::State& state) {
    const auto map = numbered_map(static_cast<int>(state.range(0)));
    const std::vector<LocationRow> rows = location_rows(*map);
    const std::vector<DbRow> table = table_of(rows, state.range(1) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plan_push(table, rows));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}

// The rows in the form a push reads back (and a lost COMMIT compares with).
void BM_TableRows(benchmark::State& state) {
    const auto map = numbered_map(static_cast<int>(state.range(0)));
    const std::vector<LocationRow> rows = location_rows(*map);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table_rows(rows));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}

// The floor: each value of the table compared with a copy of it.
void BM_CompareFloor(benchmark::State& state) {
    const auto map = numbered_map(static_cast<int>(state.range(0)));
    const std::vector<DbRow> table = table_of(location_rows(*map), false);
    const std::vector<DbRow> copy = table;
    for (auto _ : state) {
        std::size_t equal = 0;
        for (std::size_t k = 0; k < table.size(); ++k) {
            for (std::size_t column = 0; column < table[k].size(); ++column) {
                equal += *table[k][column] == *copy[k][column];
            }
        }
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.size()));
}

} // namespace

BENCHMARK(BM_PlanPush)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableRows)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareFloor)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
