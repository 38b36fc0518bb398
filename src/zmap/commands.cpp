/*
 * Runs one zmap command line, from its words to an exit status. zmap_main first deals with the
 * program-wide options and help, then finds the table row, parses the remaining words against the
 * row's options, checks the number of positional arguments and calls the row's handler or that of
 * its option form. Handlers report trouble by throwing, and zmap_main turns the exception into a
 * message on err and kFailed. program_for reads the same table to say which program should run a
 * line, so both must split the words alike. The Tiled extension directory is kept between calls
 * and must be set before "tiled setup" runs.
 */
#include "zmap/commands.h"

#include "files/map_file.h"
#include "files/sql_script.h"
#include "model/codec.h"
#include "model/map_ops.h"
#include "model/templates.h"
#include "model/text_forms.h"
#include "reports/map_check.h"
#include "reports/map_info.h"
#include "system/paths.h"
#include "system/same_file.h"
#include "zmap/cli_args.h"
#include "zmap/compare_commands.h"
#include "zmap/db_commands.h"
#include "zmap/diff_picture.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"
#include "zmap/merge_commands.h"
#include "zmap/output.h"
#include "zmap/tiled_commands.h"
#include "zmap/tmx_command.h"
#include "zmap/world_commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#ifndef ZMAP_VERSION
#error "ZMAP_VERSION is the program's version"
#endif

