#pragma once
// The two "zmap tmx" commands: a map out to Tiled and back.

#include "zmap/cli_args.h"
#include "zmap/commands.h"

#include <string>

extern const char kTmxExportHelp[];
extern const char kTmxImportHelp[];

// "tmx export MAP OUT.tmx" with the tile set in `tile_dir` (ending in '/'), whose pictures
// `pictures` lists.
int run_tmx_export(const ParsedArgs& args, const std::string& tile_dir,
                   const PictureBackend& pictures);

// "tmx import IN.tmx OUT.map"
int run_tmx_import(const ParsedArgs& args);
