#include "db/db_push.h"

#include "db/db_errors.h"
#include "db/db_lost_commit.h"
#include "db/db_table.h"
#include "reports/map_check.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace {

const std::string kInsert = [] {
    std::string insert = "INSERT INTO " + kTableSql + " VALUES (?";
    for (int k = 1; k < kTableColumns; ++k) {
        insert += ", ?";
    }
    return insert + ")";
}();

// How a transaction opens.
enum class TransactionKind {
    // A push's: autocommit goes off first, so that no statement of the push can ever commit by
    // itself, not even one after the server has rolled the transaction back on its own.
    writing,
    // One consistent snapshot of every table that locks nothing: what diff and --dry-run see is
    // the database at one moment, and the game never waits for them. REPEATABLE READ for this
    // transaction alone, whatever the server's default, so that every statement in it reads the
    // same snapshot.
    snapshot,
};

// A transaction on `db`, rolled back when it ends without commit(). The server rolls back by
// itself when the connection is gone, so a ROLLBACK that fails reports nothing.
struct Transaction {
    Transaction(DbConnection& db, TransactionKind kind) : m_db(db) {
        if (kind == TransactionKind::writing) {
            m_db.execute("SET autocommit = 0");
            m_db.execute("START TRANSACTION");
        } else {
            m_db.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
            m_db.execute("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
        }
    }
    ~Transaction() {
        if (m_open) {
            try {
                m_db.execute("ROLLBACK");
            } catch (const std::exception&) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        m_open = false;
        m_db.execute("COMMIT");
    }
    DbConnection& m_db;
    bool m_open = true;
};

int64_t id_number(const std::string& id) {
    int64_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    if (error != std::errc() || end != id.data() + id.size()) {
        throw std::logic_error("a location ID that is no number: " + id);
    }
    return number;
}

// The parameters of a statement over `rows`, one column for each of `order` (columns of the
// table, counted from 0): numbers bound as 32-bit integers, texts as their bytes, both exactly
// the values of the script.
std::vector<DbConnection::Column> bound_columns(const std::vector<const TableRow*>& rows,
                                                const std::vector<int>& order) {
    std::vector<DbConnection::Column> columns(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        for (const TableRow* row : rows) {
            const std::string& value = (*row)[order[k]];
            if (is_text_column(order[k])) {
                columns[k].texts.push_back(value);
            } else {
                columns[k].numbers.push_back(static_cast<int32_t>(id_number(value)));
            }
        }
    }
    return columns;
}

// "1, 2, 3" of the IDs from `first`, at most `count` of them.
std::string id_list(const std::vector<int64_t>& ids, std::size_t first, std::size_t count) {
    std::string list;
    for (std::size_t k = first; k < first + count && k < ids.size(); ++k) {
        list += (k == first ? "" : ", ") + std::to_string(ids[k]);
    }
    return list;
}

// The IDs as numbers, straight from the table's ID column.
std::vector<int64_t> id_numbers(const std::vector<std::string>& ids) {
    std::vector<int64_t> numbers;
    numbers.reserve(ids.size());
    for (const std::string& id : ids) {
        numbers.push_back(id_number(id));
    }
    return numbers;
}

// A few hundred IDs at a time: the server reads a short IN list through the index and locks
// only the rows named, where it turns a list of 1000 values or more into a join that may
// read, and lock, every row.
constexpr std::size_t kIdsAtOnce = 500;

// The statements `head` IN (...) `tail` that name all of `ids` in their order, kIdsAtOnce in
// each: "SELECT `id` FROM `t` WHERE `id`" and " ORDER BY `id`" make
// "SELECT `id` FROM `t` WHERE `id` IN (1, 2, 3) ORDER BY `id`".
std::vector<std::string> in_list_statements(const std::string& head,
                                            const std::vector<int64_t>& ids,
                                            const std::string& tail) {
    std::vector<std::string> statements;
    for (std::size_t first = 0; first < ids.size(); first += kIdsAtOnce) {
        statements.push_back(head + " IN (" + id_list(ids, first, kIdsAtOnce) + ")" + tail);
    }
    return statements;
}

std::vector<std::string> removed_ids(const TablePlan& plan) {
    std::vector<std::string> ids;
    for (const TableChange& change : plan.changes) {
        if (change.kind == TableChange::Kind::removed) {
            ids.push_back(change.id);
        }
    }
    return ids;
}

// How the plan is read: under a push's locks, which keep it true until the commit, or from a
// consistent snapshot that locks nothing (diff and --dry-run).
enum class PlanRead { locking, snapshot };

// The rows a push covers, as its statements name them: the table's ID column (the first, on
// which check_table found the primary key), quoted, and the condition of the push's ranges.
struct PushScope {
    std::string id;    // "`id`"
    std::string where; // " WHERE (`id` BETWEEN 1 AND 10000 OR ...)", "" for the whole table
};

// The scope of the push's ranges on the ID column named `id`. The server reads each range
// through the primary key, so a push of a few ranges never reads the rows of the others.
PushScope push_scope(const std::vector<IdSpan>& spans, const std::string& id) {
    PushScope scope{quoted_name(id), ""};
    for (const IdSpan& span : spans) {
        scope.where += (scope.where.empty() ? " WHERE (" : " OR ") + scope.id + " BETWEEN " +
                       std::to_string(span.first) + " AND " + std::to_string(span.last);
    }
    if (!scope.where.empty()) {
        scope.where += ")";
    }
    return scope;
}

// Every row of the push's ranges, in the order of their IDs.
std::string select_rows(const std::string& where) {
    return "SELECT * FROM " + kTableSql + where + " ORDER BY 1";
}

// The statement that reads the rows the plan compares with the map, in the order of their IDs.
std::string plan_select(PlanRead read, const std::string& where) {
    return select_rows(where) + (read == PlanRead::locking ? " LOCK IN SHARE MODE" : "");
}

// The rows outside the push's ranges, counted from the transaction's snapshot: a plain
// consistent read that locks none of them, so the game never waits on them for this push.
long long count_outside(DbConnection& db, const PushScope& scope) {
    if (scope.where.empty()) {
        return -1;
    }
    const std::vector<DbRow> count = db.query("SELECT COUNT(*) FROM " + kTableSql + " WHERE NOT " +
                                              scope.where.substr(std::string(" WHERE ").size()));
    return std::stoll(count.at(0).at(0).value_or("0"));
}

// The plan of the table as `read` sees it: each row is compared as it arrives, and only those
// that differ from the map are copied. Under a push every row and gap gets a shared lock, so
// the plan stays true until the commit, and writers of the table wait for this push rather
// than the other way round.
TablePlan read_plan(DbConnection& db, const std::vector<LocationRow>& rows, PlanRead read,
                    const std::string& where) {
    PlanBuilder builder(rows, read == PlanRead::locking);
    db.each_row_prepared(plan_select(read, where),
                         [&builder](const DbRowView& row) { builder.add(row); });
    return builder.finish();
}

// The IDs of the rows that the plan changes or removes, as numbers in ascending order.
std::vector<int64_t> ids_to_write(const TablePlan& plan) {
    std::vector<int64_t> ids;
    for (const TableChange& change : plan.changes) {
        if (change.kind != TableChange::Kind::added) {
            ids.push_back(id_number(change.id));
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Locks for writing the rows of `ids` (ascending), in one statement (a few for a long list) in
// ascending ID order, or all the rows of the push's ranges (`scope`) in one pass when they are
// most of their `table_rows`.
// With `wait` false the statements wait for no lock (NOWAIT): they fail at once on a row that
// another transaction holds, and then this returns false; the rows locked so far stay locked
// until the transaction ends.
bool lock_ids(DbConnection& db, const std::vector<int64_t>& ids, std::size_t table_rows, bool wait,
              const PushScope& scope) {
    if (ids.empty()) {
        return true;
    }
    const std::string mode = wait ? " FOR UPDATE" : " FOR UPDATE NOWAIT";
    std::vector<std::string> statements;
    if (ids.size() * 2 > table_rows) {
        statements.push_back("SELECT " + scope.id + " FROM " + kTableSql + scope.where +
                             " ORDER BY " + scope.id + mode);
    } else {
        statements =
            in_list_statements("SELECT " + scope.id + " FROM " + kTableSql + " WHERE " + scope.id,
                               ids, " ORDER BY " + scope.id + mode);
    }
    for (const std::string& statement : statements) {
        try {
            db.query(statement);
        } catch (const std::runtime_error&) {
            if (wait || db.error_number() != kErLockWaitTimeout) {
                throw;
            }
            return false;
        }
    }
    return true;
}

// The IDs of `ids` that `locked` (both ascending) lacks.
std::vector<int64_t> ids_besides(const std::vector<int64_t>& ids,
                                 const std::vector<int64_t>& locked) {
    std::vector<int64_t> rest;
    std::set_difference(ids.begin(), ids.end(), locked.begin(), locked.end(),
                        std::back_inserter(rest));
    return rest;
}

// Counts the rows of other tables that refer to the locations `ids` through `keys`, by
// location in the order of `ids`. Under a push the reads lock what they count (shared locks),
// so that no counted row can change before the commit; in a snapshot they lock nothing.
std::vector<Reference> count_references(DbConnection& db, const std::vector<std::string>& ids,
                                        const std::vector<ForeignKey>& keys, PlanRead read) {
    if (ids.empty() || keys.empty()) {
        return {};
    }
    const std::string locking = read == PlanRead::locking ? " LOCK IN SHARE MODE" : "";
    const std::vector<int64_t> numbers = id_numbers(ids);
    std::map<std::string, std::vector<Reference>> by_id;
    for (const ForeignKey& key : keys) {
        for (const std::string& statement : in_list_statements(
                 "SELECT " + key.column + ", COUNT(*) FROM " + key.table + " WHERE " + key.column,
                 numbers, " GROUP BY " + key.column + locking)) {
            std::vector<DbRow> counted;
            try {
                counted = db.query(statement);
            } catch (const std::runtime_error& e) {
                throw std::runtime_error("cannot count the rows of " + key.table +
                                         " that refer to the locations to be removed: " + e.what());
            }
            for (const DbRow& row : counted) {
                const std::string id = row[0].value_or("");
                by_id[id].push_back(
                    {id, key.table, key.column, key.rule, std::stoll(row[1].value_or("0"))});
            }
        }
    }
    std::vector<Reference> references;
    for (const std::string& id : ids) {
        const auto found = by_id.find(id);
        if (found != by_id.end()) {
            references.insert(references.end(), found->second.begin(), found->second.end());
        }
    }
    return references;
}

// "location 12 at (3, 4)", or "at north (3, 4)" in a map with a label, for an error in its row.
std::string location_text(const std::vector<PushedMap>& maps, const std::string& id) {
    for (const PushedMap& pushed : maps) {
        const std::string place = place_of_id(*pushed.map, static_cast<int32_t>(id_number(id)));
        if (!place.empty()) {
            return "location " + id + " at " + (pushed.label.empty() ? "" : pushed.label + " ") +
                   place;
        }
    }
    return "location " + id;
}

// The parameters of an INSERT of the locations `rows[picked[first..]]`, at most `count` of
// them, bound straight from the rows: numbers as 32-bit integers, texts as views of their bytes.
std::vector<DbConnection::Column> added_columns(const std::vector<LocationRow>& rows,
                                                const std::vector<uint32_t>& picked,
                                                std::size_t first, std::size_t count) {
    std::vector<DbConnection::Column> columns(kTableColumns);
    const std::size_t end = std::min(picked.size(), first + count);
    for (std::size_t n = first; n < end; ++n) {
        const LocationRow& row = rows[picked[n]];
        for (int k = 0; k < kTableColumns; ++k) {
            if (is_text_column(k)) {
                columns[k].texts.push_back(text_value(row, k));
            } else {
                columns[k].numbers.push_back(number_value(row, k));
            }
        }
    }
    return columns;
}

// How many added rows one INSERT binds: the parameters of a whole world are never held at
// once, and each call still sends its rows in the connector's batches.
constexpr std::size_t kAddedAtOnce = 20000;

// The plan's statements, by ID: DELETE, then UPDATE, then INSERT.
void write_plan(DbConnection& db, const std::vector<PushedMap>& maps, const TablePlan& plan,
                const std::vector<LocationRow>& rows, const std::vector<std::string>& names) {
    DbConnection::Column removed;
    std::vector<const TableRow*> changed, added;
    for (const TableChange& change : plan.changes) {
        switch (change.kind) {
        case TableChange::Kind::removed:
            removed.wide_numbers.push_back(id_number(change.id));
            break;
        case TableChange::Kind::changed:
            changed.push_back(&change.new_row);
            break;
        case TableChange::Kind::added:
            added.push_back(&change.new_row);
            break;
        }
    }
    const std::string& table = kTableSql;
    const std::string id = quoted_name(names[kIdColumn]);
    const auto named = [&](const std::vector<const TableRow*>& rows) {
        return [&maps, &rows](std::size_t k) { return location_text(maps, (*rows[k])[kIdColumn]); };
    };
    if (!removed.wide_numbers.empty()) {
        db.execute_rows(
            "DELETE FROM " + table + " WHERE " + id + " = ?", {removed},
            [&](std::size_t k) { return "location " + std::to_string(removed.wide_numbers[k]); });
    }
    if (!changed.empty()) {
        // Every column but the ID is set, and the ID, bound last, picks the row.
        std::string sql = "UPDATE " + table + " SET ";
        std::vector<int> order;
        for (int k = 0; k < kTableColumns; ++k) {
            if (k != kIdColumn) {
                sql += (order.empty() ? "" : ", ") + quoted_name(names[k]) + " = ?";
                order.push_back(k);
            }
        }
        order.push_back(kIdColumn);
        db.execute_rows(sql + " WHERE " + id + " = ?", bound_columns(changed, order),
                        named(changed));
    }
    if (!added.empty()) {
        std::vector<int> order;
        for (int k = 0; k < kTableColumns; ++k) {
            order.push_back(k);
        }
        db.execute_rows(kInsert, bound_columns(added, order), named(added));
    }
    for (std::size_t first = 0; first < plan.added_rows.size(); first += kAddedAtOnce) {
        db.execute_rows(
            kInsert, added_columns(rows, plan.added_rows, first, kAddedAtOnce), [&](std::size_t k) {
                return location_text(maps, std::to_string(rows[plan.added_rows[first + k]].id));
            });
    }
}

// Reads the rows of `sql` as they arrive and compares them with `rows` by ID, holding none of
// them, so that reading back a world costs no more memory than its rows; throws as
// compare_read_back does.
void compare_read_back_streamed(DbConnection& db, const std::string& sql,
                                const std::vector<LocationRow>& rows,
                                const std::vector<std::string>& names) {
    std::vector<std::pair<int32_t, std::size_t>> by_id;
    by_id.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        by_id.emplace_back(rows[k].id, k);
    }
    std::sort(by_id.begin(), by_id.end());
    std::vector<bool> seen(rows.size());
    std::size_t count = 0;
    std::optional<std::string> fault;
    db.each_row_prepared(sql, [&](const DbRowView& row) {
        ++count;
        if (fault || row.size == 0 || row.is_null(kIdColumn)) {
            return;
        }
        const std::string_view id = row.value(kIdColumn);
        int32_t number = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
        const auto found = std::lower_bound(by_id.begin(), by_id.end(),
                                            std::pair<int32_t, std::size_t>(number, 0));
        if (error != std::errc() || end != id.data() + id.size() || found == by_id.end() ||
            found->first != number || seen[found->second]) {
            return; // a row not meant: the count tells
        }
        seen[found->second] = true;
        if (!same_row(row, rows[found->second])) {
            fault = read_back_difference(as_table_row(row), table_row(rows[found->second]), names);
        }
    });
    if (count != rows.size()) {
        fault = "the table reads back " + std::to_string(count) + " rows where " +
                std::to_string(rows.size()) + " were meant";
    }
    for (std::size_t k = 0; !fault && k < rows.size(); ++k) {
        if (!seen[k]) {
            fault = "location " + std::to_string(rows[k].id) + " is not in the table";
        }
    }
    if (fault) {
        throw std::runtime_error(*fault + "; nothing was changed");
    }
}

// Throws when the table does not hold exactly `rows`, naming the first location that differs.
void compare_read_back(const std::vector<DbRow>& table, const std::vector<TableRow>& rows,
                       const std::vector<std::string>& names) {
    if (const std::optional<std::string> fault = read_back_fault(table, rows, names)) {
        throw std::runtime_error(*fault + "; nothing was changed");
    }
}

// Reads back, under locks, what the push wrote and compares it byte for byte with `rows`. The
// rows it did not write, and the gaps between them, have been locked since the plan read them
// equal to `rows`, so no one can have changed them or added a row; when the push wrote most of
// the table, it is read whole instead.
void read_back(DbConnection& db, const TablePlan& plan, const std::vector<LocationRow>& rows,
               const std::vector<std::string>& names, const PushScope& scope) {
    std::vector<std::string> written;
    for (const TableChange& change : plan.changes) {
        if (change.kind != TableChange::Kind::removed) {
            written.push_back(change.id);
        }
    }
    if ((written.size() + plan.added_rows.size()) * 2 > rows.size()) {
        compare_read_back_streamed(db, select_rows(scope.where) + " LOCK IN SHARE MODE", rows,
                                   names);
        return;
    }
    std::vector<TableRow> meant;
    for (const TableChange& change : plan.changes) {
        if (change.kind != TableChange::Kind::removed) {
            meant.push_back(change.new_row);
        }
    }
    for (const uint32_t k : plan.added_rows) {
        meant.push_back(table_row(rows[k]));
        written.push_back(meant.back()[kIdColumn]);
    }
    std::vector<DbRow> read;
    for (const std::string& statement :
         in_list_statements("SELECT * FROM " + kTableSql + " WHERE " + scope.id,
                            id_numbers(written), " LOCK IN SHARE MODE")) {
        for (DbRow& row : db.query(statement)) {
            read.push_back(std::move(row));
        }
    }
    compare_read_back(read, meant, names);
}

// How long push tries to take its locks without waiting before it waits for them.
constexpr std::chrono::seconds kLockTrying(10);

// Opens `transaction`, reads the plan under shared locks and locks for writing every row that
// it changes or removes, right after the plan is known and before anything else, in ascending
// ID order. A game transaction that needs one of those rows (a foreign-key check takes a
// shared lock) then waits for the push. The locks are first tried without waiting: when a
// game transaction holds one of the rows, push rolls back, so that the game's transaction
// ends rather than waits for a row push holds while push waits for one it holds, the cycle in
// which the server ends the game's transaction as a deadlock's victim; then push tries again,
// first the rows it found to write, before it reads the plan once more. After kLockTrying it
// waits for the locks, and a game transaction may then meet such a deadlock.
TablePlan read_plan_and_lock(DbConnection& db, const std::vector<LocationRow>& rows,
                             std::optional<Transaction>& transaction, const PushScope& scope) {
    const bool can_try = db.has_lock_nowait();
    std::vector<int64_t> tried;
    std::size_t table_rows = 0;
    const auto until = std::chrono::steady_clock::now() + kLockTrying;
    for (int attempt = 1;; ++attempt) {
        const bool wait = !can_try || std::chrono::steady_clock::now() > until;
        transaction.emplace(db, TransactionKind::writing);
        if (lock_ids(db, tried, table_rows, wait, scope)) {
            TablePlan plan = read_plan(db, rows, PlanRead::locking, scope.where);
            table_rows = plan.changed + plan.removed + plan.unchanged;
            std::vector<int64_t> ids = ids_to_write(plan);
            if (lock_ids(db, ids_besides(ids, tried), table_rows, wait, scope)) {
                return plan;
            }
            tried = std::move(ids);
        }
        transaction.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 20)));
    }
}

// diff and --dry-run: the plan and the counts of referring rows from one snapshot, whose
// transaction ends before a line is written, so that a reader who keeps the output waiting
// (a pager left open) holds nothing in the database.
TablePlan review_plan(DbConnection& db, const std::vector<LocationRow>& rows,
                      const TableLayout& layout, const PushScope& scope) {
    Transaction snapshot(db, TransactionKind::snapshot);
    TablePlan plan = read_plan(db, rows, PlanRead::snapshot, scope.where);
    plan.outside = count_outside(db, scope);
    plan.references =
        count_references(db, removed_ids(plan), layout.foreign_keys, PlanRead::snapshot);
    snapshot.commit();
    return plan;
}

// Refuses, before anything is read, a location outside the push's ranges and an ID that two
// maps share (each map's own duplicates are refused by refuse_duplicate_ids).
void refuse_outside_spans(const std::vector<PushedMap>& maps, const std::vector<LocationRow>& rows,
                          const std::vector<IdSpan>& spans) {
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const LocationRow& row : rows) {
        if (!spans.empty() && std::none_of(spans.begin(), spans.end(), [&](const IdSpan& s) {
                return row.id >= s.first && row.id <= s.last;
            })) {
            throw std::runtime_error(location_text(maps, std::to_string(row.id)) +
                                     " is outside the IDs the push covers; nothing was written");
        }
        ids.push_back(row.id);
    }
    std::sort(ids.begin(), ids.end());
    const auto twice = std::adjacent_find(ids.begin(), ids.end());
    if (twice != ids.end()) {
        throw std::runtime_error("location ID " + std::to_string(*twice) +
                                 " is in two of the maps; nothing was written");
    }
}

} // namespace

