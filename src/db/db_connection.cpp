#include "db/db_connection.h"

#include "db/db_errors.h"

#include "db/db_tls_options.h"

#include "system/file_texts.h"

#include <mysql.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The option files the connector reads when it is given none, in its order.
std::vector<std::string> default_option_files() {
    std::vector<std::string> files = {"/etc/my.cnf", "/etc/mysql/my.cnf"};
    const char* home_dir = std::getenv("MARIADB_HOME");
    if (home_dir == nullptr) {
        home_dir = std::getenv("MYSQL_HOME");
    }
    if (home_dir != nullptr) {
        files.push_back(std::string(home_dir) + "/my.cnf");
    }
    if (const char* home = std::getenv("HOME")) {
        files.push_back(std::string(home) + "/.my.cnf");
    }
    return files;
}

// The longest line of an option file that the connector reads whole, without its line end: it
// reads a line in pieces of at most 4094 bytes and takes each further piece for a line of its
// own (one that holds only the line end is passed over as empty).
constexpr std::size_t kLongestOptionLine = 4094;

// The connector reads option files while it connects, after every option set before, so a TLS
// setting set here directly would lose against the same setting in a file. The TLS settings
// (those of the files as the client takes them, then those of the command line) therefore go
// into one last option file, held in memory: it includes the files the connector would read
// and then gives those settings in group [zmap], read last.
class TlsOptionFile {
public:
    // "!include FILE": the connector takes the rest of the line as the name, without the blanks
    // at its end, and reads no escapes there.
    // `file` names a file that exists, so it is never empty.
    static std::string include_line(const std::string& file) {
        const std::string line = "!include " + file;
        std::string fault;
        if (file.find('\n') != std::string::npos) {
            fault = "its name holds a line break";
        } else if (std::isspace(static_cast<unsigned char>(file.back()))) {
            fault = "its name ends in a blank";
        } else if (line.size() > kLongestOptionLine) {
            fault = "its name is too long";
        }
        if (!fault.empty()) {
            // A name with a line break is not shown: the message stays one line.
            const std::string shown =
                file.find('\n') == std::string::npos ? " \"" + file + "\"" : "";
            throw std::invalid_argument("cannot read the option file" + shown +
                                        " together with TLS settings (zmap gives them to the "
                                        "connector in an option file that includes it): " +
                                        fault);
        }
        return line + "\n";
    }

