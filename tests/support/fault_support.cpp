/*
 * Sets up file systems that run full or refuse writes, for tests of failing file operations.
 * enter_private_mounts has to come first, so that the later mounts stay within this process and
 * its children. It returns its error as text, which lets a caller react to missing privileges,
 * while the mount helpers throw.
 */
#include "support/fault_support.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fault_test {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

std::optional<std::string> enter_private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("mounting needs root (CAP_SYS_ADMIN): unshare: ") + std::strerror(errno);
    }
    // A new namespace can inherit shared propagation from its parent; without this step, mounts
    // made here could spread back to the host.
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

// MNT_DETACH takes the mount out of the tree at once, even while files on it are open.
void unmount(const std::string& dir) {
    ::umount2(dir.c_str(), MNT_DETACH);
}

std::string cannot_create(const std::string& path, int error) {
    return "Cannot create file \"" + path + "\". " + std::strerror(error);
}

} // namespace fault_test
