// The three dialogs: the protocol with the main window, the new-map dialog's checks in order,
// renaming, and the about box.

#include "editor_fixture.h"

#include "model/templates.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Drives the dialogs as a user would, by menu actions, typed texts and button clicks, and then
// looks at the map, the title, the scroll bars, the main window's input and the message boxes
// collected in `boxes`. Most tests run in a started editor, where the title and view follow the
// map only after the timer's handler has run. The last test replaces the editor with a small
// recording host. Fields and buttons are found by object name, and a name that matches nothing
// gives a null pointer, so renaming a control breaks the tests here.
QString text_in(QWidget& dialog, const char* edit) {
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(edit))->text();
}

} // namespace

using Dialogs = EditorTest;

// While a dialog shows, the main window takes no input but stays enabled (not greyed); a
// closing button gives its input back.
TEST_F(Dialogs, EachBlocksTheMainWindowUntilAClosingButton) {
    start_editor();
    // Each row opens a dialog and closes it by one button, so a dialog with two closing buttons
    // has two rows. The "Create" row types nothing, so it also needs the dialog's initial texts to
    // pass every check.
    const struct {
        QAction* open;
        EditorDialog* dialog;
        const char* button;
        QString caption;
        QSize client;
    } cases[] = {
        {ui().N2, &editor().new_map, "cancel", "Create new map", {208, 167}},
        {ui().N2, &editor().new_map, "Create", "Create new map", {208, 167}},
        {ui().N6, &editor().map_options, "Cancel", "Map options", {212, 127}},
        {ui().N6, &editor().map_options, "Change", "Map options", {212, 127}},
        {ui().N12, &editor().about, "Button1", "About...", {344, 233}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EditorDialog& dialog = *c.dialog;
        EXPECT_TRUE(dialog.isHidden());
        // Checked on each row, so it also shows that the row before left the input free.
        EXPECT_EQ(try_main_window_input(), kEveryInput);
        c.open->trigger();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(try_main_window_input(), kNoInput);
        // The view keeps being redrawn.
        const TMap old_cell = cell(map(), 1, 1);
        // Cells are 52 pixels wide, so pixel (26, 26) is the middle of cell (1, 1). The wait runs
        // the event loop and nothing here calls the timer's handler, so the redraw has to come by
        // itself within a second.
        cell(map(), 1, 1).land_tile = 7;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window().view_image().pixel(26, 26) == tile_colour(7); }, 1000));
        // The cell is put back so that the next row again starts from a picture without tile 7.
        cell(map(), 1, 1) = old_cell;
        EXPECT_TRUE(window().isEnabled());
        EXPECT_TRUE(ui().client->isEnabled());
        EXPECT_TRUE(ui().MainMenu1->isEnabled());
        EXPECT_TRUE(dialog.isEnabled());
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(dialog.size(), c.client);
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            // In a Qt dialog a push button is an auto-default one unless told otherwise, and Enter
            // would then press it.
            EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
            EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        }

        // Neither Escape nor Enter on the focused button closes it.
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(c.button));
        button->setFocus();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        EXPECT_TRUE(dialog.isVisible());

        click(dialog, c.button);
        EXPECT_TRUE(dialog.isHidden());
        EXPECT_EQ(try_main_window_input(), kEveryInput);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Dialogs, HidingByOtherMeansGivesTheInputBack) {
    start_editor();
    ui().N12->trigger();
    ASSERT_EQ(try_main_window_input(), kNoInput);
    // No closing button is pressed, so the input must come back through the hiding itself.
    editor().about.close(); // as a window manager would
    EXPECT_TRUE(editor().about.isHidden());
    EXPECT_EQ(try_main_window_input(), kEveryInput);
}

