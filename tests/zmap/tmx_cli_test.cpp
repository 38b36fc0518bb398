// "zmap tmx export" and "zmap tmx import" run as a user runs them: the files they write or
// leave alone, their one-line errors, and the tileset file that import may read.

#include "files/map_file.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>

#include <sys/stat.h>

using namespace zmap_test;

namespace {

class ZmapTmx : public ZmapProgramTest {
protected:
    // Exports the start-up map to ours.tmx and returns the tmx text.
    std::string export_startup() {
        put_map("a.map", startup_map());
        const RunResult r = run({"tmx", "export", "a.map", "ours.tmx", "--tiles", tiles()});
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(path("ours.tmx"));
    }
};

void replace_once(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, text.npos) << from;
    text.replace(at, from.size(), to);
}

// zmap refused the command with status 2 and the one line "zmap: ERROR", printing nothing else.
void expect_refused(const RunResult& r, const std::string& error) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zmap: " + error + "\n");
    EXPECT_EQ(r.out, "");
}

} // namespace

TEST_F(ZmapTmx, ExportThenImportGivesTheMapFileBack) {
    const MapDocument map = random_odd_map(11);
    const std::string bytes = put_map("a.map", map);
    std::filesystem::create_directory(path("out"));
    RunResult r = run({"tmx", "export", "a.map", "out/world.tmx", "--tiles", tiles()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");

    // The tileset names every picture of the set, 0..55, by a path relative to its own place.
    pugi::xml_document tsx;
    ASSERT_TRUE(tsx.load_file(path("out/world.tsx").c_str()));
    int tiles_listed = 0;
    for (const pugi::xml_node tile : tsx.document_element().children("tile")) {
        const std::string source = tile.child("image").attribute("source").value();
        EXPECT_NE(source[0], '/');
        EXPECT_TRUE(std::filesystem::equivalent(
            path("out/" + source), tiles() + "/land/" + tile.attribute("id").value() + ".png"));
        ++tiles_listed;
    }
    EXPECT_EQ(tiles_listed, kTestTileCount + 1);
    pugi::xml_document tmx;
    ASSERT_TRUE(tmx.load_file(path("out/world.tmx").c_str()));
    EXPECT_STREQ(tmx.document_element().child("tileset").attribute("source").value(), "world.tsx");

    r = run({"tmx", "import", "out/world.tmx", "b.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(test_support::same_bytes(read_file(path("b.map")), bytes));
}

TEST_F(ZmapTmx, ARefusedImportWritesNothing) {
    std::string tmx = export_startup();
    replace_once(tmx, "orientation=\"orthogonal\"", "orientation=\"hexagonal\"");
    write_file(path("bad.tmx"), tmx);
    write_file(path("b.map"), "old");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"tmx", "import", "bad.tmx", "b.map"},
         "bad.tmx:2: orientation \"hexagonal\", not \"orthogonal\""},
        {{"tmx", "import", "none.tmx", "b.map"},
         "Cannot open file \"none.tmx\". No such file or directory"},
        {{"tmx", "import", ".", "b.map"}, "Cannot open file \".\". Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        expect_refused(run(c.args), c.error);
        EXPECT_EQ(read_file(path("b.map")), "old");
    }
}

TEST_F(ZmapTmx, ImportReadsOnlyARegularTsxFileAsTheTileset) {
    const std::string tmx = export_startup();
    ASSERT_EQ(::mkfifo(path("pipe.tsx").c_str(), 0644), 0);
    std::filesystem::create_directory(path("dir.tsx"));
    write_file(path("secret.txt"), "<tileset><tile id=\"0\"><image/></tile></tileset>");
    const struct {
        const char* source;
        std::string error;
    } cases[] = {
        {"secret.txt", "tileset \"secret.txt\" is no .tsx file"},
        {"/etc/passwd", "tileset \"/etc/passwd\" is no .tsx file"},
        {"pipe.tsx", "tileset: Cannot open file \"" + path("pipe.tsx") + "\". Not a regular file"},
        {"dir.tsx", "tileset: Cannot open file \"" + path("dir.tsx") + "\". Is a directory"},
        {"gone.tsx",
         "tileset: Cannot open file \"" + path("gone.tsx") + "\". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string edited = tmx;
        replace_once(edited, "source=\"ours.tsx\"", std::string("source=\"") + c.source + "\"");
        write_file(path("in.tmx"), edited);
        const RunResult r = run({"tmx", "import", path("in.tmx"), "b.map"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + path("in.tmx") + ":6: " + c.error + "\n");
        EXPECT_FALSE(file_exists(path("b.map")));
    }
}

TEST_F(ZmapTmx, ExportFailuresNameTheFileAndKeepWhatWasThere) {
    put_map("a.map", startup_map());
    write_file(path("short.map"), encode_map_file(startup_map()).substr(1));
    std::filesystem::create_directory(path("taken.tmx"));
    struct Case {
        std::vector<std::string> args;
        std::string error;
        std::vector<std::string> files_after;
    };
    const std::vector<Case> cases = {
        {{"tmx", "export", "a.map", "none/x.tmx", "--tiles", tiles()},
         "Cannot create file \"none/x.tsx\". No such file or directory",
         {"a.map", "short.map", "taken.tmx"}},
        {{"tmx", "export", "short.map", "x.tmx", "--tiles", tiles()},
         "Stream read error",
         {"a.map", "short.map", "taken.tmx"}},
        {{"tmx", "export", "a.map", "x.tmx", "--tiles", path("nothing")},
         "tile set \"" + path("nothing") + "/\": No such file or directory",
         {"a.map", "short.map", "taken.tmx"}},
        // The tileset file goes first; a map file that cannot be written leaves it there.
        {{"tmx", "export", "a.map", "taken.tmx", "--tiles", tiles()},
         "Cannot create file \"taken.tmx\". Is a directory",
         {"a.map", "short.map", "taken.tmx", "taken.tsx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        expect_refused(run(c.args), c.error);
        EXPECT_EQ(test_support::list_dir(m_dir.path()), c.files_after);
    }
}

TEST_F(ZmapTmx, HelpAndUsage) {
    for (const std::string command : {"export", "import"}) {
        SCOPED_TRACE(command);
        const RunResult r = run({"tmx", command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage: zmap tmx " + command + " ", 0), 0u) << r.out;
    }
    const RunResult overview = run({"--help"});
    EXPECT_NE(overview.out.find("\n  tmx export MAP OUT.tmx "), std::string::npos);
    EXPECT_NE(overview.out.find("\n  tmx import TMX OUT.map "), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"tmx"}, "'tmx' needs one of 'tmx export', 'tmx import' (see 'zmap --help')"},
        {{"tmx", "draw"}, "'tmx' needs one of 'tmx export', 'tmx import' (see 'zmap --help')"},
        {{"tmx", "export", "a.map"},
         "'tmx export' takes 2 arguments, not 1 (see 'zmap tmx export --help')"},
        {{"tmx", "import", "a.tmx", "b.map", "--tiles", "x"},
         "unknown option '--tiles' (see 'zmap tmx import --help')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + c.error + "\n");
    }
}
