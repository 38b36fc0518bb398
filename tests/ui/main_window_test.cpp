// The main window: layout, menu, start-up, the brush and the palette through real mouse events,
// the view's ticks, and a start-up that fails.

#include "editor_fixture.h"

#include "model/codec.h"
#include "model/templates.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// One row of the layout table. The name is looked up below the client area, and the geometry is
// relative to the widget's own parent: "grid" at (8, 16) lies inside GroupBox1, not at (8, 16) of
// the client area.
struct Placed {
    const char* name;
    // The position is compared in any case. A size of 0 skips the check of that dimension, since
    // it then depends on the font and style.
    QRect geometry; // width or height 0: sized by its content
    QString text;
};

// Tries the widget kinds that carry a caption. Others, such as scroll bars and the combo box, give
// a null string, which compares equal to the table's {}. A label showing a pixmap, like img2, has
// empty text and matches {} as well.
QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        return check->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    return {};
}

} // namespace

using MainWindow = EditorTest;

TEST_F(MainWindow, ControlsSitAtTheirPlacesWithTheirCaptions) {
    start_editor();
    const Placed placed[] = {
        {"HorBar", {0, 521, 537, 17}, {}},
        {"VertBar", {521, 0, 17, 520}, {}},
        {"TileSet", {544, 0, 54, 520}, {}},
        {"TileBar", {600, 0, 17, 521}, {}},
        {"Label1", {624, 0, 0, 0}, "Brush type"},
        {"brush", {624, 16, 137, 0}, {}},
        {"GroupBox1", {624, 64, 137, 137}, "Show on map"},
        {"grid", {8, 16, 121, 17}, "Grid"},
        {"pass", {8, 32, 121, 17}, "Passability"},
        {"id", {8, 48, 121, 17}, "ID tile"},
        {"number", {8, 64, 121, 17}, "Tile's number"},
        {"Opisanie_CB", {8, 80, 121, 17}, "Description"},
        {"GroupBox2", {624, 200, 137, 105}, "Selected tile"},
        {"img2", {8, 16, 52, 52}, {}},
        {"numb", {8, 72, 0, 0}, "Number: 1"},
        {"size", {8, 88, 0, 0}, "Size: 52x52"},
        {"GroupBox3", {624, 312, 137, 89}, "Recalculate ID"},
        {"Label2", {8, 16, 105, 0}, "Begin recalculate from"},
        {"calc_id", {8, 32, 121, 21}, "1"},
        {"calc", {8, 56, 121, 25}, "Start!"},
        {"descr", {624, 408, 137, 49}, "Description"},
        {"Name_tile", {8, 16, 121, 21}, "Wilderness"},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        // The search is recursive, so controls inside the group boxes are found from the client
        // area too. The assertion after it must stop the test, because the next line dereferences
        // the result.
        auto* widget = ui().client->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(widget, nullptr);
        const QRect actual = widget->geometry();
        EXPECT_EQ(actual.topLeft(), p.geometry.topLeft());
        if (p.geometry.width() > 0) {
            EXPECT_EQ(actual.width(), p.geometry.width());
        }
        if (p.geometry.height() > 0) {
            EXPECT_EQ(actual.height(), p.geometry.height());
        }
        EXPECT_EQ(text_of(widget), p.text);
    }

    EXPECT_EQ(ui().client->size(), QSize(kClientWidth, kClientHeight));
    // The client area starts right below the menu bar, so the bar's height adds to the window's
    // and takes nothing from the client's 520 pixel view.
    EXPECT_EQ(ui().client->mapTo(&window(), QPoint(0, 0)).y(), ui().MainMenu1->height());
    EXPECT_EQ(window().height(), ui().MainMenu1->height() + kClientHeight);
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    EXPECT_EQ(window().minimumSize(), window().maximumSize());
    // findChild looks without creating. QMainWindow::statusBar() would make a status bar on its
    // first call and so defeat the check.
    EXPECT_EQ(window().findChild<QStatusBar*>(), nullptr);
    EXPECT_EQ(window().findChild<QToolBar*>(), nullptr);
    const Qt::WindowFlags flags = window().windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    QStringList items;
    for (int i = 0; i < ui().brush->count(); ++i)
        items << ui().brush->itemText(i);
    EXPECT_EQ(items, QStringList({"Land", "Passability", "Description", "ID tile"}));
    EXPECT_EQ(ui().brush->currentIndex(), 0);
    EXPECT_FALSE(ui().brush->isEditable());
    for (QCheckBox* box : {ui().grid, ui().pass, ui().id, ui().number, ui().Opisanie_CB})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // isHidden() asks about the widget's own hidden state; the panel belongs to the description
    // brush, and start-up selects Land. Its geometry in the table is checked all the same.
    EXPECT_TRUE(ui().descr->isHidden());
    EXPECT_EQ(ui().Name_tile->maxLength(), 32);
}

