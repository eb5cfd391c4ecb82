/*
 * Passes each change from the edit layer to the windows that show it. GridViews reaches three
 * kinds of target: the cue-row grids in `CueGrids` or `MIDIGrids`, the widgets in `RepaintList`,
 * or one editor window that the host finds by its `EditorId`. `tCueGrids` holds raw pointers, so a
 * grid has to leave through `RemoveGrid` before it is destroyed. `tRepaintList` holds `QPointer`s
 * and skips widgets that are already gone. Most cue-list notifications end in `NotesFollow`, so an
 * open notes window keeps up with the cue list. `RowFollowing` is shared state that `Refresh`
 * turns off for the length of a full rebuild.
 */
#include "grids/GridViews.h"

#include <algorithm>

#include "grids/CTGrid.h"
#include "grids/CueNotes.h"
#include "grids/GridForm.h"
#include "show/Show.h"

namespace k7 {

void tCueGrids::Add(tCTGrid* grid)
{
    // Null and an already listed grid are ignored, so each grid appears at most once and the list
    // keeps its opening order.
    if (grid && !Contains(grid)) grids_.push_back(grid);
}

void tCueGrids::Remove(tCTGrid* grid) { std::erase(grids_, grid); }

bool tCueGrids::Contains(const tCTGrid* grid) const
{
    return std::find(grids_.begin(), grids_.end(), grid) != grids_.end();
}

void tRepaintList::Add(QWidget* w)
{
    if (w) members_.emplace_back(w);
}

void tRepaintList::Remove(QWidget* w)
{
    // Besides `w`, this drops every entry whose widget has already been destroyed, so each removal
    // also cleans the list.
    std::erase_if(members_, [w](const QPointer<QWidget>& m) { return m.isNull() || m.data() == w; });
}

void tRepaintList::RepaintAll()
{
    // Widgets destroyed since `Add` come back null here and are skipped.
    for (const auto& m : members_)
        if (m) m->update();
}

UserInterface& GridViews::User() { return host_.User(); }

void GridViews::RemoveGrid(tCTGrid* grid)
{
    CueGrids.Remove(grid);
    MIDIGrids.Remove(grid);
    RepaintList.Remove(grid);
}

void GridViews::FollowOthers(tCTGrid* grid, int row)
{
    // Only a grid in `CueGrids` drives the others; the notes window below follows whichever grid
    // called.
    if (CueGrids.Contains(grid)) {
        // Copy: following may not change the list, but be safe against it.
        const std::vector<tCTGrid*> grids = CueGrids.Grids();
        for (tCTGrid* g : grids)
            if (g != grid) g->FollowRow(row);
    }
    const Show* show = host_.CurrentShow();
    // Grid rows are 1-based and row 0 is the heading, so row r is cue r-1. For example, row 3 in a
    // 10-cue show puts cue 2 in the notes window; row 0 or a row past the last cue does nothing.
    if (show && row >= 1 && row <= show->Snapshots.Count()) ShowCueInNotes(row - 1);
}

void GridViews::RepaintAllGrids()
{
    for (tCTGrid* g : CueGrids.Grids()) {
        // Column 0 is repainted through the grid before the whole viewport is invalidated.
        g->RepaintColumn(0);
        g->viewport()->update();
    }
}

void GridViews::NotesFollow()
{
    if (auto* notes = qobject_cast<TCueNotesForm*>(host_.OpenEditor(EditorId::CueNotes))) notes->FollowCue();
}

void GridViews::CueChanged(int cue)
{
    RepaintAllGrids();
    NotesFollow();
    const Show* show = host_.CurrentShow();
    // The notes window jumps only when the changed cue is the current one; otherwise `NotesFollow`
    // alone is applied.
    if (show && cue == show->Snapshots.CurrentCue) ShowCueInNotes(cue);
}

void GridViews::RepaintColumnAll(int column)
{
    for (tCTGrid* g : CueGrids.Grids()) g->RepaintColumn(column);
    NotesFollow();
}

void GridViews::RepaintRowAll(int row)
{
    for (tCTGrid* g : CueGrids.Grids()) g->RepaintRow(row);
    NotesFollow();
}

void GridViews::Refresh(tCueGrids& list, GridHandle except, int row)
{
    // A rebuild moves no other grid; following comes back on however it ends.
    struct FollowingOff {
        bool& Following;
        bool Was;
        ~FollowingOff() { Following = Was; }
    } guard{RowFollowing, RowFollowing};
    // Row 0 asks for a full rebuild, and only then is following switched off. The guard above
    // restores the old value on return or on an exception from `RefreshRow`.
    if (row == 0) RowFollowing = false;
    const std::vector<tCTGrid*> grids = list.Grids();
    for (tCTGrid* g : grids)
        if (static_cast<GridHandle>(g) != except) g->RefreshRow(row);
}

void GridViews::RefreshOthers(GridHandle except, int row)
{
    Refresh(CueGrids, except, row);
    NotesFollow();
}

void GridViews::RefreshMIDIGrids(GridHandle except, int row) { Refresh(MIDIGrids, except, row); }

void GridViews::CentreRowAll(int row)
{
    for (tCTGrid* g : CueGrids.Grids()) g->CentreRow(row);
}

void GridViews::RepaintChannelSets() { RepaintList.RepaintAll(); }

void GridViews::ShowCueInNotes(int cue)
{
    if (tGridForm* notes = host_.OpenEditor(EditorId::CueNotes)) notes->ShowCue(cue);
}

void GridViews::MarkChannelSelectorForRefresh() { ChannelSelectorDue = true; }

void GridViews::RedrawChannel(std::uint16_t channelId)
{
    if (tGridForm* channels = host_.OpenEditor(EditorId::ChannelGrid)) channels->RedrawChannel(channelId);
}

void GridViews::RefreshEditorRow(EditorKind editor, int row)
{
    // Only `CueList` selects the cue grid; every other `EditorKind` maps to the machine-control
    // grid.
    const EditorId id = editor == EditorKind::CueList ? EditorId::CueGrid : EditorId::MachineControlGrid;
    if (tGridForm* form = host_.OpenEditor(id))
        if (tCTGrid* grid = form->Grid()) grid->RefreshRow(row);
    if (editor == EditorKind::CueList) NotesFollow();
}

void GridViews::RepaintScopeCell(int row)
{
    if (tGridForm* cues = host_.OpenEditor(EditorId::CueGrid)) cues->RepaintScopeCell(row);
}

void GridViews::LiveUpdateChanged(bool on) { host_.LiveUpdateChanged(on); }

void GridViews::SetSessionModified(bool modified) { host_.SetSessionModified(modified); }

void GridViews::ShowRestored()
{
    // Each `EditorId` from 0 to `EditorCount`-1 is tried; only windows that are open and have a
    // grid are rebuilt with `RefreshRow(0)`.
    for (int k = 0; k < EditorCount; ++k)
        if (tGridForm* form = host_.OpenEditor(static_cast<EditorId>(k)))
            if (tCTGrid* grid = form->Grid()) grid->RefreshRow(0);
    RepaintList.RepaintAll();
    MarkChannelSelectorForRefresh();
    NotesFollow();
}

} // namespace k7
