#pragma once
// The SQL location script: one INSERT into `zandrel_locations` per cell with an ID of at
// least 1, each with the IDs of its eight neighbours.

#include "model/document.h"

#include <string>

// The script's exact bytes (empty when no cell qualifies).
std::string sql_script(const MapDocument& map);

// The script's file name: the map name converted to UTF-8, then ".txt". Throws
// std::runtime_error for a name holding '/', '\\', ':' or a NUL byte.
std::string sql_file_name(const MapDocument& map);

// Writes the script to `path` through a temporary file renamed over it. Throws
// std::runtime_error with the system's reason on failure; the old file is then untouched.
void write_sql_script(const MapDocument& map, const std::string& path);

// The editor's export command: the script as sql_file_name(map) in the current directory.
void export_sql_script(const MapDocument& map);
