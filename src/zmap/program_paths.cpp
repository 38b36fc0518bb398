/*
 * Locates things relative to the running program through the /proc/self/exe link, falling back to
 * the working directory when the link cannot be read.
 */
#include "zmap/program_paths.h"

#include "system/paths.h"

#include <filesystem>
#include <system_error>

std::string executable_dir() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "./";
    }
    return with_slash(exe.parent_path().string());
}

std::string beside_executable(const std::string& exe_dir, const std::string& place) {
    // Tested for emptiness first, because front() on an empty string is undefined.
    if (!place.empty() && place.front() == '/') {
        return place;
    }
    return with_slash(exe_dir) + place;
}
