/*
 * Builds the editor's main window and turns its widgets' events into work on one shared map. The
 * constructor starts reading the tiles on a second thread while it lays out the controls and the
 * menu; FormCreate then waits for that result, makes the renderer from it and starts the timer.
 * From then on commands and brush presses change only the map and the fields, and the timer's tick
 * composes the map view and the palette from them. Commands go through run_command, which turns an
 * exception into a message box. The dialogs come from outside, through attach_dialogs, before a
 * menu item may open them.
 */
#include "ui/MainForm.h"

#include "files/map_file.h"
#include "files/sql_script.h"
#include "model/map_ops.h"
#include "model/templates.h"
#include "ui/About_F.h"
#include "ui/MapOptions_F.h"
#include "ui/NewMap_F.h"
#include "ui/editor_application.h"
#include "ui/editor_dialog.h"
#include "ui/view_widgets.h"
#include "ui/widget_place.h"
#include "view/cp1251_text.h"
#include "view/map_view.h"
#include "view/palette.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Arrow and trough both move by one, as the page step is 1 too. The maximum stays at Qt's default
// until set_scroll_max gives the real one.
QScrollBar* make_scroll_bar(Qt::Orientation orientation, QWidget* parent) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setMinimum(0);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    return bar;
}

// A scroll bar refuses a maximum below its minimum of 0.
void set_scroll_max(QScrollBar& bar, int maximum) {
    // Qt would not refuse a negative maximum but pull the minimum down with it, so the bar could
    // then deliver negative positions. The check throws before the bar is touched.
    if (maximum < 0) {
        throw std::runtime_error("Scrollbar property out of range");
    }
    // Qt also lowers the bar's value to the new maximum, so a view scrolled far right does not
    // stay past the edge when a smaller map comes.
    bar.setMaximum(maximum);
}

MouseButton brush_button(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    default:
        return MouseButton::Middle; // does nothing, as every other button
    }
}

// Stops the view's timer for the time of a file access and starts it again on the way out,
// also when the access fails, so that it runs before the error is shown.
class TimerPause {
public:
    // m_was_active is read in the initializer list, before the body stops the timer; read
    // afterwards it would always be false and the timer would never restart.
    explicit TimerPause(QTimer& timer) : m_timer(timer), m_was_active(timer.isActive()) {
        m_timer.stop();
    }
    ~TimerPause() {
        // A timer that was not running stays stopped, so a pause never starts one that start-up
        // left off.
        if (m_was_active) {
            m_timer.start();
        }
    }
    // A copy would start the timer again at its own end, while the first pause still holds.
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    QTimer& m_timer;
    bool m_was_active;
};

// The title as the window shows it. The toolkit takes "[*]" in a title for the place of its
// window-modified mark and drops it; a doubled one stands for itself, so every "[*]" of the text
// is doubled and a map name shows whole.
QString literal_window_title(const QString& title) {
    QString escaped = title;
    escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return escaped;
}

// Return in a file dialog's name field accepts the dialog while the field's completion list may
// still show. That list is a popup of its own: left open, it would outlive the dialog and take
// the user's next press on the map or the palette only to close itself.
void hide_completion_lists(QFileDialog& dialog) {
    // The search goes through the whole tree of the dialog's children, so the completer of the
    // name field is found without knowing Qt's own names for the parts.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() && completer->popup()->isVisible()) {
            completer->popup()->hide();
        }
    }
}

} // namespace

