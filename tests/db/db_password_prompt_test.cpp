// The password prompt on a real terminal: a pseudo-terminal whose side of the person this
// test holds, as a person at the keyboard would. That a signal at the prompt gives the echo
// back is proven on the program itself (db_push_test.sh, through tty_run).

#include "db/db_password_prompt.h"

#include "system/fd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What ask_password_on_terminal gave ("password: BYTES" or "error: MESSAGE") and whether the
// terminal's echo was on after it, written to `out` by a child that then ends.
[[noreturn]] void prompt_and_report(int out) {
    std::string report;
    try {
        report = "password: " + ask_password_on_terminal();
    } catch (const std::exception& e) {
        report = std::string("error: ") + e.what();
    }
    termios after{};
    const bool echo = ::tcgetattr(STDIN_FILENO, &after) == 0 && (after.c_lflag & ECHO) != 0;
    report += echo ? "; echo after: on" : "; echo after: off";
    [[maybe_unused]] const ssize_t written = ::write(out, report.data(), report.size());
    ::_exit(0);
}

// Everything readable from `fd` until its end, or until `until` has been read when given;
// stops after 30 s without it.
std::string read_from(int fd, const std::string& until = "") {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!until.empty() && text.find(until) != std::string::npos) {
            break;
        }
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break; // the end, or EIO on a terminal whose other side has closed
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

struct PromptRun {
    std::string shown;   // what the terminal showed
    bool echo_at_prompt; // the terminal's echo while the prompt waited
    std::string report;  // what prompt_and_report said
};

// Asks for a password on a new terminal and types `typed` at the prompt.
PromptRun run_prompt(const std::string& typed) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    Fd report_in(ends[0]);
    Fd report_out(ends[1]);
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        prompt_and_report(report_out.get());
    }
    if (child < 0) {
        throw std::runtime_error("forkpty failed");
    }
    Fd terminal(master);
    report_out.reset();
    PromptRun run;
    run.shown = read_from(terminal.get(), "Enter password: ");
    termios at_prompt{};
    ::tcgetattr(terminal.get(), &at_prompt);
    run.echo_at_prompt = (at_prompt.c_lflag & ECHO) != 0;
    [[maybe_unused]] const ssize_t written = ::write(terminal.get(), typed.data(), typed.size());
    run.report = read_from(report_in.get());
    run.shown += read_from(terminal.get());
    int status = 0;
    ::waitpid(child, &status, 0);
    return run;
}

} // namespace

TEST(DbPasswordPrompt, TheLineTypedIsThePasswordAndTheTerminalNeverShowsIt) {
    const PromptRun run = run_prompt("s3cr\"et pass\\word\n");
    EXPECT_EQ(run.report, "password: s3cr\"et pass\\word; echo after: on");
    EXPECT_FALSE(run.echo_at_prompt);
    EXPECT_EQ(run.shown, "Enter password: \r\n"); // only the line's end is echoed
}

TEST(DbPasswordPrompt, APromptEndedWithoutALineIsRefused) {
    const PromptRun run = run_prompt("typed so far\x04\x04");
    EXPECT_EQ(run.report, "error: no password was entered (the prompt ended without a line); "
                          "nothing was done; echo after: on");
    EXPECT_EQ(run.shown, "Enter password: ");
}

TEST(DbPasswordPrompt, WithoutATerminalNoPasswordIsAskedFor) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Fd report_in(ends[0]);
    Fd report_out(ends[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid(); // a new session, which has no terminal
        prompt_and_report(report_out.get());
    }
    ASSERT_GT(child, 0);
    report_out.reset();
    const std::string report = read_from(report_in.get());
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(report.substr(0, report.find(';')),
              "error: cannot ask for the password: /dev/tty: No such device or address");
}
