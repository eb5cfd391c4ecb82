/*
 * Reads and edits the MIDI events stored in a cue's MIDI entry, and the show's MIDI channel name
 * table. An entry's data is a run of events, each with an optional port letter, a status byte and
 * one or two data bytes. MidiEvents splits that run, and the edit functions find an event by the
 * offset of its first byte. Each edit changes the show, refreshes the MIDI grids, marks the
 * session modified and, while mirroring, sends the changed entry or name to the consoles. A new
 * entry goes through MIDIEntryCreated and a deletion through MIDIEntryChanged. Validation helpers
 * return the text of a problem, which is empty when there is none.
 */
#include "edit/MIDIEdits.h"

#include <algorithm>
#include <cctype>

#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {
namespace {

bool IsLetter(uint8_t b) { return b >= 'A' && b <= 'Z'; }
bool IsShownKind(uint8_t status)
{
    // Only the high nibble counts; the low nibble is the channel.
    const uint8_t kind = status & 0xF0;
    return kind == MidiNoteOff || kind == MidiNoteOn || kind == MidiController || kind == MidiProgramChange;
}
int DataCount(uint8_t status) { return (status & 0xF0) == MidiProgramChange ? 1 : 2; }

MIDIEntry* EntryOf(Show& show, int cue)
{
    const CueRecord* c = InCueList(show, cue) ? GetCue(show, cue) : nullptr;
    return c ? c->Midi : nullptr;
}

// The grid lists and the modified flag after a change of cue's MIDI data.
void MidiChanged(EditContext& ctx, GridHandle grid, int cue)
{
    // The grids are given cue + 1, not the index itself.
    ctx.Views.RefreshMIDIGrids(grid, cue + 1);
    ctx.Views.SetSessionModified(true);
}

void SendEntry(EditContext& ctx, int entryIndex)
{
    // A negative index, or not mirroring, sends nothing.
    if (entryIndex >= 0 && ctx.Link.Mirroring()) ctx.Link.SendMIDIEntry(MidiReplace, entryIndex);
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

int MIDIEvent::Port() const
{
    switch (PortLetter()) {
    case 'A': return 0;
    case 'B': return 1;
    case 'T': return 2;
    default: return -1;
    }
}

std::vector<MIDIEvent> MidiEvents(std::span<const uint8_t> data)
{
    std::vector<MIDIEvent> events;
    size_t k = 0;
    while (k < data.size()) {
        // An uppercase byte is taken as a port letter only if a shown status follows it. Any byte
        // that starts no event is skipped one at a time. For example, 'A' 0x90 60 100 0xC0 5 gives
        // a note-on at offset 0 and a program change at offset 4.
        const bool letter = IsLetter(data[k]);
        const size_t s = k + (letter ? 1 : 0);
        if (s >= data.size() || !IsShownKind(data[s])) {
            ++k;
            continue;
        }
        const size_t end = s + 1 + static_cast<size_t>(DataCount(data[s]));
        // An event cut short by the end of the data ends the scan; it is not listed.
        if (end > data.size()) break;
        MIDIEvent e;
        // Offset is where the event starts, which is its letter if it has one. Edits find events
        // by this position.
        e.Offset = static_cast<int>(k);
        e.Letter = letter ? data[k] : 0;
        e.Status = data[s];
        e.Data1 = data[s + 1];
        e.Data2 = e.IsProgramChange() ? 0 : data[s + 2];
        events.push_back(e);
        k = end;
    }
    return events;
}

std::optional<MIDIEvent> MidiEventAt(std::span<const uint8_t> data, int offset)
{
    // Every call scans the whole data again. Only an offset where an event starts matches; an
    // offset inside an event gives nothing.
    for (const MIDIEvent& e : MidiEvents(data))
        if (e.Offset == offset) return e;
    return std::nullopt;
}

std::string MidiCommandText(uint8_t status)
{
    switch (status & 0xF0) {
    case MidiNoteOff: return UserText("k7::Edits", "Note off");
    case MidiNoteOn: return UserText("k7::Edits", "Note on");
    case MidiController: return UserText("k7::Edits", "Controller Change");
    case MidiProgramChange: return UserText("k7::Edits", "Program Change");
    default: return {};
    }
}

std::optional<uint8_t> MidiKindFromText(std::string_view text)
{
    const std::string t = Lower(text);
    // Matched after lowering the case, so "Note On", "CC" and "Controller 7" are all accepted. The
    // translated names are tried last.
    if (t == "n on" || t == "note on") return MidiNoteOn;
    if (t == "n off" || t == "note off") return MidiNoteOff;
    if (t == "cc" || t.starts_with("controller")) return MidiController;
    if (t == "pc" || t.starts_with("program")) return MidiProgramChange;
    // The names as the user's language gives them.
    for (uint8_t kind : {MidiNoteOff, MidiNoteOn, MidiController, MidiProgramChange})
        if (t == Lower(MidiCommandText(kind))) return kind;
    return std::nullopt;
}

namespace {

std::string DataValueProblem(int value)
{
    return FillArguments(UserText("k7::Edits", "%1 is not a valid MIDI data value: MIDI data runs from 0 to 127"),
                         {std::to_string(value)});
}

} // namespace

std::string MidiEventProblem(std::span<const uint8_t> event)
{
    const size_t s = !event.empty() && IsLetter(event[0]) ? 1 : 0;
    // Checks run in order: status, then kind, then byte count, then data range. Only the first
    // problem is reported: {0xC0, 5, 6} gives "more bytes than Program Change takes".
    if (s >= event.size()) return UserText("k7::Edits", "The MIDI event has no status byte");
    const uint8_t status = event[s];
    if (!IsShownKind(status))
        return UserText("k7::Edits", "The MIDI event is not a note, controller or program change");
    const size_t needed = static_cast<size_t>(DataCount(status));
    if (event.size() - s - 1 < needed)
        return FillArguments(needed == 1 ? UserText("k7::Edits", "%1 needs one data byte")
                                         : UserText("k7::Edits", "%1 needs two data bytes"),
                             {MidiCommandText(status)});
    if (event.size() - s - 1 > needed)
        return FillArguments(UserText("k7::Edits", "The MIDI event has more bytes than %1 takes"),
                             {MidiCommandText(status)});
    for (size_t k = s + 1; k < event.size(); ++k)
        if (event[k] >= 0x80) return DataValueProblem(event[k]);
    return {};
}

// Port 1, channel 1 gives entry 17, the table's B1 in MidiChannelText.
int MidiChannelEntry(int port, int channel) { return port * 16 + channel; }

int ProgramBase(const Show& show, int port, int channel)
{
    // Any nonzero base in the table counts as 1.
    return show.MidiChannelNames.ProgramBase(MidiChannelEntry(port, channel)) != 0 ? 1 : 0;
}

int MidiFieldValue(const MIDIEvent& event, MIDIField field)
{
    switch (field) {
    // An event without a letter reports port 2, which is T, the port MIDIEventInsert writes when
    // none is given.
    case MIDIField::Port: return event.Port() < 0 ? 2 : event.Port();
    case MIDIField::Channel: return event.Channel();
    case MIDIField::Command: return event.Kind();
    case MIDIField::Data1: return event.Data1;
    case MIDIField::Data2: return event.Data2;
    }
    return 0;
}

int MidiSteppedValue(const MIDIEvent& event, MIDIField field, bool up)
{
    const int v = MidiFieldValue(event, field);
    switch (field) {
    // Every field wraps: channel 16 up gives 1, and 1 down gives (1+14) % 16 + 1 = 16. Data 127 up
    // gives 0. Port steps through 0, 1 and 2.
    case MIDIField::Port: return up ? (v + 1) % 3 : (v + 2) % 3;
    case MIDIField::Channel: return up ? v % 16 + 1 : (v + 14) % 16 + 1;
    case MIDIField::Command: {
        static constexpr uint8_t Order[] = {MidiNoteOff, MidiNoteOn, MidiController, MidiProgramChange};
        const auto at = std::find(std::begin(Order), std::end(Order), v) - std::begin(Order);
        // Stepping down adds 3 modulo 4, so Note on goes back to Note off.
        return Order[(at + (up ? 1 : 3)) % 4];
    }
    case MIDIField::Data1:
    case MIDIField::Data2: return up ? (v + 1) % 128 : (v + 127) % 128;
    }
    return v;
}

std::string MidiFieldProblem(MIDIField field, int value)
{
    switch (field) {
    case MIDIField::Port:
        return value >= 0 && value < MidiPortCount ? "" : UserText("k7::Edits", "A MIDI port is A, B or T");
    case MIDIField::Channel:
        return value >= 1 && value <= 16
                   ? ""
                   : FillArguments(UserText("k7::Edits", "%1 is not a MIDI channel: channels run from 1 to 16"),
                                   {std::to_string(value)});
    case MIDIField::Command:
        // The command must be a bare kind with the channel nibble zero: 0xB0 passes, 0xB3 does
        // not.
        return IsShownKind(static_cast<uint8_t>(value)) && (value & 0x0F) == 0 && value <= 0xFF
                   ? ""
                   : UserText("k7::Edits", "The MIDI command is not a note, controller or program change");
    case MIDIField::Data1:
    case MIDIField::Data2: return value >= 0 && value <= 127 ? "" : DataValueProblem(value);
    }
    return {};
}

int MIDIEventInsert(EditContext& ctx, GridHandle grid, int cue, int offset, uint8_t letter, uint8_t status)
{
    Show& show = ctx.TheShow;
    if (!InCueList(show, cue) || !IsShownKind(status) || (letter != 0 && !IsLetter(letter))) return -1;
    // No letter means port T.
    if (letter == 0) letter = 'T';
    MIDIEntry* entry = EntryOf(show, cue);
    int at = 0;
    if (entry) {
        const int size = static_cast<int>(entry->Data.size());
        // An offset outside the data appends at the end. The return value is where the event went,
        // 0 for a new entry, or -1 on failure.
        at = offset < 0 || offset > size ? size : offset;
        InsertEvent(show, EntryIndex(show, entry), at, status, letter);
        MidiChanged(ctx, grid, cue);
        // The new event goes to the consoles at once, so that they never run
        // with an entry that differs from the one shown here.
        SendEntry(ctx, EntryIndex(show, entry));
    } else {
        // A cue without an entry gets a new one that holds this event; MIDIEntryCreated takes over
        // the console side.
        if (NewEntry(show, cue, letter, status) < 0) return -1;
        MidiChanged(ctx, grid, cue);
        MIDIEntryCreated(ctx, cue);
    }
    return at;
}

void MIDIEventDelete(EditContext& ctx, GridHandle grid, int cue, int offset)
{
    Show& show = ctx.TheShow;
    const MIDIEntry* entry = EntryOf(show, cue);
    if (!entry || offset < 0 || static_cast<size_t>(offset) >= entry->Data.size()) return;
    // The index is taken before deleting. Deleting the last event can take the entry away, which
    // `gone` then reports to MIDIEntryChanged.
    const int index = EntryIndex(show, entry);
    DeleteEvent(show, index, offset);
    const bool gone = GetCue(show, cue)->Midi == nullptr;
    MidiChanged(ctx, grid, cue);
    MIDIEntryChanged(ctx, cue, index, gone, false);
}

bool MIDIEventSet(EditContext& ctx, GridHandle grid, int cue, int offset, MIDIField field, int value)
{
    Show& show = ctx.TheShow;
    MIDIEntry* entry = EntryOf(show, cue);
    // The value is checked before the event is looked up. A value out of range, an offset that
    // starts no event, or Data2 on a program change changes nothing and returns false.
    if (!entry || !MidiFieldProblem(field, value).empty()) return false;
    const std::optional<MIDIEvent> found = MidiEventAt(entry->Data, offset);
    if (!found) return false;
    const MIDIEvent e = *found;
    const int index = EntryIndex(show, entry);
    Bytes& data = entry->Data;
    const auto statusAt = static_cast<size_t>(e.StatusOffset());
    switch (field) {
    case MIDIField::Port: {
        const uint8_t letter = MidiPortLetters[value];
        // A lettered event has its letter overwritten. An event without a letter already counts as
        // T, so it gets a letter only for A or B, which shifts the rest of the data by one byte.
        if (e.Letter) {
            data[static_cast<size_t>(e.Offset)] = letter;
        } else if (letter != 'T') {
            // The first byte is the status: the letter goes in front of it.
            data.insert(data.begin() + e.Offset, letter);
        }
        break;
    }
    // Keeps the kind and puts the 1-based channel into the low nibble: channel 5 of a note-on
    // gives 0x94.
    case MIDIField::Channel: data[statusAt] = static_cast<uint8_t>(e.Kind() | (value - 1)); break;
    case MIDIField::Command: {
        const auto status = static_cast<uint8_t>(value | (e.Status & 0x0F));
        // Moving between program change and the other kinds changes the number of data bytes. Only
        // same-length changes are written in place.
        if ((value == MidiProgramChange) == e.IsProgramChange()) {
            data[statusAt] = status;
            break;
        }
        // The event changes length: a new one of the same port and channel takes its place.
        InsertEvent(show, index, e.Offset, status, e.PortLetter());
        // The replacement is inserted at the old event's place, so the old event now starts after
        // it. `length` is the replacement's size with letter and status: 3 for a program change, 4
        // otherwise.
        const int length = (value == MidiProgramChange) ? 3 : 4;
        DeleteEvent(show, index, e.Offset + length);
        break;
    }
    case MIDIField::Data1: data[statusAt + 1] = static_cast<uint8_t>(value); break;
    case MIDIField::Data2:
        if (e.IsProgramChange()) return false;
        data[statusAt + 2] = static_cast<uint8_t>(value);
        break;
    }
    // The header's count follows the data length, capped at 0xFFFF.
    entry->Header.ValueCount = static_cast<uint16_t>(std::min<size_t>(data.size(), 0xFFFF));
    MidiChanged(ctx, grid, cue);
    SendEntry(ctx, index);
    return true;
}

int ProgramChangeOffset(const Show& show, int cue, int port, int channel)
{
    const CueRecord* c = InCueList(show, cue) ? GetCue(show, cue) : nullptr;
    if (!c || !c->Midi) return -1;
    int offset = -1;
    for (const MIDIEvent& e : MidiEvents(c->Midi->Data))
        if (e.IsProgramChange() && e.Port() == port && e.Channel() == channel) offset = e.Offset;
    return offset;
}

void MIDIProgramSet(EditContext& ctx, GridHandle grid, int cue, int port, int channel, std::optional<int> program)
{
    Show& show = ctx.TheShow;
    if (!InCueList(show, cue) || port < 0 || port >= MidiPortCount || channel < 1 || channel > 16) return;
    if (program && (*program < 0 || *program > 127)) return;
    const int offset = ProgramChangeOffset(show, cue, port, channel);
    // No program means removing the program change, if there is one.
    if (!program) {
        if (offset >= 0) MIDIEventDelete(ctx, grid, cue, offset);
        return;
    }
    MIDIEntry* entry = EntryOf(show, cue);
    if (offset >= 0) {
        const MIDIEvent e = *MidiEventAt(entry->Data, offset);
        // An unchanged program is not refreshed or sent.
        if (e.Data1 == *program) return;
        entry->Data[static_cast<size_t>(e.StatusOffset() + 1)] = static_cast<uint8_t>(*program);
        MidiChanged(ctx, grid, cue);
        SendEntry(ctx, EntryIndex(show, entry));
        return;
    }
    const auto status = static_cast<uint8_t>(MidiProgramChange | (channel - 1));
    const uint8_t letter = MidiPortLetters[port];
    if (entry) {
        // A new program change becomes the entry's first event.
        InsertEvent(show, EntryIndex(show, entry), 0, status, letter);
        // Byte 0 holds the letter and byte 1 the status, so byte 2 is the program.
        entry->Data[2] = static_cast<uint8_t>(*program);
        MidiChanged(ctx, grid, cue);
        SendEntry(ctx, EntryIndex(show, entry));
    } else {
        const int index = NewEntry(show, cue, letter, status);
        if (index < 0) return;
        GetEntry(show, index)->Data[2] = static_cast<uint8_t>(*program);
        MidiChanged(ctx, grid, cue);
        MIDIEntryCreated(ctx, cue);
    }
}

void MIDIChannelRename(EditContext& ctx, int entry, std::string_view name)
{
    if (entry < 1 || entry > MIDIChannelNameTable::Count) return;
    // Names are cut to 15 characters; entries run from 1 to the table's Count.
    ctx.TheShow.MidiChannelNames.SetName(entry, name.substr(0, 15));
    ctx.Views.RefreshMIDIGrids(nullptr, 0);
    ctx.Views.SetSessionModified(true);
    if (ctx.Link.Mirroring()) ctx.Link.SendMIDIChannelName(entry);
}

void MIDIChannelSetBase(EditContext& ctx, int entry, int base)
{
    if (entry < 1 || entry > MIDIChannelNameTable::Count) return;
    // Any base other than 1 is stored as 0.
    ctx.TheShow.MidiChannelNames.SetProgramBase(entry, base == 1 ? 1 : 0);
    ctx.Views.RefreshMIDIGrids(nullptr, 0);
    ctx.Views.SetSessionModified(true);
    if (ctx.Link.Mirroring()) ctx.Link.SendMIDIChannelName(entry);
}

} // namespace k7
