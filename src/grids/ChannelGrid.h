// The channel editor: window `ChannelGridForm` (class `TChannelGridForm`) with
// its grid `tChannelGrid`, one row per input channel: its current name, its
// aliases (one per column, as many columns as the channel with the most needs)
// and a strip of 32 boxes for its channel sets.
#pragma once
#include <QMenu>
#include <functional>
#include <vector>

#include "grids/CTGrid.h"
#include "grids/GridForm.h"

namespace k7 {

struct ChannelEntry;

class ChannelGridModel : public GridModel {
    Q_OBJECT
public:
    explicit ChannelGridModel(EditorHost& host, QObject* parent = nullptr) : GridModel(parent), host_(host) {}
    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    // One row per input channel; one empty row without any.
    int DataRowCount() const override;
    bool CellEditable(int column, int row) const override { return CellSelectable(column, row) && Channel(row); }
    bool CellSelectable(int column, int /*row*/) const override
    {
        return column >= 1 && column < GridColumnCount() - 1;
    }

    const ChannelEntry* Channel(int row) const;
    // The alias in an alias cell (its index in the alias library), or -1.
    int AliasAt(int column, int row) const;
    int SetsColumn() const { return GridColumnCount() - 1; }
    // Recomputes the aliases of every row; returns the most any row has.
    int CollectAliases();

private:
    EditorHost& host_;
    std::vector<std::vector<int>> aliases_; // per data row, the alias of each alias column
};

class tChannelGrid : public tCTGrid {
    Q_OBJECT
public:
    tChannelGrid(EditorHost& host, QWidget* parent = nullptr);

    ChannelGridModel* ChannelModel() const { return static_cast<ChannelGridModel*>(Model()); }
    void FillData() override;
    // Aliases are kept by their index in the alias library, which every alias
    // change renumbers: any row refresh refreshes the aliases of all rows.
    void FillRow(int row) override;
    void EditorExit(int column, int row, const QString& text) override;
    void DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected) override;

    // Adds one alias column before "Sets", as wide as "Sets".
    void AddAliasColumn();
    // Set box (0-based) under a horizontal offset into the "Sets" cell, or -1.
    static int SetAtOffset(int x);
    // Left edge of a set box (0-based) within the strip.
    static int SetBoxLeft(int set) { return 10 * set + 2 * (set / 8); }
    // The tooltip text for an offset into the "Sets" cell of a row ("5 Strings"), or empty.
    QString SetTip(int row, int x) const;
    // Clicks a set box of a row as the user does.
    void ToggleSet(int row, int set);
    void ClearSets(int row);
    int RowOfChannel(uint16_t channelId) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Makes room for `n` alias columns.
    void EnsureAliasColumns(int n);
    EditorHost& host_;
    int tipRow_ = 0, tipSet_ = -1;
    // The set tip under a point of the viewport (empty off the strip), with its row and box.
    QString TipAt(const QPoint& pos, int& row, int& set) const;
};

class TChannelGridForm : public tGridForm {
    Q_OBJECT
public:
    TChannelGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);

    tCTGrid* Grid() const override { return grid_; }
    tChannelGrid* ChannelGrid() const { return grid_; }
    QMenu* GridMenu() const { return menu_; }
    void RedrawChannel(uint16_t channelId) override;
    // The stored widths: alias columns as far as both have them, "Sets" last.
    void RestoreColumnWidths(tCTGrid* grid) override;
    // "&Add Alias": one more alias column; the window grows when the grid fills it.
    void AddAliasClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    tChannelGrid* grid_;
    QMenu* menu_;
};

} // namespace k7
