// MapRenderer: the composition of map_view.cpp and compose_palette.cpp with what stays the same
// between ticks kept, giving the same pixels.
//
// - Pictures without partially transparent pixels are copied as opaque runs (picture_plan.h);
//   a picture that blends is drawn by the raster engine, as the plain composition draws it.
// - A cell text is an opaque box whose pixels do not depend on what lies beneath it
//   (draw_cell_text), so it is rendered once, kept, and copied. Kept texts live in two
//   generations: at the start of a tick in which the current one has grown past half the
//   budget, it becomes the old one and the old one is dropped; a text found in the old one
//   moves back. So what recent ticks used stays, and the bytes stay within the budget plus
//   what one tick adds. Within a text pass only the texts of one row band can overlap, and a
//   later column covers an earlier one: each box is copied only where no later box of its band
//   lies.
// - When every picture stays inside its cell, the cells do not touch each other's pixels, so
//   the land, grid and mark passes can run cell by cell; a fully opaque tile with its overlays
//   is then one kept 52 x 52 picture, copied once.

#include "view/map_renderer.h"

#include "view/cell_text.h"
#include "view/compose_palette.h"
#include "view/cp1251_text.h"
#include "view/map_view.h"
#include "view/picture_plan.h"
#include "view/view_layout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

static_assert(kViewTextHeight <= kCellPixels, "texts of different rows must not overlap");

bool supported_target(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied ||
           image.format() == QImage::Format_RGB32;
}

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// A fully opaque tile with the overlays drawn over it, kept for the keys it was made from.
struct ComposedCell {
    qint64 tile_key = 0;
    qint64 grid_key = 0; // 0 when the grid is not drawn over it
    qint64 mark_key = 0; // 0 when the mark is not drawn over it
    QImage pixels;
};

// A text placed in a row band, before the band is drawn.
struct PlacedText {
    int x;
    const QImage* pixels;
};

// Half-open range of x.
struct Span {
    int x0;
    int x1;
};

} // namespace

struct MapRenderer::Cache {
    std::vector<PicturePlan> tile_plans; // by tile number
    PicturePlan grid_plan;
    PicturePlan impassable_plan;
    std::vector<ComposedCell> composed; // by tile number * 4 + grid * 2 + mark

    using DescTexts = std::unordered_map<std::string, QImage, StringHash, std::equal_to<>>;
    using NumberTexts = std::unordered_map<int32_t, QImage>;
    QImage::Format text_format = QImage::Format_Invalid;
    std::optional<CellTextRenderer> text_renderer; // for text_format
    DescTexts descs, old_descs;
    NumberTexts numbers, old_numbers;
    qsizetype text_bytes = 0;     // of the current generation
    qsizetype old_text_bytes = 0; // of the old one
    // Upper bounds of a text's width, to pass over texts far left of the view unlooked-up.
    int max_desc_width = 0;
    int max_number_width = 0;

    // Scratch space of the text passes, kept to avoid allocating every tick.
    std::vector<PlacedText> band;
    std::vector<Span> covered;

    // The current composition.
    QImage* image = nullptr;
    PixelTarget target;
    std::optional<QPainter> painter; // opened only for a picture that blends

    void begin(QImage& on) {
        target = pixel_target(on);
        image = &on;
    }
    void end() {
        painter.reset();
        image = nullptr;
    }

    const PicturePlan& tile_plan(int32_t n, const TileCatalogue& tiles) {
        const auto i = static_cast<std::size_t>(n);
        return plan_for(tile_plans[i], tiles.tiles[i]);
    }

    void draw_picture(QPoint at, const QImage& picture, const PicturePlan& plan) {
        if (!plan.blends) {
            copy_runs(target, at, plan);
            return;
        }
        if (!painter) {
            painter.emplace(image);
        }
        painter->drawImage(at, picture);
    }

