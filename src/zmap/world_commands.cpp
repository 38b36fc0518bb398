/*
 * Runs the commands that work on a whole world: checking it, summing it up, and writing its SQL
 * and its picture. Each reads the world file before any map, and maps are loaded through
 * load_region_map, so that an error names its region. Output files are compared with the files
 * being read before they are written. Rendering goes through the maps once for their sizes and
 * then hands the drawing code loaders instead of maps, so this code never holds all the maps at
 * once.
 */
#include "zmap/world_commands.h"

#include "files/sql_script.h"
#include "raster/picture_frame.h"
#include "system/replace_file.h"
#include "system/same_file.h"
#include "world/world_check.h"
#include "world/world_info.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"
#include "zmap/output.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

const char kWorldCheckHelp[] =
    "Usage: zmap world check WORLD [--json] [--tiles DIR]\n"
    "\n"
    "Checks every region of the world file WORLD: each region's map as 'zmap check'\n"
    "checks one, its findings listed one per line after the region's name, and then\n"
    "what only the world shows: a location ID of a region's used area outside the\n"
    "region's range of IDs, two regions whose ranges overlap or whose maps overlap in\n"
    "place, and a map file named by two regions. --json prints the findings as one\n"
    "JSON object. The tile set of DIR (default as for render) is loaded once. Exit\n"
    "status 0 when nothing is found, 1 when something is, 2 on an error. No file is\n"
    "changed.\n";

const char kWorldInfoHelp[] =
    "Usage: zmap world info WORLD [--json]\n"
    "\n"
    "Shows per region of the world file WORLD its map, the map's name and size,\n"
    "its place in the world and its range of IDs, the IDs in use (how many, the\n"
    "lowest and the highest), the first free ID after them and how many IDs of\n"
    "the range are left; then the totals. --json prints the same as one JSON\n"
    "object. No file is changed.\n";

namespace {

// The region's map, read as the command's row says of its world's maps (`again`: read before,
// so noted no more). Messages name the region.
std::unique_ptr<MapDocument> load_region_map(std::ostream& err, const ParsedArgs& args,
                                             const WorldRegion& region, bool again = false) {
    // Whatever standard exception the load throws leaves here as a runtime_error, so callers
    // cannot tell the causes apart by type.
    try {
        return load_world_map(err, args, region.map_path, again);
    } catch (const std::exception& e) {
        throw std::runtime_error("region " + region.name + ": " + e.what());
    }
}

} // namespace

int run_world_check(std::ostream& out, std::ostream& err, const ParsedArgs& args,
                    const MissingPictures& missing) {
    const World world = read_world_file(args.positional[0]);
    // The loader refers to locals and parameters, which holds because check_world is called and
    // returns within this function.
    const WorldCheckInput input{[&](const WorldRegion& region, bool again) {
                                    return load_region_map(err, args, region, again);
                                },
                                missing};
    // Each finding is printed as it is found; JSON as one object {"findings": [...]}.
    const bool json = args.has_flag("--json");
    // Puts the comma before each finding but the first, so that none, one or several findings all
    // give a valid array.
    bool first = true;
    if (json) {
        out << "{\"findings\": [";
    }
    // The returned count alone decides the exit status, whichever form is printed.
    const std::size_t count = check_world(world, input, [&](const WorldFinding& finding) {
        if (json) {
            out << (first ? "" : ", ") << world_finding_json(finding);
            first = false;
        } else {
            out << world_finding_line(finding) << '\n';
        }
    });
    if (json) {
        out << "]}\n";
    }
    flush_output(out);
    return count == 0 ? kDone : kFindings;
}

// Reduces each map to its RegionInfo before the next is loaded, so one document is held at a time.
// Printing starts after the last region, so a map that cannot be read leaves `out` untouched.
int run_world_info(std::ostream& out, std::ostream& err, const ParsedArgs& args) {
    const World world = read_world_file(args.positional[0]);
    std::vector<RegionInfo> infos;
    for (const WorldRegion& region : world.regions) {
        infos.push_back(region_info(region, *load_region_map(err, args, region)));
    }
    out << (args.has_flag("--json") ? world_info_json(world.name, infos)
                                    : world_info_text(world.name, infos));
    flush_output(out);
    return kDone;
}

