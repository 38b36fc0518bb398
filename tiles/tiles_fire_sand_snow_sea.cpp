// Fire, desert, snow and sea.
#include "features.h"
#include "painters.h"
#include "terrain.h"

#include <algorithm>
#include <cmath>

namespace {

// One full turn in radians. A phase of kTau * (a * x + b * y) / kTileSize with whole a and b
// completes whole waves across the tile, so the pattern meets itself at the borders.
constexpr float kTau = 6.28318531f;
constexpr Rgb kSnowShade = {96, 126, 164};

// Mixing 55% towards near-black keeps a trace of the rock's grain and cracks, and the result
// repeats over the tile as rock does.
Rgb basalt(float x, float y) {
    return mix(rock(x, y), rgb(0x2a2624), 0.55f);
}

// A palm with its foot at (bx, by), leaning by `lean` pixels at its crown h above.
void draw_palm(Canvas& c, float bx, float by, float h, float lean) {
    // y grows downwards, so the crown lies at by - h.
    const float tx = bx + lean, ty = by - h;
    // The shadow is placed directly on the ground at foot height, 5 pixels to the right of the
    // crown, in keeping with light from the left.
    c.shadow([&](float x, float y) { return sd_ellipse(x, y, tx + 5, by, 6, 2.2f); }, 0, 0, 0.35f);
    // Subtracting 1.1 from the distance to a line gives a rounded trunk 2.2 pixels thick; odd and
    // even rows alternate in colour as bark rings.
    c.paint([&](float x, float y) { return sd_segment(x, y, bx, by, tx, ty) - 1.1f; },
            [&](float, float y, float) { return int(y) % 2 ? rgb(0x7a5a34) : rgb(0x94703e); });
    // Six fronds, 60 degrees apart, are painted after the trunk so that they cover its top. The
    // 1.5 added to ey makes them droop: the first ends about 6.7 pixels right of the crown and 2.8
    // below it.
    for (int i = 0; i < 6; ++i) {
        const float a = kTau * i / 6 + 0.3f;
        const float ex = tx + std::cos(a) * 7, ey = ty + std::sin(a) * 4.5f + 1.5f;
        c.paint([&](float x, float y) { return sd_segment(x, y, tx, ty, ex, ey) - 1.4f; },
                [&](float x, float y, float) {
                    // t runs from 0 at the crown to about 1 near the tips, and the lower fronds
                    // get 0.3 more shade, so the sum can pass 1 and has to be clamped.
                    const float t = std::hypot(x - tx, y - ty) / 7;
                    return mix(rgb(0x4e9a34), rgb(0x2c6a22), clamp01(t + (y > ty ? 0.3f : 0)));
                });
    }
}

// Heights scale with h while widths stay fixed. For h = 20 the left arm spans 8.4 to 16.4 pixels
// above the base and its connecting bar sits at 9, so trunk, bar and arm join into one shape.
void draw_cactus(Canvas& c, float cx, float base, float h) {
    auto shape = [&](float x, float y) {
        float d = sd_box(x, y, cx, base - h / 2, 1.8f, h / 2, 1.8f);
        d = std::min(d, sd_box(x, y, cx - 4, base - h * 0.62f, 1.3f, h * 0.2f, 1.3f));
        d = std::min(d, sd_box(x, y, cx - 2.5f, base - h * 0.45f, 2.5f, 1.1f, 1));
        d = std::min(d, sd_box(x, y, cx + 3.8f, base - h * 0.72f, 1.3f, h * 0.16f, 1.3f));
        return std::min(d, sd_box(x, y, cx + 2.5f, base - h * 0.58f, 2.2f, 1.1f, 1));
    };
    c.shadow([&](float x, float y) { return sd_ellipse(x, y, cx + 4, base, 5, 1.6f); }, 0, 0, 0.3f);
    // The shape grown by 0.7 pixels is painted first; the body then covers all but a thin dark
    // outline.
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.7f; }, rgb(0x1e3a1a));
    c.paint(shape, [&](float x, float, float) {
        const float ribs = std::sin(x * 2.6f);
        return lift(x < cx ? rgb(0x5c9a44) : rgb(0x3e7634), ribs > 0.7f ? 0.05f : 0.0f);
    });
}

} // namespace

