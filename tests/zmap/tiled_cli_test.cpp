// "zmap tiled setup" and "zmap world tiled" run as a user runs them: the link into Tiled's
// folder of extensions, made once, moved, refused and removed; Tiled's world file of a world and
// the outputs it refuses.

#include "files/map_file.h"
#include "model/map_ops.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zmap_test;

namespace {

class TiledCli : public testing::Test {
protected:
    std::string path(std::string_view name) const { return m_dir / name; }

    // zmap with nothing of the user's environment but a private HOME and XDG_CONFIG_HOME.
    RunResult zmap_as_user(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {zmap_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::vector<std::string> env = {
            "HOME=" + path("home"), "XDG_CONFIG_HOME=" + path("config"), "PATH=/usr/bin:/bin"};
        return run_program(argv, m_dir.path(), &env);
    }

    std::string file_text(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir m_dir;
};

} // namespace

TEST_F(TiledCli, SetupLinksTheExtensionOnceMovesOurLinkAndRemovesIt) {
    const std::string link = path("config/tiled/extensions/mapeditor");
    const std::string extension = std::filesystem::canonical(TILED_EXTENSION_DIR).string();
    RunResult r = zmap_as_user({"tiled", "setup"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, link + " -> " + extension + "\n");
    EXPECT_EQ(std::filesystem::read_symlink(link), extension);
    r = zmap_as_user({"tiled", "setup"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, link + " -> " + extension + " (already set up)\n");

    // A link of that name elsewhere (another copy of MapEditor) now points at this one.
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(m_dir.path(), link);
    r = zmap_as_user({"tiled", "setup"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::filesystem::read_symlink(link), extension);

    r = zmap_as_user({"tiled", "setup", "--remove"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    r = zmap_as_user({"tiled", "setup", "--remove"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "no link " + link + " to remove\n");

    // What is no link is not ours: left alone, both ways.
    std::filesystem::create_directories(link);
    write_file(link + "/mine.js", "");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tiled", "setup"}, {"tiled", "setup", "--remove"}}) {
        r = zmap_as_user(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with("zmap: \"" + link + "\" is ")) << r.err;
        EXPECT_TRUE(std::filesystem::exists(link + "/mine.js"));
    }
}

TEST_F(TiledCli, WorldTiledRefusesWhatItMustNotWrite) {
    MapDocument map;
    set_startup_map(map);
    save_map_file(map, path("north.map"));
    save_map_file(map, path("sou\"th.map"));
    write_file(path("z.world"), "[world]\nname = Z\n\n[region north]\nmap = north.map\n"
                                "ids = 1-100\nat = 0,0\n\n[region south]\nmap = sou\"th.map\n"
                                "ids = 101-200\nat = 10,0\n");
    RunResult r = run_zmap({"world", "tiled", "z.world", "t.world"}, m_dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file_text("t.world").find("\"fileName\": \"sou\\\"th.map\",\n"), std::string::npos)
        << file_text("t.world");
    EXPECT_NE(file_text("t.world").find("\"x\": 520,\n"), std::string::npos);

    const std::string world = file_text("z.world");
    struct Case {
        const char* out;
        const char* message;
    };
    for (const Case& c : {Case{"./z.world", "output ./z.world is the same file as input z.world"},
                          Case{"t.json", "Tiled's world file must end in .world"},
                          Case{".world", "Tiled's world file must end in .world"}}) {
        SCOPED_TRACE(c.out);
        r = run_zmap({"world", "tiled", "z.world", c.out}, m_dir.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(file_text("z.world"), world);
    }
    // A region's map that is no map: nothing written.
    std::filesystem::remove(path("north.map"));
    r = run_zmap({"world", "tiled", "z.world", "u.world"}, m_dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::filesystem::exists(path("u.world")));
}
