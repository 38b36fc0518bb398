// The command line of "zmap db" in-process: what it refuses before any connection is tried.

#include "zmap/commands.h"
#include "zmap/db_commands.h"
#include "zmap/db_run.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using test_support::TempDir;
using test_support::write_file;

TEST(DbCommand, PasswordValuesAreRefusedWithoutShowingThem) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"push", "a.map", "--password=s3cret"},
          {"diff", "a.map", "-ps3cret"},
          {"push", "-ps3cret", "--", "a.map"}}) {
        std::ostringstream out, err;
        // zmap_main expects the command name as the first word, so it is put before the words of
        // each case.
        std::vector<std::string> args = {"db"};
        args.insert(args.end(), words.begin(), words.end());
        EXPECT_EQ(zmap_main(args, nullptr, out, err), 2);
        EXPECT_NE(err.str().find("a password is never taken from the command line"),
                  std::string::npos)
            << err.str();
        // The refusal must not repeat the offending word, or the password would end up in
        // terminals and logs.
        EXPECT_EQ(err.str().find("s3cret"), std::string::npos);
        EXPECT_EQ(out.str(), "");
    }
    // A bare "-p" or "--password" carries no value and passes. After "--" the word "-pfile.map" is
    // a positional argument, although it has the shape of a joined password.
    EXPECT_NO_THROW(refuse_password_values({"-p", "--password", "--", "-pfile.map"}));
}

TEST(DbCommand, CommandLineErrorsComeBeforeAnyConnection) {
    TempDir dir;
    write_file(dir / "a.map", "short");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"db", "load", "a.map"}, "unknown db command 'load': choose push or diff"},
        {{"db", "diff", dir / "a.map", "--dry-run"},
         "option '--dry-run' belongs to 'zmap db push'"},
        {{"db", "diff", dir / "a.map", "--allow-removals"},
         "option '--allow-removals' belongs to 'zmap db push'"},
        {{"db", "diff", dir / "a.map", "--allow-cascade"},
         "option '--allow-cascade' belongs to 'zmap db push'"},
        {{"db", "push", dir / "a.map"},
         dir / "a.map" + ": Stream read error (5 bytes; a map file has 650,041)"},
        {{"db", "push", "a.map", "--port"}, "option '--port' needs a value (see 'zmap db --help')"},
        {{"db", "push"}, "'db' takes 2 arguments, not 1 (see 'zmap db --help')"},
    };
    Backends backends;
    backends.db = run_db;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::ostringstream out, err;
        EXPECT_EQ(zmap_main(c.args, backends, out, err), 2);
        EXPECT_EQ(err.str(), "zmap: " + c.error + "\n");
    }
}
