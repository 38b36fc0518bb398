#pragma once
// Helpers for the fault tests: a private directory per test, whole-file reads, and real mounts
// (a small tmpfs, a read-only bind mount) in a mount namespace of the test's own, so that what
// a test mounts vanishes with its process even when it crashes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fault_test {

// A fresh directory (mode 0755), removed with everything in it at the end of the test.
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
bool exists(const std::string& path);
// Names in `dir`, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& dir);

// Success when equal; otherwise the sizes and the first differing offset.
testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);

// Moves this process into a mount namespace of its own whose mounts do not propagate back.
// Returns why that is impossible (not root, no CAP_SYS_ADMIN), or nothing on success.
std::optional<std::string> enter_private_mounts();

// Mounts a tmpfs of `size` (as mount(8) takes it: "600k") at the existing directory `dir`.
void mount_tmpfs(const std::string& dir, const std::string& size);

// Makes `dir` a read-only view of `source`.
void mount_read_only_bind(const std::string& source, const std::string& dir);

void unmount(const std::string& dir);

// "Cannot create file "PATH". REASON" with the system's text for `error`.
std::string cannot_create(const std::string& path, int error);

} // namespace fault_test
