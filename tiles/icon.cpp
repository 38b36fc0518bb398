#include "icon.h"

#include "tile_set.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kTile = 52;

// Three by three cells as a map shows them: the sand coast round an island, a castle on it.
constexpr int kIsland[3][3] = {{45, 53, 46}, {50, 43, 51}, {48, 52, 47}};

QImage island() {
    QImage map(3 * kTile, 3 * kTile, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&map);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            p.drawImage(col * kTile, row * kTile, draw_tile(kIsland[row][col]));
        }
    }
    return map;
}

} // namespace

QImage draw_icon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // A map sheet with rounded corners and a dark frame that stays visible at 16 pixels.
    const qreal margin = std::max(1.0, size / 32.0);
    const qreal frame = std::max(1.0, size / 24.0);
    const QRectF sheet(margin, margin, size - 2 * margin, size - 2 * margin);
    QPainterPath outline;
    outline.addRoundedRect(sheet, size / 8.0, size / 8.0);

    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(outline);
    p.drawImage(sheet, island());
    p.setClipping(false);
    p.setPen(QPen(QColor(0x3a, 0x2a, 0x18), frame));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}
