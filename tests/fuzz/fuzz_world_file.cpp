// parse_world on arbitrary text. It must end in a refusal that names the file (and, past the
// file's own refusals, a line), or in a world inside every rule of the file: at least one
// region, each with a name of one word, a map, a range 1 <= FIRST <= LAST and a place inside
// the limits. Such a world written back as a world file must read back the same.

#include "fuzz_check.h"

#include "world/world_file.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

std::string written(const World& world) {
    std::string text = "[world]\nname = " + world.name + "\n";
    for (const WorldRegion& region : world.regions) {
        text += "[region " + region.name + "]\nmap = " + region.map +
                "\nids = " + id_range_text(region.ids) + "\nat = " + std::to_string(region.at_col) +
                "," + std::to_string(region.at_row) + "\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    World world;
    try {
        world = parse_world(text, "f.world", "d/");
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::string(e.what()).starts_with("f.world:"), "refusal without the file: %s",
                   e.what());
        return 0;
    }
    FUZZ_CHECK(!world.regions.empty(), "a world without regions");
    for (const WorldRegion& region : world.regions) {
        FUZZ_CHECK(!region.name.empty() && region.name.find_first_of(" \t[]") == std::string::npos,
                   "region name '%s'", region.name.c_str());
        FUZZ_CHECK(!region.map.empty(), "region %s without a map", region.name.c_str());
        FUZZ_CHECK(region.ids.first >= 1 && region.ids.first <= region.ids.last,
                   "region %s: range %d-%d", region.name.c_str(), region.ids.first,
                   region.ids.last);
        FUZZ_CHECK(region.at_col >= 0 && region.at_row >= 0 && region.at_col <= kWorldPlaceLimit &&
                       region.at_row <= kWorldPlaceLimit,
                   "region %s: place %d,%d", region.name.c_str(), region.at_col, region.at_row);
        FUZZ_CHECK(region.line >= 1, "region %s without its line", region.name.c_str());
    }
    World again;
    try {
        again = parse_world(written(world), "f.world", "d/");
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(false, "the world written back is refused: %s", e.what());
    }
    FUZZ_CHECK(again.name == world.name && again.regions.size() == world.regions.size(),
               "the world written back differs");
    for (std::size_t k = 0; k < world.regions.size(); ++k) {
        const WorldRegion& a = world.regions[k];
        const WorldRegion& b = again.regions[k];
        FUZZ_CHECK(a.name == b.name && a.map == b.map && a.map_path == b.map_path &&
                       a.ids == b.ids && a.at_col == b.at_col && a.at_row == b.at_row,
                   "region %s written back differs", a.name.c_str());
    }
    return 0;
}
