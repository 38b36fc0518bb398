// What a push decides after a COMMIT whose answer was lost, from the table it reads once the
// old session has ended: the rows the table held before the push, and whether it now holds
// those or the new ones.

#include "db/db_lost_commit.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zmap_test;
using test_support::blank_map;

namespace {

// The rows of locations 1..4 of a 10 x 10 map, each described by `descriptions`.
std::vector<TableRow> rows_of(const std::vector<std::string>& descriptions) {
    auto map = blank_map(10, 10);
    std::vector<TableRow> rows;
    for (std::size_t k = 0; k < descriptions.size(); ++k) {
        const int col = static_cast<int>(k) + 1;
        cell(*map, col, 1) = make_cell(static_cast<int32_t>(k) + 1, 1, 1);
        desc(*map, col, 1).assign(descriptions[k]);
    }
    for (std::size_t k = 0; k < descriptions.size(); ++k) {
        rows.push_back(table_row(location_row(*map, static_cast<int>(k) + 1, 1)));
    }
    return rows;
}

std::vector<DbRow> table_of(const std::vector<TableRow>& rows) {
    std::vector<DbRow> table;
    for (const TableRow& row : rows) {
        table.emplace_back(row.begin(), row.end());
    }
    return table;
}

const std::vector<std::string> kNames(kTableColumns, "c");

} // namespace

// Pushed: 1 left as it was, 2 changed, 3 added; the table also held 4, which the push removes.
TEST(DbLostCommit, TheRowsBeforeArePlannedFromTheOldRowsAndThoseLeftAsTheyWere) {
    const std::vector<TableRow> before = rows_of({"one", "two", "", "four"});
    const std::vector<TableRow> pushed = rows_of({"one", "TWO", "three"});
    TablePlan plan;
    plan.changes.push_back({TableChange::Kind::changed, "2", before[1], pushed[1]});
    plan.changes.push_back({TableChange::Kind::removed, "4", before[3], {}});
    plan.added_rows = {2};
    const std::vector<TableRow> expected = {before[1], before[3], before[0]};
    EXPECT_EQ(rows_before(plan, pushed), expected);

    const struct {
        const char* name;
        std::vector<DbRow> read;
        CommitOutcome outcome;
    } cases[] = {
        {"the new rows", table_of(pushed), CommitOutcome::committed},
        {"the old rows", table_of(expected), CommitOutcome::not_committed},
        {"the old rows and one new", table_of({before[0], pushed[1], before[3]}),
         CommitOutcome::unknown},
        {"nothing", {}, CommitOutcome::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commit_outcome(c.read, expected, pushed, kNames), c.outcome);
    }
}

TEST(DbLostCommit, OnlyALostSessionLeavesTheCommitsOutcomeUnknown) {
    EXPECT_TRUE(commit_outcome_unknown(2013));  // lost connection during the query
    EXPECT_TRUE(commit_outcome_unknown(1927));  // connection killed
    EXPECT_TRUE(commit_outcome_unknown(1053));  // server shutdown
    EXPECT_FALSE(commit_outcome_unknown(1213)); // a deadlock rolls back
    EXPECT_FALSE(commit_outcome_unknown(1205));
}