// Painted from back to front: ground, shadow, cone, crater, smoke. The crater has to follow the
// cone because it hides the cone's flat top edge.
void paint_volcano(Canvas& c) {
    c.fill([](float x, float y) { return mix(rock(x, y), rgb(0x6a5e52), 0.35f); });
    const Pt cone[4] = {{3, 49}, {19, 17}, {33, 17}, {49, 49}};
    auto shape = [&](float x, float y) { return sd_polygon(x, y, cone, 4); };
    c.shadow(shape, 3, 1, 0.4f);
    c.paint(shape, [](float x, float y, float) {
        Rgb col = mix(basalt(x, y), rgb(0x4a2e26), 0.4f);
        // The line between the lit and the shaded flank drifts left on the way down, from x = 26
        // at the rim to 21.8 at y = 45.
        col = lift(col, x < 26 - (y - 17) * 0.15f ? 0.03f : -0.07f);
        // Negative inside a winding lava stream whose half width grows from 1 pixel at the rim to
        // 1.84 at y = 45, where it stops short of the foot at 49.
        const float flow = std::abs(x - 24 - 3 * std::sin(y * 0.3f)) - (1.0f + (y - 17) * 0.03f);
        if (flow < 0 && y < 45) {
            col = mix(rgb(0xffa42e), rgb(0xc8381a), clamp01((y - 17) / 26));
        }
        return col;
    });
    c.paint([](float x, float y) { return sd_ellipse(x, y, 26, 17.5f, 6.5f, 2.2f); },
            [](float x, float, float) {
                return mix(rgb(0xffd84a), rgb(0xd8461a), std::abs(x - 26) / 6);
            });
    for (const Pt p : {Pt{27, 11}, Pt{24, 7}, Pt{29, 3.5f}}) {
        c.paint([&](float x, float y) { return sd_circle(x, y, p.x, p.y, 2.8f); },
                [&](float x, float y, float) {
                    // Offsets are divided by 3 although the puff's radius is 2.8, so the shading
                    // stays just short of the dome's edge.
                    return mix(rgb(0x7a7470), rgb(0xb8b2ac),
                               dome_light((x - p.x) / 3, (y - p.y) / 3));
                },
                0.9f);
    }
}

void paint_lava(Canvas& c) {
    c.fill([](float x, float y) {
        Rgb col = basalt(x, y);
        // Folding the noise around 0.5 gives 1 where it equals 0.5 and less on both sides, which
        // turns that contour into thin cracks. A noise value of 0.43 gives 0.86, where the glow
        // begins.
        const float crack = 1 - std::abs(2 * fbm(x, y, 211, 2, 4) - 1);
        const float glow = smoothstep(0.86f, 0.97f, crack);
        // The dull red halo goes on before the glow, which then covers it in the middle of the
        // crack.
        col = mix(col, rgb(0x6a2414), smoothstep(0.7f, 0.86f, crack) * 0.6f);
        col = mix(col, mix(rgb(0xe0481a), rgb(0xffc040), smoothstep(0.93f, 1, crack)), glow);
        // Pools come from separate noise and are mixed in last, so they cover the cracks they
        // cross.
        const float pool = smoothstep(0.7f, 0.74f, fbm(x, y, 212, 3));
        return mix(col, mix(rgb(0xf07020), rgb(0xffd24a), pnoise(x, y, 16, 213)), pool);
    });
}

