// The cue list editor: window `CueGridForm` (class `TCueGridForm`) with its
// grid `tCueGrid`, one row per cue: number, name, crossfade, step duration,
// first line of the notes and the scope dots.
#pragma once
#include <QMenu>
#include <array>

#include "grids/CTGrid.h"
#include "grids/GridForm.h"
#include "grids/TimecodeForm.h"

namespace k7 {

struct CueRecord;
struct Show;

// Colour of a cue (0x00BBGGRR); values with the top bit set name a window
// system colour and give `fallback`.
QColor CueColour(uint32_t stored, const QColor& fallback);
// The colour a cue's name is written in: its own text colour, black without a cue.
QColor CueTextColour(const CueRecord* cue);

// The eleven scope dots of a cue, left to right (ctrlrs, routes, FX, CGs,
// banks, relays, midi, xfade, step, play, locate): which of them are lit.
constexpr int ScopeDotCount = 11;
std::array<bool, ScopeDotCount> ScopeDotsLit(const CueRecord& cue);
extern const QColor ScopeDotColours[ScopeDotCount];

// Columns every cue-row grid starts with.
enum CueRowColumn : int {
    CueNumberColumn = 0, // the cue number text; "0" when the row has no cue
    CueNameColumn = 1,
};

// Columns of the cue list.
enum CueGridColumn : int {
    CrossfadeColumn = 2,
    StepDurationColumn = 3,
    NotesColumn = 4,
    ScopeColumn = 5,
    CueGridColumnCount = 6,
};

// Cue-row models read cue r - 1 for row r through the host's current show.
// Every cue-row grid draws its name column bold in the cue's own colours.
class CueRowModel : public GridModel {
    Q_OBJECT
public:
    explicit CueRowModel(EditorHost& host, QObject* parent = nullptr) : GridModel(parent), host_(host) {}
    int DataRowCount() const override;
    // CueNumberColumn: the cue number text; "0" when the row has no cue.
    QString CellText(int column, int row) const override;
    // CueNameColumn: the cue's text colour; black elsewhere.
    QColor CellTextColour(int column, int row) const override;
    // CueNameColumn: the cue's background colour; the grid's elsewhere.
    QColor CellBackColour(int column, int row) const override;
    bool CellBold(int column, int /*row*/) const override { return column == CueNameColumn; }
    bool RowIsRelative(int row) const override;
    const CueRecord* Cue(int row) const;
    // The cue's background colour; invalid when it has none of its own.
    QColor CueBackColour(int row) const;
    const Show* CurrentShow() const { return host_.CurrentShow(); }

protected:
    EditorHost& host_;
};

class CueGridModel : public CueRowModel {
    Q_OBJECT
public:
    using CueRowModel::CueRowModel;
    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    // The notes are drawn in the cue's own colours as the name is.
    QColor CellTextColour(int column, int row) const override;
    QColor CellBackColour(int column, int row) const override;
    bool CellEditable(int column, int row) const override;
    bool CellSelectable(int column, int /*row*/) const override { return column != ScopeColumn; }
};

// The shared behaviour of cue-row grids: Insert and Delete keys, row moves,
// row heights through the cue records, the current-cue colour.
class CueRowGrid : public tCTGrid {
    Q_OBJECT
public:
    CueRowGrid(CueRowModel* model, EditorHost& host, QWidget* parent = nullptr);

    const Show* CurrentShow() const { return host_.CurrentShow(); }
    EditorHost& Host() const { return host_; }
    // The cue of a row, or none (to read: edits go through the edit layer).
    const CueRecord* Cue(int row) const;
    bool IsCueRow(int row) const;

    void FillRow(int row) override;
    void FillData() override;
    int CurrentCueRow() const override;
    QColor CurrentCueColour() const override;
    void KeyUp(int key, Qt::KeyboardModifiers mods) override;
    void RowMoved(int fromRow, int toRow) override;
    void RowHeightsChanged() override;
    // CueNameColumn of every cue-row grid is the cue's name.
    void SetEditText(int column, int row, const QString& text) override;

    // Context menu commands shared by the cue-row editors.
    void InsertCue();
    void DeleteCue();
    void RenumberCues();
    void ChooseCueColour(bool background);
    void DefaultHeights();

protected:
    // Runs an edit command with the edit context; errors are shown.
    void WithEdit(const std::function<void(EditContext&)>& command);
    void ApplyStoredHeight(int row);
    EditorHost& host_;
};

class tCueGrid : public CueRowGrid {
    Q_OBJECT
public:
    tCueGrid(EditorHost& host, QWidget* parent = nullptr);

    void EditorExit(int column, int row, const QString& text) override;
    void DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected) override;
    void CellSelected(int column, int row) override;
    void TopLeftChanged() override;
    void RepaintScopeCell(int row);
    void ToggleStepTime();
    void ToggleRelative();

protected:
    // A double click on a cue's notes brings the notes window forward (the
    // click itself made the cue list the active window again).
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void DrawScopeDots(QPainter* p, const CueRecord& cue, const QRect& rect, const QColor& background);
};

class TCueGridForm : public tGridForm {
    Q_OBJECT
public:
    TCueGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    tCueGrid* CueGrid() const { return grid_; }
    QMenu* CueMenu() const { return menu_; }
    void RepaintScopeCell(int row) override { grid_->RepaintScopeCell(row); }
    TimecodeFormBar* TimecodeForm() const { return form_; }
    // Rebuilds the grid in the timecode form now chosen and checks its button.
    void TimecodeFormChanged() override;
    // The whole of the main window's area: the cue list is the central window.
    QSize DefaultSize() const override;

private:
    void MenuAboutToShow();
    QWidget* MakeBottomBar();
    tCueGrid* grid_;
    QMenu* menu_;
    QAction *insert_, *delete_, *renumber_, *relative_, *stepTime_, *textColour_, *backColour_, *heights_;
    TimecodeFormBar* form_ = nullptr;
};

} // namespace k7
