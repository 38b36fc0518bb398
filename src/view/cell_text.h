#pragma once
// The texts the map view writes into cells: the font, the strings and how one is drawn.

#include "model/document.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <optional>

// DejaVu Sans at the pixel size whose line is 13 pixels, without hinting, so that the cell
// layout (texts at 3, 15 and 27 pixels) does not depend on the screen's resolution.
QFont view_font();
constexpr int kViewFontPixelSize = 11;
constexpr int kViewTextHeight = 13;

// Draws `text` in black with its top-left at `at`, on an opaque white box covering exactly the
// text's extent (its advance by the line height). Nothing of the text shows outside the box,
// so the drawn pixels do not depend on what was there before. The painter's font must be
// view_font(). An empty text draws nothing.
void draw_cell_text(QPainter& painter, QPoint at, const QString& text);

// The pixels draw_cell_text gives for `text`, as an image of the box's size in `format`
// (Format_ARGB32_Premultiplied or Format_RGB32). Null for an empty text.
QImage render_cell_text(const QString& text, QImage::Format format);

// Renders one text after another with the pixels of render_cell_text, keeping what they share:
// one painter open on a scratch line, its font and its metrics. For a renderer's own thread.
class CellTextRenderer {
public:
    explicit CellTextRenderer(QImage::Format format);
    QImage render(const QString& text);

private:
    QImage::Format m_format;
    QImage m_scratch;
    std::optional<QPainter> m_painter;
    std::optional<QFontMetrics> m_metrics;
};
