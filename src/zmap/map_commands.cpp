/*
 * Carries out the map commands, each handler taking the parsed command line and returning an exit
 * status. Those that change a map load it into memory, edit it there and save it as the last
 * working step, so a refusal on the way leaves the file as it was. Refusals and errors leave as
 * exceptions, not as a status. The handlers for diff, db and tmx import only check or reorder
 * their arguments and pass the work on.
 */
#include "zmap/map_commands.h"

#include "files/map_file.h"
#include "files/sql_script.h"
#include "model/codec.h"
#include "model/map_ops.h"
#include "model/templates.h"
#include "model/text_forms.h"
#include "reports/map_info.h"
#include "system/same_file.h"
#include "zmap/compare_commands.h"
#include "zmap/db_commands.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"
#include "zmap/output.h"
#include "zmap/tmx_command.h"
#include "zmap/world_commands.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace {

// The model's operations return a refusal text where the editor would show it; this turns it into
// an exception, so the caller's save is not reached. An empty refusal passes.
void throw_refusal(const Refusal& refusal) {
    if (refusal) {
        throw std::runtime_error(*refusal);
    }
}

} // namespace

// The extern declaration in map_commands.h gives this const array external linkage; without that
// header it would be private to this file and the command table could not link to it.
const char kNewHelp[] =
    "Usage: zmap new OUT.map [--name NAME] [--width W] [--height H] [--start S]\n"
    "                [--force]\n"
    "\n"
    "Makes a new desert map as the new-map dialog's \"Create\" does right after\n"
    "start-up and writes it to OUT.map. The defaults (name \"Untitled\", 10 x 10, IDs\n"
    "from 1) give the editor's start-up map. Width and height go through the dialog's\n"
    "checks (10 to 100); numbers are read as the editor reads typed numbers (decimal,\n"
    "or hexadecimal after $ or 0x). NAME is UTF-8 and is stored in Windows-1251: a\n"
    "name longer than 32 bytes there, or with a character the code page lacks, is\n"
    "refused, and so is one with '/', '\\' or ':', which the name of its SQL script\n"
    "cannot hold; an empty name gives the script \".txt\", a hidden file. An OUT.map\n"
    "that exists is refused too, unless --force is given, which replaces it.\n";

int run_new(const Context& context, const ParsedArgs& args) {
    // A name the map could not keep as given is refused, where the dialog would cut it or
    // write '?' for a character the code page lacks.
    const MapNameFit fit = fit_map_name("--name", args.value_or("--name", "Untitled"));
    // A bad name counts as a bad argument, hence invalid_argument; refusals by the map operations
    // and an existing target are runtime_error.
    if (!fit.refusal.empty()) {
        throw std::invalid_argument(fit.refusal);
    }
    const std::string& name = fit.bytes;
    // The editor's state after start-up, then its "Create" with the dialog's texts.
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    // The numbers go in as typed, so the dialog's own parsing and limits apply: "--width $10" and
    // "--width 0x10" both mean 16, and "--width 9" is refused as below 10.
    throw_refusal(create_new_map(*map, name, args.value_or("--width", "10"),
                                 args.value_or("--height", "10"), args.value_or("--start", "1")));
    // A map made from nothing never takes the place of one that is there, unless asked to.
    const std::string& target = args.positional[0];
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as existing. With the
    // error code it does not throw, and a path that cannot be examined has a type other than
    // not_found, so it is refused as well.
    if (!args.has_flag("--force") && std::filesystem::symlink_status(target, error).type() !=
                                         std::filesystem::file_type::not_found) {
        throw std::runtime_error(target + " exists; --force replaces it");
    }
    save_map_file(*map, target);
    // The note comes after the save, so a run that fails to write the map reports only the
    // failure.
    if (!fit.note.empty()) {
        context.err << "zmap: note: " << fit.note << '\n';
    }
    return kDone;
}

// Names match exactly, in lower case: "Desert" is refused like any unknown word.
Terrain terrain_named(const std::string& name) {
    if (name == "sea") {
        return Terrain::Sea;
    }
    if (name == "desert") {
        return Terrain::Desert;
    }
    if (name == "herbage") {
        return Terrain::Herbage;
    }
    if (name == "ice") {
        return Terrain::Ice;
    }
    throw std::invalid_argument("unknown template '" + name +
                                "': choose sea, desert, herbage or ice");
}

const char kTemplateHelp[] =
    "Usage: zmap template MAP sea|desert|herbage|ice\n"
    "\n"
    "Lays the terrain template over the used area of MAP as the \"Map\" menu does:\n"
    "tiles, passability and default descriptions change, location IDs are kept. MAP\n"
    "is changed in place.\n";

