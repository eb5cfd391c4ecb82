// The relay editor: window `RelayGridForm` (class `TRelayGridForm`) with its
// grid `tRelayGrid`, one row per cue and one column per console relay (1 to
// 32): the state each relay takes when the cue is recalled. A left click on a
// relay steps it off -> ON -> Pulse, a right click the other way round.
#pragma once
#include <QMenu>

#include "grids/FixedNameCueGrid.h"

namespace k7 {

class RelayModel : public CueRowModel {
    Q_OBJECT
public:
    using CueRowModel::CueRowModel;
    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    // Silver where the cue leaves the relays as they were; maroon for ON and Pulse.
    QColor CellTextColour(int column, int row) const override;
    bool CellEditable(int column, int row) const override { return column == 1 && Cue(row); }
    // Only the name column may become current; relays are set by clicks.
    bool CellSelectable(int column, int /*row*/) const override { return column == 1; }
};

class tRelayGrid : public FixedNameCueGrid {
    Q_OBJECT
public:
    explicit tRelayGrid(EditorHost& host, QWidget* parent = nullptr);

    // A click on relay `relay` (1..32) of `row`: steps it up (left) or down.
    void ClickRelay(int row, int relay, bool up);
    // The relay columns step by clicks on any of their cells.
    bool IsStepColumn(int column) const override;
    void Step(int column, int row, bool up) override;

protected:
    // Presses on relay cells end here: no popup menu, no selection of the cell.
    bool StepPress(int column, int row, Qt::MouseButton button) override;
};

class TRelayGridForm : public tGridForm {
    Q_OBJECT
public:
    TRelayGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    tRelayGrid* RelayGrid() const { return grid_; }
    QMenu* GridMenu() const { return menu_; }

private:
    tRelayGrid* grid_;
    QMenu* menu_;
};

} // namespace k7
