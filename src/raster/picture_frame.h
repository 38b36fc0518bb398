#pragma once
// Which part of the map "zmap render" draws and at what size: the options --region, --scale and
// --size read and checked, and the pixel sizes they give.

#include "model/cell_place.h"
#include "model/document.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The options as given; each absent when not given.
struct PictureFrame {
    std::optional<CellRect> region;
    std::optional<double> scale; // 0 < scale <= 1
    std::optional<int> size;     // at least 1
};

// What the options give on one map: the cells drawn, the picture they make at 52 pixels a cell
// (the source), and the size of the picture written, which is the source's or smaller.
struct PictureGeometry {
    CellRect cells;
    int source_width = 0;
    int source_height = 0;
    int width = 0;
    int height = 0;
    bool scaled() const { return width != source_width || height != source_height; }
};

// Reads the values of --region (through parse_region), --scale and --size. Throws
// std::invalid_argument with the option's name and what it takes for a value that is no number,
// out of its range, a reversed region, or --scale and --size together.
PictureFrame parse_picture_frame(const std::optional<std::string>& region,
                                 const std::optional<std::string>& scale,
                                 const std::optional<std::string>& size);

// The geometry of `frame` on `map`. The scaled size keeps the proportion, rounded to the
// nearest pixel and at least 1 pixel a side; --size fits the longer side into its value and
// never enlarges. Throws std::invalid_argument for a region outside the used area.
PictureGeometry picture_geometry(const MapDocument& map, const PictureFrame& frame);

// One map's share of a picture of several maps side by side (a world of regions): which of its
// cells are drawn, and the cell of the picture's numbering (PictureGeometry::cells counts in
// it, from 1) where the first of them goes. Cells of no part are white.
struct PicturePart {
    // The map, read when the picture first needs it and dropped when it no longer does, so
    // that the maps of a large picture are never held at once. Called on any thread; throws
    // std::runtime_error.
    std::function<std::unique_ptr<MapDocument>()> load;
    CellRect cells;   // of the map, inside its used area
    Cell at = {1, 1}; // the picture's cell where the first of `cells` goes
};

// The geometry of a picture of `width` x `height` cells (its numbering from 1), with the
// frame's region inside them, scaled as picture_geometry scales. Throws std::invalid_argument
// for a region outside those cells.
PictureGeometry area_geometry(int width, int height, const PictureFrame& frame);
