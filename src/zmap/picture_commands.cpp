/*
 * Runs the commands that depend on a tile set: drawing a map or a world, checking a map, drawing
 * the differences of two maps and exporting to TMX. Each settles the tile set's directory and
 * leaves the work on pictures to the PictureBackend in the Context, so nothing is drawn here. Map
 * rendering and the picture diff first refuse a target that is one of the files they read, then
 * load the maps, work out the picture's geometry and call the backend. World rendering and TMX
 * export receive the list of tile set files and carry on in their own functions.
 */
#include "zmap/picture_commands.h"

#include "files/map_file.h"
#include "model/document.h"
#include "raster/picture_frame.h"
#include "reports/map_check.h"
#include "system/paths.h"
#include "system/same_file.h"
#include "zmap/diff_picture.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"
#include "zmap/output.h"
#include "zmap/tmx_command.h"
#include "zmap/world_commands.h"

#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>
#include <utility>

// Throws logic_error because a null backend comes from how the program was put together, not from
// anything the user typed.
const PictureBackend& pictures_of(const Context& context) {
    if (context.pictures == nullptr) {
        throw std::logic_error("this zmap is built without its picture part");
    }
    return *context.pictures;
}

std::string tile_dir_of(const Context& context, const ParsedArgs& args) {
    if (const auto dir = args.value("--tiles")) {
        return with_slash(*dir);
    }
    // The backend is asked only when --tiles is absent, so with --tiles a program without one gets
    // past this point and fails at its next call of pictures_of.
    return with_slash(pictures_of(context).shipped_tile_dir);
}

namespace {

// The files a command reads when it loads the tile set in `tile_dir`: config.ini and whatever
// land/ holds (the pictures it loads are among them).
std::vector<std::string> tile_set_files(const std::string& tile_dir) {
    // Names are appended directly, so `tile_dir` has to end in '/', as tile_dir_of returns it.
    // config.ini is listed whether or not it exists.
    std::vector<std::string> files = {tile_dir + "config.ini"};
    std::error_code error;
    // Uses the error_code forms of the constructor and of increment, since ++ could throw. A land/
    // that is missing or cannot be read just ends the list, and only its direct entries are
    // listed.
    for (std::filesystem::directory_iterator it(tile_dir + "land", error), end; !error && it != end;
         it.increment(error)) {
        files.push_back(it->path().string());
    }
    return files;
}

// The maps named by `args` and the tile set's files: what a picture command reads.
std::vector<std::string> picture_inputs(const std::vector<std::string>& maps,
                                        const std::string& tile_dir) {
    std::vector<std::string> inputs = tile_set_files(tile_dir);
    inputs.insert(inputs.begin(), maps.begin(), maps.end());
    return inputs;
}

} // namespace

const char kRenderHelp[] =
    "Usage: zmap render MAP OUT.png [--grid] [--pass] [--id] [--number] [--desc]\n"
    "                   [--region C1,R1,C2,R2] [--scale F | --size N] [--tiles DIR]\n"
    "       zmap render --world WORLD OUT.png [OPTIONS]\n"
    "\n"
    "Draws the whole used area of MAP as one PNG picture of 52 pixels a cell, exactly\n"
    "as the editor's view shows it, with the overlays switched on: grid, impassable\n"
    "marks, location IDs, tile numbers, descriptions. The tiles come from DIR\n"
    "(holding config.ini and land/), by default from the tile set shipped with zmap.\n"
    "\n"
    "  --region C1,R1,C2,R2  only the cells from column C1, row R1 to column C2, row\n"
    "                        R2 (counted from 1, inclusive): the crop of the whole\n"
    "                        picture\n"
    "  --scale F             the picture smoothly downscaled by F (0 < F <= 1)\n"
    "  --size N              the picture downscaled so that its longer side is N\n"
    "                        pixels (never enlarged); not together with --scale\n"
    "The region is cut first, then scaled. An OUT.png that is there is replaced; one\n"
    "of the files read (MAP, the tile set's), by any name, is refused.\n"
    "\n"
    "  --world WORLD         in place of MAP, the world of the world file WORLD:\n"
    "                        each region's used area at its place, cells of no\n"
    "                        region white; --region then counts the world's cells\n"
    "                        (from 1). OUT.png may not be WORLD, one of its maps or\n"
    "                        a file of the tile set.\n";

