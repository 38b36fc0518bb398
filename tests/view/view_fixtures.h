#pragma once
// Small fixtures for the view tests: solid-colour tile sets in memory and on disk, a private
// temporary directory to work in, and a document on the heap (blank_map). The directory, the
// colours and the tile files come from test_support.

#include "model/document.h"
#include "support/test_support.h"
#include "support/tile_set_writer.h"
#include "view/tile_catalogue.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using test_support::blank_map;
using test_support::solid_tile;
using test_support::tile_colour;

// Tiles 0..tile_count, each one solid colour.
inline TileCatalogue solid_catalogue(int32_t tile_count) {
    TileCatalogue catalogue;
    catalogue.tile_count = tile_count;
    for (int n = 0; n <= tile_count; ++n)
        catalogue.tiles.push_back(solid_tile(tile_colour(n)));
    return catalogue;
}

// A fresh directory of its own for each test, with files written by names relative to it.
class TileFilesTest : public test_support::TempDirTest {
protected:
    void write_file(const std::filesystem::path& name, const std::string& bytes) const {
        std::filesystem::create_directories((dir() / name).parent_path());
        test_support::write_file((dir() / name).string(), bytes);
    }

    // land/0.png .. land/last.png in the directory, solid colours.
    void write_tile_files(int last) const { test_support::write_tile_pictures(dir(), last); }
};
