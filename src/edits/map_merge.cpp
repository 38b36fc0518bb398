#include "edits/map_merge.h"

#include "model/map_ops.h"
#include "model/text_forms.h"
#include "reports/map_dump.h"

#include <algorithm>

namespace {

bool same_ids(const MapDocument& a, const MapDocument& b) {
    return std::equal(a.map_cells.begin(), a.map_cells.end(), b.map_cells.begin(),
                      [](const TMap& x, const TMap& y) { return x.loc_id == y.loc_id; });
}

// Three values of one field and where the merged one goes.
class FieldMerge {
public:
    // Without a base (no common ancestor) every field the sides hold differently conflicts.
    // `hide_ours` and `hide_theirs`: the cell lies in that side's used area, where its author
    // saw it, but outside the merged used area, which would hide a change of it.
    FieldMerge(MergeReport& report, Cell cell, bool has_base, bool hide_ours = false,
               bool hide_theirs = false)
        : m_report(report), m_cell(cell), m_has_base(has_base), m_hide_ours(hide_ours),
          m_hide_theirs(hide_theirs) {}

    // Takes the value that changed, or OURS's on a conflict, which is recorded unless `quiet`;
    // a change that the merged used area would hide is a conflict too, unless `quiet_hidden`.
    // `text` gives a value's printed form, asked for only on a conflict.
    template <typename T, typename Text>
    void take(const char* field, FieldChange::Kind kind, const T& base, const T& ours,
              const T& theirs, T& merged, Text&& text, bool quiet = false,
              bool quiet_hidden = false) {
        merged = ours;
        if (!m_has_base) {
            if (ours != theirs && !quiet) {
                m_report.conflicts.push_back(
                    {m_cell, field, kind, std::nullopt, text(ours), text(theirs)});
            }
            return;
        }
        const bool ours_changed = ours != base;
        const bool theirs_changed = theirs != base;
        if (ours_changed && theirs_changed && ours != theirs) {
            if (!quiet) {
                m_report.conflicts.push_back(
                    {m_cell, field, kind, text(base), text(ours), text(theirs)});
            }
            return;
        }
        if ((ours_changed && m_hide_ours) || (theirs_changed && m_hide_theirs)) {
            if (!quiet_hidden) {
                m_report.conflicts.push_back(
                    {m_cell, field, kind, text(base), text(ours), text(theirs), true});
                return;
            }
        }
        if (!ours_changed) {
            merged = theirs;
        }
    }

private:
    MergeReport& m_report;
    Cell m_cell;
    bool m_has_base;
    bool m_hide_ours;
    bool m_hide_theirs;
};

std::string number_text(int64_t value) {
    return std::to_string(value);
}

std::string short_text(const ShortText& text) {
    return std::string(text.view());
}

// The reserved bytes of a record as one field.
struct Reserved {
    std::array<uint8_t, 7> after_passable;
    std::array<uint8_t, 8> tail;
    bool operator==(const Reserved&) const = default;
};

Reserved reserved_of(const TMap& c) {
    return {c.reserved_after_passable, c.reserved_tail};
}

std::string reserved_text(const Reserved& r) {
    TMap c;
    c.reserved_after_passable = r.after_passable;
    c.reserved_tail = r.tail;
    return dotted_reserved_hex(c);
}

// `numbered`: the merged IDs follow a numbering, so the IDs raise no conflict where it numbers
// (`numbered_here`) and a side's ID change is no change of its own anywhere.
void merge_cell(FieldMerge& merge, const TMap& b, const TMap& o, const TMap& t, TMap& m,
                bool numbered_here, bool numbered) {
    using Kind = FieldChange::Kind;
    merge.take("tile", Kind::number, b.land_tile, o.land_tile, t.land_tile, m.land_tile,
               number_text);
    merge.take("passable", Kind::number, b.passable, o.passable, t.passable, m.passable,
               number_text);
    merge.take("id", Kind::number, b.loc_id, o.loc_id, t.loc_id, m.loc_id, number_text,
               numbered_here, numbered);
}

// The merge of merge_maps, or of merge_unrelated_maps when `base` is null.
MergeReport merge_sides(const MapDocument* base_map, const MapDocument& ours,
                        const MapDocument& theirs, MapDocument& merged) {
    using Kind = FieldChange::Kind;
    MergeReport report;
    report.common_ancestor = base_map != nullptr;
    // Without a common ancestor each side is measured against the other's fields alone; the
    // base below is then never compared.
    const MapDocument& base = base_map != nullptr ? *base_map : ours;
    if (base_map != nullptr) {
        const std::optional<int32_t> ours_start = renumbering_of(base, ours);
        const std::optional<int32_t> theirs_start = renumbering_of(base, theirs);
        if (ours_start && (theirs_start ? *theirs_start == *ours_start : same_ids(base, theirs))) {
            report.renumbered_from = ours_start;
        } else if (theirs_start && !ours_start && same_ids(base, ours)) {
            report.renumbered_from = theirs_start;
        }
    }

    FieldMerge header(report, Cell{0, 0}, report.common_ancestor);
    header.take("name", Kind::text, base.map_name, ours.map_name, theirs.map_name, merged.map_name,
                short_text);
    header.take("width", Kind::number, base.map_width, ours.map_width, theirs.map_width,
                merged.map_width, number_text);
    header.take("height", Kind::number, base.map_height, ours.map_height, theirs.map_height,
                merged.map_height, number_text);
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            const int i = cell_index(col, row);
            const TMap& b = base.map_cells[i];
            const TMap& o = ours.map_cells[i];
            const TMap& t = theirs.map_cells[i];
            const ShortText& bd = base.map_desc[i];
            const ShortText& od = ours.map_desc[i];
            const ShortText& td = theirs.map_desc[i];
            if (report.common_ancestor) {
                report.ours_cells += o != b || od != bd;
                report.theirs_cells += t != b || td != bd;
            }
            TMap& m = merged.map_cells[i];
            const bool inside = in_used_area(merged, col, row);
            // The common case, and both unchanged among it; a change both made alike is
            // looked at where the merged used area may hide it.
            if (o == t && od == td && (inside || (o == b && od == bd))) {
                m = o;
                merged.map_desc[i] = od;
                continue;
            }
            FieldMerge merge(report, {col, row}, report.common_ancestor,
                             !inside && in_used_area(ours, col, row),
                             !inside && in_used_area(theirs, col, row));
            // The numbering below gives every cell of the merged used area its ID.
            const bool numbered = report.renumbered_from.has_value();
            merge_cell(merge, b, o, t, m, numbered && inside, numbered);
            merge.take("description", Kind::text, bd, od, td, merged.map_desc[i], short_text);
            Reserved reserved;
            merge.take("reserved", Kind::hex, reserved_of(b), reserved_of(o), reserved_of(t),
                       reserved, reserved_text);
            m.reserved_after_passable = reserved.after_passable;
            m.reserved_tail = reserved.tail;
        }
    }
    if (report.renumbered_from) {
        set_numbered_ids(merged, *report.renumbered_from);
    }
    return report;
}

} // namespace

