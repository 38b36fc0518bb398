/*
 * Builds the about box once, in the constructor, at fixed pixel positions and without a layout: a
 * raised panel with the title and version, captions with bold values beside them below it, and a
 * button that closes the box through Button1Click. The widgets are children of the dialog or of
 * the panel, so Qt deletes them with it. The class keeps no state of its own after construction.
 */
#include "ui/About_F.h"

#include "ui/editor_dialog.h"
#include "ui/widget_place.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

QLabel* add_text(QWidget* parent, const QString& text, QPoint at, bool bold = false) {
    QLabel* label = place_label(parent, text, at);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        // Setting a font does not resize a label outside a layout, so without this the wider bold
        // text could be cut off.
        label->adjustSize();
    }
    return label;
}

// The author values: bold texts at x = 200, condensed where needed to end 8 pixels inside the
// box's right edge.
void add_value(QWidget* box, const QString& text, int y) {
    QLabel* label = add_text(box, text, {200, y}, true);
    // The room is 344 - 8 - 200 = 136 pixels; the 344 must stay equal to the width given to
    // EditorDialog.
    label->setFont(font_fitting(label->font(), text, 344 - 8 - 200));
    label->adjustSize();
}

} // namespace

Tabout::Tabout(DialogHost& host)
    : EditorDialog(host, "about", QStringLiteral("About..."), 344, 233) {
    auto* panel = place(new QFrame(this), "about_p", {8, 8, 329, 49});
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto* title = new QLabel(QStringLiteral(" Map Editor"), panel);
    title->setObjectName(QStringLiteral("title"));
    QFont title_font = title->font();
    title_font.setPixelSize(19);
    title_font.setBold(true);
    QPalette grey = title->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    title->setPalette(grey);
    title->setAlignment(Qt::AlignCenter);
    // The box (105, 8, 108, 24); the face is condensed where the text would run wider.
    const QRect box(105, 8, 108, 24);
    title->setFont(font_fitting(title_font, title->text(), box.width()));
    // Relative to the panel at (8, 8), so the title stands at (113, 16) in the dialog.
    title->setGeometry(box);
    add_text(panel, QStringLiteral("Version: 0.7"), {160, 32});

    add_text(this, QStringLiteral("Authors"), {136, 64});
    add_text(this, QStringLiteral("Idea"), {56, 80});
    add_value(this, QStringLiteral("MapEditor team"), 80);
    add_text(this, QStringLiteral("Programming"), {56, 104});
    add_value(this, QStringLiteral("MapEditor team"), 104);
    add_text(this, QStringLiteral("My site:"), {56, 136});
    add_value(this, QStringLiteral("mapeditor.invalid"), 136);
    add_text(this, QStringLiteral("My e-mail:"), {56, 152});
    add_value(this, QStringLiteral("team@mapeditor.invalid"), 152);

    QPushButton* close = add_button(this, "Button1", QStringLiteral("Close!"), {240, 200, 97, 25});
    connect(close, &QPushButton::clicked, this, [this] { Button1Click(); });
}
