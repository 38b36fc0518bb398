#pragma once
// Composition of the 54 x 520 palette strip: tiles tiles + 1 ... tiles + 10, each framed by the
// grid overlay, one pixel in from the strip's left edge. The image is the caller's and is never
// cleared between ticks.

#include "view/tile_catalogue.h"

#include <QImage>

// Draws the palette scrolled past `tiles` tiles (the position of TileBar), drawing everything
// afresh: the reference that MapRenderer::compose_palette must match.
void compose_palette(QImage& image, const TileCatalogue& catalogue, const SystemOverlays& system,
                     int tiles);
