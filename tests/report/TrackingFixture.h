// A small show for the tracking tests: three inputs (the third held), an aux
// output and two control groups; four cues with absolute and relative values,
// gaps in their scope, names and a channel that moves between control groups.
// The values each cue leaves are worked out by hand in TrackingTest.cpp.
#pragma once
#include <string>
#include <vector>

#include "session/ShowBuilder.h"

namespace k7::test {

inline const ChannelId In1 = MakeChannelId(1, 1), In2 = MakeChannelId(1, 2), In3 = MakeChannelId(1, 3),
                       Aux1 = MakeChannelId(3, 1), Cg1 = MakeChannelId(8, 1), Cg2 = MakeChannelId(8, 2);
inline const ParameterKey EqKey = MakeKey(In1, 4, 3);

// Value positions of the map.
enum TrackingPosition : size_t {
    In1Fader,
    In1Mute,
    In2Fader,
    In2Mute,
    In3Fader,
    In3Mute,
    AuxFader,
    AuxMute,
    In1Eq,
};

inline CueChannelRecord TrackingRecord(ChannelId id, const std::string& name, uint32_t groups)
{
    CueChannelRecord r = CueChannelRecord::ForChannel(id);
    r.SetName(name);
    r.SetControlGroups(groups);
    return r;
}

inline void MakeTrackingShow(Show& show)
{
    show.SessionName = "Tracking";
    AddChannel(show, 1, 1, "Eliza", 1);
    AddChannel(show, 1, 2, "Henry", 1);
    AddChannel(show, 1, 3, "Pea", 1).Record.SetHeld(true);
    AddChannel(show, 3, 1, "Aux 1", 3);
    AddChannel(show, 8, 1, "CG 1", 8);
    AddChannel(show, 8, 2, "CG 2", 8);
    const int map =
        AddCueMap(show, {MakeKey(In1, 3, 1), MakeKey(In1, 3, 2), MakeKey(In2, 3, 1), MakeKey(In2, 3, 2),
                         MakeKey(In3, 3, 1), MakeKey(In3, 3, 2), MakeKey(Aux1, 11, 1), MakeKey(Aux1, 11, 2), EqKey});
    CueRecord& live = SetLiveSnapshot(show, map, 1);
    live.Values = {100, 0, 100, 0, 100, 0, 100, 0, 10};

    const auto inputs = [](CueRecord& c, std::vector<int> bits) {
        for (int b : bits) c.SetInputBit(b, true);
    };
    // 1.00 Top: faders, mutes, the aux and the EQ in scope; names and control groups.
    CueRecord& top = AddCue(show, 100, "Top", map, 1);
    top.Values = {150, 0, 120, 255, 100, 0, 90, 0, 10};
    for (auto [section, item] : {std::pair{3, 1}, {3, 2}, {11, 1}, {11, 2}, {4, 3}})
        top.SetScopeItem(section, item, true);
    inputs(top, {0, 1, 2});
    top.Flags = CueFlagInputNames | CueFlagControlGroups;
    top.Channels = {TrackingRecord(In1, "Eliza", 1), TrackingRecord(In2, "Henry", 1), TrackingRecord(In3, "Pea", 2)};

    // 2.00 Scene: input faders only, and not input 2; no channel attributes.
    CueRecord& scene = AddCue(show, 200, "Scene", map, 1);
    scene.Values = {150, 255, 50, 255, 80, 255, 30, 255, 99};
    scene.SetScopeItem(3, 1, true);
    inputs(scene, {0, 2});
    scene.Channels = {TrackingRecord(In1, "Liza", 4)};

    // 3.00 Rel: relative to Scene: input 1 down 30, input 2 up 10 (from Scene's 50,
    // not the 120 the console holds), input 3 unchanged; mutes stored as values;
    // input 2 moves to control group 2.
    CueRecord& rel = AddCue(show, 300, "Rel", map, 1, true);
    rel.Values = {30, 255, 10, 255, 0, 0, 5, 0, 7};
    rel.SetSignBit(In1Fader, true);
    rel.SetScopeItem(3, 1, true);
    rel.SetScopeItem(3, 2, true);
    inputs(rel, {0, 1, 2});
    rel.Flags = CueFlagControlGroups;
    rel.Channels = {TrackingRecord(In1, "Eliza", 1), TrackingRecord(In2, "Henry", 2)};

    // 4.00 Alias: Eliza's alias, input 2 back in control group 1, a control-group
    // title; input 3 is held, so its name stays.
    CueRecord& alias = AddCue(show, 400, "Alias", map, 1);
    alias.Values = {120, 0, 60, 0, 80, 0, 0, 0, 0};
    alias.SetScopeItem(3, 1, true);
    inputs(alias, {0, 1, 2});
    alias.Flags = CueFlagInputNames | CueFlagControlGroups;
    alias.Channels = {TrackingRecord(In1, "Eliza gown", 1), TrackingRecord(In2, "Henry", 1),
                      TrackingRecord(In3, "Pea 2", 2), TrackingRecord(Cg1, "Leads", 0)};
    show.Snapshots.CurrentCue = -1;
    BuildKeyLists(show);
}

} // namespace k7::test
