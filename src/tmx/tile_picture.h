#pragma once
// A tile set's pictures as a TMX tileset lists them: numbers and sizes, without the pixels.
// zmap-qt reads them from the loaded tile set; the TMX writer needs no picture library.

#include <cstdint>

// One picture of the tile set: its tile number and size in pixels.
struct TilePicture {
    int32_t number = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TilePicture&) const = default;
};
