// The session's MIDI list: MIDI events that cues send, one entry per cue.
// A cue links its entry (CueRecord::Midi); an entry's cue is the first cue
// that links it, so deleting either side never leaves a dangling link.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "show/SnapshotHeader.h"
#include "util/ByteIO.h"

namespace k7 {

struct Show;
struct CueRecord;

struct MIDIEntry {
    std::string Name;
    SnapshotHeader Header;  // kind 251; ValueCount follows Data.size(); map fields unused
    Bytes Data;             // events: [port letter] status data...
    std::string SecondText; // written back as read (files built at 330 or later)
};

class tMIDIList {
public:
    std::vector<std::unique_ptr<MIDIEntry>> Entries;
    int Count() const { return static_cast<int>(Entries.size()); }
};

// Length of the event starting at data[0] (at most data.size()).
int MidiEventLength(std::span<const uint8_t> event);

MIDIEntry* GetEntry(Show& show, int i);
const MIDIEntry* GetEntry(const Show& show, int i);
int EntryIndex(const Show& show, const MIDIEntry* entry); // -1 when absent
// Index of the (first) cue linking entry i, or -1.
int EntryCueIndex(const Show& show, int i);
// 1-based number of a cue's entry for saving, 0 for none.
uint32_t MidiEntryNumber(const Show& show, const CueRecord& cue);
// Links every cue whose StoredMidiNumber names an entry; others get none.
void LinkMidiEntries(Show& show);
// Links cue i with entry number (1-based; 0 or beyond the list = none) and sets
// or clears the cue's MIDI flag accordingly.
void SetCueMidiLink(Show& show, int cue, int entryNumber);
// Returns the new entry's index, or -1 without that cue.
int NewEntry(Show& show, int cue, uint8_t portLetter, uint8_t status);
void InsertEvent(Show& show, int i, int offset, uint8_t status, uint8_t portLetter);
void DeleteEvent(Show& show, int i, int offset);
void DeleteEntry(Show& show, int i);
// Returns the copy's index (i + 1), or -1.
int DuplicateEntry(Show& show, int i);

} // namespace k7