namespace {

// Reaches the user on three paths: on err for an empty command line, on out for --help, and
// through help_text for a bare "zmap help".
constexpr char kOverview[] =
    "Usage: zmap COMMAND [ARGUMENTS]\n"
    "\n"
    "Works on MapEditor's .map files with the editor's own operations.\n"
    "\n"
    "Commands:\n"
    "  new OUT.map             make a new map as the new-map dialog's \"Create\" does\n"
    "  template MAP TERRAIN    lay a terrain template over the map, in place\n"
    "  number MAP              renumber the location IDs (\"Start!\"), in place\n"
    "  sql MAP                 write the SQL location script\n"
    "  render MAP OUT.png      draw the whole map as one picture\n"
    "  check MAP               list what would go wrong in the game's table or map\n"
    "  info MAP                show the name, the size and what the map holds\n"
    "  diff OLD.map NEW.map    show what differs between two maps, cell by cell\n"
    "  dump MAP                print the whole map as text, one line a cell\n"
    "  merge BASE OURS THEIRS  merge two changed versions of a map (for git merge)\n"
    "  copy FROM.map TO.map    copy a region of cells from one map into another\n"
    "  resize MAP              set the size of the used area, keeping every cell\n"
    "  rename MAP NAME         set the map's name\n"
    "  db push MAP             load the map's locations into the game's database\n"
    "  db diff MAP             show what 'db push' would change in the database\n"
    "  world check WORLD       check every region of a world file and the world\n"
    "  world info WORLD        show each region's map, place and range of IDs\n"
    "  tmx export MAP OUT.tmx  write the map for the tile-map editor Tiled\n"
    "  tmx import TMX OUT.map  read a map saved by Tiled back into a .map file\n"
    "  tiled setup             let Tiled open and save .map files (its extension)\n"
    "  world tiled WORLD OUT.world\n"
    "                          write a world of regions as Tiled's world file\n"
    "  help [COMMAND]          print the help of a command, or this overview\n"
    "\n"
    "new refuses an OUT.map that exists unless --force is given; sql, render, tmx\n"
    "export, tmx import and diff --png replace the file they write, but refuse one\n"
    "they read, by any name; template, number, resize and rename change MAP in\n"
    "place, copy changes TO.map and merge OURS (or OUT with -o); the other commands\n"
    "change no file.\n"
    "\n"
    "Run 'zmap help COMMAND' or 'zmap COMMAND --help' for the options of a command.\n"
    "Errors are reported as one line on standard error with exit status 2.\n";

// Held apart from the table because "help" has no row there; help_text returns it directly.
const char kHelpHelp[] =
    "Usage: zmap help [COMMAND...]\n"
    "\n"
    "Prints the help of COMMAND, as 'zmap COMMAND --help' does, or for a group of\n"
    "commands such as tmx the usage lines of its commands; without COMMAND, the\n"
    "overview of all commands, as 'zmap --help' does.\n";

// Written by set_tiled_extension_dir and read by the "tiled setup" row. It is empty until set, and
// that row then throws.
std::string g_tiled_extension_dir;

// What a handler gets besides its parsed arguments. zmap_main makes one for each run; the backend
// and the streams are borrowed from its caller.
struct Context {
    // Null in a program without the picture part; go through pictures_of, which throws for null.
    const PictureBackend* pictures;
    // May be null as well; run_db_command tests it before the call.
    DbRunner db;
    std::ostream& out;
    std::ostream& err; // notes beside the output; errors are thrown
};

using Handler = int (*)(const Context&, const ParsedArgs&);

// A form of a command that another program runs: given `option`, `run` runs in `program`
// ("diff --png" draws, so zmap-qt runs it).
struct OptionForm {
    // Null marks a row without such a form, so it must be tested before ParsedArgs is asked for
    // the option.
    const char* option = nullptr;
    Program program = Program::Zmap;
    // Must be set wherever option is, since zmap_main calls it without a further test.
    Handler run = nullptr;
};

// A row of the command table, the one place that says what a command is: routing (which
// program runs it), the help and the documents written from the helps all read it.
struct Command {
    // One word, or two joined by a single space, since the lookups compare against words joined
    // that way.
    const char* name;
    Program program; // the program that runs it
    // One less is expected when the world form is used; see parse_command_line.
    int positional;  // the number of positional arguments
    // Must start with "Usage:" and end its first line with a newline, because help_text cuts the
    // usage line of a group's commands out of it.
    const char* help;
    // Each option has its name and whether a value follows it: {"--start", true} but {"--force",
    // false}.
    std::vector<CommandOption> options;
    // A plain function pointer, so a lambda in the table can have no captures.
    Handler run;
    bool world_form = false; // with --world WORLD in place of its first positional argument
    OptionForm option_form = {};
};

// Bridges the two ways of reporting trouble: the map operations return a Refusal, which is empty
// when they accept, while handlers throw. A handler that dropped the returned value would go on to
// save after a refusal.
void throw_refusal(const Refusal& refusal) {
    if (refusal) {
        throw std::runtime_error(*refusal);
    }
}

// Turns the null of a program without pictures into an error message instead of a null
// dereference. The reference is to the caller's backend, which must outlive its use.
const PictureBackend& pictures_of(const Context& context) {
    if (context.pictures == nullptr) {
        throw std::logic_error("this zmap is built without its picture part");
    }
    return *context.pictures;
}

// The result ends in a slash because users of it append names directly, as in tile_dir +
// "config.ini". With --tiles the backend is not touched; without it the default directory comes
// from the backend, so a program without pictures throws here.
std::string tile_dir_of(const Context& context, const ParsedArgs& args) {
    if (const auto dir = args.value("--tiles")) {
        return with_slash(*dir);
    }
    return with_slash(pictures_of(context).shipped_tile_dir);
}

// The files a command reads when it loads the tile set in `tile_dir`: config.ini and whatever
// land/ holds (the pictures it loads are among them).
std::vector<std::string> tile_set_files(const std::string& tile_dir) {
    // Listed whether or not the file exists; the list only names paths and opens none of these
    // files.
    std::vector<std::string> files = {tile_dir + "config.ini"};
    std::error_code error;
    // The error_code forms keep a land/ that is absent or unreadable from throwing: the loop just
    // ends, and the list holds what was found until then. The error has to be looked at after each
    // increment too, which the loop condition does.
    for (std::filesystem::directory_iterator it(tile_dir + "land", error), end; !error && it != end;
         it.increment(error)) {
        files.push_back(it->path().string());
    }
    return files;
}

// The maps named by `args` and the tile set's files: what a picture command reads.
std::vector<std::string> picture_inputs(const std::vector<std::string>& maps,
                                        const std::string& tile_dir) {
    std::vector<std::string> inputs = tile_set_files(tile_dir);
    // The result is compared with an output path before drawing, so that a picture cannot replace
    // a map or tile it is made from.
    inputs.insert(inputs.begin(), maps.begin(), maps.end());
    return inputs;
}

constexpr char kNewHelp[] =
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

// Everything that can be refused is settled in memory first: the name, then the size and start
// number, then the target. The file is written only after that, so a refused command leaves no
// OUT.map behind.
int run_new(const Context& context, const ParsedArgs& args) {
    // A name the map could not keep as given is refused, where the dialog would cut it or
    // write '?' for a character the code page lacks.
    const MapNameFit fit = fit_map_name("--name", args.value_or("--name", "Untitled"));
    // Here an empty string means the name is accepted.
    if (!fit.refusal.empty()) {
        throw std::invalid_argument(fit.refusal);
    }
    // The converted bytes, not the UTF-8 argument, are what goes into the map. The reference stays
    // valid because fit lives to the end of the function.
    const std::string& name = fit.bytes;
    // The editor's state after start-up, then its "Create" with the dialog's texts.
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    // The numbers are handed on as text, not converted here, so create_new_map applies its own
    // reading and limits to them. The defaults make a 10 x 10 map with IDs from 1.
    throw_refusal(create_new_map(*map, name, args.value_or("--width", "10"),
                                 args.value_or("--height", "10"), args.value_or("--start", "1")));
    // A map made from nothing never takes the place of one that is there, unless asked to.
    const std::string& target = args.positional[0];
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing. If the status cannot be read, the type is not not_found either, and the path is
    // refused as well: only a name known to be free passes without --force.
    if (!args.has_flag("--force") && std::filesystem::symlink_status(target, error).type() !=
                                         std::filesystem::file_type::not_found) {
        throw std::runtime_error(target + " exists; --force replaces it");
    }
    save_map_file(*map, target);
    // Written after the save, so a save that fails leaves just the error and no note about a map
    // that was not made.
    if (!fit.note.empty()) {
        context.err << "zmap: note: " << fit.note << '\n';
    }
    return kDone;
}

// Matches the exact lower-case words only; "Sea" throws like any other unknown name.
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

constexpr char kTemplateHelp[] =
    "Usage: zmap template MAP sea|desert|herbage|ice\n"
    "\n"
    "Lays the terrain template over the used area of MAP as the \"Map\" menu does:\n"
    "tiles, passability and default descriptions change, location IDs are kept. MAP\n"
    "is changed in place.\n";

int run_template(const Context& context, const ParsedArgs& args) {
    // Checked before the map is loaded, so a mistyped terrain is reported without reading MAP.
    const Terrain terrain = terrain_named(args.positional[1]);
    auto map = load_map_noting_rest(context.err, args.positional[0]);
    template_command(*map, terrain);
    // Writes back to the path that was read. An exception in any step above skips this line and
    // leaves the file as it was.
    save_map_file(*map, args.positional[0]);
    return kDone;
}

constexpr char kNumberHelp[] =
    "Usage: zmap number MAP [--start S]\n"
    "\n"
    "Renumbers the location IDs of MAP row by row from S (default 1) as the button\n"
    "\"Start!\" does; water gets ID 0. S must be more than 0. MAP is changed in place.\n";

int run_number(const Context& context, const ParsedArgs& args) {
    auto map = load_map_noting_rest(context.err, args.positional[0]);
    // The start number goes in as text, and a refused one throws here, before the save, so the map
    // on disk keeps its IDs.
    throw_refusal(calc_click(*map, args.value_or("--start", "1")));
    save_map_file(*map, args.positional[0]);
    return kDone;
}

constexpr char kSqlHelp[] =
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
    // Must come first: with --world the map argument is gone, so args.positional is empty and
    // positional[0] below would be out of range.
    if (args.value("--world")) {
        return run_world_sql(context.out, args);
    }
    auto map = load_map_for_command(args.positional[0]);
    const auto target = args.value("-o");
    // target is an optional, and an empty one is unequal to "-". The check therefore also runs
    // without -o, against the default file name; only standard output skips it.
    if (target != "-") {
        refuse_output_over_input(target.value_or(sql_file_name(*map)), {args.positional[0]});
    }
    if (!target) {
        // Chooses its file name itself. That name has to be the one sql_file_name gives, or the
        // check above would look at a different file from the one written.
        export_sql_script(*map);
    } else if (*target == "-") {
        const std::string script = sql_script(*map);
        // Writes exactly script.size() bytes, unformatted, so no width or fill set on the stream
        // can alter the script.
        context.out.write(script.data(), static_cast<std::streamsize>(script.size()));
        flush_output(context.out);
    } else {
        write_sql_script(*map, *target);
    }
    return kDone;
}

