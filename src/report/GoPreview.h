// What the GO of a cue would change on the console, worked out by firing the
// cue on a copy of the show (of its cue list only what the recall reads) with
// the same recall simulation the editor uses.
// The editor's GO preview and `k7rev recall` both report this. The show itself
// is left as it was.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "report/ParameterNames.h"
#include "show/Show.h"

namespace k7 {

struct PreviewValue {
    ParameterKey Key = 0;
    int Old = 0;
    int New = 0;
    std::string Parameter; // as the operator knows it: "fader", "mute", "parameter 4.3"
    std::string OldText;   // the values as the operator reads them: "on", "muted", "38"
    std::string NewText;
    bool operator==(const PreviewValue&) const = default;
};

// One channel field a recall changes (see RecallFields): its key for programs
// ("name", "attr16", "controlGroups", ...), its label for people ("control
// groups"), old and new as text ("CG1, CG3") and as raw values.
struct PreviewField {
    std::string Field;
    std::string Label;
    std::string Old;
    std::string New;
    ChannelField::Raw OldValue;
    ChannelField::Raw NewValue;
    bool operator==(const PreviewField&) const = default;
};

// Everything the GO changes on one channel.
struct PreviewChannel {
    ChannelId Id = 0;
    std::string Label;                // "Input 3 Mrs Pea" (the name before the GO)
    std::vector<PreviewValue> Values; // live values that change
    std::vector<PreviewField> Fields; // names and attributes
    bool operator==(const PreviewChannel&) const = default;
};

struct GoPreview {
    int Cue = -1;                         // -1: nothing to preview
    std::string Title;                    // "Cue 2.50 Overture"
    std::vector<PreviewChannel> Channels; // by ChannelId
    std::string Relays;                   // the relay states the GO sets; empty when relays are out of scope
    std::vector<std::string> Midi;        // the MIDI events the GO sends
    // Timing the recall starts, as label and text: "step follow", "Play From",
    // "Play To", "Locate To", "shown timecode", "transport".
    std::vector<std::pair<std::string, std::string>> Timing;
    bool operator==(const GoPreview&) const = default;
};

// The preview of firing cue `cue`; an index outside the cue list gives an empty
// preview (Cue -1).
GoPreview PreviewGo(const Show& show, int cue);
// The cue the next GO fires: the one after the current cue (the first when
// there is none, the last at the end of the list); -1 without cues.
int NextGoCue(const Show& show);

} // namespace k7
