/*
 * Settles whether a push took effect when the answer to its COMMIT never came. The error number
 * decides whether there is doubt at all; the old table contents are rebuilt from the plan and the
 * pushed rows; then a second connection ends the first session, reads the table and compares it
 * with both states. The order matters: a read made while the old session still lived could show
 * the old rows just before its commit landed.
 */
#include "db/db_lost_commit.h"

#include "db/db_errors.h"

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_set>

bool commit_outcome_unknown(unsigned error) {
    return session_lost_error(error);
}

std::vector<TableRow> rows_before(const TablePlan& plan, const std::vector<TableRow>& rows) {
    std::vector<bool> added(rows.size());
    for (const uint32_t k : plan.added_rows) {
        added[k] = true;
    }
    // IDs whose pushed row differs from what the table held. The views point into `plan.changes`,
    // which outlives the set.
    std::unordered_set<std::string_view> written;
    std::vector<TableRow> before;
    for (const TableChange& change : plan.changes) {
        if (change.kind != TableChange::Kind::added) {
            before.push_back(change.old_row);
        }
        if (change.kind != TableChange::Kind::removed) {
            written.insert(change.id);
        }
    }
    // What remains was untouched by the push, so its pushed row is also its old one. If ID 5 was
    // changed, its old row is already in `before` and its pushed row is skipped here.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TableRow& row = rows[k];
        if (!added[k] && written.count(row[kIdColumn]) == 0) {
            before.push_back(row);
        }
    }
    return before;
}

CommitOutcome commit_outcome(const std::vector<DbRow>& read, const std::vector<TableRow>& old_rows,
                             const std::vector<TableRow>& new_rows,
                             const std::vector<std::string>& names) {
    // The new rows are tried first, so a table that matches both states counts as committed.
    if (!read_back_fault(read, new_rows, names)) {
        return CommitOutcome::committed;
    }
    if (!read_back_fault(read, old_rows, names)) {
        return CommitOutcome::not_committed;
    }
    return CommitOutcome::unknown;
}

void settle_lost_commit(const std::function<std::unique_ptr<DbConnection>()>& reconnect,
                        const std::string& session, const std::string& lost,
                        const std::vector<TableRow>& old_rows,
                        const std::vector<TableRow>& new_rows,
                        const std::vector<std::string>& names, const std::string& select,
                        std::ostream& note) {
    const std::string prefix = "the connection was lost during COMMIT (" + lost + "); ";
    const auto unknown = [&](const std::string& why) {
        return std::runtime_error(prefix + why +
                                  ", so the table's state is unknown (it may have been changed "
                                  "meanwhile): run zmap db diff");
    };
    std::unique_ptr<DbConnection> again;
    try {
        if (!reconnect) {
            throw std::runtime_error("no way to connect again");
        }
        again = reconnect();
    } catch (const std::exception& e) {
        throw unknown(std::string("connecting again failed: ") + e.what());
    }
    try {
        again->execute("KILL CONNECTION " + session);
    } catch (const std::exception& e) {
        // An unknown thread means the session has already ended, which is what the KILL was for.
        if (again->error_number() != kErUnknownThread) {
            throw unknown(std::string("the old session could not be ended: ") + e.what());
        }
    }
    // KILL only asks the session to end, and a rollback can take a while, so its entry is polled
    // until it disappears.
    const auto start = std::chrono::steady_clock::now();
    while (
        again->query("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + session).size() !=
        0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) {
            throw unknown("the old session did not end within 120 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    switch (commit_outcome(again->query(select), old_rows, new_rows, names)) {
    case CommitOutcome::committed:
        note << "zmap: " << prefix << "the push was committed\n";
        return;
    case CommitOutcome::not_committed:
        throw std::runtime_error(prefix + "the push was not committed; the table is as it was");
    case CommitOutcome::unknown:
        break;
    }
    throw unknown("the table holds neither the old rows nor the new ones");
}
