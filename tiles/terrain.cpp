#include "terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

// Per-pixel grain in [-1, 1]: white noise needs no continuity across a seam.
float grain(float x, float y, uint32_t salt) {
    return hash01(uint32_t(int(x)), uint32_t(int(y)), salt) * 2 - 1;
}

// Grass tufts on sand gather in clumps: a per-pixel value that is low inside a clump; a
// pixel carries a tuft when its value is below the wanted density.
float tuft(float x, float y, uint32_t salt) {
    const float clump = pnoise(x, y, 13, salt + 1);
    return hash01(uint32_t(int(x)), uint32_t(int(y)), salt) * (1.5f - clump);
}

} // namespace

Rgb grass(float x, float y) {
    Rgb c = mix(rgb(0x4c8a32), rgb(0x6fa644), fbm(x, y, 11));
    c = lift(c, (pnoise(x, y, 16, 12) - 0.5f) * 0.07f);
    const float g = hash01(uint32_t(int(x)), uint32_t(int(y)), 13);
    if (g < 0.07f) {
        c = mix(c, rgb(0x3a6b26), 0.45f);
    } else if (g > 0.95f) {
        c = mix(c, rgb(0x9cc75c), 0.4f);
    }
    return lift(c, grain(x, y, 14) * 0.012f);
}

Rgb sand(float x, float y) {
    Rgb c = mix(rgb(0xd3b27a), rgb(0xe6cf98), fbm(x, y, 21));
    // Wind ripples: whole numbers of waves per tile in both directions keep them periodic.
    const float phase = kTau * (2 * x + 5 * y) / kTileSize + 4 * fbm(x, y, 22, 2);
    const float s = std::sin(phase);
    c = lift(c, s > 0.6f ? (s - 0.6f) * 0.09f : s * 0.018f);
    return lift(c, grain(x, y, 23) * 0.022f);
}

Rgb snow(float x, float y) {
    Rgb c = mix(rgb(0xd4e1ec), rgb(0xf3f7fb), fbm(x, y, 31));
    // Wind-packed drifts with soft blue lee sides.
    const float u = (2 * x - y) / 26 + 0.8f * fbm(x, y, 33, 2);
    const float t = u - std::floor(u);
    c = mix(c, rgb(0xbccfe2), smoothstep(0.7f, 0.95f, t) * 0.45f);
    // Faint seams between the wind-packed plates of the field.
    const Cellular plate = cellular(x, y, 5, 32);
    c = mix(c, rgb(0xa4c2dc), (1 - smoothstep(0.3f, 1.3f, plate.f2 - plate.f1)) * 0.35f);
    c = lift(c, (plate.id - 0.5f) * 0.03f);
    return lift(c, grain(x, y, 34) * 0.012f);
}

Rgb water(float x, float y) {
    Rgb c = mix(rgb(0x275c9b), rgb(0x3674b2), fbm(x, y, 41, 3));
    const float phase = kTau * (x + 4 * y) / kTileSize + 6 * fbm(x, y, 42, 2);
    const float s = std::sin(phase);
    const float streak = smoothstep(0.45f, 0.7f, pnoise(x, y, 8, 43));
    c = mix(c, rgb(0x86b8e4), smoothstep(0.8f, 1.0f, s) * streak * 0.6f);
    c = mix(c, rgb(0x1f4f8a), smoothstep(-0.85f, -1.0f, s) * 0.35f);
    return lift(c, grain(x, y, 44) * 0.008f);
}

Rgb dirt(float x, float y) {
    Rgb c = mix(rgb(0x93704a), rgb(0xb08c5c), fbm(x, y, 51, 3, 4));
    const float g = hash01(uint32_t(int(x)), uint32_t(int(y)), 52);
    if (g < 0.06f) {
        c = mix(c, rgb(0x6e5236), 0.5f);
    } else if (g > 0.96f) {
        c = mix(c, rgb(0xcdb48a), 0.5f);
    }
    return lift(c, grain(x, y, 53) * 0.02f);
}

Rgb rock(float x, float y) {
    Rgb c = mix(rgb(0x77736c), rgb(0xa19c92), fbm(x, y, 61, 4, 4));
    const float ridge = 1 - std::abs(2 * pnoise(x, y, 8, 62) - 1);
    c = mix(c, rgb(0x4d4a46), smoothstep(0.9f, 0.97f, ridge) * 0.7f);
    return lift(c, grain(x, y, 63) * 0.025f);
}