std::optional<int32_t> renumbering_of(const MapDocument& base, const MapDocument& side) {
    if (same_ids(base, side)) {
        return std::nullopt;
    }
    return numbering_start(side);
}

MergeReport merge_maps(const MapDocument& base, const MapDocument& ours, const MapDocument& theirs,
                       MapDocument& merged) {
    return merge_sides(&base, ours, theirs, merged);
}

MergeReport merge_unrelated_maps(const MapDocument& ours, const MapDocument& theirs,
                                 MapDocument& merged) {
    return merge_sides(nullptr, ours, theirs, merged);
}

std::string conflict_line(const MergeConflict& c) {
    std::string line;
    if (c.cell.col != 0) {
        line = cell_place(c.cell) + " ";
    }
    line += c.field + (c.base ? ": base " + field_value_text(c.kind, *c.base) : ": no base") +
            ", ours " + field_value_text(c.kind, c.ours) + ", theirs " +
            field_value_text(c.kind, c.theirs);
    return line + (c.hidden ? " (outside the merged used area)" : "");
}

std::string merge_json(const MergeReport& report) {
    std::string json = "{\"conflicts\": [";
    const char* between = "";
    for (const MergeConflict& c : report.conflicts) {
        json += between;
        between = ", ";
        json += "{";
        if (c.cell.col != 0) {
            json += "\"column\": " + std::to_string(c.cell.col) +
                    ", \"row\": " + std::to_string(c.cell.row) + ", ";
        }
        json += "\"field\": " + json_string(c.field) +
                ", \"base\": " + (c.base ? field_value_json(c.kind, *c.base) : "null") +
                ", \"ours\": " + field_value_json(c.kind, c.ours) +
                ", \"theirs\": " + field_value_json(c.kind, c.theirs) +
                ", \"outside_merged_area\": " + (c.hidden ? "true" : "false") + "}";
    }
    json += std::string("], \"common_ancestor\": ") + (report.common_ancestor ? "true" : "false");
    json += ", \"renumbered_from\": " +
            (report.renumbered_from ? std::to_string(*report.renumbered_from) : "null");
    json += ", \"changed_cells_ours\": " + std::to_string(report.ours_cells);
    json += ", \"changed_cells_theirs\": " + std::to_string(report.theirs_cells) + "}\n";
    return json;
}

std::string merge_summary(const MergeReport& report) {
    if (!report.common_ancestor) {
        return "merged: no common ancestor, and the two sides are equal\n";
    }
    std::string line = "merged: " + std::to_string(report.ours_cells) + " cells changed on ours, " +
                       std::to_string(report.theirs_cells) + " on theirs";
    if (report.renumbered_from) {
        line += ", renumbered from " + std::to_string(*report.renumbered_from);
    }
    return line + "\n";
}
