#pragma once
// The handlers of the commands that draw or read pictures through the PictureBackend (render,
// check, diff --png, tmx export), with their helps and what they share with the table's
// world check.

#include "zmap/cli_args.h"
#include "zmap/command_table.h"
#include "zmap/commands.h"

#include <string>
#include <vector>

extern const char kRenderHelp[];
extern const char kCheckHelp[];

// The backend the program was given; throws std::logic_error in a program without one.
const PictureBackend& pictures_of(const Context& context);

// The tile set of --tiles, or the shipped one; ends in '/'.
std::string tile_dir_of(const Context& context, const ParsedArgs& args);

int run_render(const Context& context, const ParsedArgs& args);
int run_check(const Context& context, const ParsedArgs& args);
int run_diff_picture(const Context& context, const ParsedArgs& args);
int run_tmx_export_command(const Context& context, const ParsedArgs& args);
