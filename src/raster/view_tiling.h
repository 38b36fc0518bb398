#pragma once
// How the whole map is pieced together from 10 x 10 views, each exactly what the editor shows
// at one scroll position.

#include <cstdint>
#include <vector>

// One view along one axis: the scroll position it is composed at; the picture takes `count`
// cells from it, starting with the first cell the view shows (0-based: `scroll`).
struct ViewBand {
    int scroll = 0;
    int count = 0;
    bool operator==(const ViewBand&) const = default;
};

// Scroll positions 0, 10, 20, ... with the last clamped to size - 10; each band takes the cells
// up to the next position, the last one its ten. The bands cover 0..size-1 once each, so the
// views can be copied in any order. `size` is 10..100.
std::vector<ViewBand> view_bands(int32_t size);
