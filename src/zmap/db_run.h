#pragma once
// The runner of "zmap db push" and "zmap db diff", the part of the database commands that
// needs MariaDB Connector/C: zmap-db hands it to zmap_main (Backends).

#include "db/db_connection.h"
#include "zmap/cli_args.h"

#include <iosfwd>

// The connection as the command line gives it. Throws std::invalid_argument for a bad port.
DbOptions db_options(const ParsedArgs& args);

// "push": 0 done, 2 an error (thrown); "diff" and "push --dry-run": 0 nothing would change,
// 1 something would. Notes (a commit found after a lost connection) go to `err`.
int run_db(std::ostream& out, std::ostream& err, const ParsedArgs& args);
