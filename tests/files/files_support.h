#pragma once
// Helpers of the files tests: a child process that runs a step with a file size limit, and a
// document that exercises every field. The shared file helpers come from test_support.

#include "model/document.h"
#include "support/test_support.h"

#include <functional>
#include <optional>
#include <string>

namespace files_test {

using test_support::error_text;
using test_support::file_exists;
using test_support::list_dir;
using test_support::make_cell;
using test_support::read_file;
using test_support::same_bytes;
using test_support::same_lines;
using test_support::TempDir;
using test_support::write_file;

// The outcome of a step run in a child process.
struct ChildOutcome {
    std::optional<std::string> skipped; // why the step could not be run as asked
    std::optional<std::string> error;   // what() of the exception the step threw, if any
};

// Runs `step` in a child process whose files may grow to at most `limit` bytes, so that a
// write beyond it fails as on a full disk.
ChildOutcome run_with_file_size_limit(std::size_t limit, const std::function<void()>& step);

// A document in which every field is exercised, cells outside the 37 x 23 used area included.
MapDocument busy_document();

} // namespace files_test
