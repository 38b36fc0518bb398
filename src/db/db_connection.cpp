#include "db/db_connection.h"

#include "db/db_option_files.h"
#include "db/db_password_prompt.h"
#include "db/db_statement.h"
#include "db/db_tls_options.h"

#include <mysql.h>

#include <algorithm>
#include <stdexcept>

namespace {

// True when the settings the connector has read (option files included) ask for TLS as it
// reports them back: the server certificate's verification, a CA, a certificate, a key or a
// TLS version. (Its enforcement is left out: zmap itself switches it on for a bare "ssl", which
// asks for TLS only where the server offers it; in the files tls_in_option_files finds it.) A
// switch is read into a zeroed wider integer, so its width does not matter.
bool tls_asked_in_files(MYSQL* mysql) {
    for (const mysql_option option : {MYSQL_OPT_SSL_VERIFY_SERVER_CERT}) {
        unsigned long long on = 0;
        if (mysql_get_optionv(mysql, option, &on) == 0 && on != 0) {
            return true;
        }
    }
    for (const mysql_option option : {MYSQL_OPT_SSL_CA, MYSQL_OPT_SSL_CAPATH, MYSQL_OPT_SSL_CERT,
                                      MYSQL_OPT_SSL_KEY, MYSQL_OPT_TLS_VERSION}) {
        const char* value = nullptr;
        if (mysql_get_optionv(mysql, option, &value) == 0 && value != nullptr && *value != 0) {
            return true;
        }
    }
    return false;
}

// The TLS settings of `files` as the client takes them, then those of the command line, which
// win, and the enforcement when TLS is asked for: the connector uses TLS only when told to
// (its ssl-enforce, which does not refuse a server without TLS), so a CA, a TLS version or a
// cipher list alone would not get it.
TlsRequest tls_request(const std::vector<std::string>& files, const DbOptions& options) {
    TlsRequest tls = tls_in_option_files(files);
    for (const auto& setting : options.tls) {
        tls.settings.push_back(setting);
        tls.required = true;
    }
    if (tls.required || tls.wanted) {
        tls.settings.emplace_back("ssl-enforce", "1");
    }
    return tls;
}

const char* or_null(const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
}

} // namespace

DbConnection::DbConnection(const DbOptions& options, std::string* password)
    : m_mysql(mysql_init(nullptr)) {
    // The password is overwritten however the constructor ends.
    struct WipePassword {
        std::string* password;
        ~WipePassword() {
            if (password != nullptr) {
                wipe_password(*password);
            }
        }
    } wipe_password_at_end{password};
    if (m_mysql == nullptr) {
        throw std::runtime_error("out of memory for the database connection");
    }
    const std::vector<std::string> files = option_files_read(options.defaults_file);
    const TlsRequest tls = tls_request(files, options);
    std::optional<TlsOptionFile> tls_file;
    if (!tls.settings.empty()) {
        tls_file.emplace(files, tls.settings);
    }
    const char* option_file = tls_file ? tls_file->path().c_str() : or_null(options.defaults_file);
    mysql_optionsv(m_mysql.get(), MYSQL_READ_DEFAULT_FILE, option_file);
    mysql_optionsv(m_mysql.get(), MYSQL_READ_DEFAULT_GROUP, "zmap");
    // Host, user, password, database, port and socket of the command line are connect
    // arguments, which win over whatever the files say.
    const bool connected =
        mysql_real_connect(m_mysql.get(), or_null(options.host), or_null(options.user),
                           password != nullptr ? password->c_str() : nullptr,
                           or_null(options.database), options.port.value_or(0),
                           or_null(options.socket), 0) != nullptr;
    if (!connected) {
        fail();
    }
    if ((tls.required || tls_asked_in_files(m_mysql.get())) &&
        mysql_get_ssl_cipher(m_mysql.get()) == nullptr) {
        const std::string where = mysql_get_host_info(m_mysql.get());
        m_mysql.reset();
        throw std::runtime_error("TLS was asked for, but the connection (" + where +
                                 ") is not encrypted: it was closed before any statement");
    }
    if (mysql_set_character_set(m_mysql.get(), "cp1251") != 0) {
        fail();
    }
}

void DbConnection::Close::operator()(MYSQL* mysql) const {
    mysql_close(mysql);
}

void DbConnection::fail() {
    throw std::runtime_error(db_error_text(m_mysql.get(), nullptr, "while talking to the server"));
}

