#pragma once
// Small fixtures for the view tests: solid-colour tile sets in memory and on disk, a private
// temporary directory to work in, and a document on the heap.

#include "model/document.h"
#include "view/tile_catalogue.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// A colour per tile number that is none of the view's own colours (white, black, yellow, red).
inline QRgb tile_colour(int n) {
    return qRgb(20 + (n * 37) % 200, 40 + (n * 11) % 150, 90 + n % 100);
}

inline QImage solid_tile(QRgb colour, int width = 52, int height = 52) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

// Tiles 0..tile_count, each one solid colour.
inline TileCatalogue solid_catalogue(int32_t tile_count) {
    TileCatalogue catalogue;
    catalogue.tile_count = tile_count;
    for (int n = 0; n <= tile_count; ++n)
        catalogue.tiles.push_back(solid_tile(tile_colour(n)));
    return catalogue;
}

inline std::unique_ptr<MapDocument> sized_map(int width, int height) {
    auto map = std::make_unique<MapDocument>();
    map->map_width = width;
    map->map_height = height;
    return map;
}

// A fresh directory of its own for each test, made the working directory while the test runs,
// since tile files are read relative to it.
class TempDirTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "view_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override {
        std::filesystem::current_path(m_old_cwd);
        std::filesystem::remove_all(m_dir);
    }

    const std::filesystem::path& dir() const { return m_dir; }

    void write_file(const std::filesystem::path& path, const std::string& bytes) const {
        std::filesystem::create_directories((m_dir / path).parent_path());
        std::ofstream(m_dir / path, std::ios::binary) << bytes;
    }

    // land/0.png .. land/last.png under the working directory, solid colours.
    void write_tile_files(int last) const {
        std::filesystem::create_directories(m_dir / "land");
        for (int n = 0; n <= last; ++n)
            ASSERT_TRUE(solid_tile(tile_colour(n))
                            .save(QString::fromStdString(
                                      (m_dir / "land" / (std::to_string(n) + ".png")).string()),
                                  "PNG"));
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_old_cwd;
};
