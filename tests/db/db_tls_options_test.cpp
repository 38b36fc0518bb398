// The TLS settings of option files as zmap reads them itself: every form of MariaDB's
// option-file syntax that the mariadb client takes, in every group zmap reads.

#include "db/db_tls_options.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zmap_test;

namespace {

// "required wanted name=value name=value ..." of a request, for one comparison.
std::string shown(const TlsRequest& request) {
    // Both flags keep their place in the text, with "-" for one that is not set, so an empty
    // request reads "- -" and "required -" cannot be mistaken for "- wanted".
    std::string text =
        std::string(request.required ? "required" : "-") + (request.wanted ? " wanted" : " -");
    // The settings follow in their stored order and repeats are kept, so a comparison of the text
    // also checks the order of reading and that an earlier value of the same switch is not
    // dropped.
    for (const auto& [name, value] : request.settings) {
        text += " " + name + "=" + value;
    }
    return text;
}

} // namespace

TEST(DbTlsOptions, EveryFormOfASettingIsReadAsTheClientTakesIt) {
    TempDir dir;
    const struct {
        const char* lines;
        // The text shown() must give. Names are expected in lower case with dashes and without
        // their loose, enable, skip or disable prefix, switches as 1 or 0. For a repeated switch
        // the last value decides: on and then off is no longer "required". A setting such as
        // ssl-ca does require TLS by itself, so a later ssl=0 leaves "required" standing.
        const char* read;
    } cases[] = {
        {"", "- -"},
        {"user=root\nhost=db\n", "- -"},
        {"ssl-verify-server-cert\n", "required - ssl-verify-server-cert=1"},
        {"ssl-verify-server-cert=1\n", "required - ssl-verify-server-cert=1"},
        {"ssl-verify-server-cert=on\n", "required - ssl-verify-server-cert=1"},
        {"ssl-verify-server-cert = TRUE\n", "required - ssl-verify-server-cert=1"},
        {"ssl-verify-server-cert=tRuE # the game's rule\n", "required - ssl-verify-server-cert=1"},
        {"ssl-verify-server-cert=\"On\"\n", "required - ssl-verify-server-cert=1"},
        {"SSL_VERIFY_SERVER_CERT\n", "required - ssl-verify-server-cert=1"},
        {"loose-ssl-verify-server-cert\n", "required - ssl-verify-server-cert=1"},
        {"loose_ssl_verify_server_cert=ON\n", "required - ssl-verify-server-cert=1"},
        {"enable-ssl-verify-server-cert\n", "required - ssl-verify-server-cert=1"},
        {"ssl-verify-server-cert=0\n", "- - ssl-verify-server-cert=0"},
        {"ssl-verify-server-cert=off\n", "- - ssl-verify-server-cert=0"},
        {"ssl-verify-server-cert=FALSE\n", "- - ssl-verify-server-cert=0"},
        {"skip-ssl-verify-server-cert\n", "- - ssl-verify-server-cert=0"},
        {"disable_ssl_verify_server_cert\n", "- - ssl-verify-server-cert=0"},
        {"ssl-verify-server-cert\nssl-verify-server-cert=0\n", "- - ssl-verify-server-cert=1 "
                                                               "ssl-verify-server-cert=0"},
        {"ssl-enforce\n", "required - ssl-enforce=1"},
        {"ssl_enforce=true\n", "required - ssl-enforce=1"},
        {"loose-ssl-enforce=1\n", "required - ssl-enforce=1"},
        {"ssl-enforce=Off\n", "- - ssl-enforce=0"},
        {"ssl\n", "- wanted ssl=1"},
        {"ssl=1\n", "- wanted ssl=1"},
        {"SSL=on\n", "- wanted ssl=1"},
        {"ssl=0\n", "- - ssl=0"},
        {"skip-ssl\n", "- - ssl=0"},
        {"ssl-ca=/etc/ca.pem\n", "required - ssl-ca=/etc/ca.pem"},
        {"loose_ssl_ca = \"/etc/my ca.pem\"  # quoted\n", "required - ssl-ca=/etc/my ca.pem"},
        {"ssl-capath=/etc/certs\n", "required - ssl-capath=/etc/certs"},
        {"ssl-cert=/c.pem\nssl-key=/k.pem\n", "required - ssl-cert=/c.pem ssl-key=/k.pem"},
        {"ssl-cipher=AES128-SHA\n", "required - ssl-cipher=AES128-SHA"},
        {"ssl-crl=/crl.pem\n", "required - ssl-crl=/crl.pem"},
        {"ssl_crlpath=/crls\n", "required - ssl-crlpath=/crls"},
        {"tls-version=TLSv1.2\n", "required - tls-version=TLSv1.2"},
        {"loose_tls_version=TLSv1.2,TLSv1.3\n", "required - tls-version=TLSv1.2,TLSv1.3"},
        {"ssl-passphrase=secret\n", "required -"}, // the connector reads it itself
        {"ssl-ca=/etc/ca.pem\nssl=0\n", "required - ssl-ca=/etc/ca.pem ssl=0"},
    };
    // "CLIENT" differs from "client" only in its case, so group names have to match without regard
    // to it.
    for (const char* group : {"client", "client-server", "client-mariadb", "zmap", "CLIENT"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(group) + ": " + c.lines);
            // The groups around the tested one hold TLS settings too, which must not show up:
            // reading [mysqld] would add ssl-ca=/server.pem to the result, and running on into
            // [mysql] would add ssl-verify-server-cert=1. Every case that is not empty ends in a
            // newline, so that "[mysql]" starts a line of its own.
            write_file(dir.path() + "/my.cnf", "# a comment\n[mysqld]\nssl-ca=/server.pem\n[" +
                                                   std::string(group) + "]\n" + c.lines +
                                                   "[mysql]\nssl-verify-server-cert\n");
            EXPECT_EQ(shown(tls_in_option_files({dir.path() + "/my.cnf"})), c.read);
        }
    }
}

