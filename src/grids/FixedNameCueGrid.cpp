/*
 * Inserts cues from the Insert key or the context menu, and builds the context menu shared by
 * cue-row grids with a fixed-name option. InsertCueRow runs the insert through WithEdit, then
 * opens the name editor on the next row only while a single column is fixed. The menu's
 * aboutToShow handler refreshes the renumber and fixed-name items from the grid's state each time
 * it opens.
 */
#include "grids/FixedNameCueGrid.h"

#include "edit/CueEdits.h"

namespace k7 {

void FixedNameCueGrid::KeyUp(int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Insert)
        InsertCueRow();
    else
        CueRowGrid::KeyUp(key, mods);
}

void FixedNameCueGrid::InsertCueRow()
{
    const int row = Row();
    // A row that is not a cue row inserts nothing and moves no cell.
    if (!IsCueRow(row)) return;
    WithEdit([row](EditContext& ctx) { CueInsert(ctx, row - 1); });
    // With two fixed columns the name column cannot be current, so no editor opens.
    if (FixedCols() != 1) return;
    SetCurrentCell(1, row + 1);
    OpenEditor();
}

void AddFixedNameCueMenu(QMenu* menu, FixedNameCueGrid* grid)
{
    menu->addAction(FixedNameCueGrid::tr("&Insert Cue\tIns"), grid, [grid] { grid->InsertCueRow(); });
    menu->addAction(FixedNameCueGrid::tr("&Delete Cue\tDel"), grid, [grid] { grid->DeleteCue(); });
    QAction* renumber = menu->addAction(FixedNameCueGrid::tr("&Renumber Cues"), grid, [grid] { grid->RenumberCues(); });
    menu->addSeparator();
    menu->addAction(FixedNameCueGrid::tr("&Text Colour"), grid, [grid] { grid->ChooseCueColour(false); });
    menu->addAction(FixedNameCueGrid::tr("&Background Colour"), grid, [grid] { grid->ChooseCueColour(true); });
    menu->addSeparator();
    menu->addAction(FixedNameCueGrid::tr("Default &Heights"), grid, [grid] { grid->DefaultHeights(); });
    // Two fixed columns mean the name is fixed; choosing the item flips between two and one.
    QAction* fixedName = menu->addAction(FixedNameCueGrid::tr("&Fixed Name Column"), grid,
                                         [grid] { grid->SetFixedNameColumn(grid->FixedCols() != 2); });
    fixedName->setCheckable(true);
    fixedName->setChecked(grid->FixedCols() == 2);
    QObject::connect(menu, &QMenu::aboutToShow, grid, [grid, renumber, fixedName] {
        const auto [top, bottom] = grid->SelectedRows();
        // Renumbering needs at least two selected rows.
        renumber->setEnabled(bottom > top);
        fixedName->setChecked(grid->FixedCols() == 2);
    });
    grid->SetPopupMenu(menu);
}

} // namespace k7