// A failing check shows its own "Error!" box, the first failing one only; a text that is no
// number fails its conversion with the standard error box. Either way the dialog stays open
// with what was typed and the map is unchanged.
TEST_F(Dialogs, NewMapRefusesABadSizeWithOneBox) {
    start_editor();
    const auto check = [](QString text) { return BoxMessage{"Error!", QMessageBox::NoIcon, text}; };
    const auto conversion = [](QString text) {
        return BoxMessage{"MapEditor", QMessageBox::Critical, text};
    };
    // The width goes through all its checks before the height is looked at: "9" with an empty
    // height complains of the width, and "101" with "abc" never reaches the conversion of "abc".
    // Only a text of no characters counts as not entered; four spaces fail as a number.
    const struct {
        const char* width;
        const char* height;
        BoxMessage box;
    } cases[] = {
        {"", "", check(QStringLiteral("Error! Вы не ввели ширину карты!"))},
        {"9", "", check("Error! Map's width must be more than 9!")},
        {"-5", "10", check("Error! Map's width must be more than 9!")},
        {"101", "abc", check("Error! Map's width must be less than 101!")},
        {"10", "", check(QStringLiteral("Error! Вы не ввели высоту карты!"))},
        {"10", "9", check("Error! Map's height must be more than 9!")},
        {"10", "101", check("Error! Map's height must be less than 101!")},
        {"abc", "abc", conversion("'abc' is not a valid integer value.")},
        {"12 ", "10", conversion("'12 ' is not a valid integer value.")},
        {"12", "x", conversion("'x' is not a valid integer value.")},
        {"12", "    ", conversion("'    ' is not a valid integer value.")},
    };
    ui().N2->trigger();
    TNewMap& dialog = editor().new_map;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.text.toStdString());
        // Emptied on each row, so that the count of one below belongs to this click alone.
        boxes.clear();
        set_text(dialog, "mapwidth_e", c.width);
        set_text(dialog, "mapheight_e", c.height);
        click(dialog, "Create");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(text_in(dialog, "mapwidth_e"), c.width);
    }
    // Several rows had a good width of 12 and a bad height. The width is still the 10 of the
    // start, so nothing is stored until both sizes pass.
    EXPECT_EQ(map().map_width, 10);
}

// The name is stored as soon as Create is clicked, so it stays changed although the width of 5 is
// then refused.
TEST_F(Dialogs, NewMapTakesTheNameBeforeItsChecks) {
    start_editor();
    ui().N2->trigger();
    TNewMap& dialog = editor().new_map;
    set_text(dialog, "mapname_e", QStringLiteral("Остров"));
    set_text(dialog, "mapwidth_e", "5");
    click(dialog, "Create");
    ASSERT_EQ(boxes.size(), 1u);
    // Called directly to bring the title up to date without waiting for the timer.
    window().TimerTimer();
    EXPECT_EQ(shown_title(), QStringLiteral("MapEditor for Zandrel (Остров.map)"));
    // The map keeps its name in Windows-1251, one byte for each letter, while the dialog's field
    // holds Unicode.
    EXPECT_EQ(map().map_name.view(), "\xce\xf1\xf2\xf0\xee\xe2");

    // Cancel keeps the name; the next showing holds the texts as they were left.
    click(dialog, "cancel");
    EXPECT_EQ(map().map_name.view(), "\xce\xf1\xf2\xf0\xee\xe2");
    ui().N2->trigger();
    EXPECT_EQ(text_in(dialog, "mapname_e"), QStringLiteral("Остров"));
    EXPECT_EQ(text_in(dialog, "mapwidth_e"), "5");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("mapname_e")->maxLength(), 32);
}

