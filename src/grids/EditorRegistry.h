// The editor windows of K7RevIdariv: their window names (keys in the settings
// file), titles, View menu items and toolbar hints, in View menu order.
#pragma once
#include <array>
#include <string_view>

namespace k7 {

enum class EditorId {
    ChannelGrid,
    SetGrid,
    CueGrid,
    CueNotes,
    CGTitleGrid,
    RelayGrid,
    MIDIlistGrid,
    MIDIprogramGrid,
    MIDIChannelsGrid,
    MachineControlGrid,
    Tracking,
};
inline constexpr int EditorCount = 11;

struct EditorInfo {
    EditorId Id;
    std::string_view WindowName; // key in [Windows] and [ColWidths]
    std::string_view Title;
    std::string_view ViewItem; // View menu caption with its access key
    std::string_view ToolHint;
};

inline constexpr std::array<EditorInfo, EditorCount> Editors{{
    {EditorId::ChannelGrid, "ChannelGridForm", "Input Channels", "&Input Channels", "Input Channels"},
    {EditorId::SetGrid, "SetGridForm", "Sets", "&Sets", "Channel Sets"},
    {EditorId::CueGrid, "CueGridForm", "Cues", "&Cues", "Cues"},
    {EditorId::CueNotes, "CueNotesForm", "Cue Notes", "Cue &Notes", "Cue Notes"},
    {EditorId::CGTitleGrid, "CGTitleGridForm", "Control Groups", "Control &Groups", "Control Groups"},
    {EditorId::RelayGrid, "RelayGridForm", "Relays", "&Relays", "Relays"},
    {EditorId::MIDIlistGrid, "MIDIlistGridForm", "MIDI Controllers", "&MIDI Controllers", "MIDI Controllers"},
    {EditorId::MIDIprogramGrid, "MIDIprogramGridForm", "MIDI Program Changes", "MIDI &Program Changes",
     "MIDI Program Changes"},
    {EditorId::MIDIChannelsGrid, "MIDIChannelsGridForm", "MIDI Channels", "MI&DI Channel Names", "MIDI Channel Names"},
    {EditorId::MachineControlGrid, "MachineControlGridForm", "Machine Control (port T only)", "M&achine Control",
     "Machine Control"},
    {EditorId::Tracking, "TrackingForm", "Tracking", "&Tracking", "Tracking"},
}};

inline constexpr const EditorInfo& Editor(EditorId id) { return Editors[static_cast<size_t>(id)]; }

// Closing order of `LoadFile` and of shut-down.
inline constexpr std::array<EditorId, EditorCount> CloseOrder{
    EditorId::CGTitleGrid,     EditorId::CueGrid,
    EditorId::ChannelGrid,     EditorId::SetGrid,
    EditorId::RelayGrid,       EditorId::MIDIlistGrid,
    EditorId::CueNotes,        EditorId::MIDIChannelsGrid,
    EditorId::MIDIprogramGrid, EditorId::MachineControlGrid,
    EditorId::Tracking,
};
// Reopening order of `LoadFile`: the cue notes window comes last.
inline constexpr std::array<EditorId, EditorCount> ReopenOrder{
    EditorId::CueGrid,      EditorId::SetGrid,          EditorId::RelayGrid,       EditorId::CGTitleGrid,
    EditorId::MIDIlistGrid, EditorId::MIDIChannelsGrid, EditorId::MIDIprogramGrid, EditorId::MachineControlGrid,
    EditorId::ChannelGrid,  EditorId::Tracking,         EditorId::CueNotes,
};

} // namespace k7