// The tile thread starts in the initializer list and gets its own strings, so it reads while the
// widgets are built. The order in the body matters: FormCreate sets scroll bars and labels that
// build_controls makes. An exception from FormCreate does not leave the constructor: the window
// stays, with its map commands switched off.
Tmapper::Tmapper(MapDocument& map, std::string exe_dir, std::string tile_dir,
                 MessagePresenter present)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_map(map), m_present(std::move(present)),
      m_tile_load(
          std::async(std::launch::async, read_tiles, std::move(exe_dir), std::move(tile_dir))) {
    setObjectName(QStringLiteral("mapper"));
    setWindowTitle(QStringLiteral("MapEditor for Zandrel"));
    setFont(editor_font());
    build_controls();
    build_menu();
    // Fixed size: the client area is exactly 764 x 543 below the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Gives the window its final size now, which centring needs.
    adjustSize();
    centre_on_screen(*this);

    m_timer.setObjectName(QStringLiteral("Timer"));
    // One millisecond asks for ticks nearly without a break; most cost little, because TimerTimer
    // returns early when nothing changed. The timer is only set up here and started in FormCreate.
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { TimerTimer(); });

    try {
        FormCreate();
    } catch (const std::exception& error) {
        // No frame will come to set the window icon after (see main.cpp): the box and the
        // window get it now.
        QApplication::setWindowIcon(application_icon());
        // The box has no parent, as the main window is still being constructed.
        m_present(nullptr, standard_error_box(error.what()));
        disable_commands();
    }
}

Tmapper::~Tmapper() = default;

void Tmapper::build_controls() {
    // The image has no pixels of its own yet: FormCreate allocates it and TimerTimer draws into
    // it.
    ui.client = new ClientArea(this, m_view_bmp);
    ui.client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(ui.client);
    connect(ui.client, &ClientArea::mouse_moved, this, &Tmapper::FormMouseMove);
    connect(ui.client, &ClientArea::mouse_pressed, this, &Tmapper::FormMouseDown);
    connect(ui.client, &ClientArea::frame_painted, this, &Tmapper::frame_painted);
    QWidget* c = ui.client;

    // Rectangles are x, y, width and height in client pixels. The map's bars lie along 521, the
    // palette starts at 544 with its bar at 600, and the column of controls runs from 624 to 761
    // of the 764 pixels.
    ui.HorBar = place(make_scroll_bar(Qt::Horizontal, c), "HorBar", {0, 521, 537, 17});
    ui.VertBar = place(make_scroll_bar(Qt::Vertical, c), "VertBar", {521, 0, 17, 520});
    ui.TileSet = place(new PaletteStrip(c, m_palette_bmp), "TileSet", {544, 0, kPaletteWidth, 520});
    connect(ui.TileSet, &PaletteStrip::pressed, this, &Tmapper::TileSetMouseDown);
    ui.TileBar = place(make_scroll_bar(Qt::Vertical, c), "TileBar", {600, 0, 17, 521});

    ui.Label1 = place_label(c, QStringLiteral("Brush type"), {624, 0}, "Label1");
    ui.brush = new QComboBox(c);
    // The order of these entries is the order of BrushMode: FormMouseDown and brushClick cast the
    // index straight to it, so an entry moved here changes what a press does.
    ui.brush->addItems({QStringLiteral("Land"), QStringLiteral("Passability"),
                        QStringLiteral("Description"), QStringLiteral("ID tile")});
    place(ui.brush, "brush", {624, 16, 137, ui.brush->sizeHint().height()});
    // Connected only after addItems, because the first entry added makes index 0 current and sends
    // this signal. brushClick would then run while ui.descr does not exist yet.
    connect(ui.brush, &QComboBox::currentIndexChanged, this,
            [this](int index) { run_command(this, [&] { brushClick(index); }); });

    ui.GroupBox1 =
        place(new QGroupBox(QStringLiteral("Show on map"), c), "GroupBox1", {624, 64, 137, 137});
    QWidget* g1 = ui.GroupBox1;
    // The five boxes need no signal: TimerTimer reads them on each tick and composes anew when one
    // has changed.
    ui.grid = place(new QCheckBox(QStringLiteral("Grid"), g1), "grid", {8, 16, 121, 17});
    ui.pass = place(new QCheckBox(QStringLiteral("Passability"), g1), "pass", {8, 32, 121, 17});
    ui.id = place(new QCheckBox(QStringLiteral("ID tile"), g1), "id", {8, 48, 121, 17});
    ui.number =
        place(new QCheckBox(QStringLiteral("Tile's number"), g1), "number", {8, 64, 121, 17});
    ui.Opisanie_CB =
        place(new QCheckBox(QStringLiteral("Description"), g1), "Opisanie_CB", {8, 80, 121, 17});

    ui.GroupBox2 =
        place(new QGroupBox(QStringLiteral("Selected tile"), c), "GroupBox2", {624, 200, 137, 105});
    QWidget* g2 = ui.GroupBox2;
    ui.img2 = place(new QLabel(g2), "img2", {8, 16, 52, 52});
    ui.img2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui.numb = place_label(g2, QStringLiteral("Номер тайла"), {8, 72}, "numb");
    ui.size = place_label(g2, QStringLiteral("Размер"), {8, 88}, "size");

    ui.GroupBox3 =
        place(new QGroupBox(QStringLiteral("Recalculate ID"), c), "GroupBox3", {624, 312, 137, 89});
    QWidget* g3 = ui.GroupBox3;
    // One line of 105 pixels above calc_id: a second one would hide under it.
    constexpr int kLabel2Width = 105;
    ui.Label2 = new QLabel(QStringLiteral("Begin recalculate from"), g3);
    ui.Label2->setWordWrap(true);
    // The font is fitted before the next line asks for the height, which depends on it.
    ui.Label2->setFont(font_fitting(ui.Label2->font(), ui.Label2->text(), kLabel2Width));
    place(ui.Label2, "Label2", {8, 16, kLabel2Width, ui.Label2->heightForWidth(kLabel2Width)});
    // The start id is kept as text only. calcClick and FormMouseDown read it from here, and a
    // brush press may write another one back.
    ui.calc_id = place(new QLineEdit(QStringLiteral("1"), g3), "calc_id", {8, 32, 121, 21});
    ui.calc = place(new QPushButton(QStringLiteral("Start!"), g3), "calc", {8, 56, 121, 25});
    ui.calc->setAutoDefault(false);
    connect(ui.calc, &QPushButton::clicked, this,
            [this] { run_command(this, [&] { calcClick(); }); });

    ui.descr = place(new QGroupBox(QStringLiteral("Description"), c), "descr", {624, 408, 137, 49});
    ui.Name_tile =
        place(new QLineEdit(QStringLiteral("Wilderness"), ui.descr), "Name_tile", {8, 16, 121, 21});
    ui.Name_tile->setMaxLength(kTextCapacity);
    // Index 0 was chosen before the signal was connected, so brushClick has not run and the box
    // gets its first state here.
    ui.descr->hide();
}

