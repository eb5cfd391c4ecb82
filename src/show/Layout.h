// Console layout and channel addressing: which channels the console has, how a
// channel and one of its parameters are named, and the small fixed tables a
// session carries beside its cues (channel sets, MIDI channel names, bank names).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/Version.h"

namespace k7 {

// High byte channel type, low byte 1-based channel number within the type.
using ChannelId = uint16_t;
// ChannelId << 16 | parameter section << 8 | parameter item. Key lists order
// keys as signed 32-bit integers.
using ParameterKey = uint32_t;

constexpr ChannelId MakeChannelId(uint8_t type, uint8_t number) { return static_cast<ChannelId>(type << 8 | number); }
constexpr uint8_t ChannelType(ChannelId id) { return static_cast<uint8_t>(id >> 8); }
constexpr uint8_t ChannelNumber(ChannelId id) { return static_cast<uint8_t>(id & 0xFF); }
constexpr ParameterKey MakeKey(ChannelId id, uint8_t section, uint8_t item)
{
    return static_cast<ParameterKey>(id) << 16 | static_cast<ParameterKey>(section) << 8 | item;
}
constexpr ChannelId KeyChannel(ParameterKey key) { return static_cast<ChannelId>(key >> 16); }
constexpr uint8_t KeyType(ParameterKey key) { return static_cast<uint8_t>(key >> 24); }
constexpr uint8_t KeyNumber(ParameterKey key) { return static_cast<uint8_t>(key >> 16); }
constexpr uint8_t KeySection(ParameterKey key) { return static_cast<uint8_t>(key >> 8); }
constexpr uint8_t KeyItem(ParameterKey key) { return static_cast<uint8_t>(key); }

// Build number stamped into every file this program writes.
constexpr uint16_t SoftwareBuild = VersionBuild;
// The program's version, "1.39.393".
std::string VersionText();

// Attribute codes under which a console reports channel fields; the same codes
// select the matching fields of a cue channel record.
enum AttributeCode : uint8_t {
    AttrFirst = 16,
    AttrThird = 246,
    AttrList = 248,
    AttrSecond = 249,
    AttrFourth = 251,
    AttrByte = 254,
    AttrName = 245,
    AttrHold = 255,
};

// The 80-byte channel record that travels byte for byte in session files.
// Reserved bytes are kept as read.
struct ChannelRecord {
    static constexpr size_t Size = 80;
    static constexpr size_t NameOffset = 26;
    static constexpr size_t NameField = 32; // at most 31 characters and a NUL
    std::array<uint8_t, Size> Bytes{};

    ChannelId Id() const;
    void SetId(ChannelId id);
    uint8_t Number() const { return Bytes[2]; }
    void SetNumber(uint8_t n) { Bytes[2] = n; }
    uint8_t PositionByte() const { return Bytes[4]; }
    void SetPositionByte(uint8_t b) { Bytes[4] = b; }
    uint8_t Kind() const { return Bytes[7]; }
    void SetKind(uint8_t k) { Bytes[7] = k; }
    uint8_t WidthCode() const { return Bytes[8]; }
    void SetWidthCode(uint8_t c) { Bytes[8] = c; }
    // Signed 16-bit attributes 16, 249, 246, 251 (offsets 9, 11, 13, 15).
    int16_t Attribute(uint8_t code) const;
    void SetAttribute(uint8_t code, int16_t value);
    bool Held() const { return Bytes[17] != 0; }
    void SetHeld(bool on) { Bytes[17] = on ? 1 : 0; }
    uint32_t Sets() const;
    void SetSets(uint32_t mask);
    std::string Name() const;
    // Cut to 31 characters.
    void SetName(std::string_view name);
    uint8_t Attr254() const { return Bytes[58]; }
    void SetAttr254(uint8_t v) { Bytes[58] = v; }
    uint32_t ControlGroups() const;
    void SetControlGroups(uint32_t mask);
};

// Offset of a 16-bit attribute in a ChannelRecord, or 0 for codes that are not one.
size_t ChannelAttributeOffset(uint8_t code);

struct ChannelEntry {
    ChannelRecord Record;
    std::string ExtraText;        // written back as read
    std::vector<uint16_t> Values; // attribute-248 list
    uint16_t ValuesCapacity = 0;  // allocation hint read from the file

