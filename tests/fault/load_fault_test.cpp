// Opening a map file from a path that is no regular file. The open dialog accepts any name,
// so a named pipe, a device or a directory can reach the reader: each must give an error at
// once, never wait for a writer that does not come, and leave the document as it was.

#include "support/fault_support.h"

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
    const ChildReport report = run_in_child([&] {
        ::alarm(kPatienceSeconds);
        auto map = std::make_unique<MapDocument>();
        set_startup_map(*map);
        const auto before = std::make_unique<MapDocument>(*map);
        const std::string error = error_text([&] { load_map_file(*map, path); });
        if (error.empty()) {
            return std::string("loaded");
        }
        return *map == *before ? error : std::string("changed the document");
    });
    if (WIFSIGNALED(report.status) && WTERMSIG(report.status) == SIGALRM) {
        return "hung";
    }
    return report.text;
}

TEST(LoadFault, PathsThatAreNoRegularFileFailAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.map").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "folder.map").c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"named pipe without a writer", dir / "pipe.map", "Not a regular file"},
        {"directory", dir / "folder.map", "Is a directory"},
        {"device that reads as zeros", "/dev/zero", "Not a regular file"},
        {"device that reads as empty", "/dev/null", "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Anything else is "hung", "loaded" or "changed the document".
        EXPECT_EQ(load_in_child(c.path), "Cannot open file \"" + c.path + "\". " + c.reason);
    }
}

} // namespace
} // namespace fault_test
