#pragma once
// Widgets put where the windows' fixed layout says: every window states its widgets' places in
// pixels of its client area, with no layout manager.

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QString>

// Gives `widget` its object name (by which the windows and their tests find it) and its place
// `geometry` (x, y, width, height) in its parent; returns the widget.
template <typename Widget> Widget* place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// A label in `parent` of its text's own size with its top-left corner at `at`, named `name`
// when one is given. A font set later needs adjustSize() again.
QLabel* place_label(QWidget* parent, const QString& text, QPoint at, const char* name = nullptr);
