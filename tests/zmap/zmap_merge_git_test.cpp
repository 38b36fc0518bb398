// "zmap merge" as git's merge driver, set up as README says and called by the real git in a
// repository of the test's own, with its own HOME and global configuration: merges, rebases
// and cherry-picks of maps edited on two branches. The expected maps are built here from the
// edits themselves.

#include "files/map_file.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

using namespace zmap_test;

namespace {

// Runs real merges, rebases and cherry-picks through git and compares the map they leave with one
// built in memory. SetUp makes a repository whose attributes and configuration hand *.map files to
// zmap, then commits a first map of 20 x 15 cells. A test branches from there, commits edited
// copies on the branches and lets git call the driver. Where a conflict is expected, it passes
// may_fail and checks git's output, the working tree and the status of the files.
const std::vector<std::string> kRows = {
    "~~~~~~~~~~~~~~~~~~~~", "~oooooooooooooooooo~", "~ooooooooxxooooooo~~", "~oooooooooooooooooo~",
    "~oooooooooooooooooo~", "~oooooooooooooooooo~", "~ooooooooooooo~oooo~", "~oooooooooooooooooo~",
    "~oooooooooooooooooo~", "~oooooooooooooooooo~", "~oooooooooooooooooo~", "~oooooooooooooooooo~",
    "~oooooooooooooooooo~", "~oooooooooooooooooo~", "~~~~~~~~~~~~~~~~~~~~",
};

class GitMerge : public testing::Test {
protected:
    // The order matters: the repository must exist before the settings without --global, which go
    // into its own configuration. The commit comes last because it needs the user's name and
    // address and the .gitattributes file.
    void SetUp() override {
        std::filesystem::create_directory(m_repo);
        // The directory of the zmap under test goes first in PATH, because the driver below is the
        // bare command "zmap".
        const std::string zmap_dir = std::filesystem::path(zmap_path()).parent_path();
        // LC_ALL=C keeps git's messages untranslated, as the check for "CONFLICT (content)" needs.
        m_env = {"HOME=" + m_home.path(), "GIT_CONFIG_GLOBAL=" + (m_home / "gitconfig"),
                 "GIT_CONFIG_NOSYSTEM=1", "PATH=" + zmap_dir + ":/usr/bin:/bin", "LC_ALL=C"};
        git({"init", "-q", "-b", "main"});
        git({"config", "--global", "user.name", "Map Tester"});
        git({"config", "--global", "user.email", "tester@example.invalid"});
        // README's lines.
        write_file(m_repo + "/.gitattributes", "*.map merge=zmap diff=zmap\n");
        git({"config", "merge.zmap.name", "MapEditor maps"});
        // Git puts the ancestor in for %O, the current side for %A, the other for %B and the
        // file's path for %P. It takes the result from the %A file, which is where merge writes
        // without -o, and reads a non-zero exit as a conflict.
        git({"config", "merge.zmap.driver", "zmap merge %O %A %B --path %P"});
        git({"config", "diff.zmap.textconv", "zmap dump"});
        base = std::make_unique<MapDocument>(map_from_rows(kRows));
        base->map_name.assign("North");
        commit(*base, "base");
    }

    // Runs git in the repository; a failure fails the test unless `may_fail`.
    RunResult git(const std::vector<std::string>& args, bool may_fail = false) {
        std::vector<std::string> argv = {"/usr/bin/git"};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = run_program(argv, m_repo, &m_env);
        // EXPECT records the failure and lets the test go on. Callers that pass may_fail check the
        // status themselves.
        if (!may_fail) {
            EXPECT_EQ(r.status, 0) << "git " << args.at(0) << ": " << r.out << r.err;
        }
        return r;
    }

    // Commits to the branch checked out. The map must differ from the one committed there, since
    // git commit fails when nothing is staged. The parent directory is made first for names such
    // as maps/east.map.
    void commit(const MapDocument& map, const std::string& message,
                const std::string& name = "north.map") {
        std::filesystem::create_directories(
            std::filesystem::path(m_repo + "/" + name).parent_path());
        write_file(m_repo + "/" + name, encode_map_file(map));
        git({"add", ".gitattributes", name});
        git({"commit", "-q", "-m", message});
    }

