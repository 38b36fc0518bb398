#include "db/db_push.h"

#include "db/db_errors.h"
#include "db/db_table.h"
#include "model/text_forms.h"
#include "reports/map_check.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

const std::string kSelectAll = "SELECT * FROM " + kTableSql + " ORDER BY 1";
const std::string kInsert = [] {
    std::string insert = "INSERT INTO " + kTableSql + " VALUES (?";
    for (int k = 1; k < kTableColumns; ++k) {
        insert += ", ?";
    }
    return insert + ")";
}();

std::string shown_value(int column, const std::string& value) {
    return is_text_column(column) ? quoted_text(value) : value;
}

std::string row_text(const TableRow& row) {
    std::string text;
    for (int k = 0; k < kTableColumns; ++k) {
        text += (k == 0 ? "" : " ") + shown_value(k, row[k]);
    }
    return text;
}

std::string_view id_of(const DbRow& row) {
    return !row.empty() && row[0] ? std::string_view(*row[0]) : std::string_view("NULL");
}

// A row read back; a NULL (which no row to write holds) reads "NULL" and so never matches.
TableRow as_table_row(const DbRowView& row) {
    TableRow out;
    for (unsigned k = 0; k < kTableColumns && k < row.size; ++k) {
        out[k] = row.is_null(k) ? "NULL" : row.value(k);
    }
    return out;
}

// The row read equals `row`: as many values, none NULL, each of the same bytes.
bool same_row(const DbRowView& read, const TableRow& row) {
    if (read.size != row.size()) {
        return false;
    }
    for (unsigned k = 0; k < row.size(); ++k) {
        if (read.is_null(k) || read.value(k) != row[k]) {
            return false;
        }
    }
    return true;
}

// The row read equals the row to write: as many values, none NULL, each of the same bytes.
bool same_row(const DbRowView& read, const LocationRow& row) {
    if (read.size != kTableColumns) {
        return false;
    }
    const RowText text(row);
    for (unsigned k = 0; k < kTableColumns; ++k) {
        if (read.is_null(k) || read.value(k) != text[k]) {
            return false;
        }
    }
    return true;
}

// A row held in memory seen as the connector hands one over: a view of its first
// kTableColumns values, whose size is the row's, so that a wider row never equals one to write.
class RowViews {
public:
    explicit RowViews(const DbRow& row) {
        for (std::size_t k = 0; k < row.size() && k < kTableColumns; ++k) {
            m_values[k] = row[k] ? const_cast<char*>(row[k]->data()) : nullptr;
            m_lengths[k] = row[k] ? row[k]->size() : 0;
        }
        m_size = static_cast<unsigned>(row.size());
    }
    DbRowView view() { return {m_values.data(), m_lengths.data(), m_size}; }

private:
    std::array<char*, kTableColumns> m_values{};
    std::array<unsigned long, kTableColumns> m_lengths{};
    unsigned m_size = 0;
};

TableRow as_table_row(const DbRow& row) {
    return as_table_row(RowViews(row).view());
}

bool same_row(const DbRow& read, const TableRow& row) {
    return same_row(RowViews(read).view(), row);
}

struct Transaction {
    // Autocommit goes off first, so that no statement of the push can ever commit by itself,
    // not even one after the server has rolled the transaction back on its own.
    explicit Transaction(DbConnection& db) : m_db(db) {
        m_db.execute("SET autocommit = 0");
        m_db.execute("START TRANSACTION");
    }
    ~Transaction() {
        if (m_open) {
            // The server rolls back by itself when the connection is gone; nothing to report.
            try {
                m_db.execute("ROLLBACK");
            } catch (const std::exception&) {
            }
        }
    }
    void commit() {
        m_open = false;
        m_db.execute("COMMIT");
    }
    DbConnection& m_db;
    bool m_open = true;
};

