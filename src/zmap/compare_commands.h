#pragma once
// The commands that compare and print maps: "diff" and "dump". Each returns its exit status.

#include "zmap/cli_args.h"

#include <iosfwd>
#include <memory>
#include <string>

struct MapDocument;

// 0 when the two maps are equal over their used areas, 1 when they differ.
int run_map_diff(std::ostream& out, const ParsedArgs& args);
int run_map_dump(std::ostream& out, const ParsedArgs& args);

// Writes what `out` holds so far; throws std::runtime_error ("Stream write error") when the
// output fails, so that a full disk or a closed pipe is an error, not a silent cut.
void flush_output(std::ostream& out);

// The map file at `path`, as load_map_file reads it, for a command line: a file too short for a
// map is refused with its name and size, "PATH: Stream read error (N bytes; a map file has
// 650,041)", where the editor's box keeps the product's own text.
std::unique_ptr<MapDocument> load_map_for_command(const std::string& path);
