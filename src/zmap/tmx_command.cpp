#include "zmap/tmx_command.h"

#include "files/map_file.h"
#include "tmx/tmx_export.h"
#include "tmx/tmx_import.h"

#include <memory>

const char kTmxExportHelp[] =
    "Usage: zmap tmx export MAP OUT.tmx [--tiles DIR]\n"
    "\n"
    "Writes the used area of MAP as a map for the tile-map editor Tiled: OUT.tmx, an\n"
    "orthogonal map of 52 x 52 tiles, and beside it OUT.tsx, its tileset, one tile per\n"
    "picture of the tile set in DIR (holding config.ini and land/; default as for render),\n"
    "the pictures named by a relative path. The tile layer \"land\" shows each cell's tile\n"
    "where the tile set has a picture for it; the object layer \"locations\" holds one\n"
    "rectangle per cell with the properties id, description, passable, tile and reserved;\n"
    "the map's properties hold its name and the cells outside the used area that hold\n"
    "anything. 'zmap tmx import' brings the map back unchanged. OUT.tsx is written first;\n"
    "files of these names that are there are replaced.\n";

const char kTmxImportHelp[] =
    "Usage: zmap tmx import IN.tmx OUT.map\n"
    "\n"
    "Reads IN.tmx, a map that 'zmap tmx export' wrote and Tiled saved with your edits, and\n"
    "writes it to OUT.map. A tile painted in the layer \"land\" wins over the object's property\n"
    "tile; a cell emptied there keeps that tile only if the tileset has no picture for it,\n"
    "else it becomes tile 0. Edited object properties are taken, unknown ones ignored;\n"
    "objects are matched to cells by their place. Layer data may be CSV or base64 (plain,\n"
    "zlib or gzip). Anything that cannot be read faithfully is refused with the place in\n"
    "the file, and then no file is written. An OUT.map that is there is replaced.\n";

int run_tmx_export(const ParsedArgs& args, const std::string& tile_dir,
                   const PictureBackend& pictures) {
    auto map = std::make_unique<MapDocument>();
    load_map_file(*map, args.positional[0]);
    export_tmx(*map, pictures.tile_pictures(tile_dir), tile_dir, args.positional[1]);
    return 0;
}

int run_tmx_import(const ParsedArgs& args) {
    auto map = std::make_unique<MapDocument>();
    import_tmx(args.positional[0], *map);
    save_map_file(*map, args.positional[1]);
    return 0;
}