void refuse_without_consent(const TablePlan& plan, const PushRequest& request) {
    if (plan.removed > 0 && !request.allow_removals) {
        const std::vector<std::string> ids = removed_ids(plan);
        constexpr std::size_t kShown = 10;
        throw std::runtime_error("push would remove " + std::to_string(plan.removed) + " location" +
                                 (plan.removed == 1 ? "" : "s") + " (" +
                                 id_list(id_numbers(ids), 0, kShown) +
                                 (ids.size() > kShown ? ", ..." : "") +
                                 "): give --allow-removals to remove them; nothing was written");
    }
    const std::string refused = reference_totals(plan.references, refuses_removal);
    if (!refused.empty()) {
        throw std::runtime_error("push would remove locations that other tables refer to with "
                                 "keys that refuse it: " +
                                 refused + "; nothing was written");
    }
    // A key whose rule could not be read may delete or change rows: it needs the same consent.
    const std::string changed = reference_totals(
        plan.references, [](const Reference& r) { return !refuses_removal(r) && !r.rule.empty(); });
    const std::string unknown =
        reference_totals(plan.references, [](const Reference& r) { return r.rule.empty(); });
    if ((!changed.empty() || !unknown.empty()) && !request.allow_cascade) {
        std::string what;
        if (!changed.empty()) {
            what = "push would make the server delete or change rows of other tables: " + changed;
        }
        if (!unknown.empty()) {
            what += (what.empty() ? "push would remove locations that rows of other tables refer "
                                    "to through keys whose ON DELETE rule could not be read (the "
                                    "user may see neither the constraint nor the table's "
                                    "definition), so the server may delete or change them: "
                                  : "; and through keys whose ON DELETE rule could not be read: ") +
                    unknown;
        }
        throw std::runtime_error(what + "; give --allow-cascade to allow it; nothing was written");
    }
}

