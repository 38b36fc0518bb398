// Writing a map file, an SQL script or a file streamed in pieces when the system refuses: a full
// file system, a read-only mount, a directory where the file should be, a missing directory, a user
// without write access, and a process killed in the middle of a save; and the saves that write the
// file in place because a new file could not take its place. Every case runs through the real
// writers on real file systems. Whatever happens, the old file stays byte for byte as it was (or,
// after a kill, is the new file whole), no temporary file is left behind by a failure that the
// writer saw, and the error carries the system's text.

#include "support/fault_support.h"

#include "files/map_file.h"
#include "files/sql_script.h"
#include "model/map_ops.h"
#include "model/templates.h"
#include "system/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>

#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fault_test {
namespace {

using WriteFunction = void (*)(const MapDocument&, const std::string&);
using BytesFunction = std::string (*)(const MapDocument&);

// The SQL script's bytes written piece by piece through a FileReplacement, as zmap render
// streams its picture.
void write_in_pieces(const MapDocument& map, const std::string& path) {
    constexpr std::size_t kPiece = 4096;
    const std::string bytes = sql_script(map);
    FileReplacement file(path, WriteFailureText::path_and_reason);
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
        file.write(std::string_view(bytes).substr(at, kPiece));
    file.commit();
}

// One of the writers, with what it writes and how it reports a failed write.
struct Writer {
    const char* name;
    WriteFunction write;
    BytesFunction bytes;
    std::string (*write_error)(const std::string& path, int error);
};

// Names the writer in test names and failure messages.
void PrintTo(const Writer& writer, std::ostream* os) {
    *os << writer.name;
}

const Writer kWriters[] = {
    {"MapFile", save_map_file, encode_map_file,
     [](const std::string&, int) { return std::string("Stream write error"); }},
    {"SqlScript", write_sql_script, sql_script,
     [](const std::string& path, int error) {
         return "Cannot write file \"" + path + "\". " + std::strerror(error);
     }},
    {"StreamedFile", write_in_pieces, sql_script,
     [](const std::string& path, int error) {
         return "Cannot write file \"" + path + "\". " + std::strerror(error);
     }},
};

// The start-up map, and a 100 x 100 map whose files are far larger than the small tmpfs.
struct Documents {
    MapDocument small;
    MapDocument big;
};

const Documents& documents() {
    static const std::unique_ptr<Documents> docs = [] {
        auto d = std::make_unique<Documents>();
        set_startup_map(d->small);
        set_startup_map(d->big);
        new_map(d->big, "Big", 100, 100, "1");
        return d;
    }();
    return *docs;
}

// Drops root's rights for the rest of this process: the user nobody, without root's groups.
// Returns what failed, or nothing.
std::optional<std::string> become_nobody() {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        return "cannot become nobody";
    }
    return std::nullopt;
}

class WriteFault : public testing::TestWithParam<Writer> {
protected:
    const Writer& writer() const { return GetParam(); }
    const MapDocument& small() const { return documents().small; }
    const MapDocument& big() const { return documents().big; }

    // The writer's error, or nothing when it succeeded.
    std::optional<std::string> write(const MapDocument& map, const std::string& path) const {
        std::string error = error_text([&] { writer().write(map, path); });
        return error.empty() ? std::nullopt : std::optional(std::move(error));
    }

    TempDir dir;
};

// Tests that mount file systems; skipped where the process may not.
class MountedWriteFault : public WriteFault {
protected:
    void SetUp() override {
        if (const auto why = enter_private_mounts()) {
            GTEST_SKIP() << *why;
        }
        ASSERT_EQ(::mkdir((dir / "mnt").c_str(), 0755), 0);
    }
    void TearDown() override {
        if (file_exists(dir / "mnt")) {
            unmount(dir / "mnt");
        }
    }
};

TEST_P(MountedWriteFault, FullFileSystemKeepsTheOldFile) {
    struct Case {
        const char* name;
        const char* size;
        std::size_t capacity;
        std::string old_bytes;
    };
    const Case cases[] = {
        {"600k tmpfs, a short old file", "600k", 600 * 1024, std::string(1000, 'o')},
        {"1000k tmpfs, the old file of the start-up map", "1000k", 1000 * 1024,
         writer().bytes(small())},
    };
    const std::string path = dir / "mnt/target";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mount_tmpfs(dir / "mnt", c.size);
        write_file(path, c.old_bytes);
        ASSERT_GT(writer().bytes(big()).size() + c.old_bytes.size(), c.capacity)
            << "the new file must not fit beside the old one";

        EXPECT_EQ(write(big(), path), writer().write_error(path, ENOSPC));
        EXPECT_TRUE(same_bytes(read_file(path), c.old_bytes));
        EXPECT_EQ(list_dir(dir / "mnt"), std::vector<std::string>{"target"});
        unmount(dir / "mnt");
    }
}

