// MIDI edit operations: the events a cue sends when it is recalled, the
// program changes among them, and the names and program-number bases of the
// 48 MIDI channels. Each operation changes the show, tells the views (the grid
// that made the edit refreshes itself) and, while mirroring, the consoles.
//
// Event encoding inside an entry: [port letter 'A'..'Z'] status data1 [data2];
// an event without letter belongs to port T. Only note off (0x8n), note on
// (0x9n), controller change (0xBn) and program change (0xCn) are shown and
// edited; other bytes are kept as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit/EditContext.h"

namespace k7 {

struct MIDIEntry;

// Kinds of event (the status byte's high nibble).
enum MIDIKind : uint8_t {
    MidiNoteOff = 0x80,
    MidiNoteOn = 0x90,
    MidiController = 0xB0,
    MidiProgramChange = 0xC0,
};

// Ports by number: A, B, T.
constexpr int MidiPortCount = 3;
constexpr uint8_t MidiPortLetters[MidiPortCount] = {'A', 'B', 'T'};

// One shown event of an entry.
struct MIDIEvent {
    int Offset = 0;     // its first byte: the port letter, or the status when it has none
    uint8_t Letter = 0; // 0 when the event has no letter (port T)
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0; // 0 for a program change

    uint8_t Kind() const { return Status & 0xF0; }
    int Channel() const { return (Status & 0x0F) + 1; } // 1..16
    bool IsProgramChange() const { return Kind() == MidiProgramChange; }
    // 'A', 'B', 'T', or another letter as stored; 'T' without one.
    uint8_t PortLetter() const { return Letter ? Letter : 'T'; }
    // 0 A, 1 B, 2 T (also without letter); -1 for other letters.
    int Port() const;
    int StatusOffset() const { return Offset + (Letter ? 1 : 0); }
    int Length() const { return (Letter ? 1 : 0) + (IsProgramChange() ? 2 : 3); }
};

// The events of the four kinds in an entry's data, in order. Bytes that start
// no such event are skipped; an event cut short by the end of the data is not
// shown.
std::vector<MIDIEvent> MidiEvents(std::span<const uint8_t> data);
// The event starting at `offset`, or none.
std::optional<MIDIEvent> MidiEventAt(std::span<const uint8_t> data, int offset);

// "Note off", "Note on", "Controller Change", "Program Change"; empty otherwise.
std::string MidiCommandText(uint8_t status);
// The kind a typed command names ("n on", "note on", "n off", "note off", "cc",
// "controller...", "pc", "program...", any letter case), or none.
std::optional<uint8_t> MidiKindFromText(std::string_view text);

// What is wrong with the bytes of one event, in words for the user; empty when
// they are a valid event (optional letter, a status of one of the four kinds,
// and every data byte it needs, each below 128).
std::string MidiEventProblem(std::span<const uint8_t> event);

// Program-number base (0 or 1) and 1-based `MidiChannelNames` entry of a port
// (0..2) and channel (1..16).
int MidiChannelEntry(int port, int channel);
int ProgramBase(const Show& show, int port, int channel);

// Fields of an event that the editors set one at a time.
enum class MIDIField {
    Port,
    Channel,
    Command,
    Data1,
    Data2
};

// The value a field has (port 0..2, channel 1..16, kind, data byte).
int MidiFieldValue(const MIDIEvent& event, MIDIField field);
// The value one step up or down from the event's (port A->B->T->A, channel
// 16->1, command note off->note on->controller->program->note off, data 127->0).
int MidiSteppedValue(const MIDIEvent& event, MIDIField field, bool up);
// What is wrong with `value` for the field (data bytes as stored, not shown
// with a base): empty when it may be stored.
std::string MidiFieldProblem(MIDIField field, int value);

// Inserts an event (letter, status, zero data) into cue's entry at byte
// `offset` (-1: at the end); a cue without entry gets a new one. Returns the
// new event's offset, or -1 when nothing was inserted.
int MIDIEventInsert(EditContext& ctx, GridHandle grid, int cue, int offset, uint8_t letter, uint8_t status);

// Deletes the event at `offset` of cue's entry (with the stray bytes behind
// it); the entry goes when nothing is left.
void MIDIEventDelete(EditContext& ctx, GridHandle grid, int cue, int offset);

// Sets one field of the event at `offset` of cue's entry. Changing the command
// to or from a program change replaces the event by a new one of the same port
// and channel with zero data; setting port A or B on an event without letter
// gives it one. Returns false and changes nothing when the value cannot be
// stored (see MidiFieldProblem) or there is no such event.
bool MIDIEventSet(EditContext& ctx, GridHandle grid, int cue, int offset, MIDIField field, int value);

// The offset of cue's program change for a port (0..2) and channel (1..16):
// the last one in the data; -1 when there is none.
int ProgramChangeOffset(const Show& show, int cue, int port, int channel);

// Sets cue's program change for a port and channel to `program` (0..127, as
// stored), adding one as the entry's first event when there is none; a
// program of none deletes it.
void MIDIProgramSet(EditContext& ctx, GridHandle grid, int cue, int port, int channel, std::optional<int> program);

// Renames MIDI channel `entry` (1..48); the name is cut to 15 characters.
void MIDIChannelRename(EditContext& ctx, int entry, std::string_view name);
// Sets the program-number base of MIDI channel `entry`: 1 when `base` is 1, else 0.
void MIDIChannelSetBase(EditContext& ctx, int entry, int base);

} // namespace k7
