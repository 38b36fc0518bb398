#pragma once
// The map-options dialog TMapOptions: renames the map. Every showing fills the field with the
// current name, so an edit that was cancelled is not seen again.

#include "ui/editor_dialog.h"

class QLineEdit;

class TMapOptions : public EditorDialog {
public:
    explicit TMapOptions(DialogHost& host);

    // "Change": the map's name becomes the first 32 bytes of the field, unchecked; closes.
    void ChangeClick();
    void CancelClick() { close_dialog(); }

protected:
    void showEvent(QShowEvent* event) override; // FormShow

private:
    QLineEdit* m_mapname_e = nullptr;
};
