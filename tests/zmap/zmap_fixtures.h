#pragma once
// Helpers of the zmap tests: maps drawn as rows of characters, private temporary directories,
// whole-file reads and writes, and the zmap program run as a child process.

#include "model/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace zmap_test {

// A map whose used area is drawn by `rows` (all of one length, 10..100, and 10..100 of them):
//   '~' water: tile 49, impassable, ID 0
//   'o' walkable land: tile 1, passable, the next ID
//   'x' impassable land: tile 1, impassable, the next ID
// IDs count from 1 in row order over the land cells.
MapDocument map_from_rows(const std::vector<std::string>& rows);

// A cell record with the three fields that matter; the rest empty.
TMap make_cell(int32_t loc_id, int32_t land_tile, uint8_t passable);

// The editor's start-up map.
MapDocument startup_map();

// A fresh directory, removed with everything in it at the end of the test.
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

struct RunResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs the zmap program with `args` in the directory `cwd` and waits for it.
RunResult run_zmap(const std::vector<std::string>& args, const std::string& cwd);

} // namespace zmap_test