constexpr char kRenderHelp[] =
    "Usage: zmap render MAP OUT.png [--grid] [--pass] [--id] [--number] [--desc]\n"
    "                   [--region C1,R1,C2,R2] [--scale F | --size N] [--tiles DIR]\n"
    "       zmap render --world WORLD OUT.png [OPTIONS]\n"
    "\n"
    "Draws the whole used area of MAP as one PNG picture of 52 pixels a cell, exactly\n"
    "as the editor's view shows it, with the overlays switched on: grid, impassable\n"
    "marks, location IDs, tile numbers, descriptions. The tiles come from DIR\n"
    "(holding config.ini and land/), by default from the tile set shipped with zmap.\n"
    "\n"
    "  --region C1,R1,C2,R2  only the cells from column C1, row R1 to column C2, row\n"
    "                        R2 (counted from 1, inclusive): the crop of the whole\n"
    "                        picture\n"
    "  --scale F             the picture smoothly downscaled by F (0 < F <= 1)\n"
    "  --size N              the picture downscaled so that its longer side is N\n"
    "                        pixels (never enlarged); not together with --scale\n"
    "The region is cut first, then scaled. An OUT.png that is there is replaced; one\n"
    "of the files read (MAP, the tile set's), by any name, is refused.\n"
    "\n"
    "  --world WORLD         in place of MAP, the world of the world file WORLD:\n"
    "                        each region's used area at its place, cells of no\n"
    "                        region white; --region then counts the world's cells\n"
    "                        (from 1). OUT.png may not be WORLD, one of its maps or\n"
    "                        a file of the tile set.\n";

