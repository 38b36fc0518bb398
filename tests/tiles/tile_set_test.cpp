// Checks the generated land tile set as the editor finds it in its run directory: the files,
// their format, config.ini, and that the template tiles and the way pieces fit together.
#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kHighest = 99;
constexpr int kSize = 52;
const std::string kDir = MAPEDITOR_TILE_DIR;

std::string tile_path(int n) {
    return kDir + "/land/" + std::to_string(n) + ".png";
}

// Tile n as 32-bit ARGB; a null image when the file is missing or unreadable.
const QImage& tile(int n) {
    static std::map<int, QImage> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache
                 .emplace(n, QImage(QString::fromStdString(tile_path(n)))
                                 .convertToFormat(QImage::Format_ARGB32))
                 .first;
    return it->second;
}

// The largest difference of one channel between two colours.
int channel_gap(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The sum of the three channels' differences.
int colour_distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

enum Side { kWest = 1, kNorth = 2, kEast = 4, kSouth = 8 };
const std::array<Side, 4> kSides = {kWest, kNorth, kEast, kSouth};

// The pixel k (0..51) of the outermost line of pixels on one side, counted from the top or
// the left.
QPoint edge_pixel(Side side, int k, int inset = 0) {
    switch (side) {
    case kWest:
        return {inset, k};
    case kEast:
        return {kSize - 1 - inset, k};
    case kNorth:
        return {k, inset};
    case kSouth:
        return {k, kSize - 1 - inset};
    }
    return {};
}

Side opposite(Side s) {
    switch (s) {
    case kWest:
        return kEast;
    case kEast:
        return kWest;
    case kNorth:
        return kSouth;
    case kSouth:
        return kNorth;
    }
    return s;
}

// The largest channel difference between two tiles along part (pixels from..to-1) of one
// side's outermost line.
int edge_gap(int a, int b, Side side, int from = 0, int to = kSize) {
    int worst = 0;
    for (int k = from; k < to; ++k) {
        const QPoint p = edge_pixel(side, k);
        worst = std::max(worst, channel_gap(tile(a).pixel(p), tile(b).pixel(p)));
    }
    return worst;
}

TEST(TileSet, ConfigNamesTile99AsTheHighest) {
    std::ifstream in(kDir + "/config.ini");
    ASSERT_TRUE(in) << kDir << "/config.ini is missing";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"[gfx]", "tiles=99"}));
}

TEST(TileSet, EveryTileIsA52PixelSquareWithoutPartialTransparency) {
    for (int n = 0; n <= kHighest; ++n) {
        SCOPED_TRACE(tile_path(n));
        const QImage& img = tile(n);
        ASSERT_FALSE(img.isNull()) << "missing or not a PNG picture";
        EXPECT_EQ(img.width(), kSize);
        EXPECT_EQ(img.height(), kSize);
        int partial = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int a = qAlpha(img.pixel(x, y));
                partial += a != 0 && a != 255;
            }
        EXPECT_EQ(partial, 0) << "pixels neither opaque nor clear";
    }
}

TEST(TileSet, NoTwoTilesAreAlike) {
    // Alike: fewer than one pixel in twenty differs noticeably (a road's branch is more).
    for (int a = 0; a <= kHighest; ++a)
        for (int b = a + 1; b <= kHighest; ++b) {
            int differing = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    differing += colour_distance(tile(a).pixel(x, y), tile(b).pixel(x, y)) > 24;
            EXPECT_GT(differing, kSize * kSize / 20) << "tiles " << a << " and " << b;
        }
}

TEST(TileSet, SeaTileIsBlueWater) {
    int blue = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const QRgb p = tile(49).pixel(x, y);
            blue += qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 15;
        }
    EXPECT_GT(blue, kSize * kSize * 95 / 100);
}

TEST(TileSet, EmptyTileIsDarkAndColourless) {
    int dark = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const QColor c = QColor::fromRgb(tile(0).pixel(x, y));
            dark += c.value() < 80 && c.hsvSaturation() < 40;
        }
    EXPECT_GT(dark, kSize * kSize * 9 / 10);
}

// Mean colour distance per pixel between two tiles.
double mean_distance(int a, int b) {
    long sum = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            sum += colour_distance(tile(a).pixel(x, y), tile(b).pixel(x, y));
    return double(sum) / (kSize * kSize);
}

TEST(TileSet, RockPeakStandsOutFromItsNeighboursAndTheMountains) {
    for (int other : {2, 17, 77, 85, 87}) {
        SCOPED_TRACE(other);
        EXPECT_GT(mean_distance(86, other), 80);
    }
}

