#pragma once
// The prepared statements of a connection: the one owner of a connector's statement, the rows
// written through it in batches and the rows read through it in the binary protocol; and the
// text of a failure as the connector reports it, which the connection shows too.

#include "db/db_connection.h"

#include <mysql.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A failure as the connector reports it: its message (the server's own text for the server's
// errors) and its number, "Lock wait timeout exceeded; try restarting transaction (error
// 1205)". A statement's failure that the connector recorded on the connection instead is
// taken from there; `stmt` may be null for the connection's own. Never empty: without any
// message it says what was going on, `doing` ("while writing rows").
std::string db_error_text(MYSQL* mysql, MYSQL_STMT* stmt, std::string_view doing);

// A prepared statement, closed on every path. Its failures throw std::runtime_error with
// db_error_text(..., doing).
class DbStatement {
public:
    // Prepares `sql` on `mysql`, which outlives the statement; `doing` names the work in an
    // error without a message and outlives the statement too (a literal).
    DbStatement(MYSQL* mysql, std::string_view sql, std::string_view doing);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    unsigned parameters();
    // Binds rows [first, first + count) of `columns` (as DbConnection::execute_rows takes
    // them) and executes them as one batch; false when the server refuses it.
    bool execute_rows(const std::vector<DbConnection::Column>& columns, std::size_t first,
                      std::size_t count);
    // Executes the statement, which carries no values, and hands its rows to `row` one by one
    // as DbConnection::each_row_prepared describes them.
    void each_row(const std::function<void(const DbRowView&)>& row);

    // True when the last failure undid only the statement and left the transaction open, so
    // that trying its rows again one by one is safe: not the connector's own failures, not a
    // deadlock or a lock wait that may have rolled back everything, not an interruption.
    bool failed_in_one_statement();
    std::string error();
    [[noreturn]] void fail();

private:
    MYSQL* m_mysql;
    MYSQL_STMT* m_stmt;
    std::string_view m_doing;
    // The parameters bound for execute_rows, kept from one batch to the next.
    std::vector<MYSQL_BIND> m_binds;
    std::vector<std::vector<const char*>> m_pointers;
    std::vector<std::vector<unsigned long>> m_lengths;
};
