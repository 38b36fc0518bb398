/*
 * Carries out the two commands that only read maps and print text about them. Each loads its map
 * arguments, has a report function turn them into text, writes that to `out` and flushes it. Notes
 * from loading go to `err`, so the report stays free of them.
 */
#include "zmap/compare_commands.h"

#include "reports/map_diff.h"
#include "reports/map_dump.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"
#include "zmap/output.h"

#include <memory>
#include <ostream>

// The exit statuses told here are those run_map_diff returns, so the two change together. The
// dimming formula takes a black channel from 0 to 128 and leaves white at 255, since (255 + 256) /
// 2 rounds down to 255.
const char kDiffHelp[] =
    "Usage: zmap diff OLD.map NEW.map [--json]\n"
    "       zmap diff OLD.map NEW.map --png OUT.png [--size N] [--tiles DIR]\n"
    "\n"
    "Shows what differs between two maps in every field the file holds: the name,\n"
    "the width and the height, and for every cell of the 100 x 100 grid that changed,\n"
    "its column and row and each changed field, old value then new: tile, passable,\n"
    "id, description (in quotes, in UTF-8) and the reserved bytes of the cell record\n"
    "(in hex). A cell outside the used area of one map, or of both (the file keeps\n"
    "those cells), is marked so. The last line counts the changed cells and those\n"
    "outside both used areas; with --json the same comes as one JSON object.\n"
    "With --png it draws instead the picture of NEW as render does, over the larger\n"
    "width and height of the two used areas (cells NEW does not use are white),\n"
    "every changed cell there outlined in magenta (255, 0, 255) 3 pixels wide inside\n"
    "the cell, every unchanged one dimmed halfway to white (each channel c becomes\n"
    "(c + 256) / 2, rounded down); both at 52 pixels a cell, before --size scales\n"
    "the picture as in render. Tiles as for render.\n"
    "Exit status 0 when the maps are equal in every field, 1 when they differ (also\n"
    "outside the picture), 2 on an error. Both maps are only read; an OUT.png that\n"
    "is there is replaced, unless it is one of the files read.\n";

int run_map_diff(std::ostream& out, std::ostream& err, const ParsedArgs& args) {
    const auto old_map = load_map_argument(err, args, 0);
    const auto new_map = load_map_argument(err, args, 1);
    const MapDiff diff = diff_maps(*old_map, *new_map);
    out << (args.has_flag("--json") ? diff_json(diff) : diff_text(diff));
    flush_output(out);
    // The status comes from the diff itself and not from the printed form, so text and --json give
    // the same one.
    return diff.empty() ? kDone : kFindings;
}

const char kDumpHelp[] =
    "Usage: zmap dump MAP\n"
    "\n"
    "Prints the whole map as text: its name, width and height, then one line for\n"
    "every cell of the used area in row order (column, row, tile, passable, id, the\n"
    "reserved bytes in hex, the description in quotes), then the cells outside the\n"
    "used area that hold anything, on standard output; MAP is only read. Descriptions\n"
    "are UTF-8 with \\\\, \\\" and \\xNN for control bytes. The same map always gives the\n"
    "same text, so version control can show a map's changes:\n"
    "  echo '*.map diff=zmap' >> .gitattributes\n"
    "  git config diff.zmap.textconv \"zmap dump\"\n";

// Git runs a textconv command with the file's path as its argument, hence position 0, and takes a
// failing status as an error, so a finished dump returns kDone whatever the map holds.
int run_map_dump(std::ostream& out, std::ostream& err, const ParsedArgs& args) {
    const auto map = load_map_argument(err, args, 0);
    out << map_dump(*map);
    flush_output(out);
    return kDone;
}