    std::unique_ptr<MapDocument> worktree_map(const std::string& name = "north.map") {
        auto map = std::make_unique<MapDocument>();
        load_map_file(*map, m_repo + "/" + name);
        return map;
    }

    std::unique_ptr<MapDocument> copy_of(const MapDocument& map) {
        return std::make_unique<MapDocument>(map);
    }

    TempDir m_home;
    // Built from m_home, so it must stay declared after it.
    std::string m_repo = m_home / "repo";
    std::vector<std::string> m_env;
    std::unique_ptr<MapDocument> base;
};

// The lines of `text` that begin with `prefix`, sorted.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    // Sorting frees the checks from the order of printing. '(' sorts before 'w' and digits before
    // letters, so cells come before "width" and a summary such as "2 conflicts" before "conflict".
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Two edits of different cells: a new tile with a description and an impassable cell.
void edit_theirs(MapDocument& map) {
    // Shares no cell with edit_ours, so the expected map can take both edits in either order.
    cell(map, 5, 5).land_tile = 30;
    desc(map, 5, 5).assign("Ford");
    cell(map, 6, 6).passable = 0;
}

// A lake where there was land, and the name.
void edit_ours(MapDocument& map) {
    cell(map, 15, 10).land_tile = kWaterTile;
    cell(map, 15, 10).passable = 0;
    map.map_name.assign("Nord");
}

} // namespace

TEST_F(GitMerge, EditsOfDifferentCellsANameAndARenumberingOnBothMergeClean) {
    git({"checkout", "-q", "-b", "theirs"});
    auto theirs = copy_of(*base);
    edit_theirs(*theirs);
    number_by_hand(*theirs, 1000);
    commit(*theirs, "theirs: a ford, renumbered");

    git({"checkout", "-q", "main"});
    auto ours = copy_of(*base);
    edit_ours(*ours);
    number_by_hand(*ours, 1000);
    commit(*ours, "ours: a lake, renamed, renumbered");

    const RunResult r = git({"merge", "-m", "merged", "theirs"}, true);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("renumbered from 1000"), std::string::npos) << r.out << r.err;

    auto expected = copy_of(*base);
    edit_theirs(*expected);
    edit_ours(*expected);
    // Numbered last, as on each branch, so the IDs follow from the merged cells, the lake
    // included, and not from one side's numbering.
    number_by_hand(*expected, 1000);
    EXPECT_EQ(*worktree_map(), *expected);
    // No output means that the merge is committed and no file is left changed, unmerged or
    // untracked.
    EXPECT_EQ(git({"status", "--porcelain"}).out, "");
}

TEST_F(GitMerge, OverlappingEditsAreAConflictThatKeepsOursAndListsExactlyThoseFields) {
    git({"checkout", "-q", "-b", "theirs"});
    auto theirs = copy_of(*base);
    cell(*theirs, 3, 3).land_tile = 21;
    desc(*theirs, 4, 4).assign("West");
    cell(*theirs, 8, 8).passable = 0; // theirs alone
    // Base 20, theirs 25 and ours 30: both sides changed the width, and differently, so it
    // conflicts like the tile and the description.
    theirs->map_width = 25;
    commit(*theirs, "theirs");

    git({"checkout", "-q", "main"});
    auto ours = copy_of(*base);
    cell(*ours, 3, 3).land_tile = 20;
    desc(*ours, 4, 4).assign("Ost");
    ours->map_width = 30;
    commit(*ours, "ours");

    const RunResult r = git({"merge", "-m", "merged", "theirs"}, true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("CONFLICT (content): Merge conflict in north.map"), std::string::npos)
        << r.out;
    EXPECT_EQ(lines_starting(r.out + r.err, "north.map: conflict "),
              (std::vector<std::string>{
                  "north.map: conflict (3, 3) tile: base 1, ours 20, theirs 21",
                  "north.map: conflict (4, 4) description: base \"\", ours \"Ost\", theirs "
                  "\"West\"",
                  "north.map: conflict width: base 20, ours 30, theirs 25",
              }))
        << r.out << r.err;
    // The conflicted fields keep the values of ours, while their change at (8, 8) is taken
    // although the merge as a whole stops.
    auto expected = copy_of(*ours);
    cell(*expected, 8, 8).passable = 0;
    EXPECT_EQ(*worktree_map(), *expected);
    EXPECT_EQ(git({"status", "--porcelain"}).out, "UU north.map\n");

    // Resolved as README shows: THEIRS's cell from git's stage 3, then the file added.
    write_file(m_repo + "/theirs.map", git({"show", ":3:north.map"}).out);
    // The region 3,3,3,3 is the single cell (3, 3), so their tile 21 comes over while the
    // description at (4, 4) and the width stay as in ours.
    const RunResult copy =
        run_zmap({"copy", "theirs.map", "north.map", "--region", "3,3,3,3"}, m_repo);
    EXPECT_EQ(copy.status, 0) << copy.err;
    cell(*expected, 3, 3).land_tile = 21;
    EXPECT_EQ(*worktree_map(), *expected);
    std::filesystem::remove(m_repo + "/theirs.map");
    git({"add", "north.map"});
    git({"commit", "-q", "--no-edit"});
}

