// Every zmap command that writes a file, run with an output that is one of the files it reads,
// under every name a file can have: it refuses with one line naming both, before it writes
// anything, and every file stays as it was. The two commands whose output is their input by
// design, merge without -o and copy within one map, keep working.

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace zmap_test;

namespace {

class ZmapSameFile : public ZmapProgramTest {
protected:
    void SetUp() override {
        MapDocument north = startup_map();
        north.map_name.assign("North");
        put_map("a.map", north);
        put_map("North.txt", north); // a map whose script would take its own name
        MapDocument other = north;
        desc(other, 2, 2).assign("Ford");
        put_map("b.map", other);
        put_map("base.map", north);
        put_map("ours.map", other);
        put_map("theirs.map", north);
        std::filesystem::create_symlink("a.map", path("link.map"));
        std::filesystem::create_symlink("b.map", path("link-b.map"));
        std::filesystem::create_hard_link(path("a.map"), path("hard.map"));
        std::filesystem::create_hard_link(path("base.map"), path("hard-base.map"));
        std::filesystem::create_directory(path("sub"));
        put_map("sub/land.tsx", north); // a map named as tmx export names the tileset
        std::filesystem::copy(tiles(), path("tiles"), std::filesystem::copy_options::recursive);
        ASSERT_EQ(run({"tmx", "export", "a.map", "q.tmx", "--tiles", "tiles"}).status, 0);
    }

    // Every file of the test's directory with its bytes, the tile set's included.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path())) {
            if (entry.is_regular_file()) {
                all[entry.path().string()] = read_file(entry.path().string());
            }
        }
        return all;
    }
};

TEST_F(ZmapSameFile, EveryWritingCommandRefusesAnOutputThatItReads) {
    const struct {
        std::vector<std::string> args;
        std::string output;
        std::string input;
    } cases[] = {
        {{"render", "a.map", "a.map"}, "a.map", "a.map"},
        {{"render", "a.map", "link.map"}, "link.map", "a.map"},
        {{"render", "a.map", "tiles/land/3.png", "--tiles", "tiles"},
         "tiles/land/3.png",
         "tiles/land/3.png"},
        {{"render", "a.map", "tiles/config.ini", "--tiles", "tiles"},
         "tiles/config.ini",
         "tiles/config.ini"},
        {{"sql", "a.map", "-o", "hard.map"}, "hard.map", "a.map"},
        {{"sql", "a.map", "-o", "sub/../a.map"}, "sub/../a.map", "a.map"},
        {{"sql", "North.txt"}, "North.txt", "North.txt"},
        {{"tmx", "export", "a.map", "link.map"}, "link.map", "a.map"},
        {{"tmx", "export", "sub/land.tsx", "sub/a.tmx"}, "sub/land.tsx", "sub/land.tsx"},
        {{"tmx", "export", "a.map", "tiles/land/3.png", "--tiles", "tiles"},
         "tiles/land/3.png",
         "tiles/land/3.png"},
        {{"tmx", "import", "q.tmx", "q.tmx"}, "q.tmx", "q.tmx"},
        {{"tmx", "import", "q.tmx", "land.tsx"}, "land.tsx", "land.tsx"},
        {{"diff", "a.map", "b.map", "--png", "b.map"}, "b.map", "b.map"},
        {{"diff", "a.map", "b.map", "--png", "link-b.map"}, "link-b.map", "b.map"},
        {{"diff", "a.map", "b.map", "--png", "hard.map"}, "hard.map", "a.map"},
        {{"merge", "base.map", "ours.map", "theirs.map", "-o", "theirs.map"},
         "theirs.map",
         "theirs.map"},
        {{"merge", "base.map", "ours.map", "theirs.map", "-o", "hard-base.map"},
         "hard-base.map",
         "base.map"},
        {{"merge", "base.map", "ours.map", "theirs.map", "-o", "ours.map"}, "ours.map", "ours.map"},
    };
    const auto before = files();
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& word : c.args) {
            line += word + " ";
        }
        SCOPED_TRACE(line);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: output " + c.output + " is the same file as input " + c.input +
                             ": name another output\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files(), before);
    }
}

TEST_F(ZmapSameFile, MergeWithoutOutAndCopyWithinOneMapStillWriteTheirInput) {
    RunResult r = run({"merge", "base.map", "ours.map", "theirs.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({"copy", "a.map", "a.map", "--region", "1,1,2,2", "--at", "3,3"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({"copy", "a.map", "link.map", "--region", "1,1,2,2", "--at", "5,5"});
    EXPECT_EQ(r.status, 0) << r.err;
    // And an output beside the inputs is written as always.
    r = run({"render", "a.map", "a.png", "--tiles", "tiles"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(path("a.png")));
}

} // namespace
