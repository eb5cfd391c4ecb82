// The cue store: the session's cue list and the console's current values
// (LiveSnapshot, cue index -1), with value access, scope and list operations.
// The recall and live-update simulation is in Recall.h.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "show/CueChannels.h"
#include "show/Layout.h"
#include "show/SnapshotHeader.h"
#include "show/Timecode.h"
#include "util/ByteIO.h"
#include "util/ChangeStamp.h"
#include "util/ValueArray.h"

namespace k7 {

struct Show;
struct MIDIEntry;

enum CueFlagBits : uint16_t {
    CueFlagInputNames = 0x0002, // inputs: attribute 16 and name; section 1 items 1, 5, 6, 8
    CueFlagInput249 = 0x0004,
    CueFlagAttr246 = 0x0008,       // kinds 1-5
    CueFlagAttr251 = 0x0010,       // kinds 1-5
    CueFlagControlGroups = 0x0020, // kind 8 in scope; kinds 1-5 take the control-group mask
    CueFlagConsole6 = 0x0040,      // set with bit 5 by the console
    CueFlagInput254 = 0x0080,
    CueFlagInputList = 0x0100,
    CueFlagOutputList = 0x0200, // kinds 3-5
    CueFlagMidi = 0x0400,
    CueFlagRelays = 0x0800,
    CueFlagConsole12 = 0x1000,
    CueFlagType12 = 0x2000,
    CueFlagKinds13And14 = 0x4000,
    CueFlagKind15 = 0x8000,
};

// Change mask bit for a recalled name.
constexpr uint16_t RecallChangedName = 0x0040;

enum MachineControlFlags : uint8_t {
    McPlayFrom = 1,
    McPlayTo = 2,
    McLocateTo = 4,
};

// The 32-byte timing block, stored as one unit.
struct CueTiming {
    static constexpr size_t Size = 32;
    uint8_t UseStepTime = 0;
    uint8_t MachineControl = 0; // MachineControlFlags
    uint8_t Reserved = 0;
    uint8_t RowHeight = 18;
    Timecode StepDuration = 0;
    Timecode PlayFrom = 0;
    Timecode PlayTo = 0;
    int32_t Number = 0; // hundredths: 150 is cue 1.50
    uint32_t TextColour = 0;
    uint32_t BackColour = 0;
    Timecode LocateTo = 0;

    std::array<uint8_t, Size> ToBytes() const;
    static CueTiming FromBytes(std::span<const uint8_t> bytes); // missing bytes read as 0
    bool operator==(const CueTiming&) const = default;
};

// The window system's default window background, kept in place of white.
constexpr uint32_t DefaultBackColour = 0x80000005u;

constexpr int ScopeSetCount = 16;
constexpr int ScopeSetSize = 23; // 184 items per parameter section
constexpr int ScopeSize = ScopeSetCount * ScopeSetSize;

// The plain fields of a cue: everything but its value and channel lists and
// its MIDI link. The undo history copies and compares them as one; a field
// added to a cue belongs here unless it is a list or a link.
struct CueFields {
    std::string Name;
    SnapshotHeader Header;
    std::array<uint8_t, ScopeSize> Scope{}; // 16 ScopeSets
    std::array<uint8_t, 32> InputScope{};   // 256 input channel bits
    uint16_t Flags = 0;                     // CueFlags
    uint32_t RelayOn = 0;
    uint32_t RelayPulse = 0;
    std::array<uint8_t, 130> Reserved130{}; // written back as read
    uint8_t InvertInputScope = 0;
    uint16_t Crossfade = 0;                 // frames
    std::array<uint8_t, 16> Reserved16{};   // written back as read
    std::array<uint8_t, 300> Reserved300{}; // written back as read
    CueTiming Timing;
    Bytes SignBits; // relative cues: (n + 7) div 8 bytes
    std::string Notes;