void paint_canyon(Canvas& c) {
    c.fill([](float x, float y) {
        // Red rock in strata; the gorge winds from the north side's middle to the south's.
        const float strata = std::sin(y * 0.9f + 3 * fbm(x, y, 221, 2));
        Rgb col = mix(rgb(0xb2623a), rgb(0xcc8050), 0.5f + 0.5f * strata);
        col = lift(col, (fbm(x, y, 222, 3, 4) - 0.5f) * 0.1f);
        // The sine is zero at y = 0 and y = 52, so the gorge leaves at x = 26 on both borders and
        // joins a canyon tile above or below; it swings to 30 at y = 13 and 22 at y = 39.
        const float centre = 26 + 4 * std::sin(kTau * y / kTileSize);
        const float d = x - centre;
        if (std::abs(d) < 7) {
            const float depth = 1 - std::abs(d) / 7;
            // depth is 0 at the rim and 1 in the middle. The left wall faces away from the light
            // and darkens from -0.1 to -0.35, while the right wall goes only from 0.04 to -0.08.
            col = d < 0 ? lift(col, -0.1f - 0.25f * depth) : lift(col, 0.04f - 0.12f * depth);
            // The river replaces the wall colour, so this test has to follow the shading.
            if (std::abs(d) < 1.6f) {
                col = mix(rgb(0x3a6a8a), rgb(0x5a8aa6), pnoise(x, y, 13, 223));
            }
        } else if (std::abs(d) < 8.2f) {
            col = rgb(0x6a3420);
        }
        return col;
    });
}

void paint_tundra(Canvas& c) {
    c.fill([](float x, float y) {
        Rgb moss = mix(rgb(0x77704a), rgb(0x969060), pnoise(x, y, 16, 232));
        moss = mix(moss, rgb(0x8a5a40), smoothstep(0.7f, 0.78f, pnoise(x, y, 26, 234)) * 0.7f);
        moss = lift(moss, (hash01(uint32_t(x), uint32_t(y), 233) - 0.5f) * 0.05f);
        // Noise below 0.46 leaves bare moss and above 0.62 full snow, with a soft blend between.
        const float cover = smoothstep(0.46f, 0.62f, fbm(x, y, 231, 3, 4));
        return mix(moss, snow(x, y), cover);
    });
    for (const Pt p : {Pt{12, 14}, Pt{38, 30}, Pt{20, 42}, Pt{41, 9}}) {
        // Adding noise to the distance pulls the outline inwards by a varying amount, so the
        // shrubs are ragged rather than round.
        c.paint([&](float x,
                    float y) { return sd_circle(x, y, p.x, p.y, 2.4f) + pnoise(x, y, 26, 235); },
                [&](float x, float y, float) {
                    return mix(rgb(0x2e4630), rgb(0x587448),
                               dome_light((x - p.x) / 2.4f, (y - p.y) / 2.4f));
                });
    }
    draw_boulder(c, 30, 17, 3, 2, 236);
    draw_boulder(c, 8, 34, 2.5f, 1.8f, 237);
}

void paint_oasis(Canvas& c) {
    c.fill(sand);
    // Grass, mud and water all use this one outline, so their edges run parallel however the noise
    // bends the shore.
    auto pond = [](float x, float y) {
        return sd_ellipse(x, y, 27, 31, 14, 9) + 2 * (fbm(x, y, 241, 2, 4) - 0.5f);
    };
    // Subtracting 5 widens the pond by 5 pixels for the grass ring. d is measured from that wider
    // edge, so the fade towards sand covers the outer 3 pixels and reaches only half strength.
    c.paint([&](float x, float y) { return pond(x, y) - 5; },
            [](float x, float y, float d) {
                return mix(grass(x, y), sand(x, y), smoothstep(-3, 0, d) * 0.5f);
            });
    c.paint_flat([&](float x, float y) { return pond(x, y) - 1; }, rgb(0x8a7a4e));
    c.paint(pond, [](float x, float y, float d) {
        return mix(river_water(x, y), rgb(0x5ab4c4), smoothstep(-4, 0, d) * 0.6f);
    });
    // Palms come last because they overhang the pond: the third has its crown at (35, 34), above
    // the water.
    draw_palm(c, 12, 30, 15, -2);
    draw_palm(c, 38, 24, 14, 1);
    draw_palm(c, 33, 46, 12, 2);
}