    const QImage& composed_cell(int32_t n, const PicturePlan& tile, const PicturePlan* grid,
                                const PicturePlan* mark);
    void prepare_texts(QImage::Format format, qsizetype budget);
    const QImage& number_text(int32_t value);
    const QImage& desc_text(std::string_view bytes);
    void draw_band(int y);
};

namespace {

// Widest possible text of `length` characters taken from `characters`, rounded up.
int widest_text(const QString& characters, int length) {
    const QFontMetricsF metrics(view_font());
    qreal widest = 0;
    for (QChar c : characters) {
        widest = std::max(widest, metrics.horizontalAdvance(c));
    }
    return static_cast<int>(std::ceil(widest * length)) + 2;
}

} // namespace

const QImage& MapRenderer::Cache::composed_cell(int32_t n, const PicturePlan& tile,
                                                const PicturePlan* grid, const PicturePlan* mark) {
    if (!grid && !mark) {
        return tile.pixels;
    }
    const std::size_t index = static_cast<std::size_t>(n) * 4 + (grid ? 2 : 0) + (mark ? 1 : 0);
    if (composed.size() <= index) {
        composed.resize(tile_plans.size() * 4);
    }
    ComposedCell& entry = composed[index];
    const qint64 grid_key = grid ? grid->key : 0;
    const qint64 mark_key = mark ? mark->key : 0;
    if (entry.pixels.isNull() || entry.tile_key != tile.key || entry.grid_key != grid_key ||
        entry.mark_key != mark_key) {
        entry.tile_key = tile.key;
        entry.grid_key = grid_key;
        entry.mark_key = mark_key;
        entry.pixels = tile.pixels.copy();
        const PixelTarget cell_target = pixel_target(entry.pixels);
        if (grid) {
            copy_runs(cell_target, QPoint(0, 0), *grid);
        }
        if (mark) {
            copy_runs(cell_target, QPoint(0, 0), *mark);
        }
    }
    return entry.pixels;
}

void MapRenderer::Cache::prepare_texts(QImage::Format format, qsizetype budget) {
    if (text_format != format) {
        descs.clear();
        numbers.clear();
        old_descs.clear();
        old_numbers.clear();
        text_bytes = 0;
        old_text_bytes = 0;
        text_format = format;
        text_renderer.emplace(format);
    }
    if (text_bytes > budget / 2) {
        old_descs = std::move(descs);
        old_numbers = std::move(numbers);
        descs.clear();
        numbers.clear();
        old_text_bytes = text_bytes;
        text_bytes = 0;
    }
    if (max_desc_width == 0) {
        QString every_character;
        for (int b = 1; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            every_character += from_cp1251(std::string_view(&byte, 1));
        }
        max_desc_width = widest_text(every_character, kTextCapacity);
        max_number_width = widest_text(QStringLiteral("-0123456789"), 11);
    }
}

const QImage& MapRenderer::Cache::number_text(int32_t value) {
    auto [it, added] = numbers.try_emplace(value);
    if (added) {
        if (auto old = old_numbers.find(value); old != old_numbers.end()) {
            it->second = std::move(old->second);
            old_numbers.erase(old);
            old_text_bytes -= it->second.sizeInBytes();
        } else {
            it->second = text_renderer->render(QString::number(value));
        }
        text_bytes += it->second.sizeInBytes();
    }
    return it->second;
}

const QImage& MapRenderer::Cache::desc_text(std::string_view bytes) {
    auto it = descs.find(bytes);
    if (it == descs.end()) {
        QImage pixels;
        if (auto old = old_descs.find(bytes); old != old_descs.end()) {
            pixels = std::move(old->second);
            old_descs.erase(old);
            old_text_bytes -= pixels.sizeInBytes();
        } else {
            pixels = text_renderer->render(from_cp1251(bytes));
        }
        it = descs.try_emplace(std::string(bytes), std::move(pixels)).first;
        text_bytes += it->second.sizeInBytes();
    }
    return it->second;
}

