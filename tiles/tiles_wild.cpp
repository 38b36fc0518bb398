// Open country and wild land on grass, ash and rock.
#include "features.h"
#include "painters.h"
#include "terrain.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints one terrain tile per function onto the canvas it is given. Each painter first fills the
// ground pixel by pixel, and most then lay shapes over it, so the order of calls is the depth
// order and y grows downward. Shapes are signed distance functions, negative inside, so
// subtracting a number from one swells its outline by that many pixels. Variety comes from hashes
// and noise of a position or index with fixed numbers, not from running state, so changing such a
// number reshuffles that detail alone.
constexpr Rgb kGrassShade = {36, 64, 26};

// Grass of a shaded forest floor.
Rgb forest_floor(float x, float y) {
    return mix(grass(x, y), rgb(0x2a4a1e), 0.35f + 0.2f * pnoise(x, y, 8, 201));
}

// A bare tree of height h on (cx, base): trunk and forked branches.
void draw_bare_tree(Canvas& c, float cx, float base, float h, uint32_t seed) {
    const Rgb bark = rgb(0x3b3028);
    // Taking w off the distance to the segment turns a bare line into a round-ended limb reaching
    // w to either side, so w is half the thickness.
    auto limb = [&](float ax, float ay, float bx, float by, float w) {
        c.paint_flat([=](float x, float y) { return sd_segment(x, y, ax, ay, bx, by) - w; }, bark);
    };
    c.shadow([&](float x, float y) { return sd_ellipse(x, y, cx + 3, base, h * 0.3f, 1.5f); }, 0, 0,
             0.35f);
    const float top = base - h;
    limb(cx, base, cx, top + h * 0.25f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        const float y0 = base - h * (0.45f + 0.15f * i);
        const float side = (i % 2 == 0 ? -1.0f : 1.0f);
        // Higher branches are shorter: for h = 16 the base length falls from 5.6 at i = 0 to 3.2
        // at i = 3, before the hash scales it by 0.8 to 1.2.
        const float len = h * (0.35f - 0.05f * i) * (0.8f + 0.4f * hash01(seed, i));
        const float bx = cx + side * len, by = y0 - len * 0.8f;
        limb(cx, y0, bx, by, 0.55f);
        // The twig carries on to the same side but climbs more steeply than its branch, 0.5 up for
        // 0.3 out against 0.8 for 1.
        limb(bx, by, bx + side * len * 0.3f, by - len * 0.5f, 0.4f);
    }
}

} // namespace

void paint_meadow(Canvas& c) {
    const Rgb petals[] = {rgb(0xf6f2e4), rgb(0xf4d23c), rgb(0xe8608a), rgb(0x9c7ce4),
                          rgb(0xf2903a)};
    c.fill([&](float x, float y) {
        Rgb col = mix(grass(x, y), rgb(0x8cbc52), 0.3f);
        // Flowers grow in drifts; each 2 x 2 pixel blossom takes one colour.
        const float drift = pnoise(x, y, 8, 121);
        // Truncation gives both pixels of a pair the same index, 2.5 and 3.5 both giving 1, so the
        // hashes below agree across a block.
        const uint32_t bx = uint32_t(x / 2), by = uint32_t(y / 2);
        // The chance of a blossom rises from 0 at drift 0.4 to 0.3 at 0.65, which thins the edges
        // of a drift.
        if (drift > 0.4f && hash01(bx, by, 122) < 0.3f * smoothstep(0.4f, 0.65f, drift)) {
            const Rgb petal = petals[hash(bx, by, 123) % 5];
            // A checkerboard leaves one diagonal of the block in pure petal colour and tints the
            // other towards green.
            const bool centre = (int(x) + int(y)) % 2 == 0;
            col = centre ? petal : mix(petal, rgb(0x3a6a26), 0.35f);
        }
        return col;
    });
}

void paint_woods(Canvas& c) {
    c.fill(grass);
    draw_tree(c, 38, 11, 7, rgb(0x4f8a34), 1);
    draw_tree(c, 13, 15, 8, rgb(0x3f7a2e), 2);
    draw_tree(c, 42, 34, 5, rgb(0x5a9238), 3);
    draw_tree(c, 26, 32, 9, rgb(0x447f30), 4);
    draw_tree(c, 11, 42, 5, rgb(0x4f8a34), 5);
}

