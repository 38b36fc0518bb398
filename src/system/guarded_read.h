#pragma once
// Opening and reading a file that came from outside without trusting what it is: opened without
// waiting, refused unless it is a regular file, and read up to a byte limit. A named pipe, a
// directory or a device in place of a file then fails at once instead of hanging, reading for
// ever or being written to.

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

// Opens the existing regular file at `path` with `access` (O_RDONLY or O_WRONLY; the file is
// never created or truncated). A directory, a device or a pipe is refused before it is opened,
// and again when one took the file's place in between; the open itself does not wait. Returns
// the descriptor, blocking again, or -1 with `reason` set: the system's text for the failing
// call, "Is a directory" or "Not a regular file".
int open_regular_file(const std::string& path, int access, std::string& reason);

// The outcome of read_regular_file: the bytes, or the step that failed with the system's reason.
struct GuardedRead {
    enum class Failure {
        none,
        open, // could not be opened, or is no regular file
        read, // a read failed part-way
    };
    Failure failure = Failure::none;
    std::string reason; // strerror's text, "Is a directory" or "Not a regular file"
    std::unique_ptr<char[]> data;
    std::size_t size = 0;

    bool ok() const { return failure == Failure::none; }
    std::string_view bytes() const { return {data.get(), size}; }
};

// The first `limit` bytes of the regular file at `path` (all of it when it is shorter). Throws
// nothing; std::bad_alloc aside.
GuardedRead read_regular_file(const std::string& path, std::size_t limit = kNoByteLimit);
