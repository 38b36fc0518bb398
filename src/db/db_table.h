#pragma once
// What "zmap db push" asks of the table `zandrel_locations` before it writes anything: its
// columns, its keys and the foreign keys of other tables that refer to it.

#include "db/db_connection.h"
#include "db/db_rows.h"

#include <string>
#include <string_view>
#include <vector>

// A foreign key of another table whose columns refer to `zandrel_locations`, one for each of
// its columns, as information_schema shows it to the user: keys on tables the user has no
// rights on are not listed. The rule comes from the key's constraint where the user may see
// it, else from the referring table's definition.
struct ForeignKey {
    std::string table;             // `database`.`table`, quoted
    std::string name;              // the constraint's name
    std::string column;            // the referring column, quoted
    std::string referenced_column; // the table's column it refers to, as it is named
    std::string rule;              // its ON DELETE rule; empty when it could not be read
};

// A name quoted for SQL: in backquotes, each backquote inside doubled.
std::string quoted_name(std::string_view name);

// The ON DELETE rule of the foreign key `name` in `definition`, a table's SHOW CREATE TABLE
// text: the words after "ON DELETE" on the constraint's line, or RESTRICT when the line has
// none, as the server leaves out the default; empty when there is no such key or the words
// are none of CASCADE, SET NULL, RESTRICT, NO ACTION, SET DEFAULT.
std::string delete_rule_in_definition(const std::string& definition, const std::string& name);

// The table's columns, keys and the foreign keys that refer to it, as check_table found them.
struct TableLayout {
    std::vector<std::string> names;       // the 15 column names
    std::vector<ForeignKey> foreign_keys; // those of other tables, all on `id`
};

// Checks, before anything is written, that the table exists in the connection's database and
// is no view, that its engine has transactions, that it has 15 columns whose types take `rows`
// in order, a primary key on its first column (`id`) and no other unique key, and that no
// foreign key refers to it through another column or from the table itself. Throws
// std::runtime_error with one line naming what is wrong.
TableLayout check_table(DbConnection& db, const std::vector<LocationRow>& rows);