// The in-place write reserves the new size before it overwrites anything: on a full disk the
// old file, shorter than the new bytes, stays byte for byte as it was. A second hard link
// makes the save take that path.
TEST_P(MountedWriteFault, FullFileSystemInPlaceKeepsTheOldFile) {
    mount_tmpfs(dir / "mnt", "600k");
    const std::string path = dir / "mnt/target";
    const std::string old_bytes(1000, 'o');
    write_file(path, old_bytes);
    ASSERT_EQ(::link(path.c_str(), (dir / "mnt/link").c_str()), 0);
    ASSERT_GT(writer().bytes(big()).size(), 600u * 1024);

    EXPECT_EQ(write(big(), path), writer().write_error(path, ENOSPC));
    EXPECT_TRUE(same_bytes(read_file(path), old_bytes));
    EXPECT_TRUE(same_bytes(read_file(dir / "mnt/link"), old_bytes));
    EXPECT_EQ(list_dir(dir / "mnt"), (std::vector<std::string>{"link", "target"}));
}

TEST_P(MountedWriteFault, FullFileSystemWithoutOldFileLeavesNoFile) {
    mount_tmpfs(dir / "mnt", "600k");
    const auto free_blocks = [&] {
        struct statvfs fs {};
        EXPECT_EQ(::statvfs((dir / "mnt").c_str(), &fs), 0);
        return fs.f_bfree;
    };
    const auto free_before = free_blocks();
    const std::string path = dir / "mnt/target";
    EXPECT_EQ(write(big(), path), writer().write_error(path, ENOSPC));
    EXPECT_EQ(list_dir(dir / "mnt"), std::vector<std::string>{});
    // The space of the failed write is given back.
    EXPECT_EQ(free_blocks(), free_before);
}

TEST_P(MountedWriteFault, ReadOnlyMountRefusesReplaceAndCreate) {
    ASSERT_EQ(::mkdir((dir / "source").c_str(), 0755), 0);
    const std::string old_bytes = writer().bytes(small());
    write_file(dir / "source/target", old_bytes);
    mount_read_only_bind(dir / "source", dir / "mnt");

    const std::string existing = dir / "mnt/target";
    const std::string fresh = dir / "mnt/fresh";
    EXPECT_EQ(write(big(), existing), cannot_create(existing, EROFS));
    EXPECT_EQ(write(big(), fresh), cannot_create(fresh, EROFS));
    EXPECT_TRUE(same_bytes(read_file(existing), old_bytes));
    EXPECT_EQ(list_dir(dir / "source"), std::vector<std::string>{"target"});
}

TEST_P(WriteFault, PathThatIsADirectoryIsRefused) {
    const std::string path = dir / "target";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(write(small(), path), cannot_create(path, EISDIR));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(list_dir(path), std::vector<std::string>{});
}

TEST_P(WriteFault, MissingDirectoryIsRefused) {
    const std::string path = dir / "missing/target";
    EXPECT_EQ(write(small(), path), cannot_create(path, ENOENT));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
}

// Where a new file could not take the old one's place, the save writes the file itself: the
// same inode with its owner, group, permissions and hard links, and only the new bytes in it,
// cut to their length. Root sets the scene; the save runs as nobody where the case needs it.
TEST_P(WriteFault, WhereANewFileCannotTakeItsPlaceTheFileIsWrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving files and folders to other users needs root";
    }
    constexpr uid_t kRoot = 0;
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* name;
        mode_t folder_mode;
        uid_t file_owner;
        gid_t file_group;
        mode_t file_mode;
        bool hard_link;
        bool as_nobody;
    };
    const Case cases[] = {
        {"a writable file in a folder without write access", 0755, kRoot, kRoot, 0666, false, true},
        {"another user's writable file in a sticky folder", 01777, kRoot, kRoot, 0666, false, true},
        {"another user's writable file in a writable folder", 0777, kRoot, kRoot, 0666, false,
         true},
        {"a group this user cannot give", 0777, kNobody, kRoot, 0664, false, true},
        {"a file with a second hard link", 0755, kRoot, kRoot, 0640, true, false},
    };
    const std::string old_bytes = writer().bytes(big());
    const std::string new_bytes = writer().bytes(small());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir / ("case" + std::to_string(n++));
        const std::string path = folder + "/target";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        write_file(path, old_bytes);
        ASSERT_EQ(::chown(path.c_str(), c.file_owner, c.file_group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.file_mode), 0);
        if (c.hard_link) {
            ASSERT_EQ(::link(path.c_str(), (folder + "/link").c_str()), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        const auto save = [&] {
            if (c.as_nobody) {
                if (const auto failed = become_nobody()) {
                    return *failed;
                }
            }
            return write(small(), path).value_or("written");
        };
        EXPECT_EQ(run_in_child(save).text, "written");

        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(same_bytes(read_file(path), new_bytes));
        if (c.hard_link) {
            EXPECT_TRUE(same_bytes(read_file(folder + "/link"), new_bytes));
        }
        const std::vector<std::string> names = c.hard_link
                                                   ? std::vector<std::string>{"link", "target"}
                                                   : std::vector<std::string>{"target"};
        EXPECT_EQ(list_dir(folder), names);
    }
}

