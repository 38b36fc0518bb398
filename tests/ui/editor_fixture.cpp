/*
 * Runs a real editor on a temporary tile set and drives it with made-up input. SetUp writes the
 * tile files and allocates the document, but no editor exists until a test calls build_editor or
 * start_editor, so window(), editor() and ui() must not be used before that. Messages the editor
 * raises land in boxes through a recording callback. Input is either sent straight to a widget, or
 * goes through the native window handle where the effect of a modal dialog matters.
 */
#include "editor_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <fstream>
#include <ostream>

// GoogleTest finds these overloads by argument-dependent lookup when it prints the operands of a
// failed comparison.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const BoxMessage& message, std::ostream* os) {
    *os << "{caption ";
    PrintTo(message.caption, os);
    *os << ", icon " << message.icon << ", text ";
    PrintTo(message.text, os);
    *os << "}";
}

void PrintTo(const MainInput& input, std::ostream* os) {
    *os << "{view press " << input.view_press << ", key " << input.key << ", menu bar "
        << input.menu_bar << "}";
}

void EditorTest::write_file_of_size(const std::filesystem::path& path, std::size_t size) const {
    test_support::write_file(path.string(), std::string(size, '\0'));
}

// The two numbers are independent, so a test can announce a tile count that the picture files do
// not match.
void EditorTest::write_tile_set(int tile_count, int files_up_to) const {
    test_support::write_tile_config(dir(), std::to_string(tile_count));
    test_support::write_tile_pictures(dir(), files_up_to);
}

void EditorTest::SetUp() {
    TempDirTest::SetUp();
    write_tile_set(kTileCount, kTileCount);
    m_map = std::make_unique<MapDocument>();
}

void EditorTest::TearDown() {
    // The editor was built on *m_map and dir(), so it goes before the base class tears down; m_map
    // lives until the fixture itself is destroyed.
    m_editor.reset();
    TempDirTest::TearDown();
}

void EditorTest::build_editor() {
    const auto record = [this](QWidget*, const BoxMessage& message) {
        boxes.push_back(message);
        // During the first build m_editor is still null, so start-up boxes enter boxes only and
        // the two vectors can differ in length. During a rebuild it still points to the earlier
        // editor, whose timer is then the one asked.
        if (m_editor)
            timer_running_at_box.push_back(window().findChild<QTimer*>("Timer")->isActive());
    };
    m_editor = std::make_unique<Editor>(*m_map, dir().string(), dir().string(), record);
}

void EditorTest::start_editor() {
    build_editor();
    window().show();
    // A failed ASSERT_ leaves this helper only; the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
}

void EditorTest::move_over(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// QTest takes the point (0, 0) for "the widget's centre", so the events are made here.
void EditorTest::press_client(QPoint at, Qt::MouseButton button) {
    QWidget* client = ui().client;
    move_over(client, at);
    const QPoint global = client->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(client, &press);
    // The last button argument is the state after the event: the press reports the button as held,
    // the release reports none.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(client, &release);
}

void EditorTest::choose_brush(BrushMode mode) {
    // Relies on the combo box items standing in the order of the BrushMode values. Choosing the
    // current item again emits no change signal.
    ui().brush->setCurrentIndex(static_cast<int>(mode));
}

void EditorTest::click(QWidget& parent, const char* button) {
    auto* b = parent.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

void EditorTest::set_text(QWidget& parent, const char* edit, const QString& text) {
    auto* e = parent.findChild<QLineEdit*>(QString::fromLatin1(edit));
    ASSERT_NE(e, nullptr) << edit;
    e->setText(text);
}

MainInput EditorTest::try_main_window_input() {
    MainInput acted;
    QWindow* handle = window().windowHandle();
    EXPECT_NE(handle, nullptr) << "the main window is not shown";
    // ASSERT_ macros need a void function, so the null handle is checked by hand and reported as
    // no input acted on.
    if (!handle)
        return acted;
    const auto in_window = [&](QWidget* widget, QPoint at) { return widget->mapTo(&window(), at); };

    // A press on cell (3, 3) paints it with cur_tile.
    const int old_brush = ui().brush->currentIndex();
    choose_brush(BrushMode::Land);
    TMap& target = cell(map(), 3, 3);
    const TMap old_cell = target;
    // One more than cur_tile can't equal it, so equality after the click proves that the press
    // painted the cell.
    target.land_tile = window().cur_tile() + 1;
    // Cells are 52 pixels wide and counted from 1: the third starts at 2 * 52 = 104 and its centre
    // is at 130. The point is fixed, so it meets map cell (3, 3) only while the view is not
    // scrolled.
    const QPoint cell_centre = in_window(ui().client, {2 * 52 + 26, 2 * 52 + 26});
    QTest::mouseMove(handle, cell_centre);
    QTest::mouseClick(handle, Qt::LeftButton, {}, cell_centre);
    acted.view_press = target.land_tile == window().cur_tile();
    target = old_cell;
    ui().brush->setCurrentIndex(old_brush);
    QTest::mouseMove(handle, in_window(ui().client, {700, 530})); // off the view

    // A key reaches the focused field.
    const QString old_text = ui().calc_id->text();
    ui().calc_id->setFocus();
    QTest::keyClick(handle, Qt::Key_7);
    acted.key = ui().calc_id->text() != old_text;
    ui().calc_id->setText(old_text);

    // A click on "File" opens its menu.
    QAction* file = ui().MainMenu1->actions().constFirst();
    QTest::mouseClick(handle, Qt::LeftButton, {},
                      in_window(ui().MainMenu1, ui().MainMenu1->actionGeometry(file).center()));
    // The popup is non-null only if the click got through; it is closed so that it doesn't catch
    // later input.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        acted.menu_bar = true;
        popup->close();
    }
    return acted;
}

QString EditorTest::shown_title() {
    window().winId(); // the native window carries the title as shown
    return window().windowHandle()->title();
}