    TlsOptionFile(const std::vector<std::string>& files,
                  const std::vector<std::pair<std::string, std::string>>& settings) {
        std::string text;
        for (const std::string& file : files) {
            if (::access(file.c_str(), R_OK) == 0) {
                text += include_line(file);
            }
        }
        text += "[zmap]\n";
        for (const auto& [name, value] : settings) {
            text += option_file_line(name, value);
        }
        m_fd = ::memfd_create("zmap-options", MFD_CLOEXEC);
        if (m_fd < 0 ||
            ::write(m_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error(std::string("cannot hold the TLS options: ") +
                                     std::strerror(errno));
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~TlsOptionFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    const std::string& path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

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

const char* or_null(const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
}

void wipe(std::string& secret) {
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// The terminal of the password prompt and its state before echo went off, for the handlers.
int g_prompt_tty = -1;
termios g_prompt_saved{};

// The signals that end the process at a prompt: Ctrl-C, Ctrl-\, a closed terminal, kill.
constexpr int kPromptSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

void restore_terminal_and_die(int signal) {
    ::tcsetattr(g_prompt_tty, TCSANOW, &g_prompt_saved);
    // SA_RESETHAND has given the signal its default action back: raised again, it ends the
    // process as soon as this handler returns, as it would have without the prompt.
    ::raise(signal);
}

// Echo off on `tty` for as long as it lives. Meanwhile each of kPromptSignals whose action is
// the default one (which ends the process) first gives the terminal back its state; one that
// is ignored, as under nohup, stays ignored.
class EchoOff {
public:
    EchoOff(int tty, const termios& saved) : m_tty(tty), m_saved(saved) {
        g_prompt_tty = tty;
        g_prompt_saved = saved;
        struct sigaction restore {};
        restore.sa_handler = restore_terminal_and_die;
        restore.sa_flags = SA_RESETHAND;
        sigemptyset(&restore.sa_mask);
        for (const int signal : kPromptSignals) {
            sigaddset(&restore.sa_mask, signal);
        }
        for (std::size_t k = 0; k < std::size(kPromptSignals); ++k) {
            ::sigaction(kPromptSignals[k], nullptr, &m_old[k]);
            m_installed[k] = m_old[k].sa_handler == SIG_DFL &&
                             ::sigaction(kPromptSignals[k], &restore, nullptr) == 0;
        }
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        ::tcsetattr(m_tty, TCSAFLUSH, &m_saved);
        for (std::size_t k = 0; k < std::size(kPromptSignals); ++k) {
            if (m_installed[k]) {
                ::sigaction(kPromptSignals[k], &m_old[k], nullptr);
            }
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_tty;
    termios m_saved;
    struct sigaction m_old[std::size(kPromptSignals)] = {};
    bool m_installed[std::size(kPromptSignals)] = {};
};

// The longest password the prompt takes, as long as a terminal's line.
constexpr std::size_t kLongestPassword = 4095;

} // namespace

std::string option_file_line(const std::string& name, const std::string& value) {
    // The connector drops the blanks around a value and one quote at each of its ends, then
    // reads \\, \", \', \n, \r, \t, \b and \s as the byte they stand for and keeps any other
    // backslash. In double quotes, with a backslash before each backslash and double quote and
    // line breaks written as \n and \r, every byte arrives as it is.
    std::string line = name + "=\"";
    for (const char c : value) {
        switch (c) {
        case '\\':
        case '"':
            line += '\\';
            line += c;
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
    line += '"';
    if (line.size() > kLongestOptionLine) {
        throw std::invalid_argument(
            "the value of option '--" + name + "' is too long for the connector's option file: " +
            std::to_string(kLongestOptionLine - name.size() - 3) +
            " bytes at most, each backslash, double quote and line break counting twice");
    }
    return line + "\n";
}

DbConnection::DbConnection(const DbOptions& options, std::string* password)
    : m_mysql(mysql_init(nullptr)) {
    // The password is overwritten however the constructor ends.
    struct WipePassword {
        std::string* password;
        ~WipePassword() {
            if (password != nullptr) {
                wipe(*password);
            }
        }
    } wipe_password{password};
    if (m_mysql == nullptr) {
        throw std::runtime_error("out of memory for the database connection");
    }
    // A --defaults-file that cannot be read is an error, as for the client; the connector
    // itself would pass over it without a word, a directory too.
    if (options.defaults_file) {
        const std::string& file = *options.defaults_file;
        if (::access(file.c_str(), R_OK) != 0) {
            throw std::runtime_error(cannot_open_text(file, std::strerror(errno)));
        }
        struct stat status {};
        if (::stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            throw std::runtime_error(cannot_open_text(file, std::strerror(EISDIR)));
        }
    }
    const std::vector<std::string> files = options.defaults_file
                                               ? std::vector<std::string>{*options.defaults_file}
                                               : default_option_files();
    TlsRequest tls = tls_in_option_files(files);
    for (const auto& setting : options.tls) {
        tls.settings.push_back(setting);
        tls.required = true;
    }
    // The connector uses TLS only when told to (its ssl-enforce, which does not refuse a
    // server without TLS): a CA, a TLS version or a cipher list alone would not get it.
    if (tls.required || tls.wanted) {
        tls.settings.emplace_back("ssl-enforce", "1");
    }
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

namespace {

// A failure as the connector reports it: its message (the server's own text for the server's
// errors) and its number, "Lock wait timeout exceeded; try restarting transaction (error
// 1205)". A statement's failure that the connector recorded on the connection instead is
// taken from there. Never empty: without any message it says what was going on.
std::string error_text(MYSQL* mysql, MYSQL_STMT* stmt, std::string_view doing) {
    unsigned number = stmt != nullptr ? mysql_stmt_errno(stmt) : 0;
    std::string message = stmt != nullptr ? mysql_stmt_error(stmt) : "";
    if (number == 0 && message.empty() && mysql != nullptr) {
        number = mysql_errno(mysql);
        message = mysql_error(mysql);
    }
    if (message.empty()) {
        message = "the connection failed " + std::string(doing) +
                  ", and neither the server nor the connector said why";
    }
    return number != 0 ? message + " (error " + std::to_string(number) + ")" : message;
}

} // namespace

void DbConnection::fail() {
    throw std::runtime_error(error_text(m_mysql.get(), nullptr, "while talking to the server"));
}

void DbConnection::execute(std::string_view sql) {
    if (mysql_real_query(m_mysql.get(), sql.data(), sql.size()) != 0) {
        fail();
    }
    if (MYSQL_RES* result = mysql_store_result(m_mysql.get())) {
        mysql_free_result(result);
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

namespace {

// A prepared statement, closed on every path.
class Statement {
public:
    Statement(MYSQL* mysql, std::string_view sql) : m_mysql(mysql), m_stmt(mysql_stmt_init(mysql)) {
        if (m_stmt == nullptr) {
            throw std::runtime_error(error_text(mysql, nullptr, "while preparing a statement"));
        }
        if (mysql_stmt_prepare(m_stmt, sql.data(), sql.size()) != 0) {
            // The destructor does not run for a constructor that throws.
            const std::string failure = error();
            mysql_stmt_close(m_stmt);
            throw std::runtime_error(failure);
        }
    }
    ~Statement() { mysql_stmt_close(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    unsigned parameters() { return mysql_stmt_param_count(m_stmt); }
    // Binds rows [first, first + count) of `columns` and executes them as one batch; false
    // when the server refuses it.
    bool execute(const std::vector<DbConnection::Column>& columns, std::size_t first,
                 std::size_t count) {
        m_binds.assign(columns.size(), MYSQL_BIND{});
        m_pointers.resize(columns.size());
        m_lengths.resize(columns.size());
        for (std::size_t k = 0; k < columns.size(); ++k) {
            MYSQL_BIND& bind = m_binds[k];
            const DbConnection::Column& column = columns[k];
            if (!column.texts.empty()) {
                m_pointers[k].resize(count);
                m_lengths[k].resize(count);
                for (std::size_t i = 0; i < count; ++i) {
                    m_pointers[k][i] = column.texts[first + i].data();
                    m_lengths[k][i] = column.texts[first + i].size();
                }
                bind.buffer_type = MYSQL_TYPE_STRING;
                bind.buffer = m_pointers[k].data();
                bind.length = m_lengths[k].data();
            } else if (!column.wide_numbers.empty()) {
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                bind.buffer = const_cast<int64_t*>(column.wide_numbers.data() + first);
            } else {
                bind.buffer_type = MYSQL_TYPE_LONG;
                bind.buffer = const_cast<int32_t*>(column.numbers.data() + first);
            }
        }
        const unsigned int array_size = static_cast<unsigned int>(count);
        return mysql_stmt_attr_set(m_stmt, STMT_ATTR_ARRAY_SIZE, &array_size) == 0 &&
               mysql_stmt_bind_param(m_stmt, m_binds.data()) == 0 &&
               mysql_stmt_execute(m_stmt) == 0;
    }
    // True when the last failure undid only the statement and left the transaction open, so
    // that trying its rows again one by one is safe: not the connector's own failures, not a
    // deadlock or a lock wait that may have rolled back everything, not an interruption.
    bool failed_in_one_statement() { return statement_only_error(mysql_stmt_errno(m_stmt)); }
    std::string error() { return error_text(m_mysql, m_stmt, "while writing rows"); }
    [[noreturn]] void fail() { throw std::runtime_error(error()); }

private:
    MYSQL* m_mysql;
    MYSQL_STMT* m_stmt;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<std::vector<const char*>> m_pointers;
    std::vector<std::vector<unsigned long>> m_lengths;
};

} // namespace

void DbConnection::each_row_prepared(std::string_view sql,
                                     const std::function<void(const DbRowView&)>& row) {
    MYSQL_STMT* stmt = mysql_stmt_init(m_mysql.get());
    if (stmt == nullptr) {
        fail();
    }
    const std::unique_ptr<MYSQL_STMT, my_bool (*)(MYSQL_STMT*)> owned(stmt, mysql_stmt_close);
    MYSQL* mysql = m_mysql.get();
    const auto stmt_fail = [mysql, stmt] {
        throw std::runtime_error(error_text(mysql, stmt, "while reading rows"));
    };
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0 || mysql_stmt_execute(stmt) != 0) {
        stmt_fail();
    }
    MYSQL_RES* metadata = mysql_stmt_result_metadata(stmt);
    if (metadata == nullptr) {
        stmt_fail();
    }
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> owned_metadata(metadata,
                                                                          mysql_free_result);
    const unsigned fields = mysql_num_fields(metadata);
    const MYSQL_FIELD* field = mysql_fetch_fields(metadata);
    // Integers as 64-bit numbers, everything else as its bytes, in a buffer that grows for a
    // longer value.
    constexpr std::size_t kFirstRoom = 256;
    std::vector<MYSQL_BIND> binds(fields);
    std::vector<long long> numbers(fields);
    std::vector<std::string> texts(fields);
    std::vector<unsigned long> lengths(fields);
    std::vector<my_bool> nulls(fields), truncated(fields);
    std::vector<char*> values(fields);
    std::vector<unsigned long> value_lengths(fields);
    std::vector<std::array<char, 24>> written(fields);
    std::vector<bool> is_number(fields);
    for (unsigned k = 0; k < fields; ++k) {
        const enum_field_types type = field[k].type;
        is_number[k] = type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT ||
                       type == MYSQL_TYPE_INT24 || type == MYSQL_TYPE_LONG ||
                       type == MYSQL_TYPE_LONGLONG;
        MYSQL_BIND& bind = binds[k];
        bind.length = &lengths[k];
        bind.is_null = &nulls[k];
        bind.error = &truncated[k];
        if (is_number[k]) {
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &numbers[k];
            bind.is_unsigned = (field[k].flags & UNSIGNED_FLAG) != 0;
        } else {
            texts[k].resize(kFirstRoom);
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = texts[k].data();
            bind.buffer_length = texts[k].size();
        }
    }
    if (mysql_stmt_bind_result(stmt, binds.data()) != 0) {
        stmt_fail();
    }
    for (;;) {
        const int status = mysql_stmt_fetch(stmt);
        if (status == MYSQL_NO_DATA) {
            break;
        }
        if (status != 0 && status != MYSQL_DATA_TRUNCATED) {
            stmt_fail();
        }
        for (unsigned k = 0; k < fields; ++k) {
            if (nulls[k]) {
                values[k] = nullptr;
                value_lengths[k] = 0;
            } else if (is_number[k]) {
                char* first = written[k].data();
                const auto end = binds[k].is_unsigned
                                     ? std::to_chars(first, first + written[k].size(),
                                                     static_cast<unsigned long long>(numbers[k]))
                                     : std::to_chars(first, first + written[k].size(), numbers[k]);
                values[k] = first;
                value_lengths[k] = end.ptr - first;
            } else {
                if (truncated[k]) {
                    // The whole value, and room for as long a one from now on.
                    texts[k].resize(lengths[k]);
                    binds[k].buffer = texts[k].data();
                    binds[k].buffer_length = texts[k].size();
                    if (mysql_stmt_fetch_column(stmt, &binds[k], k, 0) != 0) {
                        stmt_fail();
                    }
                    if (mysql_stmt_bind_result(stmt, binds.data()) != 0) {
                        stmt_fail();
                    }
                }
                values[k] = texts[k].data();
                value_lengths[k] = lengths[k];
            }
        }
        row(DbRowView{values.data(), value_lengths.data(), fields});
    }
}

void DbConnection::execute_rows(std::string_view sql, const std::vector<Column>& columns,
                                const std::function<std::string(std::size_t)>& name_row) {
    Statement stmt(m_mysql.get(), sql);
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
        if (stmt.execute(columns, first, count)) {
            continue;
        }
        if (!stmt.failed_in_one_statement()) {
            stmt.fail();
        }
        const std::string batch_error = stmt.error();
        execute("ROLLBACK TO SAVEPOINT zmap_rows");
        for (std::size_t row = first; row < first + count; ++row) {
            if (!stmt.execute(columns, row, 1)) {
                throw std::runtime_error(name_row(row) + ": " + stmt.error());
            }
        }
        // Each row alone went through, so the batch failed as a whole.
        throw std::runtime_error(batch_error);
    }
}

std::string ask_password_on_terminal() {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        throw std::runtime_error(std::string("cannot ask for the password: /dev/tty: ") +
                                 std::strerror(errno));
    }
    // Room for the longest password from the start, so that the string never moves its bytes
    // and leaves a copy behind: wiping it wipes every byte read.
    std::string password;
    password.reserve(kLongestPassword);
    bool too_long = false;
    bool ended = false;
    {
        termios saved{};
        std::optional<EchoOff> echo_off;
        if (::tcgetattr(tty, &saved) == 0) {
            echo_off.emplace(tty, saved);
        }
        constexpr std::string_view prompt = "Enter password: ";
        [[maybe_unused]] const ssize_t shown = ::write(tty, prompt.data(), prompt.size());
        char c = 0;
        ssize_t got = 0;
        while ((got = ::read(tty, &c, 1)) == 1 && c != '\n') {
            if (password.size() < kLongestPassword) {
                password += c;
            } else {
                too_long = true; // the rest of the line is read, and dropped
            }
        }
        ::explicit_bzero(&c, sizeof c);
        ended = got != 1;
    }
    ::close(tty);
    if (ended) {
        // Ctrl-D (or a terminal gone) before the line's end: stop rather than connect with
        // what was typed so far.
        wipe(password);
        throw std::runtime_error("no password was entered (the prompt ended without a line); "
                                 "nothing was done");
    }
    if (!password.empty() && password.back() == '\r') {
        password.back() = '\0';
        password.pop_back();
    }
    if (too_long) {
        wipe(password);
        throw std::runtime_error("the password is longer than " + std::to_string(kLongestPassword) +
                                 " bytes");
    }
    return password;
}
