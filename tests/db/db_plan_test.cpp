// The parts of the database push that need no server: the plan of a push against the rows a
// table holds, its lines, a failed connection and the option-file lines as the connector reads
// them.

#include "db/db_connection.h"
#include "db/db_push.h"
#include "db/db_table.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <mysql.h>

#include <memory>
#include <sstream>

using namespace zmap_test;

namespace {

// The row of a one-location map whose cell (1, 1) has `id` and `description`, tile 1. The
// maps are kept: a row views its map's bytes.
LocationRow row_of(int id, const std::string& description) {
    static std::vector<std::unique_ptr<MapDocument>> maps;
    auto& map = maps.emplace_back(std::make_unique<MapDocument>());
    map->map_width = map->map_height = 10;
    cell(*map, 1, 1) = make_cell(id, 1, 1);
    desc(*map, 1, 1).assign(description);
    return location_row(*map, 1, 1);
}

DbRow db_row(const LocationRow& row) {
    const TableRow values = table_row(row);
    return DbRow(values.begin(), values.end());
}

// The value of ssl-ca that MariaDB Connector/C reads from an option file holding `line` in
// group [zmap], or nothing when it reads none. Options are read at the start of a connection,
// which fails here at once, and kept with CLIENT_REMEMBER_OPTIONS.
std::optional<std::string> ssl_ca_read_back(const std::string& dir, const std::string& line) {
    write_file(dir + "/read.cnf", "[zmap]\n" + line);
    MYSQL* mysql = mysql_init(nullptr);
    mysql_optionsv(mysql, MYSQL_READ_DEFAULT_FILE, (dir + "/read.cnf").c_str());
    mysql_optionsv(mysql, MYSQL_READ_DEFAULT_GROUP, "zmap");
    mysql_real_connect(mysql, nullptr, "nobody", nullptr, nullptr, 0,
                       (dir + "/no-server.sock").c_str(), CLIENT_REMEMBER_OPTIONS);
    const char* value = nullptr;
    mysql_get_optionv(mysql, MYSQL_OPT_SSL_CA, &value);
    std::optional<std::string> read;
    if (value != nullptr) {
        read = value;
    }
    mysql_close(mysql);
    return read;
}

const std::vector<std::string> kNames = {"id",    "description", "nw",   "n",        "ne",
                                         "w",     "e",           "sw",   "s",        "se",
                                         "image", "number",      "flag", "passable", "text"};

} // namespace

TEST(DbPlan, AddedChangedRemovedAndLeftByIdInTheScriptsOrder) {
    const std::vector<DbRow> table = {db_row(row_of(1, "same")), db_row(row_of(2, "old")),
                                      db_row(row_of(9, "gone"))};
    const std::vector<LocationRow> rows = {row_of(3, "new"), row_of(2, "n\"ew"), row_of(1, "same")};
    const TablePlan plan = plan_push(table, rows);
    EXPECT_EQ(plan_summary(plan), "1 added, 1 changed, 1 removed, 1 left as they were");
    ASSERT_EQ(plan.changes.size(), 3u);
    EXPECT_EQ(change_line(plan.changes[0], kNames),
              "added 3: 3 \"new\" 0 0 0 0 0 0 0 0 \"images/land/1.png\" 0 \"n\" \"y\" \"\"");
    EXPECT_EQ(change_line(plan.changes[1], kNames),
              "changed 2: description \"old\" -> \"n\\\"ew\"");
    EXPECT_EQ(change_line(plan.changes[2], kNames),
              "removed 9: 9 \"gone\" 0 0 0 0 0 0 0 0 \"images/land/1.png\" 0 \"n\" \"y\" \"\"");
}

TEST(DbPlan, RowsSharingAnIdOrWithoutOneAreNeverLeftAsTheyWere) {
    DbRow no_id = db_row(row_of(4, "x"));
    no_id[0].reset();
    const std::vector<DbRow> table = {db_row(row_of(1, "a")), db_row(row_of(1, "a")), no_id};
    const TablePlan plan = plan_push(table, {row_of(1, "a")});
    EXPECT_EQ(plan_summary(plan), "0 added, 1 changed, 1 removed, 0 left as they were");
    EXPECT_EQ(plan.changes.back().id, "NULL");
    EXPECT_TRUE(plan_push({}, {}).changes.empty());
}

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

