#pragma once
// Helpers for the tests of what happens where the system refuses: real mounts (a small tmpfs, a
// read-only bind mount) in a mount namespace of the test's own, so that what a test mounts
// vanishes with its process even when it crashes. The private directories and file helpers
// come from test_support.

#include "support/test_support.h"

#include <functional>
#include <optional>
#include <string>

namespace fault_test {

using test_support::ChildReport;
using test_support::error_text;
using test_support::file_exists;
using test_support::list_dir;
using test_support::read_file;
using test_support::run_in_child;
using test_support::same_bytes;
using test_support::TempDir;
using test_support::write_file;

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
