#pragma once
// Composition of the 520 x 520 map view from the document, drawing everything afresh: the
// reference that MapRenderer must match pixel for pixel. Images are owned by the caller and are
// never cleared between ticks.

#include "model/document.h"
#include "model/grid_geometry.h"
#include "view/tile_catalogue.h"
#include "view/view_switches.h"

#include <QImage>

#include <string>

// "MapEditor for Zandrel (" + name + ".map)", the name converted to UTF-8.
std::string window_title(const MapDocument& map);

// Draws the cells within reach of `at` (its columns and rows; its tiles are the palette's) with
// the overlays that `switches` turn on.
void compose_view(QImage& image, const MapDocument& map, const TileCatalogue& tiles,
                  const SystemOverlays& system, ViewPosition at, ViewSwitches switches);
