#include "zmap/db_commands.h"

#include <stdexcept>

namespace {

constexpr const char* kConnectValues[] = {"defaults-file", "host", "port",
                                          "socket",        "user", "database"};

} // namespace

const char kDbHelp[] =
    "Usage: zmap db push MAP [--dry-run] [CONNECTION]\n"
    "       zmap db diff MAP [CONNECTION]\n"
    "\n"
    "push replaces the rows of the table `zandrel_locations` with the locations of MAP, in one\n"
    "transaction: readers see the old world until the commit and the new one after it. The\n"
    "values are those of the SQL location script, byte for byte. Before writing anything it\n"
    "refuses a map with duplicate location IDs, a table whose engine has no transactions and\n"
    "a table without 15 columns that take the script's values in order. It deletes the old\n"
    "rows, inserts the new ones, reads the table back and compares it with what it meant to\n"
    "write, and only then commits; on any error the table stays as it was. It prints how many\n"
    "locations were added, changed, removed and left as they were; when nothing would change\n"
    "it writes nothing. --dry-run, and diff, print what push would change, location by\n"
    "location, without writing: exit status 0 when nothing would change, 1 when something\n"
    "would, 2 on an error. push exits with 0 when done, 2 on an error. The table's CREATE\n"
    "TABLE statement comes with the package: /usr/share/doc/mapeditor/zandrel_locations.sql.\n"
    "\n"
    "The connection reads the option files as MariaDB Connector/C does for every client:\n"
    "the groups [client], [client-server], [client-mariadb] and [zmap] of each of\n"
    "/etc/my.cnf, /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf (or $MYSQL_HOME/my.cnf when\n"
    "MARIADB_HOME is not set) and ~/.my.cnf that exists, in this order, a later setting\n"
    "winning; or only --defaults-file. Then come the options given here, which win:\n"
    "  --defaults-file=FILE   read only this option file\n"
    "  --host=HOST  --port=PORT  --socket=PATH  --user=USER  --database=NAME\n"
    "  -p, --password         ask for the password on the terminal, without echo; a password\n"
    "                         is never taken on the command line (option files may hold it)\n"
    "  --ssl                  insist on TLS\n"
    "  --ssl-ca=FILE  --ssl-capath=DIR  --ssl-cert=FILE  --ssl-key=FILE  --ssl-cipher=LIST\n"
    "  --ssl-crl=FILE  --ssl-crlpath=DIR  --tls-version=LIST  --ssl-verify-server-cert\n"
    "Every option with a value also takes it as the next word: --host HOST.\n";

std::vector<CommandOption> db_command_options() {
    std::vector<CommandOption> options = {{"--dry-run", false},
                                          {"-p", false},
                                          {"--password", false},
                                          {"--ssl", false},
                                          {"--ssl-verify-server-cert", false}};
    for (const char* name : kConnectValues) {
        options.push_back({std::string("--") + name, true});
    }
    for (const char* name : kDbTlsValues) {
        options.push_back({std::string("--") + name, true});
    }
    return options;
}

void refuse_password_values(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "--") {
            return;
        }
        if (word.starts_with("--password=") || (word.starts_with("-p") && word.size() > 2)) {
            throw std::invalid_argument(
                "a password is never taken from the command line, where every user of the "
                "machine can read it: give -p alone to be asked for it, or put it in an option "
                "file");
        }
    }
}
