/*
 * Opens a path only when it leads to a regular file and reads it into a growing buffer.
 * open_regular_file checks the type before and after opening; read_regular_file builds on it and
 * loops until end of file or the limit. Failures come back as values with a reason text, and errno
 * is read before the descriptor's destructor runs, since its close may change errno.
 */
#include "system/guarded_read.h"

#include "system/fd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kFirstCapacity = 4096;

GuardedRead failed(GuardedRead::Failure failure, std::string reason) {
    GuardedRead result;
    result.failure = failure;
    result.reason = std::move(reason);
    return result;
}

// Makes room for at least one more byte, up to `limit`, keeping what was read.
void grow(GuardedRead& result, std::size_t& capacity, std::size_t limit) {
    // Jumping to the limit once past its half keeps the doubling from overflowing or overshooting:
    // with a limit of 10000, 4096 grows to 8192 and then to 10000.
    const std::size_t wanted = capacity > limit / 2 ? limit : capacity * 2;
    auto bigger = std::make_unique_for_overwrite<char[]>(wanted);
    std::memcpy(bigger.get(), result.data.get(), result.size);
    result.data = std::move(bigger);
    capacity = wanted;
}

} // namespace

int open_regular_file(const std::string& path, int access, std::string& reason) {
    const auto refuse = [&](const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            reason = std::strerror(EISDIR);
            return true;
        }
        if (!S_ISREG(st.st_mode)) {
            reason = "Not a regular file";
            return true;
        }
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (refuse(st)) {
        return -1;
    }
    // O_NONBLOCK: a named pipe swapped in since the stat would otherwise block the open for good.
    Fd fd(::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    // Asks the descriptor, not the path, so the verdict is about the file really opened.
    if (::fstat(fd.get(), &st) != 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (refuse(st)) {
        return -1;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd.release();
}

GuardedRead read_regular_file(const std::string& path, std::size_t limit) {
    std::string reason;
    const Fd fd(open_regular_file(path, O_RDONLY, reason));
    if (fd.get() < 0) {
        return failed(GuardedRead::Failure::open, std::move(reason));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return failed(GuardedRead::Failure::open, std::strerror(errno));
    }

    // The size the file has now is only a first guess: it may grow or shrink while it is read.
    const auto expected = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    // The extra byte lets the read that finds the end of file happen without growing: a 5000-byte
    // file gets 5001 bytes of room. A limit of 0 gives no room and skips the loop, so the result
    // is empty but ok.
    std::size_t capacity =
        std::min(limit, std::max(expected < limit ? expected + 1 : expected, kFirstCapacity));
    GuardedRead result;
    result.data = std::make_unique_for_overwrite<char[]>(capacity);
    while (result.size < limit) {
        if (result.size == capacity) {
            grow(result, capacity, limit);
        }
        const ssize_t n = ::read(fd.get(), result.data.get() + result.size, capacity - result.size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // The bytes read so far are dropped with result, so a caller never gets partial data
            // from a failed read.
            return failed(GuardedRead::Failure::read, std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        result.size += static_cast<std::size_t>(n);
    }
    return result;
}
