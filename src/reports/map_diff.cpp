/*
 * Compares two map documents into a list of changed values and prints that list as text or JSON.
 * diff_maps turns both sides of each field into strings, and compare keeps a pair only when the
 * strings differ, so a MapDiff it returns holds nothing but changes. The printers work from the
 * MapDiff alone and do not go back to the maps; the kind stored with each value tells them how to
 * quote or convert it. cell_changed answers the same question for a single cell by comparing the
 * records directly, so it must stay in step with the fields diff_maps lists.
 */
#include "reports/map_diff.h"

#include "model/codec.h"
#include "model/text_forms.h"
#include "reports/map_dump.h"

#include <algorithm>

namespace {

void compare(std::vector<FieldChange>& changes, const char* field, FieldChange::Kind kind,
             std::string old_value, std::string new_value) {
    if (old_value != new_value) {
        changes.push_back({field, kind, std::move(old_value), std::move(new_value)});
    }
}

void compare_number(std::vector<FieldChange>& changes, const char* field, int64_t old_value,
                    int64_t new_value) {
    compare(changes, field, FieldChange::Kind::number, std::to_string(old_value),
            std::to_string(new_value));
}

// An empty diff reads "0 changed cells". Three changed cells with one outside both areas give "3
// changed cells, 1 of them outside both used areas". Header changes are not counted.
std::string count_text(const MapDiff& diff) {
    const std::size_t count = diff.cells.size();
    std::string text = std::to_string(count) + (count == 1 ? " changed cell" : " changed cells");
    if (diff.outside_cells > 0) {
        text += ", " + std::to_string(diff.outside_cells) + " of them outside both used areas";
    }
    return text + "\n";
}

} // namespace

MapDiff diff_maps(const MapDocument& a, const MapDocument& b) {
    MapDiff diff;
    compare(diff.header, "name", FieldChange::Kind::text, std::string(a.map_name.view()),
            std::string(b.map_name.view()));
    compare_number(diff.header, "width", a.map_width, b.map_width);
    compare_number(diff.header, "height", a.map_height, b.map_height);
    // Every cell the file holds: a cell outside both used areas is kept by the file and comes
    // back when the map grows, so a change there is a change of the map too.
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            const TMap& x = cell(a, col, row);
            const TMap& y = cell(b, col, row);
            // The flags are taken from each map separately, because a cell can lie inside one used
            // area and outside the other when the sizes differ.
            CellChange change{
                {col, row}, !in_used_area(a, col, row), !in_used_area(b, col, row), {}};
            compare_number(change.fields, "tile", x.land_tile, y.land_tile);
            compare_number(change.fields, "passable", x.passable, y.passable);
            compare_number(change.fields, "id", x.loc_id, y.loc_id);
            compare(change.fields, "description", FieldChange::Kind::text,
                    std::string(desc(a, col, row).view()), std::string(desc(b, col, row).view()));
            compare(change.fields, "reserved", FieldChange::Kind::hex, dotted_reserved_hex(x),
                    dotted_reserved_hex(y));
            if (!change.fields.empty()) {
                // Adds 1 only when both flags are true, so a cell outside just one area is listed
                // but not counted here.
                diff.outside_cells += change.outside_old && change.outside_new;
                diff.cells.push_back(std::move(change));
            }
        }
    }
    return diff;
}

bool cell_changed(const MapDocument& a, const MapDocument& b, int col, int row) {
    // The text slots hold nothing, so the records are equal exactly when every listed field is.
    return cell(a, col, row) != cell(b, col, row) || desc(a, col, row) != desc(b, col, row);
}

std::string field_value_text(FieldChange::Kind kind, const std::string& value) {
    return kind == FieldChange::Kind::text ? quoted_text(value) : value;
}

std::string field_value_json(FieldChange::Kind kind, const std::string& value) {
    switch (kind) {
    case FieldChange::Kind::number:
        return value;
    case FieldChange::Kind::hex:
        return json_string(value);
    case FieldChange::Kind::text:
        break;
    }
    // Texts are still Windows-1251 bytes at this point; JSON strings are Unicode, so they are
    // converted before json_string sees them.
    return json_string(cp1251_to_utf8(value));
}

std::string field_change_text(const FieldChange& change) {
    return change.field + " " + field_value_text(change.kind, change.old_value) + " -> " +
           field_value_text(change.kind, change.new_value);
}

std::string field_change_json(const FieldChange& change) {
    return "{\"old\": " + field_value_json(change.kind, change.old_value) +
           ", \"new\": " + field_value_json(change.kind, change.new_value) + "}";
}

std::string diff_text(const MapDiff& diff) {
    std::string text;
    for (const FieldChange& change : diff.header) {
        text += field_change_text(change) + "\n";
    }
    for (const CellChange& c : diff.cells) {
        text += cell_place(c.cell);
        if (c.outside_old && c.outside_new) {
            text += " outside both used areas";
        } else {
            // At most one of these two adds text, since the case of both flags set was taken
            // above; a cell inside both areas gets neither.
            text += c.outside_old ? " outside the old used area" : "";
            text += c.outside_new ? " outside the new used area" : "";
        }
        // The first field follows a colon and later ones a comma, as in "PLACE: tile 1 -> 2, id 0
        // -> 5".
        const char* separator = ": ";
        for (const FieldChange& change : c.fields) {
            text += separator + field_change_text(change);
            separator = ", ";
        }
        text += "\n";
    }
    return text + count_text(diff);
}

std::string diff_json(const MapDiff& diff) {
    std::string json = "{";
    for (const FieldChange& change : diff.header) {
        // The trailing comma is right even after the last header field, because the cells array
        // follows in every case.
        json += json_string(change.field) + ": " + field_change_json(change) + ", ";
    }
    json += "\"cells\": [";
    const char* between = "";
    for (const CellChange& c : diff.cells) {
        json += between;
        between = ", ";
        json += "{\"column\": " + std::to_string(c.cell.col) +
                ", \"row\": " + std::to_string(c.cell.row);
        json += std::string(", \"outside_old\": ") + (c.outside_old ? "true" : "false");
        json += std::string(", \"outside_new\": ") + (c.outside_new ? "true" : "false");
        for (const FieldChange& change : c.fields) {
            json += ", " + json_string(change.field) + ": " + field_change_json(change);
        }
        json += "}";
    }
    return json + "], \"changed_cells\": " + std::to_string(diff.cells.size()) +
           ", \"changed_cells_outside\": " + std::to_string(diff.outside_cells) + "}\n";
}
