/*
 * Applies cue parameters from local commands and from received messages in the same way, looking
 * most of them up in two tables. Scope parameters switch item ranges in one or more sections. Flag
 * parameters set or clear bits of the cue's Flags, and some also switch items of section 3. Relay
 * parameters set one bit of RelayOn, and four parameters set cue-store state. ApplyCueParameter
 * can echo the applied value to mirrored consoles, while the timing variant only redraws rows and
 * marks the session modified. The MIDI helpers redraw the cue's row and, while mirroring, send
 * entry and link messages.
 */
#include "edit/CueParameters.h"

#include <initializer_list>

#include "edit/CueEdits.h"
#include "show/Show.h"

namespace k7 {
namespace {

// An inclusive range: items First through Last are all switched.
struct ItemRange {
    int First;
    int Last;
};

// Recall-scope parameters: which items of which sections each switches.
struct ScopeSwitch {
    int Param;
    std::initializer_list<int> Sections;
    std::initializer_list<ItemRange> Items;
};

// For each parameter, every section listed gets the same item ranges. Lookup is linear, and the
// first entry with a matching Param wins.
const ScopeSwitch ScopeSwitches[] = {
    {ParamScopeSection10, {10}, {{1, 175}}},       {ParamScopeSection1, {1}, {{2, 4}, {7, 7}, {9, 175}}},
    {ParamScopeSections4And7, {4, 7}, {{1, 175}}}, {ParamScopeSections5To8, {6, 5, 8}, {{1, 175}}},
    {ParamScopeSection2, {2}, {{1, 175}}},         {ParamScopeSection3Group, {3}, {{6, 10}, {16, 16}}},
    {ParamScopeSection3Item2, {3}, {{2, 2}}},      {ParamScopeSection3Item1, {3}, {{1, 1}}},
    {ParamScopeSection3Range, {3}, {{17, 140}}},   {ParamScopeSection9, {9}, {{1, 175}}},
    {ParamScopeSection11, {11}, {{1, 175}}},       {ParamScopeSection12, {12}, {{1, 175}}},
    {ParamScopeSection13, {13}, {{1, 175}}},       {ParamScopeSection16, {16}, {{1, 1}, {5, 6}, {9, 9}}},
};

// Flag parameters: the CueFlags bits each sets or clears, and the items of
// section 3 that go with some of them.
struct FlagSwitch {
    int Param;
    uint16_t Bits;
    std::initializer_list<ItemRange> Section3Items;
};

// ParamMidiLink is tested before the tables in ApplyCueParameter, so its 0x0400 bit is never set
// from here. Its entry keeps IsAppliedCueParameter true.
const FlagSwitch FlagSwitches[] = {
    {ParamFlag8000, 0x8000, {}},
    {ParamFlag0046, 0x0046, {}},
    {ParamFlag0018, 0x0018, {{4, 4}, {11, 11}, {15, 15}}},
    {ParamFlag0100, 0x0100, {{13, 14}}},
    {ParamFlag0200, 0x0200, {}},
    {ParamFlag4000, 0x4000, {}},
    {ParamFlag0080, 0x0080, {}},
    {ParamControlGroupScope, 0x0060, {}},
    {ParamMidiLink, 0x0400, {}}, // handled on its own
    {ParamRelayScope, 0x0800, {}},
    {ParamFlag1000, 0x1000, {}},
    {ParamFlag2000, 0x2000, {}},
};

// Returns nullptr when the parameter is not a scope switch.
const ScopeSwitch* FindScopeSwitch(int param)
{
    for (const auto& s : ScopeSwitches)
        if (s.Param == param) return &s;
    return nullptr;
}

// Returns nullptr when the parameter is not a flag switch.
const FlagSwitch* FindFlagSwitch(int param)
{
    for (const auto& f : FlagSwitches)
        if (f.Param == param) return &f;
    return nullptr;
}

// An empty list changes nothing. Each range is walked from First to Last inclusive.
void SwitchItems(CueRecord& cue, int section, std::initializer_list<ItemRange> items, bool on)
{
    for (const ItemRange& r : items)
        for (int item = r.First; item <= r.Last; ++item) cue.SetScopeItem(section, item, on);
}

} // namespace

// The relay range is checked first, then the six listed parameters, then both tables.
bool IsAppliedCueParameter(int param)
{
    if (param >= ParamRelayFirst && param <= ParamRelayLast) return true;
    switch (param) {
    case ParamLiveUpdate:
    case ParamFurtherOption1:
    case ParamFurtherOption2:
    case ParamLiveUpdateRelative:
    case ParamAllInputChannels:
    case ParamInvertInputScope: return true;
    default: return FindScopeSwitch(param) != nullptr || FindFlagSwitch(param) != nullptr;
    }
}

bool IsCueStoreOption(int param)
{
    return param == ParamLiveUpdate || param == ParamFurtherOption1 || param == ParamFurtherOption2 ||
           param == ParamLiveUpdateRelative;
}

// Validates first and leaves the cue untouched on failure. Every branch but live update falls
// through to the single echo at the end.
bool ApplyCueParameter(EditContext& ctx, int param, int i, uint16_t w, bool echo)
{
    Show& show = ctx.TheShow;
    if (!IsAppliedCueParameter(param) || !InCueList(show, i)) return false;
    CueRecord& cue = *GetCue(show, i);
    const bool on = w != 0;
    // Sends the raw 16-bit w, not the boolean, so consoles get exactly the value applied.
    const auto sendEcho = [&] {
        if (echo && ctx.Link.Mirroring()) ctx.Link.SendCueValue(CueParameterCode, param, i, w);
    };

    if (param >= ParamRelayFirst && param <= ParamRelayLast) {
        // One bit per relay parameter, counted from ParamRelayFirst. For example, ParamRelayFirst
        // + 3 uses bit 0x8.
        const uint32_t bit = 1u << (param - ParamRelayFirst);
        cue.RelayOn = on ? (cue.RelayOn | bit) : (cue.RelayOn & ~bit);
    } else if (param == ParamLiveUpdate) {
        // Fires the cue locally (send false), so that live update applies to the cue being made
        // current. Only the parameter itself is echoed.
        if (i != show.Snapshots.CurrentCue) CueFire(ctx, i, false);
        show.Snapshots.LiveUpdate = on;
        sendEcho();
        ctx.Views.LiveUpdateChanged(on);
        return true;
    } else if (param == ParamFurtherOption1) {
        show.Snapshots.FurtherOption1 = on;
    } else if (param == ParamFurtherOption2) {
        show.Snapshots.FurtherOption2 = on;
    } else if (param == ParamLiveUpdateRelative) {
        show.Snapshots.LiveUpdateRelative = on;
    } else if (param == ParamAllInputChannels) {
        // All 256 input bits are written. With on, bits 0..159 are set and 160..255 are cleared;
        // with off, all are cleared.
        for (int bit = 0; bit < 256; ++bit) cue.SetInputBit(bit, on && bit < 160);
    } else if (param == ParamInvertInputScope) {
        cue.InvertInputScope = on ? 1 : 0;
    } else if (param == ParamMidiLink) {
        // The link follows the entry number; the flag follows the link.
        SetCueMidiLink(show, i, w);
        ctx.Views.RefreshMIDIGrids(nullptr, 0);
    } else if (const ScopeSwitch* s = FindScopeSwitch(param)) {
        for (int section : s->Sections) SwitchItems(cue, section, s->Items, on);
    } else if (const FlagSwitch* f = FindFlagSwitch(param)) {
        // The whole mask is set or cleared together. For example, ParamFlag0046 on sets bits
        // 0x0002, 0x0004 and 0x0040.
        cue.Flags = on ? static_cast<uint16_t>(cue.Flags | f->Bits) : static_cast<uint16_t>(cue.Flags & ~f->Bits);
        SwitchItems(cue, 3, f->Section3Items, on);
    }
    sendEcho();
    return true;
}

bool ApplyCueTimingParameter(EditContext& ctx, int param, int i, int32_t v)
{
    if (!InCueList(ctx.TheShow, i)) return false;
    CueRecord& cue = *GetCue(ctx.TheShow, i);
    CueTiming& t = cue.Timing;
    bool cueList = false; // the cue list shows it
    bool machine = false; // the machine control window shows it
    // Switches one MachineControl bit. The change is shown in both windows.
    const auto use = [&](uint8_t flag) {
        t.MachineControl = static_cast<uint8_t>(v != 0 ? (t.MachineControl | flag) : (t.MachineControl & ~flag));
        cueList = machine = true; // the points and the cue list's "play" and "locate" dots
    };
    // A time value is shown only in the machine control window.
    const auto time = [&](Timecode& field) {
        field = v;
        machine = true;
    };
    switch (param) {
    case ParamLocateToUsed: use(McLocateTo); break;
    case ParamPlayFromUsed: use(McPlayFrom); break;
    case ParamPlayToUsed: use(McPlayTo); break;
    case ParamLocateTo: time(t.LocateTo); break;
    case ParamPlayFrom: time(t.PlayFrom); break;
    case ParamPlayTo: time(t.PlayTo); break;
    case ParamUseStepTime:
        t.UseStepTime = v != 0 ? 1 : 0;
        cueList = true;
        break;
    case ParamStepDuration:
        t.StepDuration = v;
        cueList = true;
        break;
    case ParamCrossfade:
        cue.Crossfade = static_cast<uint16_t>(v);
        cueList = true;
        break;
    // An unknown parameter returns without redrawing anything or marking the session modified.
    default: return false;
    }
    // Grid rows are index + 1.
    if (machine) ctx.Views.RefreshEditorRow(EditorKind::MachineControl, i + 1);
    if (cueList) ctx.Views.RefreshEditorRow(EditorKind::CueList, i + 1);
    ctx.Views.SetSessionModified(true);
    return true;
}

// The row is redrawn even when not mirroring.
void MIDIEntryChanged(EditContext& ctx, int cue, int entryIndex, bool entryDeleted, bool keepLink)
{
    ctx.Views.RefreshEditorRow(EditorKind::CueList, cue + 1);
    if (!ctx.Link.Mirroring()) return;
    if (entryDeleted) {
        ctx.Link.SendMIDIEntry(MidiDelete, entryIndex);
        // Value 0 tells the console that the cue no longer links an entry.
        if (!keepLink) ctx.Link.SendCueValue(CueParameterCode, ParamMidiLink, cue, 0);
    } else {
        ctx.Link.SendMIDIEntry(MidiReplace, entryIndex);
    }
}

void MIDIEntryCreated(EditContext& ctx, int cue)
{
    ctx.Views.RefreshEditorRow(EditorKind::CueList, cue + 1);
    if (!ctx.Link.Mirroring() || !InCueList(ctx.TheShow, cue)) return;
    const CueRecord* c = GetCue(ctx.TheShow, cue);
    // A cue without an entry, or with one missing from the list, sends nothing.
    if (c->Midi == nullptr) return;
    const int entry = EntryIndex(ctx.TheShow, c->Midi);
    if (entry < 0) return;
    ctx.Link.SendMIDIEntry(MidiInsert, entry);
    // Links are 1-based, so the entry at index 4 is sent as link 5.
    ctx.Link.SendCueValue(CueParameterCode, ParamMidiLink, cue, entry + 1);
}

int ReleaseCueMIDIEntry(EditContext& ctx, int i, bool send)
{
    Show& show = ctx.TheShow;
    if (!InCueList(show, i)) return -1;
    const MIDIEntry* entry = GetCue(show, i)->Midi;
    const int index = entry ? EntryIndex(show, entry) : -1;
    if (index < 0) return -1;
    // If any other cue links the same entry object, the entry stays and -1 is returned.
    for (int j = 0; j < show.Snapshots.Count(); ++j)
        if (j != i && GetCue(show, j)->Midi == entry) return -1;
    // The returned index is the entry's position before it was deleted.
    DeleteEntry(show, index);
    if (send) {
        // keepLink false also sends the link reset for cue i.
        MIDIEntryChanged(ctx, i, index, true, false);
    } else {
        ctx.Views.RefreshEditorRow(EditorKind::CueList, i + 1);
    }
    // The MIDI grids are rebuilt after every delete, sent or not.
    ctx.Views.RefreshMIDIGrids(nullptr, 0);
    return index;
}

} // namespace k7
