/*
 * Carries out four commands that write map files: a field-by-field merge of two edited maps, a
 * copy of a rectangle of cells from one map to another, a change of the used size and a change of
 * the name. Each checks its option values before it loads a map, works on the loaded documents in
 * memory and saves once at the end. Refused arguments leave as exceptions ahead of save_map_file,
 * so the target keeps its content. Copy, resize and rename save to the path they loaded from,
 * while merge fills a fourth document and saves it over OURS or to the -o path. The merge report
 * and the copy warnings follow the save and describe the map as written.
 */
#include "zmap/merge_commands.h"

#include "edits/map_merge.h"
#include "files/map_file.h"
#include "model/cell_place.h"
#include "model/codec.h"
#include "model/text_forms.h"
#include "model/typed_int.h"
#include "system/same_file.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"
#include "zmap/output.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// States the default target, the exit statuses and the streams that run_map_merge uses, so a
// change there has to be made in this text too.
const char kMergeHelp[] =
    "Usage: zmap merge BASE OURS THEIRS [-o OUT] [--path PATH] [--json]\n"
    "\n"
    "Merges the changes from BASE to OURS and from BASE to THEIRS, field by field for\n"
    "every cell of the 100 x 100 grid the file holds (tile, passable, id,\n"
    "description, reserved bytes) and for the name, width and height: a field\n"
    "changed on one side only, or alike on both, is taken. The result goes to OURS,\n"
    "or to OUT with -o (never one of the three). A side that renumbered its IDs\n"
    "(\"Start!\") while the other kept BASE's, or both from the same start, gives the\n"
    "merged map that numbering over the merged tiles and size.\n"
    "A conflict is a field changed differently on both sides, or a change of one side\n"
    "to a cell of its used area that lies outside the merged used area (the other\n"
    "side shrank the map). Each keeps OURS's value and is listed on standard error as\n"
    "MAP, column, row, field and the values of BASE, OURS and THEIRS (with --json all\n"
    "of it as one JSON object on standard output); the exit status is then 1. An\n"
    "empty BASE, which git gives when both sides added the map, is no common\n"
    "ancestor: every field the two hold differently is a conflict. A clean merge\n"
    "prints one line and exits with 0; an error exits with 2 and writes nothing.\n"
    "In git, ours is the branch checked out and theirs the one merged in; in a\n"
    "rebase, ours is the upstream and your own commits are theirs.\n"
    "\n"
    "  -o OUT       write the merged map to OUT instead of OURS\n"
    "  --path PATH  the map's name in every line and message (git's %P), else OURS\n"
    "  --json       the conflicts, the renumbering and the counts as JSON\n"
    "\n"
    "As git's merge driver:\n"
    "  echo '*.map merge=zmap diff=zmap' >> .gitattributes\n"
    "  git config merge.zmap.name \"MapEditor maps\"\n"
    "  git config merge.zmap.driver \"zmap merge %O %A %B --path %P\"\n";

const char kCopyHelp[] =
    "Usage: zmap copy FROM.map TO.map --region C1,R1,C2,R2 [--at C,R]\n"
    "\n"
    "Copies the cells from column C1, row R1 to column C2, row R2 of FROM (every\n"
    "field: tile, passable, id, description, reserved bytes) into TO, at the same\n"
    "place or with the region's first cell at column C, row R. Columns and rows run\n"
    "from 1 to 100, the cells outside the used area included; a region that does not\n"
    "fit at the place is refused. Warns when copied cells lie outside TO's used area\n"
    "and when the copy leaves two cells of TO's used area with the same location ID.\n"
    "TO is changed in place; FROM is only read.\n"
    "  --region C1,R1,C2,R2  the cells to copy\n"
    "  --at C,R              where the region's first cell goes (default C1,R1)\n";

const char kResizeHelp[] =
    "Usage: zmap resize MAP [--width W] [--height H]\n"
    "\n"
    "Sets the used area of MAP to W columns and H rows (10 to 100) without laying a\n"
    "template: every cell keeps what it holds, inside the used area or not, so\n"
    "growing the map back shows the cells a smaller size left out. MAP is changed in\n"
    "place.\n";

const char kRenameHelp[] =
    "Usage: zmap rename MAP NAME\n"
    "\n"
    "Sets the name of MAP, as the map options dialog does. NAME is UTF-8 and is\n"
    "stored in Windows-1251; a name with a character the code page lacks, longer\n"
    "than 32 bytes there, or with '/', '\\' or ':', which the name of its SQL script\n"
    "cannot hold, is refused; an empty name gives the script \".txt\", a hidden file.\n"
    "MAP is changed in place.\n";

