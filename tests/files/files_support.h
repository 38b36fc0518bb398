#pragma once
// Helpers shared by the files tests: private temporary directories, whole-file reads and
// writes, byte comparisons that show where two files part, and child processes that run a
// step with fewer rights or a file size limit.

#include "model/document.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace files_test {

// A fresh directory, removed with everything in it at the end of the test. Mode 0755, so a
// child running as another user can reach what the test puts inside.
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

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
bool file_exists(const std::string& path);
// Names in `dir`, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& dir);

// Success when equal; otherwise the first differing offset with the bytes around it.
testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);
// Success when equal; otherwise the first differing CR LF line, both versions shown.
testing::AssertionResult same_lines(std::string_view actual, std::string_view expected);

// The outcome of a step run in a child process.
struct ChildOutcome {
    std::optional<std::string> skipped; // why the step could not be run as asked
    std::optional<std::string> error;   // what() of the exception the step threw, if any
};

// Runs `step` in a child process as the unprivileged user nobody (65534), so that permission
// bits apply as they do for an ordinary user. A process that is not root already is one and
// runs the step in a child unchanged.
ChildOutcome run_unprivileged(const std::function<void()>& step);

// Runs `step` in a child process whose files may grow to at most `limit` bytes, so that a
// write beyond it fails as on a full disk.
ChildOutcome run_with_file_size_limit(std::size_t limit, const std::function<void()>& step);

// A document in which every field is exercised, cells outside the 37 x 23 used area included.
MapDocument busy_document();

} // namespace files_test
