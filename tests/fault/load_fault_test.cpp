// Opening a map file from a path that is no regular file. The open dialog accepts any name,
// so a named pipe, a device or a directory can reach the reader: each must give an error at
// once, never wait for a writer that does not come, and leave the document as it was.

#include "fault_support.h"

#include "files/map_file.h"
#include "model/map_ops.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fault_test {
namespace {

constexpr unsigned kPatienceSeconds = 5;

// What load_map_file did in a child process that may take kPatienceSeconds at most: its
// error text, "loaded", "changed the document" or "hung".
std::string load_in_child(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(kPatienceSeconds);
        auto map = std::make_unique<MapDocument>();
        set_startup_map(*map);
        const auto before = std::make_unique<MapDocument>(*map);
        std::string result = "loaded";
        try {
            load_map_file(*map, path);
        } catch (const std::runtime_error& error) {
            result = *map == *before ? error.what() : "changed the document";
        }
        [[maybe_unused]] const auto n = ::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return "hung";
    }
    return result;
}

TEST(LoadFault, PathsThatAreNoRegularFileFailAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.map").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "folder.map").c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"named pipe without a writer", dir / "pipe.map"},
        {"directory", dir / "folder.map"},
        {"device that reads as zeros", "/dev/zero"},
        {"device that reads as empty", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string outcome = load_in_child(c.path);
        EXPECT_NE(outcome, "hung") << "the reader waited more than " << kPatienceSeconds << " s";
        EXPECT_NE(outcome, "loaded");
        EXPECT_NE(outcome, "changed the document");
        // "Cannot open file ...", "Stream read error" or a refusal naming the path: an error
        // that the window can show.
        EXPECT_FALSE(outcome.empty());
    }
}

} // namespace
} // namespace fault_test