void Tmapper::build_menu() {
    ui.MainMenu1 = new QMenuBar(this);
    ui.MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(ui.MainMenu1);

    const auto menu = [this](const char* name, const char* caption) {
        QMenu* m = ui.MainMenu1->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Makes a menu entry whose handler runs inside run_command, so handlers may throw freely. The
    // lambda copies the member pointer, since the parameter is gone when the entry is triggered.
    // The action is returned for the shortcuts and for disable_commands.
    const auto item = [this](QMenu* m, const char* name, const char* caption,
                             void (Tmapper::*handler)()) {
        QAction* action = m->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { run_command(this, [&] { (this->*handler)(); }); });
        return action;
    };
    const auto separator = [](QMenu* m, const char* name) {
        m->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    QMenu* N1 = menu("N1", "File");
    ui.N2 = item(N1, "N2", "New map", &Tmapper::N2Click);
    ui.SQL1 = item(N1, "SQL1", "Create SQL-Query", &Tmapper::SQL1Click);
    ui.map2 = item(N1, "map2", "Open map from .map", &Tmapper::map2Click);
    ui.map1 = item(N1, "map1", "Save map to .map", &Tmapper::map1Click);
    separator(N1, "N3");
    ui.N4 = item(N1, "N4", "Exit", &Tmapper::N4Click);
    // The platform's keys for these three; the captions stay as they are.
    ui.map2->setShortcut(QKeySequence::Open);
    ui.map1->setShortcut(QKeySequence::Save);
    ui.N4->setShortcut(QKeySequence::Quit);

    QMenu* N5 = menu("N5", "Map");
    ui.N6 = item(N5, "N6", "Map options", &Tmapper::N6Click);
    separator(N5, "N7");
    ui.N8 = item(N5, "N8", "Create map (Sea)", &Tmapper::N8Click);
    ui.N9 = item(N5, "N9", "Create map (Desert)", &Tmapper::N9Click);
    ui.N10 = item(N5, "N10", "Create map(Herbage)", &Tmapper::N10Click);
    ui.N13 = item(N5, "N13", "Create map(Ice)", &Tmapper::N13Click);

    QMenu* N11 = menu("N11", "Help");
    ui.N12 = item(N11, "N12", "About...", &Tmapper::N12Click);
}

// Second half of start-up, on the GUI thread. Each step uses the one before: the catalogue, the
// renderer made from it, the selected tile, the map and at last the bar ranges, which need the
// map's size. It throws when the tiles did not load, and the constructor deals with that.
void Tmapper::FormCreate() {
    // Both images are filled with the window's colour, so a paint before the first composed tick
    // shows a plain area and not uninitialised pixels.
    m_view_bmp = QImage(kViewPixels, kViewPixels, QImage::Format_RGB32);
    m_view_bmp.fill(palette().window().color());
    m_palette_bmp = QImage(kPaletteWidth, kViewPixels, QImage::Format_RGB32);
    m_palette_bmp.fill(palette().window().color());
    m_system = make_system_overlays();

    // Waits until the tile thread is done. A future gives its result once, so this must stay the
    // only call.
    TileLoad load = m_tile_load.get();
    // Applied before the error is looked at: a load that failed late may already have reported its
    // maximum, and the bar gets it all the same.
    if (load.tile_bar_max) {
        set_scroll_max(*ui.TileBar, *load.tile_bar_max);
    }
    m_tiles = std::move(load.catalogue);
    if (load.error) {
        // Raises the thread's error here on the GUI thread. Nothing below runs then: there is no
        // renderer and the timer is never started.
        std::rethrow_exception(load.error);
    }
    // Made from the member and only after the move above, so that it works with the filled
    // catalogue.
    m_renderer = std::make_unique<MapRenderer>(m_tiles, m_system);
    m_skip_allowed = m_renderer->recomposition_is_idempotent();

    // The first tick comes from the event loop, after start-up has finished.
    m_timer.start();
    select_tile(0);
    set_startup_map(m_map);
    set_view_ranges();
}

// Runs on the tile thread and so may touch no widget: the bar's maximum is only noted for
// FormCreate. The error is carried in the result, not thrown through the future, because otherwise
// the maximum and the tiles read so far would be lost with it.
Tmapper::TileLoad Tmapper::read_tiles(std::string exe_dir, std::string tile_dir) {
    TileLoad load;
    try {
        load_tiles(load.catalogue, exe_dir, tile_dir,
                   [&](int maximum) { load.tile_bar_max = maximum; });
    } catch (...) {
        load.error = std::current_exception();
    }
    return load;
}

void Tmapper::disable_commands() {
    // Nothing may draw from an incomplete catalogue or work on a map that was never set up.
    ui.client->setEnabled(false);
    // Exit and About are left out on purpose of this list and keep working. A disabled action does
    // not answer to its shortcut either.
    for (QAction* action :
         {ui.N2, ui.SQL1, ui.map2, ui.map1, ui.N6, ui.N8, ui.N9, ui.N10, ui.N13}) {
        action->setEnabled(false);
    }
}

// Keeps plain pointers and takes no ownership: the dialogs must outlive their use here. It has to
// be called before N2Click, N6Click or N12Click can run, as these follow the pointers unchecked.
void Tmapper::attach_dialogs(Tabout& about, TNewMap& new_map, TMapOptions& map_options) {
    m_about = &about;
    m_new_map = &new_map;
    m_map_options = &map_options;
}

// An exception must not travel on through Qt's event loop, so it ends here as a box. What the
// command changed before it threw stays changed; nothing is rolled back. Only types derived from
// std::exception are caught.
void Tmapper::run_command(QWidget* box_parent, const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        m_present(box_parent, standard_error_box(error.what()));
    }
}

