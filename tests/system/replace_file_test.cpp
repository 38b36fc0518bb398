// Saving over, beside and through existing files: what a failed save leaves, and what a
// successful one keeps of the file it replaces. The map file is the client; the SQL export
// shares the same writer. The refusals that both writers meet alike (a missing directory, a
// directory as target, a user without write access) are the fault suite's.
#include "files/map_file.h"
#include "system/replace_file.h"

#include "files_support.h"
#include "model/map_ops.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace files_test;

namespace {

const std::string kOldContent = "the map that was on disk before";

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class SaveMapFile : public testing::Test {
protected:
    void SetUp() override { set_startup_map(*map); }

    // Expects `outcome` to be the failure `message`, with the old file intact beside no
    // leftover temporary file.
    void expect_refused(const ChildOutcome& outcome, const std::string& message,
                        const std::string& old_file, const std::string& its_dir) {
        if (outcome.skipped) {
            GTEST_SKIP() << *outcome.skipped;
        }
        ASSERT_TRUE(outcome.error.has_value()) << "the save succeeded";
        EXPECT_EQ(*outcome.error, message);
        EXPECT_EQ(read_file(old_file), kOldContent);
        EXPECT_EQ(list_dir(its_dir), std::vector<std::string>{"old.map"});
    }

    std::unique_ptr<MapDocument> map = std::make_unique<MapDocument>();
    TempDir dir;
};

TEST_F(SaveMapFile, WriteFailureLeavesTheOldFileAndNoTemporaryFile) {
    const std::string path = dir / "old.map";
    write_file(path, kOldContent);
    const auto outcome = run_with_file_size_limit(100000, [&] { save_map_file(*map, path); });
    expect_refused(outcome, "Stream write error", path, dir.path());
}

TEST_F(SaveMapFile, OverExistingFileReplacesItWhole) {
    const std::string path = dir / "old.map";
    write_file(path, std::string(kMapFileSize + 5000, 'x'));
    save_map_file(*map, path);
    EXPECT_TRUE(same_bytes(read_file(path), encode_map_file(*map)));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"old.map"});
}

TEST_F(SaveMapFile, ThroughSymbolicLinkReplacesTheLinkedFileAndKeepsTheLink) {
    const std::string real_dir = dir / "real";
    const std::string link_dir = dir / "links";
    ASSERT_EQ(::mkdir(real_dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(link_dir.c_str(), 0755), 0);
    write_file(real_dir + "/world.map", kOldContent);
    ASSERT_EQ(::symlink("../real/world.map", (link_dir + "/world.map").c_str()), 0);
    ASSERT_EQ(::symlink("world.map", (link_dir + "/again.map").c_str()), 0); // a chain

    save_map_file(*map, link_dir + "/again.map");

    char target[256] = {};
    ASSERT_GT(::readlink((link_dir + "/again.map").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "world.map");
    EXPECT_TRUE(same_bytes(read_file(real_dir + "/world.map"), encode_map_file(*map)));
    EXPECT_EQ(list_dir(real_dir), std::vector<std::string>{"world.map"});
    EXPECT_EQ(list_dir(link_dir), (std::vector<std::string>{"again.map", "world.map"}));
}

TEST_F(SaveMapFile, DanglingSymbolicLinkCreatesItsTarget) {
    const std::string link = dir / "link.map";
    ASSERT_EQ(::symlink("made.map", link.c_str()), 0);
    save_map_file(*map, link);
    EXPECT_EQ(read_file(dir / "made.map").size(), kMapFileSize);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(SaveMapFile, ReplacedFileKeepsItsPermissionsAndOwner) {
    const std::string path = dir / "kept.map";
    write_file(path, kOldContent);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    save_map_file(*map, path);
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

TEST_F(SaveMapFile, NewFileGetsThePermissionsOfAPlainCreate) {
    const mode_t old_mask = ::umask(027);
    save_map_file(*map, dir / "new.map");
    ::umask(old_mask);
    EXPECT_EQ(stat_of(dir / "new.map").st_mode & 07777, 0640u);
}

TEST(ReplaceFile, WriteFailureWithPathAndReason) {
    TempDir dir;
    const std::string path = dir / "script.txt";
    write_file(path, "old");
    const auto outcome = run_with_file_size_limit(
        10, [&] { replace_file(path, std::string(1000, 'x'), WriteFailureText::path_and_reason); });
    ASSERT_FALSE(outcome.skipped) << *outcome.skipped;
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"script.txt"});
}

} // namespace
