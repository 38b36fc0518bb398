#include "db/db_push.h"

#include "model/text_forms.h"
#include "reports/map_check.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>

namespace {

constexpr std::string_view kSelectAll = "SELECT * FROM `zandrel_locations` ORDER BY 1";
constexpr std::string_view kInsert =
    "INSERT INTO `zandrel_locations` VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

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

std::string table_id(const DbRow& row) {
    return !row.empty() && row[0] ? *row[0] : "NULL";
}

// A row read back; a NULL (which no row to write holds) reads "NULL" and so never matches.
TableRow as_table_row(const DbRow& row) {
    TableRow out;
    for (int k = 0; k < kTableColumns && k < static_cast<int>(row.size()); ++k) {
        out[k] = row[k] ? *row[k] : "NULL";
    }
    return out;
}

bool is_integer_type(const std::string& type) {
    return type == "int" || type == "bigint";
}

bool is_text_type(const std::string& type) {
    return type == "char" || type == "varchar" || type == "tinytext" || type == "text" ||
           type == "mediumtext" || type == "longtext";
}

struct Transaction {
    explicit Transaction(DbConnection& db) : m_db(db) { m_db.execute("START TRANSACTION"); }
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
        m_db.execute("COMMIT");
        m_open = false;
    }
    DbConnection& m_db;
    bool m_open = true;
};

std::vector<TableRow> rows_to_write(const MapDocument& map) {
    std::vector<TableRow> rows;
    for (const LocationRow& row : location_rows(map)) {
        rows.push_back(table_row(row));
    }
    return rows;
}

// The columns of the INSERT, each over every row: numbers bound as 32-bit integers, texts as
// bytes. Both come from the same location rows as the script's values.
std::vector<DbConnection::Column> insert_columns(const std::vector<LocationRow>& rows) {
    std::vector<DbConnection::Column> columns(kTableColumns);
    for (const LocationRow& r : rows) {
        columns[0].numbers.push_back(r.id);
        columns[1].texts.push_back(r.description);
        for (int k = 0; k < 8; ++k) {
            columns[2 + k].numbers.push_back(r.neighbours[k]);
        }
        columns[10].texts.push_back(r.image.view());
        columns[11].numbers.push_back(r.fixed_number);
        columns[12].texts.push_back(r.fixed_flag);
        columns[13].texts.push_back(r.passable);
        columns[14].texts.push_back(r.fixed_text);
    }
    return columns;
}

// Throws when the table does not hold exactly `rows`, naming the first location that differs.
void compare_read_back(const std::vector<DbRow>& table, std::vector<TableRow> rows,
                       const std::vector<std::string>& names) {
    std::vector<TableRow> read;
    for (const DbRow& row : table) {
        read.push_back(as_table_row(row));
    }
    std::sort(read.begin(), read.end());
    std::sort(rows.begin(), rows.end());
    if (read == rows) {
        return;
    }
    if (read.size() != rows.size()) {
        throw std::runtime_error("the table holds " + std::to_string(read.size()) +
                                 " rows after writing " + std::to_string(rows.size()) +
                                 "; nothing was changed");
    }
    const auto [got, meant] = std::mismatch(read.begin(), read.end(), rows.begin());
    int k = 0;
    while (k + 1 < kTableColumns && (*got)[k] == (*meant)[k]) {
        ++k;
    }
    throw std::runtime_error("the table does not read back what was written: column " +
                             std::to_string(k + 1) + " (`" + names[k] + "`) of location " +
                             (*meant)[0] + " reads " + shown_value(k, (*got)[k]) + " instead of " +
                             shown_value(k, (*meant)[k]) + "; nothing was changed");
}

} // namespace

bool is_text_column(int column) {
    return column == 1 || column == 10 || column == 12 || column == 13 || column == 14;
}

TableRow table_row(const LocationRow& r) {
    TableRow row;
    row[0] = std::to_string(r.id);
    row[1] = r.description;
    for (int k = 0; k < 8; ++k) {
        row[2 + k] = std::to_string(r.neighbours[k]);
    }
    row[10] = r.image.view();
    row[11] = std::to_string(r.fixed_number);
    row[12] = r.fixed_flag;
    row[13] = r.passable;
    row[14] = r.fixed_text;
    return row;
}

