/*
 * Runs the export of a map to Tiled's format and the import back, leaving the conversion to
 * export_tmx and import_tmx and guarding the files around it. Both commands refuse an output that
 * is one of the files they read, since writing it would destroy the input. Export knows its inputs
 * from the start and checks them before loading the map; import learns of further files only by
 * reading, so it checks twice. Import warnings either stop the command before the save or are
 * printed after it, depending on the flags.
 */
#include "zmap/tmx_command.h"

#include "files/map_file.h"
#include "system/same_file.h"
#include "tmx/tmx_export.h"
#include "tmx/tmx_import.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"

#include <memory>
#include <ostream>
#include <stdexcept>

const char kTmxExportHelp[] =
    "Usage: zmap tmx export MAP OUT.tmx [--tiles DIR]\n"
    "\n"
    "Writes the used area of MAP as a map for the tile-map editor Tiled: OUT.tmx, an\n"
    "orthogonal map of 52 x 52 tiles, and beside it land.tsx, its tileset, one tile\n"
    "per picture of the tile set in DIR (holding config.ini and land/; default as for\n"
    "render), the pictures named by a relative path. Every map exported into one\n"
    "folder names the same land.tsx, so Tiled copies and pastes between them; a\n"
    "land.tsx there of another tile set is left alone and the export refused. The\n"
    "tile layer \"land\" shows each cell's tile where the tile set has a picture for\n"
    "it; the object layer \"locations\" holds one rectangle per cell with the\n"
    "properties id, description, passable and reserved, and tile where the layer\n"
    "cannot show the cell's tile (one without a picture); the map's properties hold\n"
    "its name and the cells outside the used area that hold anything. 'zmap tmx\n"
    "import' brings the map back unchanged. land.tsx is written first; files of these\n"
    "names that are there are replaced; one of the files read (MAP, the tile set's),\n"
    "by any name, is refused.\n";

const char kTmxImportHelp[] =
    "Usage: zmap tmx import IN.tmx OUT.map [--quiet] [--strict]\n"
    "\n"
    "Reads IN.tmx, a map that 'zmap tmx export' wrote and Tiled saved with your\n"
    "edits, or one made in Tiled with the exported tileset, and writes it to OUT.map.\n"
    "Any size from 10 to 100 is taken. A cell takes its object of the layer\n"
    "\"locations\" (also one left outside the map by shrinking it; of several, the one\n"
    "added last); else its map property \"outside C,R\" (also one that growing the map\n"
    "brought inside); else it is a cell without a location (ID 0, no description,\n"
    "passable unless its tile is 49 or 86), as is a cell whose object has no\n"
    "properties. A tile painted in the layer \"land\" (or the map's only tile layer)\n"
    "wins over the tile of the object or the property; either layer may lie in group\n"
    "layers, and tiles pasted from a map of another folder are taken where their\n"
    "tileset has the same pictures. Layer data may be CSV, base64 (plain, zlib, gzip\n"
    "or Zstandard) or XML.\n"
    "What is read but cannot be kept in a .map (other layers, added properties, cells\n"
    "without an object, locations that Resize Map removed beyond the new size) is\n"
    "named in a warning on standard error, as are location IDs that objects pasted or\n"
    "moved now share with other cells. Anything that cannot be read faithfully is\n"
    "refused with the place in the file, and then no file is written. An OUT.map that\n"
    "is there is replaced; IN.tmx or its tileset file, by any name, is refused.\n"
    "\n"
    "  --quiet   print no warnings\n"
    "  --strict  refuse a file that would give a warning (status 2, no file written)\n";

// One argument leads to two outputs, the .tmx path itself and the tileset path that tsx_path_for
// derives from it, so both are checked against the same list.
int run_tmx_export(const ParsedArgs& args, std::ostream& err, const std::string& tile_dir,
                   const std::vector<std::string>& tile_files, const PictureBackend& pictures) {
    // A copy, because the map has to join the tile set's files in the list and the parameter is
    // const.
    std::vector<std::string> inputs = tile_files;
    inputs.insert(inputs.begin(), args.positional[0]);
    const std::string& tmx_path = args.positional[1];
    refuse_output_over_input(tsx_path_for(tmx_path), inputs);
    refuse_output_over_input(tmx_path, inputs);
    const auto map = load_map_argument(err, args, 0);
    // The pictures are listed while the arguments are evaluated, so an exception from that leaves
    // before export_tmx starts.
    export_tmx(*map, pictures.tile_pictures(tile_dir), tile_dir, args.positional[1]);
    return kDone;
}

// The order matters: both refusals and the --strict test come before save_map_file, so none of
// them touches the target. Warnings alone do not change the exit status.
int run_tmx_import(const ParsedArgs& args, std::ostream& err) {
    const std::string& target = args.positional[1];
    // Catches one file given as both input and output before anything is read.
    refuse_output_over_input(target, {args.positional[0]});
    auto map = std::make_unique<MapDocument>();
    // Receives the files the import read, such as a tileset, which is named inside IN.tmx and not
    // on the command line. The second refusal needs them.
    std::vector<std::string> read;
    const std::vector<std::string> warnings = import_tmx(args.positional[0], *map, &read);
    refuse_output_over_input(target, read);
    // Tested without regard to --quiet, so with both flags a warning still refuses the file.
    if (!warnings.empty() && args.has_flag("--strict")) {
        throw std::runtime_error(warnings.front() + " (refused by --strict)");
    }
    // Saved before the warnings are printed, so when saving throws, its error is the only message
    // from here.
    save_map_file(*map, target);
    if (!args.has_flag("--quiet")) {
        for (const std::string& warning : warnings) {
            err << "zmap: warning: " << warning << '\n';
        }
        err.flush();
    }
    return kDone;
}
