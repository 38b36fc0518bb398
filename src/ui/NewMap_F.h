#pragma once
// The new-map dialog TNewMap: a name and a size for a fresh desert map. Its texts stay as typed
// between showings.

#include "ui/editor_dialog.h"

class QLineEdit;

class TNewMap : public EditorDialog {
public:
    explicit TNewMap(DialogHost& host);

    // "Create": takes the name, checks the size (a refusal keeps the dialog open), makes the
    // map, sets the view's scroll ranges and closes.
    void CreateClick();
    void cancelClick() { close_dialog(); }

private:
    QLineEdit* m_mapname_e = nullptr;
    QLineEdit* m_mapwidth_e = nullptr;
    QLineEdit* m_mapheight_e = nullptr;
};
