/*
 * Paints roads, rivers, plants, hills, rocks and buildings over whatever the canvas already holds,
 * so the ground has to be there first. Roads and rivers recolour pixels by their distance from the
 * centre line that network_distance gives. Most standing objects are layered back to front: a
 * shadow, a dark copy of the shape grown by under a pixel, then the coloured body, which leaves
 * the copy visible as a rim. Trees, hills and boulders take their shading from dome_light.
 * Changing the order of the layers would hide parts of an object.
 */
#include "features.h"

#include "terrain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMid = kTileSize / 2.0f;

// An all-zero colour is the default argument for needles and wall and stands for "use the built-in
// colour", so pure black cannot be asked for there.
bool is_zero(Rgb c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}

} // namespace

float dome_light(float nx, float ny) {
    // Outside the unit circle the height nz is held at 0 instead of taking the root of a negative
    // number. The centre gives 0.5 + 0.25 * 0.5 = 0.625, a little brighter than the middle of the
    // range.
    const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
    return clamp01(0.5f - 0.45f * nx - 0.55f * ny + 0.25f * (nz - 0.5f));
}

float network_distance(float x, float y, int exits) {
    if (exits == (kNorth | kSouth)) {
        return std::abs(x - kMid);
    }
    if (exits == (kEast | kWest)) {
        return std::abs(y - kMid);
    }
    // Two neighbouring exits: a quarter circle about the corner between them.
    const struct {
        int exits;
        float cx, cy;
    } bends[] = {{kNorth | kEast, kTileSize, 0},
                 {kEast | kSouth, kTileSize, kTileSize},
                 {kSouth | kWest, 0, kTileSize},
                 {kWest | kNorth, 0, 0}};
    for (const auto& b : bends) {
        if (exits == b.exits) {
            // The radius kMid makes the arc meet the middle of both sides: for north and east the
            // corner is (52, 0), and (26, 0) and (52, 26) are both 26 away, giving 0.
            return std::abs(std::hypot(x - b.cx, y - b.cy) - kMid);
        }
    }
    const struct {
        int exit;
        float x, y;
    } ends[] = {
        {kNorth, kMid, 0}, {kEast, kTileSize, kMid}, {kSouth, kMid, kTileSize}, {kWest, 0, kMid}};
    // One, three or four exits end up here. With no exits d stays at 1e9, and roads and rivers
    // then leave the canvas unchanged.
    float d = 1e9f;
    for (const auto& e : ends) {
        if (exits & e.exit) {
            d = std::min(d, sd_segment(x, y, kMid, kMid, e.x, e.y));
        }
    }
    return d;
}

void draw_road(Canvas& c, int exits, Rgb surface_tint, float tint) {
    c.filter([&](float x, float y, Rgb old) {
        const float d = network_distance(x, y, exits);
        // The trodden verge just outside the road, then the road itself, 8 pixels wide.
        Rgb out = mix(old, mix(old, dirt(x, y), 0.35f), 1 - smoothstep(4, 6, d));
        Rgb road = mix(dirt(x, y), surface_tint, tint);
        // The middle of the road is raised by 0.03 * 255, about 8 levels, fading to nothing at the
        // edge, d = 4.
        road = lift(road, (1 - d / 4) * 0.03f);
        road = mix(road, rgb(0x5e4630), smoothstep(2.6f, 3.9f, d) * 0.35f);
        // Coverage is full up to d = 3.5, half at 4 and zero from 4.5, which gives the 8 pixel
        // width a soft edge.
        return mix(out, road, clamp01(4.5f - d));
    });
}

Rgb river_water(float x, float y) {
    return mix(water(x, y), rgb(0x3f8cc0), 0.35f);
}

void draw_river(Canvas& c, int exits) {
    c.filter([&](float x, float y, Rgb old) {
        const float d = network_distance(x, y, exits);
        // Shifts the outer edge of the bank by up to 0.4 pixels either way. The water's own edge
        // stays at d = 6, so its width does not vary. The noise is periodic, so the bank still
        // meets that of the next tile.
        const float wobble = 0.8f * (pnoise(x, y, 13, 301) - 0.5f);
        const Rgb bank = mix(rgb(0x6c5a3a), rgb(0x8a7650), pnoise(x, y, 26, 302));
        Rgb out = mix(old, bank, 1 - smoothstep(7.2f, 8.6f, d + wobble));
        Rgb w = mix(river_water(x, y), rgb(0x63a9c9), smoothstep(3.5f, 6, d) * 0.45f);
        return mix(out, w, clamp01(6.5f - d));
    });
}

