// The guarded read of files that come from outside, and the names of files inside directories.
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "system/paths.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using test_support::TempDir;
using test_support::write_file;

namespace {

// Bytes that differ at every offset within a period longer than any buffer the reader starts
// with, so a lost or repeated block shows.
std::string numbered_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // i * 7 alone would repeat every 256 bytes. The slower term i / 251 shifts it: offset 0 gives
    // 0, but offset 256 gives 1793 & 0xFF = 1.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Reaching the limit is no failure: a longer file reads as ok and is cut to its first `limit`
// bytes. Sizes one below, at and one above 650'041 catch an error of one at that edge.
TEST(GuardedRead, ReadsRegularFilesUpToTheLimit) {
    TempDir dir;
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t limit;
        std::size_t expected;
    };
    const Case cases[] = {
        {"empty file", 0, kNoByteLimit, 0},
        {"small file, no limit", 100, kNoByteLimit, 100},
        {"larger than the first buffer, no limit", 300'001, kNoByteLimit, 300'001},
        {"exactly the limit", 650'041, 650'041, 650'041},
        {"longer than the limit", 650'042, 650'041, 650'041},
        {"shorter than the limit", 650'040, 650'041, 650'040},
        {"limit zero", 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = numbered_bytes(c.size);
        // Every case reuses the same name; write_file truncates, so nothing of a longer earlier
        // case remains.
        write_file(dir / "f", content);
        const GuardedRead read = read_regular_file(dir / "f", c.limit);
        ASSERT_TRUE(read.ok()) << read.reason;
        EXPECT_EQ(read.bytes(), std::string_view(content).substr(0, c.expected));
    }
}

// Opening a pipe that has no writer normally blocks, and /dev/zero never ends, so a reader that
// failed to refuse them would hang here instead of failing an expectation.
TEST(GuardedRead, RefusesWhatIsNoRegularFileWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    // The system's own texts are taken from strerror and not spelled out, as they vary with
    // platform and locale.
    const Case cases[] = {
        {dir / "missing", std::strerror(ENOENT)},
        {dir / "sub", std::strerror(EISDIR)},
        {dir / "pipe", "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const GuardedRead read = read_regular_file(c.path);
        // A directory can be opened read-only on Linux, yet its refusal must count as a failure to
        // open, like that of a missing file.
        EXPECT_EQ(read.failure, GuardedRead::Failure::open);
        EXPECT_EQ(read.reason, c.reason);
        EXPECT_EQ(read.size, 0u);
    }
}

TEST(FileTexts, NameTheFileAndTheReason) {
    // Names go between the quotes unchanged, directory part and spaces included.
    EXPECT_EQ(cannot_open_text("land/3.png", "Not a regular file"),
              "Cannot open file \"land/3.png\". Not a regular file");
    EXPECT_EQ(cannot_create_text("a b.map", "Permission denied"),
              "Cannot create file \"a b.map\". Permission denied");
}

TEST(Paths, NameFilesInsideDirectories) {
    // An empty directory means the bare name. Putting with_slash("") in front would give
    // "/config.ini", a file in the root directory.
    EXPECT_EQ(path_in("", "config.ini"), "config.ini");
    EXPECT_EQ(path_in("tiles", "land/0.png"), "tiles/land/0.png");
    EXPECT_EQ(path_in("tiles/", "land/0.png"), "tiles/land/0.png");
    EXPECT_EQ(with_slash("tiles"), "tiles/");
    // A slash already at the end is not doubled.
    EXPECT_EQ(with_slash("/"), "/");
    EXPECT_EQ(with_slash(""), "/");
}

} // namespace
