#pragma once
// "zmap diff": what differs between two maps, field by field: the name, the size and every
// cell of the 100 x 100 grid the file holds, inside the used areas or not. Two maps that it
// finds equal are equal in every field the map file holds.

#include "model/cell_place.h"
#include "model/document.h"

#include <string>
#include <vector>

// One changed value, old then new, as printed: numbers in decimal, reserved bytes as
// dotted_reserved_hex, texts as the stored Windows-1251 bytes.
struct FieldChange {
    enum class Kind { number, hex, text };
    std::string field; // "tile", "passable", "id", "description", "reserved"
    Kind kind = Kind::number;
    std::string old_value;
    std::string new_value;
    bool operator==(const FieldChange&) const = default;
};

struct CellChange {
    Cell cell;
    bool outside_old = false; // outside the used area of the first map
    bool outside_new = false; // outside the used area of the second
    std::vector<FieldChange> fields;
    bool operator==(const CellChange&) const = default;
};

struct MapDiff {
    std::vector<FieldChange> header; // name, width, height, as far as they changed
    std::vector<CellChange> cells;   // in row order
    int outside_cells = 0;           // those of `cells` outside both used areas
    bool empty() const { return header.empty() && cells.empty(); }
};

MapDiff diff_maps(const MapDocument& old_map, const MapDocument& new_map);

// True when diff_maps lists cell (col, row): it differs in a field.
bool cell_changed(const MapDocument& old_map, const MapDocument& new_map, int col, int row);

// One line per changed header field and cell, then "N changed cells" (and how many of them
// lie outside both used areas, where there are any). Texts through quoted_text.
std::string diff_text(const MapDiff& diff);
// One JSON object, ending in a newline.
std::string diff_json(const MapDiff& diff);

// One value of a field in the form of "zmap dump": texts through quoted_text, the rest as it is.
std::string field_value_text(FieldChange::Kind kind, const std::string& value);
// One value as JSON: numbers as they are, hex as a string, texts as a string of their UTF-8.
std::string field_value_json(FieldChange::Kind kind, const std::string& value);

// "field OLD -> NEW", texts through quoted_text.
std::string field_change_text(const FieldChange& change);
// "{"old": OLD, "new": NEW}", texts as JSON strings of their UTF-8 form.
std::string field_change_json(const FieldChange& change);