// Flattens the menu bar into lines of object name and caption, items indented by two spaces, so
// one comparison covers nesting, order, captions and separators. The order is the one displayed:
// N13 stands right after N10.
TEST_F(MainWindow, MenuHoldsEveryItemInOrder) {
    start_editor();
    QStringList seen;
    for (QAction* top : ui().MainMenu1->actions()) {
        // Top-level entries must each own a menu, as menu() is dereferenced here and below.
        seen << top->menu()->objectName() + " " + top->text();
        for (QAction* item : top->menu()->actions())
            seen << "  " + item->objectName() + " " + (item->isSeparator() ? "-" : item->text());
    }
    const QStringList expected = {
        "N1 File",
        "  N2 New map",
        "  SQL1 Create SQL-Query",
        "  map2 Open map from .map",
        "  map1 Save map to .map",
        "  N3 -",
        "  N4 Exit",
        "N5 Map",
        "  N6 Map options",
        "  N7 -",
        "  N8 Create map (Sea)",
        "  N9 Create map (Desert)",
        "  N10 Create map(Herbage)",
        "  N13 Create map(Ice)",
        "N11 Help",
        "  N12 About...",
    };
    EXPECT_EQ(seen, expected);

    // File's commands carry the platform's keys, beside their unchanged captions.
    EXPECT_EQ(ui().map2->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(ui().map1->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(ui().N4->shortcut(), QKeySequence(QKeySequence::Quit));
    // On a platform without a binding for a standard key both sides of a comparison above would be
    // empty and equal. This makes sure that Open at least is a real key.
    EXPECT_FALSE(ui().map2->shortcut().isEmpty());
}

// Uses build_editor, not start_editor, to see the state between start-up and the first frame: the
// title has no map name yet, and the tick is then called by hand.
TEST_F(MainWindow, StartUpShowsTheDesertMapAfterTheFirstTick) {
    build_editor();
    EXPECT_EQ(shown_title(), "MapEditor for Zandrel");
    EXPECT_EQ(map().map_width, 10);
    EXPECT_EQ(map().map_name.view(), "Untitled");
    // The IDs expected in these tests fit a count row by row over a 6 by 6 block that starts at
    // cell (3, 3). Cell (8, 8) is 5 * 6 + 5 + 1 = 36, cell (5, 5) is 2 * 6 + 2 + 1 = 15, and cell
    // (4, 3) is 2.
    EXPECT_EQ(cell(map(), 8, 8).loc_id, 36);

    auto* timer = window().findChild<QTimer*>("Timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);

    // The 10 by 10 map just fills the view of 520 / 52 = 10 cells, which leaves nothing to scroll.
    for (QScrollBar* bar : {ui().HorBar, ui().VertBar}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 0);
    }
    // The palette shows ten tiles from value + 1 on, so at the maximum of 50 its slots hold tiles
    // 51 to 60.
    EXPECT_EQ(ui().TileBar->maximum(), kTileCount - 10);
    for (QScrollBar* bar : {ui().HorBar, ui().VertBar, ui().TileBar}) {
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->pageStep(), 1);
    }
    EXPECT_EQ(window().cur_tile(), 1);
    EXPECT_EQ(ui().img2->pixmap().toImage().pixel(10, 10), tile_colour(1));

    window().TimerTimer();
    EXPECT_EQ(shown_title(), "MapEditor for Zandrel (Untitled.map)");
    // Cell (3, 3) is the coast's top-left corner, tile 45; the palette's first slot tile 1.
    EXPECT_EQ(window().view_image().pixel(2 * 52 + 26, 2 * 52 + 26), tile_colour(45));
    EXPECT_EQ(window().palette_image().pixel(26, 26), tile_colour(1));
}

TEST_F(MainWindow, LandBrushActsOnTheCellUnderThePointer) {
    start_editor();
    // y = 313 falls in slot 313 / 52 = 6, counted from 0. With the palette unscrolled that is tile
    // 6 + 1 = 7.
    QTest::mouseClick(ui().TileSet, Qt::LeftButton, Qt::NoModifier, {10, 6 * 52 + 1});
    ASSERT_EQ(window().cur_tile(), 7);
    const struct {
        QPoint at;
        int col, row;
    } cases[] = {{{0, 0}, 1, 1}, {{51, 51}, 1, 1}, {{52, 0}, 2, 1}, {{519, 519}, 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        // Two cases hit cell (1, 1), so it is cleared first; a 7 afterwards can come only from
        // this press. The points straddle a cell's edge: x = 51 is still column 1, x = 52 is
        // column 2.
        cell(map(), c.col, c.row).land_tile = 0;
        press_client(c.at);
        EXPECT_EQ(cell(map(), c.col, c.row).land_tile, 7);
    }

    // The right button writes tile 0. 260 / 52 = 5, hence column and row 6.
    press_client({5 * 52, 5 * 52}, Qt::RightButton);
    EXPECT_EQ(cell(map(), 6, 6).land_tile, 0);

    // Outside the view, and with the middle button, nothing changes.
    const auto before = copy_of(map());
    // x = 520 is the first pixel past the view, and VertBar begins at 521. The press therefore
    // lands on the client area itself, whose own range check has to reject it; y = 520 above
    // HorBar is the same case.
    press_client({520, 100});
    press_client({100, 520});
    press_client({530, 520}); // the strip between the scroll bars
    press_client({200, 200}, Qt::MiddleButton);
    EXPECT_EQ(map(), *before);
}

TEST_F(MainWindow, BrushReachesTheLastCellWhenScrolledToTheEnd) {
    start_editor();
    new_map(map(), "Big", 100, 100, "1");
    // new_map changes the document alone. Until the ranges follow, both scroll bars still end at 0
    // and would clamp the 90 below to 0.
    window().set_view_ranges();
    ui().HorBar->setValue(90);
    ui().VertBar->setValue(90);
    choose_brush(BrushMode::Passability);
    // Pixel 519 is in slot 9, so the cell is 90 + 9 + 1 = 100 in both directions, the map's last.
    // The left button blocks the cell, the right one opens it again.
    press_client({519, 519});
    EXPECT_EQ(cell(map(), 100, 100).passable, 0);
    press_client({519, 519}, Qt::RightButton);
    EXPECT_EQ(cell(map(), 100, 100).passable, 1);
}

TEST_F(MainWindow, MovementOverAControlKeepsTheCursorCell) {
    start_editor();
    move_over(ui().client, {100, 100});
    EXPECT_EQ(window().cursor_cell().col, 2);
    // A label or a group box lets the movement through to the client area, but it is not
    // the window's own.
    move_over(ui().Label1, {2, 2});
    // The point is below the last check box, which ends at y = 97, so the group box itself
    // receives the movement. If the window took it, x = 624 + 100 = 724 would give column 14.
    move_over(ui().GroupBox1, {100, 120});
    EXPECT_EQ(window().cursor_cell().col, 2);
    EXPECT_EQ(window().cursor_cell().row, 2);
    // Outside the view but on the window's own surface it follows.
    move_over(ui().client, {530, 520});
    // 530 / 52 = 10 gives column 11 on a map 10 wide: the cursor cell is not limited to the map,
    // so code that uses it as an index must check it first.
    EXPECT_EQ(window().cursor_cell().col, 11);
    EXPECT_EQ(window().cursor_cell().row, 11);
}

TEST_F(MainWindow, DescriptionBrushWritesAndPicksUpThroughTheCodec) {
    start_editor();
    choose_brush(BrushMode::Description);
    EXPECT_TRUE(ui().descr->isVisible());

    ui().Name_tile->setText(QStringLiteral("Пустыня"));
    press_client({2 * 52, 2 * 52}); // cell (3, 3)
    // Seven Cyrillic letters are stored as seven Windows-1251 bytes, one per letter, not as UTF-8.
    EXPECT_EQ(desc(map(), 3, 3).view(), "\xcf\xf3\xf1\xf2\xfb\xed\xff");

    // Picking up an empty description clears the edit, which proves that the text picked up next
    // comes from the map and was not left over.
    press_client({0, 0}, Qt::RightButton); // water: empty
    EXPECT_EQ(ui().Name_tile->text(), "");
    press_client({2 * 52 + 10, 2 * 52 + 10}, Qt::RightButton);
    EXPECT_EQ(ui().Name_tile->text(), QStringLiteral("Пустыня"));

    choose_brush(BrushMode::Land);
    EXPECT_TRUE(ui().descr->isHidden());
}

TEST_F(MainWindow, IdBrushPicksUpAndRefusesATextThatIsNoNumber) {
    start_editor();
    choose_brush(BrushMode::IdTile);
    press_client({3 * 52, 2 * 52}, Qt::RightButton); // cell (4, 3): ID 2
    EXPECT_EQ(ui().calc_id->text(), "2");

    ui().calc_id->setText("abc");
    const auto before = copy_of(map());
    press_client({3 * 52, 2 * 52});
    EXPECT_EQ(map(), *before);
    // The assertion guards boxes[0] below and also shows that a single press reports once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (BoxMessage{"MapEditor", QMessageBox::Critical,
                                    "'abc' is not a valid integer value."}));

    // The brush accepts a negative ID, unlike the Start! button, which refuses anything below 1.
    ui().calc_id->setText("-7");
    press_client({3 * 52, 2 * 52});
    EXPECT_EQ(cell(map(), 4, 3).loc_id, -7);
}

