#pragma once
// Helpers of the zmap tests: maps drawn as rows of characters and the zmap program run as a
// child process. The private directories and file helpers come from test_support.

#include "model/document.h"
#include "support/test_support.h"

#include <string>
#include <vector>

namespace zmap_test {

using test_support::file_exists;
using test_support::make_cell;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// A map whose used area is drawn by `rows` (all of one length, 10..100, and 10..100 of them):
//   '~' water: tile 49, impassable, ID 0
//   'o' walkable land: tile 1, passable, the next ID
//   'x' impassable land: tile 1, impassable, the next ID
// IDs count from 1 in row order over the land cells.
MapDocument map_from_rows(const std::vector<std::string>& rows);

// The editor's start-up map.
MapDocument startup_map();

struct RunResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs the zmap program with `args` in the directory `cwd` and waits for it.
RunResult run_zmap(const std::vector<std::string>& args, const std::string& cwd);

} // namespace zmap_test