// A tile of the templates' rings: the sides that face outwards, the tile that lies beyond
// them, and the template's interior that lies inside.
struct RingTile {
    int tile;
    int sides;
    int outside;
    int inside;
};

const RingTile kRingTiles[] = {
    // Sand coast round the desert and the herbage, sea beyond, grass inside.
    {45, kWest | kNorth, 49, 2},
    {46, kEast | kNorth, 49, 2},
    {47, kEast | kSouth, 49, 2},
    {48, kWest | kSouth, 49, 2},
    {50, kWest, 49, 2},
    {51, kEast, 49, 2},
    {52, kSouth, 49, 2},
    {53, kNorth, 49, 2},
    // Ice shore round the ice field.
    {88, kWest | kNorth, 49, 4},
    {89, kEast | kNorth, 49, 4},
    {90, kWest | kSouth, 49, 4},
    {91, kEast | kSouth, 49, 4},
    {92, kEast, 49, 4},
    {93, kWest, 49, 4},
    {94, kSouth, 49, 4},
    {95, kNorth, 49, 4},
    // The desert's inner ring: the coast's grass outside, open desert inside.
    {3, kWest, 2, 1},
    {5, kNorth, 2, 1},
    {6, kSouth, 2, 1},
    {7, kEast, 2, 1},
    {8, kWest | kNorth, 2, 1},
    {9, kEast | kNorth, 2, 1},
    {10, kEast | kSouth, 2, 1},
    {11, kWest | kSouth, 2, 1},
};

// Channel difference allowed where two tiles show the same ground at the same place.
constexpr int kSameGround = 4;

TEST(TileSet, RingTilesShowTheOutsideOnTheirOuterSidesAndTheInteriorInside) {
    for (const RingTile& r : kRingTiles) {
        SCOPED_TRACE("tile " + std::to_string(r.tile));
        int outer = 0;
        for (Side s : kSides)
            if (r.sides & s) {
                ++outer;
                EXPECT_LE(edge_gap(r.tile, r.outside, s), kSameGround) << "outer side " << s;
            }
        if (outer == 1) {
            for (Side s : kSides) {
                if (r.sides & s) {
                    EXPECT_LE(edge_gap(r.tile, r.inside, opposite(s)), kSameGround);
                }
            }
            continue;
        }
        // A corner: the 10 x 10 pixels in the corner opposite the outside are interior.
        const int x0 = (r.sides & kWest) ? kSize - 10 : 0;
        const int y0 = (r.sides & kNorth) ? kSize - 10 : 0;
        int worst = 0;
        for (int y = y0; y < y0 + 10; ++y)
            for (int x = x0; x < x0 + 10; ++x)
                worst = std::max(worst,
                                 channel_gap(tile(r.tile).pixel(x, y), tile(r.inside).pixel(x, y)));
        EXPECT_LE(worst, kSameGround) << "inner corner";
    }
}

// The 10 x 10 maps of the island templates, row by row.
using Layout = std::array<std::array<int, 10>, 10>;

Layout island(int interior, std::array<int, 8> coast, std::array<int, 8> inner = {}) {
    // coast and inner: left, right, top, bottom edges, then top-left, top-right,
    // bottom-right and bottom-left corners.
    Layout m;
    for (auto& row : m)
        row.fill(49);
    for (int r = 3; r <= 8; ++r)
        for (int c = 3; c <= 8; ++c)
            m[r - 1][c - 1] = interior;
    auto ring = [&](int lo, int hi, const std::array<int, 8>& t) {
        for (int k = lo + 1; k < hi; ++k) {
            m[k - 1][lo - 1] = t[0];
            m[k - 1][hi - 1] = t[1];
            m[lo - 1][k - 1] = t[2];
            m[hi - 1][k - 1] = t[3];
        }
        m[lo - 1][lo - 1] = t[4];
        m[lo - 1][hi - 1] = t[5];
        m[hi - 1][hi - 1] = t[6];
        m[hi - 1][lo - 1] = t[7];
    };
    ring(3, 8, coast);
    if (inner[0] != 0)
        ring(4, 7, inner);
    return m;
}

// Mean colour distance between neighbouring pixels across the seam from tile a to tile b
// (b to the east of a, or to the south when `down`), and the same measure between the two
// lines of pixels on either side of the seam within each tile.
struct Seam {
    double across, within;
};