TEST_F(MainWindow, PaletteSelectsWithAnyButtonWhereItIsScrolled) {
    start_editor();
    ui().TileBar->setValue(5);
    // 130 / 52 = 2, plus the scroll position 5, plus 1 makes tile 8. The middle click at y = 0
    // gives 0 + 5 + 1 = 6.
    QTest::mouseClick(ui().TileSet, Qt::RightButton, Qt::NoModifier, {10, 130});
    EXPECT_EQ(window().cur_tile(), 8);
    EXPECT_EQ(ui().numb->text(), "Number: 8");
    EXPECT_EQ(ui().img2->pixmap().toImage().pixel(26, 26), tile_colour(8));

    QTest::mouseClick(ui().TileSet, Qt::MiddleButton, Qt::NoModifier, {40, 0});
    EXPECT_EQ(window().cur_tile(), 6);

    ui().TileBar->setValue(ui().TileBar->maximum());
    // The last pixel of the palette at its last position: 9 + 50 + 1 = 60, the highest tile.
    QTest::mouseClick(ui().TileSet, Qt::LeftButton, Qt::NoModifier, {10, 519});
    EXPECT_EQ(window().cur_tile(), kTileCount);

    window().TimerTimer();
    EXPECT_EQ(window().palette_image().pixel(26, 9 * 52 + 26), tile_colour(kTileCount));
}

