#pragma once
// The data of a TMX tile layer: its gids from CSV, from base64 (uncompressed or packed with
// zlib, gzip or Zstandard) or from XML <tile> elements: every form Tiled writes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The gids of a layer's data `text` of the given `encoding` and `compression` attributes
// ("" where absent; encoding "csv" or "base64"), exactly `expected` of them, none unpacked
// beyond that. Throws std::invalid_argument with the reason: another form, damaged data, a word
// that is no gid, too many or too few gids.
std::vector<uint32_t> tile_layer_gids(std::string_view encoding, std::string_view compression,
                                      std::string_view text, std::size_t expected);

// The gids of a layer stored as XML <tile> elements, from their gid attributes ("" where one
// has none: an empty cell); throws as tile_layer_gids does.
std::vector<uint32_t> xml_tile_gids(const std::vector<std::string_view>& words,
                                    std::size_t expected);
