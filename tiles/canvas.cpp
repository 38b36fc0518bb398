/*
 * Provides the colour, noise and distance maths that tiles are painted with, and turns the
 * finished canvas into an image. Randomness starts in hash, which hash01 scales to a fraction;
 * pnoise and cellular draw their lattice values from it, and fbm stacks pnoise. Colours stay
 * unbounded floats through mix, lift and blend until to_image clamps and rounds them. The free
 * functions keep no state.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb lift(Rgb c, float f) {
    return {c.r + 255 * f, c.g + 255 * f, c.b + 255 * f};
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float smoothstep(float e0, float e1, float x) {
    // The edges must differ, as their difference is the divisor. smoothstep(4, 6, 4.5) has t =
    // 0.25 and returns 0.0625 * 2.5 = 0.156.
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

uint32_t hash(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // A fixed mixing chain (the finaliser of MurmurHash3 between the words): the same
    // arguments give the same value on every machine and every run.
    uint32_t h = 0x9e3779b9u;
    for (uint32_t w : {a, b, c, d}) {
        h ^= w + 0x7f4a7c15u + (h << 6) + (h >> 2);
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
    }
    return h;
}

float hash01(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Dropping 8 bits leaves 24, which a float holds exactly, so rounding can never bring the
    // result up to 1.
    return float(hash(a, b, c, d) >> 8) / float(1u << 24);
}

float pnoise(float x, float y, int cells, uint32_t seed) {
    const float u = x * cells / kTileSize, v = y * cells / kTileSize;
    const float fu = std::floor(u), fv = std::floor(v);
    const int i = int(fu), j = int(fv);
    auto corner = [&](int a, int b) {
        // The second remainder wraps negative indices too: with 4 cells, -1 becomes 3 and 4
        // becomes 0, so opposite borders share lattice values.
        const int ca = ((a % cells) + cells) % cells, cb = ((b % cells) + cells) % cells;
        return hash01(seed, uint32_t(cells), uint32_t(ca), uint32_t(cb));
    };
    // This curve has zero slope and curvature at 0 and 1, so no crease shows along the lattice
    // lines.
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const float tu = fade(u - fu), tv = fade(v - fv);
    const float top = corner(i, j) + (corner(i + 1, j) - corner(i, j)) * tu;
    const float bottom = corner(i, j + 1) + (corner(i + 1, j + 1) - corner(i, j + 1)) * tu;
    return top + (bottom - top) * tv;
}

float fbm(float x, float y, uint32_t seed, int octaves, int first_cells) {
    float sum = 0, weight = 1, total = 0;
    int cells = first_cells;
    for (int o = 0; o < octaves; ++o) {
        sum += pnoise(x, y, cells, seed + uint32_t(o) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        // Doubling a whole cell count keeps each octave periodic over the tile.
        cells *= 2;
    }
    return sum / total;
}

Cellular cellular(float x, float y, int cells, uint32_t seed) {
    const float size = float(kTileSize) / cells;
    const int i0 = int(std::floor(x / size)), j0 = int(std::floor(y / size));
    Cellular out{1e9f, 1e9f, 0};
    for (int j = j0 - 1; j <= j0 + 1; ++j) {
        for (int i = i0 - 1; i <= i0 + 1; ++i) {
            const uint32_t ci = uint32_t(((i % cells) + cells) % cells);
            const uint32_t cj = uint32_t(((j % cells) + cells) % cells);
            // The hash takes the wrapped cell but the position uses the unwrapped i, so a point
            // beyond the border lies where the next tile repeats it.
            const float px = (i + 0.15f + 0.7f * hash01(seed, ci, cj, 1)) * size;
            const float py = (j + 0.15f + 0.7f * hash01(seed, ci, cj, 2)) * size;
            const float d = std::hypot(x - px, y - py);
            // The old nearest distance moves to second place: 9, 5, 7 end as f1 = 5 and f2 = 7.
            if (d < out.f1) {
                out.f2 = out.f1;
                out.f1 = d;
                out.id = hash01(seed, ci, cj, 3);
            } else if (d < out.f2) {
                out.f2 = d;
            }
        }
    }
    return out;
}

float sd_circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float sd_ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled-circle distance, corrected by the gradient length: exact enough for the small
    // ellipses of a tile and smooth everywhere.
    const float nx = (x - cx) / rx, ny = (y - cy) / ry;
    const float k = std::hypot(nx, ny);
    // At the centre the gradient below would be 0 / 0.
    if (k < 1e-4f) {
        return -std::min(rx, ry);
    }
    const float grad = std::hypot(nx / rx, ny / ry) / k;
    return (k - 1) / grad;
}

float sd_box(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    // The box shrinks by radius here and grows back at the end, which rounds the corners within
    // the given size.
    const float qx = std::abs(x - cx) - hw + radius, qy = std::abs(y - cy) - hh + radius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float sd_segment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - dx * t, py - dy * t);
}

float sd_polygon(float x, float y, const Pt* pts, int n) {
    float d = 1e9f;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const Pt a = pts[j], b = pts[i];
        d = std::min(d, sd_segment(x, y, a.x, a.y, b.x, b.y));
        // Even-odd test: each edge crossed to the right of the point flips inside. An edge counts
        // when its ends lie on different sides of y, so the divisor is never zero.
        if ((b.y > y) != (a.y > y) && x < (a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x) {
            inside = !inside;
        }
    }
    return inside ? -d : d;
}

Canvas::Canvas() = default;

void Canvas::blend(int x, int y, Rgb c, float alpha) {
    // Shapes may hang over the border; at and set do not check their indices.
    if (x < 0 || y < 0 || x >= kTileSize || y >= kTileSize) {
        return;
    }
    set(x, y, mix(at(x, y), c, clamp01(alpha)));
}

QImage Canvas::to_image() const {
    QImage img(kTileSize, kTileSize, QImage::Format_ARGB32);
    auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            const Rgb c = at(x, y);
            img.setPixel(x, y, qRgba(channel(c.r), channel(c.g), channel(c.b), 255));
        }
    }
    return img;
}