void draw_tree(Canvas& c, float cx, float cy, float r, Rgb leaves, uint32_t seed) {
    struct Blob {
        float x, y, r;
    } blobs[5];
    blobs[0] = {cx, cy, r * 0.72f};
    for (int i = 1; i < 5; ++i) {
        // The four outer blobs sit a quarter turn apart, each turned on by less than a fifth of a
        // turn, so they keep their order round the crown. Their offset of 0.38 r plus a radius
        // below 0.62 r keeps the crown within r.
        const float a = 6.2832f * (i / 4.0f + hash01(seed, i) * 0.2f);
        blobs[i] = {cx + std::cos(a) * r * 0.38f, cy + std::sin(a) * r * 0.38f,
                    r * (0.5f + 0.12f * hash01(seed, i, 1))};
    }
    auto crown = [&](float x, float y) {
        float d = 1e9f;
        for (const Blob& b : blobs) {
            d = std::min(d, sd_circle(x, y, b.x, b.y, b.r));
        }
        return d;
    };
    c.shadow(crown, r * 0.35f, r * 0.45f, 0.45f, 1.2f);
    // The trunk runs from 0.4 r to 1.2 r below the centre; the crown, painted later, hides its
    // upper part.
    c.paint_flat([&](float x, float y) { return sd_box(x, y, cx, cy + r * 0.8f, 1, r * 0.4f); },
                 rgb(0x4a3220));
    c.paint_flat([&](float x, float y) { return crown(x, y) - 0.8f; }, rgb(0x1c3a16));
    const Rgb dark = mix(leaves, rgb(0x0e2a0c), 0.55f), light = lift(leaves, 0.14f);
    c.paint(crown, [&](float x, float y, float) {
        // The crown is lit as one dome rather than blob by blob, and the noise then mottles it
        // like foliage.
        float l = dome_light((x - cx) / (r * 1.1f), (y - cy) / (r * 1.1f));
        l += 0.35f * (pnoise(x, y, 26, seed) - 0.5f);
        return mix(dark, light, clamp01(l));
    });
}

void draw_fir(Canvas& c, float cx, float base, float h, bool snowy, Rgb needles) {
    if (is_zero(needles)) {
        needles = rgb(0x2b5e34);
    }
    struct Tier {
        float top, bottom, half;
    } tiers[3];
    for (int k = 0; k < 3; ++k) {
        // Each tier starts 0.22 h lower and is wider than the last, but is 0.46 h tall, so they
        // overlap. With h = 20 and base = 40 they span 20 to 29.2, 24.4 to 33.6 and 28.8 to 38,
        // leaving the trunk visible below.
        tiers[k] = {base - h + k * h * 0.22f, base - h + k * h * 0.22f + h * 0.46f,
                    h * (0.2f + 0.09f * k)};
    }
    auto tier_sd = [&](const Tier& t, float x, float y) {
        const Pt tri[3] = {{cx, t.top}, {cx + t.half, t.bottom}, {cx - t.half, t.bottom}};
        return sd_polygon(x, y, tri, 3);
    };
    auto body = [&](float x, float y) {
        float d = 1e9f;
        for (const Tier& t : tiers) {
            d = std::min(d, tier_sd(t, x, y));
        }
        return d;
    };
    const float sr = h * 0.32f;
    // The ellipse is already placed to the right of the foot, so the shadow itself is not moved.
    c.shadow(
        [&](float x, float y) { return sd_ellipse(x, y, cx + sr * 0.7f, base, sr, sr * 0.4f); }, 0,
        0, 0.35f, 1.2f, snowy ? rgb(0x3a5578) : rgb(0x10180c));
    c.paint_flat([&](float x, float y) { return sd_box(x, y, cx, base - 1.5f, 1, 2); },
                 rgb(0x4a3220));
    c.paint_flat([&](float x, float y) { return body(x, y) - 0.7f; }, rgb(0x10281a));
    const Rgb dark = mix(needles, rgb(0x06180c), 0.5f), light = lift(needles, 0.12f);
    // Going from top to bottom lets the tip of each lower tier cover the skirt of the one above.
    for (const Tier& t : tiers) {
        c.paint([&](float x, float y) { return tier_sd(t, x, y); },
                [&](float x, float y, float) {
                    // Falls from 1 at 0.7 half widths left of the trunk to 0 at the same distance
                    // on the right.
                    const float side = clamp01(0.5f - (x - cx) / (t.half * 1.4f));
                    const float depth = (y - t.top) / (t.bottom - t.top);
                    Rgb col = mix(dark, light, side * (1.1f - 0.5f * depth));
                    if (snowy && (depth < 0.45f || (t.bottom - y < 1.6f && x < cx + 1))) {
                        col = mix(rgb(0xc9daea), rgb(0xf8fbff), side);
                    }
                    return col;
                });
    }
}