void paint_forest(Canvas& c) {
    c.fill(forest_floor);
    const Rgb leaves[] = {rgb(0x2f6a26), rgb(0x3b7a2c), rgb(0x346e2a), rgb(0x427f30)};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const uint32_t s = uint32_t(j * 3 + i);
            // The middle row sits 4 pixels right of the others, and the hash moves each tree by up
            // to 1.5. Its last tree would land at 43.5 or beyond, so the clamp below always pulls
            // it back to 42.
            const float x = 10 + 16 * i + (j % 2 ? 3 : -1) + 3 * (hash01(s, 1) - 0.5f);
            const float y = 10 + 16 * j + 3 * (hash01(s, 2) - 0.5f);
            draw_tree(c, std::clamp(x, 10.0f, 42.0f), y, 8.5f, leaves[s % 4], s + 10);
        }
    }
}

void paint_pine_forest(Canvas& c) {
    c.fill(forest_floor);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const uint32_t s = uint32_t(j * 3 + i);
            // Only the last fir of the middle row, at 44 to 46, meets the cap of 43. The left side
            // needs no limit, as x never falls below 8.
            const float x = 9 + 16 * i + (j % 2 ? 4 : 0) + 2 * (hash01(s, 3) - 0.5f);
            const float base = 19.5f + 14 * j + hash01(s, 4);
            draw_fir(c, std::min(x, 43.0f), base, 16 + 2 * hash01(s, 5), false);
        }
    }
}

void paint_hills(Canvas& c) {
    c.fill(grass);
    // The hills go from the top of the tile to the bottom, so a nearer one covers the foot of one
    // behind.
    draw_hill(c, 15, 16, 12, 8, kGrassShade);
    draw_hill(c, 35, 22, 11.5f, 9, kGrassShade);
    draw_hill(c, 19, 37, 14, 8, kGrassShade);
    draw_hill(c, 41, 43, 6.5f, 4.5f, kGrassShade);
}

void paint_mountains(Canvas& c) {
    c.fill(grass);
    draw_mountain(c, 3, 36, 38, 18, 6, 6, 7);
    draw_mountain(c, 20, 46, 47, 34, 16, 5, 8);
    draw_hill(c, 10, 44, 8, 5, kGrassShade);
}

void paint_swamp(Canvas& c) {
    c.fill([](float x, float y) {
        Rgb ground = mix(grass(x, y), rgb(0x86883e), 0.45f);
        ground = mix(ground, rgb(0x5e6a2c), smoothstep(0.55f, 0.7f, pnoise(x, y, 8, 138)) * 0.5f);
        // This noise decides where the pools lie: mud fades in from 0.5 to 0.56 and water from
        // 0.56 to 0.58. At 0.57 the mud is at full strength and the water half covers it. The
        // reeds and lily pads below repeat the same call to find the pools, so its arguments must
        // change in all three places together.
        const float p = fbm(x, y, 131, 3, 4);
        ground = mix(ground, rgb(0x4e4a2a), smoothstep(0.5f, 0.56f, p) * 0.8f);
        // Still, dark water that shows the sky in streaks, a little duckweed on it.
        Rgb pool = mix(rgb(0x2a4248), rgb(0x3c5a5c), smoothstep(0.58f, 0.72f, p));
        const float glint = std::sin(x * 0.8f + y * 0.25f + 5 * pnoise(x, y, 4, 133));
        // Only the crests of the wave, above 0.93, catch the light, which keeps the streaks thin.
        pool = mix(pool, rgb(0x7a9aa4), smoothstep(0.93f, 0.99f, glint) * 0.35f);
        return mix(ground, pool, smoothstep(0.56f, 0.58f, p));
    });
    // Reeds and bulrushes where the ground meets the pools.
    for (int j = 1; j < 17; ++j) {
        for (int i = 0; i < 17; ++i) {
            const float x = i * 3 + 1 + 2 * hash01(i, j, 134),
                        y = j * 3 + 1 + 2 * hash01(i, j, 135);
            const float p = fbm(x, y, 131, 3, 4);
            // Only feet on the muddy rim are kept, about half of them dropped by the hash to break
            // up the grid.
            if (p < 0.5f || p > 0.57f || hash01(i, j, 136) > 0.5f || x > 50 || y > 51) {
                continue;
            }
            const float lean = (hash01(i, j, 138) - 0.5f) * 1.5f;
            c.paint_flat(
                [=](float px, float py) {
                    return sd_segment(px, py, x, y, x + lean, y - 4.5f) - 0.35f;
                },
                rgb(0x2e4a18));
            if (hash01(i, j, 137) < 0.4f) {
                c.paint_flat(
                    [=](float px, float py) {
                        // The head is centred on the leaning tip, 1.2 wide and 2.2 tall, since the
                        // box takes half sizes.
                        return sd_box(px, py, x + lean, y - 4.5f, 0.6f, 1.1f);
                    },
                    rgb(0x5a3a1e));
            }
        }
    }
    for (const Pt p : {Pt{9, 41}, Pt{33, 9}, Pt{44, 46}}) {
        // Water is solid from 0.58, so this test drops a pad whose centre is not in open water.
        if (fbm(p.x, p.y, 131, 3, 4) > 0.6f) {
            c.paint([&](float x, float y) { return sd_ellipse(x, y, p.x, p.y, 2, 1.3f); },
                    [](float x, float y, float) {
                        return std::abs(y - x * 0.3f - 5) < 0.4f ? rgb(0x3a6a2a) : rgb(0x6aa040);
                    });
        }
    }
}

