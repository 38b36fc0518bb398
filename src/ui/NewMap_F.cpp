/*
 * Collects a name and a size and passes them as text to create_new_map(), which decides whether
 * they are acceptable. The fields are filled only in the constructor, so a later showing finds the
 * last entries. Creation runs inside the host's run_command(), which turns a thrown error into a
 * message box.
 */
#include "ui/NewMap_F.h"

#include "model/templates.h"
#include "ui/widget_place.h"
#include "view/cp1251_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* add_edit(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    return place(new QLineEdit(text, parent), name, geometry);
}

} // namespace

TNewMap::TNewMap(DialogHost& host)
    : EditorDialog(host, "NewMap", QStringLiteral("Create new map"), 208, 167) {
    auto* box = new QGroupBox(QStringLiteral("New map"), this);
    box->setGeometry(8, 8, 193, 89);
    place_label(box, QStringLiteral("Map name"), {8, 16});
    m_mapname_e = add_edit(box, "mapname_e", QStringLiteral("Untitled"), {88, 16, 89, 21});
    m_mapname_e->setMaxLength(kTextCapacity);
    place_label(box, QStringLiteral("Width"), {8, 40});
    m_mapwidth_e = add_edit(box, "mapwidth_e", QStringLiteral("10"), {88, 40, 89, 21});
    place_label(box, QStringLiteral("Height"), {8, 64});
    m_mapheight_e = add_edit(box, "mapheight_e", QStringLiteral("10"), {88, 64, 89, 21});

    QPushButton* create = add_button(this, "Create", QStringLiteral("Create"), {8, 104, 193, 25});
    QPushButton* cancel = add_button(this, "cancel", QStringLiteral("Cancel"), {8, 136, 193, 25});
    connect(create, &QPushButton::clicked, this, [this] { CreateClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelClick(); });

    setTabOrder(cancel, create);
    setTabOrder(create, m_mapname_e);
    setTabOrder(m_mapname_e, m_mapwidth_e);
    setTabOrder(m_mapwidth_e, m_mapheight_e);
    // The focus starts on Cancel, where the tab chain above also begins, not in the name field.
    cancel->setFocus();
}

void TNewMap::CreateClick() {
    host().run_command(this, [this] {
        MapDocument& map = host().document();
        const Refusal refusal =
            create_new_map(map, to_cp1251(m_mapname_e->text()), m_mapwidth_e->text().toStdString(),
                           m_mapheight_e->text().toStdString(), host().start_id_text());
        // A set refusal means the input was turned down: its text is shown and the return skips
        // close_dialog(), so the entries can be corrected.
        if (refusal) {
            host().show_refusal(this, *refusal);
            return;
        }
        // This may throw for a size below the view's. The map is made by then, and the dialog
        // stays open because close_dialog() is not reached.
        host().map_size_changed();
        close_dialog();
    });
}
