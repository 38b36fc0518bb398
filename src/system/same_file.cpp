/*
 * Compares two names by the file the system finds behind them, or else by their resolved paths,
 * and builds on that a check that throws at the first input the output would overwrite.
 */
#include "system/same_file.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace {

// The path with its existing part resolved (symbolic links, "." and ".."), the rest as given.
std::filesystem::path resolved(const std::string& path) {
    std::error_code error;
    // Unlike canonical, weakly_canonical accepts a path whose last parts do not exist yet.
    std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : full;
}

} // namespace

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // A stat that fails for whatever reason counts as no file and leads to the path comparison
    // below.
    const bool a_exists = ::stat(a.c_str(), &sa) == 0;
    const bool b_exists = ::stat(b.c_str(), &sb) == 0;
    if (a_exists && b_exists) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    return resolved(a) == resolved(b);
}

void refuse_output_over_input(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        if (same_file(output, input)) {
            throw std::invalid_argument("output " + output + " is the same file as input " + input +
                                        ": name another output");
        }
    }
}
