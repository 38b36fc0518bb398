/*
 * Holds one row for each zmap command and answers what is asked about them: which row some words
 * name, which rows share a group's first word, whether help is wanted, and which program must run
 * a command line. The lookups hand out pointers into a single table that is built once and never
 * changed. program_for combines them: it finds the row, drops the words of its name, looks for a
 * request for help, and parses options only where the row has a form that another program runs.
 */
#include "zmap/command_table.h"

#include "zmap/compare_commands.h"
#include "zmap/db_commands.h"
#include "zmap/map_commands.h"
#include "zmap/merge_commands.h"
#include "zmap/output.h"
#include "zmap/picture_commands.h"
#include "zmap/tiled_commands.h"
#include "zmap/tmx_command.h"
#include "zmap/world_commands.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string_view>

namespace {

// The positional arguments of the rows, by what they name.
constexpr Positional kOther = Positional::other;
constexpr Positional kMap = Positional::map;
constexpr Positional kNotedMap = Positional::noted_map;
constexpr Positional kWorld = Positional::world;
constexpr Positional kNotedWorld = Positional::noted_world;

} // namespace

// Built on the first call, not at namespace scope, so db_command_options() runs only when the
// table is first needed. The vector is never changed afterwards, so pointers to its rows stay
// valid until the program ends. A row that stops early takes the defaults of Command: world_form
// false and an option_form whose option is null.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"new",
         Program::Zmap,
         {kOther},
         kNewHelp,
         {{"--name", true},
          {"--width", true},
          {"--height", true},
          {"--start", true},
          {"--force", false}},
         run_new},
        {"template", Program::Zmap, {kNotedMap, kOther}, kTemplateHelp, {}, run_template},
        {"number", Program::Zmap, {kNotedMap}, kNumberHelp, {{"--start", true}}, run_number},
        {"sql", Program::Zmap, {kMap}, kSqlHelp, {{"-o", true}, {"--world", true}}, run_sql, true},
        {"render",
         Program::ZmapQt,
         {kMap, kOther},
         kRenderHelp,
         {{"--grid", false},
          {"--pass", false},
          {"--id", false},
          {"--number", false},
          {"--desc", false},
          {"--region", true},
          {"--scale", true},
          {"--size", true},
          {"--tiles", true},
          {"--world", true}},
         run_render,
         true},
        {"check", Program::ZmapQt, {kNotedMap}, kCheckHelp, {{"--tiles", true}}, run_check},
        {"info", Program::Zmap, {kNotedMap}, kInfoHelp, {{"--json", false}}, run_info},
        {"diff",
         Program::Zmap,
         {kNotedMap, kNotedMap},
         kDiffHelp,
         {{"--json", false}, {"--png", true}, {"--size", true}, {"--tiles", true}},
         run_diff_command,
         false,
         {"--png", Program::ZmapQt, run_diff_picture}},
        {"dump",
         Program::Zmap,
         {kMap},
         kDumpHelp,
         {},
         [](const Context& context, const ParsedArgs& args) {
             // Having no captures, the lambda converts to the plain function pointer Handler; it
             // adapts a function that takes streams instead of a Context.
             return run_map_dump(context.out, context.err, args);
         }},
        {"merge",
         Program::Zmap,
         {kNotedMap, kNotedMap, kNotedMap},
         kMergeHelp,
         {{"-o", true}, {"--path", true}, {"--json", false}},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_merge(context.out, context.err, args);
         }},
        {"copy",
         Program::Zmap,
         {kMap, kNotedMap},
         kCopyHelp,
         {{"--region", true}, {"--at", true}},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_copy(context.err, args);
         }},
        {"resize",
         Program::Zmap,
         {kNotedMap},
         kResizeHelp,
         {{"--width", true}, {"--height", true}},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_resize(context.err, args);
         }},
        {"rename",
         Program::Zmap,
         {kNotedMap, kOther},
         kRenameHelp,
         {},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_rename(context.err, args);
         }},
        {"db",
         Program::ZmapDb,
         {kOther, kMap},
         kDbHelp,
         db_command_options(),
         run_db_command,
         true},
        {"world check",
         Program::ZmapQt,
         {kNotedWorld},
         kWorldCheckHelp,
         {{"--json", false}, {"--tiles", true}},
         [](const Context& context, const ParsedArgs& args) {
             // Resolved once before the check starts, so every call of the lambda below asks about
             // the same directory.
             const std::string tiles = tile_dir_of(context, args);
             return run_world_check(context.out, context.err, args,
                                    [&](const std::set<int32_t>& used) {
                                        // Lets run_world_check ask for missing pictures without
                                        // being handed the backend. The lambda holds tiles and
                                        // context by reference, so it may be called only while
                                        // this handler runs.
                                        return pictures_of(context).missing_pictures(tiles, used);
                                    });
         }},
        {"world info",
         Program::Zmap,
         {kNotedWorld},
         kWorldInfoHelp,
         {{"--json", false}},
         [](const Context& context, const ParsedArgs& args) {
             return run_world_info(context.out, context.err, args);
         }},
        {"tmx export",
         Program::ZmapQt,
         {kMap, kOther},
         kTmxExportHelp,
         {{"--tiles", true}},
         run_tmx_export_command},
        {"tmx import",
         Program::Zmap,
         {kOther, kOther},
         kTmxImportHelp,
         {{"--quiet", false}, {"--strict", false}},
         run_tmx_import_command},
        {"tiled setup",
         Program::Zmap,
         {},
         kTiledSetupHelp,
         {{"--remove", false}},
         [](const Context& context, const ParsedArgs& args) {
             // Tested before the setup starts. It is a logic_error because the program lacks the
             // directory; nothing the user typed is wrong.
             if (context.tiled_extension_dir.empty()) {
                 throw std::logic_error("this program does not know its Tiled extension");
             }
             // The status is kept aside so that the output is flushed before the handler returns
             // it.
             const int status = run_tiled_setup(context.out, args, context.tiled_extension_dir);
             flush_output(context.out);
             return status;
         }},
        {"world tiled",
         Program::Zmap,
         {kWorld, kOther},
         kWorldTiledHelp,
         {},
         [](const Context& context, const ParsedArgs& args) {
             return run_world_tiled(context.err, args);
         }},
    };
    return table;
}

