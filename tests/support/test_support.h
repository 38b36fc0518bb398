#pragma once
// Helpers shared by the test folders: private temporary directories, whole-file reads and
// writes, comparisons that show where two files part, and cell records built in one line.

#include "model/document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// A fresh directory (mode 0755, so a child running as another user can reach what the test
// puts inside), removed with everything in it at the end of the test, read-only folders left
// inside included.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

// A test with a fresh TempDir of its own, which `working` may make the working directory for
// the time of the test (for the code that writes where it runs, as the SQL export does).
class TempDirTest : public testing::Test {
public:
    enum class WorkingDir { kept, entered };

protected:
    explicit TempDirTest(WorkingDir working = WorkingDir::kept) : m_working(working) {}
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dir() const { return m_dir; }
    // `name` inside the directory, as text.
    std::string path(std::string_view name) const { return m_temp / name; }

private:
    WorkingDir m_working;
    TempDir m_temp;
    std::filesystem::path m_dir{m_temp.path()};
    std::filesystem::path m_old_cwd;
};

// What a child process sent back, and how it ended (as waitpid gives it).
struct ChildReport {
    std::string text;
    int status = 0;
};

// Runs `step` in a forked child, which sends the text `step` returns back through a pipe and
// exits with status 0. Throws std::runtime_error when no child can be started.
ChildReport run_in_child(const std::function<std::string()>& step);

// The what() of the `Error` that `action` throws, or "" when it returns: the one way the tests
// expect an error text, EXPECT_EQ(error_text([&] { ... }), "Stream read error"). An exception
// of another type passes through and fails the test.
template <typename Error = std::runtime_error>
std::string error_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Both throw std::runtime_error naming the path when the file cannot be read or written.
std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
// True when `path` names anything, a dangling symbolic link included.
bool file_exists(const std::string& path);
// Names in `dir`, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& dir);

// Success when equal; otherwise both sizes and the first differing offset with the bytes
// around it.
testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);
// Success when equal; otherwise the first differing CR LF line, both versions shown.
testing::AssertionResult same_lines(std::string_view actual, std::string_view expected);

// A cell record with the three fields that matter; the rest empty.
TMap make_cell(int32_t loc_id, int32_t land_tile, uint8_t passable);

// An empty document with a used area of `width` x `height`, on the heap (it is ~570 KB).
std::unique_ptr<MapDocument> blank_map(int width, int height);

} // namespace test_support
