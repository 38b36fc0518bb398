// The standard error box: the full-stop rule, and errors that no handler caught.

#include "editor_fixture.h"

#include "ui/editor_application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QTimer>

#include <stdexcept>

// Only the last byte decides, and it must compare above '.' (46) as an unsigned value. The letter
// in the eighth case ends in byte 0xBF, which is 191 unsigned but negative as a signed char, where
// the stop would be lost. An empty text has no last byte and stays empty.
TEST(ErrorBox, FullStopIsAddedAfterTextsEndingAboveTheFullStop) {
    const struct {
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        {"Stream read error", "Stream read error."},
        {"Ends with a stop.", "Ends with a stop."},
        {"ID tiles must be more than 0!", "ID tiles must be more than 0!"},
        {"dash-", "dash-"},     // '-' sorts before '.'
        {"slash/", "slash/."},  // '/' sorts after '.'
        {"quote '", "quote '"}, // '\'' sorts before '.'
        {"value 7", "value 7."},
        {"\xd0\xbf", "\xd0\xbf."}, // a byte above 127 sorts after '.'
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(with_full_stop(c.text), c.shown);
    }
}

TEST(ErrorBox, BoxesCarryTheirCaptionAndIcon) {
    EXPECT_EQ(
        standard_error_box("'abc' is not a valid integer value"),
        (BoxMessage{"MapEditor", QMessageBox::Critical, "'abc' is not a valid integer value."}));
    // The word "Error!" stays in the text although the caption repeats it, and the Cyrillic text
    // must come through as UTF-8.
    EXPECT_EQ(refusal_box("Error! Вы не ввели ширину карты!"),
              (BoxMessage{"Error!", QMessageBox::NoIcon,
                          QStringLiteral("Error! Вы не ввели ширину карты!")}));
}

// The real box shows a quoted text as it is: markup in what was typed or stored stays literal.
TEST(ErrorBox, ShowsItsTextAsPlainText) {
    const BoxMessage messages[] = {
        standard_error_box("'<b>7</b> <i>x' is not a valid integer value"),
        standard_error_box("Cannot open file \"<a href=x>C</a>.map\". Is a directory"),
        refusal_box("Error! <h1>&amp; &lt;</h1>"),
    };
    for (const BoxMessage& message : messages) {
        SCOPED_TRACE(message.text.toStdString());
        QString shown;
        // -1 is no Qt::TextFormat value, so a label that was not found fails the format check too.
        int format = -1;
        // Queued before the box opens, because show_in_message_box blocks; the timer fires inside
        // the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return; // nothing shown: the test fails on the empty text
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                shown = label->text();
                format = label->textFormat();
            }
            // Accepting stands outside the label check, so the box closes and the test goes on
            // even if the label is missing.
            box->accept();
        });
        show_in_message_box(nullptr, message);
        EXPECT_EQ(shown, message.text);
        EXPECT_EQ(format, Qt::PlainText);
    }
}

namespace {

class Throwing : public QObject {
public:
    // Throws for QEvent::User alone; other events keep their normal handling.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Handler failed");
        return QObject::event(event);
    }
};

} // namespace

TEST(ErrorBox, AnErrorNoHandlerCaughtIsShownAndTheProgramGoesOn) {
    // The cast is unchecked: the test program must have created an EditorApplication as its
    // application object.
    auto* app = static_cast<EditorApplication*>(QCoreApplication::instance());
    std::vector<BoxMessage> shown;
    app->set_error_presenter([&](QWidget*, const BoxMessage& m) { shown.push_back(m); });
    Throwing receiver;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &event);
    // The presenter holds a reference to the local vector, so it is replaced before the ASSERT_
    // below can leave the test early.
    app->set_error_presenter(show_in_message_box);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (BoxMessage{"MapEditor", QMessageBox::Critical, "Handler failed."}));
}
