// A show of real console size for the tracking benchmarks: 1,000 cues of 20,000
// values (128 channels with 156 parameters each), 100 channel records a cue,
// faders, mutes and names in every cue's scope, control groups in every fifth,
// and a relative cue after every tenth.
#pragma once
#include <string>
#include <vector>

#include "session/ShowBuilder.h"

namespace k7 {

constexpr int TrackingCues = 1000;
constexpr int TrackingInputs = 96;
constexpr int TrackingOutputs = 32;
constexpr int TrackingParameters = 156; // per channel: 20,000 values a cue

// Maps an index over the 128 mixer channels: 0 to 95 become type 1 numbers 1 to 96, and 96 to 127
// become type 3 numbers 1 to 32. For example, k = 100 gives type 3 number 5.
inline ChannelId TrackingChannel(int k)
{
    return k < TrackingInputs ? MakeChannelId(1, static_cast<uint8_t>(k + 1))
                              : MakeChannelId(3, static_cast<uint8_t>(k - TrackingInputs + 1));
}

inline void MakeTrackingBenchShow(Show& show)
{
    show.SessionName = "Tracking";
    for (int k = 0; k < TrackingInputs + TrackingOutputs; ++k) {
        const ChannelId id = TrackingChannel(k);
        AddChannel(show, ChannelType(id), ChannelNumber(id), "Ch " + std::to_string(k + 1), ChannelType(id));
    }
    // The 24 control groups are channels of type 8 but get no parameter keys, because the key loop
    // below covers only the first 128 indices.
    for (int cg = 1; cg <= 24; ++cg) AddChannel(show, 8, static_cast<uint8_t>(cg), "CG " + std::to_string(cg), 8);
    std::vector<ParameterKey> keys;
    for (int k = 0; k < TrackingInputs + TrackingOutputs; ++k) {
        const ChannelId id = TrackingChannel(k);
        // Parameters 0 to 39 go in the channel's main section (3 for type 1, 11 for type 3). The
        // other 116 go in sections 4, 5 and 6, 40 items each, with only 36 in section 6; p = 155
        // gives section 6, item 36.
        const uint8_t main = ChannelType(id) == 1 ? 3 : 11;
        for (int p = 0; p < TrackingParameters; ++p)
            keys.push_back(
                p < 40 ? MakeKey(id, main, static_cast<uint8_t>(p + 1))
                       : MakeKey(id, static_cast<uint8_t>(4 + (p - 40) / 40), static_cast<uint8_t>((p - 40) % 40 + 1)));
    }
    const int map = AddCueMap(show, keys);
    CueRecord& live = SetLiveSnapshot(show, map, 1);
    for (size_t v = 0; v < live.Values.size(); ++v) live.Values[v] = static_cast<uint8_t>(v * 5);
    for (int c = 0; c < TrackingCues; ++c) {
        // True for cues 1, 11, 21 and so on, the one after each tenth.
        const bool relative = c % 10 == 1;
        CueRecord& cue = AddCue(show, 100 * (c + 1), "Cue " + std::to_string(c + 1), map, 1, relative);
        for (size_t v = 0; v < cue.Values.size(); ++v)
            cue.Values[v] = static_cast<uint8_t>(relative ? v % 7 : (v * 31 + static_cast<size_t>(c) * (v % 3)) % 256);
        for (int item = 1; item <= 2; ++item) {
            cue.SetScopeItem(3, item, true);
            cue.SetScopeItem(11, item, true);
        }
        for (int item = 1; item <= 40; item += 3) cue.SetScopeItem(4, item, true);
        // Odd input bits are cleared only in cues where c % 7 == 3.
        for (int bit = 0; bit < TrackingInputs; ++bit) cue.SetInputBit(bit, c % 7 != 3 || bit % 2 == 0);
        cue.Flags = CueFlagInputNames | (c % 5 == 0 ? CueFlagControlGroups | CueFlagConsole6 : 0);
        for (int k = 0; k < 100; ++k) {
            auto r = CueChannelRecord::ForChannel(TrackingChannel(k));
            // From cue 500 on, the first record's name changes.
            r.SetName(k == 0 && c >= 500 ? "Lead 2" : "Ch " + std::to_string(k + 1));
            // Each record carries one control group bit, shifted by one every 50 cues: k = 0 at c
            // = 120 sets bit 2.
            r.SetControlGroups(1u << ((k + c / 50) % 24));
            cue.Channels.push_back(std::move(r));
        }
    }
    show.Snapshots.CurrentCue = -1;
    BuildKeyLists(show);
}

} // namespace k7
