// Cue-row grids with the "&Fixed Name Column" option (relays, MIDI program
// changes): after an inserted cue the name is typed at once only while the
// name column can be current, and they share one context menu.
#pragma once
#include <QMenu>

#include "grids/CueGrid.h"

namespace k7 {

class FixedNameCueGrid : public CueRowGrid {
    Q_OBJECT
public:
    using CueRowGrid::CueRowGrid;
    // Insert key and "&Insert Cue".
    void KeyUp(int key, Qt::KeyboardModifiers mods) override;
    void InsertCueRow();
};

// The shared cue-row context menu: "&Insert Cue" .. "&Fixed Name Column". The
// renumber item is enabled and the fixed-name item checked when it opens.
void AddFixedNameCueMenu(QMenu* menu, FixedNameCueGrid* grid);

} // namespace k7