void paint_cacti(Canvas& c) {
    c.fill(sand);
    draw_boulder(c, 40, 14, 3, 2, 21);
    draw_boulder(c, 10, 44, 2.5f, 1.8f, 22);
    // Bases at 24, 34 and 46 run down the tile, so a nearer cactus is painted over one behind it.
    draw_cactus(c, 14, 24, 16);
    draw_cactus(c, 36, 34, 20);
    draw_cactus(c, 22, 46, 10);
}

void paint_mesa(Canvas& c) {
    c.fill(sand);
    auto mesa = [&](float cx, float top, float hw, float hh, float cliff, uint32_t seed) {
        auto plateau = [=](float x, float y) {
            return sd_ellipse(x, y, cx, top, hw, hh) + 4 * (fbm(x, y, seed, 2, 8) - 0.5f);
        };
        // Joins the plateau with copies of itself moved down by 1 to cliff pixels. One-pixel steps
        // leave no gaps, and the cliff's foot repeats the plateau's outline.
        auto body = [=](float x, float y) {
            float d = plateau(x, y);
            for (float k = 1; k <= cliff; k += 1) {
                d = std::min(d, plateau(x, y - k));
            }
            return d;
        };
        c.shadow(body, 3, 1.5f, 0.35f);
        c.paint_flat([&](float x, float y) { return body(x, y) - 0.7f; }, rgb(0x4a2618));
        c.paint(body, [=](float x, float y, float) {
            const float strata = std::sin((y - top) * 1.3f + 1.5f * pnoise(x, y, 8, seed + 2));
            Rgb face = mix(rgb(0x8e4226), rgb(0xc06a3a), 0.5f + 0.5f * strata);
            // Darkens narrow upright clefts about 3.3 pixels apart; seed shifts them so that the
            // two mesas differ.
            if (std::sin(x * 1.9f + seed) > 0.8f) {
                face = lift(face, -0.06f);
            }
            return lift(face, x < cx ? 0.02f : -0.08f);
        });
        // The body includes the plateau's own area, so the top has to be painted after the cliff
        // face.
        c.paint(plateau, [=](float x, float y, float) {
            return lift(mix(rgb(0xc8784a), rgb(0xd88e5a), pnoise(x, y, 16, seed + 1)), 0.02f);
        });
    };
    mesa(18, 12, 13, 6, 9, 251);
    mesa(34, 33, 10.5f, 5, 8, 252);
}

void paint_dunes(Canvas& c) {
    c.fill([](float x, float y) {
        // Sawtooth crests: long lit windward slopes and short shaded slip faces.
        const float u = (x + 2 * y) / 26 + 0.6f * fbm(x, y, 261, 2);
        // u grows by 2 across the tile and by 4 down it, apart from the periodic noise; whole
        // steps leave the fraction t unchanged, so the crests continue in the next tile.
        const float t = u - std::floor(u);
        Rgb col = sand(x, y);
        // Brightness climbs from -0.03 to about 0.04 at t = 0.78, then drops at once to -0.1 for
        // the slip face.
        col = lift(col, t < 0.78f ? -0.03f + t * 0.09f : -0.1f);
        return col;
    });
}

void paint_snowy_forest(Canvas& c) {
    c.fill(snow);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // A number from 30 to 38 per tree feeds the hashes, so positions and sizes look random
            // but are the same on each call.
            const uint32_t s = uint32_t(j * 3 + i + 30);
            // The middle row is shifted by 3 pixels. Its last tree would land between 42 and 44,
            // and the clamp below brings it back to 41.
            const float x = 10 + 15 * i + (j % 2 ? 3 : 0) + 2 * (hash01(s, 3) - 0.5f);
            const float base = 19.5f + 14 * j + hash01(s, 4);
            draw_fir(c, std::clamp(x, 10.0f, 41.0f), base, 16 + 2 * hash01(s, 5), true,
                     rgb(0x2a5a44));
        }
    }
}

void paint_snowy_mountains(Canvas& c) {
    c.fill(snow);
    draw_mountain(c, 2, 34, 38, 17, 5, 14, 17);
    draw_mountain(c, 18, 46, 48, 33, 15, 13, 18);
}

