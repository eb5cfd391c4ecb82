// Preset libraries: stored channel settings. Library 0 holds the channel
// aliases (alternative identities of input channels).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "show/Layout.h"
#include "show/SnapshotHeader.h"
#include "util/ByteIO.h"

namespace k7 {

struct Show;

struct Preset {
    std::string Name;      // display name; aliases: "07 - Lead"
    SnapshotHeader Header; // map fields name the preset maps
    Bytes Values;
    uint8_t LibraryKind = 0;
    ChannelRecord Record; // aliases only: the channel record with the alias name
};

class tPresets {
public:
    uint8_t Kind = 0;
    uint16_t Capacity = 8;
    std::vector<std::unique_ptr<Preset>> Items;
    int Count() const { return static_cast<int>(Items.size()); }
};

constexpr std::array<uint8_t, 5> PresetLibraryKinds{0, 1, 2, 5, 6};

// Packed file date and time: seconds / 2 in bits 0-4, minutes 5-10, hours 11-15,
// day 16-20, month 21-24, years since 1980 25-31.
uint32_t PackedFileTime(int year, int month, int day, int hours, int minutes, int seconds);
uint32_t PackedFileTimeNow();

// The library of that kind (0, 1, 2, 5, 6), or none.
tPresets* PresetLibrary(Show& show, uint8_t kind);
const tPresets* PresetLibrary(const Show& show, uint8_t kind);
Preset* GetPreset(tPresets& library, int i);
const Preset* GetPreset(const tPresets& library, int i);
// An alias's display name: the channel number in two digits or more, then the alias ("07 - Lead").
std::string AliasDisplayName(int number, std::string_view alias);
// Index of the new preset after sorting, or -1 when no map could be made.
int AddPreset(Show& show, tPresets& library, const ChannelEntry& entry, std::string_view aliasName);
void DeletePreset(tPresets& library, int i);
void RenamePreset(tPresets& library, int i, std::string_view text);
int PresetChannelNumber(const tPresets& library, int i);
int FindAlias(const tPresets& library, int number, std::string_view name);
struct PresetValueResult {
    uint8_t Value = 0;
    ParameterKey Key = 0;
};
PresetValueResult PresetValue(const Show& show, const tPresets& library, int i, int position);
void SetPresetValue(Show& show, tPresets& library, int i, ParameterKey key, uint8_t value);
void SortPresets(tPresets& library);

} // namespace k7