int run_template(const Context& context, const ParsedArgs& args) {
    // The terrain is resolved before the map is read, so a misspelt name is reported without
    // touching the file. Both positional arguments are indexed unchecked; the command's row must
    // require them.
    const Terrain terrain = terrain_named(args.positional[1]);
    auto map = load_map_argument(context.err, args, 0);
    template_command(*map, terrain);
    save_map_file(*map, args.positional[0]);
    return kDone;
}

const char kNumberHelp[] =
    "Usage: zmap number MAP [--start S]\n"
    "\n"
    "Renumbers the location IDs of MAP row by row from S (default 1) as the button\n"
    "\"Start!\" does; water gets ID 0. S must be more than 0. MAP is changed in place.\n";

int run_number(const Context& context, const ParsedArgs& args) {
    auto map = load_map_argument(context.err, args, 0);
    // The start number is passed as text and judged by the same code as the button. A refusal,
    // such as for 0, throws here, before the save.
    throw_refusal(calc_click(*map, args.value_or("--start", "1")));
    save_map_file(*map, args.positional[0]);
    return kDone;
}

const char kSqlHelp[] =
    "Usage: zmap sql MAP [-o FILE]\n"
    "       zmap sql --world WORLD -o FILE\n"
    "\n"
    "Writes the SQL location script of MAP, byte for byte the editor's export: by\n"
    "default to the map's name + \".txt\" in the current directory, to FILE with -o,\n"
    "and to standard output with -o -. A script that is there is replaced; the map\n"
    "itself, by any name, is refused.\n"
    "\n"
    "  --world WORLD  in place of MAP, the scripts of the regions of the world\n"
    "                 file WORLD one after another, in the file's order, each\n"
    "                 exactly as 'zmap sql' writes it; -o is then needed, and\n"
    "                 FILE may not be WORLD or one of its maps.\n";

int run_sql(const Context& context, const ParsedArgs& args) {
    // With --world there is no MAP argument, so this branch has to come before anything reads
    // positional[0].
    if (args.value("--world")) {
        return run_world_sql(context.out, context.err, args);
    }
    auto map = load_map_argument(context.err, args, 0);
    const auto target = args.value("-o");
    // An absent -o also compares unequal to "-", so the default name is checked too: a map file
    // that itself bears the name its script would get is not overwritten. Only standard output
    // needs no check.
    if (target != "-") {
        refuse_output_over_input(target.value_or(sql_file_name(*map)), {args.positional[0]});
    }
    if (!target) {
        export_sql_script(*map);
    } else if (*target == "-") {
        // The script is written by its length as raw bytes, so stream formatting cannot alter it.
        const std::string script = sql_script(*map);
        context.out.write(script.data(), static_cast<std::streamsize>(script.size()));
        flush_output(context.out);
    } else {
        write_sql_script(*map, *target);
    }
    return kDone;
}

const char kInfoHelp[] =
    "Usage: zmap info MAP [--json]\n"
    "\n"
    "Shows the name and size of MAP, the number of locations (IDs of at least 1),\n"
    "water cells and impassable cells, and the cells of every tile number used. MAP\n"
    "is only read.\n";

int run_info(const Context& context, const ParsedArgs& args) {
    auto map = load_map_argument(context.err, args, 0);
    const MapInfo info = map_info(*map);
    // Both forms are built from the same MapInfo, so the text and the JSON cannot disagree on a
    // count.
    context.out << (args.has_flag("--json") ? info_json(info) : info_text(info));
    flush_output(context.out);
    return kDone;
}

int run_db_command(const Context& context, const ParsedArgs& args) {
    // Only zmap-db fills in this backend, and zmap hands the database commands to it; arriving
    // here without one is an error in the program, hence logic_error. Otherwise the runner's
    // status is returned as it is, since 1 means that something would change.
    if (context.db == nullptr) {
        throw std::logic_error("this zmap is built without its database part");
    }
    return context.db(context.out, context.err, args);
}

int run_diff_command(const Context& context, const ParsedArgs& args) {
    // Either option alone is enough for a refusal; ignoring it would let the user believe it had
    // an effect on the text comparison.
    if (args.value("--size") || args.value("--tiles")) {
        throw std::invalid_argument("options '--size' and '--tiles' need '--png'");
    }
    return run_map_diff(context.out, context.err, args);
}

// Exists to give the import the signature that the handlers share; it needs no standard output and
// takes its arguments in the other order.
int run_tmx_import_command(const Context& context, const ParsedArgs& args) {
    return run_tmx_import(args, context.err);
}
