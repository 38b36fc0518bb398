#pragma once
// The about box Tabout: the program's name, version and authors, and "Close!".

#include "ui/editor_dialog.h"

class Tabout : public EditorDialog {
public:
    explicit Tabout(DialogHost& host);

    void Button1Click() { close_dialog(); }
};
