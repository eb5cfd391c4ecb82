/*
 * Keeps a show's MIDI entries, each a byte string of events, and the links from cues to them. A
 * cue points at its entry through Midi and mirrors that link in CueFlagMidi, which Link keeps in
 * step. An entry finds its cue by scanning the cues for that pointer. Saving uses 1-based entry
 * numbers (MidiEntryNumber) and loading turns them back into pointers (LinkMidiEntries), so the
 * order of the list is part of the stored state. Every edit of Data ends with SyncCount so the
 * header's ValueCount matches.
 */
#include "show/MIDIList.h"

#include <algorithm>
#include <utility>

#include "show/Show.h"

namespace k7 {

namespace {

bool IsPortLetter(uint8_t b) { return b >= 'A' && b <= 'Z'; }

// Statuses 0x80-0x9F and 0xB0-0xCF count as the start of a new event when DeleteEvent looks for
// where the deleted event's bytes end.
bool StartsEventStatus(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xB0 && b <= 0xCF); }

// Event size for a new event with this status: 3 bytes in all for a program
// change, 4 otherwise (port letter included).
size_t NewEventSize(uint8_t status) { return (status >= 0xC0 && status <= 0xCF) ? 3 : 4; }

// ValueCount is 16 bits, so a Data longer than 0xFFFF bytes records 0xFFFF.
void SyncCount(MIDIEntry& e) { e.Header.ValueCount = static_cast<uint16_t>(std::min<size_t>(e.Data.size(), 0xFFFF)); }

void Link(CueRecord& cue, MIDIEntry* entry)
{
    cue.Midi = entry;
    if (entry)
        cue.Flags |= CueFlagMidi;
    else
        cue.Flags &= static_cast<uint16_t>(~CueFlagMidi);
}

} // namespace

int MidiEventLength(std::span<const uint8_t> event)
{
    if (event.empty()) return 0;
    // An optional leading port letter A-Z shifts the status by one byte; a span holding only a
    // port letter reports its own length.
    const size_t p = IsPortLetter(event[0]) ? 1 : 0;
    if (p >= event.size()) return static_cast<int>(event.size());
    const uint8_t s = event[p];
    size_t length;
    // Statuses in 0x80-0x9F and 0xB0-0xBF take two data bytes, so 'A' 0x90 0x3C 0x64 is 4 bytes
    // long.
    if ((s >= 0x80 && s <= 0x9F) || (s >= 0xB0 && s <= 0xBF))
        length = p + 3;
    else if (s >= 0xC0 && s <= 0xCF)
        length = p + 2;
    else if (s == 0xF0) {
        // A system exclusive event runs through the first byte with the top bit set, and that byte
        // is counted: F0 7E 01 F7 gives 1 + 3 = 4. Without such a byte it runs to the end of the
        // span.
        size_t count = 0;
        for (size_t k = p + 1; k < event.size(); ++k) {
            ++count;
            if (event[k] >= 0x80) break;
        }
        length = p + 1 + count;
    } else if (s >= 0xF1 && s <= 0xF3)
        length = p + 2;
    else
        length = p + 1;
    // A truncated event reports only the bytes present, so callers never step past the span.
    return static_cast<int>(std::min(length, event.size()));
}

const MIDIEntry* GetEntry(const Show& show, int i)
{
    if (i < 0 || i >= show.MIDIList.Count()) return nullptr;
    return show.MIDIList.Entries[static_cast<size_t>(i)].get();
}

// The non-const overload reuses the bounds check of the const one.
MIDIEntry* GetEntry(Show& show, int i) { return const_cast<MIDIEntry*>(GetEntry(std::as_const(show), i)); }

int EntryIndex(const Show& show, const MIDIEntry* entry)
{
    if (!entry) return -1;
    const auto& list = show.MIDIList.Entries;
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k].get() == entry) return static_cast<int>(k);
    return -1;
}

int EntryCueIndex(const Show& show, int i)
{
    const MIDIEntry* e = GetEntry(show, i);
    if (!e) return -1;
    const auto& cues = show.Snapshots.Cues;
    for (size_t k = 0; k < cues.size(); ++k)
        if (cues[k]->Midi == e) return static_cast<int>(k);
    return -1;
}

uint32_t MidiEntryNumber(const Show& show, const CueRecord& cue)
{
    // EntryIndex gives -1 for a cue without a link or with an entry not in the list, which becomes
    // 0.
    return static_cast<uint32_t>(EntryIndex(show, cue.Midi) + 1);
}

void LinkMidiEntries(Show& show)
{
    for (auto& cue : show.Snapshots.Cues) {
        const uint32_t n = cue->StoredMidiNumber;
        // Stored numbers are 1-based; 0 or a number past the list leaves the cue unlinked. Only
        // Midi is set here, and CueFlagMidi keeps whatever was loaded.
        cue->Midi = (n >= 1 && n <= static_cast<uint32_t>(show.MIDIList.Count())) ? show.MIDIList.Entries[n - 1].get()
                                                                                  : nullptr;
    }
}