TEST_F(Dialogs, NewMapSetsTheScrollRanges) {
    start_editor();
    ui().N2->trigger();
    TNewMap& dialog = editor().new_map;
    // A leading space is accepted, unlike the trailing one refused above, and "$C" is read as
    // hexadecimal 12.
    set_text(dialog, "mapwidth_e", " 30");
    set_text(dialog, "mapheight_e", "$C");
    click(dialog, "Create");
    ASSERT_TRUE(boxes.empty());
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(map().map_width, 30);
    EXPECT_EQ(map().map_height, 12);
    // The view shows 10 x 10 cells, so each maximum is the map's size less 10: 30 - 10 = 20 across
    // and 12 - 10 = 2 down.
    EXPECT_EQ(ui().HorBar->maximum(), 20);
    EXPECT_EQ(ui().VertBar->maximum(), 2);

    // With HorBar at 20 the view shows columns 21 to 30.
    cell(map(), 21, 5).land_tile = 7;
    cell(map(), 30, 5).land_tile = 8;
    ui().HorBar->setValue(20);
    window().TimerTimer();
    // Column 21 is now the first one drawn, and row 5 has its middle at 4 * 52 + 26 = 234. Column
    // 30 is the tenth drawn, with its middle at 9 * 52 + 26 = 494.
    EXPECT_EQ(window().view_image().pixel(26, 4 * 52 + 26), tile_colour(7));
    EXPECT_EQ(window().view_image().pixel(9 * 52 + 26, 4 * 52 + 26), tile_colour(8));

    // A smaller map pulls the position back to the new maximum.
    ui().N2->trigger();
    // Only the width is typed, since the height field still holds "$C" from the last showing.
    set_text(dialog, "mapwidth_e", "15");
    click(dialog, "Create");
    EXPECT_EQ(ui().HorBar->maximum(), 5);
    // The new maximum is 15 - 10 = 5, and a Qt scroll bar brings its value of 20 down to it.
    EXPECT_EQ(ui().HorBar->value(), 5);
}

