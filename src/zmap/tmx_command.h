#pragma once
// The two "zmap tmx" commands: a map out to Tiled and back.

#include "zmap/cli_args.h"
#include "zmap/commands.h"

#include <iosfwd>
#include <string>
#include <vector>

extern const char kTmxExportHelp[];
extern const char kTmxImportHelp[];

// "tmx export MAP OUT.tmx" with the tile set in `tile_dir` (ending in '/'), whose pictures
// `pictures` lists and whose files `tile_files` are, so that neither output is one of them.
int run_tmx_export(const ParsedArgs& args, std::ostream& err, const std::string& tile_dir,
                   const std::vector<std::string>& tile_files, const PictureBackend& pictures);

// "tmx import IN.tmx OUT.map [--quiet] [--strict]": the warnings go to `err` after OUT.map is
// written, each as "zmap: warning: ..."; with --strict the first is thrown instead.
int run_tmx_import(const ParsedArgs& args, std::ostream& err);
