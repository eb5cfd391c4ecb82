// Small shows for the show layer's tests: a layout, maps, a live snapshot and
// cues, made with the session's show builder.
#pragma once
#include <string>
#include <vector>

#include "session/ShowBuilder.h"
#include "show/Show.h"

namespace k7::test {

// The show layer's view of the session's show builder (session/ShowBuilder.h): the
// same channels, maps and cues, with the values of each snapshot given in place.
class ShowBuilder {
public:
    Show TheShow;

    // Entry kind = the channel type unless given.
    ChannelEntry& AddChannel(uint8_t type, uint8_t number, const std::string& name, int kind = -1)
    {
        return k7::AddChannel(TheShow, type, number, name, static_cast<uint8_t>(kind < 0 ? type : kind));
    }

    int AddMap(std::vector<ParameterKey> keys) { return AddCueMap(TheShow, std::move(keys)); }

    CueRecord& SetLive(std::vector<uint8_t> values, int mapId = 0, int mapCount = 1)
    {
        CueRecord& live = SetLiveSnapshot(TheShow, mapId, mapCount);
        SetValues(live, std::move(values));
        return live;
    }

    CueRecord& AddCue(int32_t number, std::vector<uint8_t> values, bool relative = false, int mapId = 0,
                      int mapCount = 1)
    {
        CueRecord& cue = k7::AddCue(TheShow, number, "", mapId, mapCount, relative);
        SetValues(cue, std::move(values));
        if (relative) cue.SignBits.assign((cue.Values.size() + 7) / 8, 0);
        return cue;
    }

    // A cue channel record carrying the channel's name.
    static CueChannelRecord Record(ChannelId id, const std::string& name)
    {
        CueChannelRecord r = CueChannelRecord::ForChannel(id);
        r.SetName(name);
        return r;
    }

    Show& Finish()
    {
        BuildKeyLists(TheShow);
        return TheShow;
    }

private:
    // Values given in place of the builder's zeros (a test may give fewer or more than the maps hold).
    static void SetValues(CueRecord& c, std::vector<uint8_t> values)
    {
        c.Values = std::move(values);
        c.Header.ValueCount = static_cast<uint16_t>(c.Values.size());
    }
};

} // namespace k7::test
