// The three-way merge of maps on three documents made from the fuzzer's bytes: a base and two
// sides, each edited field by field, resized, renamed or renumbered. The merge never fails,
// always gives a document inside every limit whose every field is one side's value (the IDs
// of a carried-over numbering aside), finds the same conflicts with the sides swapped, and
// gives X back for merge(B, X, X), merge(B, B, X) and merge(B, X, B) without a conflict.
//
// Input: two size bytes and a seed byte for the base, then edits of 1 + 2 bytes and a value:
// the edit's target (side X, side Y, both, or the base) and kind, a column and a row anywhere
// in the grid.

#include "fuzz_check.h"
#include "fuzz_input.h"

#include "edits/map_merge.h"
#include "model/map_ops.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Documents {
    MapDocument base, x, y, merged, other;
};

Documents& documents() {
    static Documents* d = new Documents; // kept between runs: fresh ones cost more than a run
    return *d;
}

void make_base(Input& in, MapDocument& map) {
    map = MapDocument{};
    map.map_width = 10 + in.byte() % 91;
    map.map_height = 10 + in.byte() % 91;
    map.map_name.assign("Base");
    Rng rng{0x9E3779B97F4A7C15u ^ in.byte()};
    constexpr int32_t kTiles[] = {1, 2, kWaterTile, kBarrierTile, 45};
    for (TMap& c : map.map_cells) {
        c.land_tile = kTiles[rng.next() % 5];
        c.passable = c.land_tile == kWaterTile ? 0 : 1;
    }
    set_numbered_ids(map, 1);
}

void edit(Input& in, Documents& d) {
    const uint8_t op = in.byte();
    MapDocument* targets[2] = {nullptr, nullptr};
    switch (op % 4) {
    case 0:
        targets[0] = &d.x;
        break;
    case 1:
        targets[0] = &d.y;
        break;
    case 2:
        targets[0] = &d.x;
        targets[1] = &d.y;
        break;
    default:
        targets[0] = &d.base;
    }
    const int col = 1 + in.byte() % kGridSize;
    const int row = 1 + in.byte() % kGridSize;
    const int kind = (op / 4) % 8;
    // Small values meet the other side's more often than any 32-bit one would.
    const int32_t value = kind == 2 || kind == 7 ? in.i32() : static_cast<int8_t>(in.byte());
    std::string text;
    if (kind == 3 || kind == 6) {
        text.resize(in.byte() % 33);
        for (char& ch : text) {
            ch = static_cast<char>(in.byte() % 4 + 'a');
        }
    }
    for (MapDocument* map : targets) {
        if (map == nullptr) {
            continue;
        }
        TMap& c = cell(*map, col, row);
        switch (kind) {
        case 0:
            c.land_tile = value % 4 == 0 ? kWaterTile : value;
            break;
        case 1:
            c.passable = static_cast<uint8_t>(value);
            break;
        case 2:
            c.loc_id = value;
            break;
        case 3:
            desc(*map, col, row).assign(text);
            break;
        case 4:
            c.reserved_tail[static_cast<std::size_t>(row % 8)] = static_cast<uint8_t>(value);
            break;
        case 5:
            (value % 2 == 0 ? map->map_width : map->map_height) = 10 + (col - 1) % 91;
            break;
        case 6:
            map->map_name.assign(text);
            break;
        default:
            set_numbered_ids(*map, value);
        }
    }
}

bool valid_text(const ShortText& text) {
    if (text.length > kTextCapacity) {
        return false;
    }
    for (std::size_t i = text.length; i < text.bytes.size(); ++i) {
        if (text.bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// Every field of `merged` is OURS's or THEIRS's; the IDs too, unless a numbering was carried.
void check_fields(const MapDocument& merged, const MapDocument& ours, const MapDocument& theirs,
                  const MergeReport& report) {
    FUZZ_CHECK(valid_map_size(merged.map_width) && valid_map_size(merged.map_height), "%d x %d",
               merged.map_width, merged.map_height);
    FUZZ_CHECK(valid_text(merged.map_name), "the name");
    for (std::size_t i = 0; i < merged.map_cells.size(); ++i) {
        const TMap& m = merged.map_cells[i];
        const TMap& o = ours.map_cells[i];
        const TMap& t = theirs.map_cells[i];
        FUZZ_CHECK(m.land_tile == o.land_tile || m.land_tile == t.land_tile, "tile of %zu", i);
        FUZZ_CHECK(m.passable == o.passable || m.passable == t.passable, "passable of %zu", i);
        FUZZ_CHECK(report.renumbered_from || m.loc_id == o.loc_id || m.loc_id == t.loc_id,
                   "id of %zu", i);
        FUZZ_CHECK(m.reserved_tail == o.reserved_tail || m.reserved_tail == t.reserved_tail,
                   "reserved of %zu", i);
        const ShortText& md = merged.map_desc[i];
        FUZZ_CHECK(valid_text(md) && (md == ours.map_desc[i] || md == theirs.map_desc[i]),
                   "description of %zu", i);
    }
}

// merge(base, ours, theirs) must give `expected` without a conflict.
void check_gives(const MapDocument& base, const MapDocument& ours, const MapDocument& theirs,
                 const MapDocument& expected, MapDocument& merged, const char* form) {
    const MergeReport report = merge_maps(base, ours, theirs, merged);
    FUZZ_CHECK(report.conflicts.empty(), "%s: %zu conflicts, the first %s", form,
               report.conflicts.size(), conflict_line(report.conflicts.front()).c_str());
    FUZZ_CHECK(merged == expected, "%s is not X", form);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Documents& d = documents();
    Input in(data, size);
    make_base(in, d.base);
    d.x = d.base;
    d.y = d.base;
    while (!in.empty()) {
        edit(in, d);
    }

    const MergeReport report = merge_maps(d.base, d.x, d.y, d.merged);
    check_fields(d.merged, d.x, d.y, report);
    // With the sides swapped the same fields conflict; a carried numbering hides the ID
    // conflicts of the merged used area, whose size is OURS's on a size conflict, and that size
    // also decides which changes it hides, so then only the numbering is compared.
    const MergeReport swapped = merge_maps(d.base, d.y, d.x, d.other);
    FUZZ_CHECK(swapped.renumbered_from == report.renumbered_from, "the numbering differs");
    const bool size_conflict =
        std::any_of(report.conflicts.begin(), report.conflicts.end(), [](const MergeConflict& c) {
            return c.field == "width" || c.field == "height";
        });
    FUZZ_CHECK(report.renumbered_from || size_conflict ||
                   swapped.conflicts.size() == report.conflicts.size(),
               "%zu conflicts one way, %zu the other", report.conflicts.size(),
               swapped.conflicts.size());

    check_gives(d.base, d.x, d.x, d.x, d.merged, "merge(B, X, X)");
    check_gives(d.base, d.base, d.x, d.x, d.merged, "merge(B, B, X)");
    check_gives(d.base, d.x, d.base, d.x, d.merged, "merge(B, X, B)");
    return 0;
}