// Root passes every permission check, so the write runs in a child process as the user
// nobody; the child reports the error text through a pipe. A file this user may not write is
// refused even where the directory would allow the replacement.
TEST_P(WriteFault, UserWithoutWriteAccessIsRefused) {
    const std::string old_bytes = writer().bytes(small());
    const auto write_as_nobody = [&](const std::string& path) {
        const auto step = [&] {
            if (const auto failed = become_nobody()) {
                return *failed;
            }
            return write(big(), path).value_or("written");
        };
        return run_in_child(step).text;
    };
    const struct {
        const char* name;
        mode_t file_mode;
        mode_t dir_mode;
    } cases[] = {
        {"protected file in a locked directory", 0444, 0555},
        {"protected file in a writable directory", 0444, 0777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string locked = dir / c.name;
        ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
        write_file(locked + "/target", old_bytes);
        ASSERT_EQ(::chmod((locked + "/target").c_str(), c.file_mode), 0);
        ASSERT_EQ(::chmod(locked.c_str(), c.dir_mode), 0);

        EXPECT_EQ(write_as_nobody(locked + "/target"), cannot_create(locked + "/target", EACCES));
        if (c.dir_mode == 0555) {
            EXPECT_EQ(write_as_nobody(locked + "/fresh"), cannot_create(locked + "/fresh", EACCES));
        }
        EXPECT_TRUE(same_bytes(read_file(locked + "/target"), old_bytes));
        EXPECT_EQ(list_dir(locked), std::vector<std::string>{"target"});
    }
}

// A child saves the two documents in turn, over and over, and reports each finished save
// through a pipe; it is killed with SIGKILL after a random number of saves at a random moment
// within the next one. The file is then always one of the two whole.
TEST_P(WriteFault, KilledWhileSavingLeavesOldOrNewFileWhole) {
    const std::string path = dir / "target";
    const std::string small_bytes = writer().bytes(small());
    const std::string big_bytes = writer().bytes(big());
    ASSERT_NE(small_bytes, big_bytes);
    ASSERT_EQ(write(small(), path), std::nullopt);

    // One save's duration bounds the moment of the kill.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write(big(), path), std::nullopt);
    const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int seen_small = 0;
    int seen_big = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            for (bool use_big = true;; use_big = !use_big) {
                if (write(use_big ? big() : small(), path)) {
                    ::_exit(1);
                }
                [[maybe_unused]] const auto n = ::write(fds[1], "s", 1);
            }
        }
        ::close(fds[1]);
        const int saves_first = static_cast<int>(random() % 3);
        for (int i = 0; i < saves_first; ++i) {
            pollfd p{fds[0], POLLIN, 0};
            char c = 0;
            ASSERT_EQ(::poll(&p, 1, 30000), 1) << "the child stopped saving";
            ASSERT_EQ(::read(fds[0], &c, 1), 1) << "the child failed to save";
        }
        ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(save_us + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: a save failed";

        const std::string now = read_file(path);
        EXPECT_TRUE(now == small_bytes || now == big_bytes)
            << "neither document whole: " << same_bytes(now, big_bytes).message();
        seen_small += now == small_bytes;
        seen_big += now == big_bytes;

        // A killed save may leave its temporary file; it must be one beside the target, never
        // the target itself.
        for (const std::string& name : list_dir(dir.path())) {
            if (name != "target") {
                EXPECT_EQ(name.rfind(".target.", 0), 0u) << name;
                ::unlink((dir / name).c_str());
            }
        }
    }
    RecordProperty("whole_old_or_new",
                   std::to_string(seen_small) + " small, " + std::to_string(seen_big) + " big");
}

std::string writer_name(const testing::TestParamInfo<Writer>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFault, testing::ValuesIn(kWriters), writer_name);
INSTANTIATE_TEST_SUITE_P(Writers, MountedWriteFault, testing::ValuesIn(kWriters), writer_name);

} // namespace
} // namespace fault_test