// Requires that --world was given, as its value is dereferenced untested; a missing -o is reported
// as a usage error.
int run_world_sql(std::ostream& out, std::ostream& err, const ParsedArgs& args) {
    const std::string world_path = *args.value("--world");
    const auto target = args.value("-o");
    if (!target) {
        throw std::invalid_argument("'sql --world' needs -o FILE (or -o - for standard output)");
    }
    const World world = read_world_file(world_path);
    // No file is opened by name here, so there is no output to compare with the inputs. Each
    // script is written before the next map is loaded.
    if (*target == "-") {
        for (const WorldRegion& region : world.regions) {
            const std::string script = sql_script(*load_region_map(err, args, region));
            out.write(script.data(), static_cast<std::streamsize>(script.size()));
        }
        flush_output(out);
        return kDone;
    }
    refuse_world_output(*target, world_path, world);
    // One region's script at a time, so the world is never held whole.
    FileReplacement file(*target, WriteFailureText::path_and_reason);
    for (const WorldRegion& region : world.regions) {
        file.write(sql_script(*load_region_map(err, args, region)));
    }
    // Reached only after the last script, so an exception from any region leaves before the
    // replacement is committed.
    file.commit();
    return kDone;
}

namespace {

// The largest world picture: 10,000 cells a side, 520,000 pixels at full size.
constexpr int kWorldPictureCells = 10'000;

// "C1,R1,C2,R2" of --region, in the world's cells: from 1, inclusive, inside the world.
CellRect world_region(const std::string& text, int width, int height) {
    int values[4] = {};
    std::size_t at = 0;
    // The first three parts end at a comma and the fourth takes all the rest, so a fifth number
    // leaves a comma in the last part and fails the digit test. "3,2,10,8" gives 3, 2, 10 and 8.
    for (int k = 0; k < 4; ++k) {
        const std::size_t end = k < 3 ? text.find(',', at) : text.size();
        // With no comma left, `end` is npos and serves as the length, which substr cuts at the end
        // of the text; the test below then refuses it.
        const std::string part = text.substr(at, end == std::string::npos ? end : end - at);
        // At most nine digits keep stoi within int, whose largest value has ten. Empty parts,
        // signs and spaces fail too, so stoi sees only what it can convert.
        const bool digits =
            !part.empty() && part.size() <= 9 &&
            std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (end == std::string::npos || !digits || std::stoi(part) < 1) {
            throw std::invalid_argument("invalid --region '" + text +
                                        "': give C1,R1,C2,R2, the world's columns and rows "
                                        "counted from 1");
        }
        values[k] = std::stoi(part);
        at = end + 1;
    }
    // The order is first column, first row, last column, last row. All four are at least 1 by now,
    // which leaves the order and the upper bounds to check.
    const CellRect rect{values[0], values[1], values[2], values[3]};
    if (rect.last_col < rect.first_col || rect.last_row < rect.first_row || rect.last_col > width ||
        rect.last_row > height) {
        throw std::invalid_argument("invalid --region '" + text + "': the world is " +
                                    std::to_string(width) + " x " + std::to_string(height) +
                                    " cells and the last cell may not come before the first");
    }
    return rect;
}

} // namespace

