// Lone buildings and places of the wilderness: mills, camps, graves, towers, monuments.
#include "features.h"
#include "painters.h"
#include "terrain.h"

#include <algorithm>
#include <cmath>

namespace {

// One distance function describes the whole stone and serves shadow, outline and face alike, so
// the three keep matching when the shape is changed. min() joins two parts into one shape. `base`
// is the y of the foot: a cross reaches 8 above it, a rounded slab 7.2.
void draw_gravestone(Canvas& c, float cx, float base, bool cross) {
    auto shape = [&](float x, float y) {
        if (cross) {
            return std::min(sd_box(x, y, cx, base - 4, 0.8f, 4),
                            sd_box(x, y, cx, base - 5.5f, 2.6f, 0.8f));
        }
        return std::min(sd_box(x, y, cx, base - 2.5f, 2.2f, 2.5f),
                        sd_circle(x, y, cx, base - 5, 2.2f));
    };
    c.shadow(shape, 1.5f, 1.2f, 0.45f, 0.8f);
    // The outline is the same shape grown by 0.6. It has to go on before the stone, which then
    // covers its middle and leaves a thin rim.
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.6f; }, kOutline);
    c.paint(shape,
            [&](float x, float, float) { return lift(rgb(0xa8a49c), x < cx ? 0.06f : -0.06f); });
}

// `w` is the width at the ground and the height follows as 0.85 of it, so a tent 16 wide on base
// 25 has its tip at y = 11.4.
void draw_tent(Canvas& c, float cx, float base, float w, Rgb canvas) {
    const Pt tri[3] = {{cx, base - w * 0.85f}, {cx + w / 2, base}, {cx - w / 2, base}};
    auto shape = [&](float x, float y) { return sd_polygon(x, y, tri, 3); };
    c.shadow(shape, 3, 1, 0.4f);
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.7f; }, kOutline);
    c.paint(shape, [&](float x, float y, float) {
        // The opening starts 0.4 of w above the ground and widens downwards: with w = 16 it is 6.4
        // high and reaches 2.24 to either side at the foot. Higher up the right side turns
        // negative, so no point matches.
        if (std::abs(x - cx) < (y - (base - w * 0.4f)) * 0.35f) {
            return rgb(0x2a1e16);
        }
        return lift(canvas, x < cx ? 0.05f : -0.1f);
    });
}

// A four-point sparkle of magic.
void draw_sparkle(Canvas& c, float cx, float cy, float r, Rgb colour) {
    c.paint_flat(
        [=](float x, float y) {
            const float dx = std::abs(x - cx), dy = std::abs(y - cy);
            return std::min(sd_box(dx, dy, 0, 0, r, 0.45f), sd_box(dx, dy, 0, 0, 0.45f, r));
        },
        colour);
}

} // namespace