void Tmapper::show_refusal(QWidget* box_parent, std::string_view text) {
    m_present(box_parent, refusal_box(text));
}

std::string Tmapper::start_id_text() const {
    return ui.calc_id->text().toStdString();
}

// A bar's value is the first cell shown, so its maximum is the map's size less the cells in view:
// a map of kViewCells + 5 columns gives 0..5. A map smaller than the view makes set_scroll_max
// throw. To be called whenever the map's size may have changed.
void Tmapper::set_view_ranges() {
    set_scroll_max(*ui.HorBar, m_map.map_width - kViewCells);
    set_scroll_max(*ui.VertBar, m_map.map_height - kViewCells);
}

void Tmapper::TimerTimer() {
    ++m_ticks;
    const ViewPosition at = view_position();
    const ViewSwitches switches{ui.grid->isChecked(), ui.pass->isChecked(), ui.id->isChecked(),
                                ui.number->isChecked(), ui.Opisanie_CB->isChecked()};
    // Composing the same inputs again would give the same pixels, so an unchanged tick is done.
    if (m_skip_allowed && m_last_tick.unchanged(m_map, at, switches)) {
        return;
    }
    ++m_composed;
    // The title follows the map here as well, so no command that changes the map has to update it.
    setWindowTitle(literal_window_title(QString::fromStdString(window_title(m_map))));
    m_renderer->compose_view(m_view_bmp, m_map, at, switches);
    m_renderer->compose_palette(m_palette_bmp, at.tiles);
    ui.client->show_frame();
    ui.TileSet->show_frame();
}

