// The tracking window: class `TrackingForm` (window name "TrackingForm") with its grid
// `TrackingGrid`. Channels are rows, grouped by type as the layout has them;
// cues are columns, the current cue's marked. One parameter at a time, chosen
// in the window: fader, mute, control groups or name. A change is drawn strong
// (a level as its number over a bar, a mute as a red "M", control groups as
// their numbers), a value tracked through faint, a value out of the cue's scope
// on hatching. Selecting a cell selects its cue in every cue window;
// Ctrl+Right and Ctrl+Left go to the row's next and previous change.
//
// The window keeps the tracking table and brings it up to date after every
// change the windows are told of (edits, undo, a mirrored console, fired
// cues), and twice a second besides; only cues an edit can affect are
// recalled again.
#pragma once
#include <QComboBox>
#include <QHash>
#include <QStaticText>
#include <QTimer>

#include "grids/CTGrid.h"
#include "grids/GridForm.h"
#include "report/Tracking.h"

namespace k7 {

class TrackingModel : public GridModel {
    Q_OBJECT
public:
    explicit TrackingModel(EditorHost& host, QObject* parent = nullptr);

    // A line of the grid: a group heading, or a row of the table.
    struct Line {
        int Row = -1;     // row of the tracking table; -1 for a heading
        uint8_t Type = 0; // the channel type of a heading
    };

    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    int DataRowCount() const override { return static_cast<int>(lines_.size()); }
    bool CellSelectable(int /*column*/, int row) const override { return TableRow(row) >= 0; }

    // Brings the table up to date with the show; true when what it shows changed.
    bool Refresh();
    // The lines of one field; true when they differ from the ones shown.
    bool SetField(TrackedField field);
    TrackedField Field() const { return field_; }
    const ShowTracking& Table() const { return tracking_; }
    // The table row a grid row shows, or -1 (a heading, no row).
    int TableRow(int row) const;
    uint8_t HeadingType(int row) const;
    const Show* CurrentShow() const { return host_.CurrentShow(); }
    int CueCount() const { return tracking_.CueCount(); }

private:
    void MakeLines();
    EditorHost& host_;
    ShowTracking tracking_;
    TrackedField field_ = TrackedField::Fader;
    std::vector<Line> lines_;
    bool built_ = false;
};

class TrackingGrid : public tCTGrid {
    Q_OBJECT
public:
    explicit TrackingGrid(EditorHost& host, QWidget* parent = nullptr);

    TrackingModel* Tracking() const { return tracking_; }
    // Shows another parameter.
    void ShowField(TrackedField field);
    // Brings the table up to date now (the window does it soon after it is told).
    void RefreshNow();
    // The cue of the current column, -1 without one.
    int CurrentCueColumn() const { return Col() - 1; }
    // Goes to the next (step 1) or previous (-1) change of the current row.
    bool JumpToChange(int step);

    // The grid's columns are cues: cue c is column c + 1.
    void FillData() override;
    void RefreshRow(int row) override;
    void RepaintRow(int row) override;
    void RepaintColumn(int column) override;
    void FollowRow(int row) override;
    void CentreRow(int row) override;
    int CueIndexOfRow(int /*row*/) const override { return Col() - 1; }
    void DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected) override;
    void DrawFixedCell(QPainter* p, int row, const QRect& rect) override;
    void DrawHeading(QPainter* p, int column, const QRect& rect) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Schedule();
    // Model reset with the current cell and the scroll position kept.
    void Rebuild();
    QColor CurrentColumnColour() const;
    // Draws a cell's text; texts laid out once are kept (a screenful repeats few).
    void DrawText(QPainter* p, const QString& text, const QRect& rect, bool bold, bool centred);
    EditorHost& host_;
    QFont plainFont_, boldFont_;
    QHash<QString, QStaticText> plainTexts_, boldTexts_;
    TrackingModel* tracking_;
    QTimer due_;  // a refresh soon after the windows are told of a change
    QTimer poll_; // and twice a second besides
};

class TrackingForm : public tGridForm {
    Q_OBJECT
public:
    TrackingForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    TrackingGrid* Tracking() const { return grid_; }
    QComboBox* ParameterBox() const { return parameter_; }
    QSize DefaultSize() const override { return {900, 480}; }

private:
    TrackingGrid* grid_;
    QComboBox* parameter_;
};

} // namespace k7
