#pragma once
// The three-way merge of maps behind "zmap merge", git's merge driver for .map files: every
// field of every cell of the 100 x 100 grid, and the name, width and height, taken from the side
// that changed it; a field both sides changed differently is a conflict that keeps OURS's value,
// so the merged map is always a valid one. A renumbering ("Start!") on one side, or the same one
// on both, is carried over to the merged tiles instead of conflicting on every ID.

#include "model/cell_place.h"
#include "model/document.h"
#include "reports/map_diff.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A field changed differently on both sides. Values as FieldChange holds them.
struct MergeConflict {
    Cell cell;         // (0, 0) for the name, width and height
    std::string field; // "name", "width", "height", "tile", "passable", "id", "description",
                       // "reserved"
    FieldChange::Kind kind = FieldChange::Kind::number;
    std::optional<std::string> base; // none without a common ancestor
    std::string ours;
    std::string theirs;
    // Not both sides' change, but one side's change of a cell it holds in its used area that
    // lies outside the merged used area, where the merged map would hide it.
    bool hidden = false;
    bool operator==(const MergeConflict&) const = default;
};

struct MergeReport {
    bool common_ancestor = true;            // false for merge_unrelated_maps
    std::vector<MergeConflict> conflicts;   // the header's first, then the cells in row order
    std::optional<int32_t> renumbered_from; // the start of the numbering the merged IDs follow
    int ours_cells = 0;   // cells that OURS changed against BASE, in any field; 0 without BASE
    int theirs_cells = 0; // the same for THEIRS
};

// The start value of a renumbering on `side`: its IDs differ from BASE's somewhere and its used
// area holds exactly the numbering of calculate_id over its own tiles and size.
std::optional<int32_t> renumbering_of(const MapDocument& base, const MapDocument& side);

// Merges the changes from `base` to `ours` and from `base` to `theirs` into `merged` (which may
// be none of the three). With a renumbering on one side while the other kept BASE's IDs, or the
// same one on both, the merged used area gets the IDs of that numbering over the merged tiles
// and size, and its IDs raise no conflict.
//
// A cell that one side changed inside its own used area but that lies outside the merged used
// area (the other side shrank the map; on a size conflict OURS's size counts) would vanish
// from the merged map's view and its script: each field of it that changed is a conflict too
// (`hidden`), keeping OURS's value like any other. IDs that a carried numbering changed are
// not such a change.
MergeReport merge_maps(const MapDocument& base, const MapDocument& ours, const MapDocument& theirs,
                       MapDocument& merged);

// The merge of two maps without a common ancestor, as git asks for when both sides added the
// same file: a field the two hold alike is taken, every other is a conflict keeping OURS's
// value (the base of its conflict none).
MergeReport merge_unrelated_maps(const MapDocument& ours, const MapDocument& theirs,
                                 MapDocument& merged);

// "(COL, ROW) FIELD: base B, ours O, theirs T", or "FIELD: ..." for the header; values in the
// form of "zmap dump". "no base" without a common ancestor; a hidden change ends in
// " (outside the merged used area)".
std::string conflict_line(const MergeConflict& conflict);
// The report as one JSON object, ending in a newline.
std::string merge_json(const MergeReport& report);
// The one line of a merge without conflicts, ending in a newline.
std::string merge_summary(const MergeReport& report);
