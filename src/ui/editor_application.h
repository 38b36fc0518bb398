#pragma once
// The application object: a QApplication whose event delivery catches the errors that no
// handler caught and shows them in the standard error box, so the program goes on with the next
// event.

#include "ui/error_box.h"

#include <QApplication>

class EditorApplication : public QApplication {
public:
    EditorApplication(int& argc, char** argv);

    // Where uncaught errors are shown; the plain message box until the main window sets its own.
    void set_error_presenter(MessagePresenter present) { m_present = std::move(present); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    MessagePresenter m_present = show_in_message_box;
};
