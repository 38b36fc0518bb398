#include "fault_support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fault_test {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mapeditor-fault-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail("mkdtemp");
    }
    m_path = pattern;
    ::chmod(m_path.c_str(), 0755);
}

TempDir::~TempDir() {
    // A test may leave a directory without write access; its owner can still open it up again.
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(m_path, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return testing::AssertionFailure()
           << "the file has " << actual.size() << " bytes, expected " << expected.size()
           << "; first difference at offset " << (diff.first - actual.begin());
}

std::optional<std::string> enter_private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("mounting needs root (CAP_SYS_ADMIN): unshare: ") + std::strerror(errno);
    }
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

void unmount(const std::string& dir) {
    ::umount2(dir.c_str(), MNT_DETACH);
}

std::string cannot_create(const std::string& path, int error) {
    return "Cannot create file \"" + path + "\". " + std::strerror(error);
}

} // namespace fault_test
