#pragma once
// The map file a command reads.

#include <memory>
#include <string>

struct MapDocument;

// The map file at `path`, as load_map_file reads it, for a command line: a file too short for a
// map is refused with its name and size, "PATH: Stream read error (N bytes; a map file has
// 650,041)", where the editor's box keeps the product's own text.
std::unique_ptr<MapDocument> load_map_for_command(const std::string& path);
