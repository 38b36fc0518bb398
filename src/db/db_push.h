#pragma once
// "zmap db push" and "zmap db diff": the map's locations into the game's table
// `zandrel_locations`, in one transaction, with exactly the values of the SQL script.

#include "db/db_connection.h"
#include "files/sql_script.h"
#include "model/document.h"

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

constexpr int kTableColumns = 15;

// A row of the table as the text protocol gives it back: numbers in decimal, texts as their
// Windows-1251 bytes. A location row in this form is what a push must read back.
using TableRow = std::array<std::string, kTableColumns>;
TableRow table_row(const LocationRow& row);

// True for the columns (counted from 0) that hold texts: description, image and the three
// letters; the others hold numbers.
bool is_text_column(int column);

// What a push would do to the table, location by location.
struct TableChange {
    enum class Kind { added, changed, removed };
    Kind kind = Kind::added;
    std::string id;     // the ID column as text
    TableRow old_row{}; // changed, removed
    TableRow new_row{}; // added, changed
};

struct TablePlan {
    std::vector<TableChange> changes; // added and changed in the script's order, then removed
    int added = 0;
    int changed = 0;
    int removed = 0;
    int unchanged = 0;
};

// Compares the table's rows with the rows to write, keyed by ID. A row of the table whose ID
// is NULL, or whose ID several rows share, never counts as left as it was.
TablePlan plan_push(const std::vector<DbRow>& table, const std::vector<TableRow>& rows);

// "added 12: ...", "changed 12: description "a" -> "b"", "removed 12: ...", one a line;
// `names` are the table's column names.
std::string change_line(const TableChange& change, const std::vector<std::string>& names);
// "N added, N changed, N removed, N left as they were"
std::string plan_summary(const TablePlan& plan);

// Refuses, before anything is written, a map with duplicate exported IDs (std::runtime_error).
void refuse_duplicate_ids(const MapDocument& map);

// Checks that the table exists in the connection's database, that its engine has
// transactions, and that it has 15 columns whose types take `rows` in order; returns the
// column names. Throws std::runtime_error naming what is wrong.
std::vector<std::string> check_table(DbConnection& db, const std::vector<TableRow>& rows);

enum class PushMode { write, dry_run };

// Replaces the table's rows with the map's locations in one transaction: deletes the old rows,
// inserts the new ones through a prepared statement with binary parameters, reads the table
// back and compares it byte for byte, then commits. Writes nothing when nothing would change.
// On any error it rolls back, so the table is as it was, and throws std::runtime_error.
// Prints the plan's lines in dry-run mode, and its summary always. Returns the plan.
TablePlan push_map(DbConnection& db, const MapDocument& map, PushMode mode, std::ostream& out);
