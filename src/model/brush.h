#pragma once
// Brush editing: which cell the pointer is over, and what a press does to it.

#include "model/document.h"
#include "model/grid_geometry.h"

#include <optional>
#include <string>
#include <string_view>

enum class BrushMode { Land = 0, Passability = 1, Description = 2, IdTile = 3 };
enum class MouseButton { Left, Right, Middle };

struct BrushPress {
    BrushMode mode = BrushMode::Land;
    MouseButton button = MouseButton::Left;
    int x = 0; // press position in client pixels
    int y = 0;
    CursorCell cursor;
    int32_t brush_tile = 1;
    std::string_view name_tile; // the description box, Windows-1251 bytes
    std::string_view calc_id;   // the ID box
};

// A right press in the modes "Description" and "ID tile" picks a value up into a field.
struct BrushPickup {
    std::optional<std::string> name_tile; // Windows-1251 bytes for the description box
    std::optional<std::string> calc_id;   // decimal text for the ID box
};

// Applies one press to the cursor cell: at most one cell changes. A press outside the view
// (x or y above 519) or on a cursor cell outside the grid does nothing. Throws the conversion
// error, changing nothing, when the mode "ID tile" reads a calc_id that is no whole number.
BrushPickup apply_brush(MapDocument& map, const BrushPress& press);

// The group "Description" shows only for the description brush.
constexpr bool descr_visible(BrushMode mode) {
    return mode == BrushMode::Description;
}
