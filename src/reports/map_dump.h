#pragma once
// "zmap dump": the whole map as stable, line-oriented text, so that version control can show
// what changed between two versions of a map file.
//
//   name "North"
//   width 40
//   height 30
//   cells: column row tile passable id reserved description
//   1 1 49 0 0 00000000000000.0000000000000000 ""
//   ...                                       (every cell of the used area, in row order)
//   outside the used area:
//   41 1 2 1 0 00000000000000.0000000000000000 "Wilderness"
//   ...                                       (only cells holding anything, in row order)
//
// `reserved` is the record's 7 bytes after the passable byte and its 8 last bytes, in hex; the
// description is quoted_text. The same map always gives the same text, and two maps that differ
// in anything the file keeps give different texts.

#include "model/document.h"

#include <string>

std::string map_dump(const MapDocument& map);

// One cell as a dump line without its end of line: "COL ROW TILE PASSABLE ID RESERVED DESC".
std::string dump_cell_line(const MapDocument& map, int col, int row);

// The reserved bytes of a cell record: 14 hex digits, a dot, 16 hex digits.
std::string dotted_reserved_hex(const TMap& cell);
