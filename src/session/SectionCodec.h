// Reading and writing the records inside session and preset sections: channel
// groups, map slots, cues, the live snapshot, MIDI entries and presets.
//
// Writers take a WriteStyle. The editor writes the plain style (sized fields at
// their expected size, lists as count, count, 8); the show builder varies it to
// write files the way different consoles do (longer or shorter records, other
// capacities and element codes, stray element tags, filled blocks).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "session/Container.h"
#include "show/Show.h"

namespace k7 {

struct WriteStyle {
    // Added to the stored length of every sized field inside lists (negative: the
    // field is cut short, as an older console writes it).
    int SizedExtra = 0;
    // Byte written into the extra bytes of longer sized fields.
    uint8_t ExtraFill = 0xEE;
    // Capacity written = count + CapacityExtra; the element code of the lists.
    uint16_t CapacityExtra = 0;
    uint16_t ListCode = 8;
    uint16_t GroupCode = 2; // element code of a group's channel entries
    // Every n-th element of a list is preceded by an element tag readers do not
    // know (0 = none). Such a tag counts as an element of its own.
    int StrayEvery = 0;
    // The two blocks after each channel entry.
    Bytes EntryBlock;
    // Build number of the writer: MIDI entries carry a second text from 330 on,
    // and events on port T carry their port letter from 321 on.
    uint16_t Build = SoftwareBuild;
    // Presets: the alias record's 8 reserved bytes and its value list.
    uint8_t AliasReservedFill = 0;
    uint16_t AliasValueCount = 0;
};

inline constexpr uint16_t StrayTag = 0x7A7A;
inline constexpr uint16_t ListTag = 50;
// Element tags of the cue, MIDI entry and preset lists.
inline constexpr uint16_t CueTag = 211;
inline constexpr uint16_t MidiEntryTag = 222;
inline constexpr uint16_t PresetTag = 215;

class StyledWriter {
public:
    StyledWriter(ByteWriter& w, const WriteStyle& style) : W(w), Style(style) {}
    ByteWriter& W;
    const WriteStyle& Style;

    void Sized(std::span<const uint8_t> bytes);
    // List header of `count` real elements (stray tags are counted in).
    void List(uint16_t tag, size_t count);
    // Element tag of element `index` of a list, with a stray tag before it when due.
    void Element(uint16_t tag, size_t index);
    size_t Strays(size_t count) const;
};

// Readers. They throw ReadError when a record runs past the end of the data and
// FileDamaged when it is malformed otherwise.
void ReadGroups(ByteReader& r, tConsole& console, size_t count);
// Map slots of a list; returns false when a slot tag other than 0 and 214 ended it.
bool ReadMapSlots(ByteReader& r, tSnapshotMaps& maps, size_t count);
// With an owner that keeps the reader's data alive, a cue's values and channel
// records stay views of that data until they are changed; without one they are copied.
std::unique_ptr<CueRecord> ReadCue(ByteReader& r, const std::shared_ptr<const void>& owner = nullptr);
// After its element tag.
std::unique_ptr<CueRecord> ReadLiveSnapshot(ByteReader& r, const std::shared_ptr<const void>& owner = nullptr);
std::unique_ptr<MIDIEntry> ReadMidiEntry(ByteReader& r, uint16_t build);
std::unique_ptr<Preset> ReadPreset(ByteReader& r);
// Reads `count` elements with the expected tag; other tags are skipped.
template <class ReadOne>
void ReadElements(ByteReader& r, size_t count, uint16_t tag, ReadOne readOne)
{
    for (size_t i = 0; i < count; ++i)
        if (r.U16() == tag) readOne();
}

// MIDI data of files built before 321: events on port T without their port
// letter. Returns the data with the letter put back (and leading zero bytes
// dropped), or the data unchanged when nothing needs converting.
Bytes ConvertOldMidiData(std::span<const uint8_t> data);
// The other way round, for writing files the way an old console does.
Bytes StripPortTLetters(std::span<const uint8_t> data);

// Writers.
void WriteGroup(StyledWriter& w, const tGroup& group, size_t index);
void WriteMapSlots(StyledWriter& w, const tSnapshotMaps& maps);
void WriteCue(StyledWriter& w, const CueRecord& cue, uint32_t midiNumber, size_t index);
void WriteLiveSnapshot(StyledWriter& w, const CueRecord& live);
void WriteMidiEntry(StyledWriter& w, const MIDIEntry& entry, size_t index);
void WritePreset(StyledWriter& w, const Preset& preset, size_t index);
void WritePresetLibrary(StyledWriter& w, const tPresets& library);

// The cue list's 8-byte field: the first four of `kept` (zero where it is shorter),
// then TopCue and CurrentCue.
std::array<uint8_t, 8> CueListField(std::span<const uint8_t> kept, const tSnapshots& cues);

// 1-based MIDI entry number of each cue (0 = none), in cue order.
std::vector<uint32_t> CueMidiNumbers(const Show& show);

} // namespace k7
