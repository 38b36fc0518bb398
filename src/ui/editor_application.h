#pragma once
// The application object: a QApplication whose event delivery catches the errors that no
// handler caught and shows them in the standard error box, so the program goes on with the next
// event.

#include "ui/error_box.h"

#include <QApplication>

#include <string>

// The command line the toolkit is given: the program's name alone. The editor takes no
// arguments, so options the toolkit would read for itself (-style, -reverse, -geometry, ...)
// never reach it; environment variables such as QT_QPA_PLATFORM still do.
struct ToolkitCommandLine {
    explicit ToolkitCommandLine(const char* program_name);

    int argc = 1;
    char* argv[2] = {};

private:
    std::string m_name;
};

class EditorApplication : private ToolkitCommandLine, public QApplication {
public:
    // `argv[0]` names the program; every other argument is ignored.
    EditorApplication(int argc, char** argv);

    // Where uncaught errors are shown; the plain message box until the main window sets its own.
    void set_error_presenter(MessagePresenter present) { m_present = std::move(present); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    MessagePresenter m_present = show_in_message_box;
};