TEST(DbTlsOptions, IncludedFilesAreReadWhereTheyAreNamedAndEveryFileInTurn) {
    TempDir dir;
    write_file(dir.path() + "/first.cnf", "[client]\nssl-verify-server-cert=0\n");
    std::filesystem::create_directory(dir.path() + "/conf.d");
    write_file(dir.path() + "/conf.d/my.cnf", "[client]\nssl-ca=/from-dir.pem\n");
    // Of the included directory only my.cnf may count. If this file were read as well, its
    // ssl-cert would appear in the expected text.
    write_file(dir.path() + "/conf.d/other.cnf", "[client]\nssl-cert=/never-read.pem\n");
    // The switch stands before both includes, so its value 1 must come first, then the 0 of
    // first.cnf, then the ssl-ca of conf.d. The included files open a [client] group of their own
    // inside this file's [zmap].
    write_file(dir.path() + "/main.cnf", "[zmap]\nssl-verify-server-cert\n!include " + dir.path() +
                                             "/first.cnf\n!includedir " + dir.path() + "/conf.d\n");
    write_file(dir.path() + "/last.cnf", "[client]\ntls-version=TLSv1.3\n");
    // none.cnf was never written: a file that does not exist is passed over and last.cnf is still
    // read. The result is "required" although the switch ends as 0, because ssl-ca and tls-version
    // each ask for TLS.
    EXPECT_EQ(shown(tls_in_option_files(
                  {dir.path() + "/main.cnf", dir.path() + "/none.cnf", dir.path() + "/last.cnf"})),
              "required - ssl-verify-server-cert=1 ssl-verify-server-cert=0 "
              "ssl-ca=/from-dir.pem tls-version=TLSv1.3");
}

TEST(DbTlsOptions, ASwitchOfAnotherValueOrASettingWithoutOneIsRefusedNamingTheLine) {
    TempDir dir;
    const struct {
        const char* lines;
        // Only the beginning of the message after the file name, so a case may stop as soon as its
        // text tells the errors apart. The line is quoted as written, but a setting is named
        // without its prefix: loose-tls-version is reported as 'tls-version'.
        const char* message;
    } cases[] = {
        {"ssl-verify-server-cert=yes\n",
         "line 3 (ssl-verify-server-cert=yes): a switch is on without a value or with 1, on or "
         "true, off with 0, off or false; the mariadb client would take this one as off"},
        {"ssl-enforce=2\n", "line 3 (ssl-enforce=2): a switch is on"},
        {"ssl-verify-server-cert=\n", "line 3 (ssl-verify-server-cert=): a switch is on"},
        {"skip-ssl=1\n", "line 3 (skip-ssl=1): a switch turned off takes no value"},
        {"ssl-ca\n", "line 3 (ssl-ca): the setting 'ssl-ca' needs a value"},
        {"loose-tls-version\n", "line 3 (loose-tls-version): the setting 'tls-version' needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string file = dir.path() + "/my.cnf";
        write_file(file, "\n[client]\n" + std::string(c.lines));
        try {
            tls_in_option_files({file});
            ADD_FAILURE() << "not refused";
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for a prefix. An exception of another type is not caught here and fails the
            // test through the framework.
            EXPECT_EQ(std::string(e.what()).rfind("option file " + file + ", " + c.message, 0), 0)
                << e.what();
        }
    }
}