void DbConnection::execute(std::string_view sql) {
    if (mysql_real_query(m_mysql.get(), sql.data(), sql.size()) != 0) {
        fail();
    }
    // A statement that gives rows has them read and dropped; no result where one was due is a
    // failure to read it (the connection lost on the way), not a statement without rows.
    if (MYSQL_RES* result = mysql_store_result(m_mysql.get())) {
        mysql_free_result(result);
    } else if (mysql_field_count(m_mysql.get()) != 0) {
        fail();
    }
}

std::vector<DbRow> DbConnection::query(std::string_view sql) {
    std::vector<DbRow> rows;
    each_row(sql, [&rows](const DbRowView& row) {
        DbRow& out = rows.emplace_back(row.size);
        for (unsigned k = 0; k < row.size; ++k) {
            if (!row.is_null(k)) {
                out[k].emplace(row.value(k));
            }
        }
    });
    return rows;
}

void DbConnection::each_row(std::string_view sql,
                            const std::function<void(const DbRowView&)>& row) {
    if (mysql_real_query(m_mysql.get(), sql.data(), sql.size()) != 0) {
        fail();
    }
    MYSQL_RES* result = mysql_use_result(m_mysql.get());
    if (result == nullptr) {
        fail();
    }
    // The result is freed however the rows end, a callback that throws included.
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> owned(result, mysql_free_result);
    const unsigned fields = mysql_num_fields(result);
    while (MYSQL_ROW values = mysql_fetch_row(result)) {
        row(DbRowView{values, mysql_fetch_lengths(result), fields});
    }
    if (mysql_errno(m_mysql.get()) != 0) {
        fail();
    }
}

void DbConnection::each_row_prepared(std::string_view sql,
                                     const std::function<void(const DbRowView&)>& row) {
    DbStatement stmt(m_mysql.get(), sql, "while reading rows");
    stmt.each_row(row);
}

unsigned DbConnection::error_number() {
    return mysql_errno(m_mysql.get());
}

bool DbConnection::has_bulk_operations() {
    unsigned long capabilities = 0;
    unsigned long extended = 0;
    mariadb_get_infov(m_mysql.get(), MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
    mariadb_get_infov(m_mysql.get(), MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended);
    return (capabilities & CLIENT_MYSQL) == 0 &&
           (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

bool DbConnection::has_lock_nowait() {
    unsigned long capabilities = 0;
    mariadb_get_infov(m_mysql.get(), MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
    return (capabilities & CLIENT_MYSQL) == 0 && mysql_get_server_version(m_mysql.get()) >= 100300;
}

std::string DbConnection::server_version() {
    const char* version = mysql_get_server_info(m_mysql.get());
    return version != nullptr ? version : "";
}

std::size_t DbConnection::Column::size() const {
    return !texts.empty()          ? texts.size()
           : !wide_numbers.empty() ? wide_numbers.size()
                                   : numbers.size();
}

void DbConnection::execute_rows(std::string_view sql, const std::vector<Column>& columns,
                                const std::function<std::string(std::size_t)>& name_row) {
    DbStatement stmt(m_mysql.get(), sql, "while writing rows");
    if (stmt.parameters() != columns.size()) {
        throw std::logic_error("the statement's parameters and the columns differ");
    }
    const std::size_t total = columns.empty() ? 0 : columns[0].size();
    // Whole batches of rows bound column by column: one round trip for each batch instead of
    // one for each row. A batch stays well under the server's smallest packet limit.
    constexpr std::size_t kBatch = 2000;
    for (std::size_t first = 0; first < total; first += kBatch) {
        const std::size_t count = std::min(kBatch, total - first);
        // The rows of a refused batch that went in before the refused one are taken back
        // through the savepoint, so each row is tried once more on a table without them.
        execute("SAVEPOINT zmap_rows");
        if (stmt.execute_rows(columns, first, count)) {
            continue;
        }
        if (!stmt.failed_in_one_statement()) {
            stmt.fail();
        }
        const std::string batch_error = stmt.error();
        execute("ROLLBACK TO SAVEPOINT zmap_rows");
        for (std::size_t row = first; row < first + count; ++row) {
            if (!stmt.execute_rows(columns, row, 1)) {
                throw std::runtime_error(name_row(row) + ": " + stmt.error());
            }
        }
        // Each row alone went through, so the batch failed as a whole.
        throw std::runtime_error(batch_error);
    }
}
