#pragma once
// The two widgets that show composed images: the main window's client area with the map view
// at its top-left corner, and the palette strip TileSet. They pass their mouse events to the
// main window's handlers and show nothing before the first composed frame.

#include <QWidget>

class Tmapper;

// The client area below the menu bar, parent of every control. Its own mouse events are those
// of points that no control covers.
class ClientArea : public QWidget {
public:
    explicit ClientArea(Tmapper& owner);

    // The view image holds a new frame: show it.
    void show_frame();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Tmapper& m_owner;
    bool m_has_frame = false;
};

// The palette control TileSet: a press with any button selects a tile.
class PaletteStrip : public QWidget {
public:
    PaletteStrip(Tmapper& owner, QWidget* parent);

    void show_frame();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Tmapper& m_owner;
    bool m_has_frame = false;
};
