#include "view/map_view.h"

struct MapRenderer::Cache {};

MapRenderer::MapRenderer(const TileCatalogue& tiles, const SystemOverlays& system)
    : m_tiles(tiles), m_system(system), m_cache(std::make_unique<Cache>()) {}

MapRenderer::~MapRenderer() = default;

void MapRenderer::compose_view(QImage& image, const MapDocument& map, int h, int v,
                               ViewSwitches switches) {
    ::compose_view(image, map, m_tiles, m_system, h, v, switches);
}

void MapRenderer::compose_palette(QImage& image, int p) {
    ::compose_palette(image, m_tiles, m_system, p);
}

bool MapRenderer::recomposition_is_idempotent() const {
    const auto two_level_alpha = [](const QImage& picture) {
        if (!picture.hasAlphaChannel())
            return true;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int alpha = qAlpha(picture.pixel(x, y));
                if (alpha != 0 && alpha != 255)
                    return false;
            }
        return true;
    };
    for (const QImage& picture : m_tiles.tiles)
        if (!two_level_alpha(picture))
            return false;
    for (const QImage& picture : m_system)
        if (!two_level_alpha(picture))
            return false;
    return true;
}
