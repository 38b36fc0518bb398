// The option files of a connection as zmap finds and writes them: the files read, the lines
// that carry a value to the connector byte for byte, and the option file in memory that gives
// the TLS settings.

#include "db/db_option_files.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <mysql.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <stdexcept>

#include <sys/resource.h>

using namespace zmap_test;

namespace {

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

// The number of descriptors this process holds open.
std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Every file this process writes stops at `bytes` bytes for as long as this lives: a write
// past them fails with EFBIG instead of ending the process with SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_old_action = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_old_action);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_old_action)(int) = SIG_DFL;
};

} // namespace

TEST(DbOptionFiles, OptionFileLinesCarryEveryByteOfAValueToTheConnector) {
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

TEST(DbOptionFiles, ANamedOptionFileIsReadAloneAndOneThatCannotBeReadIsRefused) {
    TempDir dir;
    write_file(dir / "only.cnf", "[client]\n");
    EXPECT_EQ(option_files_read(dir / "only.cnf"), std::vector<std::string>{dir / "only.cnf"});
    EXPECT_EQ(test_support::error_text([&] { option_files_read(dir / "none.cnf"); }),
              "Cannot open file \"" + dir / "none.cnf" + "\". No such file or directory");
    EXPECT_EQ(test_support::error_text([&] { option_files_read(dir.path()); }),
              "Cannot open file \"" + dir.path() + "\". Is a directory");
}

TEST(DbOptionFiles, TheTlsOptionFileIncludesTheFilesThatCanBeReadThenGivesTheSettings) {
    TempDir dir;
    write_file(dir / "first.cnf", "[client]\n");
    write_file(dir / "last.cnf", "[client]\n");
    const std::size_t before = open_descriptors();
    {
        TlsOptionFile file({dir / "first.cnf", dir / "none.cnf", dir / "last.cnf"},
                           {{"ssl-ca", "/a \"b\".pem"}, {"ssl-enforce", "1"}});
        const TlsOptionFile moved = std::move(file);
        EXPECT_EQ(read_file(moved.path()), "!include " + dir / "first.cnf" + "\n!include " +
                                               dir / "last.cnf" +
                                               "\n[zmap]\nssl-ca=\"/a \\\"b\\\".pem\"\n"
                                               "ssl-enforce=\"1\"\n");
        EXPECT_EQ(open_descriptors(), before + 1);
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST(DbOptionFiles, ATlsOptionFileThatCannotBeWrittenLeavesNoDescriptorOpen) {
    // Nothing fits, or the first write takes only a part (which is written on until the
    // limit refuses the rest).
    for (const rlim_t limit : {8, 0}) {
        SCOPED_TRACE(limit);
        const std::size_t before = open_descriptors();
        {
            const FileSizeLimit at_most(limit);
            EXPECT_EQ(test_support::error_text([] {
                          errno = 0; // the reason shown is the write's own, not an earlier one
                          TlsOptionFile file({}, {{"ssl-enforce", "1"}});
                      }),
                      "cannot hold the TLS options: File too large");
        }
        EXPECT_EQ(open_descriptors(), before);
    }
}
