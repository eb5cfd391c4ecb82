/*
 * Checks preset libraries. Adding a preset captures the live values that a channel holds for the
 * keys its library kind covers. Alias presets (kind 0) take a two-digit channel prefix in their
 * name, and each library stays sorted by name. The tests also cover maps shared between presets,
 * value lookup and editing, renaming and deleting, channel numbers read back from alias names, and
 * the packed time stamp. WithLive gives every live value as channel number × 10 + section + item,
 * so any captured byte shows where it came from.
 */
#include <gtest/gtest.h>

#include "show/ShowFixture.h"

namespace k7 {
namespace {

using test::ShowBuilder;

// Inputs 7 and 12 and output 1, with live values for sections 1, 4 and 6.
ShowBuilder WithLive()
{
    ShowBuilder b;
    b.AddChannel(1, 7, "Vox");
    b.AddChannel(1, 12, "Gtr");
    b.AddChannel(3, 1, "Out");
    std::vector<ParameterKey> keys;
    std::vector<uint8_t> values;
    // An id is type in the high byte and channel number in the low byte, matching the AddChannel
    // calls above.
    for (ChannelId id : {ChannelId{0x0107}, ChannelId{0x010C}, ChannelId{0x0301}})
        for (uint8_t section : {1, 4, 6, 8})
            for (uint8_t item : {1, 2}) {
                keys.push_back(MakeKey(id, section, item));
                // Input 12, section 1, item 1 gives 12 × 10 + 1 + 1 = 122. Values stay below 256
                // for every channel here.
                values.push_back(static_cast<uint8_t>(ChannelNumber(id) * 10 + section + item));
            }
    b.AddMap(keys);
    b.SetLive(values);
    // The show is finished here, so the tests read b.TheShow instead of calling Finish again.
    b.Finish();
    return b;
}

TEST(Presets, AliasesTakeTheChannelAndItsLiveValues)
{
    ShowBuilder b = WithLive();
    Show& s = b.TheShow;
    tPresets& aliases = *PresetLibrary(s, 0);
    const ChannelEntry& vox = *FindChannel(s.Console, 0x0107);

    // The stored name takes the channel number as two digits, while the channel record keeps the
    // plain name.
    EXPECT_EQ(AddPreset(s, aliases, vox, "Lead"), 0);
    const Preset& p = *GetPreset(aliases, 0);
    EXPECT_EQ(p.Name, "07 - Lead");
    EXPECT_EQ(p.Record.Name(), "Lead");
    EXPECT_EQ(p.Record.Id(), 0x0107);
    EXPECT_EQ(p.LibraryKind, 0);
    EXPECT_NE(p.Header.TimeStamp, 0u);
    // An alias takes two items in each of the four sections, and ValueCount matches the byte
    // count.
    EXPECT_EQ(p.Values.size(), 8u);
    EXPECT_EQ(p.Header.ValueCount, 8);
    EXPECT_EQ(p.Values[0], 72); // section 1 item 1 of input 7
    // Value index 2 is section 4, item 1, stored as a key without channel: 70 + 4 + 1 = 75. Index
    // 8 is past the end and gives key 0.
    EXPECT_EQ(PresetValue(s, aliases, 0, 2).Key, 0x0401u);
    EXPECT_EQ(PresetValue(s, aliases, 0, 2).Value, 75);
    EXPECT_EQ(PresetValue(s, aliases, 0, 8).Key, 0u);

    const ChannelEntry& gtr = *FindChannel(s.Console, 0x010C);
    EXPECT_EQ(AddPreset(s, aliases, gtr, "Lead"), 1); // "07 - Lead" < "12 - Lead"
    EXPECT_EQ(GetPreset(aliases, 1)->Name, "12 - Lead");
    // A second preset of the same kind reuses the first one's map and raises its UseCount instead
    // of building a new one.
    EXPECT_EQ(GetPreset(aliases, 1)->Header.MapId, p.Header.MapId); // shared map
    EXPECT_EQ(GetMap(s.PresetMaps, p.Header.MapId)->UseCount, 2);
    EXPECT_EQ(GetPreset(aliases, 1)->Values[0], 122);

    EXPECT_EQ(PresetChannelNumber(aliases, 1), 12);
    // FindAlias matches by channel number and plain name. A wrong name or a wrong channel gives
    // -1.
    EXPECT_EQ(FindAlias(aliases, 12, "Lead"), 1);
    EXPECT_EQ(FindAlias(aliases, 12, "Gtr"), -1);
    EXPECT_EQ(FindAlias(aliases, 3, "Lead"), -1);
}

TEST(Presets, KeyRangesByLibraryKind)
{
    struct Case {
        uint8_t Kind;
        ChannelId Channel;
        std::vector<ParameterKey> Keys;
    };
    // Kinds 1 and 5 keep only section 4 and kind 2 keeps sections 6 and 8, whatever the channel
    // type. Names for these kinds get no prefix.
    const Case cases[] = {
        {1, 0x0107, {0x0401, 0x0402}},
        {5, 0x0301, {0x0401, 0x0402}},
        {2, 0x010C, {0x0601, 0x0602, 0x0801, 0x0802}},
    };
    for (const Case& c : cases) {
        ShowBuilder b = WithLive();
        Show& s = b.TheShow;
        tPresets& lib = *PresetLibrary(s, c.Kind);
        const int i = AddPreset(s, lib, *FindChannel(s.Console, c.Channel), "P");
        ASSERT_EQ(i, 0);
        const Preset& p = *GetPreset(lib, 0);
        EXPECT_EQ(p.Name, "P");
        EXPECT_EQ(p.LibraryKind, c.Kind);
        ASSERT_EQ(p.Values.size(), c.Keys.size());
        for (size_t k = 0; k < c.Keys.size(); ++k) {
            EXPECT_EQ(PresetValue(s, lib, 0, static_cast<int>(k)).Key, c.Keys[k]);
            // The full key is rebuilt as the channel id shifted 16 bits above the section/item
            // key. StoredValue with -1 reads the live snapshot.
            EXPECT_EQ(p.Values[k], StoredValue(s, -1, static_cast<ParameterKey>(c.Channel) << 16 | c.Keys[k]));
        }
    }
}

TEST(Presets, WholeTypeLibraryKeepsFullKeys)
{
    ShowBuilder b;
    b.AddChannel(15, 1, "Fx");
    // Kind 6 takes every key whose channel shares the type byte 0x0F, across sections and channel
    // numbers. The type-16 key is left out, giving three values.
    b.AddMap({MakeKey(0x0F01, 63, 1), MakeKey(0x0F02, 63, 5), MakeKey(0x0F02, 64, 1), MakeKey(0x1001, 63, 1)});
    b.SetLive({1, 2, 3, 4});
    Show& s = b.Finish();
    tPresets& lib = *PresetLibrary(s, 6);
    ASSERT_EQ(AddPreset(s, lib, *FindChannel(s.Console, 0x0F01), "All"), 0);
    const Preset& p = *GetPreset(lib, 0);
    EXPECT_EQ(p.Values, (Bytes{1, 2, 3}));
    // Keys in this library keep their channel part.
    EXPECT_EQ(PresetValue(s, lib, 0, 1).Key, MakeKey(0x0F02, 63, 5));
    SetPresetValue(s, lib, 0, MakeKey(0x0F02, 63, 5), 99);
    SetPresetValue(s, lib, 0, MakeKey(0x0F03, 63, 5), 77); // another channel: absent
    EXPECT_EQ(p.Values, (Bytes{1, 99, 3}));
}

TEST(Presets, NoLiveSnapshotNoPreset)
{
    ShowBuilder b;
    b.AddChannel(1, 1, "In");
    Show& s = b.TheShow;
    // Without a live snapshot there is nothing to capture: -1 comes back and the library stays
    // empty.
    EXPECT_EQ(AddPreset(s, *PresetLibrary(s, 0), *FindChannel(s.Console, 0x0101), "x"), -1);
    EXPECT_EQ(PresetLibrary(s, 0)->Count(), 0);
    // Kind 3 has no library.
    EXPECT_EQ(PresetLibrary(s, 3), nullptr);
}

TEST(Presets, ChannelNumbersFromDisplayNames)
{
    tPresets lib;
    // Only leading digits followed by " - " give a number. Extra spaces before the dash are
    // accepted, while names that start with a letter, start with the dash, or have no dash give 0.
    for (const char* name : {"12  - Lead", "Lead", "x1 - Lead", " - Lead", "7 - Lead", "3 - x"}) {
        auto p = std::make_unique<Preset>();
        p->Name = name;
        lib.Items.push_back(std::move(p));
    }
    lib.Items[5]->LibraryKind = 1; // not an alias
    const int expected[] = {12, 0, 0, 0, 7, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PresetChannelNumber(lib, i), expected[i]) << lib.Items[i]->Name;
    // An index past the end gives 0.
    EXPECT_EQ(PresetChannelNumber(lib, 6), 0);
}

TEST(Presets, RenameSortDeleteAndSetValue)
{
    ShowBuilder b = WithLive();
    Show& s = b.TheShow;
    tPresets& aliases = *PresetLibrary(s, 0);
    AddPreset(s, aliases, *FindChannel(s.Console, 0x0107), "B");
    AddPreset(s, aliases, *FindChannel(s.Console, 0x0107), "A");
    EXPECT_EQ(GetPreset(aliases, 0)->Name, "07 - A");
    // A rename is stored as given, without a channel prefix, and the list is sorted again. "zz"
    // moves behind "07 - B".
    RenamePreset(aliases, 0, "zz");
    EXPECT_EQ(GetPreset(aliases, 1)->Name, "zz");
    RenamePreset(aliases, 1, "");
    EXPECT_EQ(GetPreset(aliases, 0)->Name, ""); // no name sorts first
    RenamePreset(aliases, 0, "a");
    EXPECT_EQ(GetPreset(aliases, 1)->Name, "a");
    RenamePreset(aliases, 0, "Z"); // byte order: upper case before lower case
    EXPECT_EQ(GetPreset(aliases, 0)->Name, "Z");

    // Alias maps store keys without channel: any channel's key finds its item.
    SetPresetValue(s, aliases, 0, MakeKey(0x0107, 4, 2), 200);
    // Index 3 is section 4, item 2. The key for section 9, item 9 is not in the map and is
    // ignored.
    EXPECT_EQ(PresetValue(s, aliases, 0, 3).Value, 200);
    SetPresetValue(s, aliases, 0, MakeKey(0x0107, 9, 9), 1);

    DeletePreset(aliases, 0);
    // Index 5 is out of range and is ignored, leaving one preset.
    DeletePreset(aliases, 5);
    EXPECT_EQ(aliases.Count(), 1);
}

TEST(Presets, PackedFileTime)
{
    // The expectations follow the DOS packed layout. Seconds are halved into bits 0–4 (31 → 15),
    // then come minutes, hours, day and month, and the top seven bits hold the year minus 1980
    // (2024 → 44).
    const uint32_t t = PackedFileTime(2024, 3, 15, 13, 45, 31);
    EXPECT_EQ(t & 0x1F, 15u);
    EXPECT_EQ((t >> 5) & 0x3F, 45u);
    EXPECT_EQ((t >> 11) & 0x1F, 13u);
    EXPECT_EQ((t >> 16) & 0x1F, 15u);
    EXPECT_EQ((t >> 21) & 0x0F, 3u);
    EXPECT_EQ(t >> 25, 44u);
}

} // namespace
} // namespace k7