// Draws the texts gathered in `band`, all with their top at y, in column order: each is copied
// only where no later one covers it.
void MapRenderer::Cache::draw_band(int y) {
    covered.clear(); // disjoint, the leftmost last
    for (auto text = band.rbegin(); text != band.rend(); ++text) {
        const int x0 = text->x;
        int x1 = text->x + text->pixels->width();
        if (x0 >= x1) {
            continue;
        }
        const QPoint at(x0, y);
        int from = x0;
        for (auto span = covered.rbegin(); span != covered.rend() && from < x1; ++span) {
            if (span->x0 >= x1) {
                break;
            }
            if (span->x0 > from) {
                copy_span(target, at, *text->pixels, from - x0, span->x0 - x0);
            }
            from = std::max(from, span->x1);
        }
        if (from < x1) {
            copy_span(target, at, *text->pixels, from - x0, x1 - x0);
        }
        // Later boxes all start right of this one, so it joins the leftmost spans.
        while (!covered.empty() && covered.back().x0 <= x1) {
            x1 = std::max(x1, covered.back().x1);
            covered.pop_back();
        }
        covered.push_back({x0, x1});
    }
    band.clear();
}

MapRenderer::MapRenderer(const TileCatalogue& tiles, const SystemOverlays& system,
                         qsizetype text_budget)
    : m_tiles(tiles), m_system(system), m_text_budget(text_budget),
      m_cache(std::make_unique<Cache>()) {}

MapRenderer::~MapRenderer() = default;

void MapRenderer::compose_view(QImage& image, const MapDocument& map, ViewPosition at,
                               ViewSwitches switches) {
    if (!supported_target(image)) {
        ::compose_view(image, map, m_tiles, m_system, at, switches);
        return;
    }
    Cache& cache = *m_cache;
    cache.tile_plans.resize(m_tiles.tiles.size());
    cache.prepare_texts(image.format(), m_text_budget);
    cache.begin(image);

    const PicturePlan& grid = plan_for(cache.grid_plan, m_system.grid);
    const PicturePlan& mark = plan_for(cache.impassable_plan, m_system.impassable);
    bool confined =
        (!switches.grid || grid.confined_to_cell()) && (!switches.pass || mark.confined_to_cell());
    for (std::size_t n = 0; n < m_tiles.tiles.size() && confined; ++n) {
        confined = cache.tile_plan(static_cast<int32_t>(n), m_tiles).confined_to_cell();
    }

    const CellRect reach = block_in_reach(at);
    // A pass over `block`: draw(col, row, origin) for each of its cells in the drawing order.
    const auto pass = [&](CellRect block, auto&& draw) {
        for_cells(block, [&](int col, int row) { draw(col, row, cell_point(col, row, at)); });
    };
    if (confined) {
        // Cells left of or above the view cannot reach into it.
        pass(visible_block(at), [&](int col, int row, QPoint origin) {
            const TMap& c = cell(map, col, row);
            const bool marked = switches.pass && c.passable == 0;
            const PicturePlan* tile =
                m_tiles.has_tile(c.land_tile) ? &cache.tile_plan(c.land_tile, m_tiles) : nullptr;
            if (tile && tile->covers_cell && !(switches.grid && grid.blends) &&
                !(marked && mark.blends)) {
                const QImage& pixels = cache.composed_cell(
                    c.land_tile, *tile, switches.grid ? &grid : nullptr, marked ? &mark : nullptr);
                copy_span(cache.target, origin, pixels, 0, kCellPixels);
                return;
            }
            if (tile) {
                cache.draw_picture(origin, m_tiles.tiles[static_cast<std::size_t>(c.land_tile)],
                                   *tile);
            }
            if (switches.grid) {
                cache.draw_picture(origin, m_system.grid, grid);
            }
            if (marked) {
                cache.draw_picture(origin, m_system.impassable, mark);
            }
        });
    } else {
        pass(reach, [&](int col, int row, QPoint origin) {
            const int32_t tile = cell(map, col, row).land_tile;
            if (m_tiles.has_tile(tile)) {
                cache.draw_picture(origin, m_tiles.tiles[static_cast<std::size_t>(tile)],
                                   cache.tile_plan(tile, m_tiles));
            }
        });
        if (switches.grid) {
            pass(reach,
                 [&](int, int, QPoint origin) { cache.draw_picture(origin, m_system.grid, grid); });
        }
        if (switches.pass) {
            pass(reach, [&](int col, int row, QPoint origin) {
                if (cell(map, col, row).passable == 0) {
                    cache.draw_picture(origin, m_system.impassable, mark);
                }
            });
        }
    }

    // A text pass, one row band at a time (texts overlap only within their row), the cells of
    // the band in column order; `text_of` gives the kept text of a cell or nullptr.
    const auto text_pass = [&](QPoint offset, int max_width, auto text_of) {
        for (int row = reach.first_row; row <= reach.last_row; ++row) {
            const int y = cell_point(1, row, at).y() + offset.y();
            if (y >= cache.target.height || y + kViewTextHeight <= 0) {
                continue;
            }
            for (int col = reach.first_col; col <= reach.last_col; ++col) {
                const int x = cell_point(col, row, at).x() + offset.x();
                if (x >= cache.target.width) {
                    break;
                }
                if (x + max_width <= 0) {
                    continue;
                }
                if (const QImage* pixels = text_of(col, row)) {
                    cache.band.push_back({x, pixels});
                }
            }
            cache.draw_band(y);
        }
    };
    if (switches.id) {
        text_pass(kIdOffset, cache.max_number_width,
                  [&](int col, int row) { return &cache.number_text(cell(map, col, row).loc_id); });
    }
    if (switches.number) {
        text_pass(kNumberOffset, cache.max_number_width, [&](int col, int row) {
            return &cache.number_text(cell(map, col, row).land_tile);
        });
    }
    if (switches.desc) {
        text_pass(kDescOffset, cache.max_desc_width, [&](int col, int row) -> const QImage* {
            const ShortText& text = desc(map, col, row);
            return text.length == 0 ? nullptr : &cache.desc_text(text.view());
        });
    }
    cache.end();
}

