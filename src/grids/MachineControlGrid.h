// The machine control editor: window `MachineControlGridForm` (class
// `TMachineControlGridForm`) with its grid `tMachineControlGrid`, one row per
// cue with the three transport points a cue can drive when it fires (Play From,
// Play To, Locate To), and a large display of the running timecode.
#pragma once
#include <QLabel>
#include <QMenu>

#include "edit/CueClock.h"
#include "edit/TimingEdits.h"
#include "grids/CueGrid.h"
#include "show/Cues.h"

namespace k7 {

// Columns of the machine control editor after the cue number and name.
enum MachineControlColumn : int {
    PlayFromColumn = 2,
    PlayToColumn = 3,
    LocateToColumn = 4,
    MachineControlColumnCount = 5,
};

// The transport point shown in `column` (Play From, Play To, Locate To); none for other columns.
const MachinePoint* MachinePointOfColumn(int column);

class MachineControlModel : public CueRowModel {
    Q_OBJECT
public:
    using CueRowModel::CueRowModel;
    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    QColor CellTextColour(int column, int row) const override;
    bool CellEditable(int column, int row) const override;
};

class TMachineControlGridForm;

class tMachineControlGrid : public CueRowGrid {
    Q_OBJECT
public:
    tMachineControlGrid(EditorHost& host, QWidget* parent = nullptr);

    void EditorExit(int column, int row, const QString& text) override;
    // Row 0 (a rebuild) also brings the window's timecode form up to date.
    void RefreshRow(int row) override;
    // "Use Play &From", "Use &Play To", "Use &Locate To" on the current row.
    void ToggleUse(uint8_t flag);

    void SetForm(TMachineControlGridForm* form) { form_ = form; }

private:
    TMachineControlGridForm* form_ = nullptr;
};

class TMachineControlGridForm : public tGridForm {
    Q_OBJECT
public:
    TMachineControlGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    tMachineControlGrid* MachineGrid() const { return grid_; }
    QMenu* MachineMenu() const { return menu_; }
    QLabel* TimecodeDisplay() const { return display_; }

    // `ShowTimecode`: the display follows `ShownTimecode`, redrawn once per frame
    // (quarter-frame steps leave it as it is).
    void ShowTimecode();
    // The timecode last written to the display; the idle pass calls ShowTimecode
    // when it differs from `ShownTimecode`.
    Timecode ShownTimecode() const { return shown_; }
    TimecodeFormBar* TimecodeForm() const { return form_; }
    // Rebuilds the grid in the timecode form now chosen (which redraws the form).
    void TimecodeFormChanged() override;
    // The grid was rebuilt, perhaps in another form or frame rate: the button
    // shows the form and the display is redrawn in it.
    void RedrawTimecodeForm();
    // Wide enough for every column beside the vertical scroll bar, as high as the area allows.

private:
    void MenuAboutToShow();
    // Writes the show's timecode into the display in the form now chosen.
    void WriteDisplay(const Show& show);
    tMachineControlGrid* grid_;
    QMenu* menu_;
    QAction *renumber_, *usePlayFrom_, *usePlayTo_, *useLocateTo_;
    QLabel* display_;
    TimecodeFormBar* form_;
    Timecode shown_ = 0;
};

// The clock's views over the open windows: the machine control display and the
// step bar in the cue list. The main window hands one to the clock.
class ClockWindows : public ClockViews {
public:
    explicit ClockWindows(EditorHost& host) : host_(host) {}
    void TimecodeChanged() override;
    void StepBarChanged(int row) override;

private:
    EditorHost& host_;
};

} // namespace k7
