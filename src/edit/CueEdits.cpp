/*
 * Carries out cue-list edits: firing, inserting, deleting, renaming, renumbering, moving, and
 * setting flags, colours and notes. Each edit changes the show, has the views redraw the affected
 * rows or columns with grid row = cue index + 1, and marks the session modified. While mirroring,
 * each edit sends its change as a cue parameter value or text. Renumbering is split into a plan
 * (PlanRenumber), a question built from that plan, and the change itself.
 */
#include "edit/CueEdits.h"

#include "edit/CueParameters.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {
namespace {

void SendValue(EditContext& ctx, int param, int cue, int32_t value)
{
    if (ctx.Link.Mirroring()) ctx.Link.SendCueValue(CueParameterCode, param, cue, value);
}

// The cue that `current` pointed at before a move from -> to, after the move.
int FollowMove(int current, int from, int to)
{
    // A cue moved from 2 to 5 keeps its identity, so 2 maps to 5. Cues 3..5 slide up one place, so
    // 4 maps to 3. A move from 5 to 2 shifts cues 2..4 down one place instead.
    if (current == from) return to;
    if (from < to && current > from && current <= to) return current - 1;
    if (to < from && current >= to && current < from) return current + 1;
    return current;
}

} // namespace

// The grid-list operations of the views mark the session modified; the views
// only redraw, so the edit layer sets the flag beside each of them.
void RefreshGrids(EditContext& ctx, GridHandle except, int row)
{
    ctx.Views.RefreshOthers(except, row);
    ctx.Views.SetSessionModified(true);
}

void RepaintGridColumn(EditContext& ctx, int column)
{
    ctx.Views.RepaintColumnAll(column);
    ctx.Views.SetSessionModified(true);
}

void RepaintGridRow(EditContext& ctx, int row)
{
    ctx.Views.RepaintRowAll(row);
    ctx.Views.SetSessionModified(true);
}

bool InCueList(const Show& show, int index) { return index >= 0 && index < show.Snapshots.Count(); }

void ConnectShowHooks(EditContext& ctx)
{
    UserInterface* user = &ctx.User;
    ViewNotifier* views = &ctx.Views;
    // The hooks hold pointers to ctx.User and ctx.Views, so both must outlive the show's hooks.
    ctx.TheShow.Hooks.UserMessage = [user](const std::string& text) { user->ShowUserMessage(text); };
    ctx.TheShow.Hooks.ChannelRenamed = [views](ChannelId id) { views->RedrawChannel(id); };
}

void CueFire(EditContext& ctx, int index, bool send)
{
    Show& show = ctx.TheShow;
    if (!InCueList(show, index)) return;
    // The previously current cue's row is repainted before the recall, so it loses its current-cue
    // look.
    if (show.Snapshots.CurrentCue < show.Snapshots.Count()) RepaintGridRow(ctx, show.Snapshots.CurrentCue + 1);
    const uint16_t changes = RecallCue(show, index);
    RepaintGridRow(ctx, index + 1);
    ctx.Views.CentreRowAll(index + 1);
    // RecallCue returns change bits; a changed channel name makes the channel selector refresh.
    if (changes & RecallChangedName) ctx.Views.MarkChannelSelectorForRefresh();
    ctx.Views.ShowCueInNotes(index);
    // Callers pass `send` false when the fire must not go out, as StepClock's step follow does.
    if (send) SendValue(ctx, ParamFireCue, index, 1);
}

void CueInsert(EditContext& ctx, int index)
{
    if (!InCueList(ctx.TheShow, index)) return;
    DuplicateCue(ctx.TheShow, index);
    RefreshGrids(ctx, nullptr, 0);
    SendValue(ctx, ParamInsertCue, index, 0);
}

std::string DeleteQuestion(const Show& show, int index)
{
    std::string cueText;
    if (InCueList(show, index)) {
        const CueRecord* cue = GetCue(show, index);
        cueText = CueNumberText(cue->Timing.Number);
        if (!cue->Name.empty()) cueText += " " + cue->Name;
    }
    // For an index outside the list, the question names no cue.
    return FillArguments(UserText("k7::Edits", "Are you sure you want to delete\r\nCue %1?"), {cueText});
}

bool CueDelete(EditContext& ctx, int index)
{
    Show& show = ctx.TheShow;
    // Cue 0 is refused with a message before the range check.
    if (index == 0) {
        ctx.User.ShowUserMessage(UserText("k7::Edits", "The first cue cannot be deleted"));
        return false;
    }
    if (!InCueList(show, index)) return false;
    // Deletion goes ahead only on an explicit Yes.
    if (ctx.User.Ask(DeleteQuestion(show, index), false) != Answer::Yes) return false;
    // The MIDI entry goes first, while the cue still holds its place, so that a
    // mirrored console deletes the same entry and resets the link of this cue,
    // not of the cue that takes its place.
    if (GetCue(show, index)->Midi != nullptr) ReleaseCueMIDIEntry(ctx, index, true);
    SendValue(ctx, ParamDeleteCue, index, 0);
    DeleteCue(show, index);
    RefreshGrids(ctx, nullptr, 0);
    return true;
}

void CueRename(EditContext& ctx, GridHandle grid, int index, std::string_view text)
{
    if (!InCueList(ctx.TheShow, index)) return;
    SetCueName(ctx.TheShow, index, text);
    RefreshGrids(ctx, grid, index + 1);
    if (ctx.Link.Mirroring()) ctx.Link.SendCueText(CueParameterCode, ParamCueName, index, std::string(text));
}

