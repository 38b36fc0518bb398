/*
 * Lays out a one-field dialog whose text makes a round trip: the CP1251 name in the host's
 * document becomes field text on showing, and only Change converts it back.
 */
#include "ui/MapOptions_F.h"

#include "ui/widget_place.h"
#include "view/cp1251_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TMapOptions::TMapOptions(DialogHost& host)
    : EditorDialog(host, "MapOptions", QStringLiteral("Map options"), 212, 127) {
    auto* box = new QGroupBox(QStringLiteral("Map options"), this);
    box->setGeometry(8, 8, 201, 49);
    place_label(box, QStringLiteral("Map name"), {8, 16});
    m_mapname_e = place(new QLineEdit(box), "mapname_e", {96, 16, 89, 21});

    QPushButton* change = add_button(this, "Change", QStringLiteral("Change"), {8, 64, 201, 25});
    QPushButton* cancel = add_button(this, "Cancel", QStringLiteral("Cancel"), {8, 96, 201, 25});
    connect(change, &QPushButton::clicked, this, [this] { ChangeClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    setTabOrder(m_mapname_e, change);
    setTabOrder(change, cancel);
}

void TMapOptions::ChangeClick() {
    // Writes straight into the host's document; map_size_changed is not needed, since a new name
    // leaves the scroll ranges as they are.
    host().document().map_name.assign(to_cp1251(m_mapname_e->text()));
    close_dialog();
}

void TMapOptions::showEvent(QShowEvent* event) {
    EditorDialog::showEvent(event);
    // The window system showing the dialog again (after a minimise) keeps what was typed.
    if (!event->spontaneous()) {
        // Filled here and not in the constructor, because one dialog object serves every showing
        // and the map's name can change between them.
        m_mapname_e->setText(from_cp1251(host().document().map_name.view()));
    }
}