// A first pass over the regions collects their sizes, which give the overlap check, the world's
// extent and the geometry. A second pass builds a part for each region in view. The checks made
// here all come before `render` gets the target.
int run_world_render(std::ostream& err, const ParsedArgs& args, ViewSwitches switches,
                     const std::vector<std::string>& tile_files, const RenderParts& render) {
    const std::string world_path = *args.value("--world");
    const std::string& target = args.positional[0];
    const World world = read_world_file(world_path);
    refuse_world_output(target, world_path, world, tile_files);
    // Filled in the order of world.regions: the second pass relies on areas[i] belonging to
    // world.regions[i].
    std::vector<RegionArea> areas;
    int width = 0;
    int height = 0;
    for (const WorldRegion& region : world.regions) {
        const auto map = load_region_map(err, args, region);
        areas.push_back({region.at_col, region.at_row, map->map_width, map->map_height});
        // at_col is the number of columns before the region, so the sum is its last column counted
        // from 1. Regions at 0 and 100 that are 60 and 80 wide give a width of 180.
        width = std::max(width, region.at_col + map->map_width);
        height = std::max(height, region.at_row + map->map_height);
    }
    if (const auto overlaps = overlapping_places(world, areas); !overlaps.empty()) {
        throw std::runtime_error(world_path + ": " + world_finding_line(overlaps.front()) +
                                 "; one cell cannot show two maps");
    }
    // Limits the extent of the whole world, even when --region asks for a small part of it.
    if (width > kWorldPictureCells || height > kWorldPictureCells) {
        throw std::runtime_error(world_path + ": the world is " + std::to_string(width) + " x " +
                                 std::to_string(height) +
                                 " cells; render draws at most 10000 cells a side");
    }
    // The region is passed as nullopt because --region counts the world's cells here; world_region
    // checks it against the extent found above.
    PictureFrame frame =
        parse_picture_frame(std::nullopt, args.value("--scale"), args.value("--size"));
    if (const auto region = args.value("--region")) {
        frame.region = world_region(*region, width, height);
    }
    const PictureGeometry geometry = area_geometry(width, height, frame);
    const CellRect& shown = geometry.cells;
    std::vector<PicturePart> parts;
    for (std::size_t i = 0; i < world.regions.size(); ++i) {
        // A region at column 100 that is 50 wide covers the world's columns 101 to 150. With 120
        // to 300 shown, 120 to 150 remain, which are columns 20 to 50 of its own map.
        const RegionArea& a = areas[i];
        // The region's cells in the world's numbering, cut to what the picture shows.
        const int first_col = std::max(shown.first_col, a.col + 1);
        const int last_col = std::min(shown.last_col, a.col + a.width);
        const int first_row = std::max(shown.first_row, a.row + 1);
        const int last_row = std::min(shown.last_row, a.row + a.height);
        // An empty cut means that the region lies outside the picture; it gets no part, so its map
        // is not loaded again.
        if (first_col > last_col || first_row > last_row) {
            continue;
        }
        // A copy that the loader captures by value, so it keeps its own region. `err` and `args`
        // are captured by reference and must outlive the loader.
        const WorldRegion region = world.regions[i];
        // A part holds the loader, the cells to draw in the map's own numbering, and the world
        // cell where the first of them goes.
        parts.push_back(
            {[&err, &args, region] { return load_region_map(err, args, region); },
             CellRect{first_col - a.col, first_row - a.row, last_col - a.col, last_row - a.row},
             Cell{first_col, first_row}});
    }
    render(std::move(parts), switches, geometry, target);
    return kDone;
}

// Takes a world already read, because the maps' paths come from it, and puts all the inputs into
// one list for a single check.
void refuse_world_output(const std::string& output, const std::string& world_path,
                         const World& world, const std::vector<std::string>& more) {
    std::vector<std::string> inputs = {world_path};
    for (const WorldRegion& region : world.regions) {
        inputs.push_back(region.map_path);
    }
    inputs.insert(inputs.end(), more.begin(), more.end());
    refuse_output_over_input(output, inputs);
}

// All names are checked first, so an unknown one throws before anything is chosen. Filtering the
// world's regions, instead of looking up name by name, gives the file's order and drops repeats:
// B, A, B in a world of A, B, C gives A, B.
std::vector<WorldRegion> chosen_regions(const World& world, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!find_region(world, name)) {
            std::string known;
            for (const WorldRegion& region : world.regions) {
                known += (known.empty() ? "" : ", ") + region.name;
            }
            throw std::invalid_argument("the world has no region '" + name +
                                        "' (its regions: " + known + ")");
        }
    }
    std::vector<WorldRegion> chosen;
    for (const WorldRegion& region : world.regions) {
        if (names.empty() || std::find(names.begin(), names.end(), region.name) != names.end()) {
            chosen.push_back(region);
        }
    }
    return chosen;
}
