#include "db/db_option_files.h"

#include "system/file_texts.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <sys/mman.h>
#include <sys/stat.h>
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

// "!include FILE": the connector takes the rest of the line as the name, without the blanks
// at its end, and reads no escapes there.
// `file` names a file that exists, so it is never empty.
std::string include_line(const std::string& file) {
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
        const std::string shown = file.find('\n') == std::string::npos ? " \"" + file + "\"" : "";
        throw std::invalid_argument("cannot read the option file" + shown +
                                    " together with TLS settings (zmap gives them to the "
                                    "connector in an option file that includes it): " +
                                    fault);
    }
    return line + "\n";
}

// Writes all of `text` at the descriptor's position; false with errno set when the system
// takes less (a short write, as at a file size limit, is tried on until it fails).
bool write_whole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::vector<std::string> option_files_read(const std::optional<std::string>& defaults_file) {
    if (!defaults_file) {
        return default_option_files();
    }
    const std::string& file = *defaults_file;
    if (::access(file.c_str(), R_OK) != 0) {
        throw std::runtime_error(cannot_open_text(file, std::strerror(errno)));
    }
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw std::runtime_error(cannot_open_text(file, std::strerror(EISDIR)));
    }
    return {file};
}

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

TlsOptionFile::TlsOptionFile(const std::vector<std::string>& files,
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
    // m_fd is a member already built, so a throw from here on closes it.
    m_fd = Fd(::memfd_create("zmap-options", MFD_CLOEXEC));
    if (!m_fd || !write_whole(m_fd.get(), text)) {
        throw std::runtime_error(std::string("cannot hold the TLS options: ") +
                                 std::strerror(errno));
    }
    m_path = "/proc/self/fd/" + std::to_string(m_fd.get());
}
