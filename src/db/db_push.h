#pragma once
// "zmap db push" and "zmap db diff": the map's locations into the game's table
// `zandrel_locations`, in one transaction, with exactly the values of the SQL script.

#include "db/db_connection.h"
#include "db/db_plan.h"
#include "db/db_rows.h"
#include "model/document.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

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
