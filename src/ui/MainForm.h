#pragma once
// The main window Tmapper: the map view, the palette, the scroll bars, the column of controls
// on the right and the menu. Its creation runs the start-up sequence (FormCreate); its timer
// recomposes the view. Handlers read their controls, call the model, files or view and show
// the result; an error that ends a command is shown in the standard error box.

#include "model/brush.h"
#include "model/document.h"
#include "ui/dialog_host.h"
#include "ui/error_box.h"
#include "ui/view_widgets.h"
#include "view/map_renderer.h"
#include "view/tick_inputs.h"
#include "view/tile_catalogue.h"

#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QScrollBar;
class Tabout;
class TNewMap;
class TMapOptions;

// The main window's controls under their own names (also their object names).
struct TmapperControls {
    ClientArea* client = nullptr; // the client area: the view and every control below
    QScrollBar* HorBar = nullptr;
    QScrollBar* VertBar = nullptr;
    PaletteStrip* TileSet = nullptr;
    QScrollBar* TileBar = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* brush = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* grid = nullptr;
    QCheckBox* pass = nullptr;
    QCheckBox* id = nullptr;
    QCheckBox* number = nullptr;
    QCheckBox* Opisanie_CB = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* img2 = nullptr;
    QLabel* numb = nullptr;
    QLabel* size = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* calc_id = nullptr;
    QPushButton* calc = nullptr;
    QGroupBox* descr = nullptr;
    QLineEdit* Name_tile = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QAction* N2 = nullptr;
    QAction* SQL1 = nullptr;
    QAction* map2 = nullptr;
    QAction* map1 = nullptr;
    QAction* N4 = nullptr;
    QAction* N6 = nullptr;
    QAction* N8 = nullptr;
    QAction* N9 = nullptr;
    QAction* N10 = nullptr;
    QAction* N13 = nullptr;
    QAction* N12 = nullptr;
};

constexpr int kClientWidth = 764;
constexpr int kClientHeight = 543;
constexpr int kPaletteWidth = 54; // the palette strip TileSet, 520 high

class Tmapper : public QMainWindow, public DialogHost {
public:
    // Builds the window and runs the start-up sequence: config.ini is read from `exe_dir`, the
    // tile files from land/ under `tile_dir`. A failing start-up is shown in the
    // standard error box and leaves the window without a view: only "Exit" and "About..."
    // work. `map` must be the all-zero document of a program that has just started; it
    // outlives the window.
    Tmapper(MapDocument& map, std::string exe_dir, std::string tile_dir,
            MessagePresenter present = show_in_message_box);
    ~Tmapper() override;

    // The dialogs that "New map", "Map options" and "About..." show.
    void attach_dialogs(Tabout& about, TNewMap& new_map, TMapOptions& map_options);

    bool view_ready() const { return m_renderer != nullptr; }

    // The map named on the command line (local 8-bit): read as File > Open reads the file
    // chosen in its dialog, an error shown in the standard error box, after which the start-up
    // map stands; the Open dialog then offers that path. After a failed start-up it only says on
    // stderr that the map is not opened.
    void open_map_argument(const std::string& path);

    // HorBar and VertBar get the maxima map_width - 10 and map_height - 10; a position beyond
    // its new maximum is pulled back. Throws "Scrollbar property out of range" for a negative
    // maximum.
    void set_view_ranges();

    // What the dialogs reach (DialogHost).
    MapDocument& document() override { return m_map; }
    std::string start_id_text() const override;
    void map_size_changed() override { set_view_ranges(); }
    void run_command(QWidget* box_parent, const std::function<void()>& command) override;
    void show_refusal(QWidget* box_parent, std::string_view text) override;
    QWidget& main_window() override { return *this; }

    // Called once, when the first composed frame has been painted; callbacks run in the order
    // they were given.
    void on_first_frame(std::function<void()> callback) {
        m_first_frame.push_back(std::move(callback));
    }

    const TmapperControls& controls() const { return ui; }
    const QImage& view_image() const { return m_view_bmp; }
    const QImage& palette_image() const { return m_palette_bmp; }
    int32_t cur_tile() const { return m_cur_tile; }
    CursorCell cursor_cell() const { return m_cursor; }
    long long tick_count() const { return m_ticks; }
    long long composed_count() const { return m_composed; }

    // One tick of the view (the timer's handler): title, view and palette from the current
    // state. A tick whose inputs equal the last composed one's leaves the images as they are.
    void TimerTimer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The tile catalogue as read by load_tiles, with the TileBar maximum it gave and the error
    // it ended with, if any.
    struct TileLoad {
        TileCatalogue catalogue;
        std::optional<int> tile_bar_max;
        std::exception_ptr error;
    };
    static TileLoad read_tiles(std::string exe_dir, std::string tile_dir);

    // The scroll bars' positions.
    ViewPosition view_position() const;
    void build_controls();
    void build_menu();
    void FormCreate();
    void disable_commands();
    void select_tile(int slot);
    // The chosen path (local 8-bit), or nothing when the user cancelled.
    std::optional<std::string> choose_map_file(QFileDialog*& dialog, bool save);
    // File > Open's reading of the file at `path`, with the view's timer paused.
    void read_map_file(const std::string& path);

    // The client area's and the palette strip's events (coordinates from their top-left
    // corners), connected to their signals.
    void FormMouseMove(QPoint at);
    void FormMouseDown(Qt::MouseButton button, QPoint at);
    void TileSetMouseDown(QPoint at);
    void frame_painted();

    void brushClick(int index);
    void calcClick();
    void N2Click();
    void SQL1Click();
    void map2Click();
    void map1Click();
    void N4Click();
    void N6Click();
    void N8Click();
    void N9Click();
    void N10Click();
    void N13Click();
    void N12Click();

    MapDocument& m_map;
    MessagePresenter m_present;
    // Reading the tile files is the longest part of start-up and needs no window, so it runs on
    // a worker while the window is built; FormCreate takes its outcome in its own place.
    std::future<TileLoad> m_tile_load;
    TmapperControls ui;
    QTimer m_timer{this};

    TileCatalogue m_tiles;
    SystemOverlays m_system;
    std::unique_ptr<MapRenderer> m_renderer; // set once start-up has loaded the tiles
    QImage m_view_bmp;
    QImage m_palette_bmp;
    bool m_skip_allowed = false;
    TickSnapshot m_last_tick;
    long long m_ticks = 0;
    long long m_composed = 0;
    bool m_frame_painted = false;
    std::vector<std::function<void()>> m_first_frame;

    CursorCell m_cursor;
    int32_t m_cur_tile = 0;

    // The file dialogs, made on first use and kept, each with the path last chosen in it.
    QFileDialog* m_save_map = nullptr;
    QFileDialog* m_open_map = nullptr;
    QString m_save_path;
    QString m_open_path;

    Tabout* m_about = nullptr;
    TNewMap* m_new_map = nullptr;
    TMapOptions* m_map_options = nullptr;
};
