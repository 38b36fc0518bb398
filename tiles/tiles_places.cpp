// Settlements, buildings and other places to visit. Settlements open to the south: their road
// leaves through the middle of the south side and joins a road piece below.
#include "features.h"
#include "painters.h"
#include "terrain.h"

#include <algorithm>
#include <cmath>

namespace {

Rgb cobbles(float x, float y) {
    // The tone is picked per cell of 3 by 3, with odd rows shifted by half a cell. For x = 10, y =
    // 4 the row is 1, so x becomes 11.5 and the cell is (3, 1).
    const int cx = int(x + (int(y / 3) % 2) * 1.5f) / 3, cy = int(y) / 3;
    Rgb col = mix(rgb(0x8a8276), rgb(0xa49a8a), hash01(uint32_t(cx), uint32_t(cy), 401));
    const float fx = x - std::floor(x / 3) * 3, fy = y - std::floor(y / 3) * 3;
    return (fx < 0.6f || fy < 0.6f) ? lift(col, -0.1f) : col;
}

// A stone wall seen from above and the south: a lit walk on top, a darker face below it and
// battlements along the walk's south edge when `crenels`.
void draw_wall(Canvas& c, float x0, float x1, float top, float walk, float face, bool crenels) {
    // y1 parts the walk from the face and y2 is the foot. The castle's front wall, with top 36,
    // walk 3 and face 6, has its edge at 39 and its foot at 45. Shadow and outline use one box
    // round both parts, so no line is drawn between them.
    const float y1 = top + walk, y2 = y1 + face;
    auto whole = [=](float x, float y) {
        return sd_box(x, y, (x0 + x1) / 2, (top + y2) / 2, (x1 - x0) / 2, (y2 - top) / 2);
    };
    c.shadow(whole, 2, 1.5f, 0.4f, 1.0f);
    c.paint_flat([&](float x, float y) { return whole(x, y) - 0.7f; }, kOutline);
    c.paint(whole, [=](float x, float y, float) {
        if (y < y1) {
            Rgb col = lift(kStone,
                           0.06f + (hash01(uint32_t(x / 2), uint32_t(y / 2), 402) - 0.5f) * 0.05f);
            // Battlements take the last 1.5 of the walk: two lit pixels, then two plain ones,
            // counted from the wall's left end.
            if (crenels && y > y1 - 1.5f && int(x - x0) % 4 < 2) {
                col = lift(kStone, 0.12f);
            }
            return col;
        }
        // Courses are two pixels high, the second pixel being the joint. Upright joints come every
        // 5 pixels and shift by 2 from one course to the next: at x = 10 and 15 in the first, at 8
        // and 13 in the second.
        const int row = int(y - y1) / 2;
        const bool joint = int(y - y1) % 2 == 1 || int(x + row * 2) % 5 == 0;
        return lift(kStone, joint ? -0.2f : -0.1f);
    });
}

// (x, y) is the top of the cloth at the pole, not the foot. The pole runs from y - 1 to y + 9, so
// a flag at y = 9 stands on 18.
void draw_flag(Canvas& c, float x, float y, Rgb cloth) {
    c.paint_flat([&](float px, float py) { return sd_box(px, py, x, y + 4, 0.4f, 5); }, kOutline);
    const Pt pennant[3] = {{x + 0.5f, y}, {x + 7, y + 2}, {x + 0.5f, y + 4}};
    c.paint_flat([&](float px, float py) { return sd_polygon(px, py, pennant, 3); }, cloth);
}

} // namespace

void paint_village(Canvas& c) {
    c.fill(grass);
    draw_road(c, kSouth);
    // The yard goes on after the road, so its dirt blends over the road's end, and before the
    // houses, so that they stand on it. Noise makes the edge uneven.
    c.filter([](float x, float y, Rgb old) {
        const float d = sd_ellipse(x, y, 26, 30, 13, 9) + 2 * (pnoise(x, y, 13, 411) - 0.5f);
        return mix(old, dirt(x, y), 1 - smoothstep(-1, 1.5f, d));
    });
    draw_house(c, 38, 18, 11, rgb(0x8a5a34));
    draw_house(c, 14, 22, 12, rgb(0xa8442c));
    // The well comes after the back houses and before the front ones, keeping the tile in order
    // from back to front. The dark disc is 0.6 wider than the stone, which leaves its outline.
    c.paint_flat([](float x, float y) { return sd_circle(x, y, 26, 30, 3.2f); }, kOutline);
    c.paint([](float x, float y) { return sd_circle(x, y, 26, 30, 2.6f); },
            [](float x, float y, float) {
                return std::hypot(x - 26, y - 30) < 1.4f ? rgb(0x1e3a5a)
                                                         : lift(kStone, x < 26 ? 0.05f : -0.08f);
            });
    draw_house(c, 41, 41, 11, rgb(0xb8612c));
    draw_house(c, 11, 44, 10, rgb(0x5a6a7a));
}

