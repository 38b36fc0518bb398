/*
 * Gives tests their scratch directories, forked child processes, whole-file reads and writes, and
 * comparisons that explain a mismatch. Trouble with the file system or with starting a child is
 * thrown as an exception, so a broken set-up stops the test, while the comparisons return a gtest
 * result for the caller to assert on. TempDirTest owns a TempDir and can switch the process into
 * it; gtest calls TearDown before the fixture is destroyed, so the process has left the directory
 * by the time it is deleted.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

// Hex text of up to `count` bytes, clipped at the end of `bytes`. A start at or past the end gives
// an empty string, which happens when one input is a prefix of the other.
std::string shown_bytes(std::string_view bytes, std::size_t from, std::size_t count) {
    std::ostringstream os;
    for (std::size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
        static constexpr char hex[] = "0123456789abcdef";
        // Where char is signed, a byte from 0x80 up would be negative and index before the start
        // of the digit table.
        const auto b = static_cast<unsigned char>(bytes[i]);
        os << hex[b >> 4] << hex[b & 15] << ' ';
    }
    return os.str();
}

// Each line keeps its CR LF, so a missing line end counts as a difference: "a\r\nb" gives "a\r\n"
// and "b". A lone LF does not split. The views point into the caller's text, which must outlive
// them.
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

} // namespace

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X characters, so it needs this writable buffer.
    std::string pattern = std::filesystem::temp_directory_path() / "mapeditor-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    }
    // mkdtemp creates the directory with mode 0700; the wider mode has to be set afterwards.
    m_path = pattern;
    ::chmod(m_path.c_str(), 0755);
}

TempDir::~TempDir() {
    // A test may leave a directory without write access; its owner can still open it up again.
    namespace fs = std::filesystem;
    // A destructor must not throw, so every call here takes the error_code form and clean-up goes
    // as far as it can.
    std::error_code ignored;
    // The top directory comes first, since without read and search permission it could not be
    // listed at all.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator hands out a directory before descending into it, so the permissions are
        // widened in time. Links are left out because changing permissions follows them and could
        // alter something outside the temporary directory.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(m_path, ignored);
}

void TempDirTest::SetUp() {
    if (m_working == WorkingDir::entered) {
        m_old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
}

void TempDirTest::TearDown() {
    if (m_working == WorkingDir::entered) {
        std::filesystem::current_path(m_old_cwd);
    }
}

ChildReport run_in_child(const std::function<std::string()>& step) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    // The child leaves through _exit, so it runs no destructors of objects copied from the parent
    // (a TempDir would delete the parent's files) and never returns into gtest.
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = step();
        std::string_view rest = text;
        // write may accept only part of the text, so the loop goes on with what is left.
        while (!rest.empty()) {
            const ssize_t n = ::write(fds[1], rest.data(), rest.size());
            if (n <= 0) {
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildReport report;
    char buffer[512];
    ssize_t n;
    // read reports the end only when no write end is open, which is why the parent has closed its
    // own. Draining before waitpid matters too: a child with more text than the pipe holds would
    // block in write while the parent waited for it.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            report.text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    while (::waitpid(pid, &report.status, 0) < 0 && errno == EINTR) {
    }
    return report;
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
    // Flushing brings a late write error out here; the destructor would swallow it. A failed open
    // is caught by the same test, as the stream is then already in a failed state.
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
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives names in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
    // With both ends given, mismatch stops at the shorter input, so equality needs both iterators
    // at their ends.
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return testing::AssertionSuccess();
    }
    const auto offset = static_cast<std::size_t>(a - actual.begin());
    // Up to eight bytes of context come before the difference: offset 20 shows from 12, offset 5
    // from 0. Without the test the unsigned subtraction would wrap.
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

TMap make_cell(int32_t loc_id, int32_t land_tile, uint8_t passable) {
    TMap c;
    c.loc_id = loc_id;
    c.land_tile = land_tile;
    c.passable = passable;
    return c;
}

std::unique_ptr<MapDocument> blank_map(int width, int height) {
    auto map = std::make_unique<MapDocument>();
    map->map_width = width;
    map->map_height = height;
    return map;
}

} // namespace test_support
