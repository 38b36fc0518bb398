#pragma once
// The editor's own map file: the whole document in a fixed layout of 650,041 bytes.
//
// No signature, version or checksum. Integers are little-endian, signed ones two's complement;
// texts are Windows-1251 bytes. Both grids hold all 100 x 100 cells, the ones outside the used
// area included, column-major: cell (c, r), counted from 1, is entry (c - 1) * 100 + (r - 1).
//
//   offset    size     contents
//   0         33       map_name, a text field
//   33        4        map_width, int32 (10..100)
//   37        4        map_height, int32 (10..100)
//   41        320,000  map_cells: 10,000 cell records of 32 bytes
//   320,041   330,000  map_desc: 10,000 text fields of 33 bytes
//
// Cell record (32 bytes), the stored TMap:
//   0    4   loc_id, int32
//   4    4   land_tile, int32
//   8    1   passable, uint8 (1 passable, 0 not)
//   9    7   reserved: kept with the cell (reserved_after_passable) and written back
//   16   8   the two text slots: written as zeros, ignored when read
//   24   8   reserved: kept with the cell (reserved_tail) and written back
//
// Text field (33 bytes):
//   0    1   length n, 0..32
//   1    n   the characters
//   1+n  32-n written as zeros, ignored when read
//
// A reader takes the first 650,041 bytes and ignores the rest. A size outside 10..100 or a
// length above 32 makes the whole file invalid.

#include "model/document.h"

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kMapFileSize = 650041;

// The file's bytes for `map`: always kMapFileSize bytes.
std::string encode_map_file(const MapDocument& map);

// Checks `bytes` whole and only then replaces `map`; `path` names the file in messages.
// Throws std::runtime_error: "Stream read error" when shorter than kMapFileSize, or a message
// naming the path and the bad field for an out-of-range size or text length. Bytes beyond
// kMapFileSize are ignored.
void decode_map_file(std::string_view bytes, const std::string& path, MapDocument& map);

// Writes through a temporary file beside the target renamed over it; on failure the old file
// is untouched. Throws std::runtime_error ("Cannot create file "PATH". REASON" or
// "Stream write error").
void save_map_file(const MapDocument& map, const std::string& path);

// Replaces `map` with the file's contents, or throws std::runtime_error ("Cannot open file
// "PATH". REASON", "Stream read error", an invalid-field message) and leaves `map` as it was.
void load_map_file(MapDocument& map, const std::string& path);
