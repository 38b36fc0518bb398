/*
 * Turns the property elements of a TMX map into document data. A value passes through
 * property_value, which checks type and size, before it is parsed as a number, a text or reserved
 * digits. properties_of builds the table by name that read_outside_properties and read_map_name
 * walk; the first takes the "outside" names, the second the map's name, and whatever is left goes
 * to DroppedProperties. A wrong value ends in TmxPlace::fail, and code after such a call counts on
 * not being reached. Losses that need not stop the import become warnings.
 */
#include "tmx/tmx_properties.h"

#include "model/text_forms.h"
#include "tmx/tmx_format.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// A value that a .map keeps is at most 4 UTF-8 bytes ("\xNN") for each of 32 bytes, or a few
// numbers.
constexpr std::size_t kMaxValueBytes = 4096;

// Column and row of an "outside CCC,RRR" name.
std::optional<Cell> outside_cell(std::string_view name) {
    // The name must already be known to begin with the prefix: removing more characters than a
    // view holds is undefined. read_outside_properties checks this before it calls.
    name.remove_prefix(kOutsidePrefix.size());
    if (name.size() != 7 || name[3] != ',') {
        return std::nullopt;
    }
    // After the prefix, "050,051" gives column 50 and row 51. A column or row of 000 is below the
    // range and yields no cell, just as a malformed name does; the caller tells the two apart for
    // its message.
    const auto col = whole_number(name.substr(0, 3), 1, kGridSize);
    const auto row = whole_number(name.substr(4, 3), 1, kGridSize);
    if (!col || !row) {
        return std::nullopt;
    }
    return Cell{static_cast<int>(*col), static_cast<int>(*row)};
}

// Splits the value at blanks into four fields and takes all that follows as the description, so "7
// 12 1", 30 hex digits and "Old mill" give location 7, tile 12, passable 1 and a description that
// keeps its own blank.
void read_outside_cell(MapDocument& map, Cell at, pugi::xml_node property, const TmxPlace& place,
                       const std::string& owner) {
    // The views below point into this string, so it has to live until the description is read.
    const std::string value_text = property_value(property, PropertyKind::text, place, owner);
    const std::string_view value = value_text;
    // ID TILE PASSABLE RESERVED DESCRIPTION
    // An empty description may have lost the blank before it.
    std::string_view fields[4];
    std::size_t pos = 0;
    for (std::string_view& field : fields) {
        const bool last = &field == &fields[3];
        // Only the fourth field may end at the end of the value; for the first three a missing
        // blank stays npos and is refused. In "7 12 1 AB" the fields end at 1, 4, 6 and 9, where 9
        // is the size.
        const std::size_t blank = std::min(value.find(' ', pos), last ? value.size() : value.npos);
        if (blank == value.npos) {
            place.fail(property, owner + " is not \"ID TILE PASSABLE RESERVED DESCRIPTION\"");
        }
        field = value.substr(pos, blank - pos);
        // When the fourth field ends the value, blank + 1 lies past the end, and substr would
        // throw there. Clamped to the size, it gives an empty description instead.
        pos = std::min(blank + 1, value.size());
    }
    // The limits are those of the target fields, which is why the narrowing casts below lose
    // nothing.
    const auto id = whole_number(fields[0], INT32_MIN, INT32_MAX);
    const auto tile = whole_number(fields[1], INT32_MIN, INT32_MAX);
    const auto passable = whole_number(fields[2], 0, 255);
    if (!id || !tile || !passable) {
        place.fail(property, owner + ": ID and TILE must be 32-bit whole numbers, PASSABLE one "
                                     "in 0..255");
    }
    TMap& target = cell(map, at.col, at.row);
    target.loc_id = static_cast<int32_t>(*id);
    target.land_tile = static_cast<int32_t>(*tile);
    target.passable = static_cast<uint8_t>(*passable);
    set_reserved_digits(target, fields[3], property, place, owner + ": RESERVED");
    desc(map, at.col, at.row) =
        fitted_short_text(value.substr(pos), property, place, owner + ": DESCRIPTION");
}

