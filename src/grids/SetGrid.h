// The set editor: window `SetGridForm` (class `TSetGridForm`) with its grid
// `tSetGrid`, one row per channel set: its number, its title and a box of its
// colour, which a click opens the colour chooser on.
#pragma once
#include <functional>

#include "grids/CTGrid.h"
#include "grids/GridForm.h"

namespace k7 {

class SetModel : public GridModel {
    Q_OBJECT
public:
    explicit SetModel(EditorHost& host, QObject* parent = nullptr) : GridModel(parent), host_(host) {}
    QString CellText(int column, int row) const override;
    QString HeadingText(int column) const override;
    int DataRowCount() const override;
    bool CellEditable(int column, int row) const override { return column == 1 && row >= 1; }
    bool CellSelectable(int column, int /*row*/) const override { return column == 1; }

private:
    EditorHost& host_;
};

class tSetGrid : public tCTGrid {
    Q_OBJECT
public:
    tSetGrid(EditorHost& host, QWidget* parent = nullptr);
    void EditorExit(int column, int row, const QString& text) override;
    void DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected) override;
    // Opens the colour chooser for set `row`; `choose` stands in for the dialog in tests
    // (it gets the set's colour and returns the chosen one, or an invalid colour).
    void ChooseColour(int row);
    std::function<QColor(const QColor&)> ColourChooser;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    EditorHost& host_;
};

class TSetGridForm : public tGridForm {
    Q_OBJECT
public:
    TSetGridForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);
    tCTGrid* Grid() const override { return grid_; }
    tSetGrid* SetGrid() const { return grid_; }

private:
    tSetGrid* grid_;
};

} // namespace k7
