#pragma once
// The commands that join MapEditor to Tiled beyond a single map: "tiled setup", which links the
// Tiled extension where Tiled loads a user's extensions, and "world tiled", which writes a world
// of regions as Tiled's world file.

#include "zmap/cli_args.h"

#include <iosfwd>
#include <string>

extern const char kTiledSetupHelp[];
extern const char kWorldTiledHelp[];

// The folder where Tiled 1.8 loads a user's extensions: $XDG_CONFIG_HOME/tiled/extensions,
// or ~/.config/tiled/extensions when XDG_CONFIG_HOME is not an absolute path. Throws
// std::runtime_error when neither it nor HOME is set.
std::string tiled_extensions_dir();

// "tiled setup [--remove]" with the extension's folder `extension_dir`: makes (or, with
// --remove, removes) the link "mapeditor" in tiled_extensions_dir(); says what it did on `out`.
int run_tiled_setup(std::ostream& out, const ParsedArgs& args, const std::string& extension_dir);

// "world tiled WORLD OUT.world": Tiled's world file of the world's regions, each map at its
// place.
int run_world_tiled(std::ostream& err, const ParsedArgs& args);