// The start ID is converted only after the new size and tiles are in the map. The failure
// therefore leaves a half-made map: 30 wide and filled with tile 1, but with no location numbers,
// the old scroll range and the dialog still open.
TEST_F(Dialogs, NewMapWithABadStartIdStopsAfterTheLayout) {
    start_editor();
    ui().calc_id->setText("x");
    ui().N2->trigger();
    TNewMap& dialog = editor().new_map;
    set_text(dialog, "mapwidth_e", "30");
    set_text(dialog, "mapheight_e", "20");
    click(dialog, "Create");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'x' is not a valid integer value.");
    EXPECT_EQ(map().map_width, 30);
    EXPECT_EQ(cell(map(), 15, 10).land_tile, 1);
    EXPECT_EQ(cell(map(), 15, 10).loc_id, 0);
    // The range is set after the numbering, so it is still that of the 10-wide map, not 30 - 10 =
    // 20.
    EXPECT_EQ(ui().HorBar->maximum(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(try_main_window_input(), kNoInput);
}

// Unlike the new-map dialog, which keeps its texts between showings, this one reads the name from
// the map each time it opens, so a cancelled edit is gone at the next showing.
TEST_F(Dialogs, MapOptionsRenamesFromAFieldFilledOnEveryShowing) {
    start_editor();
    TMapOptions& dialog = editor().map_options;
    map().map_name.assign("\xd1\xe5\xe2\xe5\xf0"); // Север
    ui().N6->trigger();
    EXPECT_EQ(text_in(dialog, "mapname_e"), QStringLiteral("Север"));

    set_text(dialog, "mapname_e", "Edited but cancelled");
    click(dialog, "Cancel");
    EXPECT_EQ(map().map_name.view(), "\xd1\xe5\xe2\xe5\xf0");
    ui().N6->trigger();
    EXPECT_EQ(text_in(dialog, "mapname_e"), QStringLiteral("Север"));

    const QString forty = QString(40, QLatin1Char('n'));
    set_text(dialog, "mapname_e", forty);
    click(dialog, "Change");
    // Of the forty letters 32 arrive, the same limit as in the new-map dialog's field.
    EXPECT_EQ(map().map_name.view(), std::string(32, 'n'));

    ui().N6->trigger();
    set_text(dialog, "mapname_e", "");
    click(dialog, "Change");
    // An empty name is accepted, and the title then shows the bare extension.
    EXPECT_EQ(map().map_name.length, 0);
    window().TimerTimer();
    EXPECT_EQ(shown_title(), "MapEditor for Zandrel (.map)");

    // The title shows the name as it is, also what the toolkit would take for its own marks.
    for (const char* name : {"Coast [*]", "[*][*]", "a[*]b[*]c", "[*", "&Bay <b>"}) {
        SCOPED_TRACE(name);
        ui().N6->trigger();
        set_text(dialog, "mapname_e", QString::fromLatin1(name));
        click(dialog, "Change");
        window().TimerTimer();
        EXPECT_EQ(shown_title(), "MapEditor for Zandrel (" + QString::fromLatin1(name) + ".map)");
    }
}

TEST_F(Dialogs, AboutBoxShowsTheProgramAndItsAuthors) {
    start_editor();
    QStringList texts;
    for (QLabel* label : editor().about.findChildren<QLabel*>())
        texts << label->text();
    for (const char* expected : {" Map Editor", "Version: 0.7", "Authors", "Idea", "Programming",
                                 "My site:", "My e-mail:", "MapEditor team", "mapeditor.invalid",
                                 "team@mapeditor.invalid"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
    auto* title = editor().about.findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 19);
    EXPECT_EQ(title->geometry(), QRect(105, 8, 108, 24));
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
    // The values stand in one column at x = 200.
    for (QLabel* label : editor().about.findChildren<QLabel*>()) {
        // Bold type is what tells the values from their captions; the title is bold too and is
        // left out.
        if (label->font().bold() && label != title) {
            EXPECT_EQ(label->x(), 200) << label->text().toStdString();
            // The text at its full width must end at least 8 pixels before the right edge of the
            // 344-pixel box.
            EXPECT_LE(label->x() + label->sizeHint().width(), 344 - 8)
                << label->text().toStdString();
        }
    }
    EXPECT_EQ(editor().about.findChild<QPushButton*>("Button1")->text(), "Close!");
}

namespace {

// A host without a main window: what a dialog reaches is all it offers.
class RecordingHost : public DialogHost {
public:
    MapDocument& document() override { return *map; }
    std::string start_id_text() const override { return start_id; }
    void map_size_changed() override { ++size_changes; }
    // Runs the command at once and catches nothing, so an exception would not become an entry in
    // `refusals`.
    void run_command(QWidget*, const std::function<void()>& command) override { command(); }
    // Copies the text, because the view may point to characters that do not outlive the call.
    void show_refusal(QWidget*, std::string_view text) override { refusals.emplace_back(text); }
    QWidget& main_window() override { return window; }

    std::unique_ptr<MapDocument> map = std::make_unique<MapDocument>();
    std::string start_id = "500";
    int size_changes = 0;
    std::vector<std::string> refusals;
    QWidget window;
};

} // namespace

// The host is declared first and so outlives every dialog that refers to it. The dialogs act one
// after another on the same map, and the counts in the host run on through the whole test.
TEST(DialogHost, TheDialogsWorkThroughItAlone) {
    RecordingHost host;
    set_startup_map(*host.map);
    {
        TNewMap dialog(host);
        dialog.open_dialog();
        // Only the width is typed; the height has to come from the text that the dialog starts
        // with.
        dialog.findChild<QLineEdit*>("mapwidth_e")->setText("30");
        QTest::mouseClick(dialog.findChild<QPushButton*>("Create"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isHidden());
    }
    EXPECT_EQ(host.map->map_width, 30);
    // Zero stands for "none found yet", and cells without a positive ID are passed over, so the
    // loop ends with the lowest ID given.
    int32_t first_id = 0; // numbered from the host's start-ID text
    for (const TMap& c : host.map->map_cells)
        if (c.loc_id > 0 && (first_id == 0 || c.loc_id < first_id))
            first_id = c.loc_id;
    EXPECT_EQ(first_id, 500);
    EXPECT_EQ(host.size_changes, 1);
    EXPECT_TRUE(host.refusals.empty());

    TMapOptions options(host);
    options.open_dialog();
    options.findChild<QLineEdit*>("mapname_e")->setText("North");
    QTest::mouseClick(options.findChild<QPushButton*>("Change"), Qt::LeftButton);
    EXPECT_EQ(host.map->map_name.view(), "North");

    TNewMap refused(host);
    refused.open_dialog();
    refused.findChild<QLineEdit*>("mapwidth_e")->setText("5");
    QTest::mouseClick(refused.findChild<QPushButton*>("Create"), Qt::LeftButton);
    // Exactly one refusal has reached the host, and the earlier successful steps added none.
    EXPECT_EQ(host.refusals, std::vector<std::string>{std::string(kWidthTooSmall)});
    EXPECT_TRUE(refused.isVisible());
    // Still the 1 from the first dialog: neither renaming the map nor a refused size reports a
    // change of size.
    EXPECT_EQ(host.size_changes, 1);
}
