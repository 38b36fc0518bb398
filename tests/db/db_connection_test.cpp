// The database connection where no server is needed: a failed connection and the option files
// it cannot include together with TLS settings. The connection to a real server is proven by
// the MariaDB tests (db_push_test.sh, db_live_test.sh).

#include "db/db_connection.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zmap_test;

TEST(DbConnection, AFailedConnectionThrowsTheConnectorsMessageAndClosesItsHandle) {
    // The handle is closed on this path too; the sanitizer build would find it left open.
    TempDir dir;
    write_file(dir / "only.cnf", "[client]\n");
    DbOptions options;
    options.defaults_file = dir / "only.cnf";
    options.socket = dir / "no-server.sock";
    for (const bool with_tls : {false, true}) {
        SCOPED_TRACE(with_tls);
        if (with_tls) {
            options.tls = {{"ssl-ca", dir / "ca.pem"}};
        }
        const std::string error =
            test_support::error_text([&] { DbConnection db(options, nullptr); });
        EXPECT_NE(
            error.find("Can't connect to local server through socket '" + dir / "no-server.sock'"),
            std::string::npos)
            << error;
    }
}

TEST(DbConnection, WithTlsOptionsAnOptionFileNameTheConnectorCannotIncludeIsRefused) {
    TempDir dir;
    DbOptions options;
    options.socket = dir / "no-server.sock";
    options.tls = {{"ssl-ca", dir / "ca.pem"}};
    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {dir / "ends in a blank.cnf ",
         "cannot read the option file \"" + dir / "ends in a blank.cnf " +
             "\" together with TLS settings (zmap gives them to the connector in an option file "
             "that includes it): its name ends in a blank"},
        {dir / "two\nlines.cnf",
         "cannot read the option file together with TLS settings (zmap gives them to the "
         "connector in an option file that includes it): its name holds a line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(c.file, "[client]\n");
        options.defaults_file = c.file;
        EXPECT_EQ(test_support::error_text<std::invalid_argument>(
                      [&] { DbConnection db(options, nullptr); }),
                  c.error);
    }
}
