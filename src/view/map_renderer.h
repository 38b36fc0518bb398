#pragma once
// MapRenderer: the composition of the map view and the palette strip with what does not change
// between ticks kept (rendered cell texts, opaque runs of pictures), giving exactly the pixels
// of compose_view and compose_palette.

#include "model/document.h"
#include "model/grid_geometry.h"
#include "view/tile_catalogue.h"
#include "view/view_switches.h"

#include <QImage>

#include <memory>

class MapRenderer {
public:
    // What the window's renderer keeps of rendered texts.
    static constexpr qsizetype kDefaultTextBudget = qsizetype{16} << 20;

    // Holds references to the catalogue and overlays, which must outlive it. `text_budget`
    // bounds the bytes of kept texts: those not used for a while are dropped once the ones in
    // use take half of it.
    MapRenderer(const TileCatalogue& tiles, const SystemOverlays& system,
                qsizetype text_budget = kDefaultTextBudget);
    ~MapRenderer();
    void compose_view(QImage& image, const MapDocument& map, ViewPosition at,
                      ViewSwitches switches);
    // The palette scrolled past `tiles` tiles.
    void compose_palette(QImage& image, int tiles);

    // True when composing the same inputs twice leaves the image as the first time did: no
    // picture has partially transparent pixels, which would blend again on every tick. Only
    // then may a caller skip a tick whose inputs have not changed.
    bool recomposition_is_idempotent() const;

    // The bytes of the rendered texts kept now, both generations.
    qsizetype text_cache_bytes() const;

private:
    struct Cache;
    const TileCatalogue& m_tiles;
    const SystemOverlays& m_system;
    qsizetype m_text_budget;
    std::unique_ptr<Cache> m_cache;
};