float shore_distance(float x, float y, int sides, float radius) {
    float d[2];
    int n = 0;
    if (sides & kLeft) {
        d[n++] = x;
    }
    if (sides & kTop) {
        d[n++] = y;
    }
    if (sides & kRight && n < 2) {
        d[n++] = kTileSize - x;
    }
    if (sides & kBottom && n < 2) {
        d[n++] = kTileSize - y;
    }
    if (n == 1) {
        return d[0];
    }
    if (d[0] < radius && d[1] < radius) {
        return radius - std::hypot(radius - d[0], radius - d[1]);
    }
    return std::min(d[0], d[1]);
}

void draw_empty(Canvas& c) {
    c.fill([](float x, float y) {
        const bool dark = (int(x / 13) + int(y / 13)) % 2 == 0;
        Rgb col = dark ? rgb(0x26272a) : rgb(0x2d2e32);
        // A light cross from corner to corner and a dashed frame: a cell with nothing in it.
        const float cross = std::min(std::abs(x - y), std::abs(x + y - kTileSize));
        col = mix(col, rgb(0x5a5c63), clamp01(1.2f - cross) * 0.8f);
        const float edge = std::min({x, y, kTileSize - x, kTileSize - y});
        const bool dash = int((x + y) / 4) % 2 == 0;
        if (edge > 2 && edge < 3 && dash) {
            col = rgb(0x4a4c52);
        }
        return col;
    });
}

void draw_sand_coast(Canvas& c, int sides) {
    c.fill([sides](float x, float y) {
        const float d = shore_distance(x, y, sides, 46);
        const float nd = d + 7 * (fbm(x, y, 71, 3) - 0.5f);
        if (nd < 17) {
            Rgb w = water(x, y);
            w = mix(w, rgb(0x4aa6c4), smoothstep(3, 16, nd) * 0.8f);
            const float surf = std::sin(kTau * nd / 5.5f) * smoothstep(8, 13, nd);
            w = mix(w, rgb(0xcfe9f2), smoothstep(0.75f, 1.0f, surf) * 0.35f);
            return mix(w, rgb(0xeef8fa), smoothstep(15, 16.8f, nd) * 0.8f);
        }
        Rgb s = mix(mix(rgb(0xa8895a), rgb(0xbf9f6c), fbm(x, y, 72)), sand(x, y),
                    smoothstep(17, 22, nd));
        const float gd = d + 8 * (fbm(x, y, 73, 3, 4) - 0.5f);
        s = lift(s, -smoothstep(30, 34, gd) * 0.06f);
        if (tuft(x, y, 74) < smoothstep(27, 35, gd) * 0.35f) {
            s = mix(s, rgb(0x5d9238), 0.75f);
        }
        return mix(s, grass(x, y), smoothstep(33.5f, 36, gd));
    });
}

void draw_desert_rim(Canvas& c, int sides) {
    c.fill([sides](float x, float y) {
        const float d = shore_distance(x, y, sides, 40);
        const float nd = d + 8 * (fbm(x, y, 81, 3, 4) - 0.5f);
        Rgb s = sand(x, y);
        // A low dune along the fringe: lit on the coast side, shaded behind its crest.
        const float crest = 15 + 3 * (pnoise(x, y, 4, 82) - 0.5f);
        const float rise =
            smoothstep(crest - 6, crest, nd) * (1 - smoothstep(crest, crest + 1, nd));
        const float lee =
            smoothstep(crest, crest + 1, nd) * (1 - smoothstep(crest + 1, crest + 8, nd));
        s = lift(s, rise * 0.05f - lee * 0.07f);
        if (tuft(x, y, 83) < (1 - smoothstep(6, 18, nd)) * 0.35f) {
            s = mix(s, rgb(0x689a3a), 0.75f);
        }
        return mix(grass(x, y), s, smoothstep(5, 8, nd));
    });
}

void draw_ice_shore(Canvas& c, int sides) {
    c.fill([sides](float x, float y) {
        const float d = shore_distance(x, y, sides, 46);
        const float nd = d + 5 * (fbm(x, y, 91, 3) - 0.5f);
        // Open water darkening under the shelf, slush and broken ice at its foot.
        Rgb w = mix(water(x, y), rgb(0x1b4677), smoothstep(6, 15, nd) * 0.5f);
        const float slush = smoothstep(11, 14, nd + 3 * (pnoise(x, y, 13, 92) - 0.5f));
        w = mix(w, mix(rgb(0x8fb4d4), rgb(0xdceaf4), pnoise(x, y, 26, 93)), slush * 0.8f);
        // The shelf: a shaded face above the water, a bright lip, then the ice field.
        const Rgb face = mix(rgb(0x5a8ab8), rgb(0x9ec2de), smoothstep(15, 18, nd));
        Rgb col = mix(w, face, smoothstep(14.5f, 15.5f, nd));
        col = mix(col, rgb(0xf8fbfe), smoothstep(18, 18.8f, nd));
        return mix(col, snow(x, y), smoothstep(20, 24, nd));
    });
}