TablePlan plan_push(const std::vector<DbRow>& table, const std::vector<TableRow>& rows) {
    std::map<std::string, std::vector<const DbRow*>> old_by_id;
    for (const DbRow& row : table) {
        old_by_id[table_id(row)].push_back(&row);
    }
    TablePlan plan;
    for (const TableRow& row : rows) {
        const auto found = old_by_id.find(row[0]);
        if (found == old_by_id.end()) {
            plan.changes.push_back({TableChange::Kind::added, row[0], {}, row});
            ++plan.added;
            continue;
        }
        const TableRow old_row = as_table_row(*found->second.front());
        if (found->second.size() == 1 && old_row == row) {
            ++plan.unchanged;
        } else {
            plan.changes.push_back({TableChange::Kind::changed, row[0], old_row, row});
            ++plan.changed;
        }
        old_by_id.erase(found);
    }
    for (const DbRow& row : table) {
        if (old_by_id.count(table_id(row)) != 0) {
            plan.changes.push_back(
                {TableChange::Kind::removed, table_id(row), as_table_row(row), {}});
            ++plan.removed;
        }
    }
    return plan;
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

std::vector<std::string> check_table(DbConnection& db, const std::vector<TableRow>& rows) {
    const std::vector<DbRow> schema = db.query("SELECT DATABASE()");
    if (schema.empty() || !schema[0][0]) {
        throw std::runtime_error("no database chosen: give --database or database= in an "
                                 "option file");
    }
    const std::string table = "table `zandrel_locations` of database `" + *schema[0][0] + "`";
    const std::vector<DbRow> engine =
        db.query("SELECT t.ENGINE, e.TRANSACTIONS FROM information_schema.TABLES t "
                 "LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
                 "WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = 'zandrel_locations'");
    if (engine.empty()) {
        throw std::runtime_error("there is no " + table);
    }
    if (engine[0][1].value_or("") != "YES") {
        throw std::runtime_error("the " + table + " uses the engine " +
                                 engine[0][0].value_or("(none)") +
                                 ", which has no transactions; push needs InnoDB or another "
                                 "engine with transactions");
    }
    const std::vector<DbRow> columns =
        db.query("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH "
                 "FROM information_schema.COLUMNS "
                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'zandrel_locations' "
                 "ORDER BY ORDINAL_POSITION");
    if (columns.size() != kTableColumns) {
        throw std::runtime_error("the " + table + " has " + std::to_string(columns.size()) +
                                 " columns, not the 15 of the location script");
    }
    std::vector<std::string> names;
    for (int k = 0; k < kTableColumns; ++k) {
        const std::string name = columns[k][0].value_or("");
        const std::string type = columns[k][1].value_or("");
        const std::string shown = "column " + std::to_string(k + 1) + " (`" + name + "`, " +
                                  columns[k][2].value_or("") + ")";
        if (!is_text_column(k) && !is_integer_type(type)) {
            throw std::runtime_error("the " + table + " cannot take the location script: " + shown +
                                     " must be INT or BIGINT");
        }
        if (is_text_column(k)) {
            if (!is_text_type(type)) {
                throw std::runtime_error("the " + table + " cannot take the location script: " +
                                         shown + " must be a text column (CHAR, VARCHAR, TEXT)");
            }
            std::size_t longest = 0;
            for (const TableRow& row : rows) {
                longest = std::max(longest, row[k].size());
            }
            const std::string room = columns[k][3].value_or("0");
            if (std::stoull(room) < longest) {
                throw std::runtime_error(
                    "the " + table + " cannot take the location script: " + shown +
                    " is too short for a value of " + std::to_string(longest) + " characters");
            }
        }
        names.push_back(name);
    }
    return names;
}

TablePlan push_map(DbConnection& db, const MapDocument& map, PushMode mode, std::ostream& out) {
    refuse_duplicate_ids(map);
    const std::vector<LocationRow> locations = location_rows(map);
    const std::vector<TableRow> rows = rows_to_write(map);
    const std::vector<std::string> names = check_table(db, rows);

    Transaction transaction(db);
    // Shared locks on every row: the plan stays true until the commit, and writers of the table
    // wait for this push rather than the other way round.
    const TablePlan plan =
        plan_push(db.query(std::string(kSelectAll) + " LOCK IN SHARE MODE"), rows);
    if (mode == PushMode::dry_run) {
        for (const TableChange& change : plan.changes) {
            out << change_line(change, names) << '\n';
        }
    }
    if (mode == PushMode::write && !plan.changes.empty()) {
        // DELETE, never TRUNCATE: TRUNCATE would commit and could not be rolled back.
        db.execute("DELETE FROM `zandrel_locations`");
        db.insert_rows(kInsert, insert_columns(locations));
        compare_read_back(db.query(std::string(kSelectAll) + " LOCK IN SHARE MODE"), rows, names);
        transaction.commit();
    }
    out << plan_summary(plan) << '\n';
    return plan;
}
