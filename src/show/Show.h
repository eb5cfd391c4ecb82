// One show: everything a session holds, plus the options and clocks the cue
// simulation reads. The application owns one; tests and the simulator make
// as many as they like.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include "show/CueChannels.h"
#include "show/Cues.h"
#include "show/Layout.h"
#include "show/MIDIList.h"
#include "show/Presets.h"
#include "show/Recall.h"
#include "show/SnapshotMaps.h"
#include "show/Timecode.h"

namespace k7 {

// How the show layer tells the rest of the program about things it cannot
// handle itself. Unset hooks are simply not called.
struct ShowHooks {
    std::function<void(const std::string&)> UserMessage; // ShowUserMessage
    std::function<void(ChannelId)> ChannelRenamed;       // a recall changed a channel's name
};

struct Show {
    Show(); // the start-up defaults of the show tables

    std::string SessionName;
    tConsole Console;      // empty until a session is loaded
    tSnapshotMaps CueMaps; // maps of the cues and the live snapshot (never changed here)
    tSnapshots Snapshots;
    tMIDIList MIDIList;
    tSnapshotMaps PresetMaps;
    std::array<tPresets, 5> Presets; // kinds 0, 1, 2, 5, 6 in this order
    ChannelSetTable ChannelSets;
    MIDIChannelNameTable MidiChannelNames;
    BankNameTable BankNames;
    uint8_t FramesPerSecond = 30;
    bool TimecodeDecimal = false;

    // Options from the settings.
    bool LiveUpdateFadersOption = false;
    std::bitset<65> FaderExclude; // parameter sections 1..64
    bool AutoScope = false;
    // Channels that leave their last control group are muted, and unmuted when
    // they join their first. On at start-up, not saved.
    bool AutoMuting = true;

    // State reported by the console link and the cue clock.
    uint16_t ConsoleFlags = 0;
    int32_t TickClock = 0;
    Timecode ShownTimecode = 0;
    int32_t TransportRate = 0;

    ShowHooks Hooks;

    void Message(const std::string& text) const
    {
        if (Hooks.UserMessage) Hooks.UserMessage(text);
    }
    // Takes the console layout and sets FramesPerSecond from its frame-rate code
    // (codes outside 1..6 keep the current rate).
    void SetConsole(tConsole console);
    // Fills the fader-exclusion set from settings values (1..64 kept, others dropped).
    void SetFaderExclude(std::span<const int32_t> sections);
};

} // namespace k7
