#pragma once
// The catalogue of land tile pictures, indexed by tile number, and the two overlay pictures.

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TileCatalogue {
    int32_t tile_count = 0;    // the highest tile number
    std::vector<QImage> tiles; // entry n is the picture of tile n

    // True when tile n has a picture (0..tile_count, all loaded).
    bool has_tile(int32_t n) const { return n >= 0 && static_cast<std::size_t>(n) < tiles.size(); }
};

// Value of key "tiles" in section "gfx" of the INI file at `config_path` (names compared
// without regard to case, the value read by the typed-number conversion); 0 when the file,
// section or key is missing or the value is no integer.
int32_t read_tile_count(const std::string& config_path);

// Reads "config.ini" in `config_dir`, calls set_tile_bar_max(tile_count - 10) once the count is
// known to be at least 10, then loads "land/N.png" in `tile_dir` for N = 0..tile_count in order.
// Either directory may end in '/' or not; "" is the working directory. Messages name the tile
// files as "land/N.png", whatever the directory. Throws
// std::runtime_error: "Scrollbar property out of range" for a count below 10, "Cannot open
// file "land/N.png". REASON" for a missing or unreadable file, "Invalid PNG image
// "land/N.png"" for a file that is no valid PNG (also one with a chunk longer than the file).
// The catalogue is emptied first and tile_count set as soon as it is read; tiles loaded before
// a failure stay. Pictures are kept as Format_ARGB32_Premultiplied; text chunks are not read.
void load_tiles(TileCatalogue& catalogue, const std::string& config_dir,
                const std::string& tile_dir, const std::function<void(int)>& set_tile_bar_max);

// The two overlay pictures, 52 x 52 ARGB32.
struct SystemOverlays {
    QImage grid;       // the frame drawn around every cell and palette slot
    QImage impassable; // the mark on impassable cells
};
SystemOverlays make_system_overlays();