void paint_windmill(Canvas& c) {
    c.fill(grass);
    const Pt body[4] = {{19, 46}, {22, 21}, {30, 21}, {33, 46}};
    auto tower = [&](float x, float y) { return sd_polygon(x, y, body, 4); };
    c.shadow(tower, 3, 1, 0.4f);
    c.paint_flat([&](float x, float y) { return tower(x, y) - 0.7f; }, kOutline);
    c.paint(tower, [](float x, float y, float) {
        Rgb col = lift(rgb(0xe4dcc8), x < 26 ? 0.02f : -0.1f);
        if (std::abs(x - 26) < 2 && y > 40) {
            col = rgb(0x5a3a22);
        }
        if (std::abs(x - 26) < 1.2f && std::abs(y - 30) < 1.5f) {
            col = rgb(0x3a4a5a);
        }
        return col;
    });
    // The cap's foot at y = 22 lies just below the tower's top at 21, so painting it after the
    // tower hides the flat upper edge.
    const Pt cap[3] = {{26, 12}, {32, 22}, {20, 22}};
    c.paint_flat([&](float x, float y) { return sd_polygon(x, y, cap, 3) - 0.7f; }, kOutline);
    c.paint([&](float x, float y) { return sd_polygon(x, y, cap, 3); },
            [](float x, float, float) { return lift(rgb(0x7a4a2a), x < 26 ? 0.04f : -0.08f); });
    // Four lattice sails about the hub, turned a little off the diagonals.
    const float hub_x = 26, hub_y = 19;
    for (int i = 0; i < 4; ++i) {
        // A quarter turn per sail, plus 0.5 radians. As y grows downwards, the first sail points
        // right and down, along (0.88, 0.48).
        const float a = 0.5f + i * 1.5707963f;
        const float ux = std::cos(a), uy = std::sin(a);
        auto sail = [=](float x, float y) {
            // Turn the point into the sail's own axes, where the sail is an upright box: 2 to 17
            // out from the hub and -0.6 to 3.8 across. It hangs to one side of its arm and clears
            // its neighbours, so the order of the four doesn't matter.
            const float along = (x - hub_x) * ux + (y - hub_y) * uy;
            const float across = -(x - hub_x) * uy + (y - hub_y) * ux;
            return sd_box(along, across, 9.5f, 1.6f, 7.5f, 2.2f);
        };
        c.paint_flat([&](float x, float y) { return sail(x, y) - 0.6f; }, kOutline);
        c.paint(sail, [=](float x, float y, float) {
            const float along = (x - hub_x) * ux + (y - hub_y) * uy;
            const float across = -(x - hub_x) * uy + (y - hub_y) * ux;
            // Bars fall where the whole part of `along` is a multiple of 3, and the long edges are
            // the outer 0.7 of the 2.2 half width. What is left is cloth.
            const bool frame = int(along) % 3 == 0 || std::abs(across - 1.6f) > 1.5f;
            return frame ? rgb(0x6a4a2a) : rgb(0xe8e0cc);
        });
    }
    c.paint_flat([=](float x, float y) { return sd_circle(x, y, hub_x, hub_y, 1.3f); }, kOutline);
}

void paint_camp(Canvas& c) {
    c.fill(grass);
    c.filter([](float x, float y, Rgb old) {
        const float d = sd_ellipse(x, y, 26, 32, 20, 14) + 3 * (pnoise(x, y, 13, 501) - 0.5f);
        // The inner mix caps the dirt at 60 percent, and the outer one fades it from full strength
        // 2 inside the noisy edge to nothing 2 outside.
        return mix(old, mix(old, dirt(x, y), 0.6f), 1 - smoothstep(-2, 2, d));
    });
    draw_tent(c, 15, 25, 16, rgb(0xc8b48a));
    draw_tent(c, 38, 22, 14, rgb(0xb8583a));
    // The fire: a ring of stones round crossed logs and the flames.
    for (int i = 0; i < 7; ++i) {
        // 0.8976 is a seventh of a full turn, so a different number of stones needs a different
        // angle. Unequal radii, 4.5 by 3, flatten the ring to suit the slanted view.
        const float a = i * 0.8976f;
        c.paint_flat(
            [=](float x, float y) {
                return sd_circle(x, y, 27 + std::cos(a) * 4.5f, 39 + std::sin(a) * 3, 1.2f);
            },
            rgb(0x8a8680));
    }
    c.paint_flat([](float x, float y) { return sd_segment(x, y, 23.5f, 41, 30.5f, 37.5f) - 0.9f; },
                 rgb(0x5a3a22));
    c.paint_flat([](float x, float y) { return sd_segment(x, y, 23.5f, 37.5f, 30.5f, 41) - 0.9f; },
                 rgb(0x6a4428));
    const Pt flame[4] = {{27, 31}, {30, 38}, {27, 41}, {24, 38}};
    c.paint([&](float x, float y) { return sd_polygon(x, y, flame, 4); },
            [](float, float y, float d) {
                // Within 1 of the edge the flame is fully orange. Further in it runs from yellow
                // at the foot, y = 41, to orange at the tip, y = 31, with an even blend at y = 36.
                return mix(rgb(0xffe070), rgb(0xf06a1a), clamp01((-d) < 1 ? 1 : (41 - y) / 10));
            });
    c.paint_flat([](float x, float y) { return sd_box(x, y, 14, 44, 5, 1.3f, 1.3f); },
                 rgb(0x6a4428));
}

