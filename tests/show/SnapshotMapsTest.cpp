#include <gtest/gtest.h>

#include "show/ShowFixture.h"

namespace k7 {
namespace {

using test::ShowBuilder;

tMapKey ListOf(std::vector<ParameterKey> keys)
{
    tSnapshotMaps maps;
    auto m = std::make_unique<SnapshotMap>();
    m->Keys = std::move(keys);
    maps.Slots.push_back(std::move(m));
    BuildKeyList(maps, 0, 1);
    return std::move(*maps.Slots[0]->KeyList);
}

TEST(SnapshotMaps, KeyListSearch)
{
    EXPECT_FALSE(KeyListSearch(ListOf({}), 5).Found);
    EXPECT_EQ(KeyListSearch(ListOf({}), 5).Index, 0);

    const tMapKey list = ListOf({30, 20, 10, 20});
    struct Case {
        ParameterKey Key;
        bool Found;
        int Index;
    };
    for (Case c : {Case{20, true, 1}, Case{25, false, 3}, Case{40, false, 4}, Case{5, false, 0}, Case{10, true, 0}}) {
        const KeySearchResult r = KeyListSearch(list, c.Key);
        EXPECT_EQ(r.Found, c.Found) << c.Key;
        EXPECT_EQ(r.Index, c.Index) << c.Key;
    }
    EXPECT_TRUE(list.HasDuplicates);
    // Positions follow the run's value order.
    EXPECT_EQ(list.Items[0].Position, 2u);
    EXPECT_EQ(list.Items[3].Position, 0u);
}

TEST(SnapshotMaps, HighTypesSortFirst)
{
    const tMapKey list = ListOf({0x01000101, 0x80000101, 0xFF000001});
    EXPECT_EQ(static_cast<ParameterKey>(list.Items[0].Key), 0x80000101u);
    EXPECT_EQ(static_cast<ParameterKey>(list.Items[1].Key), 0xFF000001u);
    EXPECT_EQ(static_cast<ParameterKey>(list.Items[2].Key), 0x01000101u);
    EXPECT_TRUE(KeyListSearch(list, 0xFF000001).Found);
}

TEST(SnapshotMaps, RunsSkipEmptySlotsAndKeepTheFirstList)
{
    ShowBuilder b;
    b.AddMap({1, 2});
    b.TheShow.CueMaps.Slots.push_back(nullptr);
    b.AddMap({3});
    tSnapshotMaps& maps = b.TheShow.CueMaps;
    BuildKeyList(maps, 0, 3);
    ASSERT_NE(RunKeyList(maps, 0), nullptr);
    EXPECT_EQ(RunKeyList(maps, 0)->RunKeys, (std::vector<ParameterKey>{1, 2, 3}));
    BuildKeyList(maps, 0, 1); // a shorter run from the same slot keeps the first list
    EXPECT_EQ(RunKeyList(maps, 0)->RunKeys.size(), 3u);
    BuildKeyList(maps, 1, 1); // empty slot: nothing
    BuildKeyList(maps, 2, 9); // a run past the end stops at the last slot
    EXPECT_EQ(RunKeyList(maps, 2)->RunKeys, (std::vector<ParameterKey>{3}));
    BuildKeyList(maps, 7, 1);
    EXPECT_EQ(GetMap(maps, 7), nullptr);
}

// Live keys of two input channels (sections 1, 4 and 6) and of an output.
tMapKey LiveKeys()
{
    std::vector<ParameterKey> keys;
    for (ChannelId id : {ChannelId{0x0101}, ChannelId{0x0102}, ChannelId{0x0301}})
        for (uint8_t section : {1, 4, 6})
            for (uint8_t item : {1, 2}) keys.push_back(MakeKey(id, section, item));
    return ListOf(keys);
}

TEST(SnapshotMaps, AddMapCutsAChannelFreeRangeAndSharesEqualRuns)
{
    const tMapKey live = LiveKeys();
    tSnapshotMaps maps;
    const AddMapResult first = AddMap(maps, &live, 0x01010000, 0x01010000, 1);
    ASSERT_NE(first.Map, nullptr);
    EXPECT_EQ(first.MapId, 0);
    EXPECT_EQ(first.MapCount, 1);
    EXPECT_EQ(first.Map->Keys, (std::vector<ParameterKey>{0x0101, 0x0102, 0x0401, 0x0402, 0x0601, 0x0602}));
    EXPECT_EQ(first.Map->LowKey, 0x01000000u); // channel number cleared
    EXPECT_EQ(first.Map->UseCount, 1);

    // Another input channel over the same range shares the map.
    const AddMapResult second = AddMap(maps, &live, 0x01020000, 0x01020000, 1);
    EXPECT_EQ(second.MapId, 0);
    EXPECT_EQ(second.Map, first.Map);
    EXPECT_EQ(first.Map->UseCount, 2);
    EXPECT_EQ(maps.Count(), 2);
    EXPECT_EQ(GetMap(maps, 1), nullptr); // the new map's slot was emptied

    // Section 4 only, of the output: a different map that takes the empty slot.
    const AddMapResult section4 = AddMap(maps, &live, 0x03010400, 0x03010400, 1);
    EXPECT_EQ(section4.MapId, 1);
    EXPECT_EQ(section4.Map->Keys, (std::vector<ParameterKey>{0x0401, 0x0402}));

    // Sections 4 to 6 of one channel.
    const AddMapResult range = AddMap(maps, &live, 0x01010400, 0x01010600, 1);
    EXPECT_EQ(range.Map->Keys, (std::vector<ParameterKey>{0x0401, 0x0402, 0x0601, 0x0602}));

    // Different channel numbers keep whole keys.
    const AddMapResult wide = AddMap(maps, &live, 0x01010000, 0x01020000, 1);
    EXPECT_EQ(wide.Map->Keys.size(), 12u);
    EXPECT_EQ(wide.Map->Keys.front(), 0x01010101u);

    EXPECT_EQ(AddMap(maps, nullptr, 1, 1, 1).Map, nullptr);
}

TEST(SnapshotMaps, AddMapKeepsTheLiveValueOrder)
{
    // A live map that is not stored in key order still gives the keys in range.
    const tMapKey live = ListOf({0x02010101, 0x01010602, 0x01010101, 0x01010401, 0x01020101});
    tSnapshotMaps maps;
    const AddMapResult r = AddMap(maps, &live, 0x01010000, 0x01010000, 1);
    EXPECT_EQ(r.Map->Keys, (std::vector<ParameterKey>{0x0602, 0x0101, 0x0401}));
}

TEST(SnapshotMaps, AddMapWarnsAboutMoreThanOneBlock)
{
    std::vector<ParameterKey> keys;
    for (int k = 0; k < MaxKeysPerMap + 10; ++k) keys.push_back(0x01010000u + static_cast<ParameterKey>(k));
    const tMapKey live = ListOf(keys);
    tSnapshotMaps maps;
    std::vector<std::string> messages;
    const AddMapResult r =
        AddMap(maps, &live, 0x01010000, 0x01010000, 1, [&](const std::string& m) { messages.push_back(m); });
    EXPECT_EQ(messages, (std::vector<std::string>{"Warning: multiple map blocks not yet implemented"}));
    EXPECT_EQ(r.Map->Keys.size(), static_cast<size_t>(MaxKeysPerMap));
}

TEST(SnapshotMaps, CopiesLeaveKeyListsBehind)
{
    ShowBuilder b;
    b.AddMap({5, 6});
    BuildKeyList(b.TheShow.CueMaps, 0, 1);
    const tSnapshotMaps copy = b.TheShow.CueMaps;
    EXPECT_EQ(GetMap(copy, 0)->Keys, (std::vector<ParameterKey>{5, 6}));
    EXPECT_EQ(RunKeyList(copy, 0), nullptr);
}

} // namespace
} // namespace k7
