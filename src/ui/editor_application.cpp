#include "ui/editor_application.h"

#include <QWidget>

#include <exception>
#include <string_view>

#ifndef MAPEDITOR_APP_ID
#error "MAPEDITOR_APP_ID names the desktop entry"
#endif

ToolkitCommandLine::ToolkitCommandLine(const char* program_name)
    : m_name(program_name ? program_name : kApplicationName) {
    // The pointer refers to this object's own string, so it stays valid as long as the object
    // does. argv[1] stays null and ends the list.
    argv[0] = m_name.data();
}

EditorArguments read_editor_arguments(int argc, char** argv) {
    EditorArguments arguments;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!options_ended && word == "--") {
            options_ended = true;
        } else if (!options_ended && word.starts_with('-')) {
            arguments.error = "unknown option " + std::string(word);
            break;
        } else if (arguments.map) {
            arguments.error = "one map file at most";
            break;
        } else {
            arguments.map = std::string(word);
        }
    }
    if (!arguments.error.empty()) {
        arguments.map.reset();
    }
    return arguments;
}

QIcon application_icon() {
    // The window system gets every size the icon holds, each decoded first: only the sizes it
    // draws a window's icon at (title bar, task bar, window switcher). Larger pictures come to
    // a desktop from the icon theme through the desktop entry.
    constexpr int window_icon_sizes[] = {16, 24, 32, 48, 64};
    const QIcon themed = QIcon::fromTheme(QStringLiteral(MAPEDITOR_APP_ID));
    QIcon icon;
    for (const int size : window_icon_sizes) {
        if (!themed.isNull()) {
            icon.addPixmap(themed.pixmap(size, size));
        } else {
            // The resource holds icons/SIZExSIZE/apps/<desktop entry's name>.png, one for
            // every size the package installs into the icon theme.
            icon.addFile(QStringLiteral(":/icons/%1x%1/apps/" MAPEDITOR_APP_ID ".png").arg(size),
                         QSize(size, size));
        }
    }
    return icon;
}

EditorApplication::EditorApplication(int argc, char** argv)
    : ToolkitCommandLine(argc > 0 ? argv[0] : nullptr),
      QApplication(ToolkitCommandLine::argc, ToolkitCommandLine::argv) {
    setApplicationName(QString::fromLatin1(kApplicationName));
    setDesktopFileName(QStringLiteral(MAPEDITOR_APP_ID));
}

bool EditorApplication::notify(QObject* receiver, QEvent* event) {
    // Qt does not support exceptions passing through its event loop, so they are stopped here, at
    // the delivery of a single event.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        m_present(activeWindow(), standard_error_box(error.what()));
    }
    return true;
}
