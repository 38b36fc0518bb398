/*
 * Both widgets borrow an image composed elsewhere and paint nothing until show_frame() has been
 * called once; after that each paint draws the image as it then stands, and mouse events leave as
 * signals.
 */
#include "ui/view_widgets.h"

#include "model/grid_geometry.h"

#include <QMouseEvent>
#include <QPainter>

ClientArea::ClientArea(QWidget* parent, const QImage& frame) : QWidget(parent), m_frame(frame) {
    setObjectName(QStringLiteral("client"));
    // Movements without a button held update the cursor cell too.
    setMouseTracking(true);
}

void ClientArea::show_frame() {
    m_has_frame = true;
    // update() only queues the paint, so what appears is what m_frame holds when paintEvent runs,
    // not at this call.
    update(0, 0, kViewPixels, kViewPixels);
}

void ClientArea::paintEvent(QPaintEvent*) {
    if (!m_has_frame) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_frame);
    // Emitted for every paint once a frame exists, re-exposures included, and while `painter` is
    // still active on this widget.
    emit frame_painted();
}

// Events that a control let through to its parent (labels, group boxes) are not the window's
// own.
void ClientArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (childAt(at)) {
        return event->ignore();
    }
    emit mouse_moved(at);
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (childAt(at)) {
        return event->ignore();
    }
    emit mouse_pressed(event->button(), at);
}

PaletteStrip::PaletteStrip(QWidget* parent, const QImage& frame)
    : QWidget(parent), m_frame(frame) {}

void PaletteStrip::show_frame() {
    m_has_frame = true;
    update();
}

void PaletteStrip::paintEvent(QPaintEvent*) {
    if (!m_has_frame) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_frame);
}

void PaletteStrip::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->position().toPoint());
}
