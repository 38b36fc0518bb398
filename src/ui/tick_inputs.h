#pragma once
// What one tick of the map view reads, kept from the last composed tick so that a tick whose
// inputs are all unchanged can leave the images as they are.

#include "model/document.h"
#include "view/map_view.h"
#include "view/view_layout.h"

#include <array>

// Columns (and rows) a tick draws at most: those within reach on either side of the scroll
// position and the one at it.
constexpr int kTickSpan = 2 * kCellReach + 1;

struct TickInputs {
    int h = -1;
    int v = -1;
    int p = -1;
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
    bool unchanged(const MapDocument& map, int h, int v, int p, ViewSwitches switches);

    // Forgets the recorded inputs, so the next tick composes.
    void forget() { m_valid = false; }

private:
    bool m_valid = false;
    TickInputs m_last;
};