int run_render(const Context& context, const ParsedArgs& args) {
    // The overlays only depend on flags, so both the single map and the world form share these
    // switches.
    ViewSwitches switches;
    switches.grid = args.has_flag("--grid");
    switches.pass = args.has_flag("--pass");
    switches.id = args.has_flag("--id");
    switches.number = args.has_flag("--number");
    switches.desc = args.has_flag("--desc");
    const std::string tile_dir = tile_dir_of(context, args);
    // In this form positional[0] is OUT.png and there is no positional[1], so the code after this
    // block must not run. The tile set's files go along with the call, as inputs that belong to
    // the world's picture too.
    if (args.value("--world")) {
        const PictureBackend& pictures = pictures_of(context);
        return run_world_render(args, switches, tile_set_files(tile_dir),
                                [&](std::vector<PicturePart> parts, ViewSwitches s,
                                    const PictureGeometry& geometry, const std::string& out) {
                                    // The parts arrive by value and are moved on, which spares a
                                    // copy of the vector. The tile directory is captured here, so
                                    // run_world_render does not have to pass it back.
                                    pictures.render_parts(std::move(parts), tile_dir, s, geometry,
                                                          out);
                                });
    }
    // Compared with the map, config.ini and the files in land/ before anything is loaded or drawn;
    // a picture written over one of them would destroy an input.
    refuse_output_over_input(args.positional[1], picture_inputs({args.positional[0]}, tile_dir));
    auto map = load_map_for_command(args.positional[0]);
    // Needs the loaded map, since the picture's size follows from the map's. At 52 pixels a cell,
    // --region 2,1,4,3 covers 3 x 3 cells, both ends included, and so 156 x 156 pixels before
    // scaling.
    const PictureGeometry geometry =
        picture_geometry(*map, parse_picture_frame(args.value("--region"), args.value("--scale"),
                                                   args.value("--size")));
    pictures_of(context).render(*map, tile_dir, switches, geometry, args.positional[1]);
    return kDone;
}

constexpr char kCheckHelp[] =
    "Usage: zmap check MAP [--tiles DIR]\n"
    "\n"
    "Lists, one line per cell, what would go wrong with MAP: duplicate location IDs,\n"
    "land without an ID (no line in the script), tiles without a picture in the tile\n"
    "set of DIR (default as for render), passable bytes other than 0 and 1, passable\n"
    "water, and passable locations that cannot be reached from the largest passable\n"
    "area. The tile set is loaded whole, as render loads it; one it cannot load is an\n"
    "error. Exit status 0 when nothing is found, 1 when something is, 2 on an error.\n"
    "MAP is only read.\n";

