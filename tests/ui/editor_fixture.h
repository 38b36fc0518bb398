#pragma once
// The editor built for a test: a private directory with a small tile set (config.ini and
// land/0.png .. land/N.png, one solid colour each), made the working directory; the document on
// the heap; every message box recorded instead of shown.

#include "support/test_support.h"
#include "support/tile_set_writer.h"
#include "ui/editor.h"

#include <QApplication>
#include <QColor>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using test_support::tile_colour;

// Documents live on the heap: one is about 570 KB.
inline std::unique_ptr<MapDocument> copy_of(const MapDocument& map) {
    return std::make_unique<MapDocument>(map);
}

// Which kinds of input the main window acted on (see EditorTest::try_main_window_input).
struct MainInput {
    bool view_press = false;
    bool key = false;
    bool menu_bar = false;
    bool operator==(const MainInput&) const = default;
};
inline constexpr MainInput kEveryInput{true, true, true};
inline constexpr MainInput kNoInput{false, false, false};
void PrintTo(const MainInput& input, std::ostream* os);

// Readable failures.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const BoxMessage& message, std::ostream* os);

// The editor's directory: a fresh one, the working directory while the test runs, since the
// SQL export writes there.
class EditorTest : public test_support::TempDirTest {
protected:
    EditorTest() : TempDirTest(WorkingDir::entered) {}

    void write_file_of_size(const std::filesystem::path& path, std::size_t size) const;
    // config.ini with "tiles=<tile_count>" and the tile files 0..files_up_to.
    void write_tile_set(int tile_count, int files_up_to) const;

    static constexpr int kTileCount = 60;

    void SetUp() override;
    void TearDown() override;

    // Builds the editor: start-up runs, the windows stay hidden and no tick has run.
    void build_editor();
    // Builds the editor and shows the main window; ticks may run from then on.
    void start_editor();

    Tmapper& window() { return m_editor->mapper; }
    Editor& editor() { return *m_editor; }
    MapDocument& map() { return *m_map; }
    const TmapperControls& ui() { return m_editor->mapper.controls(); }

    // A mouse movement without a button over `widget` at `at`.
    void move_over(QWidget* widget, QPoint at);
    // A real mouse movement and press on the client area at (x, y).
    void press_client(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    // Sets the combo box `brush` as a person would choose an item.
    void choose_brush(BrushMode mode);
    // Clicks a button of a dialog by its object name.
    void click(QWidget& parent, const char* button);
    void set_text(QWidget& parent, const char* edit, const QString& text);

    // Sends input to the main window through the window system, where a modal dialog blocks
    // it, and reports what it did: a left press on view cell (3, 3) with the land brush, a key
    // typed into calc_id, a click on the menu bar's "File". What an input changed is undone.
    MainInput try_main_window_input();
    // The title as the window system shows it.
    QString shown_title();

    std::vector<BoxMessage> boxes;
    // For each box after start-up: whether the view's timer was running when it showed.
    std::vector<bool> timer_running_at_box;

private:
    std::unique_ptr<MapDocument> m_map;
    std::unique_ptr<Editor> m_editor;
};