void paint_graveyard(Canvas& c) {
    c.fill([](float x, float y) {
        const float inside = 1 - smoothstep(-1, 0, sd_box(x, y, 26, 27, 21, 20));
        return mix(grass(x, y), rgb(0x4a5a3a), 0.35f * inside);
    });
    // A picket fence round the plot.
    c.filter([](float x, float y, Rgb old) {
        // The absolute value turns the filled plot into its border, measured both ways. This box
        // repeats the numbers of the fill above, so the two must change together or the darker
        // ground will no longer meet the fence.
        const float d = std::abs(sd_box(x, y, 26, 27, 21, 20));
        if (d < 0.7f) {
            return rgb(0x4a3422);
        }
        // Adding x and y lets one test space the pickets on upright and level sides alike: moving
        // one pixel along either kind changes the sum by one, so one pixel in three is a picket.
        if (d < 1.6f && int(x + y) % 3 == 0) {
            return rgb(0x6a4a2e);
        }
        return old;
    });
    // Rows run from back to front and are about 11 apart, more than a stone's height, so stones
    // don't cover one another.
    const struct {
        float x, base;
        bool cross;
    } stones[] = {{14, 17, false}, {24, 16, true},  {34, 17, false}, {13, 28, true},
                  {23, 29, false}, {33, 28, false}, {15, 40, false}, {25, 41, true}};
    for (const auto& s : stones) {
        draw_gravestone(c, s.x, s.base, s.cross);
    }
    c.paint_flat([](float x, float y) { return sd_segment(x, y, 42, 44, 42, 30) - 0.9f; },
                 rgb(0x2e2620));
    c.paint_flat([](float x, float y) { return sd_segment(x, y, 42, 36, 46, 31) - 0.5f; },
                 rgb(0x2e2620));
    c.paint_flat([](float x, float y) { return sd_segment(x, y, 42, 33, 38, 29) - 0.5f; },
                 rgb(0x2e2620));
}

void paint_stone_circle(Canvas& c) {
    c.fill(grass);
    c.filter([](float x, float y, Rgb old) {
        // Scaling y by 1.25 squashes the circle to 16 wide by 12.8 high, measured from its centre.
        // The stones below use the same two radii, so a change here belongs there too.
        const float ring = std::abs(std::hypot(x - 26, (y - 27) * 1.25f) - 16);
        return mix(old, dirt(x, y), (1 - smoothstep(1, 3.5f, ring)) * 0.5f);
    });
    c.paint(
        [](float x, float y) { return sd_ellipse(x, y, 26, 28, 5, 3.5f); },
        [](float x, float y, float d) { return d > -0.7f ? kOutline : lift(rock(x, y), 0.08f); });
    // Standing stones, back ones first so the front ones overlap them.
    for (int k : {6, 5, 7, 4, 0, 3, 1, 2}) {
        const float a = k * 0.7853982f + 0.2f;
        const float sx = 26 + std::cos(a) * 16, base = 30 + std::sin(a) * 12.8f;
        auto stone = [=](float x, float y) { return sd_box(x, y, sx, base - 4, 2.3f, 4.5f, 1.4f); };
        c.shadow(stone, 2, 1, 0.4f);
        c.paint_flat([&](float x, float y) { return stone(x, y) - 0.6f; }, kOutline);
        c.paint(stone,
                [=](float x, float y, float) { return lift(rock(x, y), x < sx ? 0.06f : -0.08f); });
    }
}

void paint_mage_tower(Canvas& c) {
    c.fill(grass);
    c.filter([](float x, float y, Rgb old) {
        // The ring is 13 by about 5.9 in radius. The scaled y also thins the line at top and
        // bottom, where a step of one counts as 2.2.
        const float ring = std::abs(std::hypot(x - 26, (y - 45) * 2.2f) - 13);
        return mix(old, rgb(0xb070f0), (1 - smoothstep(0.3f, 1.2f, ring)) * 0.8f);
    });
    draw_tower(c, 26, 45, 5.5f, 27, rgb(0x8c84a4), rgb(0x3a2a8c));
    // The lit windows go on after the tower, which would otherwise paint over them.
    for (const float wy : {24.0f, 33.0f}) {
        c.paint_flat([=](float x, float y) { return sd_box(x, y, 26, wy, 0.8f, 1.5f); },
                     rgb(0xffe27a));
    }
    draw_sparkle(c, 14, 10, 2.5f, rgb(0xc8f0ff));
    draw_sparkle(c, 39, 6, 2, rgb(0xf0d0ff));
    draw_sparkle(c, 40, 22, 1.5f, rgb(0xc8f0ff));
    draw_sparkle(c, 11, 30, 1.5f, rgb(0xf0d0ff));
}

