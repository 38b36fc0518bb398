#pragma once
// Reading a file that came from outside without trusting what it is: opened without waiting,
// refused unless it is a regular file, and read up to a byte limit. A named pipe, a directory
// or a device in place of a file then fails at once instead of hanging or reading for ever.

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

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
