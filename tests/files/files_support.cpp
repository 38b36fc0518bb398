#include "files_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files_test {

namespace {

constexpr uid_t kNobody = 65534;

// The child's exit codes.
constexpr int kStepDone = 0;
constexpr int kStepThrew = 1;
constexpr int kStepSkipped = 2;

[[noreturn]] void finish_child(int fd, int code, std::string_view message) {
    std::string_view rest = message;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) {
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(code);
}

// Runs `prepare` and then `step` in a forked child; the message comes back through a pipe.
// `prepare` returns the reason it could not set the child up, or nothing.
ChildOutcome run_in_child(const std::function<std::optional<std::string>()>& prepare,
                          const std::function<void()>& step) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (const auto why = prepare()) {
            finish_child(fds[1], kStepSkipped, *why);
        }
        try {
            step();
        } catch (const std::exception& e) {
            finish_child(fds[1], kStepThrew, e.what());
        }
        finish_child(fds[1], kStepDone, "");
    }
    ::close(fds[1]);
    std::string message;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            message.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildOutcome outcome;
    if (!WIFEXITED(status)) {
        throw std::runtime_error("the child process died with status " + std::to_string(status));
    }
    switch (WEXITSTATUS(status)) {
    case kStepDone:
        break;
    case kStepThrew:
        outcome.error = message;
        break;
    case kStepSkipped:
        outcome.skipped = message;
        break;
    default:
        throw std::runtime_error("the child process ended with " +
                                 std::to_string(WEXITSTATUS(status)));
    }
    return outcome;
}

} // namespace

ChildOutcome run_unprivileged(const std::function<void()>& step) {
    const bool root = ::geteuid() == 0;
    return run_in_child(
        [root]() -> std::optional<std::string> {
            if (!root) {
                return std::nullopt;
            }
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                return "cannot drop from root to uid 65534 (" + std::string(std::strerror(errno)) +
                       "), so permission bits would not stop this process";
            }
            return std::nullopt;
        },
        step);
}

ChildOutcome run_with_file_size_limit(std::size_t limit, const std::function<void()>& step) {
    return run_in_child(
        [limit]() -> std::optional<std::string> {
            // Without this the kernel ends the process instead of failing the write.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
                return "setrlimit: " + std::string(std::strerror(errno));
            }
            return std::nullopt;
        },
        step);
}

MapDocument busy_document() {
    MapDocument map;
    map.map_name.assign("\xCA\xE0\xF0\xF2\xE0 'No. 7' \\ end of the 32 bytes!");
    map.map_width = 37;
    map.map_height = 23;
    for (int i = 0; i < kCellCount; ++i) {
        TMap& c = map.map_cells[i];
        c.loc_id = i % 11 == 0 ? -i : i * 3;
        c.land_tile = i % 13 == 0 ? -1 - i : i % 97;
        c.passable = static_cast<uint8_t>(i % 4);
        if (i % 5 == 0) {
            for (std::size_t k = 0; k < c.reserved_after_passable.size(); ++k) {
                c.reserved_after_passable[k] = static_cast<uint8_t>(i + k * 31);
            }
            for (std::size_t k = 0; k < c.reserved_tail.size(); ++k) {
                c.reserved_tail[k] = static_cast<uint8_t>(255 - i - k);
            }
        }
        std::string text;
        for (int k = 0; k < i % 33; ++k) {
            text += static_cast<char>(1 + (i * 7 + k * 13) % 255);
        }
        map.map_desc[i].assign(text);
    }
    map.map_cells[0].loc_id = INT32_MIN;
    map.map_cells[kCellCount - 1].land_tile = INT32_MAX;
    return map;
}

} // namespace files_test
