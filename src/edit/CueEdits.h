// Cue edit operations: the one way editors change the cue list. Each changes
// the show, then brings the views up to date (marking the session modified),
// then, while mirroring, tells the consoles the same change.
//
// Cue indexes are 0-based; grid rows are index + 1. An index outside the cue
// list makes an operation do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "edit/EditContext.h"
#include "edit/ProtocolNumbers.h"

namespace k7 {

// The grid-list operations of the views (RefreshOthers, RepaintColumnAll,
// RepaintRowAll), each marking the session modified as the grid lists do.
void RefreshGrids(EditContext& ctx, GridHandle except, int row);
void RepaintGridColumn(EditContext& ctx, int column);
void RepaintGridRow(EditContext& ctx, int row);

// True when `index` names a cue of the list (not the live snapshot, -1).
bool InCueList(const Show& show, int index);

// Routes the show's own notices (user messages, channels renamed by a recall)
// to the context's user interface and views.
void ConnectShowHooks(EditContext& ctx);

// Recalls cue `index` and makes it current in every view; `send` (menu
// commands) also fires it on mirrored consoles.
void CueFire(EditContext& ctx, int index, bool send);

// Inserts a copy of cue `index` right after it.
void CueInsert(EditContext& ctx, int index);

// The delete question for a cue: "Are you sure you want to delete\r\nCue 2.50 Overture?"
std::string DeleteQuestion(const Show& show, int index);

// Deletes cue `index` after the user confirms. The first cue cannot be deleted.
// Returns true when the cue was deleted.
bool CueDelete(EditContext& ctx, int index);

// Renames cue `index`; `grid` is the grid being typed in (it needs no refresh).
void CueRename(EditContext& ctx, GridHandle grid, int index, std::string_view text);

// The numbers a renumbering of cues first..last would use.
struct RenumberPlan {
    int32_t Low = 0;   // d: the number below the range
    int32_t High = 0;  // e: the number above the range
    int32_t Step = 0;  // f: the step, adjusted to a round value
    int32_t Start = 0; // the first renumbered cue's new number
};
// False when first..last is not a range of cues.
bool PlanRenumber(const Show& show, int first, int last, RenumberPlan& plan);
std::string RenumberQuestion(const RenumberPlan& plan);

// Renumbers cues first..last evenly between their neighbours after the user
// confirms. Returns true when the numbers were changed.
bool CuesRenumber(EditContext& ctx, int first, int last, bool send);

// Moves a cue from one position to another and numbers it between its new
// neighbours. `grid` is the grid that moved the row, or nullptr for a move
// received from a console (which is not sent back).
void CueMove(EditContext& ctx, GridHandle grid, int from, int to);

// Makes cue `index` relative or absolute.
void CueSetRelative(EditContext& ctx, int index, bool on);

// Sets one scope, flag or relay parameter of cue `index` (see ApplyCueParameter).
void CueSetFlag(EditContext& ctx, int index, int parameter, int value);

// Sets both display colours of cue `index` (0x00BBGGRR).
void CueSetColours(EditContext& ctx, int index, uint32_t textColour, uint32_t backColour);

// Replaces the notes of cue `index` (the notes window does this on its own
// terms; the command-line tool uses this).
void CueSetNotes(EditContext& ctx, int index, std::string_view text);

} // namespace k7