int run_check(const Context& context, const ParsedArgs& args) {
    auto map = load_map_noting_rest(context.err, args.positional[0]);
    // Only the tile numbers that occur in this map are asked about, so a picture lacking for an
    // unused tile is no finding. The backend does this part because check_map itself is given no
    // tile set, just the resulting numbers.
    const std::set<int32_t> missing =
        pictures_of(context).missing_pictures(tile_dir_of(context, args), tiles_in_use(*map));
    const std::vector<Finding> findings = check_map(*map, missing);
    for (const Finding& finding : findings) {
        context.out << finding_line(finding) << '\n';
    }
    flush_output(context.out);
    // Findings are a result and not an error: they give their own status, so a script can tell a
    // map with problems from a check that failed.
    return findings.empty() ? kDone : kFindings;
}

constexpr char kInfoHelp[] =
    "Usage: zmap info MAP [--json]\n"
    "\n"
    "Shows the name and size of MAP, the number of locations (IDs of at least 1),\n"
    "water cells and impassable cells, and the cells of every tile number used. MAP\n"
    "is only read.\n";

int run_info(const Context& context, const ParsedArgs& args) {
    auto map = load_map_noting_rest(context.err, args.positional[0]);
    const MapInfo info = map_info(*map);
    // The flag only changes the form; both texts are made from the same MapInfo.
    context.out << (args.has_flag("--json") ? info_json(info) : info_text(info));
    flush_output(context.out);
    return kDone;
}

// "diff --png": the new map's picture with the changes marked; the exit status of diff.
int run_diff_picture(const Context& context, const ParsedArgs& args) {
    // The parser accepts both, since the row "diff" lists them together, so their conflict has to
    // be caught here.
    if (args.has_flag("--json")) {
        throw std::invalid_argument("options '--png' and '--json' cannot be used together");
    }
    const std::string tile_dir = tile_dir_of(context, args);
    // Dereferenced without a test because this handler is only the option form of "diff", which
    // zmap_main picks when --png has a value.
    const std::string target = *args.value("--png");
    // Both maps count as inputs, although one picture is drawn, and the check comes before either
    // is loaded.
    refuse_output_over_input(target,
                             picture_inputs({args.positional[0], args.positional[1]}, tile_dir));
    auto old_map = load_map_noting_rest(context.err, args.positional[0]);
    auto new_map = load_map_noting_rest(context.err, args.positional[1]);
    const DiffPicture picture = diff_picture(*old_map, *new_map);
    // Only --size is passed on; region and scale are empty because the row "diff" has no such
    // options.
    const PictureGeometry geometry = picture_geometry(
        *picture.drawn, parse_picture_frame(std::nullopt, std::nullopt, args.value("--size")));
    // Draws the same map that the geometry was worked out from; another one could differ in size.
    pictures_of(context).render_marked(*picture.drawn, tile_dir, picture.marks, geometry, target);
    // The picture is written even when the maps are equal; only the status tells whether they
    // differ.
    return picture.differs ? kFindings : kDone;
}

// pictures_of is evaluated as an argument, so a program without pictures throws before
// run_tmx_export starts, even when --tiles names the directory.
int run_tmx_export_command(const Context& context, const ParsedArgs& args) {
    const std::string tile_dir = tile_dir_of(context, args);
    return run_tmx_export(args, tile_dir, tile_set_files(tile_dir), pictures_of(context));
}

int run_db_command(const Context& context, const ParsedArgs& args) {
    // The zmap_main overload that takes just a picture backend passes a null runner, so "db" ends
    // here in that case.
    if (context.db == nullptr) {
        throw std::logic_error("this zmap is built without its database part");
    }
    return context.db(context.out, context.err, args);
}

int run_diff_command(const Context& context, const ParsedArgs& args) {
    // This handler only runs without --png, which the row's option form sends to run_diff_picture.
    // --size or --tiles found here would have no picture to act on, so they are refused and not
    // silently ignored.
    if (args.value("--size") || args.value("--tiles")) {
        throw std::invalid_argument("options '--size' and '--tiles' need '--png'");
    }
    return run_map_diff(context.out, context.err, args);
}

int run_tmx_import_command(const Context& context, const ParsedArgs& args) {
    return run_tmx_import(args, context.err);
}