TEST_F(GitMerge, RebaseAndCherryPickMergeThroughTheDriver) {
    git({"checkout", "-q", "-b", "feature"});
    auto feature = copy_of(*base);
    cell(*feature, 5, 5).land_tile = 30;
    commit(*feature, "feature: a tile");
    // Starts from main, still at the first commit, so that picked does not contain the tile from
    // feature.
    git({"checkout", "-q", "-b", "picked", "main"});
    auto picked = copy_of(*base);
    desc(*picked, 7, 7).assign("Picked");
    commit(*picked, "picked: a description");

    git({"checkout", "-q", "main"});
    auto main = copy_of(*base);
    cell(*main, 6, 6).land_tile = 31;
    commit(*main, "main: another tile");

    git({"cherry-pick", "picked"});
    // The driver gets the parent of the picked commit, here the first commit, as base and main as
    // ours. The tile at (6, 6) therefore stays and the description is added.
    auto expected = copy_of(*main);
    desc(*expected, 7, 7).assign("Picked");
    EXPECT_EQ(*worktree_map(), *expected);

    git({"checkout", "-q", "feature"});
    git({"rebase", "-q", "main"});
    cell(*expected, 5, 5).land_tile = 30;
    EXPECT_EQ(*worktree_map(), *expected);
    // Four commits: the first map, main's tile, the picked description and the replayed tile from
    // feature.
    EXPECT_EQ(git({"rev-list", "--count", "HEAD"}).out, "4\n");
}

TEST_F(GitMerge, EveryLineNamesItsMapAndAChangeTheMergeWouldHideIsAConflict) {
    // Two maps in conflict at once: north.map, where ours shrank the map and theirs built a fort
    // beyond the new width, and maps/east.map, where both changed one tile.
    commit(*base, "east", "maps/east.map");
    git({"checkout", "-q", "-b", "theirs"});
    auto theirs = copy_of(*base);
    // Four cells, columns 17 and 18 by rows 5 and 6: inside the base's width of 20 but beyond the
    // 15 that ours sets below.
    for (int col = 17; col <= 18; ++col) {
        for (int row = 5; row <= 6; ++row) {
            cell(*theirs, col, row).land_tile = 63;
        }
    }
    commit(*theirs, "theirs: a fort");
    auto east_theirs = copy_of(*base);
    cell(*east_theirs, 3, 3).land_tile = 21;
    commit(*east_theirs, "theirs: east", "maps/east.map");

    git({"checkout", "-q", "main"});
    auto ours = copy_of(*base);
    ours->map_width = 15;
    commit(*ours, "ours: narrower");
    auto east_ours = copy_of(*base);
    cell(*east_ours, 3, 3).land_tile = 20;
    commit(*east_ours, "ours: east", "maps/east.map");

    const RunResult r = git({"merge", "-m", "merged", "theirs"}, true);
    EXPECT_NE(r.status, 0);
    const std::string output = r.out + r.err;
    // Ours left these tiles at 1, so each cell taken alone would merge cleanly to 63. They
    // conflict because the merged width of 15 would hide them.
    EXPECT_EQ(lines_starting(output, "north.map: conflict "),
              (std::vector<std::string>{
                  "north.map: conflict (17, 5) tile: base 1, ours 1, theirs 63 (outside the "
                  "merged used area)",
                  "north.map: conflict (17, 6) tile: base 1, ours 1, theirs 63 (outside the "
                  "merged used area)",
                  "north.map: conflict (18, 5) tile: base 1, ours 1, theirs 63 (outside the "
                  "merged used area)",
                  "north.map: conflict (18, 6) tile: base 1, ours 1, theirs 63 (outside the "
                  "merged used area)",
              }))
        << output;
    EXPECT_EQ(lines_starting(output, "maps/east.map: conflict "),
              (std::vector<std::string>{
                  "maps/east.map: conflict (3, 3) tile: base 1, ours 20, theirs 21"}))
        << output;
    EXPECT_EQ(output.find(".merge_file"), std::string::npos) << output;
    // The fort is not taken over: north.map equals ours, cells beyond its width included.
    EXPECT_EQ(*worktree_map(), *ours);
    EXPECT_EQ(git({"status", "--porcelain"}).out, "UU maps/east.map\nUU north.map\n");
}

