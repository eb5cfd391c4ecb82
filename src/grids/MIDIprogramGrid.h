// The MIDI program change editor: window `MIDIprogramGridForm` (class
// `TMIDIprogramGridForm`) with its grid `tMIDIprogramGrid`: one row per cue
// and one column per MIDI channel of ports A, B and T (48 columns), showing
// the program change a cue sends on each channel. Numbers are typed, or
// stepped by clicking the current cell (left up, right down, repeating).
#pragma once
#include <QMenu>

#include "grids/FixedNameCueGrid.h"
#include "grids/GridEditing.h"

namespace k7 {

class MIDIprogramModel : public CueRowModel {
    Q_OBJECT
public:
    using CueRowModel::CueRowModel;
    QString CellText(int column, int row) const override;
    // Columns 2..49: the channel names.
    QString HeadingText(int column) const override;
    bool CellEditable(int column, int row) const override { return column >= 1 && Cue(row); }
};

// Port (0..2) and channel (1..16) of a channel column (2..49).
int ProgramColumnPort(int column);
int ProgramColumnChannel(int column);

class tMIDIprogramGrid : public FixedNameCueGrid {
    Q_OBJECT
public:
    explicit tMIDIprogramGrid(EditorHost& host, QWidget* parent = nullptr);

    void EditorExit(int column, int row, const QString& text) override;
    // The name is committed when the cell is left, not on every keystroke.
    void SetEditText(int /*column*/, int /*row*/, const QString& /*text*/) override {}
    // The channel columns step by clicks on the current cell.
    bool IsStepColumn(int column) const override;
    // One step of the program change in `column` of `row`.
    void Step(int column, int row, bool up) override;
    // "&Clear Program Changes" on the current row.
    void ClearProgramChanges();
};

class TMIDIprogramGridForm : public tGridForm {
    Q_OBJECT
public:
    TMIDIprogramGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    tMIDIprogramGrid* ProgramGrid() const { return grid_; }
    QMenu* CueMenu() const { return menu_; }

private:
    tMIDIprogramGrid* grid_;
    QMenu* menu_;
};

} // namespace k7
