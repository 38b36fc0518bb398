#include "ui/editor_application.h"

#include <QWidget>

#include <exception>

EditorApplication::EditorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(kApplicationName));
}

bool EditorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        m_present(activeWindow(), standard_error_box(error.what()));
    }
    return true;
}
