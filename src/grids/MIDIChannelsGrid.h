// The MIDI channel names editor: window `MIDIChannelsGridForm` (class
// `TMIDIChannelsGridForm`) with its grid `tMIDIChannelsGrid`: a name for each
// of the 48 MIDI channels of ports A, B and T, and each channel's
// program-number base (program numbers shown from 0 or from 1).
#pragma once

#include "grids/CTGrid.h"
#include "grids/GridEditing.h"

namespace k7 {

class MIDIChannelsModel : public GridModel {
    Q_OBJECT
public:
    explicit MIDIChannelsModel(EditorHost& host, QObject* parent = nullptr) : GridModel(parent), host_(host) {}
    int DataRowCount() const override;
    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    bool CellEditable(int column, int /*row*/) const override { return column == 1 || column == 2; }

private:
    EditorHost& host_;
};

class tMIDIChannelsGrid : public tCTGrid {
    Q_OBJECT
public:
    explicit tMIDIChannelsGrid(EditorHost& host, QWidget* parent = nullptr);

    void EditorExit(int column, int row, const QString& text) override;
    void DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected) override;
    void DrawFixedCell(QPainter* p, int row, const QRect& rect) override;
    void DrawHeading(QPainter* p, int column, const QRect& rect) override;
    // Flips the program-number base of channel `row` between 0 and 1.
    void ToggleBase(int row);
    // The "PC" column flips by a press on its current cell.
    bool IsStepColumn(int column) const override { return column == 2; }
    void Step(int /*column*/, int row, bool /*up*/) override { ToggleBase(row); }

protected:
    // Any button flips the current "PC" cell; elsewhere a press only selects.
    bool StepPress(int column, int row, Qt::MouseButton button) override;

private:
    void WithEdit(const std::function<void(EditContext&)>& command) { RunEdit(host_, command); }
    // The heading row and column 0: bold, small, left-aligned.
    void DrawFixedText(QPainter* p, const QString& text, const QRect& rect);
    EditorHost& host_;
};

class TMIDIChannelsGridForm : public tGridForm {
    Q_OBJECT
public:
    TMIDIChannelsGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    tMIDIChannelsGrid* ChannelsGrid() const { return grid_; }
    // Shows the names and bases as they are now.
    void Relist();

private:
    tMIDIChannelsGrid* grid_;
};

} // namespace k7