void paint_town(Canvas& c) {
    c.fill(grass);
    draw_road(c, kSouth);
    auto ring = [](float x, float y) { return sd_box(x, y, 26, 26, 22, 21, 5); };
    // Adding 1 shrinks the paving, so it ends beneath the wall, which reaches 1.6 to either side
    // of the same line. The cobbles also cover the part of the road that lies inside the town.
    c.paint([&](float x, float y) { return ring(x, y) + 1; },
            [](float x, float y, float) { return cobbles(x, y); });
    draw_house(c, 14, 17, 9, rgb(0xa8442c));
    draw_house(c, 39, 17, 9, rgb(0x8a5a34));
    draw_tower(c, 26, 20, 3.5f, 9, rgb(0xc8c0b0), rgb(0x4a5a6e));
    draw_house(c, 14, 30, 9, rgb(0xb8612c));
    draw_house(c, 38, 30, 9, rgb(0xa8442c));
    draw_house(c, 14, 42, 9, rgb(0x8a5a34));
    draw_house(c, 38, 42, 9, rgb(0x5a6a7a));
    // The town wall, broken by the south gate.
    c.filter([&](float x, float y, Rgb old) {
        // The distance to the line of the ring, less 1.6, makes a band 3.2 wide.
        const float d = std::abs(ring(x, y)) - 1.6f;
        // Cover rises over one unit at the band's edge: 0 at d = 0.5, a half at d = 0 and full
        // from d = -0.5 inwards. This softens the edge, which a plain test would leave jagged.
        const float cover = clamp01(0.5f - d);
        // The gate is a gap from x = 21 to 31. The test on y limits it to the south side; without
        // it the north wall would be cut too.
        if (cover <= 0 || (y > 40 && std::abs(x - 26) < 5)) {
            return old;
        }
        Rgb col = lift(kStone, ring(x, y) < 0 ? -0.1f : 0.05f);
        if (d > -0.6f) {
            col = kOutline;
        }
        return mix(old, col, cover);
    });
    // Four large towers hide the corners of the wall, and two small ones at x = 20.5 and 31.5 hide
    // the cut ends beside the gate. If the gap is moved or widened, these two must follow.
    for (const Pt p : {Pt{6, 7}, Pt{46, 7}, Pt{6, 45}, Pt{46, 45}, Pt{20.5f, 46}, Pt{31.5f, 46}}) {
        c.paint(
            [&](float x, float y) {
                // The size is told from x alone: a tower between 10 and 42 belongs to the gate and
                // gets the smaller radius.
                return sd_circle(x, y, p.x, p.y, p.x > 10 && p.x < 42 ? 2.5f : 3.5f);
            },
            [&](float x, float y, float d) {
                if (d > -0.7f) {
                    return kOutline;
                }
                return lift(kStone, (dome_light((x - p.x) / 3.5f, (y - p.y) / 3.5f) - 0.4f) * 0.3f);
            });
    }
}

void paint_castle(Canvas& c) {
    c.fill(grass);
    draw_road(c, kSouth);
    c.paint([](float x, float y) { return sd_box(x, y, 26, 27, 15, 13); },
            [](float x, float y, float) { return mix(dirt(x, y), grass(x, y), 0.3f); });
    // The castle is painted from back to front: rear towers and wall, side walls, keep, front
    // wall, gate, front towers. The order hides the joins, as the front wall from y = 36 covers
    // the lower ends of the side walls and the front towers cover its own ends.
    draw_tower(c, 10, 19, 4, 8, kStone, rgb(0x3e4e7a));
    draw_tower(c, 42, 19, 4, 8, kStone, rgb(0x3e4e7a));
    draw_wall(c, 10, 42, 13, 3, 3, true);
    draw_wall(c, 8, 12, 16, 24, 2, false);
    draw_wall(c, 40, 44, 16, 24, 2, false);
    // The keep: a tall block with a red roof and the banner.
    auto keep = [](float x, float y) { return sd_box(x, y, 26, 25, 7, 8); };
    c.shadow(keep, 2.5f, 1.5f, 0.4f);
    c.paint_flat([&](float x, float y) { return keep(x, y) - 0.7f; }, kOutline);
    c.paint(keep, [](float x, float y, float) {
        if (y < 21) {
            return lift(rgb(0xa8442c), y < 18.5f ? 0.06f : -0.04f);
        }
        Rgb col = lift(kStone, x < 26 ? -0.04f : -0.12f);
        if (std::abs(x - 26) < 1.5f && y > 26) {
            col = rgb(0x2a1e16);
        }
        // The doubled absolute value mirrors one window about the middle of the keep, giving a
        // pair centred on x = 22 and 30.
        if (std::abs(std::abs(x - 26) - 4) < 0.8f && std::abs(y - 25) < 1.2f) {
            col = rgb(0x1e1a18);
        }
        return col;
    });
    draw_flag(c, 26, 9, rgb(0xd8342a));
    draw_wall(c, 10, 42, 36, 3, 6, true);
    // The gate spans y = 39 to 45, just the face of the front wall, so it has to be moved along
    // with that wall.
    c.paint([](float x, float y) { return std::max(sd_box(x, y, 26, 42, 3, 3), -(y - 38.5f)); },
            [](float, float y, float) { return int(y) % 2 ? rgb(0x2a1e16) : rgb(0x4a3a2a); });
    draw_tower(c, 10, 47, 5, 11, kStone, rgb(0x3e4e7a));
    draw_tower(c, 42, 47, 5, 11, kStone, rgb(0x3e4e7a));
}

