#pragma once
// The SQL location script: one INSERT into `zandrel_locations` per cell with an ID of at
// least 1, each with the IDs of its eight neighbours.

#include "model/document.h"

#include <array>
#include <cstdint>
#include <string>

// The IDs the line of cell (col, row) gives its neighbours: above left, above, above right,
// left, right, below left, below, below right. A neighbour outside the used area or with an ID
// below 1 counts as 0.
std::array<int32_t, 8> neighbour_ids(const MapDocument& map, int col, int row);

// The script's exact bytes (empty when no cell qualifies). One line per cell with an ID of at
// least 1, ending in CR LF, in the order of four passes over the used area: rows 1 to H - 1
// without their end columns, row H without its end columns, column 1, column W.
std::string sql_script(const MapDocument& map);

// The script's file name: the map name converted to UTF-8, then ".txt". Throws
// std::runtime_error for a name holding '/', '\\', ':' or a NUL byte.
std::string sql_file_name(const MapDocument& map);

// Writes the script to `path` through a temporary file renamed over it. Throws
// std::runtime_error with the system's reason on failure; the old file is then untouched.
void write_sql_script(const MapDocument& map, const std::string& path);

// The editor's export command: the script as sql_file_name(map) in the current directory.
void export_sql_script(const MapDocument& map);