// The map's name when it has no property "name": the file's base name where that is a valid
// map name, else the editor's "Untitled".
ShortText name_of_file(TmxPlace& place) {
    // Only the folder and the last extension go: "maps/town.v2.tmx" gives "town.v2".
    const std::string stem = std::filesystem::path(place.name()).stem().string();
    // A refusal here is no error, unlike in fitted_short_text: a file name that does not fit, or
    // gives no bytes, leads to "Untitled". Nor is tmx_unescaped_bytes passed, since this text is
    // no property value.
    const TextFit fit = fit_map_text("the file's base name", stem);
    const bool fits = fit.refusal.empty() && !fit.bytes.empty();
    ShortText name;
    name.assign(fits ? fit.bytes : "Untitled");
    // The message quotes the stem as it was read, not fit.bytes, which are in the encoding of the
    // map.
    place.warn("the map has no property \"name\"; it is named " +
               quoted(fits ? std::string_view(stem) : "Untitled") +
               (fits ? " after the file" : ""));
    return name;
}

} // namespace

// A node without properties gives an empty table. The table is sorted by name, which sets the
// order in which its users report cells and dropped names. Its nodes are handles into the XML
// document, which must outlive them.
std::map<std::string, pugi::xml_node> properties_of(pugi::xml_node node, const TmxPlace& place,
                                                    const std::string& owner) {
    std::map<std::string, pugi::xml_node> found;
    for (const pugi::xml_node property : node.child("properties").children("property")) {
        // emplace leaves the first entry in place and reports the clash, so the error points at
        // the second one. Properties without a name share the empty key, and two of them clash as
        // well.
        if (!found.emplace(property.attribute("name").value(), property).second) {
            place.fail(property, owner + ": property " +
                                     quoted(property.attribute("name").value()) + " given twice");
        }
    }
    return found;
}

// The list stops growing at kListedCells while the count goes on, so warn can give the full number
// and tell from the difference that names were left out.
void DroppedProperties::add(std::string_view property, const std::string& owner) {
    if (m_names.size() < kListedCells) {
        m_names.push_back(quoted(property) + " of " + owner);
    }
    ++m_count;
}

void DroppedProperties::add_all(pugi::xml_node node, const std::string& owner) {
    for (const pugi::xml_node property : node.child("properties").children("property")) {
        add(property.attribute("name").value(), owner);
    }
}

void DroppedProperties::warn(TmxPlace& place) const {
    if (m_count == 0) {
        return;
    }
    std::string names;
    for (const std::string& name : m_names) {
        names += (names.empty() ? "" : ", ") + name;
    }
    place.warn(counted(m_count, "property", "properties") + " the .map cannot hold " +
               (m_count == 1 ? "is" : "are") + " dropped: " + names +
               (m_count > m_names.size() ? ", ..." : ""));
}

std::string property_value(pugi::xml_node property, PropertyKind kind, const TmxPlace& place,
                           const std::string& owner) {
    const std::string what = owner + ": property " + quoted(property.attribute("name").value());
    const std::string_view type = property.attribute("type").value();
    // Tiled leaves out the type of a string property, so a missing type counts as "string"; an
    // integer must say "int".
    const bool fits =
        kind == PropertyKind::integer ? type == "int" : (type.empty() || type == "string");
    if (!fits) {
        place.fail(property, what + " is of type " + quoted(type.empty() ? "string" : type) +
                                 ", not " + (kind == PropertyKind::integer ? "int" : "string"));
    }
    const pugi::xml_attribute value = property.attribute("value");
    // The test is whether the attribute exists, not whether it has text: an empty value attribute
    // is an empty value, and the element's text is not looked at.
    const std::size_t size =
        value ? std::string_view(value.value()).size() : element_text_size(property);
    // The size is checked before the value is copied into a string; exactly kMaxValueBytes still
    // passes.
    if (size > kMaxValueBytes) {
        place.fail(property,
                   what + " is " + std::to_string(size) + " bytes long, more than a .map can hold");
    }
    return value ? std::string(value.value()) : element_text(property);
}

