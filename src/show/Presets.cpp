/*
 * Manages the show's preset libraries: finding a library by kind, adding a preset from a channel's
 * live values, renaming, deleting and sorting presets, and reading or writing single values. A
 * preset's values line up with the keys of its run of preset maps (PresetKeys), so a value's key
 * is found by walking those maps rather than stored with the value. Library 0 holds aliases, whose
 * names start with the channel number. That library is re-sorted by name after every add or
 * rename, so an index into it can change across those calls.
 */
#include "show/Presets.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "show/Show.h"

namespace k7 {

uint32_t PackedFileTime(int year, int month, int day, int hours, int minutes, int seconds)
{
    // Years are counted from 1980 in 7 bits, so earlier years store 0 and offsets above 127 store
    // 127. Every other field is masked, so an out-of-range value wraps into its bits (minutes 64
    // stores 0). Seconds keep two-second precision only: 59 stores 29.
    const uint32_t years = static_cast<uint32_t>(std::clamp(year - 1980, 0, 127));
    return static_cast<uint32_t>(seconds / 2 & 0x1F) | static_cast<uint32_t>(minutes & 0x3F) << 5 |
           static_cast<uint32_t>(hours & 0x1F) << 11 | static_cast<uint32_t>(day & 0x1F) << 16 |
           static_cast<uint32_t>(month & 0x0F) << 21 | years << 25;
}

uint32_t PackedFileTimeNow()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r, the POSIX form, writes into the caller's struct tm. tm_year counts from 1900
    // and tm_mon from 0, hence the adjustments below.
    localtime_r(&now, &parts);
    return PackedFileTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                          parts.tm_sec);
}

const tPresets* PresetLibrary(const Show& show, uint8_t kind)
{
    for (const tPresets& lib : show.Presets)
        if (lib.Kind == kind) return &lib;
    return nullptr;
}

tPresets* PresetLibrary(Show& show, uint8_t kind)
{
    return const_cast<tPresets*>(PresetLibrary(std::as_const(show), kind));
}

const Preset* GetPreset(const tPresets& library, int i)
{
    if (i < 0 || i >= library.Count()) return nullptr;
    return library.Items[static_cast<size_t>(i)].get();
}

Preset* GetPreset(tPresets& library, int i) { return const_cast<Preset*>(GetPreset(std::as_const(library), i)); }

namespace {

// The stored keys of a preset: the concatenated keys of its map run.
std::vector<ParameterKey> PresetKeys(const tSnapshotMaps& maps, const SnapshotHeader& h)
{
    std::vector<ParameterKey> keys;
    // Map ids missing from the maps are skipped, so the key list can be shorter than the values.
    for (int s = h.MapId; s < h.MapId + h.MapCount; ++s)
        if (const SnapshotMap* m = GetMap(maps, s)) keys.insert(keys.end(), m->Keys.begin(), m->Keys.end());
    return keys;
}

} // namespace

std::string AliasDisplayName(int number, std::string_view alias)
{
    std::string n = std::to_string(number);
    // Only a single digit gets a leading zero: 7 and "Lead" give "07 - Lead", and 12 gives "12 -
    // Lead".
    if (number < 10) n = "0" + n;
    return n + " - " + std::string(alias);
}

int AddPreset(Show& show, tPresets& library, const ChannelEntry& entry, std::string_view aliasName)
{
    const ChannelId id = entry.Id();
    // The channel id goes above the low 16 bits, which carry section and item.
    const uint32_t k = static_cast<uint32_t>(id) << 16;
    const uint32_t t = static_cast<uint32_t>(ChannelType(id)) << 24;
    uint32_t low = k, high = k;
    // The library kind picks the key range low..high for the new map. Kind 0 and any unlisted kind
    // take only the channel's own key k.
    switch (library.Kind) {
    case 1:
    case 5: low = high = k + 0x0400; break;
    case 2:
        low = k + 0x0600;
        high = k + 0x0800;
        break;
    case 6:
        low = t + 81664;
        high = t + 2113280;
        break;
    default: break;
    }
    const CueRecord* live = show.Snapshots.LiveSnapshot.get();
    const tMapKey* liveKeys = live ? RunKeyList(show.CueMaps, live->Header.MapId) : nullptr;
    // The map is built against the live snapshot's key list; with no live snapshot a null list is
    // passed. Without a map no preset is made.
    AddMapResult map = AddMap(show.PresetMaps, liveKeys, low, high, 1, show.Hooks.UserMessage);
    if (!map.Map) return -1;

    auto preset = std::make_unique<Preset>();
    // Aliases get their channel number in front, so PresetChannelNumber can read it back.
    preset->Name = library.Kind == 0 ? AliasDisplayName(ChannelNumber(id), aliasName) : std::string(aliasName);
    preset->Header.TimeStamp = PackedFileTimeNow();
    preset->Header.Kind = KindAbsolute;
    preset->Header.MapId = static_cast<uint16_t>(map.MapId);
    preset->Header.MapCount = static_cast<uint16_t>(map.MapCount);
    preset->LibraryKind = library.Kind;
    if (library.Kind == 0) {
        // An alias also keeps a copy of the channel record, renamed to the alias.
        preset->Record = entry.Record;
        preset->Record.SetName(aliasName);
    }
    const std::vector<ParameterKey> keys = PresetKeys(show.PresetMaps, preset->Header);
    preset->Values.reserve(keys.size());
    for (ParameterKey stored : keys) {
        // Except in kind 6, map keys carry no channel, so the channel part is put back from k
        // before the live value is read. Kind 6 keys are used as stored.
        const ParameterKey full = library.Kind == 6 ? stored : (k | (stored & 0xFFFFu));
        preset->Values.push_back(StoredValue(show, -1, full));
    }
    preset->Header.ValueCount = static_cast<uint16_t>(std::min<size_t>(preset->Values.size(), 0xFFFF));

    const Preset* added = preset.get();
    // The new preset goes in front. Only library 0 is re-sorted, so in the others it stays at
    // index 0. With stable sorting it also comes before older presets of the same name.
    library.Items.insert(library.Items.begin(), std::move(preset));
    if (library.Kind == 0) SortPresets(library);
    // After sorting, the new preset's index is found by its pointer.
    for (int i = 0; i < library.Count(); ++i)
        if (library.Items[static_cast<size_t>(i)].get() == added) return i;
    return -1;
}

