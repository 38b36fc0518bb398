#pragma once
// Terrain templates, the template commands of the "Map" menu and the new-map operation.

#include "model/document.h"
#include "model/map_ops.h"

#include <string_view>

enum class Terrain { Sea, Desert, Herbage, Ice };

// Each lays its layout on the used area, computed from the size alone: tiles and passability
// of every cell are written and every description emptied. IDs, name, size and the cells outside
// the used area are left alone.
void create_map_sea(MapDocument& map);
void create_map_desert(MapDocument& map);
void create_map_grass(MapDocument& map); // herbage
void create_map_ice(MapDocument& map);
void create_map(MapDocument& map, Terrain terrain);

// A template command of the "Map" menu: the template, then full_desc. IDs are kept.
void template_command(MapDocument& map, Terrain terrain);

// The new-map operation for a size already checked (10..100): name (first 32 bytes), size,
// desert template, default descriptions, numbering from `start_text`. The caller sets the
// scroll ranges afterwards. A bad start text throws the conversion error after the first four
// steps have taken effect.
void new_map(MapDocument& map, std::string_view name, int32_t width, int32_t height,
             std::string_view start_text);

inline constexpr std::string_view kNoWidthRefusal = "Error! Вы не ввели ширину карты!";
inline constexpr std::string_view kWidthTooSmall = "Error! Map's width must be more than 9!";
inline constexpr std::string_view kWidthTooLarge = "Error! Map's width must be less than 101!";
inline constexpr std::string_view kNoHeightRefusal = "Error! Вы не ввели высоту карты!";
inline constexpr std::string_view kHeightTooSmall = "Error! Map's height must be more than 9!";
inline constexpr std::string_view kHeightTooLarge = "Error! Map's height must be less than 101!";

// The new-map dialog's "Create": takes the name first, then checks the width and height texts
// in order (refusal texts above, UTF-8), then runs new_map. Throws the conversion error for a
// size or start text that is no whole number; the name has been taken by then.
Refusal create_new_map(MapDocument& map, std::string_view name, std::string_view width_text,
                       std::string_view height_text, std::string_view start_text);
