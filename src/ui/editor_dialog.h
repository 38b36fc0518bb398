#pragma once
// What the three dialogs share: a fixed client size, no title-bar buttons, no default or cancel
// button, and the dialog protocol with the main window. A dialog is modeless and has no parent
// widget, so disabling the main window does not disable it; while it shows, the main window is
// disabled, and hiding it by any means (its closing buttons, a window manager) enables the main
// window again.

#include <QDialog>
#include <QRect>
#include <QString>

class QPushButton;
class Tmapper;

// Puts a window of its current size in the middle of its screen's available area.
void centre_on_screen(QWidget& window);

// The font of the editor's windows: DejaVu Sans with an 11-pixel em, an 8-point face at 96 dpi.
QFont editor_font();

class EditorDialog : public QDialog {
public:
    EditorDialog(Tmapper& mapper, const char* object_name, const QString& caption, int width,
                 int height);

    // Disables the main window and shows the dialog in the middle of the screen.
    void open_dialog();

protected:
    // Enables the main window, then hides the dialog: what every closing button does.
    void close_dialog();

    // A button that is neither the default nor an auto-default one, so Enter presses nothing.
    QPushButton* add_button(QWidget* parent, const char* object_name, const QString& caption,
                            QRect geometry);

    Tmapper& mapper() { return m_mapper; }

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Tmapper& m_mapper;
};
