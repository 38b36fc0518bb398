#include "db/db_password_prompt.h"

#include "system/fd.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal of the password prompt and its state before echo went off, for the handlers.
int g_prompt_tty = -1;
termios g_prompt_saved{};

// The signals that end the process at a prompt: Ctrl-C, Ctrl-\, a closed terminal, kill.
constexpr int kPromptSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

void restore_terminal_and_die(int signal) {
    ::tcsetattr(g_prompt_tty, TCSANOW, &g_prompt_saved);
    // SA_RESETHAND has given the signal its default action back: raised again, it ends the
    // process as soon as this handler returns, as it would have without the prompt.
    ::raise(signal);
}

// Echo off on `tty` for as long as it lives. Meanwhile each of kPromptSignals whose action is
// the default one (which ends the process) first gives the terminal back its state; one that
// is ignored, as under nohup, stays ignored.
class EchoOff {
public:
    EchoOff(int tty, const termios& saved) : m_tty(tty), m_saved(saved) {
        g_prompt_tty = tty;
        g_prompt_saved = saved;
        struct sigaction restore {};
        restore.sa_handler = restore_terminal_and_die;
        restore.sa_flags = SA_RESETHAND;
        sigemptyset(&restore.sa_mask);
        for (const int signal : kPromptSignals) {
            sigaddset(&restore.sa_mask, signal);
        }
        for (std::size_t k = 0; k < std::size(kPromptSignals); ++k) {
            ::sigaction(kPromptSignals[k], nullptr, &m_old[k]);
            m_installed[k] = m_old[k].sa_handler == SIG_DFL &&
                             ::sigaction(kPromptSignals[k], &restore, nullptr) == 0;
        }
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        ::tcsetattr(m_tty, TCSAFLUSH, &m_saved);
        for (std::size_t k = 0; k < std::size(kPromptSignals); ++k) {
            if (m_installed[k]) {
                ::sigaction(kPromptSignals[k], &m_old[k], nullptr);
            }
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_tty;
    termios m_saved;
    struct sigaction m_old[std::size(kPromptSignals)] = {};
    bool m_installed[std::size(kPromptSignals)] = {};
};

// The longest password the prompt takes, as long as a terminal's line.
constexpr std::size_t kLongestPassword = 4095;

} // namespace

void wipe_password(std::string& secret) {
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::string ask_password_on_terminal() {
    Fd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty) {
        throw std::runtime_error(std::string("cannot ask for the password: /dev/tty: ") +
                                 std::strerror(errno));
    }
    // Room for the longest password from the start, so that the string never moves its bytes
    // and leaves a copy behind: wiping it wipes every byte read.
    std::string password;
    password.reserve(kLongestPassword);
    bool too_long = false;
    bool ended = false;
    {
        termios saved{};
        std::optional<EchoOff> echo_off;
        if (::tcgetattr(tty.get(), &saved) == 0) {
            echo_off.emplace(tty.get(), saved);
        }
        constexpr std::string_view prompt = "Enter password: ";
        [[maybe_unused]] const ssize_t shown = ::write(tty.get(), prompt.data(), prompt.size());
        char c = 0;
        ssize_t got = 0;
        while ((got = ::read(tty.get(), &c, 1)) == 1 && c != '\n') {
            if (password.size() < kLongestPassword) {
                password += c;
            } else {
                too_long = true; // the rest of the line is read, and dropped
            }
        }
        ::explicit_bzero(&c, sizeof c);
        ended = got != 1;
    }
    tty.reset();
    if (ended) {
        // Ctrl-D (or a terminal gone) before the line's end: stop rather than connect with
        // what was typed so far.
        wipe_password(password);
        throw std::runtime_error("no password was entered (the prompt ended without a line); "
                                 "nothing was done");
    }
    if (!password.empty() && password.back() == '\r') {
        password.back() = '\0';
        password.pop_back();
    }
    if (too_long) {
        wipe_password(password);
        throw std::runtime_error("the password is longer than " + std::to_string(kLongestPassword) +
                                 " bytes");
    }
    return password;
}
