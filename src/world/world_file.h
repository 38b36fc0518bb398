#pragma once
// The world file: the regions of one game world, each a map with its own range of location IDs
// and its place in the world, kept as text beside the maps in the INI form of config.ini.
//
//   [world]
//   name = Zandrel
//
//   [region north]
//   map = north.map        ; relative to the world file's folder
//   ids = 1-10000          ; the region's own IDs, inclusive, 1 or more
//   at = 0,0               ; column, row of the map's first cell in the world, 0 or more
//
// Lines are "[section]", "key = value" (blanks around both trimmed), blank, or a comment that
// starts with ';' or '#'. Section kinds and keys are compared without regard to case, region
// names exactly. The reader is strict where config.ini's is lenient: every line of another
// shape, an unknown section or key, a repeated key or section, a missing key, and a range or
// place not of the form above is refused with the file's name and the line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An inclusive range of location IDs.
struct IdRange {
    int32_t first = 1;
    int32_t last = 1;

    bool holds(int64_t id) const { return id >= first && id <= last; }
    int64_t size() const { return int64_t{last} - first + 1; }
    bool overlaps(const IdRange& other) const { return first <= other.last && other.first <= last; }
    bool operator==(const IdRange&) const = default;
};

struct WorldRegion {
    std::string name;     // as in "[region NAME]"
    std::string map;      // the map's path as the file writes it
    std::string map_path; // the path to open: `map` inside the world file's folder
    IdRange ids;
    int32_t at_col = 0; // the world's column of the map's first cell, from 0
    int32_t at_row = 0; // the world's row of it
    int line = 0;       // the line of the region's section header

    bool operator==(const WorldRegion&) const = default;
};

struct World {
    std::string name;                 // "name" of [world]; "" when not given
    std::vector<WorldRegion> regions; // in the file's order; at least one

    bool operator==(const World&) const = default;
};

// The largest column or row of "at": a world of more than a million cells a side is no world
// the game's table could hold, and the limit keeps every pixel position of a picture in range.
constexpr int32_t kWorldPlaceLimit = 1'000'000;

// The world that `text` describes. `file` names the file in messages ("FILE:LINE: MESSAGE");
// `dir` is the folder that relative map paths are taken from ("" for the working directory).
// Throws std::runtime_error with the finished message.
World parse_world(std::string_view text, const std::string& file, const std::string& dir);

// The world file at `path`, read as a file from outside (regular files only, at most 1 MiB).
// Throws std::runtime_error: "Cannot open file "PATH". REASON", or parse_world's refusals.
World read_world_file(const std::string& path);

// "FIRST-LAST" in decimal, 1 <= FIRST <= LAST <= 2147483647; nothing for any other text.
std::optional<IdRange> parse_id_range(std::string_view text);

// "FIRST-LAST", as parse_id_range reads it.
std::string id_range_text(const IdRange& range);

// The region named `name`, or null.
const WorldRegion* find_region(const World& world, std::string_view name);
