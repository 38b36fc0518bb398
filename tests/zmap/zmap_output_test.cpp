// What zmap's printing commands do when their output cannot be written (a full disk, a closed
// pipe): every one of them says so in one line and exits with 2, never 0 as if all was printed.

#include "files/map_file.h"
#include "zmap/commands.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace zmap_test;

TEST(ZmapOutput, AFailedOutputIsAnErrorForEveryPrintingCommand) {
    TempDir dir;
    const std::string map = dir / "a.map";
    save_map_file(startup_map(), map);
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--version"},
        {"help"},
        {"help", "sql"},
        {"tmx", "--help"},
        {"dump", "--help"},
        {"dump", map},
        {"info", map},
        {"diff", map, map},
        {"sql", map, "-o", "-"},
        {"merge", map, map, map, "-o", dir / "merged.map", "--json"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::ostringstream out, err;
        out.setstate(std::ios::badbit); // every write fails, as on a full disk
        EXPECT_EQ(zmap_main(args, nullptr, out, err), 2);
        EXPECT_EQ(err.str(), "zmap: Stream write error\n");
    }
}
