#include "db/db_table.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

#include <strings.h>

namespace {

bool is_integer_type(const std::string& type) {
    return type == "int" || type == "bigint";
}

// The types whose values read back as the bytes written: VARBINARY keeps them as they are, as
// the script loads them; BINARY would pad them with NUL bytes and is refused on its own.
bool is_text_type(const std::string& type) {
    return type == "char" || type == "varchar" || type == "tinytext" || type == "text" ||
           type == "mediumtext" || type == "longtext" || type == "varbinary";
}

std::string table_text(const std::string& database) {
    return "table " + kTableSql + " of database `" + database + "`";
}

// The table's kind and engine: no such table, a view, an engine without transactions.
void check_engine(DbConnection& db, const std::string& table) {
    const std::vector<DbRow> engine =
        db.query("SELECT t.TABLE_TYPE, t.ENGINE, e.TRANSACTIONS FROM information_schema.TABLES t "
                 "LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
                 "WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = " +
                 kTableNameValue);
    if (engine.empty()) {
        throw std::runtime_error("there is no " + table);
    }
    if (engine[0][0].value_or("") == "VIEW") {
        throw std::runtime_error("the " + table +
                                 " is a view, not a table; push writes into a "
                                 "table of its own");
    }
    if (engine[0][2].value_or("") != "YES") {
        throw std::runtime_error("the " + table + " uses the engine " +
                                 engine[0][1].value_or("(none)") +
                                 ", which has no transactions; push needs InnoDB or another "
                                 "engine with transactions");
    }
}

std::vector<std::string> check_columns(DbConnection& db, const std::string& table,
                                       const std::vector<LocationRow>& rows) {
    const std::vector<DbRow> columns =
        db.query("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH "
                 "FROM information_schema.COLUMNS "
                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
                 kTableNameValue + " ORDER BY ORDINAL_POSITION");
    if (columns.size() != kTableColumns) {
        throw std::runtime_error("the " + table + " has " + std::to_string(columns.size()) +
                                 " columns, not the 15 of the location script");
    }
    std::array<std::size_t, kTableColumns> longest{};
    for (const LocationRow& row : rows) {
        for (int k = 0; k < kTableColumns; ++k) {
            if (is_text_column(k)) {
                longest[k] = std::max(longest[k], text_value(row, k).size());
            }
        }
    }
    std::vector<std::string> names;
    for (int k = 0; k < kTableColumns; ++k) {
        const std::string name = columns[k][0].value_or("");
        const std::string type = columns[k][1].value_or("");
        const std::string shown = "column " + std::to_string(k + 1) + " (`" + name + "`, " +
                                  columns[k][2].value_or("") + ")";
        const std::string cannot = "the " + table + " cannot take the location script: " + shown;
        if (!is_text_column(k) && !is_integer_type(type)) {
            throw std::runtime_error(cannot + " must be INT or BIGINT");
        }
        if (is_text_column(k)) {
            if (type == "binary") {
                throw std::runtime_error(cannot + " pads its values with NUL bytes, so no "
                                                  "read-back could match them: use VARBINARY");
            }
            if (!is_text_type(type)) {
                throw std::runtime_error(cannot +
                                         " must be a text column (CHAR, VARCHAR, TEXT, VARBINARY)");
            }
            const std::string room = columns[k][3].value_or("0");
            if (std::stoull(room) < longest[k]) {
                throw std::runtime_error(cannot + " is too short for a value of " +
                                         std::to_string(longest[k]) + " characters");
            }
        }
        names.push_back(name);
    }
    return names;
}

// A primary key on `id` alone and no other unique key: rows are found by their ID, and no
// other unique value can clash half-way through the statements of a push, whatever their order.
void check_unique_keys(DbConnection& db, const std::string& table, const std::string& id) {
    const std::vector<DbRow> keys = db.query(
        "SELECT INDEX_NAME, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX SEPARATOR ', ') "
        "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
        "TABLE_NAME = " +
        kTableNameValue +
        " AND NON_UNIQUE = 0 GROUP BY INDEX_NAME "
        "ORDER BY INDEX_NAME = 'PRIMARY' DESC, INDEX_NAME");
    const bool has_primary = !keys.empty() && keys[0][0].value_or("") == "PRIMARY";
    if (!has_primary || keys[0][1].value_or("") != id) {
        throw std::runtime_error(
            "the " + table + " has no primary key on `" + id + "`" +
            (has_primary ? " alone (it is on " + keys[0][1].value_or("") + ")" : "") +
            "; push finds its rows by their ID and needs one");
    }
    if (keys.size() > 1) {
        throw std::runtime_error("the " + table + " has the unique key `" +
                                 keys[1][0].value_or("") + "` (" + keys[1][1].value_or("") +
                                 ") besides its primary key; its values could clash half-way "
                                 "through a push, so push supports none");
    }
}

// The schemas that cannot hold a table of a user, not even root's: information_schema and
// performance_schema. The server lists a foreign key by opening the table it belongs to, and
// opening theirs is most of the cost of the look-up, so it leaves them out from the start.
constexpr std::string_view kNoUserTables = " NOT IN ('information_schema', 'performance_schema')";

// The table's definition (SHOW CREATE TABLE, which a user with any right on it may run), or
// nothing when the user may not read it.
std::string definition_of(DbConnection& db, const std::string& table) {
    try {
        const std::vector<DbRow> shown = db.query("SHOW CREATE TABLE " + table);
        return !shown.empty() && shown[0].size() >= 2 ? shown[0][1].value_or("") : "";
    } catch (const std::runtime_error&) {
        return "";
    }
}

// The foreign keys that refer to the table, as far as the user can see them; refuses one
// through another column than `id` (an UPDATE of push would fire its rules) and one of the
// table itself (its rules would fire on rows that push writes itself).
//
// The keys come from KEY_COLUMN_USAGE, which lists a key to every user with any right on its
// table. Their rules come from REFERENTIAL_CONSTRAINTS, which MariaDB shows only to users with
// more than that (a right on the whole database besides SELECT), else from the referring
// table's definition, else they stay unknown (empty). KEY_COLUMN_USAGE alone costs the server
// no more than the constraints alone, so when it lists nothing, nothing else is asked.
std::vector<ForeignKey> check_foreign_keys(DbConnection& db, const std::string& table,
                                           const std::string& id) {
    const std::vector<DbRow> found = db.query(
        "SELECT TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_COLUMN_NAME, "
        "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
        kTableNameValue + " FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA" +
        std::string(kNoUserTables) +
        " AND REFERENCED_TABLE_SCHEMA = DATABASE() AND REFERENCED_TABLE_NAME = " + kTableNameValue +
        " ORDER BY TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION");
    if (found.empty()) {
        return {};
    }
    // (schema, table, constraint) -> rule, as far as the user may see the constraints.
    std::map<std::array<std::string, 3>, std::string> rules;
    for (const DbRow& row :
         db.query("SELECT CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, DELETE_RULE "
                  "FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA" +
                  std::string(kNoUserTables) +
                  " AND UNIQUE_CONSTRAINT_SCHEMA = DATABASE() AND REFERENCED_TABLE_NAME = " +
                  kTableNameValue)) {
        rules[{row[0].value_or(""), row[1].value_or(""), row[2].value_or("")}] =
            row[3].value_or("");
    }
    std::map<std::string, std::string> definitions; // SHOW CREATE TABLE, by referring table
    std::vector<ForeignKey> keys;
    for (const DbRow& row : found) {
        ForeignKey key;
        key.table = quoted_name(row[0].value_or("")) + "." + quoted_name(row[1].value_or(""));
        key.name = row[2].value_or("");
        key.column = quoted_name(row[3].value_or(""));
        key.referenced_column = row[4].value_or("");
        const auto rule = rules.find({row[0].value_or(""), row[1].value_or(""), key.name});
        if (rule != rules.end()) {
            key.rule = rule->second;
        } else {
            if (definitions.count(key.table) == 0) {
                definitions[key.table] = definition_of(db, key.table);
            }
            key.rule = delete_rule_in_definition(definitions[key.table], key.name);
        }
        if (row[5].value_or("0") == "1") {
            throw std::runtime_error("the " + table + " has the foreign key `" + key.name +
                                     "` on itself; push cannot keep such a key valid while it "
                                     "writes, so it supports none");
        }
        if (::strcasecmp(key.referenced_column.c_str(), id.c_str()) != 0) {
            throw std::runtime_error(
                "the table " + key.table + " refers to the " + table + " through `" +
                key.referenced_column + "` (foreign key `" + key.name + "`), not `" + id +
                "`: an UPDATE of push would fire its rules, so push supports keys on `" + id +
                "` only");
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

} // namespace

std::string quoted_name(std::string_view name) {
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c;
        if (c == '`') {
            quoted += '`';
        }
    }
    return quoted + "`";
}

std::string delete_rule_in_definition(const std::string& definition, const std::string& name) {
    const std::string start = "CONSTRAINT " + quoted_name(name) + " FOREIGN KEY ";
    const std::size_t at = definition.find(start);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t end = definition.find('\n', at);
    std::string line = definition.substr(at, end == std::string::npos ? end : end - at);
    if (!line.empty() && line.back() == ',') {
        line.pop_back();
    }
    // The names and the columns are quoted, so " ON DELETE " is the clause itself.
    constexpr std::string_view kClause = " ON DELETE ";
    const std::size_t clause = line.rfind(kClause);
    if (clause == std::string::npos) {
        return "RESTRICT";
    }
    std::string rule = line.substr(clause + kClause.size());
    const std::size_t on_update = rule.find(" ON UPDATE ");
    if (on_update != std::string::npos) {
        rule.resize(on_update);
    }
    for (const char* known : {"CASCADE", "SET NULL", "RESTRICT", "NO ACTION", "SET DEFAULT"}) {
        if (rule == known) {
            return rule;
        }
    }
    return "";
}

TableLayout check_table(DbConnection& db, const std::vector<LocationRow>& rows) {
    const std::vector<DbRow> schema = db.query("SELECT DATABASE()");
    if (schema.empty() || !schema[0][0]) {
        throw std::runtime_error("no database chosen: give --database or database= in an "
                                 "option file");
    }
    const std::string table = table_text(*schema[0][0]);
    check_engine(db, table);
    TableLayout layout;
    layout.names = check_columns(db, table, rows);
    check_unique_keys(db, table, layout.names[0]);
    layout.foreign_keys = check_foreign_keys(db, table, layout.names[0]);
    return layout;
}
