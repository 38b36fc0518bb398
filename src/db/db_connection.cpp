#include "db/db_connection.h"

#include "system/file_texts.h"

#include <mysql.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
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
// setting set here directly would lose against the same setting in a file. The command line's
// TLS settings therefore go into one last option file, held in memory: it includes the files
// the connector would read and then gives those settings in group [zmap], read last.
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
                                        " together with TLS options of the command line: " + fault);
        }
        return line + "\n";
    }

    TlsOptionFile(const DbOptions& options) {
        std::string text;
        const std::vector<std::string> files =
            options.defaults_file ? std::vector<std::string>{*options.defaults_file}
                                  : default_option_files();
        for (const std::string& file : files) {
            if (::access(file.c_str(), R_OK) == 0) {
                text += include_line(file);
            }
        }
        text += "[zmap]\n";
        for (const auto& [name, value] : options.tls) {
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
    // itself would pass over it without a word.
    if (options.defaults_file && ::access(options.defaults_file->c_str(), R_OK) != 0) {
        throw std::runtime_error(cannot_open_text(*options.defaults_file, std::strerror(errno)));
    }
    std::optional<TlsOptionFile> tls_file;
    if (!options.tls.empty()) {
        tls_file.emplace(options);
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
    if (!connected || mysql_set_character_set(m_mysql.get(), "cp1251") != 0) {
        fail();
    }
}

void DbConnection::Close::operator()(MYSQL* mysql) const {
    mysql_close(mysql);
}

void DbConnection::fail() {
    const std::string message = mysql_error(m_mysql.get());
    throw std::runtime_error(message.empty() ? "the database connection failed" : message);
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
    if (mysql_real_query(m_mysql.get(), sql.data(), sql.size()) != 0) {
        fail();
    }
    MYSQL_RES* result = mysql_use_result(m_mysql.get());
    if (result == nullptr) {
        fail();
    }
    std::vector<DbRow> rows;
    const unsigned fields = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        DbRow& out = rows.emplace_back(fields);
        for (unsigned k = 0; k < fields; ++k) {
            if (row[k] != nullptr) {
                out[k].emplace(row[k], lengths[k]);
            }
        }
    }
    const bool failed = mysql_errno(m_mysql.get()) != 0;
    mysql_free_result(result);
    if (failed) {
        fail();
    }
    return rows;
}

void DbConnection::insert_rows(std::string_view sql, const std::vector<Column>& columns) {
    MYSQL_STMT* stmt = mysql_stmt_init(m_mysql.get());
    if (stmt == nullptr) {
        fail();
    }
    const auto stmt_fail = [&] {
        const std::string message = mysql_stmt_error(stmt);
        mysql_stmt_close(stmt);
        throw std::runtime_error(message);
    };
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) {
        stmt_fail();
    }
    if (mysql_stmt_param_count(stmt) != columns.size()) {
        mysql_stmt_close(stmt);
        throw std::logic_error("the statement's parameters and the columns differ");
    }
    std::size_t total = 0;
    if (!columns.empty()) {
        total = columns[0].texts.empty() ? columns[0].numbers.size() : columns[0].texts.size();
    }
    // Whole batches of rows bound column by column: one round trip for each batch instead of
    // one for each row. A batch stays well under the server's smallest packet limit.
    constexpr std::size_t kBatch = 2000;
    std::vector<MYSQL_BIND> binds(columns.size());
    std::vector<std::vector<const char*>> pointers(columns.size());
    std::vector<std::vector<unsigned long>> lengths(columns.size());
    for (std::size_t first = 0; first < total; first += kBatch) {
        const std::size_t count = std::min(kBatch, total - first);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            MYSQL_BIND& bind = binds[k];
            std::memset(&bind, 0, sizeof bind);
            const Column& column = columns[k];
            if (column.texts.empty()) {
                bind.buffer_type = MYSQL_TYPE_LONG;
                bind.buffer = const_cast<int32_t*>(column.numbers.data() + first);
            } else {
                pointers[k].resize(count);
                lengths[k].resize(count);
                for (std::size_t i = 0; i < count; ++i) {
                    pointers[k][i] = column.texts[first + i].data();
                    lengths[k][i] = column.texts[first + i].size();
                }
                bind.buffer_type = MYSQL_TYPE_STRING;
                bind.buffer = pointers[k].data();
                bind.length = lengths[k].data();
            }
        }
        const unsigned int array_size = static_cast<unsigned int>(count);
        if (mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &array_size) != 0 ||
            mysql_stmt_bind_param(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) {
            stmt_fail();
        }
    }
    mysql_stmt_close(stmt);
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
    {
        termios saved{};
        std::optional<EchoOff> echo_off;
        if (::tcgetattr(tty, &saved) == 0) {
            echo_off.emplace(tty, saved);
        }
        constexpr std::string_view prompt = "Enter password: ";
        [[maybe_unused]] const ssize_t shown = ::write(tty, prompt.data(), prompt.size());
        char c = 0;
        while (::read(tty, &c, 1) == 1 && c != '\n') {
            if (password.size() < kLongestPassword) {
                password += c;
            } else {
                too_long = true; // the rest of the line is read, and dropped
            }
        }
        ::explicit_bzero(&c, sizeof c);
    }
    ::close(tty);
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
