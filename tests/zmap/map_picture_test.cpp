// The whole-map picture against the editor's own view: every band of it must be the pixels that
// compose_view gives at the band's scroll position, and the file that zmap render writes must
// decode to exactly that picture.

#include "zmap/map_picture.h"

#include "view/map_view.h"

#include "files/map_file.h"
#include "model/map_ops.h"
#include "model/templates.h"
#include "zmap/view_tiling.h"

#include "support/tile_set_writer.h"
#include "zmap_fixtures.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TileCatalogue pattern_tiles() {
    TileCatalogue catalogue;
    catalogue.tile_count = 99;
    for (int n = 0; n <= catalogue.tile_count; ++n) {
        QImage tile(52, 52, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 52; ++y) {
            for (int x = 0; x < 52; ++x) {
                // Red carries the tile number, green and blue the position within the tile. A
                // wrong tile or a shift by one pixel therefore changes the colour. The largest
                // values, 99 * 2 = 198 and 51 * 4 = 204, still fit into a byte.
                tile.setPixel(x, y, qRgb(n * 2, x * 4, y * 4));
            }
        }
        catalogue.tiles.push_back(tile);
    }
    return catalogue;
}

// A 25 x 15 herbage map with long descriptions that run into the next cells, a tile without a
// picture and a few impassable land cells.
MapDocument busy_map() {
    MapDocument map;
    set_startup_map(map);
    EXPECT_EQ(create_new_map(map, "Busy", "25", "15", "7"), std::nullopt);
    create_map_grass(map);
    for (int col = 1; col <= 25; ++col) {
        for (int row = 1; row <= 15; ++row) {
            desc(map, col, row)
                .assign("Cell " + std::to_string(col) + "/" + std::to_string(row) +
                        " with a long text");
            // Picks one row in five, moving from column to column: in column 1 rows 3, 8 and 13,
            // as 7 + 3 = 10 divides by 5. That makes 75 of the 375 cells.
            if ((col * 7 + row) % 5 == 0) {
                cell(map, col, row).passable = 0;
            }
        }
    }
    // The catalogue ends at 99, so 150 has no picture. It is set after create_map_grass so that
    // the grass cannot replace it.
    cell(map, 12, 7).land_tile = 150;
    return map;
}

// Saves `catalogue` as a tile set in `dir`: config.ini and land/N.png.
void write_tile_set(const std::string& dir, const TileCatalogue& catalogue) {
    test_support::write_tile_set(dir, catalogue.tile_count, [&](int n) {
        return catalogue.tiles[static_cast<std::size_t>(n)];
    });
}

} // namespace

TEST(ZmapMapPicture, RenderedFileDecodesToTheComposedPixels) {
    const zmap_test::TempDir dir;
    write_tile_set(dir / "tiles", pattern_tiles());
    const MapDocument map = busy_map();
    save_map_file(map, dir / "busy.map");
    // The file names are relative and must resolve in the temporary directory, which is passed as
    // the last argument. The five switches after the tile set match the five true values below.
    const zmap_test::RunResult r =
        zmap_test::run_zmap({"render", "busy.map", "busy.png", "--tiles", "tiles", "--grid",
                             "--pass", "--id", "--number", "--desc"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out + r.err, "");

    // The tiles are loaded back from disk, not taken from pattern_tiles(), so both pictures start
    // from the same files.
    const QImage expected =
        compose_map_picture(map, load_tile_set(dir / "tiles"), make_system_overlays(),
                            ViewSwitches{true, true, true, true, true});
    const QImage written(QString::fromStdString(dir / "busy.png"));
    ASSERT_EQ(written.format(), QImage::Format_RGB32); // opaque, so written as RGB
    ASSERT_EQ(written.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // Comparing pixel by pixel stops at the first difference and reports where it is.
            ASSERT_EQ(written.pixel(x, y), expected.pixel(x, y)) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(ZmapMapPicture, EveryBandIsTheEditorsViewAtItsScrollPosition) {
    const TileCatalogue tiles = pattern_tiles();
    const SystemOverlays system = make_system_overlays();
    const MapDocument map = busy_map();
    const ViewSwitches all{true, true, true, true, true};
    const QImage picture = compose_map_picture(map, tiles, system, all);
    ASSERT_EQ(picture.size(), QSize(25 * 52, 15 * 52));

    // Rows and columns are split into bands separately, and each pair of bands is one view of the
    // editor. A band has the scroll position of its first cell and the number of cells it covers.
    for (const ViewBand& rows : view_bands(map.map_height)) {
        for (const ViewBand& cols : view_bands(map.map_width)) {
            SCOPED_TRACE(testing::Message() << "view at " << cols.scroll << ", " << rows.scroll);
            QImage view(520, 520, QImage::Format_RGB32);
            // A new QImage has undefined contents. The white ground gives a fixed colour wherever
            // compose_view draws nothing.
            view.fill(Qt::white);
            compose_view(view, map, tiles, system, {cols.scroll, rows.scroll}, all);
            // The view is 520 / 52 = 10 cells each way, but a band may cover fewer, so only its
            // own cells are cut out and compared.
            const QImage band = view.copy(0, 0, cols.count * 52, rows.count * 52);
            const QImage got =
                picture.copy(cols.scroll * 52, rows.scroll * 52, cols.count * 52, rows.count * 52);
            ASSERT_EQ(got, band);
        }
    }
}

int main(int argc, char** argv) {
    // Must come before the application object, which chooses its platform plugin when it is
    // constructed. The offscreen plugin lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt needs this object before text can be drawn, even into a QImage, and it has to live until
    // the tests have finished.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
