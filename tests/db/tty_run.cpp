// Runs a command on a new pseudo-terminal as a person at a terminal would: waits for its
// password prompt, notes the command's argument list as the system shows it to every user,
// types the password from $TTY_PASSWORD and passes on everything the command printed.
//
// Usage: tty_run CMDLINE_FILE COMMAND [ARGUMENT...]
//   CMDLINE_FILE  receives /proc/PID/cmdline of the command while it waits at the prompt
// Exits with the command's exit status, 124 when no prompt came within 30 s. A prompt that
// comes again later is answered again, as a person would.
//
// With $TTY_EOF set, Ctrl-D (the terminal's end-of-file key) is typed instead of a password.
//
// With $TTY_SIGNAL set to INT, QUIT, TERM or HUP, no password is typed: at the prompt the
// command gets that signal, INT and QUIT through the terminal's own keys (Ctrl-C, Ctrl-\), TERM
// and HUP through kill. After everything the command printed come the lines "echo at the
// prompt: on|off" and "echo after the command: on|off", the terminal's ECHO flag then.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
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

const char* echo_of(const termios& state) {
    return (state.c_lflag & ECHO) != 0 ? "on" : "off";
}

// Gives the command waiting at its prompt `signal_name`, waits for its end and reports the
// terminal's echo at the prompt and after the end; the exit status as main's.
int signal_at_prompt(int master, pid_t child, const std::string& signal_name, std::string& shown) {
    // The terminal held open here too, so that its state outlives the command.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios at_prompt{};
    if (terminal < 0 || ::tcgetattr(terminal, &at_prompt) != 0) {
        std::perror("the command's terminal");
        ::kill(child, SIGKILL);
        return 2;
    }
    if (signal_name == "INT" || signal_name == "QUIT") {
        const char key = at_prompt.c_cc[signal_name == "INT" ? VINTR : VQUIT];
        [[maybe_unused]] const ssize_t written = ::write(master, &key, 1);
    } else if (signal_name == "TERM" || signal_name == "HUP") {
        ::kill(child, signal_name == "TERM" ? SIGTERM : SIGHUP);
    } else {
        std::cerr << "tty_run: unknown TTY_SIGNAL " << signal_name << "\n";
        ::kill(child, SIGKILL);
        return 2;
    }
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; ended == 0 && waited < 30000; waited += 100) {
        read_some(master, shown, 100);
        ended = ::waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::size_t before = 0; // and what it printed last
    do {
        before = shown.size();
    } while (read_some(master, shown, 0) && shown.size() != before);
    termios after{};
    ::tcgetattr(terminal, &after);
    ::close(terminal);
    std::cout << shown << "\necho at the prompt: " << echo_of(at_prompt)
              << "\necho after the command: " << echo_of(after) << "\n";
    if (ended == 0) {
        return 124;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tty_run CMDLINE_FILE COMMAND [ARGUMENT...]\n";
        return 2;
    }
    const char* secret = std::getenv("TTY_PASSWORD");
    const std::string password = secret ? secret : "";
    const char* signal_name = std::getenv("TTY_SIGNAL");
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (child == 0) {
        ::unsetenv("TTY_PASSWORD");
        ::unsetenv("TTY_SIGNAL");
        ::unsetenv("TTY_EOF");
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
    if (open && signal_name != nullptr) {
        return signal_at_prompt(master, child, signal_name, shown);
    }
    const auto answer = [&] {
        std::string typed = password + "\n";
        termios state{};
        if (std::getenv("TTY_EOF") != nullptr && ::tcgetattr(master, &state) == 0) {
            typed = std::string(1, static_cast<char>(state.c_cc[VEOF]));
        }
        [[maybe_unused]] const ssize_t written = ::write(master, typed.data(), typed.size());
    };
    std::size_t answered = shown.size();
    if (open) {
        std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline", std::ios::binary);
        std::ofstream(argv[1], std::ios::binary)
            << std::string(std::istreambuf_iterator<char>(cmdline), {});
        answer();
    }
    // Everything the command prints until it closes the terminal; a command silent for two
    // minutes is stopped.
    for (int idle = 0; open && idle < 120000;) {
        const std::size_t before = shown.size();
        open = read_some(master, shown, 1000);
        idle = shown.size() == before ? idle + 1000 : 0;
        if (open && shown.find("password: ", answered) != std::string::npos) {
            answered = shown.size();
            answer();
        }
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
