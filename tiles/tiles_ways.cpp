// Roads, rivers, bridges and the mountain pass. Every way is centred on the middle of the
// sides it leaves through, with the same width everywhere, so pieces join at any seam.
#include "features.h"
#include "painters.h"
#include "terrain.h"

#include <cmath>

void paint_road(Canvas& c, int exits) {
    c.fill(grass);
    draw_road(c, exits);
}

void paint_river(Canvas& c, int exits) {
    c.fill(grass);
    draw_river(c, exits);
}

void paint_bridge(Canvas& c, int road_exits) {
    const bool across = road_exits == (kWest | kEast);
    c.fill(grass);
    draw_river(c, across ? (kNorth | kSouth) : (kWest | kEast));
    draw_road(c, road_exits);
    // A plank deck over the river with a rail on either side; (u, v) run along and across it.
    auto uv = [across](float x, float y) {
        return across ? Pt{x - 26, y - 26} : Pt{y - 26, x - 26};
    };
    auto deck = [&](float x, float y) {
        const Pt p = uv(x, y);
        return sd_box(p.x, p.y, 0, 0, 11, 5.5f);
    };
    c.shadow(deck, across ? 0.0f : 2.0f, across ? 2.0f : 0.0f, 0.45f);
    c.paint(deck, [&](float x, float y, float) {
        const Pt p = uv(x, y);
        Rgb col =
            mix(rgb(0x8a6238), rgb(0xa87a48), hash01(uint32_t(std::floor(p.x / 2) + 20), 331));
        if (int(std::floor(p.x + 11)) % 2 == 0) {
            col = lift(col, -0.07f);
        }
        if (std::abs(p.y) > 4) {
            col = rgb(0x5a3c22);
        }
        return col;
    });
}

void paint_desert_road(Canvas& c, int exits) {
    c.fill(sand);
    draw_road(c, exits, rgb(0x8a6a44), 0.3f);
}

void paint_pass(Canvas& c) {
    c.fill([](float x, float y) {
        const float scree = smoothstep(0.5f, 0.6f, fbm(x, y, 341, 3, 4)) * 0.6f *
                            smoothstep(9, 13, std::abs(y - 26)) *
                            (1 - smoothstep(20, 24, std::abs(y - 26)));
        return mix(grass(x, y), rock(x, y), scree);
    });
    draw_road(c, kWest | kEast);
    // Two ranges close in on the road from the north and from the south.
    draw_mountain(c, 1, 28, 16, 12, 2, 4, 342);
    draw_mountain(c, 22, 49, 16, 37, 3, 4, 343);
    draw_mountain(c, 2, 27, 50, 13, 33, 0, 344);
    draw_mountain(c, 24, 49, 50, 37, 35, 0, 345);
}