    ChannelId Id() const { return Record.Id(); }
};

struct tGroup {
    uint8_t Type = 0;
    std::vector<ChannelEntry> Entries; // display order
};

class tConsole {
public:
    static constexpr size_t RecordSize = 77;
    static constexpr size_t SignatureSize = 18;
    std::array<uint8_t, RecordSize> ConsoleRecord{}; // reserved bytes kept as read
    std::vector<tGroup> Groups;                      // file order

    uint8_t FirstOutputWidthCode() const { return ConsoleRecord[0]; }
    std::span<const uint8_t, SignatureSize> StructureSignature() const
    {
        return std::span<const uint8_t, SignatureSize>(ConsoleRecord.data(), SignatureSize);
    }
    bool SameStructure(std::span<const uint8_t> signature) const;
    uint8_t FrameRateCode() const { return ConsoleRecord[26]; }
    void SetFrameRateCode(uint8_t code) { ConsoleRecord[26] = code; }
};

// Frames per second for a frame-rate code: 1 = 24, 2 = 25, 3..6 = 30. Codes
// outside 1..6 give 0 (the caller keeps its rate).
uint8_t FramesForRateCode(uint8_t code);

tGroup* FindGroup(tConsole& console, uint8_t type);
const tGroup* FindGroup(const tConsole& console, uint8_t type);
ChannelEntry* FindChannel(tConsole& console, ChannelId id);
const ChannelEntry* FindChannel(const tConsole& console, ChannelId id);
// 1 for code 0, else 2 x code (8-bit result).
uint8_t ChannelWidth(uint8_t code);
// The entry that owns running output number n (type 9 addressing), or none.
ChannelEntry* OutputOwner(tConsole& console, int n);
const ChannelEntry* OutputOwner(const tConsole& console, int n);
// The entry a key addresses: the output owner for type 9, else FindChannel.
ChannelEntry* KeyEntry(tConsole& console, ParameterKey key);

// Position edits; indexes out of range leave the group unchanged.
void SwapChannelPositions(tGroup& group, int i, int j);
void ExchangeChannelBlocks(tGroup& group, int first, int last, int target);
void MoveChannelBlock(tGroup& group, int first, int last, int target);

uint8_t MuteSection(uint8_t type);
ParameterKey MuteKey(ChannelId id);
bool IsRelativeCapable(ParameterKey key);
// Item 1 of section 3, 11, 12, 13 or 64.
bool IsFaderKey(ParameterKey key);
// 1-based entry of the MIDI channel names for an event [port letter] status ...;
// 0 for an empty event.
int MidiChannelIndex(std::span<const uint8_t> event);

// A length-prefixed text field of 1 length byte and `width` characters.
std::string FieldText(std::span<const uint8_t> field, size_t width);
void SetFieldText(std::span<uint8_t> field, size_t width, std::string_view text);

// The 32 channel sets, kept as their stored 640-byte block (20 bytes each:
// 1 + 15 bytes of name, 32-bit colour 0x00BBGGRR).
struct ChannelSetTable {
    static constexpr int Count = 32;
    static constexpr size_t EntrySize = 20;
    std::array<uint8_t, Count * EntrySize> Bytes{};

    std::string Name(int set) const; // set 1..32
    void SetName(int set, std::string_view name);
    uint32_t Colour(int set) const;
    void SetColour(int set, uint32_t colour);
    bool Empty() const;
    void SetDefaults();
};

// The 48 MIDI channel names, kept as their stored 912-byte block (19 bytes each:
// 1 + 15 bytes of name, 16-bit id = port letter x 256 + channel - 1, program base).
struct MIDIChannelNameTable {
    static constexpr int Count = 48;
    static constexpr size_t EntrySize = 19;
    std::array<uint8_t, Count * EntrySize> Bytes{};

    std::string Name(int entry) const; // entry 1..48
    void SetName(int entry, std::string_view name);
    uint16_t Id(int entry) const;
    void SetId(int entry, uint16_t id);
    uint8_t ProgramBase(int entry) const;
    void SetProgramBase(int entry, uint8_t base);
    bool Empty() const;
    void SetDefaults();
};

// The 20 bank names, kept as their stored 180-byte block (1 + 8 bytes each).
struct BankNameTable {
    static constexpr int Count = 20;
    static constexpr size_t EntrySize = 9;
    std::array<uint8_t, Count * EntrySize> Bytes{};

    std::string Name(int bank) const; // bank 0..19 names inputs 8k+1 .. 8k+8
    void SetName(int bank, std::string_view name);
};

// The working session files inside a folder (no trailing separator needed).
std::string WorkingSessionPath(const std::string& folder);
std::string WorkingPresetPath(const std::string& folder);

} // namespace k7