TEST_F(MainWindow, StartRenumbersOrRefuses) {
    start_editor();
    // Renumbering begins with the given number at cell (3, 3), the first one that carries an ID.
    ui().calc_id->setText("100");
    QTest::mouseClick(ui().calc, Qt::LeftButton);
    EXPECT_EQ(cell(map(), 3, 3).loc_id, 100);
    EXPECT_TRUE(boxes.empty());

    // These texts are valid numbers, so they get past the conversion and meet the range check,
    // which has its own box title and no icon. The 100 from the run above must survive.
    for (const char* text : {"0", "-5"}) {
        SCOPED_TRACE(text);
        boxes.clear();
        ui().calc_id->setText(text);
        QTest::mouseClick(ui().calc, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  (BoxMessage{"Error!", QMessageBox::NoIcon, "ID tiles must be more than 0!"}));
        EXPECT_EQ(cell(map(), 3, 3).loc_id, 100);
    }

    boxes.clear();
    // An empty text already fails the conversion, so the message is that of the ID brush and not
    // the one about the range.
    ui().calc_id->setText("");
    QTest::mouseClick(ui().calc, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'' is not a valid integer value.");
}

TEST_F(MainWindow, TemplateCommandsKeepIdsAndSize) {
    start_editor();
    const struct {
        QAction* action;
        int32_t interior;
    } cases[] = {{ui().N8, 49}, {ui().N10, 2}, {ui().N13, 4}, {ui().N9, 1}};
    // The desert comes last because start-up already shows it: after the ice map's 4, a 1 at cell
    // (5, 5) proves that the command really refilled the land. ID 15 stays through all four.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->text().toStdString());
        c.action->trigger();
        EXPECT_EQ(cell(map(), 5, 5).land_tile, c.interior);
        EXPECT_EQ(cell(map(), 5, 5).loc_id, 15);
        EXPECT_EQ(map().map_width, 10);
    }
}