void draw_hill(Canvas& c, float cx, float cy, float rx, float ry, Rgb shade) {
    auto shape = [&](float x, float y) { return sd_ellipse(x, y, cx, cy, rx, ry); };
    c.shadow(shape, 2.5f, 1.0f, 0.25f, 2.0f, mix(shade, rgb(0x000000), 0.4f));
    // The hill has no colour of its own: it relights the ground in old, which by now includes the
    // shadow, so the ground's texture shows through.
    c.filter([&](float x, float y, Rgb old) {
        const float d = shape(x, y);
        const float nx = (x - cx) / rx, ny = (y - cy) / ry;
        // The lit upper rim melts into the ground; the lower flank ends in a crisp dark edge.
        const float cover = ny < 0 ? 1 - smoothstep(-2.5f, 0.5f, d) : clamp01(0.5f - d);
        if (cover <= 0) {
            return old;
        }
        const float l = dome_light(nx, ny);
        Rgb top = lift(old, (l - 0.5f) * 0.25f);
        top = mix(top, lift(old, 0.12f), smoothstep(0.55f, 0.9f, l) * 0.5f);
        top = mix(top, shade, (1 - l) * 0.45f);
        // An extra dark band over the last 1.6 pixels inside the lower edge sets the hill off from
        // the ground.
        if (ny > 0) {
            top = mix(top, shade, smoothstep(-1.6f, -0.2f, d) * 0.7f);
        }
        return mix(old, top, cover);
    });
}

void draw_mountain(Canvas& c, float x0, float x1, float base, float px, float py, float cap,
                   uint32_t seed) {
    const float rx = px + (x1 - px) * 0.3f; // where the ridge meets the foot
    // The corners run from the left foot over the peak to the right foot, with a flatter shoulder
    // halfway up each flank. The peak must lie above base, since the shading divides by base - py.
    const Pt outline[7] = {{x0, base},
                           {x0 + (px - x0) * 0.45f, py + (base - py) * 0.5f},
                           {x0 + (px - x0) * 0.65f, py + (base - py) * 0.42f},
                           {px, py},
                           {px + (x1 - px) * 0.4f, py + (base - py) * 0.38f},
                           {px + (x1 - px) * 0.6f, py + (base - py) * 0.55f},
                           {x1, base}};
    auto shape = [&](float x, float y) { return sd_polygon(x, y, outline, 7); };
    c.shadow(shape, 3, 1, 0.35f, 1.5f);
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.7f; }, rgb(0x2c2a28));
    c.paint(shape, [&](float x, float y, float) {
        // The lit face lies left of the line from the peak down to the ridge's foot.
        const float t = (y - py) / (base - py);
        const float ridge_x = px + (rx - px) * t + 1.5f * (pnoise(x, y, 13, seed) - 0.5f);
        const bool lit = x < ridge_x;
        Rgb col = lift(rock(x, y), lit ? 0.07f : -0.12f);
        // Dividing by t spreads the stripes out from the peak: they are about 4.8 pixels apart at
        // the foot and 2.4 halfway up. The floor of 0.15 avoids a division by zero at the peak,
        // and seed shifts the pattern.
        const float gully = std::sin((x - px) * 1.3f / std::max(t, 0.15f) + seed);
        col = lift(col, gully > 0.85f ? -0.06f : 0.0f);
        const float snow_line = py + cap + 2.5f * (pnoise(x, y, 26, seed + 1) - 0.5f);
        // The test of cap is needed because the noise can push the snow line up to 1.25 pixels
        // below the peak even when cap is 0.
        if (cap > 0 && y < snow_line) {
            col = lit ? rgb(0xf4f8fc) : rgb(0xb4c6da);
        }
        return col;
    });
}

void draw_boulder(Canvas& c, float cx, float cy, float rx, float ry, uint32_t seed) {
    auto shape = [&](float x, float y) {
        // The noise moves the rim by up to 0.4 pixels, and shadow, outline and body share this
        // shape, so their edges agree.
        return sd_ellipse(x, y, cx, cy, rx, ry) + 0.8f * (pnoise(x, y, 13, seed) - 0.5f);
    };
    c.shadow(shape, 1.5f, 1.5f, 0.4f, 1.0f);
    c.paint_flat([&](float x, float y) { return shape(x, y) - 0.7f; }, rgb(0x33302c));
    c.paint(shape, [&](float x, float y, float) {
        const float l = dome_light((x - cx) / rx, (y - cy) / ry);
        return lift(rock(x, y), (l - 0.5f) * 0.3f);
    });
}

