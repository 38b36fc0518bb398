#pragma once
// The editor's two kinds of message box: the standard error box, which shows an error that ended
// a command, and the "Error!" box of the program's own refusals. Every box goes through a
// MessagePresenter, so tests can record boxes instead of showing them.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

// The application's name: the caption of the standard error box.
inline constexpr char kApplicationName[] = "MapEditor";

struct BoxMessage {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    bool operator==(const BoxMessage&) const = default;
};

// Shows one box with a single OK button and returns when it is closed. `parent` may be null.
using MessagePresenter = std::function<void(QWidget* parent, const BoxMessage&)>;

// The presenter of the real program: a modal QMessageBox.
void show_in_message_box(QWidget* parent, const BoxMessage& message);

// An error's text as the standard error box shows it: a full stop is added when the last byte
// sorts after '.', so a text ending in '.' or '!' keeps its end.
std::string with_full_stop(std::string_view text);

// Caption "MapEditor", the stop icon, the error's UTF-8 text with the full-stop rule.
BoxMessage standard_error_box(std::string_view what);

// Caption "Error!", no icon, the refusal's UTF-8 text as it is.
BoxMessage refusal_box(std::string_view text);
