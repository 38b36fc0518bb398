#pragma once
// The command table, the one place that says what each zmap command is: its name, the program
// that runs it, its arguments and options, its help and its handler. Routing (program_for),
// "zmap help" and zmap_main read it, and the manual page and the completion are written from
// the helps it holds.

#include "zmap/cli_args.h"
#include "zmap/commands.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

struct Context {
    const PictureBackend* pictures;
    DbRunner db;
    const std::string& tiled_extension_dir; // empty where the program has none
    std::ostream& out;
    std::ostream& err; // notes beside the output; errors are thrown
};

using Handler = int (*)(const Context&, const ParsedArgs&);

// A form of a command that another program runs: given `option`, `run` runs in `program`
// ("diff --png" draws, so zmap-qt runs it).
struct OptionForm {
    const char* option = nullptr;
    Program program = Program::Zmap;
    Handler run = nullptr;
};

// A row of the command table, the one place that says what a command is: routing (which
// program runs it), the help and the documents written from the helps all read it.
struct Command {
    const char* name;
    Program program; // the program that runs it
    // Its positional arguments, each with what it names: the maps a handler reads through
    // load_map_argument and load_world_map (map_input.h) are read as this says, and so noted.
    std::vector<Positional> positional;
    const char* help;
    std::vector<CommandOption> options;
    Handler run;
    // With --world WORLD in place of its map argument, the regions' maps read as that map.
    bool world_form = false;
    OptionForm option_form = {};
};

// Every command, in the order of the overview.
const std::vector<Command>& commands();

// The command of that exact name ("sql", "tmx export"), or null.
const Command* find_command(const std::string& name);

// The commands of a group such as "tmx", whose commands are named "tmx export" and so on.
std::vector<const Command*> group_commands(const std::string& group);

// The command that `args` names, one word ("sql") or two ("tmx export"), and how many words
// its name takes; throws std::invalid_argument for an unknown one.
std::pair<const Command*, std::size_t> named_command(const std::vector<std::string>& args);

// True when `words` ask for help (--help, -h) before any "--".
bool asks_for_help(const std::vector<std::string>& words);
