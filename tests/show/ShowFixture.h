// Small hand-built shows for the show layer's tests: a layout, maps, a live
// snapshot and cues, set up field by field.
#pragma once
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7::test {

class ShowBuilder {
public:
    Show show;

    ChannelEntry& AddChannel(uint8_t type, uint8_t number, const std::string& name, int kind = -1)
    {
        tGroup* g = FindGroup(show.Console, type);
        if (!g) {
            show.Console.Groups.push_back(tGroup{type, {}});
            g = &show.Console.Groups.back();
        }
        ChannelEntry e;
        e.Record.SetId(MakeChannelId(type, number));
        e.Record.SetNumber(static_cast<uint8_t>(g->Entries.size() + 1));
        e.Record.SetKind(static_cast<uint8_t>(kind < 0 ? type : kind));
        e.Record.SetName(name);
        g->Entries.push_back(e);
        return g->Entries.back();
    }

    int AddMap(std::vector<ParameterKey> keys)
    {
        auto m = std::make_unique<SnapshotMap>();
        m->Keys = std::move(keys);
        show.CueMaps.Slots.push_back(std::move(m));
        return show.CueMaps.Count() - 1;
    }

    CueRecord& SetLive(std::vector<uint8_t> values, int mapId = 0, int mapCount = 1)
    {
        auto c = std::make_unique<CueRecord>();
        Fill(*c, std::move(values), mapId, mapCount);
        show.Snapshots.LiveSnapshot = std::move(c);
        return *show.Snapshots.LiveSnapshot;
    }

    CueRecord& AddCue(int32_t number, std::vector<uint8_t> values, bool relative = false, int mapId = 0,
                      int mapCount = 1)
    {
        auto c = std::make_unique<CueRecord>();
        Fill(*c, std::move(values), mapId, mapCount);
        c->Timing.Number = number;
        if (relative) {
            c->Header.Kind = KindRelative;
            c->SignBits.assign((c->Values.size() + 7) / 8, 0);
        }
        show.Snapshots.Cues.push_back(std::move(c));
        return *show.Snapshots.Cues.back();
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
        BuildKeyLists(show);
        return show;
    }

private:
    static void Fill(CueRecord& c, std::vector<uint8_t> values, int mapId, int mapCount)
    {
        c.Values = std::move(values);
        c.Header.ValueCount = static_cast<uint16_t>(c.Values.size());
        c.Header.MapId = static_cast<uint16_t>(mapId);
        c.Header.MapCount = static_cast<uint16_t>(mapCount);
    }
};

} // namespace k7::test
