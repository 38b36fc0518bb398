#pragma once
// What "zmap diff --png" draws: the new map over the larger of the two used areas, each cell
// marked changed or unchanged as "zmap diff" finds it, those outside both used areas (the
// corner of a 10 x 20 and a 20 x 10 map) included; a changed cell beyond that extent is not
// drawn, but counts for the exit status all the same.

#include "model/document.h"
#include "raster/cell_marks.h"

#include <memory>

struct DiffPicture {
    // The new map grown to the larger width and the larger height of the two; the cells it
    // adds hold a tile without a picture and nothing else, so they are drawn empty.
    std::unique_ptr<MapDocument> drawn;
    CellMarks marks;      // outlined where "zmap diff" lists a cell, dimmed elsewhere
    bool differs = false; // the maps differ in any field, drawn or not
};

DiffPicture diff_picture(const MapDocument& old_map, const MapDocument& new_map);
