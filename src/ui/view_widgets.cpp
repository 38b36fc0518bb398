#include "ui/view_widgets.h"

#include "ui/MainForm.h"

#include <QMouseEvent>
#include <QPainter>

ClientArea::ClientArea(Tmapper& owner) : QWidget(&owner), m_owner(owner) {
    setObjectName(QStringLiteral("client"));
    setFixedSize(kClientWidth, kClientHeight);
    // Movements without a button held update the cursor cell too.
    setMouseTracking(true);
}

void ClientArea::show_frame() {
    m_has_frame = true;
    update(0, 0, kViewPixels, kViewPixels);
}

void ClientArea::paintEvent(QPaintEvent*) {
    if (!m_has_frame)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_owner.view_image());
    m_owner.frame_painted();
}

// Events that a control let through to its parent (labels, group boxes) are not the window's
// own.
void ClientArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (childAt(at))
        return event->ignore();
    m_owner.FormMouseMove(at);
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (childAt(at))
        return event->ignore();
    m_owner.FormMouseDown(event->button(), at);
}

PaletteStrip::PaletteStrip(Tmapper& owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

void PaletteStrip::show_frame() {
    m_has_frame = true;
    update();
}

void PaletteStrip::paintEvent(QPaintEvent*) {
    if (!m_has_frame)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_owner.palette_image());
}

void PaletteStrip::mousePressEvent(QMouseEvent* event) {
    m_owner.TileSetMouseDown(event->position().toPoint());
}