void paint_farmland(Canvas& c) {
    c.fill(grass);
    const struct {
        float x0, y0, x1, y1;
        Rgb a, b;
        bool across;
    } fields[] = {{3, 3, 24, 24, rgb(0x7a5532), rgb(0x946a40), true},
                  {28, 3, 49, 24, rgb(0x5c8e34), rgb(0x7aa844), false},
                  {3, 28, 24, 49, rgb(0xc9a74a), rgb(0xdcc064), false},
                  {28, 28, 49, 49, rgb(0x86603a), rgb(0x9c7446), false}};
    for (const auto& f : fields) {
        auto shape = [&](float x, float y) {
            // The box wants a centre and half sizes, so corners 3 and 24 become 13.5 and 10.5.
            return sd_box(x, y, (f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2, (f.x1 - f.x0) / 2,
                          (f.y1 - f.y0) / 2, 1);
        };
        // The hedge colour goes down first and 0.8 wider, so the field painted over it leaves a
        // thin rim.
        c.paint_flat([&](float x, float y) { return shape(x, y) - 0.8f; }, rgb(0x3d5a26));
        c.paint(shape, [&](float x, float y, float) {
            // Varying the wave along y gives furrows that run across the tile; along x they run up
            // and down.
            const float t = f.across ? y : x;
            // One wave is about 3 pixels, so a field 21 pixels wide holds seven rows.
            const float row = std::sin(t * 2.1f);
            Rgb col = mix(f.a, f.b, 0.5f + 0.5f * row);
            return lift(col, (hash01(uint32_t(x), uint32_t(y), 141) - 0.5f) * 0.05f);
        });
    }
}

void paint_wheat(Canvas& c) {
    c.fill([](float x, float y) {
        Rgb col = mix(rgb(0xc99e38), rgb(0xe6c660), fbm(x, y, 151, 3));
        // Nine whole waves span the tile's width, so the rows meet when it repeats sideways; the y
        // term slants them.
        const float row = std::sin(2 * 3.14159265f * 9 * (x + 0.5f * y) / kTileSize);
        // The top of each wave becomes a dark gap between rows, while the rest is shaded only
        // slightly.
        col = lift(col, row > 0.6f ? -0.07f : 0.02f * row);
        const float ear = hash01(uint32_t(x), uint32_t(y), 152);
        if (ear < 0.08f) {
            col = mix(col, rgb(0xf4df8a), 0.6f);
        } else if (ear > 0.95f) {
            col = mix(col, rgb(0x9a7228), 0.5f);
        }
        return col;
    });
}

void paint_lake(Canvas& c) {
    c.fill(grass);
    auto shore = [](float x, float y) {
        // The noise shifts the distance by up to 1.5 either way, which roughens the ellipse into a
        // natural bank. Sand and water share this function, so the beach follows every bend.
        return sd_ellipse(x, y, 26, 27, 20, 16) + 3 * (fbm(x, y, 161, 2, 4) - 0.5f);
    };
    c.paint_flat([&](float x, float y) { return shore(x, y) - 2; }, rgb(0x8a7a52));
    c.paint(shore, [&](float x, float y, float d) {
        // Shallows are palest at the bank, with weight 0.6, and fade out 5 pixels in; at d = -2.5
        // the weight is 0.3.
        return mix(river_water(x, y), rgb(0x68acc8), smoothstep(-5, 0, d) * 0.6f);
    });
    for (const Pt p : {Pt{16, 22}, Pt{34, 34}, Pt{30, 18}}) {
        c.paint([&](float x, float y) { return sd_circle(x, y, p.x, p.y, 2); },
                [](float x, float y, float) {
                    return (std::abs(y - x - 4) < 0.8f) ? rgb(0x3c7a3a) : rgb(0x5aa04a);
                });
    }
}

void paint_dark_forest(Canvas& c) {
    c.fill([](float x, float y) { return mix(forest_floor(x, y), rgb(0x1e2222), 0.55f); });
    const Rgb leaves[] = {rgb(0x2a4438), rgb(0x33403c), rgb(0x2c3c44)};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const uint32_t s = uint32_t(j * 3 + i);
            const float x = 10 + 16 * i + (j % 2 ? 3 : -1), y = 10 + 16 * j;
            // With three colours and three trees to a row, s % 3 equals i, so each column keeps
            // one tint.
            draw_tree(c, std::clamp(x, 10.0f, 42.0f), y, 8.5f, leaves[s % 3], s + 40);
        }
    }
    // Eyes in the dark between the trees.
    for (const Pt e : {Pt{19, 25}, Pt{37, 42}}) {
        for (float dx : {-1.5f, 1.5f}) {
            c.paint_flat([&](float x, float y) { return sd_circle(x, y, e.x + dx, e.y, 0.7f); },
                         rgb(0xe8f060));
        }
    }
}

