#pragma once
// "zmap db push" and "zmap db diff": the command line of the database commands. run_db lives in
// zmap-db, the one program that links MariaDB Connector/C; the rest is zmap's.

#include "zmap/cli_args.h"
#include "zmap/db_connection.h"

#include <iosfwd>
#include <string>
#include <vector>

extern const char kDbHelp[];

// Every option of "zmap db": the connection's, the TLS ones and --dry-run.
std::vector<CommandOption> db_command_options();

// Refuses a password given as an argument value (--password=X, -pX) without ever showing it:
// every user of the machine can read a process's arguments.
void refuse_password_values(const std::vector<std::string>& words);

// The connection as the command line gives it. Throws std::invalid_argument for a bad port.
DbOptions db_options(const ParsedArgs& args);

// "push": 0 done, 2 an error (thrown); "diff" and "push --dry-run": 0 nothing would change,
// 1 something would. Notes (a commit found after a lost connection) go to `err`.
int run_db(std::ostream& out, std::ostream& err, const ParsedArgs& args);
