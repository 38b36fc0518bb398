/*
 * Runs one child process from fork to reaping. The constructor starts it, and end() asks it to
 * stop, waits, then forces it. Both end() and running() learn of its exit through reaped(), which
 * remembers the answer.
 */
#include "support/tiled_process.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

TiledProcess::TiledProcess(const std::string& program, const std::vector<std::string>& env,
                           const std::string& cwd, const std::string& log) {
    // Everything the child needs is built before fork, which then calls only what is safe.
    std::vector<std::string> words = env;
    // These pointers aim into the strings of `words`, which must stay unchanged until execve.
    std::vector<char*> env_args;
    for (std::string& word : words) {
        env_args.push_back(word.data());
    }
    env_args.push_back(nullptr);
    std::string program_word = program;
    char* argv[] = {program_word.data(), nullptr};
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // The parent may die before prctl takes effect, and no death signal would then come; a
        // changed parent ID reveals that.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(127);
        }
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv, env_args.data());
        ::_exit(127);
    }
}

void TiledProcess::end() {
    if (m_pid <= 0) {
        return;
    }
    if (!reaped()) {
        ::kill(m_pid, SIGTERM);
        // 300 waits of 100 ms make the 30 s.
        for (int i = 0; i < 300 && !reaped(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!reaped()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    m_pid = -1;
}

bool TiledProcess::reaped() {
    // WNOHANG gives 0 only while the child still runs.
    if (!m_reaped && ::waitpid(m_pid, nullptr, WNOHANG) != 0) {
        m_reaped = true;
    }
    return m_reaped;
}