int run_render(const Context& context, const ParsedArgs& args) {
    // The overlay switches are read before the two forms of the command part, so they apply to a
    // world as well as to a single map.
    ViewSwitches switches;
    switches.grid = args.has_flag("--grid");
    switches.pass = args.has_flag("--pass");
    switches.id = args.has_flag("--id");
    switches.number = args.has_flag("--number");
    switches.desc = args.has_flag("--desc");
    const std::string tile_dir = tile_dir_of(context, args);
    // This branch has to return before the positional arguments are used below: with --world there
    // is no MAP among them, so their places differ.
    if (args.value("--world")) {
        // Fetched before run_world_render starts, so a missing backend is reported before any work
        // on the world.
        const PictureBackend& pictures = pictures_of(context);
        return run_world_render(context.err, args, switches, tile_set_files(tile_dir),
                                [&](std::vector<PicturePart> parts, ViewSwitches s,
                                    const PictureGeometry& geometry, const std::string& out) {
                                    // The lambda holds `pictures` and `tile_dir` by reference, so
                                    // it may only be called while run_render is still running.
                                    pictures.render_parts(std::move(parts), tile_dir, s, geometry,
                                                          out);
                                });
    }
    // Comes before the map is loaded, and covers the tile set's files as well as MAP, so a slip in
    // the arguments cannot replace a tile picture.
    refuse_output_over_input(args.positional[1], picture_inputs({args.positional[0]}, tile_dir));
    auto map = load_map_argument(context.err, args, 0);
    // The geometry is worked out from the loaded map and the frame options together, so bad option
    // values end the command before the backend opens the tile set.
    const PictureGeometry geometry =
        picture_geometry(*map, parse_picture_frame(args.value("--region"), args.value("--scale"),
                                                   args.value("--size")));
    pictures_of(context).render(*map, tile_dir, switches, geometry, args.positional[1]);
    return kDone;
}

const char kCheckHelp[] =
    "Usage: zmap check MAP [--tiles DIR]\n"
    "\n"
    "Lists, one line per cell, what would go wrong with MAP: duplicate location IDs,\n"
    "land without an ID (no line in the script), tiles without a picture in the tile\n"
    "set of DIR (default as for render), passable bytes other than 0 and 1, passable\n"
    "water, and passable locations that cannot be reached from the largest passable\n"
    "area. The tile set is loaded whole, as render loads it; one it cannot load is an\n"
    "error. Exit status 0 when nothing is found, 1 when something is, 2 on an error.\n"
    "MAP is only read.\n";

int run_check(const Context& context, const ParsedArgs& args) {
    auto map = load_map_argument(context.err, args, 0);
    // Only the tiles the map uses are asked about; a picture missing for some other tile is no
    // finding.
    const std::set<int32_t> missing =
        pictures_of(context).missing_pictures(tile_dir_of(context, args), tiles_in_use(*map));
    const std::vector<Finding> findings = check_map(*map, missing);
    for (const Finding& finding : findings) {
        context.out << finding_line(finding) << '\n';
    }
    flush_output(context.out);
    // The status is given only after the flush has succeeded, so a list cut short by a failed
    // output does not end as an ordinary result.
    return findings.empty() ? kDone : kFindings;
}

// "diff --png": the new map's picture with the changes marked; the exit status of diff.
int run_diff_picture(const Context& context, const ParsedArgs& args) {
    if (args.has_flag("--json")) {
        throw std::invalid_argument("options '--png' and '--json' cannot be used together");
    }
    const std::string tile_dir = tile_dir_of(context, args);
    // Taken without a test: this handler may only be called when --png was given.
    const std::string target = *args.value("--png");
    refuse_output_over_input(target,
                             picture_inputs({args.positional[0], args.positional[1]}, tile_dir));
    auto old_map = load_map_argument(context.err, args, 0);
    auto new_map = load_map_argument(context.err, args, 1);
    // Supplies the map to draw, the marks to lay over it and whether the maps differ at all.
    const DiffPicture picture = diff_picture(*old_map, *new_map);
    // Region and scale are passed as absent, so only --size shapes this picture. The geometry is
    // measured on the map actually drawn, which need not be `new_map` itself.
    const PictureGeometry geometry = picture_geometry(
        *picture.drawn, parse_picture_frame(std::nullopt, std::nullopt, args.value("--size")));
    pictures_of(context).render_marked(*picture.drawn, tile_dir, picture.marks, geometry, target);
    // The picture is written even when the maps are alike; only the status tells the two cases
    // apart.
    return picture.differs ? kFindings : kDone;
}

int run_tmx_export_command(const Context& context, const ParsedArgs& args) {
    const std::string tile_dir = tile_dir_of(context, args);
    // The backend is looked up as an argument, so a program without one throws before the export
    // begins.
    return run_tmx_export(args, context.err, tile_dir, tile_set_files(tile_dir),
                          pictures_of(context));
}
