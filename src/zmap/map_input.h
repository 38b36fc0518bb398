#pragma once
// The map files a command reads, each as the command's row says of it (command_table.h): a file
// too short for a map is refused with its name and size, "PATH: Stream read error (N bytes; a
// map file has 650,041)", where the editor's box keeps the product's own text; a file longer
// than a map is read as the editor reads it, the first 650,041 bytes, and where the row says
// `noted_map` the rest is named on the command's standard error, "zmap: PATH: N bytes after the
// map are ignored".

#include "zmap/cli_args.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

struct MapDocument;

// The map that positional argument `k` of `args` names, read as args.kinds[k] says, noting on
// `err`. Throws std::logic_error when the row names no map there.
std::unique_ptr<MapDocument> load_map_argument(std::ostream& err, const ParsedArgs& args,
                                               std::size_t k);

// As above, the file named `name` in every message instead of its path: for the temporary files
// git hands a merge driver, named after the map they stand for.
std::unique_ptr<MapDocument> load_map_argument(std::ostream& err, const ParsedArgs& args,
                                               std::size_t k, const std::string& name);

// The map at `path`, of a region of the world that `args` names (WORLD, or --world), read as
// args.region_maps says; `again` when the command read it before, so that it is noted once.
// Throws std::logic_error when the command reads no world.
std::unique_ptr<MapDocument> load_world_map(std::ostream& err, const ParsedArgs& args,
                                            const std::string& path, bool again = false);
