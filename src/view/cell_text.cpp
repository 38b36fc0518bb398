#include "view/cell_text.h"

#include "model/codec.h"

#include <QFontMetrics>

QFont view_font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kViewFontPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleHint(QFont::SansSerif);
    font.setKerning(false);
    return font;
}

QString desc_string(std::string_view bytes) {
    const std::string utf8 = cp1251_to_utf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void draw_cell_text(QPainter& painter, QPoint at, const QString& text) {
    if (text.isEmpty())
        return;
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
    if (text.isEmpty())
        return {};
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
