#include "ui/editor_application.h"

#include <QWidget>

#include <exception>

#ifndef MAPEDITOR_APP_ID
#error "MAPEDITOR_APP_ID names the desktop entry"
#endif

ToolkitCommandLine::ToolkitCommandLine(const char* program_name)
    : m_name(program_name ? program_name : kApplicationName) {
    argv[0] = m_name.data();
}

EditorApplication::EditorApplication(int argc, char** argv)
    : ToolkitCommandLine(argc > 0 ? argv[0] : nullptr),
      QApplication(ToolkitCommandLine::argc, ToolkitCommandLine::argv) {
    setApplicationName(QString::fromLatin1(kApplicationName));
    setDesktopFileName(QStringLiteral(MAPEDITOR_APP_ID));
}

bool EditorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        m_present(activeWindow(), standard_error_box(error.what()));
    }
    return true;
}
