/*
 * Builds maps in memory for the tests and runs the zmap program as a child process, keeping what
 * it prints. A drawing becomes a map cell by cell, with land numbered along the way. A run sends
 * both output streams to files in a temporary directory, waits for the child to end and only then
 * reads them back.
 */
#include "zmap_fixtures.h"

#include "model/map_ops.h"

#include <cassert>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zmap_test {

MapDocument map_from_rows(const std::vector<std::string>& rows) {
    MapDocument map;
    map.map_height = static_cast<int32_t>(rows.size());
    // The first row sets the width for all the others; at() throws when there are no rows.
    map.map_width = static_cast<int32_t>(rows.at(0).size());
    map.map_name.assign("Fixture");
    // Both kinds of land draw from this counter and water does not: "~ox" gives IDs 0, 1, 2.
    int32_t next_id = 1;
    for (int row = 1; row <= map.map_height; ++row) {
        const std::string& line = rows[static_cast<std::size_t>(row - 1)];
        assert(static_cast<int32_t>(line.size()) == map.map_width);
        for (int col = 1; col <= map.map_width; ++col) {
            TMap& c = cell(map, col, row);
            switch (line[static_cast<std::size_t>(col - 1)]) {
            case '~':
                c = make_cell(0, kWaterTile, 0);
                break;
            case 'o':
                c = make_cell(next_id++, 1, 1);
                break;
            case 'x':
                c = make_cell(next_id++, 1, 0);
                break;
            default:
                throw std::invalid_argument("unknown cell character in a fixture row");
            }
        }
    }
    return map;
}

MapDocument startup_map() {
    MapDocument map;
    set_startup_map(map);
    return map;
}

RunResult run_zmap(const std::vector<std::string>& args, const std::string& cwd) {
    // The child's output goes to files rather than pipes: nothing to drain while waiting.
    TempDir capture;
    const std::string out_path = capture / "out";
    const std::string err_path = capture / "err";
    std::vector<std::string> words = {ZMAP_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change or go away before the exec.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any failure in the child ends it with 127. _exit skips the exit handlers and buffered
        // output inherited from the parent, which would otherwise run or appear twice.
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(cwd.c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which then returns -1 and is tried again.
    while (::waitpid(child, &status, 0) < 0) {
    }
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

} // namespace zmap_test