void paint_dead_forest(Canvas& c) {
    c.fill([](float x, float y) {
        Rgb col = mix(dirt(x, y), rgb(0x6a655c), 0.55f);
        return mix(col, rgb(0x4a4640), smoothstep(0.6f, 0.7f, fbm(x, y, 171, 3)) * 0.6f);
    });
    draw_bare_tree(c, 14, 20, 16, 1);
    draw_bare_tree(c, 38, 17, 14, 2);
    draw_bare_tree(c, 26, 40, 17, 3);
    draw_bare_tree(c, 44, 46, 11, 4);
    draw_boulder(c, 9, 44, 3, 2, 5);
}

void paint_boulders(Canvas& c) {
    c.fill([](float x, float y) {
        // Hashing whole pixels scatters single grey specks of gravel over the grass.
        const float h = hash01(uint32_t(x), uint32_t(y), 181);
        return h < 0.03f ? mix(grass(x, y), rgb(0x8a857c), 0.7f) : grass(x, y);
    });
    draw_boulder(c, 14, 13, 7, 5, 1);
    draw_boulder(c, 37, 16, 5, 4, 2);
    draw_boulder(c, 28, 31, 8, 6, 3);
    draw_boulder(c, 10, 38, 4, 3, 4);
    draw_boulder(c, 41, 42, 6, 4, 5);
    draw_boulder(c, 22, 45, 3, 2, 6);
}

void paint_peak(Canvas& c) {
    c.fill([](float x, float y) { return mix(rock(x, y), rgb(0x5a564e), 0.3f); });
    // The outline climbs from the lower left to the summit at (24, 2) and back down, closing along
    // the foot. The count passed to sd_polygon must match these points.
    const Pt crag[10] = {{1, 51}, {4, 30}, {11, 20}, {17, 9},  {24, 2},
                         {30, 8}, {35, 6}, {42, 19}, {48, 31}, {51, 51}};
    auto shape = [&](float x, float y) { return sd_polygon(x, y, crag, 10); };
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.8f; }, rgb(0x1a1816));
    c.paint(shape, [](float x, float y, float) {
        // The ridge parts the lit left face from the dark right one. It starts near the summit and
        // drifts right going down, to about x = 37.7 at y = 51, give or take 1 of noise.
        const float ridge_x = 24 + (y - 2) * 0.28f + 2 * (pnoise(x, y, 13, 191) - 0.5f);
        const bool lit = x < ridge_x;
        Rgb col = mix(rock(x, y), rgb(0x3c3834), 0.45f);
        col = lift(col, lit ? 0.05f : -0.1f);
        // Sheer walls: vertical clefts that darken towards the foot.
        const float cleft = std::sin(x * 1.7f + 3 * pnoise(x, y, 4, 192));
        col = lift(col, cleft > 0.8f ? -0.08f : 0.0f);
        col = lift(col, -smoothstep(30, 51, y) * 0.1f);
        // Snow reaches lower away from x = 26: leaving noise aside, it ends at y = 12 there and at
        // 13.5 by x = 16.
        const float snow_line =
            12 + (std::abs(x - 26) * 0.15f) + 3 * (pnoise(x, y, 26, 193) - 0.5f);
        // Snow replaces the colour outright, so it must come after the clefts and shading, and it
        // takes its own light and dark from the ridge.
        if (y < snow_line) {
            col = lit ? rgb(0xf2f6fa) : rgb(0xaebfd2);
        }
        return col;
    });
}