void paint_snow_hills(Canvas& c) {
    c.fill(snow);
    // Hills follow one another down the tile, so each later one may cover the foot of one behind
    // it.
    draw_hill(c, 16, 16, 12, 9, kSnowShade);
    draw_hill(c, 35, 25, 11.5f, 10, kSnowShade);
    draw_hill(c, 19, 39, 13, 8, kSnowShade);
}

void paint_frozen_lake(Canvas& c) {
    c.fill(snow);
    auto shore = [](float x, float y) {
        return sd_ellipse(x, y, 26, 26, 21, 17) + 3 * (fbm(x, y, 271, 2, 4) - 0.5f);
    };
    c.paint_flat([&](float x, float y) { return shore(x, y) - 1.2f; }, rgb(0x8eaac4));
    c.paint(shore, [](float x, float y, float) {
        Rgb col = mix(rgb(0x9ccbe6), rgb(0xbfe0f2), fbm(x, y, 272, 3));
        const float crack = 1 - std::abs(2 * pnoise(x, y, 4, 273) - 1);
        col = mix(col, rgb(0xeef8fd), smoothstep(0.93f, 0.99f, crack));
        // A slanted glint centred on (17, 23): the weight of 0.25 makes it long in one direction,
        // fading out at (7, 13) and (27, 33), and narrow across.
        const float shine = std::abs(x - y + 6) + std::abs(x + y - 40) * 0.25f;
        return mix(col, rgb(0xffffff), (1 - smoothstep(0, 5, shine)) * 0.5f);
    });
}

void paint_shallows(Canvas& c) {
    c.fill([](float x, float y) {
        // Clear shallow water over rippled sand, with dark weed and stones on the bottom.
        Rgb col = mix(water(x, y), rgb(0x38b2c0), 0.6f);
        const float ripple = std::sin(kTau * (3 * x + y) / kTileSize + 3 * fbm(x, y, 284, 2));
        const float sandy = smoothstep(0.35f, 0.6f, fbm(x, y, 281, 3));
        col = mix(col, rgb(0x9ad6c8), sandy * (0.45f + 0.12f * ripple));
        const float weed = smoothstep(0.62f, 0.7f, fbm(x, y, 282, 3, 4));
        // The factor 1 - sandy keeps weed off the bright sand patches even where its own noise is
        // high.
        col = mix(col, rgb(0x2a6a68), weed * (1 - sandy) * 0.7f);
        // Noise and wave are multiplied, so a glitter spot needs both to be high; whole wave
        // counts keep it continuous at the borders.
        const float glitter = pnoise(x, y, 26, 283) * std::sin(kTau * (x - 4 * y) / kTileSize);
        return mix(col, rgb(0xf0fcfc), smoothstep(0.55f, 0.75f, glitter) * 0.6f);
    });
    draw_boulder(c, 14, 36, 3, 2, 285);
    draw_boulder(c, 38, 15, 2.5f, 1.8f, 286);
}

void paint_sea_rocks(Canvas& c) {
    c.fill(water);
    const struct {
        float x, y, rx, ry;
    } rocks[] = {{16, 17, 7, 5}, {36, 30, 8, 6}, {17, 39, 4, 3}, {41, 11, 3, 2.5f}};
    // Foam for all rocks is painted before the first boulder, so no foam can cover a rock.
    for (const auto& r : rocks) {
        c.paint([&](float x,
                    float y) { return sd_ellipse(x, y, r.x, r.y + 0.5f, r.rx + 2.5f, r.ry + 2); },
                [&](float x, float y, float d) {
                    const float ring = std::sin(d * 2.2f + 4 * pnoise(x, y, 13, 291));
                    return mix(rgb(0xa8d0ea), rgb(0xf4fafd), 0.5f + 0.5f * ring);
                },
                0.75f);
    }
    uint32_t seed = 292;
    for (const auto& r : rocks) {
        draw_boulder(c, r.x, r.y, r.rx, r.ry, seed++);
    }
}

