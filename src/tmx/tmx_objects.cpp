#include "tmx/tmx_objects.h"

#include "model/grid_geometry.h"
#include "model/text_forms.h"
#include "tmx/tmx_format.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The cells that a .map holds, whatever its size.
constexpr CellRect kWholeGrid{1, 1, kGridSize, kGridSize};

// The part of a refusal after "NAME:LINE: OWNER: ", to join several into one line.
std::string refusal_part(const std::runtime_error& e, const std::string& owner) {
    const std::string_view what = e.what();
    const std::size_t at = what.find(owner + ": ");
    return std::string(at == what.npos ? what : what.substr(at + owner.size() + 2));
}

// The location an object gives. An object without any property, as Tiled draws a new
// rectangle, is a cell without a location; one with some names every property missing or
// wrong in one refusal, so that a user mends them in one go.
LocationObject location_of(pugi::xml_node object, const TmxPlace& place, const std::string& owner,
                           DroppedProperties& dropped) {
    const auto properties = properties_of(object, place, owner);
    LocationObject location;
    if (properties.empty()) {
        location.bare = true;
        return location;
    }
    std::vector<std::string> missing;
    std::vector<std::string> wrong;
    pugi::xml_node first_wrong;
    // Reads one property with `read`, noting it as missing or wrong instead of refusing.
    const auto take = [&](std::string_view name, bool needed, const auto& read) {
        const auto found = properties.find(std::string(name));
        if (found == properties.end()) {
            if (needed) {
                missing.push_back(quoted(name));
            }
            return;
        }
        try {
            read(found->second);
        } catch (const std::runtime_error& e) {
            wrong.push_back(refusal_part(e, owner));
            first_wrong = first_wrong ? first_wrong : found->second;
        }
    };
    take(kIdProperty, true, [&](pugi::xml_node p) {
        location.cell.loc_id =
            static_cast<int32_t>(integer_property(p, INT32_MIN, INT32_MAX, place, owner));
    });
    take(kTileProperty, false, [&](pugi::xml_node p) {
        location.cell.land_tile =
            static_cast<int32_t>(integer_property(p, INT32_MIN, INT32_MAX, place, owner));
        location.has_tile = true;
    });
    take(kPassableProperty, true, [&](pugi::xml_node p) {
        location.cell.passable = static_cast<uint8_t>(integer_property(p, 0, 255, place, owner));
    });
    take(kReservedProperty, true, [&](pugi::xml_node p) {
        set_reserved_digits(location.cell, property_value(p, PropertyKind::text, place, owner), p,
                            place, owner + ": property \"reserved\"");
    });
    take(kDescriptionProperty, true, [&](pugi::xml_node p) {
        location.description =
            fitted_short_text(property_value(p, PropertyKind::text, place, owner), p, place,
                              owner + ": property \"description\"");
    });
    if (!missing.empty() || !wrong.empty()) {
        std::string message = owner;
        if (!missing.empty()) {
            message += " has no property ";
            for (std::size_t i = 0; i < missing.size(); ++i) {
                message += (i == 0 ? "" : i + 1 == missing.size() ? " or " : ", ") + missing[i];
            }
        }
        for (std::size_t i = 0; i < wrong.size(); ++i) {
            message += (i == 0 && missing.empty() ? ": " : "; ") + wrong[i];
        }
        place.fail(missing.empty() ? first_wrong : object, message);
    }
    for (const auto& [name, property] : properties) {
        if (name != kIdProperty && name != kTileProperty && name != kPassableProperty &&
            name != kReservedProperty && name != kDescriptionProperty) {
            dropped.add(name, owner);
        }
    }
    return location;
}

// The cell that an object covers exactly, or nothing. Its column and row lie within a grid's
// width of the 100 x 100 grid, where a resize with an offset in Tiled can move an object; the
// caller tells the cells of the grid from those beyond it.
std::optional<Cell> object_cell(pugi::xml_node object) {
    const auto number = [&](const char* name) {
        return real_number(object.attribute(name).value());
    };
    const auto x = number("x");
    const auto y = number("y");
    const auto width = number("width");
    const auto height = number("height");
    if (!x || !y || width != kCellPixels || height != kCellPixels) {
        return std::nullopt;
    }
    const double col = *x / kCellPixels + 1;
    const double row = *y / kCellPixels + 1;
    // The range first: only a value inside it (never NaN) may be converted to int.
    if (!(col >= 1 - kGridSize && col <= 2 * kGridSize && row >= 1 - kGridSize &&
          row <= 2 * kGridSize) ||
        col != static_cast<int>(col) || row != static_cast<int>(row)) {
        return std::nullopt;
    }
    return Cell{static_cast<int>(col), static_cast<int>(row)};
}

