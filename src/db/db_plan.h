#pragma once
// The plan of a push: what it would do to the table, location by location, built from the
// table's rows as they arrive, and its text, which diff and --dry-run print.

#include "db/db_connection.h"
#include "db/db_rows.h"
#include "files/sql_script.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a push would do to the table, location by location.
struct TableChange {
    enum class Kind { added, changed, removed };
    Kind kind = Kind::added;
    std::string id;     // the ID column as text
    TableRow old_row{}; // changed, removed
    TableRow new_row{}; // added, changed
};

// Rows of another table that refer to a location the push removes, through one foreign key
// on `id`, and what the key's ON DELETE rule makes the server do to them.
struct Reference {
    std::string id;     // the location removed
    std::string table;  // `database`.`table`, quoted
    std::string column; // the referring column, quoted
    std::string rule;   // CASCADE, SET NULL, RESTRICT, NO ACTION, SET DEFAULT; empty: unknown
    long long rows = 0; // at least 1
};

struct TablePlan {
    std::vector<TableChange> changes; // added and changed in the script's order, then removed
    int added = 0;
    int changed = 0;
    int removed = 0;
    int unchanged = 0;
    std::vector<Reference> references; // by removed location, in the order of `changes`
    // A push's plan holds no change for an added location but its row's index (in the
    // locations pushed, in their order) here, so that a whole world added costs no copy of
    // its rows; a plan to print (diff, --dry-run, plan_push) lists them in `changes`.
    std::vector<uint32_t> added_rows;
    long long outside = -1; // rows outside the push's ranges, counted by diff and --dry-run;
                            // -1 when not counted
};

// Compares the table's rows with the rows to write, keyed by ID. A row of the table whose ID
// is NULL, or whose ID several rows share, never counts as left as it was.
TablePlan plan_push(const std::vector<DbRow>& table, const std::vector<LocationRow>& rows);

// The plan of plan_push built from the table's rows as they arrive, in any order: each is
// compared with the row to write of its ID and copied only when it differs.
class PlanBuilder {
public:
    // `compact`: the added locations go to TablePlan::added_rows instead of `changes`.
    explicit PlanBuilder(const std::vector<LocationRow>& rows, bool compact = false);
    void add(const DbRowView& row);
    // The plan; the builder is spent.
    TablePlan finish();

private:
    // The row of m_rows whose ID has exactly the text `id`.
    std::optional<std::size_t> row_of_id(std::string_view id);
    struct Seen {
        int count = 0;           // rows of the table with this ID
        bool equal = false;      // the first of them equals the row to write
        std::size_t old_row = 0; // in m_old_rows, when it does not
    };
    const std::vector<LocationRow>& m_rows;
    bool m_compact = false;
    std::vector<std::pair<int32_t, std::size_t>> m_by_id; // (ID, row of m_rows), by ID
    std::size_t m_next = 0;   // in m_by_id: where the next row of the table is looked for first
    std::vector<Seen> m_seen; // by m_rows
    std::vector<TableRow> m_old_rows;
    std::vector<TableChange> m_removed; // in the table's order
};

// "added 12: ...", "changed 12: description "a" -> "b"", "removed 12: ...", one a line;
// `names` are the table's column names.
std::string change_line(const TableChange& change, const std::vector<std::string>& names);
// "  referred to by 3 rows of `game`.`players` (`loc`): ON DELETE CASCADE deletes them"
std::string reference_line(const Reference& reference);
// "N added, N changed, N removed, N left as they were"
std::string plan_summary(const TablePlan& plan);

// "1,234 rows outside the world's ranges are left alone"; without a count (`outside` -1),
// "the rows outside the world's ranges are left alone".
std::string outside_line(long long outside, const std::string& spans_name);

// The plan's lines, for diff and --dry-run: each change, and under each removed location the
// rows of other tables that refer to it.
void print_plan(const TablePlan& plan, const std::vector<std::string>& names, std::ostream& out);

// "ON DELETE CASCADE", or what is known when the key's rule could not be read.
std::string rule_text(const Reference& reference);

// The key's rule refuses the removal of a location that rows refer to (RESTRICT, NO ACTION).
bool refuses_removal(const Reference& reference);

// "50 rows of `game`.`players` (`loc`, ON DELETE CASCADE), 3 rows of ...": the references
// added up table by table and column by column, for those that `pick` selects.
std::string reference_totals(const std::vector<Reference>& references,
                             bool (*pick)(const Reference& reference));