// The table is created on first use and stays constant, which lets find_command and group_commands
// hand out pointers to its rows. Rows are filled by position, in the order of Command's fields:
// "diff" has to spell out false for world_form to reach its option_form, while most rows stop at
// the handler.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"new",
         Program::Zmap,
         1,
         kNewHelp,
         {{"--name", true},
          {"--width", true},
          {"--height", true},
          {"--start", true},
          {"--force", false}},
         run_new},
        {"template", Program::Zmap, 2, kTemplateHelp, {}, run_template},
        {"number", Program::Zmap, 1, kNumberHelp, {{"--start", true}}, run_number},
        {"sql", Program::Zmap, 1, kSqlHelp, {{"-o", true}, {"--world", true}}, run_sql, true},
        {"render",
         Program::ZmapQt,
         2,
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
        {"check", Program::ZmapQt, 1, kCheckHelp, {{"--tiles", true}}, run_check},
        {"info", Program::Zmap, 1, kInfoHelp, {{"--json", false}}, run_info},
        {"diff",
         Program::Zmap,
         2,
         kDiffHelp,
         {{"--json", false}, {"--png", true}, {"--size", true}, {"--tiles", true}},
         run_diff_command,
         false,
         {"--png", Program::ZmapQt, run_diff_picture}},
        {"dump",
         Program::Zmap,
         1,
         kDumpHelp,
         {},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_dump(context.out, args);
         }},
        {"merge",
         Program::Zmap,
         3,
         kMergeHelp,
         {{"-o", true}, {"--path", true}, {"--json", false}},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_merge(context.out, context.err, args);
         }},
        {"copy",
         Program::Zmap,
         2,
         kCopyHelp,
         {{"--region", true}, {"--at", true}},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_copy(context.err, args);
         }},
        {"resize",
         Program::Zmap,
         1,
         kResizeHelp,
         {{"--width", true}, {"--height", true}},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_resize(context.err, args);
         }},
        {"rename",
         Program::Zmap,
         2,
         kRenameHelp,
         {},
         [](const Context& context, const ParsedArgs& args) {
             return run_map_rename(context.err, args);
         }},
        {"db", Program::ZmapDb, 2, kDbHelp, db_command_options(), run_db_command, true},
        {"world check",
         Program::ZmapQt,
         1,
         kWorldCheckHelp,
         {{"--json", false}, {"--tiles", true}},
         [](const Context& context, const ParsedArgs& args) {
             // Found before the world is checked; the lambda below then uses this one string for
             // each call.
             const std::string tiles = tile_dir_of(context, args);
             return run_world_check(context.out, context.err, args,
                                    [&](const std::set<int32_t>& used) {
                                        // The callback lends the picture backend to
                                        // run_world_check. It captures by reference and is usable
                                        // only until this handler returns.
                                        return pictures_of(context).missing_pictures(tiles, used);
                                    });
         }},
        {"world info",
         Program::Zmap,
         1,
         kWorldInfoHelp,
         {{"--json", false}},
         [](const Context& context, const ParsedArgs& args) {
             return run_world_info(context.out, context.err, args);
         }},
        {"tmx export",
         Program::ZmapQt,
         2,
         kTmxExportHelp,
         {{"--tiles", true}},
         run_tmx_export_command},
        {"tmx import",
         Program::Zmap,
         2,
         kTmxImportHelp,
         {{"--quiet", false}, {"--strict", false}},
         run_tmx_import_command},
        {"tiled setup",
         Program::Zmap,
         0,
         kTiledSetupHelp,
         {{"--remove", false}},
         [](const Context& context, const ParsedArgs& args) {
             // Empty when set_tiled_extension_dir was not called first, or was given an empty
             // string.
             if (g_tiled_extension_dir.empty()) {
                 throw std::logic_error("this program does not know its Tiled extension");
             }
             // Held until the output has been flushed, then returned as the command's own status.
             const int status = run_tiled_setup(context.out, args, g_tiled_extension_dir);
             flush_output(context.out);
             return status;
         }},
        {"world tiled",
         Program::Zmap,
         2,
         kWorldTiledHelp,
         {},
         [](const Context&, const ParsedArgs& args) { return run_world_tiled(args); }},
    };
    return table;
}

// Compares text, not pointers: c.name is a char array and name a std::string. A group word such as
// "world" alone gives null, which zmap_main relies on to recognise a group.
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
        // With the space, "tiled" matches "tiled setup" but not "world tiled", whose group is
        // "world".
        if (std::string_view(c.name).starts_with(group + " ")) {
            found.push_back(&c);
        }
    }
    return found;
}

