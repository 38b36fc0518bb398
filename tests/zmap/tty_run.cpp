// Runs a command on a new pseudo-terminal as a person at a terminal would: waits for its
// password prompt, notes the command's argument list as the system shows it to every user,
// types the password from $TTY_PASSWORD and passes on everything the command printed.
//
// Usage: tty_run CMDLINE_FILE COMMAND [ARGUMENT...]
//   CMDLINE_FILE  receives /proc/PID/cmdline of the command while it waits at the prompt
// Exits with the command's exit status, 124 when no prompt came within 30 s.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads what the terminal shows within `ms` milliseconds; false at its end.
bool read_some(int fd, std::string& out, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false; // EIO once the command has closed the terminal
    }
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tty_run CMDLINE_FILE COMMAND [ARGUMENT...]\n";
        return 2;
    }
    const char* secret = std::getenv("TTY_PASSWORD");
    const std::string password = secret ? secret : "";
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (child == 0) {
        ::unsetenv("TTY_PASSWORD");
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    std::string shown;
    bool open = true;
    for (int waited = 0; open && shown.find("password: ") == std::string::npos; waited += 100) {
        if (waited > 30000) {
            ::kill(child, SIGKILL);
            std::cout << shown;
            return 124;
        }
        open = read_some(master, shown, 100);
    }
    if (open) {
        std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline", std::ios::binary);
        std::ofstream(argv[1], std::ios::binary)
            << std::string(std::istreambuf_iterator<char>(cmdline), {});
        const std::string typed = password + "\n";
        [[maybe_unused]] const ssize_t written = ::write(master, typed.data(), typed.size());
    }
    // Everything the command prints until it closes the terminal; a command silent for two
    // minutes is stopped.
    for (int idle = 0; open && idle < 120000;) {
        const std::size_t before = shown.size();
        open = read_some(master, shown, 1000);
        idle = shown.size() == before ? idle + 1000 : 0;
    }
    if (open) {
        ::kill(child, SIGKILL);
    }
    std::cout << shown;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
