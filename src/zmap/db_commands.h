#pragma once
// "zmap db push" and "zmap db diff": the command line of the database commands as every zmap
// program knows it. Running them (db_run.h) is zmap-db's, the one program that links MariaDB
// Connector/C.

#include "zmap/cli_args.h"

#include <string>
#include <vector>

extern const char kDbHelp[];

// The TLS options of the command line, each taking a value; each is also an option-file
// setting of the same name.
inline constexpr const char* kDbTlsValues[] = {"ssl-ca",      "ssl-capath", "ssl-cert",
                                               "ssl-key",     "ssl-cipher", "ssl-crl",
                                               "ssl-crlpath", "tls-version"};

// Every option of "zmap db": the connection's, the TLS ones and --dry-run.
std::vector<CommandOption> db_command_options();

// Refuses a password given as an argument value (--password=X, -pX) without ever showing it:
// every user of the machine can read a process's arguments.
void refuse_password_values(const std::vector<std::string>& words);
