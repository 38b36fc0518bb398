#pragma once
// The commands that compare and print maps: "diff" and "dump". Each returns its exit status.

#include "zmap/cli_args.h"

#include <iosfwd>

extern const char kDiffHelp[];
extern const char kDumpHelp[];

// 0 when the two maps are equal in every field the file holds, 1 when they differ. Bytes after
// the map, which the reader ignores, are noted on `err`.
int run_map_diff(std::ostream& out, std::ostream& err, const ParsedArgs& args);
int run_map_dump(std::ostream& out, std::ostream& err, const ParsedArgs& args);
