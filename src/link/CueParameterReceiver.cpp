#include "link/CueParameterReceiver.h"

#include <string>

#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "show/Show.h"

namespace k7 {
namespace {

constexpr int CueIndexOffset = 8;
constexpr int ValueOffset = 10;
// Payload bytes a parameter needs: the cue index and a 32-bit value, or the
// cue index and at least the terminator of a text.
constexpr int ValuePayload = 6;
constexpr int TextPayload = 3;

constexpr int TimecodeOffset = 8;
constexpr int FrameRateOffset = 12;
constexpr int TimecodePayload = 5;

// The parameters a console sends that the editor acts on.
bool IsReceivedParameter(int param)
{
    if (IsAppliedCueParameter(param)) return true;
    switch (param) {
    case ParamInsertCue:
    case ParamMoveCue:
    case ParamCueName:
    case ParamDeleteCue:
    case ParamCueNumber:
    case ParamCueNotes:
    case ParamRequestCue:
    case ParamRequestBaseCue:
    case ParamRelativeCue:
    case ParamRequestCueAgain:
    case ParamLocateToUsed:
    case ParamLocateTo:
    case ParamUseStepTime:
    case ParamStepDuration:
    case ParamPlayFromUsed:
    case ParamPlayFrom:
    case ParamPlayToUsed:
    case ParamPlayTo:
    case ParamCrossfade:
    case ParamStepFollow:
    case ParamInputChannelScope:
    case ParamFireCue: return true;
    default: return false;
    }
}

bool IsTextParameter(int param) { return param == ParamCueName || param == ParamCueNotes; }

void LogIgnored(EditContext& ctx, int param, int cue, const std::string& why)
{
    ctx.Link.LogLine("cue parameter " + std::to_string(param) + " for cue " + std::to_string(cue) + " ignored: " + why);
}

// The cue a relative cue's values build on: the nearest absolute cue at or before it.
int BaseOf(const Show& show, int i)
{
    int n = i;
    while (n > 0 && GetCue(show, n)->Relative()) --n;
    return n;
}

// Parameter 247: one input channel into cue i's input scope (v >= 32768) or out
// of it. False when no input channel has that `ChannelId`.
bool SwitchInputChannel(Show& show, int i, int32_t v)
{
    const auto id = static_cast<ChannelId>(v & 0x7FFF);
    const uint8_t type = ChannelType(id);
    if ((type != 1 && type != 2) || FindChannel(show.Console, id) == nullptr) return false;
    const int bit = type == 1 ? ChannelNumber(id) - 1 : ChannelNumber(id) + 79;
    if (bit < 0 || bit > 255) return false;
    GetCue(show, i)->SetInputBit(bit, v >= 32768);
    return true;
}

// Applies one parameter whose message was checked: cue i exists (or is the
// first cue of an empty list for 81), and the value or text is there.
void Apply(EditContext& ctx, ClockViews& clockViews, int connection, const NetMessage& m, int param, int i)
{
    Show& show = ctx.TheShow;
    const int32_t v = IsTextParameter(param) ? 0 : static_cast<int32_t>(m.U32(ValueOffset));
    if (IsAppliedCueParameter(param)) {
        ApplyCueParameter(ctx, param, i, static_cast<uint16_t>(v), false);
        // The console's live-update state (sent whenever it goes on-line with this
        // side) is no show data: the show stays as saved (a cue 156 fires marks it).
        if (IsCueStoreOption(param))
            ctx.Views.RefreshOthers(nullptr, i + 1);
        else
            RefreshGrids(ctx, nullptr, i + 1);
        return;
    }
    if (ApplyCueTimingParameter(ctx, param, i, v)) return;
    switch (param) {
    case ParamInsertCue:
        DuplicateCue(show, i);
        RefreshGrids(ctx, nullptr, 0);
        break;
    case ParamMoveCue:
        if (!InCueList(show, v)) {
            LogIgnored(ctx, param, i, "no position " + std::to_string(v));
            break;
        }
        CueMove(ctx, nullptr, i, v);
        break;
    case ParamCueName:
        SetCueName(show, i, m.Text(ValueOffset));
        RefreshGrids(ctx, nullptr, i + 1);
        break;
    case ParamDeleteCue:
        // The console deletes its own MIDI entry; this side only lets go of it.
        ReleaseCueMIDIEntry(ctx, i, false);
        DeleteCue(show, i);
        RefreshGrids(ctx, nullptr, 0);
        break;
    case ParamCueNumber:
        GetCue(show, i)->Timing.Number = v;
        RepaintGridColumn(ctx, 0);
        break;
    case ParamCueNotes:
        SetCueNotes(show, i, m.Text(ValueOffset));
        ctx.Views.CueChanged(i);
        ctx.Views.SetSessionModified(true);
        break;
    case ParamRequestCue:
    case ParamRequestCueAgain: ctx.Link.SendCueRequestAnswer(connection, i); break;
    case ParamRequestBaseCue: ctx.Link.SendCueRequestAnswer(connection, BaseOf(show, i)); break;
    case ParamRelativeCue:
        SetRelative(show, i, v != 0);
        RepaintGridColumn(ctx, 0);
        break;
    case ParamStepFollow: StepFollow(ctx, clockViews, i, v != 0); break;
    case ParamInputChannelScope:
        if (!SwitchInputChannel(show, i, v)) {
            LogIgnored(ctx, param, i, "no input channel " + std::to_string(v & 0x7FFF));
            break;
        }
        RefreshGrids(ctx, nullptr, i + 1);
        break;
    case ParamFireCue: CueFire(ctx, i, false); break;
    default: break;
    }
}

} // namespace

void ReceiveCueParameter(EditContext& ctx, ClockViews& clockViews, CueClock& /*clock*/, int connection,
                         const NetMessage& m)
{
    const int param = m.Param();
    const int i = m.PayloadLength() >= 2 ? m.U16(CueIndexOffset) : -1;
    if (m.Type() != TypeCueParameter || m.Code() != CueParameterCode) {
        LogIgnored(ctx, param, i, "not a cue parameter message");
        return;
    }
    // The colours are the editors' own business.
    if (param == ParamTextColour || param == ParamBackColour) return;
    if (!IsReceivedParameter(param)) {
        LogIgnored(ctx, param, i, "unknown parameter");
        return;
    }
    const int needed = IsTextParameter(param) ? TextPayload : ValuePayload;
    if (m.PayloadLength() < needed) {
        LogIgnored(ctx, param, i,
                   "payload of " + std::to_string(m.PayloadLength()) + " bytes, " + std::to_string(needed) + " needed");
        return;
    }
    const Show& show = ctx.TheShow;
    // A first cue may be inserted into an empty list.
    const bool firstCue = param == ParamInsertCue && i == 0 && show.Snapshots.Count() == 0;
    if (!InCueList(show, i) && !firstCue) {
        LogIgnored(ctx, param, i, "the list has " + std::to_string(show.Snapshots.Count()) + " cues");
        return;
    }
    Apply(ctx, clockViews, connection, m, param, i);
}

void ReceiveTimecode(EditContext& ctx, ClockViews& clockViews, CueClock& clock, int connection, const NetMessage& m)
{
    // Timecode arrives many times a second; what is ignored here is not logged.
    if (m.Type() != TypeTimecode || m.Id() != TimecodeMessageId || m.PayloadLength() < TimecodePayload) return;
    // Only a mirrored console drives the clock, and only the one that holds it:
    // the frame rate of a second console must not reset the first one's clock.
    if (!ctx.Link.Mirroring()) return;
    if (clock.TimecodeSource != LocalTimecodeSource && clock.TimecodeSource != connection) return;
    SetFrameRate(ctx, m.U8(FrameRateOffset));
    AdvanceTimecode(ctx, clockViews, clock, connection, static_cast<Timecode>(m.U32(TimecodeOffset)));
}

NetMessage CueRequestAnswer(int connection, int cue)
{
    NetMessage m = MakeMessage(TypeCueChannelData, 2);
    m.SetId(1);
    PutMessageU16(m, CueIndexOffset, static_cast<uint16_t>(cue));
    m.SetLink(static_cast<uint8_t>(connection));
    return m;
}

} // namespace k7
