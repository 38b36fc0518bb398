#pragma once
// The map file a command reads.

#include <iosfwd>
#include <memory>
#include <string>

struct MapDocument;

// The map file at `path`, as load_map_file reads it, for a command line: a file too short for a
// map is refused with its name and size, "PATH: Stream read error (N bytes; a map file has
// 650,041)", where the editor's box keeps the product's own text.
std::unique_ptr<MapDocument> load_map_for_command(const std::string& path);

// As load_map_for_command, and says on `err` how many bytes after the map the file holds, since
// the map file's reader takes the first 650,041 bytes and ignores the rest.
std::unique_ptr<MapDocument> load_map_noting_rest(std::ostream& err, const std::string& path);

// As load_map_noting_rest, the file named `name` in every message instead of `path`: for the
// temporary files git hands a merge driver, named after the map they stand for.
std::unique_ptr<MapDocument> load_map_named(std::ostream& err, const std::string& path,
                                            const std::string& name);