bool PlanRenumber(const Show& show, int first, int last, RenumberPlan& plan)
{
    const int count = show.Snapshots.Count();
    if (first < 0 || last < first || last >= count) return false;
    const auto number = [&](int i) { return GetCue(show, i)->Timing.Number; };
    // Low is the number of the cue before `first`, or 100 when `first` is 0. High is the number of
    // the cue after `last`. For the last cue, High is the next multiple of 100 above its number,
    // so 750 gives 800.
    plan.Low = first > 0 ? number(first - 1) : 100;
    if (last < count - 1) {
        plan.High = number(last + 1);
    } else {
        const int32_t n = number(last);
        plan.High = n - n % 100 + 100;
    }
    // The divisor counts the gaps to fill. When `first` is 0, the first cue takes Low itself, so
    // one gap fewer is needed. For example, first 1, last 3, Low 100 and High 500 give 400 / 4 =
    // 100, so Start is 200 and the cues become 200, 300 and 400.
    int32_t f = (plan.High - plan.Low) / (last - first + 1 + (first > 0 ? 1 : 0));
    // The step is rounded down to 5, 10, 15 or a multiple of 10, and capped at 100. For example,
    // 37 becomes 30 and 12 becomes 10.
    if (f >= 6 && f <= 9)
        f = 5;
    else if (f >= 11 && f <= 14)
        f = 10;
    else if (f >= 16 && f <= 19)
        f = 15;
    else if (f >= 21 && f <= 99)
        f -= f % 10;
    else if (f > 100)
        f = 100;
    plan.Step = f;
    plan.Start = first > 0 ? plan.Low + f : plan.Low;
    return true;
}

std::string RenumberQuestion(const RenumberPlan& plan)
{
    return FillArguments(UserText("k7::Edits", "Renumber Cues between %1 and %2\r\nin steps of %3?"),
                         {CueNumberText(plan.Low), CueNumberText(plan.High), CueNumberText(plan.Step)});
}

bool CuesRenumber(EditContext& ctx, int first, int last, bool send)
{
    RenumberPlan plan;
    if (!PlanRenumber(ctx.TheShow, first, last, plan)) return false;
    const bool yes = ctx.User.Ask(RenumberQuestion(plan), false) == Answer::Yes;
    if (yes) {
        int32_t n = plan.Start;
        // Each cue in the range takes Start plus its offset times Step. Values are sent only when
        // `send` is set.
        for (int i = first; i <= last; ++i, n += plan.Step) {
            GetCue(ctx.TheShow, i)->Timing.Number = n;
            if (send) SendValue(ctx, ParamCueNumber, i, n);
        }
    }
    // Redrawn even when cancelled, as the grids may show the numbers being edited.
    RepaintGridColumn(ctx, 0);
    return yes;
}

void CueMove(EditContext& ctx, GridHandle grid, int from, int to)
{
    Show& show = ctx.TheShow;
    if (from == to || !InCueList(show, from) || !InCueList(show, to)) return;
    MoveCue(show, from, to);
    // The current cue stays the cue that was recalled last, wherever it went;
    // live values go into it.
    tSnapshots& s = show.Snapshots;
    // Without this, CurrentCue would keep its old index and live values would go into whichever
    // cue now sits there.
    s.CurrentCue = FollowMove(s.CurrentCue, from, to);
    RefreshBaseCopy(show);
    // The moved cue is given a new number that fits its new place.
    GetCue(show, to)->Timing.Number = NewCueNumber(show, to);
    RefreshGrids(ctx, grid, 0);
    // A move with no grid is not sent.
    if (grid != nullptr) SendValue(ctx, ParamMoveCue, from, to);
}

void CueSetRelative(EditContext& ctx, int index, bool on)
{
    if (!InCueList(ctx.TheShow, index)) return;
    SetRelative(ctx.TheShow, index, on);
    RepaintGridColumn(ctx, 0);
    // The relative state is sent as 255 for on and 0 for off.
    SendValue(ctx, ParamRelativeCue, index, on ? 255 : 0);
}

void CueSetFlag(EditContext& ctx, int index, int parameter, int value)
{
    if (!InCueList(ctx.TheShow, index)) return;
    // When ApplyCueParameter reports false, nothing is redrawn and the session is not marked
    // modified.
    if (!ApplyCueParameter(ctx, parameter, index, static_cast<uint16_t>(value), ctx.Link.Mirroring())) return;
    ctx.Views.RepaintScopeCell(index + 1);
    ctx.Views.SetSessionModified(true);
}

void CueSetColours(EditContext& ctx, int index, uint32_t textColour, uint32_t backColour)
{
    if (!InCueList(ctx.TheShow, index)) return;
    CueRecord* cue = GetCue(ctx.TheShow, index);
    cue->Timing.TextColour = textColour;
    cue->Timing.BackColour = backColour;
    ctx.Views.CueChanged(index);
    ctx.Views.SetSessionModified(true);
    // The unsigned colours are sent as their signed 32-bit casts.
    SendValue(ctx, ParamTextColour, index, static_cast<int32_t>(textColour));
    SendValue(ctx, ParamBackColour, index, static_cast<int32_t>(backColour));
}

void CueSetNotes(EditContext& ctx, int index, std::string_view text)
{
    if (!InCueList(ctx.TheShow, index)) return;
    SetCueNotes(ctx.TheShow, index, text);
    ctx.Views.RefreshEditorRow(EditorKind::CueList, index + 1);
    ctx.Views.SetSessionModified(true);
    if (ctx.Link.Mirroring()) ctx.Link.SendCueText(CueParameterCode, ParamCueNotes, index, std::string(text));
}

} // namespace k7
