/*
 * Checks the picture options and turns them into pixel sizes. parse_picture_frame needs no map and
 * rejects malformed or conflicting values; area_geometry then applies the frame to an area in
 * cells, which is where a region can turn out to be too large. Sizes start at the full 52 pixels a
 * cell and are only ever reduced.
 */
#include "raster/picture_frame.h"

#include "model/grid_geometry.h"
#include "model/option_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Accepts a plain decimal that fills the whole text: "0.5" passes, while "0.5x", " 0.5" and "5e-1"
// do not. The locale has no influence.
std::optional<double> decimal_number(const std::string& text) {
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

int scaled_side(int side, double factor) {
    // Halves round away from zero. A side of 52 at 0.001 would round to 0 and is raised to 1.
    return std::max(1, static_cast<int>(std::lround(side * factor)));
}

} // namespace

PictureFrame parse_picture_frame(const std::optional<std::string>& region,
                                 const std::optional<std::string>& scale,
                                 const std::optional<std::string>& size) {
    if (scale && size) {
        throw std::invalid_argument("options '--scale' and '--size' cannot be used together");
    }
    PictureFrame frame;
    if (region) {
        frame.region = parse_region(*region);
    }
    if (scale) {
        const auto value = decimal_number(*scale);
        // Written as a negated range so that "nan", which from_chars accepts, is refused too.
        if (!value || !(*value > 0 && *value <= 1)) {
            refuse_option_value("--scale", *scale, "a number above 0 and at most 1");
        }
        frame.scale = *value;
    }
    if (size) {
        const auto value = whole_number(*size);
        // The upper limit keeps the cast to int below from changing the value.
        if (!value || *value < 1 || *value > std::numeric_limits<int>::max()) {
            refuse_option_value("--size", *size, "a whole number of pixels, at least 1");
        }
        frame.size = static_cast<int>(*value);
    }
    return frame;
}

PictureGeometry picture_geometry(const MapDocument& map, const PictureFrame& frame) {
    return area_geometry(map.map_width, map.map_height, frame);
}

PictureGeometry area_geometry(int width, int height, const PictureFrame& frame) {
    PictureGeometry geometry;
    geometry.cells = CellRect{1, 1, width, height};
    if (frame.region) {
        const CellRect& r = *frame.region;
        // Checking the far corner is enough here, given a region whose corners are in order and
        // start at 1 or later.
        if (r.last_col > width || r.last_row > height) {
            throw std::invalid_argument(
                "region " + std::to_string(r.first_col) + "," + std::to_string(r.first_row) + "," +
                std::to_string(r.last_col) + "," + std::to_string(r.last_row) +
                " lies outside the used area of " + std::to_string(width) + " x " +
                std::to_string(height) + " cells");
        }
        geometry.cells = r;
    }
    const CellRect& c = geometry.cells;
    geometry.source_width = c.cols() * kCellPixels;
    geometry.source_height = c.rows() * kCellPixels;
    geometry.width = geometry.source_width;
    geometry.height = geometry.source_height;
    if (frame.scale && *frame.scale < 1) {
        geometry.width = scaled_side(geometry.source_width, *frame.scale);
        geometry.height = scaled_side(geometry.source_height, *frame.scale);
    }
    const int longer = std::max(geometry.source_width, geometry.source_height);
    // A size at or above the longer side leaves the picture as it is. Otherwise the longer side
    // takes the value itself, free of rounding, and the other follows: 5200 x 2600 with size 1000
    // gives 1000 x 500. A square takes the value on both sides.
    if (frame.size && *frame.size < longer) {
        const double factor = static_cast<double>(*frame.size) / longer;
        geometry.width = geometry.source_width == longer
                             ? *frame.size
                             : scaled_side(geometry.source_width, factor);
        geometry.height = geometry.source_height == longer
                              ? *frame.size
                              : scaled_side(geometry.source_height, factor);
    }
    return geometry;
}
