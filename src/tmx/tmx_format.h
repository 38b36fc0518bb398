#pragma once
// A map in Tiled's TMX format, the parts that the writer and the reader must agree on: layer
// and property names, the text escapes, the reserved bytes as hex and the form of a cell kept
// outside the used area.
//
//   <map orientation="orthogonal" width=W height=H tilewidth=52 tileheight=52 infinite=0>
//     properties: "name" (the map name), "outside CCC,RRR" (a cell outside the used area that
//                 holds anything: "ID TILE PASSABLE RESERVED DESCRIPTION")
//     <tileset firstgid=1 source=land.tsx>  an image collection, tile id = tile number
//     <layer "land">       CSV, gid = firstgid + tile where the tile has a picture, else 0
//     <objectgroup "locations">  property "exported" (see exported_property_value);
//                 one 52 x 52 rectangle per cell of the used area, row by row,
//                 object ids 1..W*H; properties "id" (int), "description" (string),
//                 "passable" (int 0..255), "reserved" (30 hex digits), and "tile" (int) only
//                 for a tile without a picture, which the layer cannot show
//   </map>
//
// Texts are the codec's UTF-8. The bytes 0x00..0x1F, 0x7F, 0x98 (control characters, which
// XML 1.0 forbids or normalises away, or discourages) and the backslash are written as "\xNN",
// so every value is one line that any XML tool keeps as it is.

#include "model/document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The tileset file that "zmap tmx export" writes beside the map: one per tile set, so that
// every map of a folder names the same file, and Tiled, which tells tilesets apart by their
// files, sees one tileset when a tile is copied from one map into another.
inline constexpr std::string_view kTilesetFileName = "land.tsx";

inline constexpr std::string_view kLandLayer = "land";
inline constexpr std::string_view kLocationsLayer = "locations";
inline constexpr std::string_view kNameProperty = "name";
inline constexpr std::string_view kOutsidePrefix = "outside ";

inline constexpr std::string_view kExportedProperty = "exported";

inline constexpr std::string_view kIdProperty = "id";
inline constexpr std::string_view kDescriptionProperty = "description";
inline constexpr std::string_view kPassableProperty = "passable";
inline constexpr std::string_view kTileProperty = "tile";
inline constexpr std::string_view kReservedProperty = "reserved";

// The 15 reserved bytes of a cell record: 7 after `passable`, then 8 at the tail.
inline constexpr std::size_t kReservedBytes = 15;
inline constexpr std::size_t kReservedDigits = 2 * kReservedBytes;

// Windows-1251 bytes as UTF-8 with the escapes above.
std::string tmx_text_value(std::string_view cp1251);

// The bytes of a text value: converted to Windows-1251, where every character must have a
// byte (else nothing, with the first that has none in `unmapped`), and then "\xNN" (two hex
// digits, either case) turned back into its byte. A backslash that starts no such escape
// stands for itself, as a person typing one in Tiled means it.
std::optional<std::string> tmx_text_bytes(std::string_view utf8, char32_t& unmapped);
// The second step of tmx_text_bytes alone: Windows-1251 bytes with their "\xNN" escapes turned
// back into the bytes they stand for.
std::string tmx_unescaped_bytes(std::string_view bytes);

// The reserved bytes of `cell` as 30 lower-case hex digits.
std::string reserved_hex(const TMap& cell);
// Sets the reserved bytes of `cell` from exactly 30 hex digits of either case; false, leaving
// `cell` alone, for anything else.
bool set_reserved_hex(TMap& cell, std::string_view hex);

// What the export wrote, for the import to tell what Tiled removed: "W H DIGITS", the used
// area's size and one hex digit per cell of it, row by row as the object IDs 1..W*H run, bit
// 0 set for a location ID other than 0, bit 1 for a description. Tiled keeps a layer's
// properties whatever it does to the objects.
std::string exported_property_value(const MapDocument& map);
inline constexpr int kExportedIdBit = 1;
inline constexpr int kExportedDescriptionBit = 2;

// "outside CCC,RRR", three digits each, so Tiled's sorted list shows the cells in order.
std::string outside_property_name(int col, int row);
// "ID TILE PASSABLE RESERVED DESCRIPTION": decimal numbers, the reserved hex digits, then the
// description as a text value: everything after the fourth blank, so it may hold blanks or be
// empty.
std::string outside_property_value(const TMap& cell, const ShortText& description);
