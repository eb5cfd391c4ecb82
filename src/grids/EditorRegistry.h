// The editor windows of K7RevIdariv: their window names (keys in the settings
// file), titles, View menu items and toolbar hints, in View menu order. The texts a person reads
// are marked for translation under the context "k7::Editors" and looked up where they are shown.
#pragma once
#include "util/UserText.h"
#include <array>
#include <string>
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
    {EditorId::ChannelGrid, "ChannelGridForm", K7_TEXT_NOOP("k7::Editors", "Input Channels"),
     K7_TEXT_NOOP("k7::Editors", "&Input Channels"), K7_TEXT_NOOP("k7::Editors", "Input Channels")},
    {EditorId::SetGrid, "SetGridForm", K7_TEXT_NOOP("k7::Editors", "Sets"), K7_TEXT_NOOP("k7::Editors", "&Sets"),
     K7_TEXT_NOOP("k7::Editors", "Channel Sets")},
    {EditorId::CueGrid, "CueGridForm", K7_TEXT_NOOP("k7::Editors", "Cues"), K7_TEXT_NOOP("k7::Editors", "&Cues"),
     K7_TEXT_NOOP("k7::Editors", "Cues")},
    {EditorId::CueNotes, "CueNotesForm", K7_TEXT_NOOP("k7::Editors", "Cue Notes"),
     K7_TEXT_NOOP("k7::Editors", "Cue &Notes"), K7_TEXT_NOOP("k7::Editors", "Cue Notes")},
    {EditorId::CGTitleGrid, "CGTitleGridForm", K7_TEXT_NOOP("k7::Editors", "Control Groups"),
     K7_TEXT_NOOP("k7::Editors", "Control &Groups"), K7_TEXT_NOOP("k7::Editors", "Control Groups")},
    {EditorId::RelayGrid, "RelayGridForm", K7_TEXT_NOOP("k7::Editors", "Relays"),
     K7_TEXT_NOOP("k7::Editors", "&Relays"), K7_TEXT_NOOP("k7::Editors", "Relays")},
    {EditorId::MIDIlistGrid, "MIDIlistGridForm", K7_TEXT_NOOP("k7::Editors", "MIDI Controllers"),
     K7_TEXT_NOOP("k7::Editors", "&MIDI Controllers"), K7_TEXT_NOOP("k7::Editors", "MIDI Controllers")},
    {EditorId::MIDIprogramGrid, "MIDIprogramGridForm", K7_TEXT_NOOP("k7::Editors", "MIDI Program Changes"),
     K7_TEXT_NOOP("k7::Editors", "MIDI &Program Changes"), K7_TEXT_NOOP("k7::Editors", "MIDI Program Changes")},
    {EditorId::MIDIChannelsGrid, "MIDIChannelsGridForm", K7_TEXT_NOOP("k7::Editors", "MIDI Channels"),
     K7_TEXT_NOOP("k7::Editors", "MI&DI Channel Names"), K7_TEXT_NOOP("k7::Editors", "MIDI Channel Names")},
    {EditorId::MachineControlGrid, "MachineControlGridForm",
     K7_TEXT_NOOP("k7::Editors", "Machine Control (port T only)"), K7_TEXT_NOOP("k7::Editors", "M&achine Control"),
     K7_TEXT_NOOP("k7::Editors", "Machine Control")},
    {EditorId::Tracking, "TrackingForm", K7_TEXT_NOOP("k7::Editors", "Tracking"),
     K7_TEXT_NOOP("k7::Editors", "&Tracking"), K7_TEXT_NOOP("k7::Editors", "Tracking")},
}};

inline constexpr const EditorInfo& Editor(EditorId id) { return Editors[static_cast<size_t>(id)]; }

// A title, View menu item or toolbar hint of the table, in the user's language.
inline std::string EditorText(std::string_view text) { return UserText("k7::Editors", text.data()); }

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
