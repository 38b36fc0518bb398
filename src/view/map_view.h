#pragma once
// Composition of the 520 x 520 map view and the 54 x 520 palette strip from the document.
// Images are owned by the caller and are never cleared between ticks.

#include "model/document.h"
#include "view/tile_catalogue.h"

#include <QImage>

#include <memory>
#include <string>

struct ViewSwitches {
    bool grid = false;
    bool pass = false;
    bool id = false;
    bool number = false;
    bool desc = false;
    bool operator==(const ViewSwitches&) const = default;
};

// "MapEditor for Zandrel (" + name + ".map)", the name converted to UTF-8.
std::string window_title(const MapDocument& map);

// Recomposes everything, drawing every text afresh: the reference the renderer must match.
void compose_view(QImage& image, const MapDocument& map, const TileCatalogue& tiles,
                  const SystemOverlays& system, int h, int v, ViewSwitches switches);
void compose_palette(QImage& image, const TileCatalogue& tiles, const SystemOverlays& system,
                     int p);

// The same composition with what does not change between ticks kept (rendered cell texts),
// giving exactly the pixels of the functions above. Holds references to the catalogue and
// overlays, which must outlive it.
class MapRenderer {
public:
    MapRenderer(const TileCatalogue& tiles, const SystemOverlays& system);
    ~MapRenderer();
    void compose_view(QImage& image, const MapDocument& map, int h, int v, ViewSwitches switches);
    void compose_palette(QImage& image, int p);

    // True when composing the same inputs twice leaves the image as the first time did: no
    // picture has partially transparent pixels, which would blend again on every tick. Only
    // then may a caller skip a tick whose inputs have not changed.
    bool recomposition_is_idempotent() const;

private:
    struct Cache;
    const TileCatalogue& m_tiles;
    const SystemOverlays& m_system;
    std::unique_ptr<Cache> m_cache;
};