void paint_ruins(Canvas& c) {
    c.fill([](float x, float y) {
        Rgb col = grass(x, y);
        const float rubble = pnoise(x, y, 26, 421);
        if (sd_box(x, y, 26, 26, 21, 19) < 0) {
            col = mix(col, lift(kStone, -0.1f), smoothstep(0.68f, 0.74f, rubble));
        }
        return col;
    });
    // Broken walls: their tops fall away in steps where the stones have gone.
    auto broken_wall = [&](float x0, float x1, float foot, float h, uint32_t seed) {
        auto height = [=](float x) {
            // One height per three columns gives the steps, between 0.35 and 1 times h: 3.5 to 10
            // for the first wall. The seed picks the pattern of gaps.
            return h * (0.35f + 0.65f * hash01(uint32_t((x - x0) / 3), seed));
        };
        auto shape = [=](float x, float y) {
            // max() keeps only what lies both inside the full box and below the broken top line.
            return std::max(sd_box(x, y, (x0 + x1) / 2, foot - h / 2, (x1 - x0) / 2, h / 2),
                            (foot - height(x)) - y);
        };
        c.shadow(shape, 2, 1.5f, 0.4f, 1.0f);
        c.paint_flat([&](float x, float y) { return shape(x, y) - 0.7f; }, kOutline);
        c.paint(shape, [=](float x, float y, float) {
            const float top = foot - height(x);
            // The top is worked out again from height(x), so the mossy strip of 2 follows the
            // steps instead of running level.
            if (y < top + 2) {
                return mix(lift(kStone, 0.08f), rgb(0x6a8a40), 0.35f);
            }
            // Courses are counted upwards from the foot, so they stay level however much of the
            // top has gone.
            const int row = int(foot - y) / 2;
            const bool joint = int(foot - y) % 2 == 0 || int(x + row * 2) % 5 == 0;
            return lift(kStone, joint ? -0.2f : -0.08f);
        });
    };
    broken_wall(6, 26, 18, 10, 425);
    broken_wall(30, 46, 34, 8, 426);
    // Column stumps and a fallen drum.
    for (const Pt p : {Pt{34, 14}, Pt{43, 14}, Pt{12, 32}}) {
        auto stump = [=](float x, float y) {
            return std::min(sd_box(x, y, p.x, p.y, 2.6f, 3),
                            sd_ellipse(x, y, p.x, p.y + 3, 2.6f, 1.2f));
        };
        c.shadow(stump, 1.5f, 1.5f, 0.4f);
        c.paint_flat([&](float x, float y) { return stump(x, y) - 0.6f; }, kOutline);
        c.paint(stump, [=](float x, float y, float) {
            // This ellipse is centred on the upper edge of the stump, so only its lower half falls
            // inside the shape and shows as the lit top.
            if (sd_ellipse(x, y, p.x, p.y - 3, 2.6f, 1.2f) < 0) {
                return lift(kStone, 0.12f);
            }
            return lift(kStone, x < p.x ? 0.0f : -0.12f);
        });
    }
    auto column = [](float x, float y) { return sd_box(x, y, 26, 44, 10, 2.4f, 2.4f); };
    c.shadow(column, 1.5f, 1.5f, 0.4f);
    c.paint_flat([&](float x, float y) { return column(x, y) - 0.6f; }, kOutline);
    c.paint(column, [](float x, float y, float) {
        // The light is strongest at y = 43, one above the drum's middle, and falls off both ways,
        // which makes the flat bar look round.
        Rgb col = lift(kStone, 0.1f - std::abs(y - 43) * 0.05f);
        return int(x) % 6 == 0 ? lift(col, -0.1f) : col;
    });
    draw_boulder(c, 42, 44, 2.5f, 2, 422);
    draw_boulder(c, 21, 27, 2.5f, 2, 423);
}

