// Writes the shipped land tile set: land/0.png to land/99.png and the config.ini that names
// the highest tile, into the directory given as the only argument (the editor's run
// directory). The output is the same bytes on every run.
#include "tile_set.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

void write_config(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / "config.ini";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[gfx]\ntiles=" << kHighestTile << "\n";
    out.close();
    if (!out) {
        throw std::runtime_error("Cannot write " + path.string());
    }
}

void write_tiles(const std::filesystem::path& dir) {
    const std::filesystem::path land = dir / "land";
    std::filesystem::create_directories(land);
    for (int n = 0; n <= kHighestTile; ++n) {
        const std::filesystem::path path = land / (std::to_string(n) + ".png");
        if (!draw_tile(n).save(QString::fromStdString(path.string()), "PNG")) {
            throw std::runtime_error("Cannot write " + path.string());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_tiles OUTPUT_DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        write_tiles(dir);
        write_config(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate_tiles: %s\n", e.what());
        return 1;
    }
    return 0;
}
