// The parts of the database push that need no server: the plan of a push against the rows a
// table holds and its lines.

#include "db/db_plan.h"
#include "db/db_push.h"
#include "db/db_table.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace zmap_test;

namespace {

// The row of a one-location map whose cell (1, 1) has `id` and `description`, tile 1. The
// maps are kept: a row views its map's bytes.
LocationRow row_of(int id, const std::string& description) {
    // Each map sits behind its own unique_ptr, so the vector may grow without moving a map that an
    // earlier row still views. Tests can therefore hold several rows at once.
    static std::vector<std::unique_ptr<MapDocument>> maps;
    auto& map = maps.emplace_back(std::make_unique<MapDocument>());
    map->map_width = map->map_height = 10;
    cell(*map, 1, 1) = make_cell(id, 1, 1);
    desc(*map, 1, 1).assign(description);
    return location_row(*map, 1, 1);
}

// Every column of the result holds a value; a test that needs a NULL resets that column
// afterwards.
DbRow db_row(const LocationRow& row) {
    const TableRow values = table_row(row);
    return DbRow(values.begin(), values.end());
}

// In column order, since a change names its column by position: a difference in the second value
// is shown as `description`.
const std::vector<std::string> kNames = {"id",    "description", "nw",   "n",        "ne",
                                         "w",     "e",           "sw",   "s",        "se",
                                         "image", "number",      "flag", "passable", "text"};

} // namespace

// By ID, 3 is only pushed, 2 differs, 9 is only in the table and 1 is the same on both sides. The
// changes come in the order of the pushed rows, 3 before 2, with the removal last.
TEST(DbPlan, AddedChangedRemovedAndLeftByIdInTheScriptsOrder) {
    const std::vector<DbRow> table = {db_row(row_of(1, "same")), db_row(row_of(2, "old")),
                                      db_row(row_of(9, "gone"))};
    const std::vector<LocationRow> rows = {row_of(3, "new"), row_of(2, "n\"ew"), row_of(1, "same")};
    const TablePlan plan = plan_push(table, rows);
    EXPECT_EQ(plan_summary(plan), "1 added, 1 changed, 1 removed, 1 left as they were");
    ASSERT_EQ(plan.changes.size(), 3u);
    // An added row is shown with all its values, numbers bare and texts quoted. The eight zeros
    // are its neighbours, as no other cell of its map is set.
    EXPECT_EQ(change_line(plan.changes[0], kNames),
              "added 3: 3 \"new\" 0 0 0 0 0 0 0 0 \"images/land/1.png\" 0 \"n\" \"y\" \"\"");
    // A changed row shows only the columns that differ, and a double quote within a value is
    // escaped.
    EXPECT_EQ(change_line(plan.changes[1], kNames),
              "changed 2: description \"old\" -> \"n\\\"ew\"");
    EXPECT_EQ(change_line(plan.changes[2], kNames),
              "removed 9: 9 \"gone\" 0 0 0 0 0 0 0 0 \"images/land/1.png\" 0 \"n\" \"y\" \"\"");
}

// The two table rows with ID 1 equal the pushed one, yet together they count as one change,
// because one pushed row cannot stand for both. The row without an ID matches nothing pushed and
// is removed.
TEST(DbPlan, RowsSharingAnIdOrWithoutOneAreNeverLeftAsTheyWere) {
    DbRow no_id = db_row(row_of(4, "x"));
    no_id[0].reset();
    const std::vector<DbRow> table = {db_row(row_of(1, "a")), db_row(row_of(1, "a")), no_id};
    const TablePlan plan = plan_push(table, {row_of(1, "a")});
    EXPECT_EQ(plan_summary(plan), "0 added, 1 changed, 1 removed, 0 left as they were");
    EXPECT_EQ(plan.changes.back().id, "NULL");
    EXPECT_TRUE(plan_push({}, {}).changes.empty());
}

TEST(DbForeignKeys, TheDeleteRuleIsReadFromTheReferringTablesDefinition) {
    // The first constraint's name holds a doubled backtick, which stands for one, and the words of
    // a delete rule. Its real rule, SET NULL, follows the name and is itself followed by an ON
    // UPDATE rule that must not be taken for it.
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
    // A name must match whole: `odd` only begins a constraint's name, so it gives an empty rule
    // just as `missing` does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(delete_rule_in_definition(definition, c.name), c.rule);
    }
}

TEST(DbForeignKeys, AKeyWhoseRuleCouldNotBeReadNeedsConsentAsACascadeDoes) {
    TablePlan plan;
    plan.changes.push_back({TableChange::Kind::removed, "12", {}, {}});
    plan.removed = 1;
    // The empty fourth value is the delete rule that could not be read; the messages below show it
    // as unknown.
    plan.references.push_back({"12", "`game`.`players`", "`loc`", "", 3});
    PushRequest request;
    // With removals allowed, the refusal can come only from the reference.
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
    // The same plan passes once this consent is given too.
    request.allow_cascade = true;
    EXPECT_NO_THROW(refuse_without_consent(plan, request));
}
