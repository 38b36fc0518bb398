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

// Runs the zmap program's tmx commands as child processes and checks their exit status, both
// output streams and the files left in the fixture's directory. The command lines mostly name
// files relative to that directory, while the checks reach them through path(). Import tests often
// start with export_startup(), change one spot of the returned text with replace_once() and feed
// the edited copy to import. A refusal means status 2 and one "zmap: " line, after which the
// target must be missing or unchanged. The memory test runs import through time instead, because
// it needs the peak of the child process alone.
class ZmapTmx : public ZmapProgramTest {
protected:
    // Exports the start-up map to ours.tmx and returns the tmx text.
    std::string export_startup() {
        put_map("a.map", startup_map());
        const RunResult r = run({"tmx", "export", "a.map", "ours.tmx", "--tiles", tiles()});
        // A fatal ASSERT_ compiles only in a void function, and this one returns text. A failed
        // export is therefore recorded here and the read below still takes place.
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(path("ours.tmx"));
    }
};

// Edits the first occurrence in place. If `from` is absent the test fails, since an unedited file
// would otherwise be imported as if it held the change. The fatal failure leaves only this
// function, so the caller goes on with the old text.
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
    ASSERT_TRUE(tsx.load_file(path("out/land.tsx").c_str()));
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
    EXPECT_STREQ(tmx.document_element().child("tileset").attribute("source").value(), "land.tsx");

    r = run({"tmx", "import", "out/world.tmx", "b.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(test_support::same_bytes(read_file(path("b.map")), bytes));
}

// The same b.map is the target of each case and is read again after each run, so a write by any
// one of them shows up under that case's trace.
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
    write_file(path("big.tsx"), std::string((4u << 20) + 1, ' '));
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
        {"big.tsx", "tileset: Cannot open file \"" + path("big.tsx") + "\". Larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string edited = tmx;
        replace_once(edited, "source=\"land.tsx\"", std::string("source=\"") + c.source + "\"");
        write_file(path("in.tmx"), edited);
        const RunResult r = run({"tmx", "import", path("in.tmx"), "b.map"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zmap: " + path("in.tmx") + ":6: " + c.error + "\n");
        EXPECT_FALSE(file_exists(path("b.map")));
    }
    // A tileset within its size but with more markup than a tile set of a map needs is refused
    // before its tree is built, at its own line.
    std::string many = "<tileset>";
    for (int i = 0; i <= 100'000; ++i) {
        many += "<a/>";
    }
    write_file(path("many.tsx"), many + "</tileset>");
    std::string edited = tmx;
    replace_once(edited, "source=\"land.tsx\"", "source=\"many.tsx\"");
    write_file(path("in.tmx"), edited);
    const RunResult r = run({"tmx", "import", path("in.tmx"), "b.map"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "zmap: " + path("many.tsx") +
                  ":1: more than 100000 tags, more than the tileset of any tile set needs\n");
    EXPECT_FALSE(file_exists(path("b.map")));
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
         "Cannot create file \"none/land.tsx\". No such file or directory",
         {"a.map", "short.map", "taken.tmx"}},
        {{"tmx", "export", "short.map", "x.tmx", "--tiles", tiles()},
         "short.map: Stream read error (650,040 bytes; a map file has 650,041)",
         {"a.map", "short.map", "taken.tmx"}},
        {{"tmx", "export", "a.map", "x.tmx", "--tiles", path("nothing")},
         "tile set \"" + path("nothing") + "/\": No such file or directory",
         {"a.map", "short.map", "taken.tmx"}},
        // The tileset file goes first; a map file that cannot be written leaves it there.
        {{"tmx", "export", "a.map", "taken.tmx", "--tiles", tiles()},
         "Cannot create file \"taken.tmx\". Is a directory",
         {"a.map", "land.tsx", "short.map", "taken.tmx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        expect_refused(run(c.args), c.error);
        EXPECT_EQ(test_support::list_dir(m_dir.path()), c.files_after);
    }
}

// One tileset file per tile set: every map exported into a folder names the same land.tsx, so
// that Tiled sees one tileset in both when a tile is copied between them; a land.tsx there of
// other pictures, which other maps may use, is left alone.
TEST_F(ZmapTmx, MapsExportedIntoOneFolderShareOneTilesetFile) {
    put_map("a.map", startup_map());
    put_map("b.map", random_odd_map(5));
    for (const char* map : {"a", "b"}) {
        const RunResult r = run({"tmx", "export", std::string(map) + ".map",
                                 std::string(map) + ".tmx", "--tiles", tiles()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string tsx = read_file(path("land.tsx"));
        pugi::xml_document tmx;
        ASSERT_TRUE(tmx.load_file(path(std::string(map) + ".tmx").c_str()));
        EXPECT_STREQ(tmx.document_element().child("tileset").attribute("source").value(),
                     "land.tsx");
    }
    EXPECT_EQ(test_support::list_dir(m_dir.path()),
              (std::vector<std::string>{"a.map", "a.tmx", "b.map", "b.tmx", "land.tsx"}));

    const std::string others =
        "<tileset name=\"land\"><tile id=\"0\"><image source=\"elsewhere/0.png\"/></tile>"
        "</tileset>";
    write_file(path("land.tsx"), others);
    const RunResult r = run({"tmx", "export", "a.map", "c.tmx", "--tiles", tiles()});
    expect_refused(r, "\"land.tsx\" is not the tileset of the tile set \"" + tiles() +
                          "/\" and other maps may use it: export into another folder, or "
                          "remove it");
    EXPECT_EQ(read_file(path("land.tsx")), others);
    EXPECT_FALSE(file_exists(path("c.tmx")));
    std::filesystem::create_directory(path("d"));
    std::filesystem::create_directory(path("d/land.tsx"));
    expect_refused(run({"tmx", "export", "a.map", "d/a.tmx", "--tiles", tiles()}),
                   "Cannot open file \"d/land.tsx\". Is a directory");
    EXPECT_FALSE(file_exists(path("d/a.tmx")));
    std::filesystem::remove_all(path("d"));

    // A name of another format is refused before anything is written.
    const std::vector<std::string> before = test_support::list_dir(m_dir.path());
    for (const std::string name : {"a.tmj", "new/a.json", "a", ".tmx", "new/.tmx"}) {
        SCOPED_TRACE(name);
        const bool json = name.ends_with(".tmj") || name.ends_with(".json");
        expect_refused(run({"tmx", "export", "a.map", name, "--tiles", tiles()}),
                       "\"" + name + "\" does not end in .tmx: tmx export writes a TMX map" +
                           (json ? ", which Tiled can save as JSON (File > Save As)" : ""));
        EXPECT_EQ(test_support::list_dir(m_dir.path()), before);
    }
}

TEST_F(ZmapTmx, HelpAndUsage) {
    for (const std::string command : {"export", "import"}) {
        SCOPED_TRACE(command);
        const RunResult r = run({"tmx", command, "--help"});
        EXPECT_EQ(r.status, 0);
        // rfind with start position 0 can match only at the very beginning, so a result of 0 means
        // "starts with" and anything else is npos.
        EXPECT_EQ(r.out.rfind("Usage: zmap tmx " + command + " ", 0), 0u) << r.out;
    }
    const RunResult overview = run({"--help"});
    // The leading line break ties the match to the start of a line in the command list.
    EXPECT_NE(overview.out.find("\n  tmx export MAP OUT.tmx "), std::string::npos);
    EXPECT_NE(overview.out.find("\n  tmx import TMX OUT.map "), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The group and every command answer "help" too.
    const struct {
        std::vector<std::string> args;
        std::string starts;
    } helps[] = {
        {{"tmx", "--help"},
         "Usage: zmap tmx export MAP OUT.tmx [--tiles DIR]\n"
         "       zmap tmx import IN.tmx OUT.map [--quiet] [--strict]\n\n"
         "Run 'zmap help tmx COMMAND' for one of them.\n"},
        {{"help", "tmx"}, "Usage: zmap tmx export MAP OUT.tmx [--tiles DIR]\n"},
        {{"help"}, "Usage: zmap COMMAND [ARGUMENTS]\n"},
        {{"help", "--help"}, "Usage: zmap help [COMMAND...]\n"},
        {{"help", "help"}, "Usage: zmap help [COMMAND...]\n"},
        {{"help", "tmx", "import"}, "Usage: zmap tmx import IN.tmx OUT.map"},
        {{"help", "db"}, "Usage: zmap db push MAP"},
        {{"help", "db", "push"}, "Usage: zmap db push MAP"},
        {{"db", "--help"}, "Usage: zmap db push MAP"},
        {{"help", "sql"}, "Usage: zmap sql MAP"},
    };
    for (const auto& h : helps) {
        // The index stays valid for a single argument: 1 % 1 is 0, which repeats the word, while
        // two or more arguments give index 1.
        SCOPED_TRACE(h.args[0] + " " + h.args[1 % h.args.size()]);
        const RunResult r = run(h.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(h.starts, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // A group without a known command is reported as such even when --help follows, as {"tmx",
    // "draw", "--help"} shows.
    const std::vector<Case> cases = {
        {{"help", "draw"}, "unknown command 'draw' (see 'zmap --help')"},
        {{"help", "tmx", "draw"}, "unknown command 'tmx draw' (see 'zmap --help')"},
        {{"tmx", "draw", "--help"},
         "'tmx' needs one of 'tmx export', 'tmx import' (see 'zmap --help')"},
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

TEST_F(ZmapTmx, WarningsQuietAndStrict) {
    std::string tmx = export_startup();
    // Adds an element that import can skip: on its own it costs a warning, and only --strict turns
    // that into a refusal.
    replace_once(tmx, "</map>", " <imagelayer id=\"9\" name=\"sky\"/>\n</map>");
    write_file(path("in.tmx"), tmx);
    const std::string warning = "in.tmx: layer \"sky\" is not kept in a .map";
    const struct {
        const char* option;
        int status;
        std::string err;
        bool written;
    } cases[] = {
        {nullptr, 0, "zmap: warning: " + warning + "\n", true},
        {"--quiet", 0, "", true},
        {"--strict", 2, "zmap: " + warning + " (refused by --strict)\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option == nullptr ? "plain" : c.option);
        // Without this, the --strict row would find the b.map of the rows before it. On the first
        // row nothing is there, and remove() then just returns false.
        std::filesystem::remove(path("b.map"));
        std::vector<std::string> args = {"tmx", "import", "in.tmx", "b.map"};
        if (c.option != nullptr) {
            args.push_back(c.option);
        }
        const RunResult r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(file_exists(path("b.map")), c.written);
    }
    // A file without anything to warn about passes --strict.
    export_startup();
    const RunResult r = run({"tmx", "import", "ours.tmx", "b.map", "--strict"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// The import's memory stays bounded whatever the file holds: each hostile file is refused, and
// its peak, like that of a full map, is measured in the child process. The sanitizers' shadow
// memory would make the figure meaningless.
TEST_F(ZmapTmx, MemoryIsBoundedWhateverTheFileHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is not measured under the sanitizers";
#endif
    // Through time(1): a child forked from this big test process would count its pages too.
    const auto import = [&](const std::string& tmx, long& peak_kib) {
        // time writes its figure to a file of its own, which keeps r.err down to what zmap
        // printed.
        const std::string peak_file = path("peak");
        const RunResult r = run_program(
            {"/usr/bin/time", "-f", "%M", "-o", peak_file, ZMAP_EXE, "tmx", "import", tmx, "b.map"},
            m_dir.path());
        // The last line; a status other than 0 is reported on a line before it.
        std::string lines = read_file(peak_file);
        // Removing the final line break lets rfind find the one before the last line. If there is
        // only one line, rfind gives npos, npos + 1 wraps to 0 and the whole text is parsed. The
        // file must not be empty, as pop_back needs a character.
        lines.pop_back();
        peak_kib = std::stol(lines.substr(lines.rfind('\n') + 1));
        return r;
    };
    // time's %M counts in KiB, so this is 256 MiB.
    constexpr long kBoundKib = 256 * 1024;
    // Appends whole pieces until at least `bytes` are there. The result can run over by less than
    // one piece, which the reserve allows for.
    const auto repeated = [](std::string_view piece, std::size_t bytes) {
        std::string text;
        text.reserve(bytes + piece.size());
        while (text.size() < bytes) {
            text += piece;
        }
        return text;
    };
    // 33,554,432 - 4,096 = 33,550,336 bytes, which leaves room for the enclosing tags below the 32
    // MiB limit.
    constexpr std::size_t kNear32MiB = (32u << 20) - 4096;
    // error_part tells which check stopped the file. The first two rows meet the tag limit, with
    // about 8.4 million and 1.03 million tags. The third has 399,000 tags of 19 bytes, 7,581,000
    // bytes in all, filled up with spaces; it passes the limits and fails only on the missing
    // orientation. The fourth is refused for its size.
    const struct {
        const char* name;
        std::string text;
        long bound_kib;
        std::string error_part;
    } cases[] = {
        {"empty elements", "<map>" + repeated("<a/>", kNear32MiB) + "</map>", kBoundKib,
         "tags, more than any map"},
        {"a million properties",
         "<map><properties>" + repeated("<property name=\"p\" value=\"v\"/>\n", 32'000'000) +
             "</properties></map>",
         kBoundKib, "tags, more than any map"},
        // Just within the markup limits, with long text: the largest tree a file can build.
        {"the most markup allowed",
         "<map>" + repeated("<a b=\"\" c=\"\" d=\"\"/>", 399'000 * 19) +
             repeated(" ", kNear32MiB - 399'000 * 19) + "</map>",
         kBoundKib, "orientation \"\", not \"orthogonal\""},
        {"larger than 32 MiB", repeated(" ", (33u << 20)), kBoundKib, "Larger than 32 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("in.tmx"), c.text);
        long peak_kib = 0;
        const RunResult r = import("in.tmx", peak_kib);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.error_part), std::string::npos) << r.err;
        EXPECT_LE(peak_kib, c.bound_kib);
        EXPECT_FALSE(file_exists(path("b.map")));
    }

    // A full map of 100 x 100 cells, each with a description of 32 escaped bytes.
    MapDocument full = random_odd_map(3, 100);
    full.map_width = 100;
    full.map_height = 100;
    for (ShortText& text : full.map_desc) {
        text.assign(std::string(32, '\x01'));
    }
    put_map("full.map", full);
    ASSERT_EQ(run({"tmx", "export", "full.map", "full.tmx", "--tiles", tiles()}).status, 0);
    long peak_kib = 0;
    const RunResult r = import("full.tmx", peak_kib);
    EXPECT_EQ(r.status, 0) << r.err;
    // A valid map of full size has to stay within 64 MiB, a quarter of what the refused files may
    // use.
    EXPECT_LE(peak_kib, 64 * 1024);
}