namespace {

// One warning line for every location ID that cells of `rect` share with another cell of the
// used area, naming all cells that hold it.
void warn_duplicate_ids(std::ostream& err, const MapDocument& map, const CellRect& rect) {
    // Ordered by ID, so the warnings come out in ascending ID order; the scan goes row by row,
    // which puts the cells of one line in reading order.
    std::map<int32_t, std::vector<Cell>> holders;
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            // Values below 1 do not count as location IDs, so any number of cells may share 0
            // without a warning.
            if (const int32_t id = cell(map, col, row).loc_id; id >= 1) {
                holders[id].push_back({col, row});
            }
        }
    }
    for (const auto& [id, cells] : holders) {
        const auto copied = [&](Cell c) { return rect.contains(c); };
        // Duplicates that lie wholly outside `rect` are passed over, since the copy did not cause
        // them. If ID 7 stands twice elsewhere, nothing is said; once a cell with ID 7 is copied
        // into `rect`, the line names all three.
        if (cells.size() < 2 || std::none_of(cells.begin(), cells.end(), copied)) {
            continue;
        }
        std::string line = "zmap: warning: ID " + std::to_string(id) + " is now held by";
        const char* between = " ";
        for (const Cell c : cells) {
            line += between + cell_place(c);
            between = ", ";
        }
        err << line << '\n';
    }
}

// Reads a size option and throws std::invalid_argument, naming the option and the text given, when
// the number is no valid map size. The range in the message is written out by hand and has to
// agree with valid_map_size.
int32_t map_size_value(const std::string& option, const std::string& text) {
    const int32_t size = str_to_int(text);
    if (!valid_map_size(size)) {
        throw std::invalid_argument("invalid value '" + text + "' for option '" + option +
                                    "': a size from 10 to 100");
    }
    return size;
}

// The map a merge driver's files stand for: git's %P through --path, else OURS as given.
struct MergeNames {
    // Begins the summary and each conflict line, whichever file the result is written to.
    std::string map;
    // Kept apart because `map` is filled in either case and cannot tell whether --path was given.
    bool from_path = false;
    // How the messages name one of the three inputs: after the map and its side when git
    // names the map, since git's temporary files mean nothing to a user.
    std::string side(const std::string& path, const char* role) const {
        // With --path a.map the role "base" gives "a.map (base)"; without it the path stands
        // alone.
        return from_path ? map + " (" + role + ")" : path;
    }
};

// BASE as git hands it when both sides added the map (add/add): an empty file, which stands for
// no common ancestor.
bool no_common_ancestor(const std::string& base_path) {
    // The error_code overloads keep this test from throwing. A BASE that is missing or is a
    // directory gives false, so run_map_merge goes on to load it and the problem is met there, not
    // taken for an absent ancestor.
    std::error_code error;
    return std::filesystem::is_regular_file(base_path, error) &&
           std::filesystem::file_size(base_path, error) == 0 && !error;
}

// The conflicts, each "MAP: conflict ...", and the summary line, in one string.
std::string conflict_report(const MergeReport& report, const std::string& map) {
    std::string lines;
    for (const MergeConflict& conflict : report.conflicts) {
        lines += map + ": conflict " + conflict_line(conflict) + '\n';
    }
    const std::size_t count = report.conflicts.size();
    // Optional parts are added in place: one conflict without a base, renumbered from 5, reads
    // "MAP: 1 conflict without a common ancestor, left as ours in the merged map (...); renumbered
    // from 5".
    lines +=
        map + ": " + std::to_string(count) + (count == 1 ? " conflict" : " conflicts") +
        (report.common_ancestor ? "" : " without a common ancestor") +
        ", left as ours in the merged map (in git: the branch checked out; in a rebase, "
        "the upstream, your commits being theirs)" +
        (report.renumbered_from ? "; renumbered from " + std::to_string(*report.renumbered_from)
                                : std::string()) +
        '\n';
    return lines;
}

} // namespace

int run_map_merge(std::ostream& out, std::ostream& err, const ParsedArgs& args) {
    const std::string& base_path = args.positional[0];
    const std::string& ours_path = args.positional[1];
    const std::string& theirs_path = args.positional[2];
    const MergeNames names{args.value_or("--path", ours_path), args.value("--path").has_value()};
    const std::string target = args.value_or("-o", ours_path);
    // Without -o the merge replaces OURS, as git expects; an OUT named is never an input.
    if (args.value("-o")) {
        // Checked before any map is loaded, against all three inputs. The default target is OURS
        // itself, which is why the check applies only when -o is given.
        refuse_output_over_input(target, {base_path, ours_path, theirs_path});
    }
    // Stays null when there is no common ancestor; the choice of merge function below depends on
    // that.
    std::unique_ptr<MapDocument> base;
    if (!no_common_ancestor(base_path)) {
        base = load_map_argument(err, args, 0, names.side(base_path, "base"));
    }
    const auto ours = load_map_argument(err, args, 1, names.side(ours_path, "ours"));
    const auto theirs = load_map_argument(err, args, 2, names.side(theirs_path, "theirs"));
    auto merged = std::make_unique<MapDocument>();
    const MergeReport report = base ? merge_maps(*base, *ours, *theirs, *merged)
                                    : merge_unrelated_maps(*ours, *theirs, *merged);
    // Saved with or without conflicts and before anything is reported, so a save that throws
    // leaves no summary claiming a merge.
    save_map_file(*merged, target);
    // With --json the conflicts go to standard output inside the object and no conflict lines are
    // written to standard error.
    if (args.has_flag("--json")) {
        out << merge_json(report);
    } else if (report.conflicts.empty()) {
        out << names.map << ": " << merge_summary(report);
    } else {
        // Standard error is unbuffered: the lines go out in one write, not three for each
        // of maybe thousands of conflicts. Each begins with the map, so that the lines of
        // several maps in one git merge stay apart.
        err << conflict_report(report, names.map);
        err.flush();
    }
    flush_output(out);
    // Only conflicts decide the status; a merge that merely renumbered still returns kDone.
    return report.conflicts.empty() ? kDone : kFindings;
}

