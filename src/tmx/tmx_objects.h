#pragma once
// The object layer "locations" of a TMX map, for the files of the reader (tmx_import.h): the
// location each object gives its cell, the objects that lie beyond the grid or over another,
// and what their changes since the export tell, with the layer's property "exported".

#include "model/cell_place.h"
#include "model/document.h"
#include "tmx/tmx_layers.h"
#include "tmx/tmx_properties.h"
#include "tmx/tmx_xml.h"

#include <pugixml.hpp>

#include <cstdint>
#include <vector>

// What an object of "locations" gives its cell.
struct LocationObject {
    TMap cell;
    ShortText description;
    bool has_tile = false; // the object carries "tile": a tile without a picture
    bool bare = false;     // an object without properties: a cell without a location
};

// The objects of "locations" on the cells of the whole grid, column-major as the document
// holds them: a map shrunk in Tiled keeps those beyond its new size.
struct LocationObjects {
    std::vector<LocationObject> at = std::vector<LocationObject>(kCellCount);
    std::vector<bool> found = std::vector<bool>(kCellCount);
    std::vector<int64_t> id_at = std::vector<int64_t>(kCellCount); // the object ID of each
    // Which of the IDs 1..10000, those the export gives, an object of the layer has, and the
    // cell it lies on, on the grid or beyond it.
    std::vector<bool> present = std::vector<bool>(kCellCount + 1);
    std::vector<Cell> cell_of_id = std::vector<Cell>(kCellCount + 1);
};

// The objects of the layer `group` on the cells, of two on one cell the one with properties
// added last; the warnings for objects beyond the grid, over another or named, and the
// properties of the layer and of the objects that a .map cannot hold, into `dropped`. Refuses
// an object that is no plain 52 x 52 rectangle on a cell, and one whose properties are missing
// or wrong, all of them named at once.
LocationObjects read_location_objects(pugi::xml_node group, TmxPlace& place,
                                      DroppedProperties& dropped);

// The warnings that the objects' changes since the export call for, from the property
// "exported" of the layer `locations` (none where the map has no such layer): the cells whose
// objects Resize Map removed beyond the new size `shape`, unless the `given` "outside"
// properties still hold them, and every location ID of `map` that a new object shares with
// another cell.
void warn_changed_objects(pugi::xml_node locations, const LocationObjects& objects, MapShape shape,
                          const std::vector<bool>& given, const MapDocument& map, TmxPlace& place);