void MapRenderer::compose_palette(QImage& image, int tiles) {
    if (!supported_target(image)) {
        ::compose_palette(image, m_tiles, m_system, tiles);
        return;
    }
    Cache& cache = *m_cache;
    cache.tile_plans.resize(m_tiles.tiles.size());
    cache.begin(image);
    const CellSpan span = palette_tiles_in_reach(m_tiles.tile_count, tiles);
    for (int n = span.first; n <= span.last; ++n) {
        if (m_tiles.has_tile(n)) {
            cache.draw_picture(palette_origin(n, tiles), m_tiles.tiles[static_cast<std::size_t>(n)],
                               cache.tile_plan(n, m_tiles));
        }
    }
    const PicturePlan& frame = plan_for(cache.grid_plan, m_system.grid);
    for (int n = span.first; n <= span.last; ++n) {
        cache.draw_picture(palette_origin(n, tiles), m_system.grid, frame);
    }
    cache.end();
}

qsizetype MapRenderer::text_cache_bytes() const {
    return m_cache->text_bytes + m_cache->old_text_bytes;
}

bool MapRenderer::recomposition_is_idempotent() const {
    Cache& cache = *m_cache;
    cache.tile_plans.resize(m_tiles.tiles.size());
    for (std::size_t n = 0; n < m_tiles.tiles.size(); ++n) {
        if (cache.tile_plan(static_cast<int32_t>(n), m_tiles).blends) {
            return false;
        }
    }
    return !plan_for(cache.grid_plan, m_system.grid).blends &&
           !plan_for(cache.impassable_plan, m_system.impassable).blends;
}