// The command that `args` names, one word ("sql") or two ("tmx export"), and how many words
// its name takes; throws std::invalid_argument for an unknown one.
std::pair<const Command*, std::size_t> named_command(const std::vector<std::string>& args) {
    // Reads args[0] unchecked, so callers must rule out an empty command line first, as
    // program_for and zmap_main do. A one-word name wins, so the words after "db" stay arguments.
    if (const Command* command = find_command(args[0])) {
        return {command, 1};
    }
    std::string choices;
    // For "world" this builds "'world check', 'world info', 'world tiled'", in table order.
    for (const Command* c : group_commands(args[0])) {
        choices += (choices.empty() ? "'" : ", '") + std::string(c->name) + "'";
    }
    if (choices.empty()) {
        throw std::invalid_argument("unknown command '" + args[0] + "' (see 'zmap --help')");
    }
    if (args.size() > 1) {
        // Only the first two words are tried, so {"tmx", "import", "a.tmx", "b.map"} gives the row
        // "tmx import" and 2, and the file names stay for the parser.
        if (const Command* command = find_command(args[0] + " " + args[1])) {
            return {command, 2};
        }
    }
    throw std::invalid_argument("'" + args[0] + "' needs one of " + choices +
                                " (see 'zmap --help')");
}

bool asks_for_help(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        // Words after "--" are taken as plain arguments, so a file named "-h" can still be given
        // there.
        if (word == "--") {
            return false;
        }
        if (word == "--help" || word == "-h") {
            return true;
        }
    }
    return false;
}

// What "zmap help WORDS" prints: the overview, the help of the command that WORDS name (the
// first word alone where that is the command, as "db push" is "db"), the usage lines of a
// group's commands, or its own help ("help --help", "help help"). Throws
// std::invalid_argument for words that name none.
std::string help_text(const std::vector<std::string>& words) {
    if (words.empty()) {
        return kOverview;
    }
    // Has to precede the lookup: "help" is not in the table, and a request for help among the
    // words would become part of the name searched for.
    if (asks_for_help(words) || words[0] == "help") {
        return kHelpHelp;
    }
    std::string name = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        name += " " + words[i];
    }
    // Longest name first: {"world", "info"} must find "world info" before "world" is tried alone.
    // For a single word both candidates are equal, and the second try changes nothing.
    for (const std::string& candidate : {name, words[0]}) {
        if (const Command* command = find_command(candidate)) {
            return command->help;
        }
    }
    const std::vector<const Command*> group = group_commands(words[0]);
    // When more than one word is left unmatched the group's lines are not offered, so "help tmx
    // foo" is an error while "help tmx" lists both tmx commands.
    if (words.size() > 1 || group.empty()) {
        throw std::invalid_argument("unknown command '" + name + "' (see 'zmap --help')");
    }
    std::string text;
    for (const Command* command : group) {
        const std::string_view help = command->help;
        const std::string_view usage = help.substr(0, help.find('\n') + 1);
        // The first usage line stays whole; from each later one "Usage:" is cut and replaced by as
        // many spaces, so the lines read as one usage block.
        text += text.empty() ? std::string(usage) : "      " + std::string(usage.substr(6));
    }
    return text + "\nRun 'zmap help " + words[0] + " COMMAND' for one of them.\n";
}

// Takes the words after the command's name and returns them parsed, with the number of positional
// arguments already right. Handlers depend on that: they index args.positional without testing its
// size.
ParsedArgs parse_command_line(const Command& command, const std::vector<std::string>& words) {
    const std::string hint = " (see 'zmap " + std::string(command.name) + " --help')";
    // Before anything could echo a word of the command line back.
    refuse_password_values(words);
    ParsedArgs args;
    try {
        args = parse_args(words, command.options);
    } catch (const std::invalid_argument& e) {
        // Only the parser's complaints about the words get the hint; an exception of another type
        // passes through unchanged.
        throw std::invalid_argument(e.what() + hint);
    }
    // With --world the world file takes the place of the command's map.
    const bool world = command.world_form && args.value("--world");
    // For "sql" the count drops from 1 to 0, for "render" from 2 to 1, which moves OUT.png to
    // positional[0].
    const int positional = command.positional - (world ? 1 : 0);
    // "zmap sql" alone gives "'sql' takes 1 argument, not 0" and the hint; a map named besides
    // --world gives "'sql --world' takes 0 arguments, not 1".
    if (static_cast<int>(args.positional.size()) != positional) {
        throw std::invalid_argument("'" + std::string(command.name) + (world ? " --world" : "") +
                                    "' takes " + std::to_string(positional) + " argument" +
                                    (positional == 1 ? "" : "s") + ", not " +
                                    std::to_string(args.positional.size()) + hint);
    }
    return args;
}

} // namespace

