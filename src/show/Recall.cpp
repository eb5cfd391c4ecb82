#include "show/Recall.h"

#include "show/Show.h"

namespace k7 {

void RefreshBaseCopy(Show& show)
{
    tSnapshots& s = show.Snapshots;
    const int current = s.CurrentCue;
    const CueRecord* cue = current >= 0 ? GetCue(show, current) : nullptr;
    if (!cue) return;
    if (cue->Relative() && s.BaseCue && s.BaseCue == GetCue(show, BaseCueIndex(show, current))) return;
    s.BaseCopy.reset();
    s.BaseCue = nullptr;
    const CueRecord* next = GetCue(show, current + 1);
    if (cue->Relative())
        s.BaseCue = GetCue(show, BaseCueIndex(show, current));
    else if (next && next->Relative())
        s.BaseCue = cue;
    if (s.BaseCue) {
        s.BaseCopy = std::make_unique<CueRecord>();
        s.BaseCopy->Header = s.BaseCue->Header;
        s.BaseCopy->Values = s.BaseCue->Values;
    }
}

uint16_t RecallCue(Show&, int) { return 0; }
void ApplyLiveValue(Show&, ParameterKey, int) {}
void ApplyChannelAttribute(Show&, ParameterKey, int, bool) {}
void SetRelative(Show&, int, bool) {}

} // namespace k7
