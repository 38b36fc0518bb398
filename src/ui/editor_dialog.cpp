#include "ui/editor_dialog.h"

#include "ui/widget_place.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

void centre_on_screen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) {
        return;
    }
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

QFont editor_font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

QFont font_fitting(QFont font, const QString& text, int width) {
    constexpr int kNarrowest = 50; // half the normal width: beyond it the text would not read
    const auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        return metrics.horizontalAdvance(text) <= width &&
               metrics.boundingRect(text).right() < width;
    };
    for (int stretch = 100; stretch > kNarrowest && !fits(font); --stretch) {
        font.setStretch(stretch - 1);
    }
    return font;
}

EditorDialog::EditorDialog(DialogHost& host, const char* object_name, const QString& caption,
                           int width, int height)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_host(host) {
    setObjectName(QString::fromLatin1(object_name));
    setWindowTitle(caption);
    setFont(editor_font());
    setFixedSize(width, height);
    setSizeGripEnabled(false);
    // The toolkit blocks the other windows' input while the dialog shows, without disabling
    // (and greying) them, and gives it back whenever the dialog hides.
    setWindowModality(Qt::ApplicationModal);
}

void EditorDialog::open_dialog() {
    // The window system keeps a dialog above its main window.
    winId();
    if (windowHandle() && m_host.main_window().windowHandle()) {
        windowHandle()->setTransientParent(m_host.main_window().windowHandle());
    }
    centre_on_screen(*this);
    show();
    raise();
    activateWindow();
}

void EditorDialog::close_dialog() {
    hide();
}

QPushButton* EditorDialog::add_button(QWidget* parent, const char* object_name,
                                      const QString& caption, QRect geometry) {
    auto* button = place(new QPushButton(caption, parent), object_name, geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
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
