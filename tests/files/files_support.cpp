#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files_test {

namespace {

constexpr uid_t kNobody = 65534;

std::string shown_bytes(std::string_view bytes, std::size_t from, std::size_t count) {
    std::ostringstream os;
    for (std::size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
        static constexpr char hex[] = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(bytes[i]);
        os << hex[b >> 4] << hex[b & 15] << ' ';
    }
    return os.str();
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        const auto len = end == std::string_view::npos ? text.size() : end + 2;
        lines.push_back(text.substr(0, len));
        text.remove_prefix(len);
    }
    return lines;
}

// The child's exit codes.
constexpr int kStepDone = 0;
constexpr int kStepThrew = 1;
constexpr int kStepSkipped = 2;

[[noreturn]] void finish_child(int fd, int code, std::string_view message) {
    std::string_view rest = message;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) {
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(code);
}

// Runs `prepare` and then `step` in a forked child; the message comes back through a pipe.
// `prepare` returns the reason it could not set the child up, or nothing.
ChildOutcome run_in_child(const std::function<std::optional<std::string>()>& prepare,
                          const std::function<void()>& step) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (const auto why = prepare()) {
            finish_child(fds[1], kStepSkipped, *why);
        }
        try {
            step();
        } catch (const std::exception& e) {
            finish_child(fds[1], kStepThrew, e.what());
        }
        finish_child(fds[1], kStepDone, "");
    }
    ::close(fds[1]);
    std::string message;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            message.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildOutcome outcome;
    if (!WIFEXITED(status)) {
        throw std::runtime_error("the child process died with status " + std::to_string(status));
    }
    switch (WEXITSTATUS(status)) {
    case kStepDone:
        break;
    case kStepThrew:
        outcome.error = message;
        break;
    case kStepSkipped:
        outcome.skipped = message;
        break;
    default:
        throw std::runtime_error("the child process ended with " +
                                 std::to_string(WEXITSTATUS(status)));
    }
    return outcome;
}

} // namespace

TempDir::TempDir() {
    const std::string base = std::filesystem::temp_directory_path() / "mapeditor-files-XXXXXX";
    std::string buf = base;
    if (::mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    }
    m_path = buf;
    ::chmod(m_path.c_str(), 0755);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have left a directory without write permission inside.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored)) {
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            ::chmod(entry.path().c_str(), 0755);
        }
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return testing::AssertionSuccess();
    }
    const auto offset = static_cast<std::size_t>(a - actual.begin());
    const auto from = offset < 8 ? 0 : offset - 8;
    return testing::AssertionFailure()
           << "sizes " << actual.size() << " (actual) and " << expected.size()
           << " (expected); first difference at offset " << offset << "\n  actual   from " << from
           << ": " << shown_bytes(actual, from, 24) << "\n  expected from " << from << ": "
           << shown_bytes(expected, from, 24);
}

testing::AssertionResult same_lines(std::string_view actual, std::string_view expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    const auto a = split_lines(actual);
    const auto e = split_lines(expected);
    std::size_t i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i]) {
        ++i;
    }
    const auto shown = [](const std::vector<std::string_view>& lines, std::size_t i) {
        return i < lines.size() ? "[" + std::string(lines[i]) + "]" : std::string("(no line)");
    };
    return testing::AssertionFailure()
           << a.size() << " lines (actual), " << e.size() << " lines (expected); first difference"
           << " in line " << i + 1 << "\n  actual:   " << shown(a, i)
           << "\n  expected: " << shown(e, i);
}

ChildOutcome run_unprivileged(const std::function<void()>& step) {
    const bool root = ::geteuid() == 0;
    return run_in_child(
        [root]() -> std::optional<std::string> {
            if (!root) {
                return std::nullopt;
            }
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                return "cannot drop from root to uid 65534 (" + std::string(std::strerror(errno)) +
                       "), so permission bits would not stop this process";
            }
            return std::nullopt;
        },
        step);
}

ChildOutcome run_with_file_size_limit(std::size_t limit, const std::function<void()>& step) {
    return run_in_child(
        [limit]() -> std::optional<std::string> {
            // Without this the kernel ends the process instead of failing the write.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
                return "setrlimit: " + std::string(std::strerror(errno));
            }
            return std::nullopt;
        },
        step);
}

MapDocument busy_document() {
    MapDocument map;
    map.map_name.assign("\xCA\xE0\xF0\xF2\xE0 'No. 7' \\ end of the 32 bytes!");
    map.map_width = 37;
    map.map_height = 23;
    for (int i = 0; i < kCellCount; ++i) {
        TMap& c = map.map_cells[i];
        c.loc_id = i % 11 == 0 ? -i : i * 3;
        c.land_tile = i % 13 == 0 ? -1 - i : i % 97;
        c.passable = static_cast<uint8_t>(i % 4);
        if (i % 5 == 0) {
            for (std::size_t k = 0; k < c.reserved_after_passable.size(); ++k) {
                c.reserved_after_passable[k] = static_cast<uint8_t>(i + k * 31);
            }
            for (std::size_t k = 0; k < c.reserved_tail.size(); ++k) {
                c.reserved_tail[k] = static_cast<uint8_t>(255 - i - k);
            }
        }
        std::string text;
        for (int k = 0; k < i % 33; ++k) {
            text += static_cast<char>(1 + (i * 7 + k * 13) % 255);
        }
        map.map_desc[i].assign(text);
    }
    map.map_cells[0].loc_id = INT32_MIN;
    map.map_cells[kCellCount - 1].land_tile = INT32_MAX;
    return map;
}

} // namespace files_test