TEST_F(GitMerge, InARebaseOursIsTheUpstreamAsTheSummarySays) {
    git({"checkout", "-q", "-b", "feature"});
    auto mine = copy_of(*base);
    cell(*mine, 3, 3).land_tile = 20;
    commit(*mine, "feature: my tile");
    git({"checkout", "-q", "main"});
    auto upstream = copy_of(*base);
    cell(*upstream, 3, 3).land_tile = 21;
    commit(*upstream, "main: their tile");

    git({"checkout", "-q", "feature"});
    // Replays feature's commit on main, where the same tile has changed, and stops there with a
    // non-zero status.
    const RunResult r = git({"rebase", "main"}, true);
    EXPECT_NE(r.status, 0);
    const std::string output = r.out + r.err;
    // Git's stage 2 in a rebase is the upstream: the conflicted cell holds main's tile.
    EXPECT_NE(output.find("north.map: conflict (3, 3) tile: base 1, ours 21, theirs 20\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("north.map: 1 conflict, left as ours in the merged map (in git: the "
                          "branch checked out; in a rebase, the upstream, your commits being "
                          "theirs)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(cell(*worktree_map(), 3, 3).land_tile, 21);
    // Fails unless a rebase is in progress, so it also shows that the one above stopped midway.
    git({"rebase", "--abort"});
}

TEST_F(GitMerge, AMapAddedOnBothSidesHasNoCommonAncestor) {
    git({"checkout", "-q", "-b", "theirs"});
    // west.map is not in the first commit, so git has no ancestor for this file although the
    // branches share one. Both sides set the name West, which therefore gives no conflict.
    auto theirs = copy_of(*base);
    theirs->map_name.assign("West");
    cell(*theirs, 3, 3).land_tile = 21;
    commit(*theirs, "theirs: west", "west.map");
    // Ten bytes that the *.map attribute still sends to zmap. Main adds a proper map under the
    // same name, so the driver runs and fails on the other side's file.
    write_file(m_repo + "/junk.map", "not a map\n");
    git({"add", "junk.map"});
    git({"commit", "-q", "-m", "theirs: junk"});

    git({"checkout", "-q", "main"});
    auto ours = copy_of(*base);
    ours->map_name.assign("West");
    cell(*ours, 3, 3).land_tile = 20;
    // Changed on one side alone, yet without a base a plain difference is a conflict: ours 22
    // against theirs 1.
    cell(*ours, 4, 4).land_tile = 22;
    commit(*ours, "ours: west", "west.map");
    commit(*base, "ours: junk", "junk.map");

    const RunResult r = git({"merge", "-m", "merged", "theirs"}, true);
    EXPECT_NE(r.status, 0);
    const std::string output = r.out + r.err;
    EXPECT_EQ(lines_starting(output, "west.map: "),
              (std::vector<std::string>{
                  "west.map: 2 conflicts without a common ancestor, left as ours in the merged "
                  "map (in git: the branch checked out; in a rebase, the upstream, your commits "
                  "being theirs)",
                  "west.map: conflict (3, 3) tile: no base, ours 20, theirs 21",
                  "west.map: conflict (4, 4) tile: no base, ours 22, theirs 1",
              }))
        << output;
    EXPECT_EQ(*worktree_map("west.map"), *ours);
    // The other side's file is no map: the error names the map and the side.
    EXPECT_NE(output.find("zmap: junk.map (theirs): Stream read error (10 bytes; a map file has "
                          "650,041)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find(".merge_file"), std::string::npos) << output;
}
