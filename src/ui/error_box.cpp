#include "ui/error_box.h"

void show_in_message_box(QWidget* parent, const BoxMessage& message) {
    QMessageBox box(message.icon, message.caption, message.text, QMessageBox::Ok, parent);
    // The text quotes what was typed or stored (a number, a path, a map name): it is shown as
    // it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::string with_full_stop(std::string_view text) {
    std::string result(text);
    if (!result.empty() && static_cast<unsigned char>(result.back()) > '.') {
        result += '.';
    }
    return result;
}

BoxMessage standard_error_box(std::string_view what) {
    return {QString::fromLatin1(kApplicationName), QMessageBox::Critical,
            QString::fromStdString(with_full_stop(what))};
}

BoxMessage refusal_box(std::string_view text) {
    return {QStringLiteral("Error!"), QMessageBox::NoIcon,
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))};
}