ViewPosition Tmapper::view_position() const {
    return {ui.HorBar->value(), ui.VertBar->value(), ui.TileBar->value()};
}

void Tmapper::frame_painted() {
    if (m_frame_painted) {
        return;
    }
    // Set before the callbacks run, so that a further paint caused by one of them returns above
    // and does not run them again.
    m_frame_painted = true;
    for (const auto& callback : m_first_frame) {
        callback();
    }
}

void Tmapper::FormMouseMove(QPoint at) {
    // Kept for FormMouseDown, which hands this cell to the brush along with the point of the
    // press.
    m_cursor = cell_at_point(at.x(), at.y(), view_position());
}

void Tmapper::FormMouseDown(Qt::MouseButton button, QPoint at) {
    run_command(this, [&] {
        // Both texts are named locals, so they live until apply_brush has returned, however the
        // press refers to them.
        const std::string name_tile = to_cp1251(ui.Name_tile->text());
        const std::string calc_id = start_id_text();
        const BrushPress press{static_cast<BrushMode>(ui.brush->currentIndex()),
                               brush_button(button),
                               at.x(),
                               at.y(),
                               m_cursor,
                               m_cur_tile,
                               name_tile,
                               calc_id};
        const BrushPickup pickup = apply_brush(m_map, press);
        // An absent value leaves its field alone, while an empty string that is present clears it.
        if (pickup.name_tile) {
            ui.Name_tile->setText(from_cp1251(*pickup.name_tile));
        }
        if (pickup.calc_id) {
            ui.calc_id->setText(from_cp1251(*pickup.calc_id));
        }
    });
}

void Tmapper::TileSetMouseDown(QPoint at) {
    run_command(this, [&] { select_tile(palette_slot_at(at.y())); });
}

void Tmapper::select_tile(int slot) {
    // The leading :: picks the free function; without it the name would mean this method. The slot
    // counts from the top of the visible palette, so the bar's position goes along with it.
    const TilePreview preview = ::select_tile(m_tiles, slot, ui.TileBar->value());
    m_cur_tile = preview.cur_tile;
    ui.img2->setPixmap(QPixmap::fromImage(preview.picture));
    ui.numb->setText(QString::fromStdString(preview.number_text));
    // A label outside a layout keeps its old size, so a longer text would be cut off without this.
    ui.numb->adjustSize();
    ui.size->setText(QString::fromStdString(preview.size_text));
    ui.size->adjustSize();
}

void Tmapper::brushClick(int index) {
    ui.descr->setVisible(descr_visible(static_cast<BrushMode>(index)));
}

