/*
 * Reads and writes channel record fields at fixed byte offsets, finds channels by type group and
 * running output number, reorders entries within a group, classifies parameter keys, and reads and
 * writes the session's fixed name tables. KeyEntry sends type 9 keys to OutputOwner and all other
 * keys to FindChannel, which searches the group that FindGroup picks by the id's high byte. The
 * position edits move entries but keep each slot's number and position byte, so those bytes
 * describe places rather than channels. Table access goes through Slot, whose empty span for an
 * out-of-range index makes reads give 0 or empty text and writes do nothing.
 */
#include "show/Layout.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "util/ByteIO.h"

namespace k7 {

std::string VersionText() { return std::string(VersionString); }

// ---- ChannelRecord ---------------------------------------------------------

size_t ChannelAttributeOffset(uint8_t code)
{
    // Offset 0 holds the channel id, so returning 0 can safely mean that the code is not a 16-bit
    // attribute.
    switch (code) {
    case AttrFirst: return 9;
    case AttrSecond: return 11;
    case AttrThird: return 13;
    case AttrFourth: return 15;
    default: return 0;
    }
}

ChannelId ChannelRecord::Id() const { return GetU16(&Bytes[0]); }
void ChannelRecord::SetId(ChannelId id) { PutU16(&Bytes[0], id); }

int16_t ChannelRecord::Attribute(uint8_t code) const
{
    size_t at = ChannelAttributeOffset(code);
    // The stored 16 bits are read back as signed, so 0xFFFF reads as -1; codes that are not
    // attributes read as 0.
    return at ? static_cast<int16_t>(GetU16(&Bytes[at])) : 0;
}

void ChannelRecord::SetAttribute(uint8_t code, int16_t value)
{
    // A code that is not an attribute changes nothing.
    if (size_t at = ChannelAttributeOffset(code)) PutU16(&Bytes[at], static_cast<uint16_t>(value));
}

uint32_t ChannelRecord::Sets() const { return GetU32(&Bytes[22]); }
void ChannelRecord::SetSets(uint32_t mask) { PutU32(&Bytes[22], mask); }
uint32_t ChannelRecord::ControlGroups() const { return GetU32(&Bytes[76]); }
void ChannelRecord::SetControlGroups(uint32_t mask) { PutU32(&Bytes[76], mask); }

std::string ChannelRecord::Name() const
{
    const char* p = reinterpret_cast<const char*>(&Bytes[NameOffset]);
    // The read stops at the first NUL or after 31 bytes, so a field with no NUL still gives at
    // most 31 characters.
    return std::string(p, strnlen(p, NameField - 1));
}

void ChannelRecord::SetName(std::string_view name)
{
    size_t n = std::min(name.size(), NameField - 1);
    // The whole 32-byte field is cleared first, so no tail of a longer earlier name survives, and
    // byte 31 always stays 0.
    std::fill_n(&Bytes[NameOffset], NameField, uint8_t{0});
    std::memcpy(&Bytes[NameOffset], name.data(), n);
}

// ---- console and groups ----------------------------------------------------

bool tConsole::SameStructure(std::span<const uint8_t> signature) const
{
    // A signature shorter than 18 bytes never matches; only the first 18 bytes of the console
    // record are compared.
    return signature.size() >= SignatureSize &&
           std::equal(signature.begin(), signature.begin() + SignatureSize, ConsoleRecord.begin());
}

uint8_t FramesForRateCode(uint8_t code)
{
    switch (code) {
    case 1: return 24;
    case 2: return 25;
    case 3:
    case 4:
    case 5:
    case 6: return 30;
    default: return 0;
    }
}

const tGroup* FindGroup(const tConsole& console, uint8_t type)
{
    // The first group with the type wins; a later group with the same type is never reached.
    for (const tGroup& g : console.Groups)
        if (g.Type == type) return &g;
    return nullptr;
}

tGroup* FindGroup(tConsole& console, uint8_t type)
{
    return const_cast<tGroup*>(FindGroup(std::as_const(console), type));
}

const ChannelEntry* FindChannel(const tConsole& console, ChannelId id)
{
    // The id's high byte picks the group, and its entries are then scanned in display order.
    const tGroup* g = FindGroup(console, ChannelType(id));
    if (!g) return nullptr;
    for (const ChannelEntry& e : g->Entries)
        if (e.Id() == id) return &e;
    return nullptr;
}

ChannelEntry* FindChannel(tConsole& console, ChannelId id)
{
    return const_cast<ChannelEntry*>(FindChannel(std::as_const(console), id));
}

// For example, code 3 gives width 6; codes of 128 and above wrap in the 8-bit result.
uint8_t ChannelWidth(uint8_t code) { return code == 0 ? 1 : static_cast<uint8_t>(2 * code); }

const ChannelEntry* OutputOwner(const tConsole& console, int n)
{
    // Outputs below the first output's width belong to channel (5,1); width code 1 gives width 2,
    // so outputs 0 and 1 go there. After that, groups 3 and 4 are searched, and an entry numbered
    // 5 with width code 2 owns 5 through 8.
    if (n < ChannelWidth(console.FirstOutputWidthCode())) return FindChannel(console, MakeChannelId(5, 1));
    for (uint8_t type : {uint8_t{3}, uint8_t{4}}) {
        const tGroup* g = FindGroup(console, type);
        if (!g) continue;
        for (const ChannelEntry& e : g->Entries) {
            int number = ChannelNumber(e.Id());
            if (number <= n && n <= number + ChannelWidth(e.Record.WidthCode()) - 1) return &e;
        }
    }
    return nullptr;
}

ChannelEntry* OutputOwner(tConsole& console, int n)
{
    return const_cast<ChannelEntry*>(OutputOwner(std::as_const(console), n));
}

ChannelEntry* KeyEntry(tConsole& console, ParameterKey key)
{
    // For a type 9 key, the number byte holds a running output number, not a channel number of its
    // own.
    if (KeyType(key) == 9) return OutputOwner(console, KeyNumber(key));
    return FindChannel(console, KeyChannel(key));
}

// ---- position edits --------------------------------------------------------

namespace {
bool ValidIndex(const tGroup& g, int i) { return i >= 0 && i < static_cast<int>(g.Entries.size()); }
}

void SwapChannelPositions(tGroup& group, int i, int j)
{
    if (!ValidIndex(group, i) || !ValidIndex(group, j) || i == j) return;
    ChannelRecord& a = group.Entries[static_cast<size_t>(i)].Record;
    ChannelRecord& b = group.Entries[static_cast<size_t>(j)].Record;
    // a and b refer to slots, not entries, so after the swap a names the entry that moved into
    // slot i.
    std::swap(group.Entries[static_cast<size_t>(i)], group.Entries[static_cast<size_t>(j)]);
    // Number and position byte stay with the positions.
    uint8_t na = a.Number(), pa = a.PositionByte();
    // Handing each slot back its old number and position byte leaves the two channels swapped and
    // the places unchanged.
    a.SetNumber(b.Number());
    a.SetPositionByte(b.PositionByte());
    b.SetNumber(na);
    b.SetPositionByte(pa);
}

void ExchangeChannelBlocks(tGroup& group, int first, int last, int target)
{
    // The destination's last index must be valid too, or the swaps would run past the group.
    if (last < first || !ValidIndex(group, first) || !ValidIndex(group, last) || !ValidIndex(group, target) ||
        !ValidIndex(group, last + target - first))
        return;
    if (target > first) {
        // With overlapping ranges, the order of the walk makes the result a rotation: [A,B,C] with
        // first 0, last 1 and target 1 becomes [C,A,B].
        for (int k = last; k >= first; --k) SwapChannelPositions(group, k, k + target - first);
    } else {
        for (int k = first; k <= last; ++k) SwapChannelPositions(group, k, k + target - first);
    }
}

void MoveChannelBlock(tGroup& group, int first, int last, int target)
{
    int size = static_cast<int>(group.Entries.size());
    int length = last - first + 1;
    // target + length <= size ensures the block fits once it has been removed and put back.
    if (length <= 0 || first < 0 || last >= size || target < 0 || target + length > size) return;
    // The position bytes are saved per slot before anything moves, so they can be put back on the
    // slots afterwards.
    std::vector<uint8_t> positionBytes(group.Entries.size());
    for (size_t k = 0; k < group.Entries.size(); ++k) positionBytes[k] = group.Entries[k].Record.PositionByte();

    std::vector<ChannelEntry> block(std::make_move_iterator(group.Entries.begin() + first),
                                    std::make_move_iterator(group.Entries.begin() + last + 1));
    group.Entries.erase(group.Entries.begin() + first, group.Entries.begin() + last + 1);
    // The target indexes the shortened list, so it becomes the block's final first index.
    group.Entries.insert(group.Entries.begin() + target, std::make_move_iterator(block.begin()),
                         std::make_move_iterator(block.end()));

    int from = std::min(first, target);
    // Only slots from the lower start to the higher end have changed. For example, first 1, last 2
    // and target 4 in a group of 7 renumber slots 1 to 5 as 2 to 6.
    int to = std::min(std::max(last, last + target - first), size - 1);
    for (int p = from; p <= to; ++p) {
        ChannelRecord& r = group.Entries[static_cast<size_t>(p)].Record;
        r.SetNumber(static_cast<uint8_t>(p + 1));
        r.SetPositionByte(positionBytes[static_cast<size_t>(p)]);
    }
}

// ---- parameter classes -----------------------------------------------------

uint8_t MuteSection(uint8_t type)
{
    // Types with no mute section give 0, so MuteKey for them builds a key with section 0.
    switch (type) {
    case 1:
    case 2: return 3;
    case 3: return 11;
    case 4: return 12;
    case 5: return 13;
    case 11: return 66;
    case 14:
    case 15: return 64;
    default: return 0;
    }
}

ParameterKey MuteKey(ChannelId id) { return MakeKey(id, MuteSection(ChannelType(id)), 2); }

bool IsRelativeCapable(ParameterKey key)
{
    const int section = KeySection(key);
    const int item = KeyItem(key);
    switch (section) {
    case 1: return item == 1 || item == 19;
    case 2: return item % 6 == 1;
    case 3: return item == 1 || item == 9 || item == 11 || item == 13;
    // For example, this gives items 3, 19, 35, 51, 67 and 83.
    case 4: return item < 96 && item % 16 == 3;
    case 5:
    case 6: return item == 2 || item == 6;
    case 11:
    case 12:
    case 13:
    case 15: return item == 1 || item == 19 || item == 22 || item == 28;
    case 16:
    case 64: return item == 1;
    // For example, this gives items 33, 37, 41 and so on.
    case 63: return item > 32 && (item - 32) % 4 == 1;
    case 198: return item == 3;
    case 199: {
        // This gives items 3, 7, 11 up to 31.
        if (item >= 2 && item <= 32) return (item - 2) % 4 == 1;
        if (item >= 34 && item <= 95) {
            // For example, item 34 gives r = 2 and item 38 gives r = 6; both count.
            int r = (item - 32) % 16;
            return r == 2 || r == 6 || r == 9 || r == 13;
        }
        return item == 96 || item == 98 || item == 100 || item == 102 || (item >= 106 && item <= 114) ||
               (item >= 123 && item <= 130);
    }
    case 200: return item == 2 || (item >= 16 && item <= 44);
    default: return false;
    }
}

bool IsFaderKey(ParameterKey key)
{
    if (KeyItem(key) != 1) return false;
    switch (KeySection(key)) {
    case 3:
    case 11:
    case 12:
    case 13:
    case 64: return true;
    default: return false;
    }
}

int MidiChannelIndex(std::span<const uint8_t> event)
{
    // A lettered prefix selects port A, B or T as 0, 1 or 2. Other letters, or a letter with no
    // byte after it, give 0.
    if (event.empty()) return 0;
    uint8_t first = event[0];
    if (first >= 'A' && first <= 'Z') {
        if (event.size() < 2) return 0;
        int p = first == 'A' ? 0 : first == 'B' ? 1 : first == 'T' ? 2 : -1;
        if (p < 0) return 0;
        // For example, 'B' followed by a status with low nibble 2 gives 2 + 16 + 1 = 19, the entry
        // SetDefaults names B3.
        return event[1] % 16 + 16 * p + 1;
    }
    // An unprefixed status falls in entries 33 to 48, the same entries as port T.
    return first % 16 + 33;
}

// ---- fixed tables ----------------------------------------------------------

std::string FieldText(std::span<const uint8_t> field, size_t width)
{
    if (field.empty()) return {};
    // The length byte is capped by width and by the room in the field, so a length byte of 20 with
    // width 15 reads 15 characters.
    size_t n = std::min<size_t>({field[0], width, field.size() - 1});
    return std::string(reinterpret_cast<const char*>(field.data() + 1), n);
}

void SetFieldText(std::span<uint8_t> field, size_t width, std::string_view text)
{
    if (field.empty()) return;
    size_t n = std::min({text.size(), width, field.size() - 1});
    field[0] = static_cast<uint8_t>(n);
    // The text area is cleared up to width before the copy, so shorter new text leaves no old
    // characters behind.
    std::fill(field.begin() + 1, field.begin() + 1 + static_cast<std::ptrdiff_t>(std::min(width, field.size() - 1)),
              uint8_t{0});
    std::memcpy(field.data() + 1, text.data(), n);
}

namespace {

template <size_t N>
std::span<uint8_t> Slot(std::array<uint8_t, N>& bytes, int index, int count, size_t size)
{
    // Returns an empty span for any index outside 0..count-1, and every table accessor checks for
    // that.
    if (index < 0 || index >= count) return {};
    return std::span<uint8_t>(bytes.data() + static_cast<size_t>(index) * size, size);
}

template <size_t N>
std::span<const uint8_t> Slot(const std::array<uint8_t, N>& bytes, int index, int count, size_t size)
{
    if (index < 0 || index >= count) return {};
    return std::span<const uint8_t>(bytes.data() + static_cast<size_t>(index) * size, size);
}

// Packs the colour as 0x00BBGGRR, the format of the set table's colour field.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r + 256 * g + 65536 * b; }

constexpr std::array<uint32_t, 32> DefaultSetColours{
    Rgb(255, 0, 0),     Rgb(0, 255, 0),     Rgb(0, 0, 255),     Rgb(255, 255, 0),   Rgb(0, 255, 255),
    Rgb(255, 0, 255),   Rgb(0, 0, 0),       Rgb(255, 255, 255), Rgb(128, 0, 0),     Rgb(0, 128, 0),
    Rgb(0, 0, 128),     Rgb(128, 128, 0),   Rgb(0, 128, 128),   Rgb(128, 0, 128),   Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(255, 128, 128), Rgb(128, 255, 128), Rgb(128, 128, 255), Rgb(255, 255, 128),
    Rgb(128, 255, 255), Rgb(255, 128, 255), Rgb(192, 64, 128),  Rgb(128, 255, 64),  Rgb(192, 0, 128),
    Rgb(128, 192, 0),   Rgb(0, 128, 255),   Rgb(255, 128, 0),   Rgb(0, 255, 128),   Rgb(128, 0, 192),
    Rgb(64, 128, 255),  Rgb(192, 128, 64),
};

template <size_t N>
bool AllZero(const std::array<uint8_t, N>& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

// Sets are 1-based, so set - 1 picks the slot, and set 0 reads as empty text.
std::string ChannelSetTable::Name(int set) const { return FieldText(Slot(Bytes, set - 1, Count, EntrySize), 15); }
void ChannelSetTable::SetName(int set, std::string_view name)
{
    SetFieldText(Slot(Bytes, set - 1, Count, EntrySize), 15, name);
}
uint32_t ChannelSetTable::Colour(int set) const
{
    auto s = Slot(Bytes, set - 1, Count, EntrySize);
    // The colour follows the 1 + 15 bytes of name, at byte 16.
    return s.empty() ? 0 : GetU32(s.data() + 16);
}
void ChannelSetTable::SetColour(int set, uint32_t colour)
{
    auto s = Slot(Bytes, set - 1, Count, EntrySize);
    if (!s.empty()) PutU32(s.data() + 16, colour);
}
// True only when every byte is zero, such as for a table that has never been filled.
bool ChannelSetTable::Empty() const { return AllZero(Bytes); }
void ChannelSetTable::SetDefaults()
{
    Bytes.fill(0);
    for (int set = 1; set <= Count; ++set) {
        // Names Set1 to Set32 fit within the 15-character field.
        SetName(set, "Set" + std::to_string(set));
        SetColour(set, DefaultSetColours[static_cast<size_t>(set - 1)]);
    }
}

std::string MIDIChannelNameTable::Name(int entry) const
{
    return FieldText(Slot(Bytes, entry - 1, Count, EntrySize), 15);
}
void MIDIChannelNameTable::SetName(int entry, std::string_view name)
{
    SetFieldText(Slot(Bytes, entry - 1, Count, EntrySize), 15, name);
}
uint16_t MIDIChannelNameTable::Id(int entry) const
{
    auto s = Slot(Bytes, entry - 1, Count, EntrySize);
    // The id sits at byte 16 and the program base at byte 18, after the 16 bytes of name.
    return s.empty() ? 0 : GetU16(s.data() + 16);
}
void MIDIChannelNameTable::SetId(int entry, uint16_t id)
{
    auto s = Slot(Bytes, entry - 1, Count, EntrySize);
    if (!s.empty()) PutU16(s.data() + 16, id);
}
uint8_t MIDIChannelNameTable::ProgramBase(int entry) const
{
    auto s = Slot(Bytes, entry - 1, Count, EntrySize);
    return s.empty() ? 0 : s[18];
}
void MIDIChannelNameTable::SetProgramBase(int entry, uint8_t base)
{
    auto s = Slot(Bytes, entry - 1, Count, EntrySize);
    if (!s.empty()) s[18] = base;
}
bool MIDIChannelNameTable::Empty() const { return AllZero(Bytes); }
void MIDIChannelNameTable::SetDefaults()
{
    Bytes.fill(0);
    constexpr char Ports[3] = {'A', 'B', 'T'};
    for (int p = 0; p < 3; ++p) {
        for (int ch = 1; ch <= 16; ++ch) {
            int entry = p * 16 + ch;
            SetName(entry, std::string(1, Ports[p]) + std::to_string(ch));
            // The port letter goes in the high byte and channel - 1 in the low byte, so B channel
            // 3 has low byte 2.
            SetId(entry, static_cast<uint16_t>(Ports[p] * 256 + ch - 1));
            SetProgramBase(entry, 1);
        }
    }
}

// Unlike the set and MIDI tables, banks are 0-based, so the index is passed through unchanged.
std::string BankNameTable::Name(int bank) const { return FieldText(Slot(Bytes, bank, Count, EntrySize), 8); }
void BankNameTable::SetName(int bank, std::string_view name)
{
    SetFieldText(Slot(Bytes, bank, Count, EntrySize), 8, name);
}

// The folder is joined to the file name with '/', so it should not end in a separator.
std::string WorkingSessionPath(const std::string& folder) { return folder + "/_SESSION.SES"; }
std::string WorkingPresetPath(const std::string& folder) { return folder + "/_SESSION.PRE"; }

} // namespace k7
