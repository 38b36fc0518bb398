/*
 * Defines the part of the database commands that needs no connection: their help text, the table
 * of options a parser may accept, and the check that keeps passwords off the command line. The
 * option table is put together from the flags, the connection names listed here and the TLS names
 * in the header. Nothing here includes the connector or opens a connection, so a program that does
 * not link it can still show the help and know the options.
 */
#include "zmap/db_commands.h"

#include <stdexcept>

namespace {

// Connection options that take a value, stored without the leading dashes, which
// db_command_options puts in front. db_options in db_run.cpp reads each of them by its full name,
// so a name added here alone would be accepted on the command line and then have no effect.
constexpr const char* kConnectValues[] = {"defaults-file", "host", "port",
                                          "socket",        "user", "database"};

} // namespace

// This text is what users and scripts rely on for exit statuses, refusals and the order in which
// settings win. Much of it describes what happens behind push_maps and DbConnection, so a change
// there has to be checked against it, as does a change to the statuses run_db returns: 0, 1 for a
// dry run that found changes, and 2 on an error.
const char kDbHelp[] =
    "Usage: zmap db push MAP [--dry-run] [--allow-removals] [--allow-cascade]\n"
    "                    [CONNECTION]\n"
    "       zmap db diff MAP [CONNECTION]\n"
    "\n"
    "push makes the table `zandrel_locations` hold the locations of MAP, in one\n"
    "transaction: readers see the old world until the commit and the new one after\n"
    "it. It compares the table with the map by ID and writes only what differs: it\n"
    "deletes each removed location, updates each changed one in place and inserts\n"
    "each new one; a location left as it was is not written at all. The values are\n"
    "those of the SQL location script, byte for byte. Before writing anything it\n"
    "refuses a map with duplicate location IDs, a server without bulk operations\n"
    "(MariaDB before 10.2.7, MySQL), a view, a table whose engine has no\n"
    "transactions, a table without 15 columns that take the script's values in order,\n"
    "without a primary key on `id` or with another unique key, and a table that other\n"
    "tables refer to through columns other than `id`. It locks the rows it changes or\n"
    "removes, first without waiting (when a game transaction holds one, push rolls\n"
    "back, lets it end and tries again, for up to 10 s), and counts the rows of other\n"
    "tables that refer to the removed ones through the foreign keys the user can see\n"
    "(any right on a table shows its keys). Then it refuses, before writing:\n"
    "  - removals without --allow-removals (a map that lost its numbering must not\n"
    "    empty the world),\n"
    "  - a removal that a RESTRICT or NO ACTION key refuses, and\n"
    "  - a removal that makes the server delete (CASCADE) or change (SET NULL) rows\n"
    "    of other tables, or may do so (a key whose rule could not be read), without\n"
    "    the option --allow-cascade.\n"
    "It reads the table back and compares it with what it meant to write, and only\n"
    "then commits; on any error the table stays as it was. When the connection is\n"
    "lost while COMMIT is in flight, it connects again (asking again for a password\n"
    "typed at -p), ends the old session and reads the table: the push was committed\n"
    "(exit status 0, a note on standard error), was not (2), or the table's state is\n"
    "unknown (2: run zmap db diff). It prints how many locations were added, changed,\n"
    "removed and left as they were. --dry-run, and diff, print what push would\n"
    "change, location by location, and for each removed location the rows of other\n"
    "tables that refer to it, without writing and without locking anything (one\n"
    "consistent snapshot, read before anything is printed): exit status 0 when\n"
    "nothing would change, 1 when something would, 2 on an error. push exits with 0\n"
    "when done, 2 on an error. The table's CREATE TABLE statement comes with the\n"
    "package: /usr/share/doc/mapeditor/zandrel_locations.sql.\n"
    "  --allow-removals       let push remove locations that the map no longer has\n"
    "  --allow-cascade        let push remove locations whose removal deletes or\n"
    "                         changes rows of other tables (ON DELETE CASCADE, SET\n"
    "                         NULL)\n"
    "\n"
    "The connection reads the option files as MariaDB Connector/C does for every\n"
    "client: the groups [client], [client-server], [client-mariadb] and [zmap] of\n"
    "each of /etc/my.cnf, /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf (or\n"
    "$MYSQL_HOME/my.cnf when MARIADB_HOME is not set) and ~/.my.cnf that exists, in\n"
    "this order, a later setting winning; or only --defaults-file. Then come the\n"
    "options given here, which win:\n"
    "  --defaults-file=FILE   read only this option file\n"
    "  --host=HOST  --port=PORT  --socket=PATH  --user=USER  --database=NAME\n"
    "  -p, --password         ask for the password on the terminal, without echo; a\n"
    "                         password is never taken on the command line (option\n"
    "                         files may hold it, and the connector takes it from\n"
    "                         MYSQL_PWD)\n"
    "  --ssl                  insist on TLS\n"
    "  --ssl-ca=FILE  --ssl-capath=DIR  --ssl-cert=FILE  --ssl-key=FILE \n"
    "                 --ssl-cipher=LIST\n"
    "  --ssl-crl=FILE  --ssl-crlpath=DIR  --tls-version=LIST \n"
    "                  --ssl-verify-server-cert\n"
    "TLS settings in option files are read in every form the mariadb client takes (no\n"
    "value, 1/0, on/off, true/false, loose-, _ for -). When TLS is asked for (any of\n"
    "these options, or in an option file ssl-verify-server-cert or ssl-enforce on, or\n"
    "any of the settings with a value above), the connection uses TLS, and one\n"
    "without TLS is closed before any statement; this check comes after\n"
    "authentication, and only the server certificate's verification refuses before\n"
    "it. A connection over the Unix socket is held to the same rule. A bare ssl in an\n"
    "option file uses TLS where the server offers it, as the client does. Every\n"
    "option with a value also takes it as the next word: --host HOST.\n";

std::vector<CommandOption> db_command_options() {
    // The second member tells whether the option takes a value: false for these flags, true for
    // the names added below. -p and --password are two separate entries with one meaning, and
    // db_options treats either as a request to ask for the password.
    std::vector<CommandOption> options = {{"--dry-run", false},
                                          {"--allow-removals", false},
                                          {"--allow-cascade", false},
                                          {"-p", false},
                                          {"--password", false},
                                          {"--ssl", false},
                                          {"--ssl-verify-server-cert", false}};
    for (const char* name : kConnectValues) {
        options.push_back({std::string("--") + name, true});
    }
    // db_options walks the same array to hand the values on, so a TLS name added to kDbTlsValues
    // is both accepted here and passed to the connection without a further change.
    for (const char* name : kDbTlsValues) {
        options.push_back({std::string("--") + name, true});
    }
    return options;
}

// Works on the plain words and not on parsed options, so it knows nothing of which word is the
// value of another: a word of the refused form is refused wherever it stands before "--". It
// returns quietly when no word matches, and the message leaves the word itself out.
void refuse_password_values(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        // Words after "--" are operands and not options, so a map file named -plan.map can be
        // given there, while before "--" the same word would be taken for -p with a value.
        if (word == "--") {
            return;
        }
        // The size test lets a bare -p through and refuses -pX, which has three characters.
        // --password alone passes because it lacks the equals sign, while --password= is refused
        // even with nothing after it. --port=3306 is not caught, since its second character is a
        // dash and not a p.
        if (word.starts_with("--password=") || (word.starts_with("-p") && word.size() > 2)) {
            throw std::invalid_argument(
                "a password is never taken from the command line, where every user of the "
                "machine can read it: give -p alone to be asked for it, or put it in an option "
                "file");
        }
    }
}
