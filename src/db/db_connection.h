#pragma once
// A connection to the game's MariaDB database through MariaDB Connector/C, set up from the
// option files as the connector reads them (groups [client], [client-server], [client-mariadb]
// and [zmap]), or only --defaults-file; then what the command line gives.

// The option files and the password prompt, which the users of a connection call too.
#include "db/db_option_files.h"
#include "db/db_password_prompt.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct st_mysql MYSQL;

struct DbOptions {
    std::optional<std::string> defaults_file; // then only this option file is read
    std::optional<std::string> host;
    std::optional<unsigned> port;
    std::optional<std::string> socket;
    std::optional<std::string> user;
    std::optional<std::string> database;
    bool ask_password = false; // -p: asked on the terminal, without echo
    // TLS settings of the command line, as option-file settings: name and value ("1" for a
    // switch such as "ssl"). They win over the option files.
    std::vector<std::pair<std::string, std::string>> tls;
};

// One value of a result row: its bytes, or nothing for SQL NULL.
using DbValue = std::optional<std::string>;
using DbRow = std::vector<DbValue>;

// One result row as views into the connector's buffer, valid only while it is handed over.
struct DbRowView {
    char** values;
    const unsigned long* lengths;
    unsigned size;
    bool is_null(unsigned k) const { return values[k] == nullptr; }
    std::string_view value(unsigned k) const { return {values[k], lengths[k]}; }
};

class DbConnection {
public:
    // Connects and sets the connection's character set to cp1251. Throws std::runtime_error
    // with the connector's or the server's message. `password`, when given, is used and then
    // overwritten, also when the constructor throws.
    //
    // The TLS settings of the option files are read as the mariadb client takes them
    // (tls_in_option_files) and handed to the connector so, before those of the command line.
    // When TLS was asked for (a TLS option of the command line, or in the files the
    // enforcement or the server certificate's verification switched on, or any TLS setting
    // with a value) the connection uses TLS; when it has no cipher once connected, it is
    // closed before any statement and the constructor throws. The check comes after
    // authentication: only the verification of the server's certificate refuses before it. A
    // connection over the Unix socket is held to the same rule. A bare "ssl" asks for TLS
    // only where the server offers it. Throws std::runtime_error for a TLS setting of the
    // files that the client would not take as it is written.
    DbConnection(const DbOptions& options, std::string* password);
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Runs a statement that carries no values; throws std::runtime_error on failure.
    void execute(std::string_view sql);
    // Runs a query that carries no values and returns all its rows.
    std::vector<DbRow> query(std::string_view sql);
    // Runs a query that carries no values and hands its rows to `row` one by one as they
    // arrive, without copying them.
    void each_row(std::string_view sql, const std::function<void(const DbRowView&)>& row);
    // The same through a prepared statement and the binary protocol, which spares the server
    // writing out every number: the numbers are written here, in the decimal text the text
    // protocol gives (without the padding of ZEROFILL), the texts are the bytes it gives.
    void each_row_prepared(std::string_view sql, const std::function<void(const DbRowView&)>& row);
    // The connector's or the server's number for the last failure; db/db_errors.h tells the
    // connector's own (such as a lost connection) from the server's.
    unsigned error_number();
    // One execution of the prepared `sql` for each row of `columns`: column k holds the k-th
    // parameter of every row, all columns of one length. Integers go as binary 32- or 64-bit
    // values, texts as their bytes, so nothing is escaped and the server's SQL mode plays no
    // part. The rows go in batches through the connector's array binding, which needs a MariaDB
    // server (10.2.7 or later: see has_bulk_operations). When the server refuses a batch for
    // one of its values, the batch is tried again row by row (the failed statement has been
    // undone, the transaction goes on) to find the row, and the error thrown is
    // `name_row(row) + ": " + the server's message`.
    struct Column {
        std::vector<int32_t> numbers;        // a 32-bit integer column, or
        std::vector<int64_t> wide_numbers;   // a 64-bit integer column, or
        std::vector<std::string_view> texts; // a text column
        std::size_t size() const;
    };
    void execute_rows(std::string_view sql, const std::vector<Column>& columns,
                      const std::function<std::string(std::size_t)>& name_row);

    // True when the server takes the array binding of execute_rows (MariaDB 10.2.7 or later).
    bool has_bulk_operations();
    // True when the server takes SELECT ... FOR UPDATE NOWAIT (MariaDB 10.3 or later).
    bool has_lock_nowait();
    // The server's version as it announces itself, such as "10.11.6-MariaDB-0+deb12u1".
    std::string server_version();

    MYSQL* handle() { return m_mysql.get(); }

private:
    [[noreturn]] void fail();
    // Closes the handle on every path, a constructor that throws included.
    struct Close {
        void operator()(MYSQL* mysql) const;
    };
    std::unique_ptr<MYSQL, Close> m_mysql;
};