void SetCueMidiLink(Show& show, int cue, int entryNumber)
{
    CueRecord* c = cue >= 0 ? GetCue(show, cue) : nullptr;
    if (!c) return;
    // Entry number 0 maps to index -1, which GetEntry rejects, so both the link and the flag are
    // cleared.
    Link(*c, GetEntry(show, entryNumber - 1));
}

int NewEntry(Show& show, int cue, uint8_t portLetter, uint8_t status)
{
    CueRecord* c = cue >= 0 ? GetCue(show, cue) : nullptr;
    if (!c) return -1;
    auto& list = show.MIDIList.Entries;
    int at = 0;
    // The new entry goes before the first entry that has no linking cue or whose cue's number is
    // not below this cue's. With entries owned by cues numbered 1, 3 and 5, a cue numbered 4 gets
    // index 2.
    for (; at < show.MIDIList.Count(); ++at) {
        const int owner = EntryCueIndex(show, at);
        if (owner < 0 || GetCue(show, owner)->Timing.Number >= c->Timing.Number) break;
    }
    auto entry = std::make_unique<MIDIEntry>();
    entry->Name = c->Name;
    entry->Header.Kind = KindMidiEntry;
    // Port letter and status, then padded with zero data bytes up to NewEventSize.
    entry->Data = {portLetter, status};
    entry->Data.resize(NewEventSize(status), 0);
    SyncCount(*entry);
    // Linking replaces any entry the cue had before; that entry stays in the list without this
    // cue.
    Link(*c, entry.get());
    list.insert(list.begin() + at, std::move(entry));
    return at;
}

void InsertEvent(Show& show, int i, int offset, uint8_t status, uint8_t portLetter)
{
    MIDIEntry* e = GetEntry(show, i);
    // The offset may equal Data.size(), which appends at the end. It is a byte offset and is not
    // checked to fall on an event boundary.
    if (!e || offset < 0 || static_cast<size_t>(offset) > e->Data.size()) return;
    Bytes event{portLetter, status};
    event.resize(NewEventSize(status), 0);
    e->Data.insert(e->Data.begin() + offset, event.begin(), event.end());
    SyncCount(*e);
}

void DeleteEvent(Show& show, int i, int offset)
{
    MIDIEntry* e = GetEntry(show, i);
    if (!e || offset < 0 || static_cast<size_t>(offset) >= e->Data.size()) return;
    const std::span<const uint8_t> data(e->Data);
    // The max with 1 makes sure at least one byte goes even when the length reads as 0.
    size_t end = static_cast<size_t>(offset) +
                 static_cast<size_t>(std::max(1, MidiEventLength(data.subspan(static_cast<size_t>(offset)))));
    // Stray bytes up to the next event go with it.
    while (end < data.size()) {
        // Stops at a status byte or at a port letter followed by one. In 'A' 90 3C 64 05 'A' B0 07
        // 7F, deleting at 0 removes the first four bytes and the stray 05.
        if (StartsEventStatus(data[end])) break;
        if (IsPortLetter(data[end]) && end + 1 < data.size() && StartsEventStatus(data[end + 1])) break;
        ++end;
    }
    e->Data.erase(e->Data.begin() + offset, e->Data.begin() + static_cast<std::ptrdiff_t>(end));
    SyncCount(*e);
    // An entry left without bytes is removed, which also unlinks its cues.
    if (e->Data.empty()) DeleteEntry(show, i);
}

void DeleteEntry(Show& show, int i)
{
    MIDIEntry* e = GetEntry(show, i);
    if (!e) return;
    for (auto& cue : show.Snapshots.Cues)
        if (cue->Midi == e) Link(*cue, nullptr);
    show.MIDIList.Entries.erase(show.MIDIList.Entries.begin() + i);
}

int DuplicateEntry(Show& show, int i)
{
    const MIDIEntry* e = GetEntry(show, i);
    if (!e) return -1;
    const int owner = EntryCueIndex(show, i);
    // The copy has the original's name, header, bytes and second text.
    auto copy = std::make_unique<MIDIEntry>(*e);
    MIDIEntry* added = copy.get();
    show.MIDIList.Entries.insert(show.MIDIList.Entries.begin() + i + 1, std::move(copy));
    // The copy goes to the cue after the original's owner and replaces that cue's link. The
    // original stays with its owner; without an owner the copy is left unlinked.
    if (owner >= 0)
        if (CueRecord* next = GetCue(show, owner + 1)) Link(*next, added);
    return i + 1;
}

} // namespace k7
