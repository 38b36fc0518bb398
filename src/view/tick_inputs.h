#pragma once
// What one tick of the map view reads, kept from the last composed tick so that a tick whose
// inputs are all unchanged can leave the images as they are. It compares exactly the cells the
// renderer visits (block_in_reach), so no edit that could change a pixel goes unseen.

#include "model/document.h"
#include "model/grid_geometry.h"
#include "view/view_switches.h"

#include <array>

// Columns (and rows) a tick draws at most: those within reach on either side of the scroll
// position and the one at it.
constexpr int kTickSpan = 2 * kCellReach + 1;

struct TickInputs {
    ViewPosition at{-1, -1, -1};
    ViewSwitches switches;
    ShortText map_name;
    std::array<TMap, kTickSpan * kTickSpan> cells{};
    std::array<ShortText, kTickSpan * kTickSpan> descs{};
};

class TickSnapshot {
public:
    // True when the document, the scroll positions and the switches give a tick exactly the
    // inputs of the last recorded one; otherwise records them and returns false. Only the cells
    // the tick draws are compared, so an edit outside them does not count as a change.
    bool unchanged(const MapDocument& map, ViewPosition at, ViewSwitches switches);

    // Forgets the recorded inputs, so the next tick composes.
    void forget() { m_valid = false; }

private:
    bool m_valid = false;
    TickInputs m_last;
};
