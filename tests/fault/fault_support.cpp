/*
 * Gives fault tests real mounts and a child process to run risky steps in. enter_private_mounts
 * has to succeed before the mount helpers are used, or their mounts would show up in the namespace
 * the process started in. Failed system calls in the mount helpers and in run_in_child's setup
 * become exceptions carrying the errno text.
 */
#include "fault_support.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fault_test {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

// Hands the reason back instead of throwing, so that the caller can decide what a lack of
// privilege means for the test.
std::optional<std::string> enter_private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("mounting needs root (CAP_SYS_ADMIN): unshare: ") + std::strerror(errno);
    }
    // A new namespace starts as a copy whose mounts may still be shared with the old one; marking
    // the whole tree private stops later mounts from spreading back.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    }
    return std::nullopt;
}

void mount_tmpfs(const std::string& dir, const std::string& size) {
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        fail("mount tmpfs at " + dir);
    }
}

void mount_read_only_bind(const std::string& source, const std::string& dir) {
    if (::mount(source.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        fail("bind mount " + source + " at " + dir);
    }
    // A bind mount takes MS_RDONLY only when remounted.
    if (::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        fail("remount " + dir + " read-only");
    }
}

// MNT_DETACH takes the mount out of the tree at once, even while something still uses it.
void unmount(const std::string& dir) {
    ::umount2(dir.c_str(), MNT_DETACH);
}

// The step works on the child's copy of memory, so its changes do not reach the caller; only the
// returned text and the exit status do.
ChildReport run_in_child(const std::function<std::string()>& step) {
    int fds[2];
    if (::pipe(fds) != 0) {
        fail("pipe");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = step();
        [[maybe_unused]] const auto n = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildReport report;
    char buffer[512];
    // Reading ends when the last write end is closed, which also happens if a signal kills the
    // child. It precedes waitpid because a child with more text than the pipe holds would block in
    // write and not exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        report.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ::waitpid(pid, &report.status, 0);
    return report;
}

std::string cannot_create(const std::string& path, int error) {
    return "Cannot create file \"" + path + "\". " + std::strerror(error);
}

} // namespace fault_test
