// The file commands of the File menu through their real dialogs: saving, opening, the SQL
// export, and the errors they show.

#include "editor_fixture.h"

#include "files/map_file.h"
#include "model/map_ops.h"
#include "model/templates.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// A file that can't be opened gives an empty string, so a missing file shows up as a failed size
// or content check.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class FileCommands : public EditorTest {
protected:
    // Runs `command`, answering the file dialog it opens: `answer` gets the dialog (and may
    // accept or reject it); if it leaves the dialog open, the dialog is rejected.
    void with_dialog(QAction* command, const std::function<void(QFileDialog&)>& answer) {
        bool answered = false;
        // The timer is queued first because trigger() does not return while the dialog is open;
        // the lambda runs in the dialog's event loop. The flag tells a dialog that was answered
        // from a command that opened none.
        QTimer::singleShot(0, &window(), [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            answered = dialog != nullptr;
            if (!dialog)
                return;
            answer(*dialog);
            // A dialog left open would keep trigger() from returning, so callers that only inspect
            // it need not close it.
            if (dialog->isVisible())
                dialog->reject();
        });
        command->trigger();
        EXPECT_TRUE(answered) << "no file dialog";
    }

    // Types `path` into the dialog's name field and accepts it, as a person does.
    static void type_and_accept(QFileDialog& dialog, const std::filesystem::path& path) {
        // This is the object name inside Qt's own file dialog, so the helper depends on that
        // dialog being used rather than a native one.
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path.string()));
        // QFileDialog declares accept() protected while QDialog has it public; the call is
        // virtual, so the file dialog's version still runs.
        static_cast<QDialog&>(dialog).accept();
    }

    void choose(QAction* command, const std::filesystem::path& path) {
        with_dialog(command, [&](QFileDialog& dialog) { type_and_accept(dialog, path); });
    }
};

TEST_F(FileCommands, SaveDialogOffersTheMapFilterAndAddsTheSuffix) {
    start_editor();
    with_dialog(ui().map1, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "SaveMap");
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Elvarith MAP (*.map)"});
        EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.defaultSuffix(), "map");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        type_and_accept(dialog, dir() / "plain");
    });
    EXPECT_TRUE(boxes.empty());
    const std::string bytes = read_bytes(dir() / "plain.map");
    EXPECT_EQ(bytes.size(), kMapFileSize);
    // The name is stored with its length in front: byte 8, then the eight letters, nine bytes in
    // all. The hex escape ends before 'U', which is no hex digit.
    EXPECT_EQ(bytes.substr(0, 9), "\x08Untitled");

    // The next saving offers the path chosen last, and replaces the file without a question.
    cell(map(), 1, 1).land_tile = 7;
    with_dialog(ui().map1, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), (dir() / "plain.map").string());
        static_cast<QDialog&>(dialog).accept();
    });
    // Byte 45 holds the land_tile of cell (1, 1), so a 7 there shows that the second saving
    // replaced the file.
    EXPECT_EQ(read_bytes(dir() / "plain.map")[45], 7);
    EXPECT_TRUE(window().findChild<QTimer*>("Timer")->isActive());
}

TEST_F(FileCommands, OpeningReplacesTheMapAndPullsTheScrollPositionBack) {
    auto small = std::make_unique<MapDocument>();
    set_startup_map(*small);
    small->map_name.assign("Small");
    cell(*small, 50, 50).land_tile = 33; // outside the used area, kept by the file
    save_map_file(*small, (dir() / "small.map").string());

    start_editor();
    new_map(map(), "Wide", 40, 30, "1");
    // Scroll bars clamp values to their range, so the ranges must follow the new size before 20
    // and 15 can be set.
    window().set_view_ranges();
    ui().HorBar->setValue(20);
    ui().VertBar->setValue(15);

    choose(ui().map2, dir() / "small"); // typed without its extension
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(map(), *small);
    // The opened map fits the view, so the range shrinks to zero and the old positions 20 and 15
    // must be pulled back with it.
    EXPECT_EQ(ui().HorBar->maximum(), 0);
    EXPECT_EQ(ui().HorBar->value(), 0);
    EXPECT_EQ(ui().VertBar->value(), 0);
    // Runs one tick by hand, so the title is brought up to date without waiting for the timer.
    window().TimerTimer();
    // The title takes the name stored in the map, "Small", not the lower-case file name.
    EXPECT_EQ(shown_title(), "MapEditor for Zandrel (Small.map)");

    with_dialog(ui().map2, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "OpenMap");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        // AnyFile lets a name that doesn't exist pass the dialog, so the editor's own error box
        // reports it.
        EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), (dir() / "small.map").string());
    });
}