// Callers may narrow the result without a check of their own as long as min and max fit their
// type.
int64_t integer_property(pugi::xml_node property, int64_t min, int64_t max, const TmxPlace& place,
                         const std::string& owner) {
    const std::string value_text = property_value(property, PropertyKind::integer, place, owner);
    const std::string_view text = value_text;
    const std::optional<int64_t> value = whole_number(text, min, max);
    if (!value) {
        place.fail(property, owner + ": property " + quoted(property.attribute("name").value()) +
                                 " is " + quoted(text) + ", not a whole number in " +
                                 std::to_string(min) + ".." + std::to_string(max));
    }
    return *value;
}

ShortText fitted_short_text(std::string_view value, pugi::xml_node at, const TmxPlace& place,
                            const std::string& what) {
    const TextFit fit = fit_map_text(what, value, &tmx_unescaped_bytes);
    if (!fit.refusal.empty()) {
        // fit_map_text was given `what`, so its refusal is passed on as the whole message.
        place.fail(at, fit.refusal);
    }
    ShortText text;
    text.assign(fit.bytes);
    return text;
}

void set_reserved_digits(TMap& cell, std::string_view hex, pugi::xml_node at, const TmxPlace& place,
                         const std::string& what) {
    // Two digits make a byte, so 30 digits fill 15 reserved bytes.
    if (!set_reserved_hex(cell, hex)) {
        place.fail(at, what + " is " + quoted(hex) + ", not 30 hex digits");
    }
}

void OutsideCells::warn(TmxPlace& place) const {
    if (!under_objects.empty()) {
        const bool one = under_objects.size() == 1;
        place.warn(counted(under_objects.size(), "property", "properties") + " \"outside C,R\" " +
                   (one ? "is dropped: an object lies on its cell: "
                        : "are dropped: objects lie on their cells: ") +
                   cell_list(under_objects));
    }
}

// `covered` is indexed by cell_index and needs an entry for each cell of the grid. A bad name is
// refused even where an object would win, but the value of a covered cell is not read, so a
// mistake in it does not stop the import.
OutsideCells read_outside_properties(MapDocument& map,
                                     const std::map<std::string, pugi::xml_node>& properties,
                                     const std::vector<bool>& covered, const TmxPlace& place) {
    OutsideCells cells;
    for (const auto& [key, property] : properties) {
        if (!key.starts_with(kOutsidePrefix)) {
            continue;
        }
        const std::string owner = "property " + quoted(std::string_view(key));
        const auto at = outside_cell(key);
        if (!at) {
            // Column and row in three digits each, as the export writes them, keep the list
            // that Tiled sorts by name in the cells' order.
            const std::string_view cell_part = std::string_view(key).substr(kOutsidePrefix.size());
            // Tells the two errors apart: "outside 000,001" has the right form but names no cell,
            // while "outside 5,5" has the wrong form.
            const bool form = cell_part.size() == 7 && cell_part[3] == ',' &&
                              cell_part.find_first_not_of("0123456789,") == cell_part.npos;
            place.fail(property, owner + (form ? " names no cell of the 100 x 100 grid"
                                               : " is not of the form \"outside CCC,RRR\", "
                                                 "three digits each, as \"outside 050,050\""));
        }
        const int index = cell_index(at->col, at->row);
        if (covered[index]) {
            cells.under_objects.push_back(*at);
        } else {
            read_outside_cell(map, *at, property, place, owner);
            // Marked only once the cell has been read, so `given` stands for cells really written
            // into the map.
            cells.given[index] = true;
        }
    }
    return cells;
}

void read_map_name(MapDocument& map, const std::map<std::string, pugi::xml_node>& properties,
                   TmxPlace& place, DroppedProperties& dropped) {
    // A name given as a property must fit or the import fails; the fallback to the file's name is
    // only for a map without the property.
    if (const auto name = properties.find(std::string(kNameProperty)); name != properties.end()) {
        map.map_name =
            fitted_short_text(property_value(name->second, PropertyKind::text, place, "the map"),
                              name->second, place, "the map's property \"name\"");
    } else {
        map.map_name = name_of_file(place);
    }
    for (const auto& [key, property] : properties) {
        // The "outside" names are left to read_outside_properties, so they must not be reported as
        // dropped here.
        if (!key.starts_with(kOutsidePrefix) && key != kNameProperty) {
            dropped.add(key, "the map");
        }
    }
}
