#include "system/replace_file.h"

#include "system/fd.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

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

// Opens an existing target for writing without creating or truncating it: the very question a
// plain create-or-truncate asks the kernel, read-only mounts and immutable files included, and
// the way in which a sticky folder still lets this user write another user's file.
// A device or a pipe is refused: a rename would swap it for a plain file.
Fd open_existing_target(const std::string& path, const std::string& target) {
    std::string reason;
    Fd fd(open_regular_file(target, O_WRONLY, reason));
    if (!fd) {
        throw std::runtime_error(cannot_create_text(path, reason));
    }
    return fd;
}

// A fresh file beside `target`, or an invalid Fd with errno set. The mode 0666 lets the umask
// shape a new file's permissions exactly as a plain create would.
Fd create_temp_beside(const std::string& target, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        directory_of(target) + "." + base_name_of(target).substr(0, kMaxTempStem) + ".";
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        temp = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
        if (fd || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return Fd();
}

// Gives the new file the old one's owner and group, as far as it does not have them from its
// creation; false when this process may not set them.
bool take_ownership(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return false;
    }
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) {
        return true;
    }
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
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

// Reserves the blocks of the first `size` bytes without changing the file's length or content,
// so that a full disk is found before any old byte is overwritten. A file system that cannot
// reserve (copy-on-write ones, some network ones) leaves the write unguarded; every other
// failure is reported with its errno.
int reserve(int fd, std::size_t size) {
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) {
        return 0;
    }
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

// The careful editor's way when a new file cannot take the old one's place: the file itself is
// rewritten from its start and cut to the new length. Its inode, owner, group, permissions and
// other hard links stay; a crash in the middle leaves it part old, part new.
void write_in_place(Fd& fd, const std::string& path, std::string_view bytes,
                    WriteFailureText write_failure) {
    const auto fail = [&](int error) {
        fd.reset();
        throw std::runtime_error(write_failure_message(write_failure, path, error));
    };
    if (const int error = reserve(fd.get(), bytes.size())) {
        fail(error);
    }
    if (!write_all(fd.get(), bytes) ||
        ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.get()) != 0) {
        fail(errno);
    }
    if (const int error = fd.close_reporting()) {
        fail(error);
    }
}

// Writes the temporary file whole and renames it over `target`. The data reaches the disk
// before the rename, so after a crash the target holds either the old bytes or the new ones,
// never a part. The directory itself is not synced: the rename may then be lost, but never
// leaves a broken file. Returns the rename's errno, or 0; throws for a failed write.
int write_and_rename(Fd& temp_fd, const std::string& temp, const std::string& target,
                     const std::string& path, std::string_view bytes, const struct stat* old,
                     WriteFailureText write_failure) {
    const auto fail = [&](const std::string& message) {
        temp_fd.reset();
        ::unlink(temp.c_str());
        throw std::runtime_error(message);
    };
    // After the owner: a change of owner clears set-user-ID bits.
    if (old && ::fchmod(temp_fd.get(), old->st_mode & 07777) != 0) {
        fail(cannot_create_text(path, std::strerror(errno)));
    }
    if (!write_all(temp_fd.get(), bytes) || ::fsync(temp_fd.get()) != 0) {
        fail(write_failure_message(write_failure, path, errno));
    }
    if (const int error = temp_fd.close_reporting()) {
        fail(write_failure_message(write_failure, path, error));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

} // namespace

void replace_file(const std::string& path, std::string_view bytes, WriteFailureText write_failure) {
    const std::string target = follow_links(path);

    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT) {
            throw_cannot_create(path, errno);
        }
        // A new file: made whole beside its place, then renamed into it.
        std::string temp;
        Fd temp_fd = create_temp_beside(target, temp);
        if (!temp_fd) {
            throw_cannot_create(path, errno);
        }
        if (const int error =
                write_and_rename(temp_fd, temp, target, path, bytes, nullptr, write_failure)) {
            throw_cannot_create(path, error);
        }
        return;
    }

    // An existing file: decided before any byte of it is written. The rename needs a file of
    // one link (other links would keep the old content), an owner and group the new file can
    // take (never another user's, so a sticky folder's refusal to rename another user's file
    // never comes to pass), and a folder that lets this user create a file; otherwise the file
    // is rewritten in place.
    Fd target_fd = open_existing_target(path, target);
    if (old.st_nlink == 1) {
        std::string temp;
        Fd temp_fd = create_temp_beside(target, temp);
        if (temp_fd && !take_ownership(temp_fd.get(), old)) {
            temp_fd.reset();
            ::unlink(temp.c_str());
        }
        if (temp_fd) {
            const int error =
                write_and_rename(temp_fd, temp, target, path, bytes, &old, write_failure);
            // A rename refused against every sign is left to the in-place write.
            if (error == 0) {
                return;
            }
            if (error != EPERM && error != EACCES) {
                throw_cannot_create(path, error);
            }
        }
    }
    write_in_place(target_fd, path, bytes, write_failure);
}

FileReplacement::FileReplacement(std::string path, WriteFailureText write_failure)
    : m_path(std::move(path)), m_write_failure(write_failure), m_target(follow_links(m_path)) {
    struct stat old {};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        throw_cannot_create(m_path, errno);
    }
    if (exists) {
        // Refuses what this process may not write, as replace_file does.
        open_existing_target(m_path, m_target);
        if (old.st_nlink != 1) {
            m_in_memory = true;
            return;
        }
    }
    Fd temp_fd = create_temp_beside(m_target, m_temp);
    if (!temp_fd && !exists) {
        throw_cannot_create(m_path, errno);
    }
    // Where no new file can take the old one's place, replace_file rewrites it in place.
    if (!temp_fd || (exists && !take_ownership(temp_fd.get(), old))) {
        if (temp_fd) {
            temp_fd.reset();
            ::unlink(m_temp.c_str());
        }
        m_temp.clear();
        m_in_memory = true;
        return;
    }
    m_fd = std::move(temp_fd);
    // After the owner: a change of owner clears set-user-ID bits.
    if (exists && ::fchmod(m_fd.get(), old.st_mode & 07777) != 0) {
        fail(errno, false);
    }
}

FileReplacement::~FileReplacement() {
    m_fd.reset();
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
    }
}

void FileReplacement::fail(int error, bool writing) {
    m_fd.reset();
    ::unlink(m_temp.c_str());
    m_temp.clear();
    if (writing) {
        throw std::runtime_error(write_failure_message(m_write_failure, m_path, error));
    }
    throw_cannot_create(m_path, error);
}

void FileReplacement::write(std::string_view bytes) {
    if (m_in_memory) {
        m_gathered += bytes;
        return;
    }
    assert(m_fd);
    if (!write_all(m_fd.get(), bytes)) {
        fail(errno, true);
    }
}

void FileReplacement::commit() {
    if (m_in_memory) {
        replace_file(m_path, m_gathered, m_write_failure);
        return;
    }
    assert(m_fd);
    // The data reaches the disk before the rename, as replace_file's does.
    if (::fsync(m_fd.get()) != 0) {
        fail(errno, true);
    }
    if (const int error = m_fd.close_reporting(); error != 0) {
        fail(error, true);
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        fail(errno, false);
    }
    m_temp.clear();
}