void paint_cave(Canvas& c) {
    c.fill(grass);
    const Pt hill[8] = {{3, 47},  {6, 30},  {13, 17}, {23, 9},
                        {33, 10}, {41, 18}, {46, 31}, {47, 47}};
    auto shape = [&](float x, float y) { return sd_polygon(x, y, hill, 8); };
    c.shadow(shape, 3, 1.5f, 0.4f);
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.8f; }, kOutline);
    c.paint(shape, [](float x, float y, float) {
        const float l = dome_light((x - 26) / 24, (y - 30) / 22);
        return lift(rock(x, y), (l - 0.45f) * 0.3f);
    });
    auto mouth = [](float x, float y) {
        // A box with an ellipse on its upper edge gives an arched opening from y = 27 down to the
        // hill's foot at 47.
        return std::min(sd_box(x, y, 26, 41, 8, 6), sd_ellipse(x, y, 26, 35, 8, 8));
    };
    c.paint_flat([&](float x, float y) { return mouth(x, y) - 1.2f; }, rgb(0x4a4640));
    c.paint(mouth, [](float, float y, float d) {
        // The two factors multiply, so the lighter tone needs both a low point and a nearby rim.
        // From 3 inside the edge inwards the mouth is at its darkest at any height.
        return mix(rgb(0x060504), rgb(0x2a2420), clamp01((y - 30) / 20) * smoothstep(-3, 0, d));
    });
    draw_boulder(c, 12, 46, 3, 2, 431);
    draw_boulder(c, 41, 47, 2.5f, 2, 432);
}

void paint_watchtower(Canvas& c) {
    c.fill(grass);
    c.filter([](float x, float y, Rgb old) {
        return mix(old, dirt(x, y), 1 - smoothstep(2, 4, sd_ellipse(x, y, 26, 44, 6, 1.5f)));
    });
    draw_tower(c, 26, 45, 7, 24, rgb(0x9a948a), rgb(0x8a2e24));
    // The pole runs from y = 1 to 11, and it goes on last so that the tower doesn't cover it.
    draw_flag(c, 26, 2, rgb(0xe8c02a));
}

void paint_temple(Canvas& c) {
    c.fill(grass);
    const Rgb marble = rgb(0xe8e4da);
    auto steps = [](float x, float y) { return sd_box(x, y, 26, 42, 21, 5); };
    c.shadow(steps, 2, 1, 0.4f);
    c.paint_flat([&](float x, float y) { return steps(x, y) - 0.7f; }, kOutline);
    c.paint(steps, [&](float, float y, float) {
        // The last row of each three is darker, at y = 39, 42 and 45, and reads as the edge of a
        // step.
        return lift(marble, int(y - 37) % 3 == 2 ? -0.15f : -0.05f);
    });
    // The dark hall fills the space behind the columns. They are as tall as it is, and the outer
    // two end flush with its sides at x = 10 and 42, so only the gaps between them stay dark.
    c.paint_flat([](float x, float y) { return sd_box(x, y, 26, 28, 16, 9); }, rgb(0x3a342c));
    for (float x0 : {12.0f, 19.0f, 26.0f, 33.0f, 40.0f}) {
        c.paint([=](float x, float y) { return sd_box(x, y, x0, 28, 2, 9); },
                [=](float x, float, float) { return lift(marble, x < x0 ? 0.02f : -0.12f); });
    }
    c.paint_flat([](float x, float y) { return sd_box(x, y, 26, 18.5f, 19, 1.8f) - 0.6f; },
                 kOutline);
    c.paint_flat([](float x, float y) { return sd_box(x, y, 26, 18.5f, 19, 1.8f); },
                 lift(marble, -0.04f));
    // The outline of the gable reaches down to y = 17.2, over the top of the beam, and so draws
    // the dark line between the two.
    const Pt pediment[3] = {{26, 5}, {46, 16.5f}, {6, 16.5f}};
    c.paint_flat([&](float x, float y) { return sd_polygon(x, y, pediment, 3) - 0.7f; }, kOutline);
    c.paint([&](float x, float y) { return sd_polygon(x, y, pediment, 3); },
            [&](float x, float, float) { return lift(marble, x < 26 ? 0.04f : -0.08f); });
}

