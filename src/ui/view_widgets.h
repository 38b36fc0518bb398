#pragma once
// The two widgets that show composed images: the main window's client area with the map view
// at its top-left corner, and the palette strip TileSet. They only translate events: mouse
// events go out as signals, which the main window connects to its handlers. Neither shows
// anything before the first composed frame.

#include <QImage>
#include <QPoint>
#include <QWidget>

// The client area below the menu bar, parent of every control. Its own mouse events are those
// of points that no control covers.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    // `frame` is the view image, owned by the caller and outliving the widget.
    ClientArea(QWidget* parent, const QImage& frame);

    // The view image holds a new frame: show it.
    void show_frame();

signals:
    // Pointer movements and presses at client coordinates.
    void mouse_moved(QPoint at);
    void mouse_pressed(Qt::MouseButton button, QPoint at);
    // A frame has reached the screen.
    void frame_painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const QImage& m_frame;
    bool m_has_frame = false;
};

// The palette control TileSet: a press with any button selects a tile.
class PaletteStrip : public QWidget {
    Q_OBJECT
public:
    // `frame` is the palette image, owned by the caller and outliving the widget.
    PaletteStrip(QWidget* parent, const QImage& frame);

    void show_frame();

signals:
    // A press with any button, at strip coordinates.
    void pressed(QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const QImage& m_frame;
    bool m_has_frame = false;
};
