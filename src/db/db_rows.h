#pragma once
// A location row in the forms the push holds it: as the map gives it (LocationRow), as the
// text protocol gives it back (TableRow, RowText), as the connector hands one over (DbRowView),
// and the comparisons between them that decide what a push writes and whether the table reads
// back what it wrote.

#include "db/db_connection.h"
#include "files/sql_script.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kTableColumns = kLocationColumnCount;

// kLocationTable as the statements write it: quoted as a name, and as the string that
// information_schema compares with its TABLE_NAME columns. Neither holds anything from outside.
inline const std::string kTableSql = "`" + std::string(kLocationTable) + "`";
inline const std::string kTableNameValue = "'" + std::string(kLocationTable) + "'";

// A row of the table as the text protocol gives it back: numbers in decimal, texts as their
// Windows-1251 bytes. A location row in this form is what a push must read back.
using TableRow = std::array<std::string, kTableColumns>;
TableRow table_row(const LocationRow& row);

// table_row of each location, in their order.
std::vector<TableRow> table_rows(const std::vector<LocationRow>& locations);

// True for the columns (counted from 0) that hold texts: description, image and the three
// letters; the others hold numbers.
inline bool is_text_column(int column) {
    return kLocationColumns[column] == ColumnKind::text;
}

// The value of a text column (is_text_column) of the row.
std::string_view text_value(const LocationRow& row, int column);
// The value of a number column (not is_text_column) of the row.
int32_t number_value(const LocationRow& row, int column);

// The row's values as the text protocol gives them back, without a copy of its texts: the
// numbers are written into the object's own room.
class RowText {
public:
    explicit RowText(const LocationRow& row);
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    std::string_view operator[](int column) const { return m_values[column]; }

private:
    std::array<std::string_view, kTableColumns> m_values;
    // Each number at most "-2147483648".
    char m_numbers[location_columns_of(ColumnKind::number)][12];
};

// A row held in memory seen as the connector hands one over: a view of its first
// kTableColumns values, whose size is the row's, so that a wider row never equals one to write.
class RowViews {
public:
    explicit RowViews(const DbRow& row);
    DbRowView view() { return {m_values.data(), m_lengths.data(), m_size}; }

private:
    std::array<char*, kTableColumns> m_values{};
    std::array<unsigned long, kTableColumns> m_lengths{};
    unsigned m_size = 0;
};

// A row read back; a NULL (which no row to write holds) reads "NULL" and so never matches.
TableRow as_table_row(const DbRowView& row);
TableRow as_table_row(const DbRow& row);

// The row read equals `row`: as many values, none NULL, each of the same bytes.
bool same_row(const DbRowView& read, const TableRow& row);
bool same_row(const DbRowView& read, const LocationRow& row);
bool same_row(const DbRow& read, const TableRow& row);

// A value as the plan's lines and the messages show it: a text quoted, a number as it is.
std::string shown_value(int column, const std::string& value);

// "the table does not read back what was written: column 2 (`description`) of location 12
// reads "a" instead of "b"", naming the first column in which `got` differs from `want`;
// `names` are the table's column names.
std::string read_back_difference(const TableRow& got, const TableRow& want,
                                 const std::vector<std::string>& names);

// Why `table` does not hold exactly `rows`, naming the first location that differs; nothing
// when it does. Rows are matched by ID, whose values a primary key keeps unique.
std::optional<std::string> read_back_fault(const std::vector<DbRow>& table,
                                           const std::vector<TableRow>& rows,
                                           const std::vector<std::string>& names);
