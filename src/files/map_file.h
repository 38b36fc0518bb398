#pragma once
// The editor's own map file: the whole document in a fixed layout of 650,041 bytes.
// (The layout table goes here, next to the code that reads and writes it.)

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
