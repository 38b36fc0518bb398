#pragma once
// "zmap db push" and "zmap db diff": the map's locations into the game's table
// `zandrel_locations`, in one transaction, with exactly the values of the SQL script.

#include "db/db_connection.h"
#include "files/sql_script.h"
#include "model/document.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr int kTableColumns = static_cast<int>(kLocationColumns.size());

// kLocationTable as the statements write it: quoted as a name, and as the string that
// information_schema compares with its TABLE_NAME columns. Neither holds anything from outside.
inline const std::string kTableSql = "`" + std::string(kLocationTable) + "`";
inline const std::string kTableNameValue = "'" + std::string(kLocationTable) + "'";

// A row of the table as the text protocol gives it back: numbers in decimal, texts as their
// Windows-1251 bytes. A location row in this form is what a push must read back.
using TableRow = std::array<std::string, kTableColumns>;
TableRow table_row(const LocationRow& row);

// The value of a text column (is_text_column) of the row.
std::string_view text_value(const LocationRow& row, int column);

// The row's values as the text protocol gives them back, without a copy of its texts: the
// numbers are written into the object's own room.
class RowText {
public:
    explicit RowText(const LocationRow& row);
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    std::string_view operator[](int column) const { return m_values[column]; }

private:
    std::array<std::string_view, kTableColumns> m_values;
    char m_numbers[10][12]; // the ten numbers of a row, each at most "-2147483648"
};

// True for the columns (counted from 0) that hold texts: description, image and the three
// letters; the others hold numbers.
inline bool is_text_column(int column) {
    return kLocationColumns[column] == ColumnKind::text;
}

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

// Refuses, before anything is written, a map with duplicate exported IDs (std::runtime_error).
void refuse_duplicate_ids(const MapDocument& map);

enum class PushMode { write, dry_run };

// An inclusive range of location IDs.
struct IdSpan {
    int64_t first = 0;
    int64_t last = 0;
};

struct PushRequest {
    PushMode mode = PushMode::write;
    bool allow_removals = false; // --allow-removals
    bool allow_cascade = false;  // --allow-cascade
    // A new connection after one lost while COMMIT was in flight; may throw.
    std::function<std::unique_ptr<DbConnection>()> reconnect;
    // The IDs the push covers, empty for the whole table. The plan reads and writes only the
    // rows of these ranges, each read as a range of the primary key; diff and --dry-run count
    // the others. The maps' locations must all lie in them.
    std::vector<IdSpan> spans;
    // How the plan's text names the ranges: "the world's ranges", "IDs 1-10000".
    std::string spans_name;
};

// "1,234 rows outside the world's ranges are left alone"; without a count (`outside` -1),
// "the rows outside the world's ranges are left alone".
std::string outside_line(long long outside, const std::string& spans_name);

// One of the maps a push writes, and how its locations are named in messages ("" for a push
// of one map, else its region).
struct PushedMap {
    const MapDocument* map = nullptr;
    std::string label;
};

// The refusals that come from the plan alone, before anything is written (std::runtime_error):
// removals without `allow_removals`, a removal that a RESTRICT or NO ACTION key refuses, and
// without `allow_cascade` one that CASCADE, SET NULL or SET DEFAULT would carry into other
// tables or that a key whose rule could not be read (an empty rule) might.
void refuse_without_consent(const TablePlan& plan, const PushRequest& request);

// Applies the plan by ID in one transaction: DELETEs the removed locations, UPDATEs the changed
// ones in place and INSERTs the new ones, each through a prepared statement with binary
// parameters; a location left as it was is not written at all. Then reads the table back,
// compares it byte for byte and commits. It reads the plan under shared locks on every row,
// then at once locks for writing, in ascending ID order, every row it changes or removes, then
// counts the rows of other tables that refer to the removed ones, and refuses removals without
// `allow_removals`, a removal the server would refuse (RESTRICT, NO ACTION), and one that
// would make it delete or change rows of another table without `allow_cascade`. Writes
// nothing when nothing would change. On any error it rolls back, so the table is as it was,
// and throws std::runtime_error, except when the connection is lost during COMMIT: then it
// reconnects, ends the old session and reads the table to tell a commit (a note on `note`,
// and the plan returned) from none (thrown) or an unknown state (thrown).
// In dry-run mode (diff) it takes no lock at all: the plan and the counts of referring rows
// come from one consistent snapshot in a READ ONLY transaction, which ends before the plan's
// lines are printed. Prints the plan's lines in dry-run mode, and its summary always. Returns
// the plan.
TablePlan push_map(DbConnection& db, const MapDocument& map, const PushRequest& request,
                   std::ostream& out, std::ostream& note);

// The same for the locations of several maps together, in one plan and one transaction, as
// one map of all their locations. Refuses, before anything is read, a location outside
// request.spans and one ID in two maps.
TablePlan push_maps(DbConnection& db, const std::vector<PushedMap>& maps,
                    const PushRequest& request, std::ostream& out, std::ostream& note);
