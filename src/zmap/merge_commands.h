#pragma once
// The commands for maps edited in parallel: "merge" (git's merge driver), and "copy", "resize"
// and "rename", which settle what a merge left in conflict. Each returns its exit status.

#include "zmap/cli_args.h"

#include <iosfwd>

extern const char kMergeHelp[];
extern const char kCopyHelp[];
extern const char kResizeHelp[];
extern const char kRenameHelp[];

// 0 for a clean merge, 1 when conflicts were kept as OURS's values; the merged map is written
// in both cases. Throws before writing anything when an input cannot be read.
int run_map_merge(std::ostream& out, std::ostream& err, const ParsedArgs& args);
int run_map_copy(std::ostream& err, const ParsedArgs& args);
int run_map_resize(std::ostream& err, const ParsedArgs& args);
int run_map_rename(std::ostream& err, const ParsedArgs& args);