Seam seam(int a, int b, bool down) {
    auto px = [&](int t, int along, int across) {
        return down ? tile(t).pixel(along, across) : tile(t).pixel(across, along);
    };
    long across = 0, within_a = 0, within_b = 0;
    for (int k = 0; k < kSize; ++k) {
        across += colour_distance(px(a, k, kSize - 1), px(b, k, 0));
        within_a += colour_distance(px(a, k, kSize - 2), px(a, k, kSize - 1));
        within_b += colour_distance(px(b, k, 0), px(b, k, 1));
    }
    return {double(across) / kSize, double(std::max(within_a, within_b)) / kSize};
}

TEST(TileSet, IslandTemplatesShowNoSeams) {
    const struct {
        const char* name;
        Layout map;
    } templates[] = {
        {"desert", island(1, {50, 51, 53, 52, 45, 46, 47, 48}, {3, 7, 5, 6, 8, 9, 10, 11})},
        {"herbage", island(2, {50, 51, 53, 52, 45, 46, 47, 48})},
        {"ice", island(4, {93, 92, 95, 94, 88, 89, 91, 90})},
    };
    for (const auto& t : templates)
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const int here = t.map[r][c];
                SCOPED_TRACE(std::string(t.name) + " row " + std::to_string(r + 1) + " column " +
                             std::to_string(c + 1));
                // A seam is hidden when crossing it changes the picture no more than
                // stepping between two lines of pixels inside a tile does.
                if (c < 9) {
                    const Seam s = seam(here, t.map[r][c + 1], false);
                    EXPECT_LE(s.across, 1.5 * s.within + 6) << here << " | " << t.map[r][c + 1];
                }
                if (r < 9) {
                    const Seam s = seam(here, t.map[r + 1][c], true);
                    EXPECT_LE(s.across, 1.5 * s.within + 6) << here << " / " << t.map[r + 1][c];
                }
            }
}

TEST(TileSet, SeamMeasureSeesAnUnrelatedNeighbour) {
    const Seam s = seam(49, 2, false);
    EXPECT_GT(s.across, 1.5 * s.within + 6);
}

// The pieces of the road and river networks and the sides they leave through.
struct WayPiece {
    int tile;
    int roads;
    int rivers;
    bool plain_elsewhere; // grass on the other sides, as tile 2
};

const WayPiece kWayPieces[] = {
    {21, kWest | kEast, 0, true},
    {22, kNorth | kSouth, 0, true},
    {23, kNorth | kEast, 0, true},
    {24, kEast | kSouth, 0, true},
    {25, kSouth | kWest, 0, true},
    {26, kWest | kNorth, 0, true},
    {27, kWest | kEast | kSouth, 0, true},
    {28, kNorth | kSouth | kWest, 0, true},
    {29, kWest | kEast | kNorth, 0, true},
    {30, kNorth | kSouth | kEast, 0, true},
    {31, kWest | kNorth | kEast | kSouth, 0, true},
    {32, 0, kWest | kEast, true},
    {33, 0, kNorth | kSouth, true},
    {34, 0, kNorth | kEast, true},
    {35, 0, kEast | kSouth, true},
    {36, 0, kSouth | kWest, true},
    {37, 0, kWest | kNorth, true},
    {38, kWest | kEast, kNorth | kSouth, true},
    {39, kNorth | kSouth, kWest | kEast, true},
    {41, kSouth, 0, true},
    {42, kSouth, 0, true},
    {43, kSouth, 0, true},
    {87, kWest | kEast, 0, false},
};

TEST(TileSet, RoadsAndRiversJoinAtTheMiddleOfEverySide) {
    // The middle of a side, where a way crosses it: 16 pixels round pixel 26.
    constexpr int kFrom = 18, kTo = 34;
    const int road_reference = 31, river_reference[] = {37, 37, 35, 35}; // per side
    for (const WayPiece& w : kWayPieces) {
        SCOPED_TRACE("tile " + std::to_string(w.tile));
        for (int i = 0; i < 4; ++i) {
            const Side s = kSides[i];
            if (w.roads & s) {
                EXPECT_LE(edge_gap(w.tile, road_reference, s, kFrom, kTo), kSameGround)
                    << "road side " << s;
                EXPECT_GT(edge_gap(w.tile, 2, s, kFrom, kTo), 30) << "road side " << s;
            } else if (w.rivers & s) {
                EXPECT_LE(edge_gap(w.tile, river_reference[i], s, kFrom, kTo), kSameGround)
                    << "river side " << s;
                EXPECT_GT(edge_gap(w.tile, 2, s, kFrom, kTo), 30) << "river side " << s;
            } else if (w.plain_elsewhere) {
                EXPECT_LE(edge_gap(w.tile, 2, s), kSameGround) << "plain side " << s;
            }
        }
    }
}

} // namespace
