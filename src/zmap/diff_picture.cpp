/*
 * Grows a copy of the new map to the larger width and height of the two, then in one pass marks
 * each cell and blanks those the new map does not use.
 */
#include "zmap/diff_picture.h"

#include "reports/map_diff.h"

#include <algorithm>

DiffPicture diff_picture(const MapDocument& old_map, const MapDocument& new_map) {
    DiffPicture picture;
    picture.drawn = std::make_unique<MapDocument>(new_map);
    MapDocument& drawn = *picture.drawn;
    drawn.map_width = std::max(old_map.map_width, new_map.map_width);
    drawn.map_height = std::max(old_map.map_height, new_map.map_height);
    // Every field counts, the cells beyond the picture's extent too, as for "zmap diff".
    picture.differs = old_map != new_map;
    CellMarks& marks = picture.marks;
    marks.cells = CellRect{1, 1, drawn.map_width, drawn.map_height};
    marks.marks.reserve(static_cast<std::size_t>(drawn.map_width * drawn.map_height));
    for (int row = 1; row <= drawn.map_height; ++row) {
        for (int col = 1; col <= drawn.map_width; ++col) {
            const bool changed = cell_changed(old_map, new_map, col, row);
            // Marks are appended row by row, so with 20 columns the mark of column 3, row 2 has
            // index 22.
            marks.marks.push_back(changed ? CellMark::outlined : CellMark::dimmed);
            // The copy keeps whatever the new map stores past its size: for 20 x 10 drawn as 20 x
            // 20, rows 11 to 20 are emptied.
            if (!in_used_area(new_map, col, row)) {
                cell(drawn, col, row) = TMap{};
                cell(drawn, col, row).land_tile = -1;
                desc(drawn, col, row) = ShortText{};
            }
        }
    }
    return picture;
}
