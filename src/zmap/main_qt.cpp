// zmap-qt: zmap with its picture part, run by zmap for render, check, tmx export and diff --png.
// Takes zmap's command line and answers every command the same way.

#include "picture/map_picture.h"
#include "picture/tile_probe.h"
#include "zmap/commands.h"
#include "zmap/program_paths.h"
#include "zmap/tile_pictures.h"

#include <iostream>
#include <string>
#include <vector>

// The shipped tile set, relative to this program's directory unless absolute: the build's own
// for the program in the build tree, the installed one for the program that is installed.
#ifndef ZMAP_SHIPPED_TILE_DIR
#error "ZMAP_SHIPPED_TILE_DIR names the tile set shipped with this program"
#endif

int main(int argc, char** argv) {
    const PictureBackend pictures{
        render_map_file,        missing_tile_pictures,
        tile_set_pictures,      beside_executable(executable_dir(), ZMAP_SHIPPED_TILE_DIR),
        render_marked_map_file, render_parts_file};
    return zmap_main(std::vector<std::string>(argv + 1, argv + argc), &pictures, std::cout,
                     std::cerr);
}
