#pragma once
// The commands over a world of regions: "world check", "world info" and "sql --world", and the
// checks every command given --world shares.

#include "raster/picture_frame.h"
#include "view/view_switches.h"
#include "world/world_file.h"
#include "zmap/cli_args.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

extern const char kWorldCheckHelp[];
extern const char kWorldInfoHelp[];

// The picture of a world's parts, as PictureBackend::render_parts draws it.
using RenderParts =
    std::function<void(std::vector<PicturePart> parts, ViewSwitches switches,
                       const PictureGeometry& geometry, const std::string& out_path)>;

// The tile numbers among `tiles` that the tile set has no picture for, as check asks.
using MissingPictures = std::function<std::set<int32_t>(const std::set<int32_t>& tiles)>;

// Exit status 0 without findings, 1 with.
int run_world_check(std::ostream& out, std::ostream& err, const ParsedArgs& args,
                    const MissingPictures& missing);
int run_world_info(std::ostream& out, std::ostream& err, const ParsedArgs& args);
// "sql --world WORLD -o OUT": the regions' scripts one after another in the file's order.
int run_world_sql(std::ostream& out, std::ostream& err, const ParsedArgs& args);

// "render --world WORLD OUT.png": every region's used area at its place, cells of no region
// white, with render's overlays, --region (in the world's cells), --scale and --size.
// `tile_files` are the tile set's files, which OUT.png may not be either.
int run_world_render(std::ostream& err, const ParsedArgs& args, ViewSwitches switches,
                     const std::vector<std::string>& tile_files, const RenderParts& render);

// Refuses `output` when it is `world_path`, one of the world's maps or one of `more` (files
// the command reads besides), however named (another path, a symbolic or a hard link), before
// anything is written: refuse_output_over_input's refusal.
void refuse_world_output(const std::string& output, const std::string& world_path,
                         const World& world, const std::vector<std::string>& more = {});

// The regions that --region names (each once, in the file's order), or all when none is
// named. Throws std::invalid_argument for a name the world lacks.
std::vector<WorldRegion> chosen_regions(const World& world, const std::vector<std::string>& names);