void paint_pyramid(Canvas& c) {
    c.fill(sand);
    const Pt outline[3] = {{25, 6}, {45, 44}, {5, 44}};
    auto shape = [&](float x, float y) { return sd_polygon(x, y, outline, 3); };
    c.shadow(shape, 4, 1, 0.35f, 1.5f, rgb(0x4a3018));
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.7f; }, rgb(0x5a4024));
    c.paint(shape, [](float x, float y, float) {
        // The ridge between the faces starts at the tip (25, 6) and drifts right by 0.12 per row,
        // to about x = 29.6 at the foot, so the lit face is the wider one.
        const bool lit = x < 25 + (y - 6) * 0.12f;
        Rgb col = lit ? rgb(0xe2c488) : rgb(0xa8884e);
        // The last row in four is darkened as a joint between courses, counted from the tip: y =
        // 9, 13, 17 and so on.
        if (int(y - 6) % 4 == 3) {
            col = lift(col, -0.08f);
        }
        if (std::abs(x - 25.5f) < 2 && y > 38) {
            col = rgb(0x2a1e12);
        }
        return lift(col, (hash01(uint32_t(x), uint32_t(y), 511) - 0.5f) * 0.04f);
    });
}

void paint_snow_village(Canvas& c) {
    c.fill(snow);
    c.filter([](float x, float y, Rgb old) {
        return mix(old, rgb(0xc4d2de),
                   (1 - smoothstep(-1, 2, sd_ellipse(x, y, 26, 32, 12, 7))) * 0.6f);
    });
    const Rgb wall = rgb(0x8a6440);
    draw_house(c, 38, 20, 12, rgb(0x7a3a2a), wall, true);
    draw_house(c, 14, 24, 13, rgb(0x5a4a6a), wall, true);
    draw_house(c, 27, 45, 14, rgb(0x7a3a2a), wall, true);
    for (const Pt p : {Pt{17, 9}, Pt{41, 7}}) {
        // Each puff sits further right and higher than the last, larger and fainter: from (17, 9)
        // the next lie at (18.5, 7.2) and (20, 5.4), with opacity 0.7, 0.55 and 0.4. The starting
        // points are fixed numbers, so moving a back house means moving its smoke as well.
        for (int k = 0; k < 3; ++k) {
            c.paint_flat(
                [=](float x, float y) {
                    return sd_circle(x, y, p.x + k * 1.5f, p.y - k * 1.8f, 1.2f + k * 0.3f);
                },
                rgb(0x9aa4ae), 0.7f - k * 0.15f);
        }
    }
}

