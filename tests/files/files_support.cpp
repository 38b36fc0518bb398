#include "files_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files_test {

namespace {

// The first byte of what the child sends back says how its step ended; the message follows.
constexpr char kStepDone = 'D';
constexpr char kStepThrew = 'E';
constexpr char kStepSkipped = 'S';

// Runs `prepare` and then `step` in a child process. `prepare` returns the reason it could not
// set the child up, or nothing.
ChildOutcome run_in_child(const std::function<std::optional<std::string>()>& prepare,
                          const std::function<void()>& step) {
    const test_support::ChildReport report = test_support::run_in_child([&]() -> std::string {
        if (const auto why = prepare()) {
            return kStepSkipped + *why;
        }
        try {
            step();
        } catch (const std::exception& e) {
            return kStepThrew + std::string(e.what());
        }
        return std::string(1, kStepDone);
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

} // namespace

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