// A transaction that reads one consistent snapshot of every table and locks nothing: what
// diff and --dry-run see is the database at one moment, and the game never waits for them.
// REPEATABLE READ for this transaction alone, whatever the server's default, so that every
// statement in it reads the same snapshot.
struct Snapshot {
    explicit Snapshot(DbConnection& db) : m_db(db) {
        m_db.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        m_db.execute("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
    }
    ~Snapshot() {
        if (m_open) {
            try {
                m_db.execute("ROLLBACK");
            } catch (const std::exception&) {
            }
        }
    }
    void end() {
        m_open = false;
        m_db.execute("COMMIT");
    }
    DbConnection& m_db;
    bool m_open = true;
};

std::vector<TableRow> table_rows(const std::vector<LocationRow>& locations) {
    // Room for all from the start: a row of 15 strings is costly to move.
    std::vector<TableRow> rows;
    rows.reserve(locations.size());
    for (const LocationRow& row : locations) {
        rows.push_back(table_row(row));
    }
    return rows;
}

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

// Why `table` does not hold exactly `rows`, naming the first location that differs; nothing
// when it does. Rows are matched by ID, whose values a primary key keeps unique.
std::optional<std::string> read_back_fault(const std::vector<DbRow>& table,
                                           const std::vector<TableRow>& rows,
                                           const std::vector<std::string>& names) {
    std::unordered_map<std::string_view, const DbRow*> read_by_id;
    read_by_id.reserve(table.size());
    for (const DbRow& row : table) {
        read_by_id.emplace(id_of(row), &row);
    }
    if (table.size() != rows.size() || read_by_id.size() != table.size()) {
        return "the table reads back " + std::to_string(table.size()) + " rows where " +
               std::to_string(rows.size()) + " were meant";
    }
    for (const TableRow& row : rows) {
        const auto found = read_by_id.find(row[0]);
        if (found == read_by_id.end()) {
            return "location " + row[0] + " is not in the table";
        }
        if (!same_row(*found->second, row)) {
            const TableRow got = as_table_row(*found->second);
            int k = 0;
            while (k + 1 < kTableColumns && got[k] == row[k]) {
                ++k;
            }
            return "the table does not read back what was written: column " +
                   std::to_string(k + 1) + " (`" + names[k] + "`) of location " + row[0] +
                   " reads " + shown_value(k, got[k]) + " instead of " + shown_value(k, row[k]);
        }
    }
    return std::nullopt;
}

// Throws when the table does not hold exactly `rows`, naming the first location that differs.
void compare_read_back(const std::vector<DbRow>& table, const std::vector<TableRow>& rows,
                       const std::vector<std::string>& names) {
    if (const std::optional<std::string> fault = read_back_fault(table, rows, names)) {
        throw std::runtime_error(*fault + "; nothing was changed");
    }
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

// "1, 2, 3" of the IDs, as numbers straight from the table's ID column.
std::string id_list(const std::vector<std::string>& ids, std::size_t first, std::size_t count) {
    std::string list;
    for (std::size_t k = first; k < first + count && k < ids.size(); ++k) {
        list += (k == first ? "" : ", ") + std::to_string(id_number(ids[k]));
    }
    return list;
}

// A few hundred IDs at a time: the server reads a short IN list through the index and locks
// only the rows named, where it turns a list of 1000 values or more into a join that may
// read, and lock, every row.
constexpr std::size_t kIdsAtOnce = 500;

// How the plan is read: under a push's locks, which keep it true until the commit, or from a
// consistent snapshot that locks nothing (diff and --dry-run).
enum class PlanRead { locking, snapshot };

// " WHERE (`id` BETWEEN 1 AND 10000 OR ...)" of the push's ranges, "" for the whole table. The
// server reads each range through the primary key, so a push of a few ranges never reads the
// rows of the others.
std::string spans_where(const std::vector<IdSpan>& spans) {
    std::string where;
    for (const IdSpan& span : spans) {
        where += (where.empty() ? " WHERE (" : " OR ") + std::string("`id` BETWEEN ") +
                 std::to_string(span.first) + " AND " + std::to_string(span.last);
    }
    return where.empty() ? where : where + ")";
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
long long count_outside(DbConnection& db, const std::vector<IdSpan>& spans) {
    if (spans.empty()) {
        return -1;
    }
    const std::string where = spans_where(spans);
    const std::vector<DbRow> count = db.query("SELECT COUNT(*) FROM " + kTableSql + " WHERE NOT " +
                                              where.substr(std::string(" WHERE ").size()));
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
// ascending ID order, or all the rows of the push's ranges (`where`) in one pass when they are
// most of their `table_rows`.
// With `wait` false the statements wait for no lock (NOWAIT): they fail at once on a row that
// another transaction holds, and then this returns false; the rows locked so far stay locked
// until the transaction ends.
bool lock_ids(DbConnection& db, const std::vector<int64_t>& ids, std::size_t table_rows, bool wait,
              const std::string& where) {
    if (ids.empty()) {
        return true;
    }
    const std::string mode = wait ? " FOR UPDATE" : " FOR UPDATE NOWAIT";
    std::vector<std::string> statements;
    if (ids.size() * 2 > table_rows) {
        statements.push_back("SELECT `id` FROM " + kTableSql + where + " ORDER BY `id`" + mode);
    } else {
        for (std::size_t first = 0; first < ids.size(); first += kIdsAtOnce) {
            std::string list;
            for (std::size_t k = first; k < first + kIdsAtOnce && k < ids.size(); ++k) {
                list += (k == first ? "" : ", ") + std::to_string(ids[k]);
            }
            statements.push_back("SELECT `id` FROM " + kTableSql + " WHERE `id` IN (" + list +
                                 ") ORDER BY `id`" + mode);
        }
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
    if (ids.empty()) {
        return {};
    }
    const std::string locking = read == PlanRead::locking ? " LOCK IN SHARE MODE" : "";
    std::map<std::string, std::vector<Reference>> by_id;
    for (const ForeignKey& key : keys) {
        for (std::size_t first = 0; first < ids.size(); first += kIdsAtOnce) {
            std::vector<DbRow> counted;
            try {
                counted =
                    db.query("SELECT " + key.column + ", COUNT(*) FROM " + key.table + " WHERE " +
                             key.column + " IN (" + id_list(ids, first, kIdsAtOnce) +
                             ") GROUP BY " + key.column + locking);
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

// "ON DELETE CASCADE", or what is known when the key's rule could not be read.
std::string rule_text(const Reference& reference) {
    return reference.rule.empty() ? "ON DELETE rule unknown" : "ON DELETE " + reference.rule;
}

bool refuses(const Reference& reference) {
    return reference.rule == "RESTRICT" || reference.rule == "NO ACTION";
}

// "50 rows of `game`.`players` (ON DELETE CASCADE), 3 rows of ...": the references added up
// table by table and column by column, for those that `pick` selects.
template <typename Pick>
std::string reference_totals(const std::vector<Reference>& references, Pick&& pick) {
    std::vector<std::pair<std::string, long long>> totals;
    for (const Reference& reference : references) {
        if (!pick(reference)) {
            continue;
        }
        const std::string what =
            reference.table + " (" + reference.column + ", " + rule_text(reference) + ")";
        auto found = std::find_if(totals.begin(), totals.end(),
                                  [&](const auto& total) { return total.first == what; });
        if (found == totals.end()) {
            found = totals.insert(totals.end(), {what, 0});
        }
        found->second += reference.rows;
    }
    std::string text;
    for (const auto& [what, rows] : totals) {
        text += (text.empty() ? "" : ", ") + std::to_string(rows) + " row" +
                (rows == 1 ? "" : "s") + " of " + what;
    }
    return text;
}

} // namespace

void refuse_without_consent(const TablePlan& plan, const PushRequest& request) {
    if (plan.removed > 0 && !request.allow_removals) {
        const std::vector<std::string> ids = removed_ids(plan);
        constexpr std::size_t kShown = 10;
        throw std::runtime_error("push would remove " + std::to_string(plan.removed) + " location" +
                                 (plan.removed == 1 ? "" : "s") + " (" + id_list(ids, 0, kShown) +
                                 (ids.size() > kShown ? ", ..." : "") +
                                 "): give --allow-removals to remove them; nothing was written");
    }
    const std::string refused = reference_totals(plan.references, refuses);
    if (!refused.empty()) {
        throw std::runtime_error("push would remove locations that other tables refer to with "
                                 "keys that refuse it: " +
                                 refused + "; nothing was written");
    }
    // A key whose rule could not be read may delete or change rows: it needs the same consent.
    const std::string changed = reference_totals(
        plan.references, [](const Reference& r) { return !refuses(r) && !r.rule.empty(); });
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

namespace {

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
        const RowText text(row);
        for (int k = 0; k < kTableColumns; ++k) {
            if (is_text_column(k)) {
                columns[k].texts.push_back(text_value(row, k));
            } else {
                int32_t number = 0;
                std::from_chars(text[k].data(), text[k].data() + text[k].size(), number);
                columns[k].numbers.push_back(number);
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
    const std::string id = quoted_name(names[0]);
    const auto named = [&](const std::vector<const TableRow*>& rows) {
        return [&maps, &rows](std::size_t k) { return location_text(maps, (*rows[k])[0]); };
    };
    if (!removed.wide_numbers.empty()) {
        db.execute_rows(
            "DELETE FROM " + table + " WHERE " + id + " = ?", {removed},
            [&](std::size_t k) { return "location " + std::to_string(removed.wide_numbers[k]); });
    }
    if (!changed.empty()) {
        std::string sql = "UPDATE " + table + " SET ";
        std::vector<int> order;
        for (int k = 1; k < kTableColumns; ++k) {
            sql += (k == 1 ? "" : ", ") + quoted_name(names[k]) + " = ?";
            order.push_back(k);
        }
        order.push_back(0);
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

// Reads back, under locks, what the push wrote and compares it byte for byte with `rows`. The
// rows it did not write, and the gaps between them, have been locked since the plan read them
// equal to `rows`, so no one can have changed them or added a row; when the push wrote most of
// the table, it is read whole instead.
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
        if (fault || row.size == 0 || row.is_null(0)) {
            return;
        }
        const std::string_view id = row.value(0);
        int32_t number = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
        const auto found = std::lower_bound(by_id.begin(), by_id.end(),
                                            std::pair<int32_t, std::size_t>(number, 0));
        if (error != std::errc() || end != id.data() + id.size() || found == by_id.end() ||
            found->first != number || seen[found->second]) {
            return; // a row not meant: the count tells
        }
        seen[found->second] = true;
        if (same_row(row, rows[found->second])) {
            return;
        }
        const TableRow got = as_table_row(row);
        const TableRow want = table_row(rows[found->second]);
        int k = 0;
        while (k + 1 < kTableColumns && got[k] == want[k]) {
            ++k;
        }
        fault = "the table does not read back what was written: column " + std::to_string(k + 1) +
                " (`" + names[k] + "`) of location " + want[0] + " reads " +
                shown_value(k, got[k]) + " instead of " + shown_value(k, want[k]);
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

void read_back(DbConnection& db, const TablePlan& plan, const std::vector<LocationRow>& rows,
               const std::vector<std::string>& names, const std::string& where) {
    std::vector<std::string> written;
    for (const TableChange& change : plan.changes) {
        if (change.kind != TableChange::Kind::removed) {
            written.push_back(change.id);
        }
    }
    if ((written.size() + plan.added_rows.size()) * 2 > rows.size()) {
        compare_read_back_streamed(db, select_rows(where) + " LOCK IN SHARE MODE", rows, names);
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
        written.push_back(meant.back()[0]);
    }
    std::vector<DbRow> read;
    for (std::size_t first = 0; first < written.size(); first += kIdsAtOnce) {
        for (DbRow& row : db.query("SELECT * FROM " + kTableSql + " WHERE `id` IN (" +
                                   id_list(written, first, kIdsAtOnce) + ") LOCK IN SHARE MODE")) {
            read.push_back(std::move(row));
        }
    }
    compare_read_back(read, meant, names);
}

// Connector failures and the server's own ending of the session: COMMIT may or may not have
// been carried out. A failure the server reports otherwise has rolled it back.
bool outcome_unknown(unsigned error) {
    return session_lost_error(error);
}

// The rows the table held when the plan read it: those left as they were, and the old rows of
// the changed and the removed ones. `rows` are the rows pushed, in their order.
std::vector<TableRow> rows_before(const TablePlan& plan, const std::vector<TableRow>& rows) {
    std::vector<bool> added(rows.size());
    for (const uint32_t k : plan.added_rows) {
        added[k] = true;
    }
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
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TableRow& row = rows[k];
        if (!added[k] && written.count(row[0]) == 0) {
            before.push_back(row);
        }
    }
    return before;
}

// After a COMMIT whose answer was lost: a new connection ends the old session and waits until
// it has left the process list, so that its transaction is either committed or rolled back for
// good, then reads the table. Returns normally when it holds the new rows; throws otherwise.
void settle_lost_commit(const PushRequest& request, const std::string& session,
                        const std::string& lost, const std::vector<TableRow>& old_rows,
                        const std::vector<TableRow>& new_rows,
                        const std::vector<std::string>& names, const std::string& where,
                        std::ostream& note) {
    const std::string prefix = "the connection was lost during COMMIT (" + lost + "); ";
    const auto unknown = [&](const std::string& why) {
        return std::runtime_error(prefix + why +
                                  ", so the table's state is unknown (it may have been changed "
                                  "meanwhile): run zmap db diff");
    };
    std::unique_ptr<DbConnection> again;
    try {
        if (!request.reconnect) {
            throw std::runtime_error("no way to connect again");
        }
        again = request.reconnect();
    } catch (const std::exception& e) {
        throw unknown(std::string("connecting again failed: ") + e.what());
    }
    try {
        again->execute("KILL CONNECTION " + session);
    } catch (const std::exception& e) {
        if (again->error_number() != kErUnknownThread) {
            throw unknown(std::string("the old session could not be ended: ") + e.what());
        }
    }
    const auto start = std::chrono::steady_clock::now();
    while (
        again->query("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + session).size() !=
        0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) {
            throw unknown("the old session did not end within 120 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<DbRow> read = again->query(select_rows(where));
    if (!read_back_fault(read, new_rows, names)) {
        note << "zmap: " << prefix << "the push was committed\n";
        return;
    }
    if (!read_back_fault(read, old_rows, names)) {
        throw std::runtime_error(prefix + "the push was not committed; the table is as it was");
    }
    throw unknown("the table holds neither the old rows nor the new ones");
}

} // namespace

RowText::RowText(const LocationRow& row) {
    const int32_t numbers[10] = {row.id,
                                 row.neighbours[0],
                                 row.neighbours[1],
                                 row.neighbours[2],
                                 row.neighbours[3],
                                 row.neighbours[4],
                                 row.neighbours[5],
                                 row.neighbours[6],
                                 row.neighbours[7],
                                 row.fixed_number};
    constexpr int kNumberColumns[10] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 11};
    for (int k = 0; k < 10; ++k) {
        char* end = std::to_chars(m_numbers[k], m_numbers[k] + sizeof m_numbers[k], numbers[k]).ptr;
        m_values[kNumberColumns[k]] = std::string_view(m_numbers[k], end - m_numbers[k]);
    }
    for (const int k : {1, 10, 12, 13, 14}) {
        m_values[k] = text_value(row, k);
    }
}

std::string_view text_value(const LocationRow& row, int column) {
    switch (column) {
    case 1:
        return row.description;
    case 10:
        return row.image.view();
    case 12:
        return row.fixed_flag;
    case 13:
        return row.passable;
    case 14:
        return row.fixed_text;
    }
    throw std::logic_error("column " + std::to_string(column) + " holds no text");
}

TableRow table_row(const LocationRow& r) {
    const RowText text(r);
    TableRow row;
    for (int k = 0; k < kTableColumns; ++k) {
        row[k] = text[k];
    }
    return row;
}

PlanBuilder::PlanBuilder(const std::vector<LocationRow>& rows, bool compact)
    : m_rows(rows), m_compact(compact), m_seen(rows.size()) {
    m_by_id.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        m_by_id.emplace_back(rows[k].id, k);
    }
    std::sort(m_by_id.begin(), m_by_id.end());
}

std::optional<std::size_t> PlanBuilder::row_of_id(std::string_view id) {
    int32_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    if (error != std::errc() || end != id.data() + id.size()) {
        return std::nullopt;
    }
    // The table is read in the order of its IDs: the next row of the map in that order is
    // tried first.
    const auto found = m_next < m_by_id.size() && m_by_id[m_next].first == number
                           ? m_by_id.begin() + m_next
                           : std::lower_bound(m_by_id.begin(), m_by_id.end(),
                                              std::pair<int32_t, std::size_t>(number, 0));
    if (found == m_by_id.end() || found->first != number) {
        return std::nullopt;
    }
    m_next = found - m_by_id.begin() + 1;
    // The same text, not only the same number: "007" is not the ID 7 of the map.
    char text[12];
    const char* text_end = std::to_chars(text, text + sizeof text, found->first).ptr;
    if (std::string_view(text, text_end - text) != id) {
        return std::nullopt;
    }
    return found->second;
}

void PlanBuilder::add(const DbRowView& row) {
    const std::string_view id =
        row.size == 0 || row.is_null(0) ? std::string_view("NULL") : row.value(0);
    const std::optional<std::size_t> found = row_of_id(id);
    if (!found) {
        m_removed.push_back({TableChange::Kind::removed, std::string(id), as_table_row(row), {}});
        return;
    }
    Seen& seen = m_seen[*found];
    if (seen.count++ == 0) {
        // A copy of the row only when it differs: the first row of an ID that equals the row to
        // write is that row.
        seen.equal = same_row(row, m_rows[*found]);
        if (!seen.equal) {
            seen.old_row = m_old_rows.size();
            m_old_rows.push_back(as_table_row(row));
        }
    }
}

TablePlan PlanBuilder::finish() {
    TablePlan plan;
    for (const Seen& seen : m_seen) {
        if (seen.count == 0) {
            ++plan.added;
        } else if (seen.count == 1 && seen.equal) {
            ++plan.unchanged;
        } else {
            ++plan.changed;
        }
    }
    plan.removed = static_cast<int>(m_removed.size());
    // Room for every change from the start: a change of two rows is costly to move.
    plan.changes.reserve((m_compact ? 0 : plan.added) + plan.changed + plan.removed);
    if (m_compact) {
        plan.added_rows.reserve(plan.added);
    }
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        const Seen& seen = m_seen[k];
        if (seen.count == 0 && m_compact) {
            plan.added_rows.push_back(static_cast<uint32_t>(k));
        } else if (seen.count == 0) {
            TableRow row = table_row(m_rows[k]);
            plan.changes.push_back({TableChange::Kind::added, row[0], {}, std::move(row)});
        } else if (seen.count > 1 || !seen.equal) {
            TableRow row = table_row(m_rows[k]);
            plan.changes.push_back({TableChange::Kind::changed, row[0],
                                    seen.equal ? row : std::move(m_old_rows[seen.old_row]),
                                    std::move(row)});
        }
    }
    for (TableChange& change : m_removed) {
        plan.changes.push_back(std::move(change));
    }
    m_removed.clear();
    return plan;
}

TablePlan plan_push(const std::vector<DbRow>& table, const std::vector<LocationRow>& rows) {
    PlanBuilder builder(rows);
    for (const DbRow& row : table) {
        builder.add(RowViews(row).view());
    }
    return builder.finish();
}

std::string change_line(const TableChange& change, const std::vector<std::string>& names) {
    switch (change.kind) {
    case TableChange::Kind::added:
        return "added " + change.id + ": " + row_text(change.new_row);
    case TableChange::Kind::removed:
        return "removed " + change.id + ": " + row_text(change.old_row);
    case TableChange::Kind::changed:
        break;
    }
    std::string line = "changed " + change.id;
    const char* separator = ": ";
    for (int k = 0; k < kTableColumns; ++k) {
        if (change.old_row[k] != change.new_row[k]) {
            line += separator + names[k] + " " + shown_value(k, change.old_row[k]) + " -> " +
                    shown_value(k, change.new_row[k]);
            separator = ", ";
        }
    }
    return line;
}

std::string reference_line(const Reference& reference) {
    std::string effect;
    if (reference.rule == "CASCADE") {
        effect = "deletes them";
    } else if (reference.rule == "SET NULL") {
        effect = "sets their " + reference.column + " to NULL";
    } else if (refuses(reference)) {
        effect = "refuses the removal";
    } else if (reference.rule.empty()) {
        effect = "(it could not be read) may delete or change them";
    } else {
        effect = "changes them";
    }
    return "  referred to by " + std::to_string(reference.rows) + " row" +
           (reference.rows == 1 ? "" : "s") + " of " + reference.table + " (" + reference.column +
           "): " + rule_text(reference) + " " + effect;
}

std::string plan_summary(const TablePlan& plan) {
    return std::to_string(plan.added) + " added, " + std::to_string(plan.changed) + " changed, " +
           std::to_string(plan.removed) + " removed, " + std::to_string(plan.unchanged) +
           " left as they were";
}

void refuse_duplicate_ids(const MapDocument& map) {
    const std::vector<Finding> duplicates = duplicate_ids(map);
    if (!duplicates.empty()) {
        throw std::runtime_error("the map has duplicate location IDs, which the table cannot "
                                 "take; nothing was written. First: " +
                                 finding_line(duplicates.front()));
    }
}

namespace {

// The plan's lines, for diff and --dry-run: each change, and under each removed location the
// rows of other tables that refer to it.
void print_plan(const TablePlan& plan, const std::vector<std::string>& names, std::ostream& out) {
    std::size_t next_reference = 0;
    for (const TableChange& change : plan.changes) {
        out << change_line(change, names) << '\n';
        while (next_reference < plan.references.size() &&
               plan.references[next_reference].id == change.id &&
               change.kind == TableChange::Kind::removed) {
            out << reference_line(plan.references[next_reference++]) << '\n';
        }
    }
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
                             std::optional<Transaction>& transaction, const std::string& where) {
    const bool can_try = db.has_lock_nowait();
    std::vector<int64_t> tried;
    std::size_t table_rows = 0;
    const auto until = std::chrono::steady_clock::now() + kLockTrying;
    for (int attempt = 1;; ++attempt) {
        const bool wait = !can_try || std::chrono::steady_clock::now() > until;
        transaction.emplace(db);
        if (lock_ids(db, tried, table_rows, wait, where)) {
            TablePlan plan = read_plan(db, rows, PlanRead::locking, where);
            table_rows = plan.changed + plan.removed + plan.unchanged;
            std::vector<int64_t> ids = ids_to_write(plan);
            if (lock_ids(db, ids_besides(ids, tried), table_rows, wait, where)) {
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
                      const TableLayout& layout, const std::vector<IdSpan>& spans) {
    Snapshot snapshot(db);
    TablePlan plan = read_plan(db, rows, PlanRead::snapshot, spans_where(spans));
    plan.outside = count_outside(db, spans);
    plan.references =
        count_references(db, removed_ids(plan), layout.foreign_keys, PlanRead::snapshot);
    snapshot.end();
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

std::string outside_line(long long outside, const std::string& spans_name) {
    if (outside < 0) {
        return "the rows outside " + spans_name + " are left alone";
    }
    std::string digits = std::to_string(outside);
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) {
        digits.insert(static_cast<std::size_t>(k), ",");
    }
    return digits + (outside == 1 ? " row outside " : " rows outside ") + spans_name +
           (outside == 1 ? " is left alone" : " are left alone");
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
    const std::string where = spans_where(request.spans);
    const auto summary = [&](const TablePlan& plan) {
        out << plan_summary(plan) << '\n';
        if (!request.spans.empty()) {
            out << outside_line(plan.outside, request.spans_name) << '\n';
        }
    };
    if (request.mode == PushMode::dry_run) {
        const TablePlan plan = review_plan(db, rows, layout, request.spans);
        print_plan(plan, names, out);
        summary(plan);
        return plan;
    }

    std::optional<Transaction> transaction;
    TablePlan plan = read_plan_and_lock(db, rows, transaction, where);
    plan.references =
        count_references(db, removed_ids(plan), layout.foreign_keys, PlanRead::locking);
    // Not counted here: a count reads every row of the table's primary key, and a push's cost
    // must follow the ranges it covers. diff and --dry-run count them.
    if (!plan.changes.empty() || !plan.added_rows.empty()) {
        refuse_without_consent(plan, request);
        write_plan(db, maps, plan, rows, names);
        read_back(db, plan, rows, names, where);
        const std::string session = db.query("SELECT CONNECTION_ID()").at(0).at(0).value_or("");
        try {
            transaction->commit();
        } catch (const std::runtime_error& e) {
            if (!outcome_unknown(db.error_number())) {
                throw;
            }
            const std::vector<TableRow> new_rows = table_rows(rows);
            settle_lost_commit(request, session, e.what(), rows_before(plan, new_rows), new_rows,
                               names, where, note);
        }
    }
    summary(plan);
    return plan;
}
