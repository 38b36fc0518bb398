/*
 * Tests the requested tile numbers against the count in config.ini first, and decodes a picture
 * only for those within it.
 */
#include "zmap/tile_probe.h"

#include "view/tile_catalogue.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <stdexcept>

namespace {

bool readable_png(const std::string& path) {
    QImageReader reader(QString::fromStdString(path), "png");
    reader.setDecideFormatFromContent(false);
    // Decoding gives a null image for a missing file and for an undecodable one alike.
    return !reader.read().isNull();
}

} // namespace

std::set<int32_t> missing_tile_pictures(const std::string& tile_dir,
                                        const std::set<int32_t>& tiles) {
    const int32_t tile_count = read_tile_count(tile_dir + "config.ini");
    if (tile_count < 10) {
        throw std::runtime_error("tile set \"" + tile_dir + "\": Scrollbar property out of range");
    }
    std::set<int32_t> missing;
    for (const int32_t n : tiles) {
        // The count itself is a valid number: with a count of 10, tile 10 is looked up, while 11
        // is missing without a file being opened.
        if (n < 0 || n > tile_count ||
            !readable_png(tile_dir + "land/" + std::to_string(n) + ".png")) {
            missing.insert(n);
        }
    }
    return missing;
}
