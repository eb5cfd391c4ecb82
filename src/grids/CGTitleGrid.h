// The control group editor: window `CGTitleGridForm` (class `TCGTitleGridForm`)
// with its grid `tCGTitleGrid`, one row per cue and one column per control
// group (CG1 to CG24) showing the group's title in that cue. Titles are typed;
// members are assigned from the channel selector that "&Assign" opens.
#pragma once
#include <QMenu>
#include <QPointer>

#include "grids/ChannelSelect.h"
#include "grids/CueGrid.h"

namespace k7 {

// First and last grid columns of the control groups.
constexpr int FirstCGColumn = 2;
constexpr int LastCGColumn = 25;

class CGTitleModel : public CueRowModel {
    Q_OBJECT
public:
    using CueRowModel::CueRowModel;
    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    // Titles: blue where edited in that cue, green where carried over from the cue before.
    QColor CellTextColour(int column, int row) const override;
    bool CellEditable(int column, int row) const override { return column >= 1 && column <= LastCGColumn && Cue(row); }
    // Rows first..last changed (one notice for the lot).
    void RowsChanged(int first, int last);
};

class TCGTitleGridForm;

class tCGTitleGrid : public CueRowGrid {
    Q_OBJECT
public:
    tCGTitleGrid(EditorHost& host, QWidget* parent = nullptr);

    void EditorExit(int column, int row, const QString& text) override;
    void CellSelected(int column, int row) override;
    // The cue name is committed when the cell is left, not on every keystroke.
    void SetEditText(int, int, const QString&) override {}
    void KeyUp(int key, Qt::KeyboardModifiers mods) override;
    // Insert Cue: the new cue's name is typed at once only while the name column can be edited.
    void InsertCueHere();
    // Refills the rows of cues first..last (indexes) and the row after them,
    // whose colours compare with them.
    void RefreshCues(int first, int last);
    void SetForm(TCGTitleGridForm* form) { form_ = form; }
    void SetMenus(QMenu* cueMenu, QMenu* titlesMenu)
    {
        cueMenu_ = cueMenu;
        titlesMenu_ = titlesMenu;
        SetPopupMenu(cueMenu);
    }
    // Control group of a grid column, 0 for other columns.
    static int GroupOfColumn(int column) { return column >= FirstCGColumn && column <= LastCGColumn ? column - 1 : 0; }

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    TCGTitleGridForm* form_ = nullptr;
    QMenu* cueMenu_ = nullptr;
    QMenu* titlesMenu_ = nullptr;
};

class TCGTitleGridForm : public tGridForm {
    Q_OBJECT
public:
    TCGTitleGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);
    ~TCGTitleGridForm() override;

    tCTGrid* Grid() const override { return grid_; }
    tCGTitleGrid* CGGrid() const { return grid_; }
    QMenu* CueMenu() const { return cueMenu_; }
    QMenu* TitlesMenu() const { return titlesMenu_; }
    TChannelSelectForm* Selector() const { return selector_; }
    // The timer's rebuild of the selector, when one is due.
    void RefreshSelector() override;

    // The selector's click handlers.
    void SelectChannelClick(Qt::KeyboardModifiers mods);
    void SelectSetClick();
    // "&Clear" and the selector's Clear button.
    void ClearItemClick();
    // "&Assign": opens the selector at the current cell (or brings it forward).
    void AssignItemClick();
    // Re-aims an open selector at the grid's current cell.
    void AimSelector();
    // The last change was made in cue `cue` and reached cue `last`.
    void AfterAssignment(int cue, int last);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MenuAboutToShow();
    // The current cue and control group, or false when the current cell is not a control group's.
    bool CurrentGroup(int& cue, int& group) const;
    tCGTitleGrid* grid_;
    QMenu* cueMenu_;
    QMenu* titlesMenu_;
    QAction *renumber_, *fixedName_;
    QPointer<TChannelSelectForm> selector_;
};

} // namespace k7
