#include "view/cell_text.h"

QFont view_font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kViewFontPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleHint(QFont::SansSerif);
    font.setKerning(false);
    return font;
}

void draw_cell_text(QPainter& painter, QPoint at, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect box(at, QSize(metrics.horizontalAdvance(text), metrics.height()));
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(at.x(), at.y() + metrics.ascent(), text);
    painter.restore();
}

QImage render_cell_text(const QString& text, QImage::Format format) {
    if (text.isEmpty()) {
        return {};
    }
    const QFont font = view_font();
    // Measured on an image of the same kind as the target, as draw_cell_text measures.
    const QImage probe(1, 1, format);
    const QFontMetrics metrics(font, &probe);
    QImage image(metrics.horizontalAdvance(text), metrics.height(), format);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    draw_cell_text(painter, QPoint(0, 0), text);
    return image;
}

namespace {

// Wider than any cell text: 32 of the widest characters of the view font.
constexpr int kScratchWidth = 1024;

} // namespace

CellTextRenderer::CellTextRenderer(QImage::Format format)
    : m_format(format), m_scratch(kScratchWidth, kViewTextHeight, format) {
    m_painter.emplace(&m_scratch);
    m_painter->setFont(view_font());
    m_painter->setPen(Qt::black);
    m_metrics.emplace(m_painter->fontMetrics());
}

QImage CellTextRenderer::render(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    // draw_cell_text's steps on a fresh image, here on the kept line: a clip of exactly the
    // box, the white fill, the text.
    const QRect box(0, 0, m_metrics->horizontalAdvance(text), m_metrics->height());
    if (box.width() > m_scratch.width() || box.height() > m_scratch.height()) {
        return render_cell_text(text, m_format);
    }
    m_painter->setClipRect(box, Qt::ReplaceClip);
    m_painter->fillRect(box, Qt::white);
    m_painter->drawText(0, m_metrics->ascent(), text);
    return m_scratch.copy(box);
}
