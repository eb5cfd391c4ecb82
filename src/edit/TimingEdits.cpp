#include "edit/TimingEdits.h"

#include <algorithm>
#include <vector>

#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "show/Show.h"

namespace k7 {

const std::array<MachinePoint, 3> MachinePoints{{
    {McPlayFrom, ParamPlayFrom, ParamPlayFromUsed, K7_TEXT_NOOP("k7::Edits", "Invalid Play From timecode entered")},
    {McPlayTo, ParamPlayTo, ParamPlayToUsed, K7_TEXT_NOOP("k7::Edits", "Invalid Play To timecode entered")},
    {McLocateTo, ParamLocateTo, ParamLocateToUsed, K7_TEXT_NOOP("k7::Edits", "Invalid Locate To timecode entered")},
}};

const MachinePoint& MachinePointOfFlag(uint8_t flag)
{
    for (const MachinePoint& p : MachinePoints)
        if (p.Flag == flag) return p;
    return MachinePoints[0];
}

Timecode& MachinePointTime(CueTiming& timing, const MachinePoint& point)
{
    return point.Flag == McPlayFrom ? timing.PlayFrom : point.Flag == McPlayTo ? timing.PlayTo : timing.LocateTo;
}

Timecode MachinePointTime(const CueTiming& timing, const MachinePoint& point)
{
    return MachinePointTime(const_cast<CueTiming&>(timing), point);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view Space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(Space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(Space) - first + 1);
}

// A crossfade is below one minute: the seconds typed below 60 and the frames
// (hundredths in the decimal form) below one second. Fields are read from the
// right as the timecode reader does; a decimal text without "." is seconds.
bool CrossfadeFieldsFit(std::string_view typed, int framesPerSecond, bool decimal)
{
    std::vector<long long> numbers;
    bool inNumber = false;
    for (char c : typed) {
        if (IsDigit(c)) {
            if (!inNumber) numbers.push_back(0);
            inNumber = true;
            numbers.back() = std::min<long long>(numbers.back() * 10 + (c - '0'), 1000000);
        } else {
            inNumber = false;
        }
    }
    const bool endsInSeparator = !typed.empty() && !IsDigit(typed.back());
    if ((decimal && typed.find('.') == std::string_view::npos) || endsInSeparator) numbers.push_back(0);
    const size_t n = numbers.size();
    if (n >= 1 && numbers[n - 1] >= (decimal ? 100 : framesPerSecond)) return false;
    if (n >= 2 && numbers[n - 2] >= 60) return false;
    for (size_t k = 0; k + 2 < n; ++k)
        if (numbers[k] != 0) return false;
    return true;
}

// A typed time from its last two numbers on (the seconds and frames of a
// crossfade whose fields in front are zero).
std::string_view LastTwoFields(std::string_view typed)
{
    int starts = 0;
    for (size_t k = typed.size(); k > 0; --k)
        if (IsDigit(typed[k - 1]) && (k == 1 || !IsDigit(typed[k - 2])) && ++starts == 2) return typed.substr(k - 1);
    return typed;
}

// Applies a timing parameter as a console's message would, when it changes
// the cue; the consoles are told in any case.
void SetTiming(EditContext& ctx, int index, int param, int32_t value, bool changed)
{
    if (changed) ApplyCueTimingParameter(ctx, param, index, value);
    if (ctx.Link.Mirroring()) ctx.Link.SendCueValue(CueParameterCode, param, index, value);
}

} // namespace

Timecode ReadTypedTime(std::string_view text, const Show& show)
{
    const std::string_view typed = Trimmed(text);
    if (typed.empty()) return 0;
    if (std::none_of(typed.begin(), typed.end(), IsDigit)) return -1;
    return TextToTimecode(typed, show.FramesPerSecond, show.TimecodeDecimal);
}

Timecode ReadTypedCrossfade(std::string_view text, const Show& show)
{
    const std::string_view typed = Trimmed(text);
    // A crossfade is below a minute: any hours and minutes typed must be zero,
    // and the seconds and frames are read alone, however long the text is.
    if (!CrossfadeFieldsFit(typed, show.FramesPerSecond, show.TimecodeDecimal)) return -1;
    const Timecode value = ReadTypedTime(LastTwoFields(typed), show);
    if (value < 0 || value >= 60 * 4 * show.FramesPerSecond) return -1;
    return value;
}

void CueSetCrossfade(EditContext& ctx, int index, Timecode time)
{
    if (!InCueList(ctx.TheShow, index)) return;
    const auto frames = static_cast<uint16_t>(std::clamp<Timecode>(time / 4, 0, 0xFFFF));
    SetTiming(ctx, index, ParamCrossfade, frames, GetCue(ctx.TheShow, index)->Crossfade != frames);
}

void CueSetStepDuration(EditContext& ctx, int index, Timecode duration)
{
    if (!InCueList(ctx.TheShow, index)) return;
    SetTiming(ctx, index, ParamStepDuration, duration, GetCue(ctx.TheShow, index)->Timing.StepDuration != duration);
}

void CueSetStepTime(EditContext& ctx, int index, bool on)
{
    if (!InCueList(ctx.TheShow, index)) return;
    SetTiming(ctx, index, ParamUseStepTime, on ? 255 : 0, true);
}

void CueSetMachinePointUsed(EditContext& ctx, int index, const MachinePoint& point, bool on)
{
    if (!InCueList(ctx.TheShow, index)) return;
    SetTiming(ctx, index, point.FlagParam, on ? 255 : 0, true);
}

void CueSetMachinePoint(EditContext& ctx, int index, const MachinePoint& point, Timecode time, bool cleared)
{
    if (!InCueList(ctx.TheShow, index)) return;
    const CueTiming& timing = GetCue(ctx.TheShow, index)->Timing;
    const bool flagOn = (timing.MachineControl & point.Flag) != 0;
    const Timecode was = MachinePointTime(timing, point);
    bool wanted = cleared ? false : flagOn;
    if (was == 0 && time != 0) wanted = true;
    SetTiming(ctx, index, point.ValueParam, time, was != time);
    if (wanted != flagOn) CueSetMachinePointUsed(ctx, index, point, wanted);
}

} // namespace k7