void Tmapper::calcClick() {
    // A refusal is a returned value, unlike an error, which is thrown and reaches run_command.
    if (const Refusal refusal = calc_click(m_map, start_id_text())) {
        show_refusal(this, *refusal);
    }
}

// Asks for a path and returns nothing when the user cancels. The dialog is made at the first call
// and kept by the caller's pointer for the next ones; as a child of the window it is deleted with
// it. Opening and saving each have their own dialog and last path.
std::optional<std::string> Tmapper::choose_map_file(QFileDialog*& dialog, bool save) {
    if (!dialog) {
        dialog = new QFileDialog(this);
        dialog->setObjectName(save ? QStringLiteral("SaveMap") : QStringLiteral("OpenMap"));
        // Qt's own dialog is used, whose completer hide_completion_lists can find. An existing
        // file is accepted for saving without a question.
        dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                           QFileDialog::HideNameFilterDetails);
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Also for opening: a name that does not exist goes on to the reading, which reports it.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(QStringLiteral("Elvarith MAP (*.map)"));
        // A name typed without a suffix gets this one: "north" becomes "north.map".
        dialog->setDefaultSuffix(QStringLiteral("map"));
    }
    QString& last = save ? m_save_path : m_open_path;
    if (!last.isEmpty()) {
        dialog->selectFile(last);
    }
    // The dialog runs its own event loop, so the timer goes on ticking; the pause comes only with
    // the file access.
    const int result = dialog->exec();
    hide_completion_lists(*dialog);
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // Remembered only for an accepted dialog and before the file is touched, so a path that fails
    // is offered again.
    last = dialog->selectedFiles().constFirst();
    return QFile::encodeName(last).toStdString();
}

void Tmapper::N2Click() {
    m_new_map->open_dialog();
}

void Tmapper::SQL1Click() {
    export_sql_script(m_map);
}

void Tmapper::map2Click() {
    const std::optional<std::string> path = choose_map_file(m_open_map, false);
    if (!path) {
        return;
    }
    read_map_file(*path);
}

// Shared by the menu command and open_map_argument; both call it inside run_command. The inner
// block ends the pause before the ranges are set, but no tick can come between, as ticks need the
// event loop. When loading throws, the ranges stay as they were.
void Tmapper::read_map_file(const std::string& path) {
    {
        TimerPause pause(m_timer);
        load_map_file(m_map, path);
    }
    set_view_ranges();
}

void Tmapper::open_map_argument(const std::string& path) {
    if (!view_ready()) {
        // The start-up error box says why the editor cannot work; this says what became of the
        // map it was given, which is never read.
        std::fprintf(stderr, "MapEditor: %s is not opened: the tile set did not load\n",
                     path.c_str());
        return;
    }
    // Remembered as a path chosen in the dialog is, before the reading, which may fail.
    m_open_path = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath();
    // No menu action wraps this call, so it brings its own run_command and a bad file ends in a
    // box like one chosen in the dialog.
    run_command(this, [&] { read_map_file(path); });
}

void Tmapper::map1Click() {
    const std::optional<std::string> path = choose_map_file(m_save_map, true);
    if (!path) {
        return;
    }
    // Taken after the dialog has closed and held to the end of the method, so it covers the
    // writing only.
    TimerPause pause(m_timer);
    save_map_file(m_map, *path);
}

void Tmapper::N4Click() {
    QCoreApplication::quit();
}

void Tmapper::N6Click() {
    m_map_options->open_dialog();
}

// This and the next three differ only in the terrain. None of them draws: the result shows with
// the next tick that finds the map changed.
void Tmapper::N8Click() {
    template_command(m_map, Terrain::Sea);
}

void Tmapper::N9Click() {
    template_command(m_map, Terrain::Desert);
}

void Tmapper::N10Click() {
    template_command(m_map, Terrain::Herbage);
}

void Tmapper::N13Click() {
    template_command(m_map, Terrain::Ice);
}

void Tmapper::N12Click() {
    m_about->open_dialog();
}

void Tmapper::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program without a question.
    event->accept();
    // Closing this window alone would leave the program running while another of its windows is
    // still open.
    QCoreApplication::quit();
}
