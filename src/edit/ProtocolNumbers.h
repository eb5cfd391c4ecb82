// The numbers of the console protocol that say what a show-data message
// carries: the message codes, the cue parameters and the actions on MIDI
// entries and presets. They live here, in the lowest layer that sends them;
// the edit layer, the link and the windows use these names and write no such
// number of their own. (The message types and sub-codes of the link's own
// traffic are in link/NetMessage.h.)
#pragma once

namespace k7 {

// Message codes of `CueParameter` (type 2) and `ChannelMove` (type 1) messages.
enum MessageCode : int {
    CueParameterCode = 253,     // one parameter of one cue
    ChannelMoveCode = 2260,     // channels moved or exchanged in the console's layout
    PresetCodeBase = 3000,      // + library (0..6): a change of one preset library
    PresetCodeLast = 3006,      //
    AliasTextCode = 3000,       // the alias library (library 0): alias names
    MidiEntryCode = 3400,       // an entry of the MIDI list
    MidiChannelNameCode = 3402, // an entry of the MIDI channel names
};

// The id of the timecode message (type 11) that steps the cue clock.
constexpr int TimecodeMessageId = 128;

// Cue parameters (code 253).
enum CueParameterNumber : int {
    ParamInsertCue = 81,
    ParamMoveCue = 84,
    ParamCueName = 86,
    ParamDeleteCue = 89,
    ParamRelayFirst = 120, // relay 1 on or off; relays 1..32 are 120..151
    ParamRelayLast = 151,
    ParamCueNumber = 152,
    ParamTextColour = 154,
    ParamBackColour = 155,
    ParamLiveUpdate = 156,
    ParamCueNotes = 157,
    ParamFurtherOption1 = 158,
    ParamFurtherOption2 = 159,
    ParamRequestCue = 160,
    ParamRequestBaseCue = 161,
    ParamRelativeCue = 162,
    ParamRequestCueAgain = 165,
    ParamLocateToUsed = 167,
    ParamLocateTo = 168,
    ParamUseStepTime = 170,
    ParamStepDuration = 171,
    ParamPlayFromUsed = 173,
    ParamPlayFrom = 174,
    ParamPlayToUsed = 176,
    ParamPlayTo = 177,
    ParamCrossfade = 180,
    ParamStepFollow = 183,
    ParamLiveUpdateRelative = 185,
    ParamMidiLink = 243,
    ParamInputChannelScope = 247,
    ParamAllInputChannels = 248,
    ParamInvertInputScope = 249,
    ParamFireCue = 300,

    // Recall scope of parameter sections (see the table in CueParameters.cpp).
    ParamScopeSection10 = 163,
    ParamScopeSection1 = 211,
    ParamScopeSections4And7 = 212,
    ParamScopeSections5To8 = 213,
    ParamScopeSection2 = 214,
    ParamScopeSection3Group = 215,
    ParamScopeSection3Item2 = 216,
    ParamScopeSection3Item1 = 217,
    ParamScopeSection3Range = 218,
    ParamScopeSection9 = 220,
    ParamScopeSection11 = 221,
    ParamScopeSection12 = 222,
    ParamScopeSection13 = 223,
    ParamScopeSection16 = 224,

    // `CueFlags` bits (see the table in CueParameters.cpp).
    ParamFlag8000 = 164,
    ParamFlag0046 = 225,
    ParamFlag0018 = 226,
    ParamFlag0100 = 227,
    ParamFlag0200 = 228,
    ParamFlag4000 = 229,
    ParamFlag0080 = 240,
    ParamControlGroupScope = 241, // bits 0060: the cue recalls control groups
    ParamRelayScope = 244,        // bits 0800: the cue recalls relays
    ParamFlag1000 = 245,
    ParamFlag2000 = 253,
};

// The relay parameter of relay r (0-based).
constexpr int RelayParameter(int r) { return ParamRelayFirst + r; }

// Actions on an entry of the MIDI list (code 3400).
enum MIDIEntryAction : int {
    MidiInsert = 201,
    MidiReplace = 202,
    MidiRename = 203,
    MidiDelete = 205,
};

// Operations of a `ChannelMove` message (code 2260).
enum ChannelMoveOperation : int {
    MoveBlock = 240,
    ExchangeBlocks = 241,
};

// Actions on a preset (codes 3000..3006).
enum PresetAction : int {
    PresetAdd = 200,
    PresetReplace = 201,
    PresetDisplayName = 202,
    PresetDelete = 203,
    PresetAliasName = 208,
};

} // namespace k7
