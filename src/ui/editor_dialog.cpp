#include "ui/editor_dialog.h"

#include "ui/MainForm.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

void centre_on_screen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

QFont editor_font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

EditorDialog::EditorDialog(Tmapper& mapper, const char* object_name, const QString& caption,
                           int width, int height)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_mapper(mapper) {
    setObjectName(QString::fromLatin1(object_name));
    setWindowTitle(caption);
    setFont(editor_font());
    setFixedSize(width, height);
    setSizeGripEnabled(false);
}

void EditorDialog::open_dialog() {
    m_mapper.set_main_enabled(false);
    // The window system keeps a dialog above its main window.
    winId();
    if (windowHandle() && m_mapper.windowHandle())
        windowHandle()->setTransientParent(m_mapper.windowHandle());
    centre_on_screen(*this);
    show();
    raise();
    activateWindow();
}

void EditorDialog::close_dialog() {
    m_mapper.set_main_enabled(true);
    hide();
}

QPushButton* EditorDialog::add_button(QWidget* parent, const char* object_name,
                                      const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(geometry);
    return button;
}

void EditorDialog::keyPressEvent(QKeyEvent* event) {
    // Escape would reject (hide) the dialog; only its buttons close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EditorDialog::showEvent(QShowEvent* event) {
    // Also when the window system shows the dialog again by itself.
    m_mapper.set_main_enabled(false);
    QDialog::showEvent(event);
}

void EditorDialog::hideEvent(QHideEvent* event) {
    m_mapper.set_main_enabled(true);
    QDialog::hideEvent(event);
}
