// Drawing primitives of the tile generator: a floating-point 52 x 52 canvas, deterministic
// hashes, noise that repeats every 52 pixels, and signed-distance shapes painted with
// anti-aliased coverage.
//
// Every texture that reaches a tile's border is built from the periodic noise here, so two
// tiles of the same ground laid side by side continue each other without a seam.
#pragma once

#include <QImage>

#include <array>
#include <cstdint>

inline constexpr int kTileSize = 52;

struct Rgb {
    float r = 0, g = 0, b = 0; // 0..255
};

inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, float f) {
    return {a.r * f, a.g * f, a.b * f};
}
inline Rgb rgb(int hex) {
    return {float((hex >> 16) & 0xff), float((hex >> 8) & 0xff), float(hex & 0xff)};
}
Rgb mix(Rgb a, Rgb b, float t);
// Brightens (f > 0) or darkens (f < 0) by adding f times 255 to every channel.
Rgb lift(Rgb c, float f);

float clamp01(float v);
float smoothstep(float e0, float e1, float x);

uint32_t hash(uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
// Uniform in [0, 1), a function of its arguments only.
float hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);

// Smooth value noise in [0, 1] on a lattice of `cells` x `cells` per tile that wraps around,
// so noise(x + 52, y) == noise(x, y + 52) == noise(x, y).
float pnoise(float x, float y, int cells, uint32_t seed);
// Sum of periodic octaves with 2, 4, 8, ... cells, normalised to [0, 1].
float fbm(float x, float y, uint32_t seed, int octaves = 4, int first_cells = 2);

// Cellular noise with `cells` x `cells` feature points per tile, wrapping like pnoise: the
// distances in pixels to the nearest and the second nearest point, and a value in [0, 1)
// that names the nearest point's cell.
struct Cellular {
    float f1, f2, id;
};
Cellular cellular(float x, float y, int cells, uint32_t seed);

// Signed distances (negative inside) in pixels.
float sd_circle(float x, float y, float cx, float cy, float r);
float sd_ellipse(float x, float y, float cx, float cy, float rx, float ry);
float sd_box(float x, float y, float cx, float cy, float hw, float hh, float radius = 0);
float sd_segment(float x, float y, float ax, float ay, float bx, float by);
struct Pt {
    float x, y;
};
// Any simple polygon, given by up to 16 corners.
float sd_polygon(float x, float y, const Pt* pts, int n);

class Canvas {
public:
    Canvas();

    Rgb at(int x, int y) const { return m_px[y * kTileSize + x]; }
    void set(int x, int y, Rgb c) { m_px[y * kTileSize + x] = c; }
    void blend(int x, int y, Rgb c, float alpha);

    // Sets every pixel to f(px, py), the pixel centre (x + 0.5, y + 0.5).
    template <class F> void fill(F f) {
        for (int y = 0; y < kTileSize; ++y) {
            for (int x = 0; x < kTileSize; ++x) {
                set(x, y, f(x + 0.5f, y + 0.5f));
            }
        }
    }
    // Replaces every pixel by f(px, py, old colour).
    template <class F> void filter(F f) {
        for (int y = 0; y < kTileSize; ++y) {
            for (int x = 0; x < kTileSize; ++x) {
                set(x, y, f(x + 0.5f, y + 0.5f, at(x, y)));
            }
        }
    }
    // Paints the shape sdf(px, py) < 0 with colour col(px, py, d), edge pixels by coverage,
    // scaled by opacity.
    template <class S, class C> void paint(S sdf, C col, float opacity = 1.0f) {
        for (int y = 0; y < kTileSize; ++y) {
            for (int x = 0; x < kTileSize; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float d = sdf(px, py);
                const float cover = clamp01(0.5f - d);
                if (cover > 0) {
                    blend(x, y, col(px, py, d), cover * opacity);
                }
            }
        }
    }
    // The same shape in one colour.
    template <class S> void paint_flat(S sdf, Rgb c, float opacity = 1.0f) {
        paint(
            sdf, [c](float, float, float) { return c; }, opacity);
    }
    // A soft shadow of the shape moved by (dx, dy): darkens by up to `strength`.
    template <class S>
    void shadow(S sdf, float dx, float dy, float strength, float soft = 1.5f,
                Rgb colour = rgb(0x10180c)) {
        for (int y = 0; y < kTileSize; ++y) {
            for (int x = 0; x < kTileSize; ++x) {
                const float d = sdf(x + 0.5f - dx, y + 0.5f - dy);
                const float a = clamp01((soft - d) / (2 * soft)) * strength;
                if (a > 0) {
                    blend(x, y, colour, a);
                }
            }
        }
    }

    // The finished tile: every pixel fully opaque.
    QImage to_image() const;

private:
    std::array<Rgb, kTileSize * kTileSize> m_px{};
};
