#pragma once
// Helpers of the files tests: a document that exercises every field. The shared file helpers
// come from test_support.

#include "model/document.h"
#include "support/test_support.h"

namespace files_test {

using test_support::blank_map;
using test_support::error_text;
using test_support::file_exists;
using test_support::list_dir;
using test_support::make_cell;
using test_support::read_file;
using test_support::same_bytes;
using test_support::same_lines;
using test_support::TempDir;
using test_support::write_file;

// A document in which every field is exercised, cells outside the 37 x 23 used area included.
MapDocument busy_document();

} // namespace files_test
