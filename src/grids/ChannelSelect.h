// The channel selector: window `TChannelSelectForm`, a small tool window that
// the control group editor opens with "&Assign". It shows the 32 channel sets,
// the input channels in banks of eight with their aliases beneath them, and
// highlights what the aimed control group of the aimed cue holds. Its clicks
// call the control group editor's handlers, which make the assignment.
#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <vector>

namespace k7 {

struct Show;
class EditorHost;
class TChannelSelectForm;

// A grid of fixed-size cells drawn by its owner; a press makes a cell current
// and reports it with the keyboard modifiers held.
class SelectGrid : public QWidget {
    Q_OBJECT
public:
    SelectGrid(TChannelSelectForm* form, int columns, int cellWidth, int cellHeight, bool channels);
    void SetRowCount(int rows);
    int RowCount() const { return rows_; }
    int Col() const { return col_; }
    int Row() const { return row_; }
    QRect CellRect(int column, int row) const;
    // Presses a cell as the user would (tests and clicks).
    void Click(int column, int row, Qt::KeyboardModifiers mods = Qt::NoModifier);
    std::function<void(Qt::KeyboardModifiers)> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TChannelSelectForm* form_;
    int columns_, cellWidth_, cellHeight_;
    bool channels_;
    int rows_ = 0;
    int col_ = 0, row_ = 0;
};

class TChannelSelectForm : public QWidget {
    Q_OBJECT
public:
    // One row of the channel grid: a bank row (its channel numbers), or an alias
    // row below one (the alias index under each channel, -1 for none).
    struct ChanRow {
        bool Alias = false;
        int Bank = 0;               // 0-based bank of the block
        std::array<int, 8> Cells{}; // bank row: channel numbers; alias row: alias indexes
    };

    TChannelSelectForm(EditorHost& host, QWidget* parent = nullptr);
    ~TChannelSelectForm() override;

    SelectGrid* SetSelGrid() const { return setGrid_; }
    SelectGrid* ChanSelGrid() const { return chanGrid_; }
    QCheckBox* AutoMuteBox() const { return autoMute_; }
    QPushButton* ClearButton() const { return clear_; }
    const std::vector<ChanRow>& Rows() const { return rows_; }

    // Aims at a cue (index) and a control group: highlights and caption follow.
    void Aim(int cue, int group);
    int AimedCue() const { return cue_; }
    int AimedGroup() const { return group_; }
    // Rebuilds the channel grid from the layout and the alias library.
    void Rebuild();
    bool RebuildPending() const { return pending_; }
    void SetRebuildPending() { pending_ = true; }
    // Places the window next to a grid cell (its rectangle on the screen).
    void PlaceAt(const QRect& cell);
    // Moves the window back onto its screen when any of it lies off it.
    void KeepOnScreen();

    // Cell texts and whether they are highlighted, as drawn.
    QString ChanCellText(int column, int row, bool& highlighted, QColor& colour) const;
    QString SetCellText(int column, int row, bool& highlighted) const;
    void DrawChanCell(QPainter& p, int column, int row, const QRect& rect) const;
    void DrawSetCell(QPainter& p, int column, int row, const QRect& rect) const;

    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    const Show* CurrentShow() const;
    void FitToContents();
    // The window's size with its frame (guessed while the window system has not framed it).
    QSize FramedSize() const;
    EditorHost& host_;
    SelectGrid* setGrid_;
    SelectGrid* chanGrid_;
    QCheckBox* autoMute_;
    QPushButton* clear_;
    QScrollArea* scroll_;
    std::vector<ChanRow> rows_;
    int cue_ = -1;
    int group_ = 1;
    bool pending_ = false;
};

} // namespace k7
