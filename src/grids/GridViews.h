// The shared grid lists `CueGrids`, `MIDIGrids` and `RepaintList`, and the
// view notifier through which edit operations and the link reach the windows.
#pragma once
#include <QPointer>
#include <QWidget>
#include <vector>

#include "edit/EditContext.h"

namespace k7 {

class tCTGrid;
class EditorHost;

// `tCueGrids`: open grids, in the order they were opened.
class tCueGrids {
public:
    void Add(tCTGrid* grid);
    void Remove(tCTGrid* grid);
    bool Contains(const tCTGrid* grid) const;
    const std::vector<tCTGrid*>& Grids() const { return grids_; }
    bool Empty() const { return grids_.empty(); }

private:
    std::vector<tCTGrid*> grids_;
};

// `tRepaintList`: controls redrawn after a channel set changed.
class tRepaintList {
public:
    void Add(QWidget* w);
    void Remove(QWidget* w);
    void RepaintAll();

private:
    std::vector<QPointer<QWidget>> members_;
};

// Implements the edit layer's ViewNotifier over the open windows. The
// modified flag is handed to the host; everything else only redraws.
class GridViews : public ViewNotifier {
public:
    explicit GridViews(EditorHost& host) : host_(host) {}

    tCueGrids CueGrids;
    tCueGrids MIDIGrids;
    tRepaintList RepaintList;
    bool RowFollowing = true;
    bool ChannelSelectorDue = false; // the timer refreshes the channel selector

    // `FollowOthers`: every other cue-row grid follows `row` of `grid`; an open
    // notes window shows that cue.
    void FollowOthers(tCTGrid* grid, int row);
    // Forgets a grid that is going away.
    void RemoveGrid(tCTGrid* grid);
    // Redraws every grid (the current-cue colour changed, a load).
    void RepaintAllGrids();
    EditorHost& Host() { return host_; }
    UserInterface& User();

    void CueChanged(int cue) override;
    void RepaintColumnAll(int column) override;
    void RepaintRowAll(int row) override;
    void RefreshOthers(GridHandle except, int row) override;
    void CentreRowAll(int row) override;
    void RefreshMIDIGrids(GridHandle except, int row) override;
    void RepaintChannelSets() override;
    void ShowCueInNotes(int cue) override;
    void MarkChannelSelectorForRefresh() override;
    void RedrawChannel(std::uint16_t channelId) override;
    void RefreshEditorRow(EditorKind editor, int row) override;
    void RepaintScopeCell(int row) override;
    void LiveUpdateChanged(bool on) override;
    void SetSessionModified(bool modified) override;
    // Every open editor window refills from the show; the notes window keeps its cue.
    void ShowRestored() override;

private:
    void Refresh(tCueGrids& list, GridHandle except, int row);
    // An open notes window follows its cue through every change of the cue list.
    void NotesFollow();
    EditorHost& host_;
};

} // namespace k7