void DeletePreset(tPresets& library, int i)
{
    if (!GetPreset(library, i)) return;
    library.Items.erase(library.Items.begin() + i);
}

void RenamePreset(tPresets& library, int i, std::string_view text)
{
    Preset* p = GetPreset(library, i);
    if (!p) return;
    p->Name = std::string(text);
    // Sorting can move the renamed preset to another index.
    if (library.Kind == 0) SortPresets(library);
}

int PresetChannelNumber(const tPresets& library, int i)
{
    const Preset* p = GetPreset(library, i);
    if (!p || p->LibraryKind != 0) return 0;
    // The number is whatever precedes the first '-': "07 - Lead" gives "07 " and then 7.
    const size_t dash = p->Name.find('-');
    if (dash == std::string::npos) return 0;
    std::string number = p->Name.substr(0, dash);
    while (!number.empty() && number.back() == ' ') number.pop_back();
    // At most nine digits are accepted, so the value fits in an int. Any non-digit left after
    // trailing spaces are removed gives 0, and so do leading spaces and presets outside library 0.
    if (number.empty() || number.size() > 9) return 0;
    int n = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

int FindAlias(const tPresets& library, int number, std::string_view name)
{
    // Only the first 32 characters of the name are compared. The first match in library order
    // wins.
    const std::string_view wanted = name.substr(0, 32);
    for (int i = 0; i < library.Count(); ++i)
        if (PresetChannelNumber(library, i) == number && GetPreset(library, i)->Record.Name() == wanted) return i;
    return -1;
}

PresetValueResult PresetValue(const Show& show, const tPresets& library, int i, int position)
{
    PresetValueResult r;
    const Preset* p = GetPreset(library, i);
    if (!p || position < 0 || static_cast<size_t>(position) >= p->Values.size()) return r;
    const std::vector<ParameterKey> keys = PresetKeys(show.PresetMaps, p->Header);
    // A value beyond the key list has no key and gives the zero result.
    if (static_cast<size_t>(position) >= keys.size()) return r;
    r.Value = p->Values[static_cast<size_t>(position)];
    r.Key = keys[static_cast<size_t>(position)];
    return r;
}

void SetPresetValue(Show& show, tPresets& library, int i, ParameterKey key, uint8_t value)
{
    Preset* p = GetPreset(library, i);
    if (!p) return;
    const std::vector<ParameterKey> keys = PresetKeys(show.PresetMaps, p->Header);
    const size_t n = std::min(keys.size(), p->Values.size());
    for (size_t pos = 0; pos < n; ++pos) {
        // Keys of maps stored without channel carry only section and item.
        const bool channelFree = (keys[pos] >> 16) == 0;
        // Only the first matching position is written. A key that matches none leaves the preset
        // unchanged.
        if (channelFree ? (keys[pos] == (key & 0xFFFFu)) : (keys[pos] == key)) {
            p->Values[pos] = value;
            return;
        }
    }
}

void SortPresets(tPresets& library)
{
    std::stable_sort(library.Items.begin(), library.Items.end(),
                     [](const std::unique_ptr<Preset>& a, const std::unique_ptr<Preset>& b) {
                         // Names compare as unsigned bytes, so characters from 0x80 up sort after
                         // ASCII. Stable sorting keeps equal names in their current order.
                         return std::lexicographical_compare(
                             a->Name.begin(), a->Name.end(), b->Name.begin(), b->Name.end(),
                             [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
                     });
}

} // namespace k7
