// zmap-qt: zmap with its picture part, run by zmap for render and check. Takes zmap's command
// line and answers every command the same way.

#include "zmap/commands.h"
#include "zmap/map_picture.h"
#include "zmap/tile_probe.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const PictureBackend pictures{render_map_file, missing_tile_pictures};
    return zmap_main(std::vector<std::string>(argv + 1, argv + argc), &pictures, std::cout,
                     std::cerr);
}
