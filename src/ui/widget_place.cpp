/*
 * Builds a text label at a fixed point, sized by adjustSize() since no layout does it.
 */
#include "ui/widget_place.h"

QLabel* place_label(QWidget* parent, const QString& text, QPoint at, const char* name) {
    auto* label = new QLabel(text, parent);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    label->move(at);
    label->adjustSize();
    return label;
}