void draw_house(Canvas& c, float cx, float base, float w, Rgb roof, Rgb wall, bool snowy) {
    if (is_zero(wall)) {
        wall = rgb(0xd9c7a0);
    }
    const float hw = w / 2, wall_h = w * 0.42f, roof_h = w * 0.62f;
    // The roof reaches 2 pixels down over the wall. With w = 20 and base = 40 the wall starts at
    // 31.6 and the roof spans 21.2 to 33.6.
    const float wall_top = base - wall_h, roof_top = wall_top - roof_h + 2;
    auto whole = [&](float x, float y) {
        return std::min(sd_box(x, y, cx, base - wall_h / 2, hw, wall_h / 2),
                        sd_box(x, y, cx, roof_top + roof_h / 2, hw + 1, roof_h / 2));
    };
    c.shadow(whole, 2, 1.5f, 0.4f, 1.0f);
    c.paint_flat([&](float x, float y) { return whole(x, y) - 0.8f; }, rgb(0x2a1d14));
    c.paint([&](float x, float y) { return sd_box(x, y, cx, base - wall_h / 2, hw, wall_h / 2); },
            [&](float x, float y, float) {
                Rgb col = lift(wall, x < cx ? 0.02f : -0.04f);
                const bool door = std::abs(x - cx) < w * 0.12f && y > base - wall_h * 0.75f;
                // The nested abs mirrors one test into two windows, centred 0.3 w to either side
                // of the door.
                const bool window = std::abs(std::abs(x - cx) - w * 0.3f) < w * 0.08f &&
                                    std::abs(y - (base - wall_h * 0.55f)) < wall_h * 0.17f;
                if (door) {
                    col = rgb(0x5a3a22);
                } else if (window) {
                    col = rgb(0x3a4a5a);
                }
                return col;
            });
    const float ridge = roof_top + roof_h * 0.42f;
    c.paint([&](float x,
                float y) { return sd_box(x, y, cx, roof_top + roof_h / 2, hw + 1, roof_h / 2); },
            [&](float x, float y, float) {
                Rgb col = y < ridge ? lift(roof, 0.06f) : lift(roof, -0.06f);
                // Snow returns early, so it gets no ridge line, tile rows or grain; the lowest 2.2
                // pixels keep the roof colour.
                if (snowy && y < roof_top + roof_h - 2.2f) {
                    return y < ridge ? rgb(0xf6f9fc) : rgb(0xc8d8e8);
                }
                if (std::abs(y - ridge) < 0.6f) {
                    col = lift(roof, -0.2f);
                } else if (int(y - roof_top) % 3 == 2) {
                    col = lift(col, -0.05f);
                }
                // The grain depends on the pixel alone, so it is the same for any house drawn
                // there.
                return lift(col, (hash01(uint32_t(x), uint32_t(y), 311) - 0.5f) * 0.03f);
            });
}

void draw_tower(Canvas& c, float cx, float base, float r, float h, Rgb stone, Rgb roof) {
    const float top = base - h;
    auto body = [&](float x, float y) {
        // The ellipse at the foot gives the box a curved lower edge, reaching 0.4 r below base.
        return std::min(sd_box(x, y, cx, (top + base) / 2, r, h / 2),
                        sd_ellipse(x, y, cx, base, r, r * 0.4f));
    };
    const Pt cone[3] = {
        {cx, top - r * 2.2f}, {cx + r + 1.2f, top + 0.5f}, {cx - r - 1.2f, top + 0.5f}};
    auto roof_sd = [&](float x, float y) { return sd_polygon(x, y, cone, 3); };
    auto whole = [&](float x, float y) { return std::min(body(x, y), roof_sd(x, y)); };
    c.shadow(whole, 2.5f, 1.5f, 0.4f, 1.0f);
    c.paint_flat([&](float x, float y) { return whole(x, y) - 0.8f; }, rgb(0x221c18));
    c.paint(body, [&](float x, float y, float) {
        const float nx = (x - cx) / r;
        Rgb col = lift(stone, 0.08f - 0.16f * (nx + 1) / 2);
        const int row = int(y - top) / 3;
        // Courses are 3 pixels high with a joint on their first row. Upright joints come every 4
        // pixels, and odd courses shift them by 2: columns 0, 4, 8 in course 0 and 2, 6, 10 in
        // course 1.
        const bool joint = int(y - top) % 3 == 0 || int(x + (row % 2) * 2) % 4 == 0;
        if (joint) {
            col = lift(col, -0.06f);
        }
        if (std::abs(x - cx) < 0.9f && std::abs(y - (top + h * 0.35f)) < 2) {
            col = rgb(0x1e1a18);
        }
        return col;
    });
    // Painted last, so the eaves, which overhang by 1.2 pixels on each side, cover the top of the
    // wall.
    c.paint(roof_sd, [&](float x, float, float) {
        return lift(roof, 0.06f - 0.14f * clamp01((x - cx + r) / (2 * r)));
    });
}