void refuse_duplicate_ids(const MapDocument& map) {
    const std::vector<Finding> duplicates = duplicate_ids(map);
    if (!duplicates.empty()) {
        throw std::runtime_error("the map has duplicate location IDs, which the table cannot "
                                 "take; nothing was written. First: " +
                                 finding_line(duplicates.front()));
    }
}

TablePlan push_map(DbConnection& db, const MapDocument& map, const PushRequest& request,
                   std::ostream& out, std::ostream& note) {
    return push_maps(db, {PushedMap{&map, ""}}, request, out, note);
}

TablePlan push_maps(DbConnection& db, const std::vector<PushedMap>& maps,
                    const PushRequest& request, std::ostream& out, std::ostream& note) {
    std::vector<LocationRow> rows;
    for (const PushedMap& pushed : maps) {
        refuse_duplicate_ids(*pushed.map);
        std::vector<LocationRow> more = location_rows(*pushed.map);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    refuse_outside_spans(maps, rows, request.spans);
    if (request.mode == PushMode::write && !db.has_bulk_operations()) {
        throw std::runtime_error("push needs MariaDB 10.2.7 or later (server " +
                                 db.server_version() + ")");
    }
    const TableLayout layout = check_table(db, rows);
    const std::vector<std::string>& names = layout.names;
    const PushScope scope = push_scope(request.spans, names[kIdColumn]);
    const auto summary = [&](const TablePlan& plan) {
        out << plan_summary(plan) << '\n';
        if (!request.spans.empty()) {
            out << outside_line(plan.outside, request.spans_name) << '\n';
        }
    };
    if (request.mode == PushMode::dry_run) {
        const TablePlan plan = review_plan(db, rows, layout, scope);
        print_plan(plan, names, out);
        summary(plan);
        return plan;
    }

    std::optional<Transaction> transaction;
    TablePlan plan = read_plan_and_lock(db, rows, transaction, scope);
    plan.references =
        count_references(db, removed_ids(plan), layout.foreign_keys, PlanRead::locking);
    // Not counted here: a count reads every row of the table's primary key, and a push's cost
    // must follow the ranges it covers. diff and --dry-run count them.
    if (!plan.changes.empty() || !plan.added_rows.empty()) {
        refuse_without_consent(plan, request);
        write_plan(db, maps, plan, rows, names);
        read_back(db, plan, rows, names, scope);
        const std::string session = db.query("SELECT CONNECTION_ID()").at(0).at(0).value_or("");
        try {
            transaction->commit();
        } catch (const std::runtime_error& e) {
            if (!commit_outcome_unknown(db.error_number())) {
                throw;
            }
            const std::vector<TableRow> new_rows = table_rows(rows);
            settle_lost_commit(request.reconnect, session, e.what(), rows_before(plan, new_rows),
                               new_rows, names, select_rows(scope.where), note);
        }
    }
    summary(plan);
    return plan;
}