// What makes an object other than a plain rectangle, or nothing for a plain one.
std::optional<std::string> shape_problem(pugi::xml_node object) {
    for (const pugi::xml_node child : object.children()) {
        const std::string_view kind = child.name();
        if (child.type() == pugi::node_element && kind != "properties") {
            // An ellipse, point, polygon, polyline or text.
            return std::string(kind == "ellipse" ? "is an ellipse" : "is a " + std::string(kind)) +
                   ", not a rectangle";
        }
    }
    if (object.attribute("gid")) {
        return std::string("is a tile object, not a rectangle");
    }
    if (object.attribute("template")) {
        return std::string("comes from a template, which is not read");
    }
    const std::string_view rotation = object.attribute("rotation").value();
    if (!rotation.empty() && real_number(rotation) != 0.0) {
        return "is rotated (by " + std::string(rotation) +
               " degrees); a cell's rectangle must not be";
    }
    return std::nullopt;
}

// ---- the objects on the cells ----

// The ID of `object`, or 0 where it has none that is a whole number.
int64_t object_id(pugi::xml_node object) {
    return whole_number(object.attribute("id").value(), 0, INT32_MAX).value_or(0);
}

// The object that each cell of the grid takes, and the objects that no cell takes.
struct PlacedObjects {
    std::vector<pugi::xml_node> node_at = std::vector<pugi::xml_node>(kCellCount);
    std::vector<Cell> beyond;  // objects on cells beyond the 100 x 100 grid
    std::vector<Cell> covered; // cells with two objects, as Paste in Place leaves them
};

// Each object of `group` on its cell, after its shape and place are checked; the cell of each
// ID the export gives goes into `objects`, whether on the grid or beyond it.
PlacedObjects place_objects(pugi::xml_node group, LocationObjects& objects, TmxPlace& place) {
    PlacedObjects placed;
    for (const pugi::xml_node object : group.children("object")) {
        const std::string owner = "object " + quoted(object.attribute("id").value());
        if (const std::optional<std::string> problem = shape_problem(object)) {
            place.fail(object, owner + " " + *problem);
        }
        const std::optional<Cell> at = object_cell(object);
        if (!at) {
            place.fail(object, owner + " is no 52 x 52 rectangle on a cell of the 100 x 100 grid");
        }
        if (const int64_t id = object_id(object); id >= 1 && id <= kCellCount) {
            objects.present[id] = true;
            objects.cell_of_id[id] = *at;
        }
        if (!kWholeGrid.contains(*at)) {
            placed.beyond.push_back(*at); // a resize with an offset moved it off the grid
            continue;
        }
        // Of two objects on one cell, the one added last, with the higher ID, is the cell's:
        // what a paste put over the cell's own. A rectangle without properties drawn over an
        // object adds nothing to it, so one with properties wins over it.
        pugi::xml_node& holder = placed.node_at[cell_index(at->col, at->row)];
        if (holder) {
            placed.covered.push_back(*at);
            const auto rank = [&](pugi::xml_node o) {
                return std::pair(!o.child("properties").children("property").empty(), object_id(o));
            };
            if (rank(object) < rank(holder)) {
                continue;
            }
        }
        holder = object;
    }
    return placed;
}

