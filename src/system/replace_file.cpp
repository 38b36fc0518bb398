#include "system/replace_file.h"

#include "system/file_texts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;          // as the kernel allows when it follows links itself
constexpr std::size_t kMaxTempStem = 200; // keeps the temporary name below NAME_MAX
constexpr int kTempNameAttempts = 100;

// Everything up to and including the last '/', or "" for a bare name.
std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that writing to `path` would reach: symbolic links followed one by one, so that even
// a dangling link names the file it would create. Stops at a loop; the later stat reports it.
std::string follow_links(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        std::string target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            return current;
        }
        target.resize(static_cast<std::size_t>(n));
        current = target.front() == '/' ? target : directory_of(current) + target;
    }
    return current;
}

std::string write_failure_message(WriteFailureText style, const std::string& path, int error) {
    if (style == WriteFailureText::stream_write_error) {
        return "Stream write error";
    }
    return "Cannot write file \"" + path + "\". " + std::strerror(error);
}

[[noreturn]] void throw_cannot_create(const std::string& path, int error) {
    throw std::runtime_error(cannot_create_text(path, std::strerror(error)));
}

// Opening for writing without truncating asks the kernel the very question a plain
// create-or-truncate would, read-only mounts and immutable files included.
void check_writable(const std::string& path, const std::string& target, struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
        throw_cannot_create(path, EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        // A device or a pipe would be swapped for a plain file by the rename.
        throw std::runtime_error(cannot_create_text(path, "Not a regular file"));
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw_cannot_create(path, errno);
    }
    ::close(fd);
}

// Creates a fresh file beside `target`. The mode 0666 lets the umask shape a new file's
// permissions exactly as a plain create would.
int create_temp_beside(const std::string& path, const std::string& target, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        directory_of(target) + "." + base_name_of(target).substr(0, kMaxTempStem) + ".";
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        temp = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            throw_cannot_create(path, errno);
        }
    }
    throw_cannot_create(path, EEXIST);
}

// Gives the new file the old one's owner, group and permission bits. Owner and group only
// where allowed; chown comes first because it clears set-user-ID bits.
void copy_ownership(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
}

bool write_all(int fd, std::string_view bytes) {
    constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kMaxChunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

void replace_file(const std::string& path, std::string_view bytes, WriteFailureText write_failure) {
    const std::string target = follow_links(path);

    struct stat old {};
    bool exists = false;
    if (::stat(target.c_str(), &old) == 0) {
        exists = true;
        check_writable(path, target, old);
    } else if (errno != ENOENT) {
        throw_cannot_create(path, errno);
    }

    std::string temp;
    int fd = create_temp_beside(path, target, temp);
    const auto fail = [&](int error, bool writing) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        if (writing) {
            throw std::runtime_error(write_failure_message(write_failure, path, error));
        }
        throw_cannot_create(path, error);
    };

    if (exists) {
        copy_ownership(fd, old);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            fail(errno, false);
        }
    }
    // The data reaches the disk before the rename, so after a crash the target holds either
    // the old bytes or the new ones, never a part. The directory itself is not synced: the
    // rename may then be lost, but never leaves a broken file.
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        fail(errno, true);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        fail(errno, true);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        fail(errno, false);
    }
}
