#pragma once
// What the three dialogs share: a fixed client size, no title-bar buttons, no default or cancel
// button, and the dialog protocol with the main window. A dialog is modeless in that nothing
// waits for it, but application-modal: while it shows, the main window takes no mouse or
// keyboard input and its menu does not open, yet it stays enabled, so it is drawn as it was and
// its view keeps being redrawn. Hiding the dialog by any means (its closing buttons, a window
// manager) gives the main window its input back.

#include <QDialog>
#include <QRect>
#include <QString>

#include "ui/dialog_host.h"

class QPushButton;

// Puts a window of its current size in the middle of its screen's available area.
void centre_on_screen(QWidget& window);

// The font of the editor's windows: DejaVu Sans with an 11-pixel em, an 8-point face at 96 dpi.
QFont editor_font();

// `font` condensed just enough (its stretch lowered step by step) that `text` fits on one line
// of `width` pixels; `font` itself where it fits already. Keeps a caption whole in the place the
// layout gives it, where DejaVu Sans runs wider than the face the layout was made for.
QFont font_fitting(QFont font, const QString& text, int width);

class EditorDialog : public QDialog {
public:
    EditorDialog(DialogHost& host, const char* object_name, const QString& caption, int width,
                 int height);

    // Shows the dialog in the middle of the screen, blocking the main window's input.
    void open_dialog();

protected:
    // Hides the dialog, which gives the main window its input back: what every closing button
    // does.
    void close_dialog();

    // A button that is neither the default nor an auto-default one, so Enter presses nothing.
    QPushButton* add_button(QWidget* parent, const char* object_name, const QString& caption,
                            QRect geometry);

    DialogHost& host() { return m_host; }

    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogHost& m_host;
};