TEST_F(MainWindow, TickComposesOnlyWhenItsInputsChanged) {
    start_editor();
    // Brings the images up to date first, so that the count read next is a steady baseline and the
    // second tick has nothing to do.
    window().TimerTimer();
    const long long composed = window().composed_count();
    window().TimerTimer();
    EXPECT_EQ(window().composed_count(), composed);

    // A brush press, a scroll, a switch and a tile choice each show on the next tick.
    QTest::mouseClick(ui().TileSet, Qt::LeftButton, Qt::NoModifier, {10, 3 * 52});
    press_client({26, 26});
    window().TimerTimer();
    // The tile choice and the press fall between two ticks and cost one composition together, not
    // two.
    EXPECT_EQ(window().composed_count(), composed + 1);
    EXPECT_EQ(window().view_image().pixel(26, 26), tile_colour(4));

    ui().TileBar->setValue(3);
    window().TimerTimer();
    EXPECT_EQ(window().composed_count(), composed + 2);
    // Scrolled by 3, the first slot shows tile 3 + 1 = 4.
    EXPECT_EQ(window().palette_image().pixel(26, 26), tile_colour(4));

    QTest::mouseClick(ui().grid, Qt::LeftButton, Qt::NoModifier, {8, 8});
    ASSERT_TRUE(ui().grid->isChecked());
    window().TimerTimer();
    EXPECT_EQ(window().composed_count(), composed + 3);
    // The pixel lies on the left edge of cell (1, 1), where the grid's yellow frame covers the
    // tile.
    EXPECT_EQ(window().view_image().pixel(0, 26), qRgb(255, 255, 0));
}

using FailedStartUp = EditorTest;

// Runs three broken tile sets through start-up in one test. The directory, the document, the
// recorded boxes and the application's icon outlive a round, so each is reset before the editor is
// built again.
TEST_F(FailedStartUp, ShowsTheErrorAndLeavesOnlyExitAndAbout) {
    const struct {
        const char* name;
        // -1 writes no tile set at all. A count of 9 would put the palette bar's maximum at 9 - 10
        // = -1, below its minimum.
        int tile_count;
        // The number of the last tile file written. Files 0 to 10 are enough for a count of 9,
        // which leaves the count as the cause there; with a count of 20, tile 11 is the first one
        // missing.
        int files_up_to;
        const char* text;
    } cases[] = {
        {"no config", -1, 10, "Scrollbar property out of range."},
        {"count below 10", 9, 10, "Scrollbar property out of range."},
        {"missing tile file", 20, 10,
         "Cannot open file \"land/11.png\". No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir() / "land");
        std::filesystem::remove(dir() / "config.ini");
        if (c.tile_count >= 0)
            write_tile_set(c.tile_count, c.files_up_to);
        boxes.clear();
        const auto zero = std::make_unique<MapDocument>();
        map() = *zero;
        // The icon belongs to the application, so one set in an earlier round would let the check
        // below pass without this start-up setting any.
        QApplication::setWindowIcon(QIcon());
        start_editor();

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], (BoxMessage{"MapEditor", QMessageBox::Critical, c.text}));
        // No frame comes to set the icon after: the box and the window have it at once.
        EXPECT_FALSE(QApplication::windowIcon().isNull());
        EXPECT_FALSE(window().view_ready());
        EXPECT_FALSE(window().findChild<QTimer*>("Timer")->isActive());
        // The labels keep the captions they were built with; a start-up that succeeds replaces
        // them with "Number: 1" and "Size: 52x52".
        EXPECT_EQ(ui().numb->text(), QStringLiteral("Номер тайла"));
        EXPECT_EQ(ui().size->text(), QStringLiteral("Размер"));
        // The failure comes before the document is touched: no desert map, no name.
        EXPECT_EQ(map(), *zero);
        // Disabling the client area disables the controls in it as well. Menu actions are not its
        // children, so they are checked one by one.
        EXPECT_FALSE(ui().client->isEnabled());
        for (QAction* action : {ui().N2, ui().SQL1, ui().map2, ui().map1, ui().N6, ui().N8, ui().N9,
                                ui().N10, ui().N13})
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        EXPECT_TRUE(ui().N4->isEnabled());
        EXPECT_TRUE(ui().N12->isEnabled());

        ui().N12->trigger();
        EXPECT_TRUE(editor().about.isVisible());
        click(editor().about, "Button1");
        EXPECT_TRUE(editor().about.isHidden());
        // Closing the About window must not bring the disabled client area back.
        EXPECT_FALSE(ui().client->isEnabled());
    }
}
