#include "zmap/commands.h"

#include "zmap/command_help.h"
#include "zmap/command_table.h"
#include "zmap/db_commands.h"
#include "zmap/exit_status.h"
#include "zmap/output.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>

#ifndef ZMAP_VERSION
#error "ZMAP_VERSION is the program's version"
#endif

namespace {

// Gives `args` what its positional arguments name, from the row's `row`, and how the maps of
// the command's world are read: a world file's as its row says (a noted world, noted maps);
// with --world (`world_option`) the world takes the place of the row's map argument, and its
// regions' maps are read as that map would be.
void give_kinds(ParsedArgs& args, const std::vector<Positional>& row, bool world_option) {
    args.kinds = row;
    const auto is_map = [](Positional p) {
        return p == Positional::map || p == Positional::noted_map;
    };
    const auto is_world = [](Positional p) {
        return p == Positional::world || p == Positional::noted_world;
    };
    if (world_option) {
        const auto map = std::find_if(args.kinds.begin(), args.kinds.end(), is_map);
        if (map == args.kinds.end()) {
            throw std::logic_error("the command has no map for --world to take the place of");
        }
        args.region_maps = *map;
        args.kinds.erase(map);
    } else if (const auto found = std::find_if(row.begin(), row.end(), is_world);
               found != row.end()) {
        args.region_maps =
            *found == Positional::noted_world ? Positional::noted_map : Positional::map;
    }
}

ParsedArgs parse_command_line(const Command& command, const std::vector<std::string>& words) {
    const std::string hint = " (see 'zmap " + std::string(command.name) + " --help')";
    // Before anything could echo a word of the command line back.
    refuse_password_values(words);
    ParsedArgs args;
    try {
        args = parse_args(words, command.options);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(e.what() + hint);
    }
    // With --world the world file takes the place of the command's map.
    const bool world = command.world_form && args.value("--world");
    give_kinds(args, command.positional, world);
    const int positional = static_cast<int>(args.kinds.size());
    if (static_cast<int>(args.positional.size()) != positional) {
        throw std::invalid_argument("'" + std::string(command.name) + (world ? " --world" : "") +
                                    "' takes " + std::to_string(positional) + " argument" +
                                    (positional == 1 ? "" : "s") + ", not " +
                                    std::to_string(args.positional.size()) + hint);
    }
    return args;
}

} // namespace

int zmap_main(const std::vector<std::string>& args, const PictureBackend* pictures,
              std::ostream& out, std::ostream& err) {
    Backends backends;
    backends.pictures = pictures;
    return zmap_main(args, backends, out, err);
}

int zmap_main(const std::vector<std::string>& args, const Backends& backends, std::ostream& out,
              std::ostream& err) {
    try {
        if (args.empty()) {
            err << kOverview;
            return kFailed;
        }
        if (args[0] == "--help" || args[0] == "-h") {
            out << kOverview;
            flush_output(out);
            return kDone;
        }
        if (args[0] == "--version") {
            out << "zmap " ZMAP_VERSION "\n";
            flush_output(out);
            return kDone;
        }
        // "zmap help ...", and "zmap GROUP --help" for a group that is no command itself.
        const bool group_help = args[0] != "help" && !find_command(args[0]) && args.size() > 1 &&
                                args[1].starts_with("-") && asks_for_help(args);
        if (args[0] == "help" || group_help) {
            out << help_text(group_help ? std::vector<std::string>{args[0]}
                                        : std::vector<std::string>(args.begin() + 1, args.end()));
            flush_output(out);
            return kDone;
        }
        const auto [command, name_words] = named_command(args);
        const std::vector<std::string> words(args.begin() + static_cast<long>(name_words),
                                             args.end());
        if (asks_for_help(words)) {
            out << command->help;
            flush_output(out);
            return kDone;
        }
        const ParsedArgs parsed = parse_command_line(*command, words);
        const OptionForm& form = command->option_form;
        const Handler run =
            form.option != nullptr && parsed.value(form.option) ? form.run : command->run;
        return run(Context{backends.pictures, backends.db, backends.tiled_extension_dir, out, err},
                   parsed);
    } catch (const std::exception& e) {
        err << "zmap: " << e.what() << '\n';
        err.flush();
        return kFailed;
    }
}
