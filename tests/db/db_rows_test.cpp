// The forms of a location row and their comparison: the values a row reads back as, which
// must be the script's, and the comparisons that decide whether a push writes a row and
// whether the table reads back what it wrote.

#include "db/db_rows.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zmap_test;
using test_support::blank_map;

namespace {

// A 10 x 10 map whose cells (3..5, 5..7) are numbered 1..9 in row order, tile 45, so that the
// location of the middle one, ID 5, has eight different neighbours; its description "x".
std::unique_ptr<MapDocument> numbered_map() {
    auto map = blank_map(10, 10);
    int32_t id = 1;
    for (int row = 5; row <= 7; ++row) {
        for (int col = 3; col <= 5; ++col) {
            cell(*map, col, row) = make_cell(id++, 45, 1);
        }
    }
    desc(*map, 4, 6).assign("x");
    return map;
}

const std::vector<std::string> kNames = {"id",    "description", "nw",   "n",        "ne",
                                         "w",     "e",           "sw",   "s",        "se",
                                         "image", "number",      "flag", "passable", "text"};

} // namespace

// A row reads back with the values of its line in the script, each in its column: the named
// columns and the kinds of kLocationColumns pick the same values.
TEST(DbRows, ARowReadsBackAsTheValuesOfItsScriptLine) {
    const auto map = numbered_map();
    const std::string script = sql_script(*map);
    const std::string line =
        "(5, 'x', 1, 2, 3, 4, 6, 7, 8, 9, 'images/land/45.png', 0, 'n', 'y','');";
    ASSERT_NE(script.find(line), std::string::npos) << script;
    const LocationRow location = location_row(*map, 4, 6);
    const TableRow expected = {
        "5", "x", "1", "2", "3", "4", "6", "7", "8", "9", "images/land/45.png", "0", "n", "y", ""};
    EXPECT_EQ(table_row(location), expected);
    const RowText text(location);
    for (int k = 0; k < kTableColumns; ++k) {
        SCOPED_TRACE("column " + std::to_string(k));
        EXPECT_EQ(text[k], expected[k]);
        if (is_text_column(k)) {
            EXPECT_EQ(text_value(location, k), expected[k]);
        } else {
            EXPECT_EQ(std::to_string(number_value(location, k)), expected[k]);
        }
    }
}

TEST(DbRows, ARowReadEqualsOnlyTheSameValuesNoneNull) {
    const auto map = numbered_map();
    const LocationRow location = location_row(*map, 4, 6);
    const TableRow row = table_row(location);
    const DbRow same(row.begin(), row.end());
    DbRow other_value = same;
    other_value[kDescriptionColumn] = "y";
    DbRow null_text = same;
    null_text[kFixedTextColumn].reset();
    DbRow wider = same;
    wider.push_back("extra");
    DbRow shorter = same;
    shorter.pop_back();
    const struct {
        const char* name;
        const DbRow& read;
        bool equal;
    } cases[] = {{"the same", same, true},
                 {"another description", other_value, false},
                 {"a NULL where the row holds an empty text", null_text, false},
                 {"one value more", wider, false},
                 {"one value less", shorter, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(same_row(c.read, row), c.equal);
        EXPECT_EQ(same_row(RowViews(c.read).view(), location), c.equal);
    }
    EXPECT_EQ(as_table_row(null_text)[kFixedTextColumn], "NULL");
}

TEST(DbRows, AReadBackFaultNamesTheFirstLocationAndColumnThatDiffer) {
    const auto map = numbered_map();
    const std::vector<TableRow> rows = {table_row(location_row(*map, 3, 5)),
                                        table_row(location_row(*map, 4, 6))};
    std::vector<DbRow> table;
    for (const TableRow& row : rows) {
        table.emplace_back(row.begin(), row.end());
    }
    EXPECT_EQ(read_back_fault(table, rows, kNames), std::nullopt);

    std::vector<DbRow> changed = table;
    changed[1][kDescriptionColumn] = "a \"b\"";
    changed[1][kImageColumn] = "images/land/1.png";
    EXPECT_EQ(read_back_fault(changed, rows, kNames),
              "the table does not read back what was written: column 2 (`description`) of "
              "location 5 reads \"a \\\"b\\\"\" instead of \"x\"");
    std::vector<DbRow> other_id = table;
    other_id[0][kIdColumn] = "12";
    EXPECT_EQ(read_back_fault(other_id, rows, kNames), "location 1 is not in the table");
    EXPECT_EQ(read_back_fault({table[0]}, rows, kNames),
              "the table reads back 1 rows where 2 were meant");
    EXPECT_EQ(read_back_fault({table[0], table[0]}, rows, kNames),
              "the table reads back 2 rows where 2 were meant");
}