void paint_harbour(Canvas& c) {
    c.fill(water);
    // A jetty from the north side's middle with a landing stage, and two moored boats.
    auto jetty = [](float x, float y) {
        // The pier starts at y = -2 so that the dark rim isn't drawn across the tile's north edge.
        // It also runs 3 into the landing stage, which keeps the rim out of the join.
        return std::min(sd_box(x, y, 26, 14, 4, 16), sd_box(x, y, 26, 31, 14, 4));
    };
    c.shadow(jetty, 1.5f, 2, 0.45f);
    c.paint(jetty, [](float x, float y, float d) {
        const bool along = y < 27;
        // Planks are two pixels wide and lie across the way one walks, so they are counted by y on
        // the pier and by x on the stage. Rows 10 and 11 are both plank 5, and row 10 gets the
        // darker seam.
        const int plank = along ? int(y) / 2 : int(x) / 2;
        Rgb col = mix(rgb(0x8a6238), rgb(0xa87a48), hash01(uint32_t(plank), along ? 1u : 2u, 521));
        if ((along ? int(y) : int(x)) % 2 == 0) {
            col = lift(col, -0.08f);
        }
        return d > -0.7f ? rgb(0x4a3220) : col;
    });
    for (const Pt p : {Pt{12.5f, 27.5f}, Pt{39.5f, 27.5f}, Pt{12.5f, 34.5f}, Pt{39.5f, 34.5f},
                       Pt{22.5f, 2}, Pt{29.5f, 2}}) {
        c.paint_flat([=](float x, float y) { return sd_circle(x, y, p.x, p.y, 1.2f); },
                     rgb(0x3a2618));
    }
    // The inner function copies bx and by, since it is still in use after the outer call has
    // returned.
    auto boat = [](float bx, float by) {
        return [=](float x, float y) { return sd_ellipse(x, y, bx, by, 3, 6.5f); };
    };
    for (const Pt p : {Pt{14, 14}, Pt{38, 42}}) {
        auto hull = boat(p.x, p.y);
        c.shadow(hull, 1.5f, 1.5f, 0.4f);
        c.paint_flat([&](float x, float y) { return hull(x, y) - 0.6f; }, kOutline);
        c.paint(hull, [&](float, float y, float d) {
            // Adding 8 keeps the value positive within the hull, so int() rounds the same way
            // throughout. Seats then fall 4 above, level with and 4 below the centre row, each one
            // pixel deep.
            return d > -1.2f ? rgb(0x7a4a2a)
                             : (int(y - p.y + 8) % 4 == 0 ? rgb(0x6a4428) : rgb(0xb88a58));
        });
    }
    const Pt sail[3] = {{38, 35}, {44, 43}, {38, 43}};
    c.paint([&](float x, float y) { return sd_polygon(x, y, sail, 3); },
            [](float x, float, float) { return lift(rgb(0xf4f0e4), x < 40 ? 0.0f : -0.08f); });
}

void paint_dungeon(Canvas& c) {
    c.fill([](float x, float y) {
        // This box has the same numbers as `frame` below. Rock patches are at full strength up to
        // 2 from it and gone at 8.
        const float near = 1 - smoothstep(2, 8, sd_box(x, y, 26, 29, 15, 13, 1));
        return mix(grass(x, y), rock(x, y),
                   smoothstep(0.45f, 0.6f, fbm(x, y, 531, 3, 4)) * 0.6f * near);
    });
    auto frame = [](float x, float y) { return sd_box(x, y, 26, 29, 15, 13, 1); };
    c.shadow(frame, 2, 1.5f, 0.45f);
    c.paint_flat([&](float x, float y) { return frame(x, y) - 0.7f; }, kOutline);
    c.paint(frame, [](float x, float y, float) {
        // Across the frame, x from 11 to 41, int(x / 5) takes the seven values 2 to 8, so a step
        // of 7 per row gives every slab its own number and tint. A wider frame needs a larger
        // step.
        const int slab = int(x / 5) + int(y / 4) * 7;
        Rgb col = lift(rgb(0x8a8680), (hash01(uint32_t(slab), 532) - 0.5f) * 0.1f);
        return (int(x) % 5 == 0 || int(y) % 4 == 0) ? lift(col, -0.12f) : col;
    });
    // Stairs down into the dark: each step further in is darker.
    c.paint([](float x, float y) { return sd_box(x, y, 26, 30, 8, 9); },
            [](float, float y, float) {
                // Depth is 0 at the front edge, y = 39, and 1 at the back, y = 21; halfway, at y =
                // 30, it is 0.5.
                const float depth = clamp01((39 - y) / 18);
                Rgb col = mix(rgb(0x6a6660), rgb(0x0c0a08), depth);
                return int(y) % 3 == 0 ? lift(col, -0.05f) : lift(col, 0.02f);
            });
    for (const float tx : {8.0f, 44.0f}) {
        // The glow is 6 in radius and reaches over the edge of the frame, so it comes after the
        // stonework, and before the post and flame so as not to tint them.
        c.paint([=](float x, float y) { return sd_circle(x, y, tx, 17, 6); },
                [](float, float, float) { return rgb(0xffc060); }, 0.25f);
        c.paint_flat([=](float x, float y) { return sd_box(x, y, tx, 20, 0.8f, 3); },
                     rgb(0x4a3220));
        const Pt flame[3] = {{tx, 12.5f}, {tx + 1.6f, 16.5f}, {tx - 1.6f, 16.5f}};
        c.paint_flat([&](float x, float y) { return sd_polygon(x, y, flame, 3); }, rgb(0xffb030));
    }
}