// The warnings for the cells with more than one object, the objects beyond the grid and the
// `named` ones.
void warn_placed(PlacedObjects& placed, const std::vector<Cell>& named, TmxPlace& place) {
    std::vector<Cell>& covered = placed.covered;
    const std::vector<Cell>& beyond = placed.beyond;
    if (!covered.empty()) {
        std::sort(covered.begin(), covered.end(),
                  [](Cell a, Cell b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
        covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
        place.warn(counted(covered.size(), "cell has", "cells have") +
                   " more than one object; of those with properties the one added last (the "
                   "highest object ID) is taken, the others dropped: " +
                   cell_list(covered));
    }
    if (!beyond.empty()) {
        place.warn(counted(beyond.size(), "object lies", "objects lie") +
                   " beyond the 100 x 100 cells a .map holds and " +
                   (beyond.size() == 1 ? "is" : "are") + " dropped: " + cell_list(beyond));
    }
    if (!named.empty()) {
        const bool one = named.size() == 1;
        place.warn(
            std::string(one ? "the name or class of 1 object is" : "the names or classes of ") +
            (one ? "" : std::to_string(named.size()) + " objects are") +
            " dropped, as a .map cannot hold them: " + cell_list(named));
    }
}

// ---- what the export wrote ----

// The layer's property "exported" (tmx_format.h): the used area when exported and, for each
// of its cells, whether it held a location ID or a description.
struct ExportedCells {
    int width = 0;
    int height = 0;
    std::string digits;

    // The cell that the export gave the object ID `id`, counted from 1 row by row.
    Cell cell_of(int64_t id) const {
        return {static_cast<int>((id - 1) % width) + 1, static_cast<int>((id - 1) / width) + 1};
    }
    // The object ID the export gave the cell `at`, or 0 for a cell beyond the exported area.
    int64_t id_of(Cell at) const {
        return CellRect{1, 1, width, height}.contains(at)
                   ? static_cast<int64_t>(at.row - 1) * width + at.col
                   : 0;
    }
};

constexpr std::size_t kMaxExportedBytes = 16u << 10; // "100 100 " and 10,000 digits

std::optional<ExportedCells> read_exported(pugi::xml_node locations, TmxPlace& place) {
    const auto properties = properties_of(locations, place, layer_text(locations));
    const auto found = properties.find(std::string(kExportedProperty));
    if (found == properties.end()) {
        return std::nullopt; // a map made in Tiled, or exported before the property was written
    }
    const pugi::xml_attribute value = found->second.attribute("value");
    const std::string_view text = value.value();
    ExportedCells exported;
    const std::size_t first = text.find(' ');
    const std::size_t second = first == text.npos ? text.npos : text.find(' ', first + 1);
    if (second != text.npos && text.size() <= kMaxExportedBytes) {
        const auto width = whole_number(text.substr(0, first), kMinMapSize, kGridSize);
        const auto height =
            whole_number(text.substr(first + 1, second - first - 1), kMinMapSize, kGridSize);
        exported.digits = std::string(text.substr(second + 1));
        if (width && height &&
            exported.digits.size() == static_cast<std::size_t>(*width * *height) &&
            exported.digits.find_first_not_of("0123") == std::string::npos) {
            exported.width = static_cast<int>(*width);
            exported.height = static_cast<int>(*height);
            return exported;
        }
    }
    place.warn("the property \"exported\" of " + layer_text(locations) +
               " is not as the export wrote it, so what Tiled removed cannot be told");
    return std::nullopt;
}

// How far a resize with an offset moved the exported objects: the shift that most of those
// still there share, (0, 0) where none is.
Cell resize_shift(const ExportedCells& exported, const LocationObjects& objects) {
    std::map<Cell, int> shifts;
    for (int64_t id = 1; id <= static_cast<int64_t>(exported.digits.size()); ++id) {
        if (objects.present[id]) {
            const Cell from = exported.cell_of(id);
            const Cell to = objects.cell_of_id[id];
            ++shifts[{to.col - from.col, to.row - from.row}];
        }
    }
    const auto most =
        std::max_element(shifts.begin(), shifts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == shifts.end() ? Cell{} : most->first;
}

// The exported cells whose objects are gone and would lie beyond the map's new size, as
// Tiled's Resize Map with "Remove objects outside of the map" removes them: what they held
// is lost with them. An object gone from inside the map was deleted, and its cell is warned
// about as a cell without an object.
void warn_removed(const ExportedCells& exported, const LocationObjects& objects, MapShape shape,
                  const std::vector<bool>& given, Cell shift, TmxPlace& place) {
    std::vector<Cell> lost;
    std::size_t ids = 0;
    std::size_t descriptions = 0;
    for (int64_t id = 1; id <= static_cast<int64_t>(exported.digits.size()); ++id) {
        const int bits = exported.digits[id - 1] - '0';
        const Cell at = exported.cell_of(id);
        const Cell now{at.col + shift.col, at.row + shift.row};
        const bool on_grid = kWholeGrid.contains(now);
        const int index = on_grid ? cell_index(now.col, now.row) : 0;
        if (objects.present[id] ||
            (on_grid && (shape.inside(now) || objects.found[index] || given[index]))) {
            continue;
        }
        lost.push_back(at);
        ids += (bits & kExportedIdBit) != 0;
        descriptions += (bits & kExportedDescriptionBit) != 0;
    }
    if (!lost.empty()) {
        const bool moved = shift.col != 0 || shift.row != 0;
        place.warn(counted(lost.size(), "cell", "cells") + " beyond the map's new size lost " +
                   (lost.size() == 1 ? "its object" : "their objects") +
                   " (Resize Map with \"Remove objects outside of the map\" removes them), and " +
                   "with them " + counted(ids, "location ID", "location IDs") + " and " +
                   counted(descriptions, "description", "descriptions") +
                   (moved ? ", at the places they had when exported: " : ": ") + cell_list(lost));
    }
}

// As "zmap copy" warns: every location ID that a cell with a new object (one the export did not
// give that cell, nor a resize's `shift` brought there: pasted, drawn or moved) shares with
// another cell of the used area, with all the cells that hold it. Without what the export
// wrote, every object is new.
void warn_duplicate_ids(const MapDocument& map, const LocationObjects& objects,
                        const std::optional<ExportedCells>& exported, Cell shift, TmxPlace& place) {
    std::map<int32_t, std::vector<Cell>> holders;
    std::set<int32_t> touched;
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            const int32_t id = cell(map, col, row).loc_id;
            if (id < 1) {
                continue;
            }
            holders[id].push_back({col, row});
            const int index = cell_index(col, row);
            if (objects.found[index] &&
                (!exported ||
                 objects.id_at[index] != exported->id_of({col - shift.col, row - shift.row}))) {
                touched.insert(id);
            }
        }
    }
    for (const int32_t id : touched) {
        const std::vector<Cell>& cells = holders[id];
        if (cells.size() >= 2) {
            std::string list;
            for (const Cell at : cells) {
                list += (list.empty() ? "" : ", ") + cell_place(at);
            }
            place.warn("ID " + std::to_string(id) + " is now held by " + list);
        }
    }
}

} // namespace