void paint_mine(Canvas& c) {
    c.fill(grass);
    auto mound = [](float x, float y) {
        // max() with y - 36 cuts the ellipse off level at the foot, and the noise added to the
        // distance roughens the whole edge, the cut included.
        return std::max(sd_ellipse(x, y, 25, 34, 21, 26), y - 36) +
               2 * (pnoise(x, y, 13, 441) - 0.5f);
    };
    c.shadow(mound, 3, 1, 0.35f);
    c.paint(mound, [](float x, float y, float) {
        const Rgb earth = mix(dirt(x, y), rock(x, y), 0.5f);
        return lift(earth, (dome_light((x - 26) / 23, (y - 34) / 26) - 0.45f) * 0.3f);
    });
    // Rails from the adit down to the south edge.
    c.filter([](float x, float y, Rgb old) {
        // The track starts at y = 34, inside the timber frame that is painted later and reaches
        // 36, so its upper end stays hidden.
        if (y < 34 || y > 49) {
            return old;
        }
        if (std::abs(x - 26) < 5 && int(y) % 3 == 0) {
            return rgb(0x5a3c22);
        }
        if (std::abs(std::abs(x - 26) - 3) < 0.6f) {
            return rgb(0x6a6a72);
        }
        return old;
    });
    c.paint_flat([](float x, float y) { return sd_box(x, y, 26, 29, 7, 7); }, rgb(0x5a3c22));
    // The opening is 2 narrower than the frame on either side and starts 3 lower, but shares its
    // foot at y = 36. That leaves two posts and a head, with no sill across the rails.
    c.paint([](float x, float y) { return sd_box(x, y, 26, 30.5f, 5, 5.5f); },
            [](float, float y, float) {
                return mix(rgb(0x0a0806), rgb(0x2a2018), clamp01((y - 25) / 12));
            });
    c.paint_flat([](float x, float y) { return sd_box(x, y, 26, 23, 8, 1.2f); }, rgb(0x7a5432));
    auto cart = [](float x, float y) { return sd_box(x, y, 39, 44, 4.5f, 3, 1); };
    c.shadow(cart, 1.5f, 1.5f, 0.4f);
    c.paint_flat([&](float x, float y) { return cart(x, y) - 0.6f; }, kOutline);
    c.paint(cart, [](float x, float y, float) {
        if (y < 42.5f) {
            // About three pixels in ten of the load are gold, picked by position; the rest is dull
            // rock. The load ends at y = 42.5, where the side of the cart begins.
            return hash01(uint32_t(x), uint32_t(y), 442) < 0.3f ? rgb(0xf0c840) : rgb(0x5a5048);
        }
        return rgb(0x6e6a66);
    });
    draw_boulder(c, 10, 44, 3.5f, 2.5f, 443);
}

void paint_farmstead(Canvas& c) {
    c.fill(grass);
    for (int i = 0; i < 2; ++i) {
        // The two fields are centred on x = 14 and 38, which leaves a strip of 4 between them.
        c.paint([=](float x, float y) { return sd_box(x, y, 14 + 24 * i, 10, 10, 7, 1); },
                [=](float x, float y, float d) {
                    if (d > -0.8f) {
                        return rgb(0x3d5a26);
                    }
                    // The sine repeats about every 2.9 pixels across x, which gives upright
                    // furrows. Halving it and adding 0.5 brings its range of -1 to 1 into the 0 to
                    // 1 used for mixing.
                    const float row = std::sin(x * 2.2f);
                    return i == 0 ? mix(rgb(0xc9a74a), rgb(0xdcc064), 0.5f + 0.5f * row)
                                  : lift(mix(rgb(0x5c8e34), rgb(0x7aa844), 0.5f + 0.5f * row),
                                         hash01(uint32_t(x), uint32_t(y), 451) * 0.03f);
                });
    }
    c.filter([](float x, float y, Rgb old) {
        return mix(old, dirt(x, y), 1 - smoothstep(-1, 2, sd_ellipse(x, y, 28, 42, 16, 6)));
    });
    draw_house(c, 38, 41, 15, rgb(0x5a3424), rgb(0x9a3a28));
    draw_house(c, 15, 42, 12, rgb(0xa8442c));
    c.paint([](float x, float y) { return sd_circle(x, y, 27, 46, 2.5f); },
            [](float x, float y, float) {
                return mix(rgb(0xb8962e), rgb(0xe8cc6a),
                           dome_light((x - 27) / 2.5f, (y - 46) / 2.5f));
            });
}