    bool operator==(const CueFields&) const = default;
};

struct CueRecord : CueFields {
    ValueArray Values; // Values.size() is the value count; may view the file read
    tSnapChannelList Channels;
    MIDIEntry* Midi = nullptr;     // link into the MIDI list, or none
    uint32_t StoredMidiNumber = 0; // 1-based number as read from a file
    // Renewed when the cue is made or copied and whenever it is handed out to
    // be changed (GetCue on a show that can change): while it stays as the undo
    // history saw it, the cue's fields are as the history's copy has them.
    // Its value and channel lists tell their own changes (their storage, the
    // channel list's stamp).
    ChangeStamp Stamp;

    CueFields& Fields() { return *this; }
    const CueFields& Fields() const { return *this; }
    bool Relative() const { return Header.Kind == KindRelative; }
    int ValueCount() const { return static_cast<int>(Values.size()); }
    bool ScopeItem(int section, int item) const; // section 1..16, item 0..183
    void SetScopeItem(int section, int item, bool on);
    bool ScopeSetEmpty(int section) const;
    bool InputScopeEmpty() const;
    bool InputBit(int bit) const;
    void SetInputBit(int bit, bool on);
    bool SignBit(int position) const;
    void SetSignBit(int position, bool on);
};

class tSnapshots {
public:
    std::vector<std::unique_ptr<CueRecord>> Cues;
    int32_t TopCue = 0;
    int32_t CurrentCue = 0;
    bool LiveUpdate = false;
    bool LiveUpdateRelative = false;
    bool FurtherOption1 = false; // cue parameter 158, stored only
    bool FurtherOption2 = false; // cue parameter 159, stored only
    int32_t FollowDue = -1;
    int32_t StopAt = -1;
    int32_t LocateAfterStop = -1;
    std::unique_ptr<CueRecord> BaseCopy;     // header and values of BaseCue
    const CueRecord* BaseCue = nullptr;      // compared only, never read through
    std::unique_ptr<CueRecord> LiveSnapshot; // cue index -1

    int Count() const { return static_cast<int>(Cues.size()); }
};

// The cue to change renews its stamp (see CueRecord::Stamp); a cue only read
// is taken from a const show.
CueRecord* GetCue(Show& show, int i);
const CueRecord* GetCue(const Show& show, int i);
int CueIndexOf(const Show& show, const CueRecord* cue); // -1 when absent
int BaseCueIndex(const Show& show, int i);
void BuildKeyLists(Show& show);
// Position of key among the values of snapshot i (-1 = LiveSnapshot), or -1.
int ValuePosition(const Show& show, int i, ParameterKey key);
// The key of each value of a snapshot, in value order (none beyond the run).
std::vector<ParameterKey> SnapshotKeys(const Show& show, int i);
uint8_t StoredValue(const Show& show, int i, ParameterKey key);
int CueValue(const Show& show, int i, ParameterKey key, bool useBaseCopy);
void SetCueValue(Show& show, int i, ParameterKey key, int value);
void ReplaceCueChannelRecord(Show& show, int i, const CueChannelRecord& record);
int32_t NewCueNumber(const Show& show, int i);
bool ScopeIncludesType(const Show& show, int i, uint8_t type);
bool ParameterInScope(const Show& show, int i, ParameterKey key);
void DuplicateCue(Show& show, int i);
void FreeCue(Show& show, int i);
void DeleteCue(Show& show, int i);
void SetCueName(Show& show, int i, std::string_view text);
void SetCueNotes(Show& show, int i, std::string_view text);
bool RelaysUnchanged(const Show& show, int i);
int ControlGroupState(const Show& show, int i, int cg);
// Moves cue from -> to (positions in the list); false when out of range.
bool MoveCue(Show& show, int from, int to);
// A new empty cue list: counters 0, timing fields -1, no base copy or live snapshot.
void ResetCueStore(tSnapshots& store);

// Shared by the cue store and the recall.
namespace detail {
// Position of key among the values of a snapshot record (any record with a header), or -1.
int RecordPosition(const Show& show, const CueRecord& record, ParameterKey key);
// Whether input channel `number` of type 1 or 2 is in the cue's input scope (inverted when the cue says so).
bool InputChannelInScope(const CueRecord& c, uint8_t type, uint8_t number);
} // namespace detail

} // namespace k7