LocationObjects read_location_objects(pugi::xml_node group, TmxPlace& place,
                                      DroppedProperties& dropped) {
    for (const pugi::xml_node property : group.child("properties").children("property")) {
        if (property.attribute("name").value() != kExportedProperty) {
            dropped.add(property.attribute("name").value(), layer_text(group));
        }
    }
    LocationObjects objects;
    PlacedObjects placed = place_objects(group, objects, place);
    std::vector<Cell> named; // objects given a name or class (type before Tiled 1.9)
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            const int index = cell_index(col, row);
            const pugi::xml_node object = placed.node_at[index];
            if (!object) {
                continue;
            }
            const Cell at{col, row};
            const std::string owner = "object " + quoted(object.attribute("id").value());
            objects.at[index] =
                location_of(object, place, owner + " of cell " + cell_place(at), dropped);
            objects.found[index] = true;
            objects.id_at[index] = object_id(object);
            for (const char* label : {"name", "class", "type"}) {
                if (*object.attribute(label).value() != '\0') {
                    named.push_back(at);
                    break;
                }
            }
        }
    }
    warn_placed(placed, named, place);
    return objects;
}

void warn_changed_objects(pugi::xml_node locations, const LocationObjects& objects, MapShape shape,
                          const std::vector<bool>& given, const MapDocument& map, TmxPlace& place) {
    const std::optional<ExportedCells> exported =
        locations ? read_exported(locations, place) : std::nullopt;
    const Cell shift = exported ? resize_shift(*exported, objects) : Cell{};
    if (exported) {
        warn_removed(*exported, objects, shape, given, shift, place);
    }
    warn_duplicate_ids(map, objects, exported, shift, place);
}
