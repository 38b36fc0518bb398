#pragma once
// The zmap commands: each reads its arguments, runs the editor's own operation of model and
// files on a map document, and reports. The picture work (rendering, probing the tile set)
// needs QtGui and comes in through PictureBackend, so the other commands start without it.

#include "model/document.h"
#include "raster/cell_marks.h"
#include "raster/picture_frame.h"
#include "tmx/tile_picture.h"
#include "view/view_switches.h"
#include "zmap/cli_args.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

struct PictureBackend {
    // Writes the picture that `geometry` describes to `out_path` (PNG, through a temporary
    // file renamed over it). `tile_dir` holds config.ini and land/ and ends in '/'. Throws
    // std::runtime_error.
    std::function<void(const MapDocument& map, const std::string& tile_dir, ViewSwitches switches,
                       const PictureGeometry& geometry, const std::string& out_path)>
        render;
    // The numbers among `tiles` that the tile set in `tile_dir` has no picture for. Loads the
    // set as render does and throws std::runtime_error as render would when it fails.
    std::function<std::set<int32_t>(const std::string& tile_dir, const std::set<int32_t>& tiles)>
        missing_pictures;
    // The pictures of the tile set in `tile_dir`, loaded as render loads them, so that a tile
    // has a picture for Tiled exactly when the editor draws one. Throws std::runtime_error as
    // that loading does.
    std::function<std::vector<TilePicture>(const std::string& tile_dir)> tile_pictures;
    // The tile set that render and check use when --tiles names none: the one shipped with this
    // program, found beside it.
    std::string shipped_tile_dir;
    // As render without overlays, every cell carrying its mark: the picture of "diff --png".
    std::function<void(const MapDocument& map, const std::string& tile_dir, const CellMarks& marks,
                       const PictureGeometry& geometry, const std::string& out_path)>
        render_marked;
    // As render, for the picture of several maps side by side (a world's regions at their
    // places), each map read when the picture needs it.
    std::function<void(std::vector<PicturePart> parts, const std::string& tile_dir,
                       ViewSwitches switches, const PictureGeometry& geometry,
                       const std::string& out_path)>
        render_parts;
};

// "zmap db" needs MariaDB Connector/C, and a process that merely loads it starts about 2 ms
// later; so the database commands run in zmap-db, which links it and hands its runner in to
// zmap_main as zmap-qt hands in its PictureBackend. Without one, "db" fails with a message.
using DbRunner = int (*)(std::ostream& out, std::ostream& err, const ParsedArgs& args);

// What a zmap program brings beyond what every one of them has; either may be null, and the
// folder empty where the program has no Tiled extension to link.
struct Backends {
    const PictureBackend* pictures = nullptr;
    DbRunner db = nullptr;
    // The folder of the Tiled extension that "zmap tiled setup" links, found beside the
    // program.
    std::string tiled_extension_dir;
};

// The programs of zmap: zmap itself, zmap-qt with its picture part (PictureBackend) and zmap-db
// with its database part (DbRunner).
enum class Program { Zmap, ZmapQt, ZmapDb };

// The program that runs the command line `args` (without the program name), as the command
// table says: zmap for help, for a command line it would refuse and for its own commands.
Program program_for(const std::vector<std::string>& args);

// Runs the command line `args` (without the program name). Results go to `out`; errors go to
// `err` as one line "zmap: MESSAGE". Returns the exit status (exit_status.h): kDone, kFindings
// of "check", kFailed after an error, after which no file has changed. A backend may be null
// when the command line needs none.
int zmap_main(const std::vector<std::string>& args, const Backends& backends, std::ostream& out,
              std::ostream& err);
// As above, without a database part.
int zmap_main(const std::vector<std::string>& args, const PictureBackend* pictures,
              std::ostream& out, std::ostream& err);