int run_map_copy(std::ostream& err, const ParsedArgs& args) {
    const auto region_text = args.value("--region");
    if (!region_text) {
        throw std::invalid_argument("'copy' needs --region C1,R1,C2,R2 (see 'zmap copy --help')");
    }
    const CellRect from = parse_region(*region_text);
    const Cell at = args.value("--at") ? parse_cell_place("--at", *args.value("--at"))
                                       : Cell{from.first_col, from.first_row};
    // The target rectangle has the size of the source region. Region 3,4,7,9 is 5 columns by 6
    // rows, so at 10,20 it becomes 10,20 to 14,25.
    const CellRect to{at.col, at.row, at.col + from.cols() - 1, at.row + from.rows() - 1};
    // Refused before either map is loaded, and never cut to fit: 5 columns placed at column 98
    // would reach 102.
    if (to.last_col > kGridSize || to.last_row > kGridSize) {
        throw std::invalid_argument("region " + *region_text + " does not fit at " +
                                    std::to_string(at.col) + "," + std::to_string(at.row) +
                                    ": it would reach " + cell_place({to.last_col, to.last_row}) +
                                    ", beyond the grid of 100 x 100 cells");
    }
    // Source and target are two separate documents even when both arguments name the same file, so
    // overlapping regions still read the original cells and not ones already overwritten.
    const auto source = load_map_argument(err, args, 0);
    const auto target = load_map_argument(err, args, 1);
    int outside = 0;
    for (int row = to.first_row; row <= to.last_row; ++row) {
        for (int col = to.first_col; col <= to.last_col; ++col) {
            // Maps a target cell back to its source: with the region starting at column 3 and
            // placed at column 10, target column 12 reads source column 5.
            const int src_col = col - to.first_col + from.first_col;
            const int src_row = row - to.first_row + from.first_row;
            // The description is held apart from the rest of the cell, so both assignments are
            // needed to carry every field over.
            cell(*target, col, row) = cell(*source, src_col, src_row);
            desc(*target, col, row) = desc(*source, src_col, src_row);
            // Counts against the target's own width and height, which the copy leaves as they are.
            outside += !in_used_area(*target, col, row);
        }
    }
    save_map_file(*target, args.positional[1]);
    // Cells outside the used area are stored all the same, so this is a warning and the command
    // still ends with kDone.
    if (outside > 0) {
        err << "zmap: warning: " << outside << (outside == 1 ? " cell" : " cells")
            << " copied outside the used area of " << target->map_width << " x "
            << target->map_height << " cells, where the map does not show them\n";
    }
    // Runs on the map after the copy, so IDs that were overwritten no longer count as holders.
    warn_duplicate_ids(err, *target, to);
    err.flush();
    return kDone;
}

int run_map_resize(std::ostream& err, const ParsedArgs& args) {
    const auto width = args.value("--width");
    const auto height = args.value("--height");
    if (!width && !height) {
        throw std::invalid_argument("'resize' needs --width W, --height H or both (see 'zmap "
                                    "resize --help')");
    }
    // The 0 only fills the place of an option that was not given and never reaches the map, since
    // the same option is tested again below. Both values are checked before the map is loaded.
    const int32_t new_width = width ? map_size_value("--width", *width) : 0;
    const int32_t new_height = height ? map_size_value("--height", *height) : 0;
    auto map = load_map_argument(err, args, 0);
    // Only the size fields change. With --width 20 alone, a map of 50 x 40 becomes 20 x 40 and the
    // cells beyond column 20 stay in the file.
    map->map_width = width ? new_width : map->map_width;
    map->map_height = height ? new_height : map->map_height;
    save_map_file(*map, args.positional[0]);
    return kDone;
}

int run_map_rename(std::ostream& err, const ParsedArgs& args) {
    const std::string& name = args.positional[1];
    // The result has three parts: a refusal that ends the command, a note that is only passed on,
    // and the bytes to store.
    const MapNameFit fit = fit_map_name("the name '" + name + "'", name);
    if (!fit.refusal.empty()) {
        throw std::invalid_argument(fit.refusal);
    }
    auto map = load_map_argument(err, args, 0);
    if (!fit.note.empty()) {
        err << "zmap: note: " << fit.note << '\n';
    }
    // Stores the fitted bytes and not `name`, because the argument is UTF-8 while the map holds
    // its name in Windows-1251.
    map->map_name.assign(fit.bytes);
    save_map_file(*map, args.positional[0]);
    return kDone;
}