void paint_islet(Canvas& c) {
    c.fill(water);
    auto island = [](float x, float y) {
        return sd_ellipse(x, y, 26, 29, 15, 11) + 2.5f * (fbm(x, y, 301, 2, 4) - 0.5f);
    };
    // d is about -5 at the beach and 0 at the outer edge, so the light shallows fade outwards, but
    // only 60% of the way to open water.
    c.paint([&](float x, float y) { return island(x, y) - 5; },
            [](float x, float y, float d) {
                return mix(rgb(0x4aa0c2), water(x, y), smoothstep(-5, 0, d) * 0.6f);
            });
    c.paint_flat([&](float x, float y) { return island(x, y) - 1; }, rgb(0xeef8fa), 0.8f);
    c.paint(island, [](float x, float y, float d) {
        return mix(sand(x, y), rgb(0xbf9f6c), smoothstep(-2, 0, d));
    });
    draw_palm(c, 24, 33, 14, 3);
}

void paint_ice_floes(Canvas& c) {
    c.fill([](float x, float y) {
        const Rgb w = mix(water(x, y), rgb(0x1b4677), 0.3f);
        const Cellular floe = cellular(x, y, 4, 311);
        if (floe.id > 0.7f) {
            return w;
        }
        // Distance inside the floe from the channel that parts it from its neighbours.
        const float inside = (floe.f2 - floe.f1) / 2 - 2.2f + 1.2f * (pnoise(x, y, 26, 312) - 0.5f);
        Rgb ice = mix(rgb(0xdae8f3), rgb(0xf4f9fc), smoothstep(0, 2, inside));
        ice = mix(ice, rgb(0xaac8e0), smoothstep(0.62f, 0.7f, pnoise(x, y, 13, 313)) * 0.5f);
        // The shaded rim starts 1.1 pixels further out than the ice: at inside = -0.6 the rim is
        // complete while the ice has not yet begun.
        Rgb col = mix(w, rgb(0x6e9cc4), clamp01(inside + 1.6f));
        return mix(col, ice, clamp01(inside + 0.5f));
    });
}

void paint_glacier(Canvas& c) {
    c.fill([](float x, float y) {
        Rgb col = mix(rgb(0xb4d2ea), rgb(0xe4f0f9), fbm(x, y, 321, 3));
        const float flow = std::sin(kTau * (x + 3 * y) / kTileSize * 2 + 3 * fbm(x, y, 322, 2));
        col = lift(col, flow * 0.025f);
        // Crevasses across the flow: deep blue clefts with a bright lip, widest where the
        // ice is stretched most and closing up elsewhere.
        const float u = (2 * x - y) / 26 + 0.7f * fbm(x, y, 323, 2);
        // t is the position within one crevasse period; u changes by whole numbers, 4 across and
        // -2 down the tile, so the clefts line up at the borders.
        const float t = u - std::floor(u);
        const float width = 0.3f * smoothstep(0.4f, 0.7f, pnoise(x, y, 4, 324));
        // Leaving early where the cleft has closed also keeps the division by 2 * width further
        // down away from zero.
        if (width < 0.02f) {
            return col;
        }
        const float lo = 0.5f - width;
        // The bright lip lies just before the cleft. At full width 0.3, lo is 0.2, so the lip
        // spans 0.1 to 0.2 and the cleft runs from there to about 0.5.
        const float lip =
            smoothstep(lo - 0.1f, lo - 0.04f, t) * (1 - smoothstep(lo - 0.02f, lo, t));
        col = mix(col, rgb(0xfafdff), lip * 0.9f);
        const float cleft = smoothstep(lo, lo + 0.04f, t) * (1 - smoothstep(0.5f, 0.54f, t));
        // The clamp matters for narrow clefts: with width 0.02 and t = 0.54 the ratio is 1.5.
        const Rgb deep = mix(rgb(0x2a6098), rgb(0x123a6a), clamp01((t - lo) / (2 * width)));
        return mix(col, deep, cleft);
    });
}