// Compares the whole name, so "tmx" gives null although "tmx export" is a row. The pointer refers
// into the static table and is not the caller's to delete.
const Command* find_command(const std::string& name) {
    const auto& table = commands();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// The commands of a group such as "tmx", whose commands are named "tmx export" and so on.
std::vector<const Command*> group_commands(const std::string& group) {
    std::vector<const Command*> found;
    for (const Command& c : commands()) {
        // The added space keeps "tmx" from matching a longer first word, and a one-word command
        // from counting as its own group: "db " is no prefix of "db".
        if (std::string_view(c.name).starts_with(group + " ")) {
            found.push_back(&c);
        }
    }
    return found;
}

// The command that `args` names, one word ("sql") or two ("tmx export"), and how many words
// its name takes; throws std::invalid_argument for an unknown one.
std::pair<const Command*, std::size_t> named_command(const std::vector<std::string>& args) {
    // args must hold at least one word, since args[0] is read unchecked. One-word names go first,
    // so {"db", "push", "a.map"} gives the row "db" and 1, leaving "push" as the first positional
    // argument.
    if (const Command* command = find_command(args[0])) {
        return {command, 1};
    }
    // Serves twice: it lists the group's commands for the last error, and when it stays empty the
    // first word is no group at all.
    std::string choices;
    for (const Command* c : group_commands(args[0])) {
        choices += (choices.empty() ? "'" : ", '") + std::string(c->name) + "'";
    }
    if (choices.empty()) {
        throw std::invalid_argument("unknown command '" + args[0] + "' (see 'zmap --help')");
    }
    if (args.size() > 1) {
        if (const Command* command = find_command(args[0] + " " + args[1])) {
            return {command, 2};
        }
    }
    // Reached when a group's second word is absent or unknown. {"tmx"} gives "'tmx' needs one of
    // 'tmx export', 'tmx import'" and the hint.
    throw std::invalid_argument("'" + args[0] + "' needs one of " + choices +
                                " (see 'zmap --help')");
}

// Looks at the words without parsing them, so a help word counts even where an option's value
// would stand: {"--name", "-h"} is a request. After "--" it does not: {"--", "-h"} gives false.
bool asks_for_help(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "--") {
            return false;
        }
        if (word == "--help" || word == "-h") {
            return true;
        }
    }
    return false;
}

// Decides the program without running anything, and does not throw for a bad command line.
// {"diff", "a.map", "b.map", "--png", "o.png"} gives ZmapQt; the same words without --png and its
// value give Zmap.
Program program_for(const std::vector<std::string>& args) {
    try {
        if (args.empty()) {
            return Program::Zmap;
        }
        const auto [command, name_words] = named_command(args);
        const std::vector<std::string> words(args.begin() + static_cast<long>(name_words),
                                             args.end());
        // Help is only text from the table, so zmap can print it even for a command that another
        // program runs. Asked before parsing, because a line that only wants help may lack what
        // the parser expects.
        if (asks_for_help(words)) {
            return Program::Zmap;
        }
        const OptionForm& form = command->option_form;
        // Only a row with an option form needs its options parsed here; for the others the program
        // is fixed by the row, and mistakes in the options are left to the program that runs.
        if (form.option != nullptr) {
            return parse_args(words, command->options).value(form.option) ? form.program
                                                                          : command->program;
        }
        return command->program;
    } catch (const std::exception&) {
        // zmap itself reports what is wrong with the command line.
        return Program::Zmap;
    }
}