TEST(DbConnection, OptionFileLinesCarryEveryByteOfAValueToTheConnector) {
    TempDir dir;
    const std::string longest(4085, 'a'); // "ssl-ca=" and two quotes make 4094 bytes
    const std::string cases[] = {
        "/certs/plain.pem",
        "C:\\certs\\ca.pem",
        "ends in a backslash\\",
        "\\\\two at the start",
        "a \"quoted\" name",
        "\"",
        "ends in a quote\"",
        "'single' and ends in one'",
        "\\\"",
        "\\n \\t \\s \\x are no escapes here",
        "line\nbreak, carriage\rreturn, tab\tand\r\n",
        "  blanks around  ",
        "# not a comment ; = [zmap]",
        "\x01\x7f\xc0\xff",
        longest,
        std::string(2042, '\\') + 'a',
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value.substr(0, 60));
        EXPECT_EQ(ssl_ca_read_back(dir.path(), option_file_line("ssl-ca", value)), value);
    }
    // What the limit keeps off: a longer line is cut, and its rest read as a line of its own.
    EXPECT_NE(ssl_ca_read_back(dir.path(), "ssl-ca=\"" + longest + "aa\"\n"), longest + "aa");
    for (const std::string& value : {longest + "a", std::string(2043, '\\'),
                                     std::string(2000, 'a') + std::string(1043, '"')}) {
        EXPECT_EQ(test_support::error_text<std::invalid_argument>(
                      [&] { option_file_line("ssl-ca", value); }),
                  "the value of option '--ssl-ca' is too long for the connector's option file: "
                  "4085 bytes at most, each backslash, double quote and line break counting "
                  "twice");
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

TEST(DbForeignKeys, TheDeleteRuleIsReadFromTheReferringTablesDefinition) {
    const std::string definition =
        "CREATE TABLE `items` (\n  `n` int(11) NOT NULL,\n  `place` int(11) DEFAULT NULL,\n"
        "  `from` int(11) DEFAULT NULL,\n  `to` int(11) DEFAULT NULL,\n"
        "  `at` int(11) DEFAULT NULL,\n  PRIMARY KEY (`n`),\n"
        "  CONSTRAINT `odd``name ON DELETE CASCADE` FOREIGN KEY (`place`) REFERENCES "
        "`zandrel_locations` (`id`) ON DELETE SET NULL ON UPDATE CASCADE,\n"
        "  CONSTRAINT `plain` FOREIGN KEY (`from`) REFERENCES `zandrel_locations` (`id`),\n"
        "  CONSTRAINT `gone` FOREIGN KEY (`to`) REFERENCES `zandrel_locations` (`id`) ON DELETE "
        "CASCADE,\n"
        "  CONSTRAINT `held` FOREIGN KEY (`at`) REFERENCES `zandrel_locations` (`id`) ON DELETE "
        "NO ACTION\n) ENGINE=InnoDB";
    const struct {
        const char* name;
        const char* rule;
    } cases[] = {{"odd`name ON DELETE CASCADE", "SET NULL"},
                 {"plain", "RESTRICT"}, // the server leaves the default out
                 {"gone", "CASCADE"},
                 {"held", "NO ACTION"},
                 {"missing", ""},
                 {"odd", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(delete_rule_in_definition(definition, c.name), c.rule);
    }
}

TEST(DbForeignKeys, AKeyWhoseRuleCouldNotBeReadNeedsConsentAsACascadeDoes) {
    TablePlan plan;
    plan.changes.push_back({TableChange::Kind::removed, "12", {}, {}});
    plan.removed = 1;
    plan.references.push_back({"12", "`game`.`players`", "`loc`", "", 3});
    PushRequest request;
    request.allow_removals = true;
    try {
        refuse_without_consent(plan, request);
        FAIL() << "a removal through a key of unknown rule went through without consent";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "push would remove locations that rows of other tables refer to through keys "
                  "whose ON DELETE rule could not be read (the user may see neither the "
                  "constraint nor the table's definition), so the server may delete or change "
                  "them: 3 rows of `game`.`players` (`loc`, ON DELETE rule unknown); give "
                  "--allow-cascade to allow it; nothing was written");
    }
    EXPECT_EQ(reference_line(plan.references[0]),
              "  referred to by 3 rows of `game`.`players` (`loc`): ON DELETE rule unknown (it "
              "could not be read) may delete or change them");
    request.allow_cascade = true;
    EXPECT_NO_THROW(refuse_without_consent(plan, request));
}
