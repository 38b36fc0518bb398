/*
 * Writes a tile set in two independent halves, the config and the pictures, so a test can make
 * them disagree or leave one out; write_tile_set joins them for the consistent case.
 */
#include "support/tile_set_writer.h"

#include "support/test_support.h"

#include <filesystem>
#include <stdexcept>

namespace test_support {

// Red stays in 20..219, green in 40..189 and blue in 90..189 for n from 0 up. Tile 6 gets red 20 +
// 222 % 200 = 42, green 106, blue 96.
QRgb tile_colour(int n) {
    return qRgb(20 + (n * 37) % 200, 40 + (n * 11) % 150, 90 + n % 100);
}

QImage solid_tile(QRgb colour, int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

void write_tile_config(const std::string& dir, const std::string& tiles_value) {
    std::filesystem::create_directories(dir);
    write_file(dir + "/config.ini", "[gfx]\ntiles=" + tiles_value + "\n");
}

void write_tile_pictures(const std::string& dir, int last,
                         const std::function<QImage(int)>& picture) {
    std::filesystem::create_directories(dir + "/land");
    // `last` is included: 55 writes 56 pictures.
    for (int n = 0; n <= last; ++n) {
        const QImage tile = picture ? picture(n) : solid_tile(tile_colour(n));
        const std::string path = dir + "/land/" + std::to_string(n) + ".png";
        if (!tile.save(QString::fromStdString(path), "PNG"))
            throw std::runtime_error("cannot write " + path);
    }
}

void write_tile_set(const std::string& dir, int tile_count,
                    const std::function<QImage(int)>& picture) {
    write_tile_config(dir, std::to_string(tile_count));
    write_tile_pictures(dir, tile_count, picture);
}

} // namespace test_support
