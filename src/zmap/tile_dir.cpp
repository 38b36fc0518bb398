/*
 * Picks the tile directory at run time: the program's own directory when config.ini lies there,
 * else the path compiled in through ZMAP_BUILT_TILE_DIR.
 */
#include "zmap/tile_dir.h"

#include "system/paths.h"

#include <filesystem>
#include <system_error>

#ifndef ZMAP_BUILT_TILE_DIR
#error "ZMAP_BUILT_TILE_DIR names the build's tile set"
#endif

std::string executable_dir() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "./";
    }
    return with_slash(exe.parent_path().string());
}

std::string built_tile_dir() {
    return with_slash(ZMAP_BUILT_TILE_DIR);
}

std::string default_tile_dir(const std::string& exe_dir) {
    std::error_code error;
    // With the error_code overload, a lookup that fails counts as no file instead of throwing.
    if (std::filesystem::is_regular_file(with_slash(exe_dir) + "config.ini", error)) {
        return with_slash(exe_dir);
    }
    return built_tile_dir();
}
