#pragma once
// The data of a TMX tile layer: its gids from CSV or from base64, uncompressed or packed with
// zlib or gzip, the forms Tiled writes besides Zstandard and XML elements.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The gids of a layer's data `text` of the given `encoding` and `compression` attributes
// ("" where absent), exactly `expected` of them, none inflated beyond that. Throws
// std::invalid_argument with the reason: another form, damaged data, a word that is no gid,
// too many or too few gids.
std::vector<uint32_t> tile_layer_gids(std::string_view encoding, std::string_view compression,
                                      std::string_view text, std::size_t expected);
