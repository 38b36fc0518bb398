#pragma once
// "zmap render": the used area of a map (or a part of it) as one PNG picture, 52 pixels a cell,
// pieced together from views that the view's own MapRenderer composes at the editor's scroll
// positions, so every part is exactly what the editor shows there. The picture is made in
// strips of rows that are composed, filtered and compressed on several threads and written in
// order as soon as they are done; it is never held whole. A scaled picture without overlays
// is downscaled from the tile pictures directly (see TileRows), with the same pixels.

#include "model/document.h"
#include "raster/cell_marks.h"
#include "raster/picture_frame.h"
#include "raster/png_writer.h"
#include "view/tile_catalogue.h"
#include "view/view_switches.h"

#include <string>
#include <vector>

// Where the time of one picture went, summed over its threads, in milliseconds, and what its
// threads held at most, in bytes, summed over the threads.
struct PictureTimes {
    unsigned threads = 0;
    std::size_t band_bytes = 0;    // a strip's rows in the PNG layout, the view, column sums
    std::size_t text_bytes = 0;    // the renderers' kept texts
    std::size_t encoder_bytes = 0; // zlib's state and output buffer
    double compose_ms = 0;         // the views, by MapRenderer
    double pack_ms = 0;            // their pixels into rows of the PNG's layout
    double scale_ms = 0;           // downscaling, both steps
    double compress_ms = 0;
    double write_ms = 0; // the ordered hand-over of finished strips to the sink
};

// The threads a picture is made on: the processors this process may run on (its CPU
// affinity), at most 8, and no more than there are strips.
unsigned picture_threads(int strips);

// Streams the PNG file of `geometry` drawn over `map` with `switches` through `sink`, in order.
// The sink is called from the threads in turn, never from two at once. Throws what the sink
// throws, or std::runtime_error "PNG encoding failed: REASON"; a failure stops every thread
// and leaves the file unfinished. With `marks` (covering geometry.cells) every cell of the
// full-size picture carries its mark before it is scaled.
void write_map_picture(const MapDocument& map, const TileCatalogue& tiles,
                       const SystemOverlays& system, ViewSwitches switches,
                       const PictureGeometry& geometry, const PngAssembler::Sink& sink,
                       PictureTimes* times = nullptr, const CellMarks* marks = nullptr);

// The same for a picture of several maps side by side (PicturePart), each map read when the
// first strip needs it and dropped after the last, so that only the maps of the strips in
// flight are held. The parts may not overlap and lie inside geometry.cells.
void write_parts_picture(std::vector<PicturePart> parts, const TileCatalogue& tiles,
                         const SystemOverlays& system, ViewSwitches switches,
                         const PictureGeometry& geometry, const PngAssembler::Sink& sink,
                         PictureTimes* times = nullptr);

// The render command: starts QtGui on the offscreen platform, opens the target's temporary file
// (a target that cannot be written is refused before anything is drawn), loads the tiles,
// streams the picture into it and renames it over `out_path`. A failure while writing (a full
// disk) or encoding throws std::runtime_error "Cannot write file "OUT_PATH". REASON" and leaves
// the target as it was. With ZMAP_TIMING set in the environment the time of each step goes to
// standard error.
void render_map_file(const MapDocument& map, const std::string& tile_dir, ViewSwitches switches,
                     const PictureGeometry& geometry, const std::string& out_path);

// The render command over the parts of a world: as render_map_file, with write_parts_picture.
void render_parts_file(std::vector<PicturePart> parts, const std::string& tile_dir,
                       ViewSwitches switches, const PictureGeometry& geometry,
                       const std::string& out_path);

// The same without overlays, every cell marked as `marks` says: "zmap diff --png".
void render_marked_map_file(const MapDocument& map, const std::string& tile_dir,
                            const CellMarks& marks, const PictureGeometry& geometry,
                            const std::string& out_path);
