#pragma once
// The application object: a QApplication whose event delivery catches the errors that no
// handler caught and shows them in the standard error box, so the program goes on with the next
// event.

#include "ui/error_box.h"

#include <QApplication>
#include <QIcon>

#include <optional>
#include <string>

// The editor's own command line: nothing, or the one map file to open at start-up. A word that
// begins with '-' is never taken for a map (./-x.map names such a file; "--" ends the options),
// so what the toolkit would read as its option is refused, not opened.
struct EditorArguments {
    std::optional<std::string> map; // the path as given, in the local 8-bit encoding
    std::string error;              // why the words were refused, when they were
};
EditorArguments read_editor_arguments(int argc, char** argv);

// The program's window icon at the sizes a window manager draws it: the one the icon theme holds
// under the desktop entry's name, else the drawn icons built into the program.
QIcon application_icon();

// The command line the toolkit is given: the program's name alone. Options the toolkit would
// read for itself (-style, -reverse, -geometry, ...) never reach it; environment variables such
// as QT_QPA_PLATFORM still do.
struct ToolkitCommandLine {
    explicit ToolkitCommandLine(const char* program_name);

    int argc = 1;
    char* argv[2] = {};

private:
    std::string m_name;
};

class EditorApplication : private ToolkitCommandLine, public QApplication {
public:
    // `argv[0]` names the program; the toolkit sees no other argument. The window icon is the
    // caller's to set (application_icon), once the first frame is on screen.
    EditorApplication(int argc, char** argv);

    // Where uncaught errors are shown; the plain message box until the main window sets its own.
    void set_error_presenter(MessagePresenter present) { m_present = std::move(present); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    MessagePresenter m_present = show_in_message_box;
};
