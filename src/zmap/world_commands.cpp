#include "zmap/world_commands.h"

#include "files/sql_script.h"
#include "system/replace_file.h"
#include "world/world_check.h"
#include "world/world_info.h"
#include "zmap/map_input.h"
#include "zmap/output.h"

#include <sys/stat.h>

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
    "Shows per region of the world file WORLD its map, the map's name and size, its\n"
    "place in the world and its range of IDs, the IDs in use (how many, the lowest and\n"
    "the highest), the first free ID after them and how many IDs of the range are left;\n"
    "then the totals. --json prints the same as one JSON object. No file is changed.\n";

namespace {

// The region's map as the single-map commands read it; with `err` noting the bytes after the
// map there. Messages name the region.
std::unique_ptr<MapDocument> load_region_map(std::ostream* err, const WorldRegion& region) {
    try {
        return err == nullptr ? load_map_for_command(region.map_path)
                              : load_map_noting_rest(*err, region.map_path);
    } catch (const std::exception& e) {
        throw std::runtime_error("region " + region.name + ": " + e.what());
    }
}

bool same_file(const struct stat& a, const std::string& path) {
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int run_world_check(std::ostream& out, std::ostream& err, const ParsedArgs& args,
                    const MissingPictures& missing) {
    const World world = read_world_file(args.positional[0]);
    const WorldCheckInput input{[&](const WorldRegion& region, bool again) {
                                    return load_region_map(again ? nullptr : &err, region);
                                },
                                missing};
    const std::vector<WorldFinding> findings = check_world(world, input);
    if (args.has_flag("--json")) {
        out << world_findings_json(findings);
    } else {
        for (const WorldFinding& finding : findings) {
            out << world_finding_line(finding) << '\n';
        }
    }
    flush_output(out);
    return findings.empty() ? 0 : 1;
}

int run_world_info(std::ostream& out, std::ostream& err, const ParsedArgs& args) {
    const World world = read_world_file(args.positional[0]);
    std::vector<RegionInfo> infos;
    for (const WorldRegion& region : world.regions) {
        infos.push_back(region_info(region, *load_region_map(&err, region)));
    }
    out << (args.has_flag("--json") ? world_info_json(world.name, infos)
                                    : world_info_text(world.name, infos));
    flush_output(out);
    return 0;
}

int run_world_sql(std::ostream& out, const ParsedArgs& args) {
    const std::string world_path = *args.value("--world");
    const auto target = args.value("-o");
    if (!target) {
        throw std::invalid_argument("'sql --world' needs -o FILE (or -o - for standard output)");
    }
    const World world = read_world_file(world_path);
    if (*target == "-") {
        for (const WorldRegion& region : world.regions) {
            const std::string script = sql_script(*load_region_map(nullptr, region));
            out.write(script.data(), static_cast<std::streamsize>(script.size()));
        }
        flush_output(out);
        return 0;
    }
    refuse_world_output(*target, world_path, world);
    // One region's script at a time, so the world is never held whole.
    FileReplacement file(*target, WriteFailureText::path_and_reason);
    for (const WorldRegion& region : world.regions) {
        file.write(sql_script(*load_region_map(nullptr, region)));
    }
    file.commit();
    return 0;
}

void refuse_world_output(const std::string& output, const std::string& world_path,
                         const World& world) {
    struct stat target {};
    if (::stat(output.c_str(), &target) != 0) {
        return; // not there yet: no input it could be
    }
    if (same_file(target, world_path)) {
        throw std::runtime_error("output " + output + " is the world file " + world_path +
                                 ", which this command reads");
    }
    for (const WorldRegion& region : world.regions) {
        if (same_file(target, region.map_path)) {
            throw std::runtime_error("output " + output + " is the map " + region.map_path +
                                     " of region " + region.name + ", which this command reads");
        }
    }
}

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
