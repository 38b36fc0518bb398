#pragma once
// The properties of a TMX map, for the files of the reader (tmx_import.h): a property's value
// of the kind we wrote, the texts and reserved bytes it gives, those that a .map has no place
// for, and the map's own: its name and the cells "outside CCC,RRR" kept beyond its area.

#include "model/cell_place.h"
#include "model/document.h"
#include "tmx/tmx_xml.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class PropertyKind { integer, text };

// The properties of `node` by name; a name given twice is refused.
std::map<std::string, pugi::xml_node> properties_of(pugi::xml_node node, const TmxPlace& place,
                                                    const std::string& owner);

// The properties found that a .map has no place for, for one warning.
class DroppedProperties {
public:
    // The property `property` of `owner` ("layer "land"", "the map", ...).
    void add(std::string_view property, const std::string& owner);
    // Every property of `node`.
    void add_all(pugi::xml_node node, const std::string& owner);
    // The one warning, naming the first few; none where nothing was dropped.
    void warn(TmxPlace& place) const;

private:
    std::vector<std::string> m_names;
    std::size_t m_count = 0;
};

// The value of a property of the kind we wrote: from its value attribute, or its text where
// Tiled writes a value of several lines.
std::string property_value(pugi::xml_node property, PropertyKind kind, const TmxPlace& place,
                           const std::string& owner);

// The value of an "int" property, a whole number within [min, max]; refused for any other.
int64_t integer_property(pugi::xml_node property, int64_t min, int64_t max, const TmxPlace& place,
                         const std::string& owner);

// A text of at most 32 bytes in Windows-1251, from a text value.
ShortText fitted_short_text(std::string_view value, pugi::xml_node at, const TmxPlace& place,
                            const std::string& what);

// Sets the reserved bytes of `cell` from the 30 hex digits of `hex`; refused at `at`, with
// `what` naming the value, for anything else.
void set_reserved_digits(TMap& cell, std::string_view hex, pugi::xml_node at, const TmxPlace& place,
                         const std::string& what);

// ---- the map's own properties ----

// The cells that the map properties "outside CCC,RRR" give, where no object lies: outside the
// used area, the cells it holds beyond the map; inside, the cells that growing the map in Tiled
// brought back inside, which have no object of their own.
struct OutsideCells {
    std::vector<bool> given = std::vector<bool>(kCellCount); // written into the map
    std::vector<Cell> under_objects;                         // dropped: the object wins

    // The warning for the properties dropped under objects; none where there are none.
    void warn(TmxPlace& place) const;
};

// Reads into `map` the cells that the map properties "outside CCC,RRR" among `properties`
// give, except those where `covered` tells of an object, which wins; refused for a name that
// names no cell and a value that is not "ID TILE PASSABLE RESERVED DESCRIPTION".
OutsideCells read_outside_properties(MapDocument& map,
                                     const std::map<std::string, pugi::xml_node>& properties,
                                     const std::vector<bool>& covered, const TmxPlace& place);

// The map's name; its other properties, "outside" aside, are dropped.
void read_map_name(MapDocument& map, const std::map<std::string, pugi::xml_node>& properties,
                   TmxPlace& place, DroppedProperties& dropped);