TEST_F(FileCommands, ErrorsShowWithTheTimerRunningAgain) {
    start_editor();
    // One byte less than a full map is the nearest size that must be refused.
    write_file_of_size(dir() / "short.map", kMapFileSize - 1);
    const struct {
        QAction* command;
        std::filesystem::path path;
        std::string text;
    } cases[] = {
        {ui().map2, dir() / "missing.map",
         "Cannot open file \"" + (dir() / "missing.map").string() +
             "\". No such file or directory."},
        {ui().map2, dir() / "short.map", "Stream read error."},
        {ui().map1, dir() / "no" / "such.map",
         "Cannot create file \"" + (dir() / "no" / "such.map").string() +
             "\". No such file or directory."},
    };
    // Compared after each case: even the short file, which opens but ends early, must leave no
    // partly read data in the map.
    const auto before = copy_of(map());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        boxes.clear();
        timer_running_at_box.clear();
        choose(c.command, c.path);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  (BoxMessage{"MapEditor", QMessageBox::Critical, QString::fromStdString(c.text)}));
        // Exactly one entry, true: the timer was already running when the box showed, not merely
        // after it closed.
        EXPECT_EQ(timer_running_at_box, std::vector<bool>{true});
        EXPECT_EQ(map(), *before);
    }
}

TEST_F(FileCommands, CancellingChangesNothing) {
    start_editor();
    const auto before = copy_of(map());
    with_dialog(ui().map2, [](QFileDialog& dialog) { dialog.reject(); });
    with_dialog(ui().map1, [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(map(), *before);
    EXPECT_TRUE(boxes.empty());
    // Untitled is the start-up map's name, so this is where a saving under that name would have
    // gone.
    EXPECT_FALSE(std::filesystem::exists(dir() / "Untitled.map"));
}

TEST_F(FileCommands, SqlExportWritesTheMapsScriptIntoTheWorkingDirectory) {
    start_editor();
    ui().SQL1->trigger();
    EXPECT_TRUE(boxes.empty());
    const std::string script = read_bytes(dir() / "Untitled.txt");
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 36);
    // With position 0, rfind can match only at the very start, which makes this a "starts with"
    // check.
    EXPECT_EQ(script.rfind("INSERT INTO `zandrel_locations` VALUES (1, 'Wilderness', ", 0), 0u)
        << script.substr(0, 80);

    // The export file is named after the map, so the slash turns it into a path in a directory "a"
    // that doesn't exist, and creating the file fails.
    map().map_name.assign("a/b");
    ui().SQL1->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "MapEditor");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

TEST_F(FileCommands, MapArgumentOpensAsFileOpenAndIsOfferedByTheOpenDialog) {
    auto north = std::make_unique<MapDocument>();
    set_startup_map(*north);
    new_map(*north, "North", 40, 30, "1");
    save_map_file(*north, (dir() / "north.map").string());

    start_editor();
    window().open_map_argument("north.map"); // relative to the working directory
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(map(), *north);
    // The view shows ten cells each way, so a map of 40 by 30 scrolls to 40 - 10 = 30 across and
    // 30 - 10 = 20 down.
    EXPECT_EQ(ui().HorBar->maximum(), 30);
    EXPECT_EQ(ui().VertBar->maximum(), 20);
    EXPECT_TRUE(window().findChild<QTimer*>("Timer")->isActive());
    window().TimerTimer();
    EXPECT_EQ(shown_title(), "MapEditor for Zandrel (North.map)");
    with_dialog(ui().map2, [&](QFileDialog& dialog) {
        // The argument was relative, but the dialog offers the full path.
        EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), (dir() / "north.map").string());
    });
}

TEST_F(FileCommands, MapArgumentThatFailsLeavesTheStartupMapAndIsStillOffered) {
    write_file_of_size(dir() / "linker.map", 4000); // a map of another program: too short
    const struct {
        std::string argument;
        std::string text;
    } cases[] = {
        {"linker.map", "Stream read error."},
        {(dir() / "gone.map").string(),
         "Cannot open file \"" + (dir() / "gone.map").string() + "\". No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        boxes.clear();
        timer_running_at_box.clear();
        // Each case gets a new editor on the same document, so an argument remembered from the
        // case before can't be what the dialog offers.
        start_editor();
        // Copied after start-up, which fills the map, and before the argument is tried.
        const auto startup = copy_of(map());
        window().open_map_argument(c.argument);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  (BoxMessage{"MapEditor", QMessageBox::Critical, QString::fromStdString(c.text)}));
        EXPECT_EQ(timer_running_at_box, std::vector<bool>{true});
        EXPECT_EQ(map(), *startup);
        // A relative argument is resolved against the working directory, which is dir() here; one
        // that is already absolute stays as it is.
        const std::filesystem::path offered = std::filesystem::absolute(c.argument);
        with_dialog(ui().map2, [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), offered.string());
        });
    }
}

TEST_F(FileCommands, MapArgumentIsNotOpenedAfterAFailedStartup) {
    auto north = std::make_unique<MapDocument>();
    set_startup_map(*north);
    save_map_file(*north, (dir() / "north.map").string());
    // Must happen before start_editor, since start-up reads the tile set.
    std::filesystem::remove(dir() / "config.ini");
    start_editor();
    ASSERT_FALSE(window().view_ready());
    // Drops whatever start-up reported, so the check below sees only boxes raised by the argument.
    boxes.clear();
    const auto zero = std::make_unique<MapDocument>();
    // Capturing starts after start-up, so the text compared comes from open_map_argument alone.
    testing::internal::CaptureStderr();
    window().open_map_argument("north.map");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MapEditor: north.map is not opened: the tile set did not load\n");
    EXPECT_TRUE(boxes.empty());
    // The map still equals a newly constructed document: neither the start-up map nor north.map
    // was put into it.
    EXPECT_EQ(map(), *zero);
}