// Call it before zmap_main. The string is copied, so the caller's may go away, but the global has
// no lock, so it must not be set while a command runs.
void set_tiled_extension_dir(const std::string& dir) {
    g_tiled_extension_dir = dir;
}

// Answers before any handler runs and lets no std::exception out. "render" gives ZmapQt, "render
// --help" gives Zmap, and an unknown command gives Zmap.
Program program_for(const std::vector<std::string>& args) {
    try {
        if (args.empty()) {
            return Program::Zmap;
        }
        const auto [command, name_words] = named_command(args);
        const std::vector<std::string> words(args.begin() + static_cast<long>(name_words),
                                             args.end());
        // The help texts are in the table itself, so no picture or database part is needed to
        // print them.
        if (asks_for_help(words)) {
            return Program::Zmap;
        }
        const OptionForm& form = command->option_form;
        if (form.option != nullptr) {
            // The option may stand anywhere among the words, so they are really parsed, not
            // searched; a file after "--" that happens to be called "--png" is not the option.
            return parse_args(words, command->options).value(form.option) ? form.program
                                                                          : command->program;
        }
        return command->program;
    } catch (const std::exception&) {
        // zmap itself reports what is wrong with the command line.
        return Program::Zmap;
    }
}

// For callers without a database part: the runner stays null, and everything else works as in the
// overload below.
int zmap_main(const std::vector<std::string>& args, const PictureBackend* pictures,
              std::ostream& out, std::ostream& err) {
    return zmap_main(args, Backends{pictures, nullptr}, out, err);
}

int zmap_main(const std::vector<std::string>& args, const Backends& backends, std::ostream& out,
              std::ostream& err) {
    try {
        // An empty line is a mistake, so the overview goes to err with kFailed; --help prints the
        // same text to out with kDone. The return also guards the reads of args[0] below.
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
            // ZMAP_VERSION must be a string literal, since it is joined here with the literals on
            // either side.
            out << "zmap " ZMAP_VERSION "\n";
            flush_output(out);
            return kDone;
        }
        // "zmap help ...", and "zmap GROUP --help" for a group that is no command itself.
        const bool group_help = args[0] != "help" && !find_command(args[0]) && args.size() > 1 &&
                                args[1].starts_with("-") && asks_for_help(args);
        // "zmap tmx --help" counts as group help because "tmx" is no row and the next word starts
        // with "-"; "zmap tmx export --help" does not, and is answered further down. For a group
        // only its name is passed on: with "--help" included, help_text would return the help of
        // help.
        if (args[0] == "help" || group_help) {
            out << help_text(group_help ? std::vector<std::string>{args[0]}
                                        : std::vector<std::string>(args.begin() + 1, args.end()));
            flush_output(out);
            return kDone;
        }
        const auto [command, name_words] = named_command(args);
        // Drops the words of the name: for "tmx export a.map b.tmx" name_words is 2 and two words
        // remain.
        const std::vector<std::string> words(args.begin() + static_cast<long>(name_words),
                                             args.end());
        // Comes before parsing, so "zmap sql --help" prints the help instead of complaining that
        // MAP is absent.
        if (asks_for_help(words)) {
            out << command->help;
            flush_output(out);
            return kDone;
        }
        const ParsedArgs parsed = parse_command_line(*command, words);
        const OptionForm& form = command->option_form;
        // Makes the same choice as program_for, so the handler fits the program that was picked.
        // Should "diff --png" run in a program without pictures, pictures_of throws and the user
        // gets a message.
        const Handler run =
            form.option != nullptr && parsed.value(form.option) ? form.run : command->run;
        // The Context is a temporary that lives until the handler returns, so a handler must not
        // keep a reference to it.
        return run(Context{backends.pictures, backends.db, out, err}, parsed);
    } catch (const std::exception& e) {
        // The one place where a failure becomes output: handlers throw and print no error
        // themselves. What was already written to out stays there, so a caller has to look at the
        // status and not just at the output.
        err << "zmap: " << e.what() << '\n';
        err.flush();
        return kFailed;
    }
}
