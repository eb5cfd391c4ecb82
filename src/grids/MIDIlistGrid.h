// The MIDI controller editor: window `MIDIlistGridForm` (class
// `TMIDIlistGridForm`) with its grid `tMIDIlistGrid`. It lists, cue by cue,
// the MIDI events a cue sends when it is recalled, one row each; the rows of
// one cue are drawn as one block. Values are typed, or stepped by clicking the
// current cell (left up, right down, repeating while the button is held).
//
// Rows are not cues here: the grid translates between its rows and the cue
// rows (cue index + 1) the other grids pass.
#pragma once
#include <QMenu>
#include <optional>
#include <vector>

#include "edit/MIDIEdits.h"
#include "grids/CTGrid.h"
#include "grids/GridEditing.h"

namespace k7 {

struct CueRecord;

// What one grid row shows: a cue and one of its events (by position among the
// cue's shown events), or the cue alone when it has none.
struct MIDIRow {
    int Cue = -1;
    int Event = -1; // -1: no event
    bool First = false;
};

class MIDIlistModel : public GridModel {
    Q_OBJECT
public:
    explicit MIDIlistModel(EditorHost& host, QObject* parent = nullptr) : GridModel(parent), host_(host) {}

    // Lays out the rows from the show (before a rebuild).
    void BuildRows();
    int DataRowCount() const override { return static_cast<int>(rows_.size()); }
    const MIDIRow* RowAt(int row) const;
    const CueRecord* CueOf(int row) const;
    std::optional<MIDIEvent> EventOf(int row) const;
    // The first grid row of cue `cue`, and how many rows it has now; 0 when none.
    int FirstRowOf(int cue) const;
    int RowsOf(int cue) const;
    // The base added to data 1 when the row's event is a program change.
    int ShownBase(int row) const;

    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    QColor CellTextColour(int column, int row) const override;
    bool CellBold(int column, int /*row*/) const override { return column == 1; }
    bool RowIsRelative(int row) const override;
    bool CellEditable(int column, int row) const override;

private:
    EditorHost& host_;
    std::vector<MIDIRow> rows_;
};

class tMIDIlistGrid : public tCTGrid {
    Q_OBJECT
public:
    explicit tMIDIlistGrid(EditorHost& host, QWidget* parent = nullptr);

    MIDIlistModel* MidiModel() const { return model_; }
    int CueIndexOfRow(int row) const override;
    int CurrentCueRow() const override { return 0; } // drawn by cue, below
    QColor CurrentCueColour() const override;

    void FillData() override;
    void EditorExit(int column, int row, const QString& text) override;
    // Rows given are cue rows (cue index + 1); 0 rebuilds.
    void RefreshRow(int row) override;
    void RepaintRow(int row) override;
    void FollowRow(int row) override;
    void CentreRow(int row) override;
    void DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected) override;
    void DrawFixedCell(QPainter* p, int row, const QRect& rect) override;

    // "&Insert MIDI" (port A, controller change on channel 1 after the current
    // row's event) and "&Delete MIDI" (the current row's event).
    void InsertMidi(uint8_t letter = 'A', uint8_t status = MidiController);
    void DeleteMidi();
    // The value columns step by clicks on the current cell.
    bool IsStepColumn(int column) const override;
    // One step of the value in `column` of `row`.
    void Step(int column, int row, bool up) override;
    // Whether the cue of the row last pressed has a MIDI entry ("&Delete MIDI").
    bool PressedCueHasEntry() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool IsCurrentCueRow(int row) const;
    bool SameCueAsNext(int row) const;
    void WithEdit(const std::function<void(EditContext&)>& command) { RunEdit(host_, command); }
    EditorHost& host_;
    MIDIlistModel* model_;
};

class TMIDIlistGridForm : public tGridForm {
    Q_OBJECT
public:
    TMIDIlistGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    tMIDIlistGrid* MidiGrid() const { return grid_; }
    QMenu* GridMenu() const { return menu_; }

private:
    tMIDIlistGrid* grid_;
    QMenu* menu_;
    QAction* delete_;
};

} // namespace k7
