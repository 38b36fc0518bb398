/*
 * Joins names as plain text, adding a slash only where the directory does not already end in one.
 */
#include "system/paths.h"

std::string with_slash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string path_in(std::string_view dir, std::string_view name) {
    if (dir.empty()) {
        return std::string(name);
    }
    std::string path = with_slash(std::string(dir));
    path += name;
    return path;
}
