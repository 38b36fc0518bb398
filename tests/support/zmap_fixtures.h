#pragma once
// Helpers of the tests of zmap and its libraries: maps drawn as rows of characters, odd maps,
// a test tile set, and the zmap program run as a child process. The private directories and
// file helpers come from test_support.

#include "model/document.h"
#include "support/test_support.h"

#include <cstdint>
#include <string>
#include <string_view>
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

// The IDs of the editor's numbering, counted here cell by cell: the land cells of the used
// area get start, start + 1, ... in row order, water 0; nothing else changes.
void number_by_hand(MapDocument& map, int32_t start);

// The editor's start-up map.
MapDocument startup_map();

// A map of size 10..`max_size` whose cells hold what a map file may bring: tile numbers with
// and without a picture in a set of 0..99 (negative too), IDs negative, duplicated and at the
// ends of their range, passable bytes 0..255, full reserved bytes, descriptions and a name with
// quotes, backslashes, control bytes, CR and LF, 0x98 and Cyrillic, and cells outside the used
// area that hold something. The same `seed` gives the same map.
MapDocument random_odd_map(unsigned seed, int max_size = 40);

// The odd maps every TMX round trip is proven on, in-process and through the real Tiled alike:
// seeds 1..kOddMapCases, the last of them up to 100 x 100.
constexpr unsigned kOddMapCases = 24;
MapDocument odd_map_case(unsigned seed);

// A tile set of tiles 0..55 in `dir` whose pixels tell tile, column and row apart.
constexpr int kTestTileCount = 55;
uint32_t test_tile_pixel(int n, int x, int y);
void write_test_tile_set(const std::string& dir);

struct RunResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// The path of this build's zmap program.
std::string zmap_path();

// Runs the zmap program with `args` in the directory `cwd` and waits for it.
RunResult run_zmap(const std::vector<std::string>& args, const std::string& cwd);

// Runs the program `argv[0]` (a path) with `argv` in `cwd` and waits for it; with `env` given
// the program gets exactly that environment ("NAME=VALUE" each), else this process's.
RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd,
                      const std::vector<std::string>* env = nullptr);

// A test of the zmap program: a private directory to run it in, and one test tile set
// (write_test_tile_set) for the whole suite.
class ZmapProgramTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    RunResult run(const std::vector<std::string>& args) { return run_zmap(args, m_dir.path()); }
    std::string path(std::string_view name) const { return m_dir / name; }
    // Saves `map` as NAME in the test's directory and returns its bytes.
    std::string put_map(std::string_view name, const MapDocument& map);
    static const std::string& tiles() { return s_tiles->path(); }

    TempDir m_dir;
    static TempDir* s_tiles;
};

} // namespace zmap_test
