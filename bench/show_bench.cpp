// Cost of the cue simulation on large shows: recalling one cue with 20,000
// values in scope, and one live fader move carried through 1,000 cues.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "show/Show.h"

namespace {

using namespace k7;

// 200 input channels with 100 parameters each (section 2, items 1..100).
constexpr int RecallChannels = 200;
constexpr int RecallItems = 100;

// Builds one input group of 200 channels and two maps with identical 20,000-key lists. The live
// snapshot and the first cue are all zeros; the second cue is the one recalled. liveOnOwnMap only
// changes the live snapshot's map id, and relative only changes the recalled cue's kind and sign
// bits.
std::unique_ptr<Show> RecallShow(bool liveOnOwnMap, bool relative)
{
    auto show = std::make_unique<Show>();
    tGroup inputs{1, {}};
    std::vector<ParameterKey> keys;
    for (int ch = 1; ch <= RecallChannels; ++ch) {
        ChannelEntry e;
        e.Record.SetId(MakeChannelId(1, static_cast<uint8_t>(ch)));
        e.Record.SetNumber(static_cast<uint8_t>(ch));
        e.Record.SetKind(1);
        e.Record.SetName("In" + std::to_string(ch));
        inputs.Entries.push_back(e);
        for (int item = 1; item <= RecallItems; ++item)
            keys.push_back(MakeKey(MakeChannelId(1, static_cast<uint8_t>(ch)), 2, static_cast<uint8_t>(item)));
    }
    show->Console.Groups.push_back(std::move(inputs));
    // The two maps hold the same keys, so the own-map case differs from the shared case in the map
    // id alone, not in content.
    for (int m = 0; m < 2; ++m) {
        auto map = std::make_unique<SnapshotMap>();
        map->Keys = keys;
        show->CueMaps.Slots.push_back(std::move(map));
    }
    auto snapshot = [&](int mapId) {
        auto c = std::make_unique<CueRecord>();
        c->Header.MapId = static_cast<uint16_t>(mapId);
        c->Header.MapCount = 1;
        c->Header.ValueCount = static_cast<uint16_t>(keys.size());
        c->Values.assign(keys.size(), 0);
        return c;
    };
    show->Snapshots.LiveSnapshot = snapshot(liveOnOwnMap ? 1 : 0);
    show->Snapshots.Cues.push_back(snapshot(0));
    auto cue = snapshot(0);
    // The product is truncated to uint8_t; for example, k = 40 gives 280, which is stored as 24.
    for (size_t k = 0; k < cue->Values.size(); ++k) cue->Values[k] = static_cast<uint8_t>(k * 7);
    // Puts items 0 to 183 of section 2 in scope, and then one input bit for each of the 200
    // channels.
    for (int item = 0; item < 184; ++item) cue->SetScopeItem(2, item, true);
    for (int bit = 0; bit < RecallChannels; ++bit) cue->SetInputBit(bit, true);
    cue->Flags = CueFlagInputNames;
    for (int ch = 1; ch <= RecallChannels; ++ch) {
        CueChannelRecord r = CueChannelRecord::ForChannel(MakeChannelId(1, static_cast<uint8_t>(ch)));
        r.SetName("In" + std::to_string(ch));
        cue->Channels.push_back(r);
    }
    if (relative) {
        cue->Header.Kind = KindRelative;
        // One sign bit per value, rounded up to whole bytes: 20,000 values need 2,500 bytes. 0x55
        // sets every other bit.
        cue->SignBits.assign((cue->Values.size() + 7) / 8, 0x55);
    }
    show->Snapshots.Cues.push_back(std::move(cue));
    // Runs after every cue and map is in place and before any recall.
    BuildKeyLists(*show);
    return show;
}

void RecallArgs(benchmark::State& state, bool liveOnOwnMap, bool relative)
{
    auto show = RecallShow(liveOnOwnMap, relative);
    const int values = RecallChannels * RecallItems;
    // Index 1 is the second cue pushed, the one with values and scope set.
    for (auto _ : state) benchmark::DoNotOptimize(RecallCue(*show, 1));
    state.counters["values"] = values;
    // kIsIterationInvariantRate multiplies by the iteration count and divides by time, giving
    // values per second, and kInvert turns that into seconds per value; for example, 2 ms per
    // recall gives 20,000 / 0.002 = 1e7 values per second, shown as 100 ns per value.
    state.counters["per_value"] =
        benchmark::Counter(values, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RecallSharedMap(benchmark::State& state) { RecallArgs(state, false, false); }
void BM_RecallLiveOnOwnMap(benchmark::State& state) { RecallArgs(state, true, false); }
// The relative case is always built with the live snapshot on its own map.
void BM_RecallRelative(benchmark::State& state) { RecallArgs(state, true, true); }
BENCHMARK(BM_RecallSharedMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecallLiveOnOwnMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecallRelative)->Unit(benchmark::kMicrosecond);

// 1,000 absolute cues, each with 100 channel records and 10 parameters per channel.
constexpr int LiveCues = 1000;
constexpr int LiveChannels = 100;

// 100 channels with sections 1 to 5 and items 1 and 2 give 1,000 keys in one shared map. There are
// 1,000 cues, each holding 1,000 values of 100 and a copy of the same 100 channel records; when
// shuffled, each cue gets its own record order.
std::unique_ptr<Show> LiveShow(bool shuffledRecords)
{
    auto show = std::make_unique<Show>();
    tGroup inputs{1, {}};
    std::vector<ParameterKey> keys;
    for (int ch = 1; ch <= LiveChannels; ++ch) {
        ChannelEntry e;
        e.Record.SetId(MakeChannelId(1, static_cast<uint8_t>(ch)));
        e.Record.SetKind(1);
        e.Record.SetName("In" + std::to_string(ch));
        inputs.Entries.push_back(e);
        for (uint8_t section : {1, 2, 3, 4, 5})
            for (uint8_t item : {1, 2})
                keys.push_back(MakeKey(MakeChannelId(1, static_cast<uint8_t>(ch)), section, item));
    }
    show->Console.Groups.push_back(std::move(inputs));
    auto map = std::make_unique<SnapshotMap>();
    map->Keys = keys;
    show->CueMaps.Slots.push_back(std::move(map));
    // The fixed seed makes every run shuffle the same way; the one generator is shared across
    // cues, so each cue draws a different order.
    std::mt19937 random(7);
    std::vector<CueChannelRecord> records;
    for (int ch = 1; ch <= LiveChannels; ++ch) {
        CueChannelRecord r = CueChannelRecord::ForChannel(MakeChannelId(1, static_cast<uint8_t>(ch)));
        r.SetName("In" + std::to_string(ch));
        records.push_back(r);
    }
    for (int j = 0; j < LiveCues; ++j) {
        auto c = std::make_unique<CueRecord>();
        c->Header.MapCount = 1;
        c->Values.assign(keys.size(), 100);
        c->Channels = records;
        if (shuffledRecords) std::shuffle(c->Channels.begin(), c->Channels.end(), random);
        // Cue numbers run 100, 200, up to 100,000.
        c->Timing.Number = 100 * (j + 1);
        show->Snapshots.Cues.push_back(std::move(c));
    }
    // The live state starts as a copy of cue 0, which is also made current, with live update
    // switched on.
    show->Snapshots.LiveSnapshot = std::make_unique<CueRecord>(*show->Snapshots.Cues[0]);
    BuildKeyLists(*show);
    show->Snapshots.CurrentCue = 0;
    show->Snapshots.LiveUpdate = true;
    return show;
}

void LiveArgs(benchmark::State& state, bool shuffled)
{
    auto show = LiveShow(shuffled);
    // Channel 50, section 3, item 1: one of the keys put in the map above.
    const ParameterKey fader = MakeKey(MakeChannelId(1, 50), 3, 1);
    int value = 0;
    // The value counts 0 to 255 and then wraps, so consecutive iterations never write the same
    // value.
    for (auto _ : state) ApplyLiveValue(*show, fader, value++ & 0xFF);
    state.counters["cues"] = LiveCues;
}

void BM_LiveFaderOverCues(benchmark::State& state) { LiveArgs(state, false); }
void BM_LiveFaderShuffledRecords(benchmark::State& state) { LiveArgs(state, true); }
BENCHMARK(BM_LiveFaderOverCues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveFaderShuffledRecords)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
