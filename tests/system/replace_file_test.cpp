// Saving over, beside and through existing files: what a failed save leaves, and what a
// successful one keeps of the file it replaces. The map file, the SQL export and zmap's
// pictures all save through this writer. The refusals that every writer meets alike (a
// missing directory, a directory as target, a user without write access) are the fault
// suite's.
#include "system/replace_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using test_support::list_dir;
using test_support::read_file;
using test_support::same_bytes;
using test_support::TempDir;
using test_support::write_file;

namespace {

const std::string kOldContent = "the map that was on disk before";

// The new content: more than the file size limit of the write failure, every byte value.
std::string new_content() {
    std::string bytes(150000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    return bytes;
}

// The outcome of a step run in a child process.
struct ChildOutcome {
    std::optional<std::string> skipped; // why the step could not be run as asked
    std::optional<std::string> error;   // what() of the exception the step threw, if any
};

// The first byte of what the child sends back says how its step ended; the message follows.
constexpr char kStepDone = 'D';
constexpr char kStepThrew = 'E';
constexpr char kStepSkipped = 'S';

// Runs `step` in a child process whose files may grow to at most `limit` bytes, so that a
// write beyond it fails as on a full disk.
ChildOutcome run_with_file_size_limit(std::size_t limit, const std::function<void()>& step) {
    const test_support::ChildReport report = test_support::run_in_child([&]() -> std::string {
        // Without this the kernel ends the process instead of failing the write.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
            return kStepSkipped + ("setrlimit: " + std::string(std::strerror(errno)));
        }
        const std::string error = test_support::error_text<std::exception>(step);
        return error.empty() ? std::string(1, kStepDone) : kStepThrew + error;
    });
    if (!WIFEXITED(report.status) || WEXITSTATUS(report.status) != 0 || report.text.empty()) {
        throw std::runtime_error("the child process died with status " +
                                 std::to_string(report.status));
    }
    ChildOutcome outcome;
    const std::string message = report.text.substr(1);
    if (report.text[0] == kStepThrew) {
        outcome.error = message;
    } else if (report.text[0] == kStepSkipped) {
        outcome.skipped = message;
    }
    return outcome;
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class ReplaceFileSave : public testing::Test {
protected:
    void save(const std::string& path) {
        replace_file(path, content, WriteFailureText::stream_write_error);
    }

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

    const std::string content = new_content();
    TempDir dir;
};

TEST_F(ReplaceFileSave, WriteFailureLeavesTheOldFileAndNoTemporaryFile) {
    const std::string path = dir / "old.map";
    write_file(path, kOldContent);
    const auto outcome = run_with_file_size_limit(100000, [&] { save(path); });
    expect_refused(outcome, "Stream write error", path, dir.path());
}

TEST_F(ReplaceFileSave, OverExistingFileReplacesItWhole) {
    const std::string path = dir / "old.map";
    write_file(path, std::string(content.size() + 5000, 'x'));
    save(path);
    EXPECT_TRUE(same_bytes(read_file(path), content));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"old.map"});
}

TEST_F(ReplaceFileSave, ThroughSymbolicLinkReplacesTheLinkedFileAndKeepsTheLink) {
    const std::string real_dir = dir / "real";
    const std::string link_dir = dir / "links";
    ASSERT_EQ(::mkdir(real_dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(link_dir.c_str(), 0755), 0);
    write_file(real_dir + "/world.map", kOldContent);
    ASSERT_EQ(::symlink("../real/world.map", (link_dir + "/world.map").c_str()), 0);
    ASSERT_EQ(::symlink("world.map", (link_dir + "/again.map").c_str()), 0); // a chain

    save(link_dir + "/again.map");

    char target[256] = {};
    ASSERT_GT(::readlink((link_dir + "/again.map").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "world.map");
    EXPECT_TRUE(same_bytes(read_file(real_dir + "/world.map"), content));
    EXPECT_EQ(list_dir(real_dir), std::vector<std::string>{"world.map"});
    EXPECT_EQ(list_dir(link_dir), (std::vector<std::string>{"again.map", "world.map"}));
}

TEST_F(ReplaceFileSave, DanglingSymbolicLinkCreatesItsTarget) {
    const std::string link = dir / "link.map";
    ASSERT_EQ(::symlink("made.map", link.c_str()), 0);
    save(link);
    EXPECT_TRUE(same_bytes(read_file(dir / "made.map"), content));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ReplaceFileSave, ReplacedFileKeepsItsPermissionsAndOwner) {
    const std::string path = dir / "kept.map";
    write_file(path, kOldContent);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    save(path);
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

TEST_F(ReplaceFileSave, NewFileGetsThePermissionsOfAPlainCreate) {
    const mode_t old_mask = ::umask(027);
    save(dir / "new.map");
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
