#pragma once
// What a push does when the connection is lost while COMMIT is in flight and its outcome is
// unknown: it ends the old session for good, reads the table back and decides whether it holds
// the old rows or the new ones.

#include "db/db_connection.h"
#include "db/db_plan.h"
#include "db/db_rows.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// Connector failures and the server's own ending of the session: COMMIT may or may not have
// been carried out. A failure the server reports otherwise has rolled it back.
bool commit_outcome_unknown(unsigned error);

// The rows the table held when the plan read it: those left as they were, and the old rows of
// the changed and the removed ones. `rows` are the rows pushed, in their order.
std::vector<TableRow> rows_before(const TablePlan& plan, const std::vector<TableRow>& rows);

enum class CommitOutcome { committed, not_committed, unknown };

// What the table read after the session ended tells: it holds exactly the new rows (the push
// was committed), exactly the old ones (it was not), or neither.
CommitOutcome commit_outcome(const std::vector<DbRow>& read, const std::vector<TableRow>& old_rows,
                             const std::vector<TableRow>& new_rows,
                             const std::vector<std::string>& names);

// After a COMMIT whose answer was lost (`lost`, the connector's message, on the connection of
// `session`): a new connection from `reconnect` ends the old session and waits until it has
// left the process list, so that its transaction is either committed or rolled back for good,
// then reads the table through `select`, the push's rows in the order of their IDs. Returns
// normally, with a note on `note`, when it holds the new rows; throws std::runtime_error
// otherwise.
void settle_lost_commit(const std::function<std::unique_ptr<DbConnection>()>& reconnect,
                        const std::string& session, const std::string& lost,
                        const std::vector<TableRow>& old_rows,
                        const std::vector<TableRow>& new_rows,
                        const std::vector<std::string>& names, const std::string& select,
                        std::ostream& note);
