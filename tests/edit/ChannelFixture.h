// A small show for the channel and control-group edits: ten input channels
// (In1..In10) and one channel of each output type, cues whose channel lists
// hold a record per channel and control groups 1 to 3 with given titles, and
// an alias library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "session/ShowBuilder.h"
#include "support/EditRecorders.h"

namespace k7::test {

// One channel of each type that has a mute switch besides inputs.
inline const std::vector<ChannelId> OutputChannels{MakeChannelId(2, 1), MakeChannelId(3, 1), MakeChannelId(4, 1),
                                                   MakeChannelId(5, 1)};
inline ChannelId Input(int n) { return MakeChannelId(1, static_cast<uint8_t>(n)); }

struct ChannelFixture {
    Show TheShow;
    ViewRecorder Views;
    ScriptedUser User;
    RecordingLink Link;
    EditContext Ctx{TheShow, Views, User, Link};

    // One cue per entry of `cg1`: CG1's title in that cue, none = no CG1 record.
    // CG2 is titled "Two" and CG3 "Three" in every cue.
    explicit ChannelFixture(std::vector<std::optional<std::string>> cg1 = {"A", "A", "A"})
    {
        for (int n = 1; n <= 10; ++n) AddChannel(TheShow, 1, static_cast<uint8_t>(n), "In" + std::to_string(n), 1);
        // Sets: In1 and In4 in set 1 (index 0), In2 in set 2; In4 listed first
        // so that members come out by ChannelId, not by list order.
        std::swap(FindGroup(TheShow.Console, 1)->Entries[0], FindGroup(TheShow.Console, 1)->Entries[3]);
        InputEntry(1).Record.SetSets(1);
        InputEntry(4).Record.SetSets(1);
        InputEntry(2).Record.SetSets(2);
        for (ChannelId id : OutputChannels) AddChannel(TheShow, ChannelType(id), ChannelNumber(id), "Out", 2);
        TheShow.BankNames.SetName(0, "Leads");
        TheShow.ChannelSets.SetName(1, "Singers");

        std::vector<ParameterKey> keys;
        for (int n = 1; n <= 10; ++n) {
            keys.push_back(MakeKey(Input(n), 3, 1));
            keys.push_back(MakeKey(Input(n), 3, 2));
            keys.push_back(MakeKey(Input(n), 4, 3));
        }
        for (ChannelId id : OutputChannels) keys.push_back(MuteKey(id));
        std::sort(keys.begin(), keys.end(),
                  [](ParameterKey a, ParameterKey b) { return static_cast<int32_t>(a) < static_cast<int32_t>(b); });
        const int map = AddCueMap(TheShow, keys);
        SetLiveSnapshot(TheShow, map, 1);
        for (size_t i = 0; i < cg1.size(); ++i) {
            CueRecord& cue = AddCue(TheShow, static_cast<int32_t>(100 * (i + 1)), "Cue" + std::to_string(i), map, 1);
            for (int n = 1; n <= 10; ++n) {
                auto rec = CueChannelRecord::ForChannel(Input(n));
                rec.SetName("In" + std::to_string(n));
                cue.Channels.push_back(rec);
            }
            for (ChannelId id : OutputChannels) cue.Channels.push_back(CueChannelRecord::ForChannel(id));
            for (int g = 1; g <= 3; ++g) {
                if (g == 1 && !cg1[i]) continue;
                auto rec = CueChannelRecord::ForChannel(MakeChannelId(8, static_cast<uint8_t>(g)));
                rec.SetName(g == 1 ? *cg1[i] : g == 2 ? "Two" : "Three");
                cue.Channels.push_back(rec);
            }
        }
        // Aliases of In2: its current-name alias and "Vox", which stores a fader and an EQ value.
        const int aliasMap = AddPresetMap(TheShow, {MakeKey(0, 3, 1), MakeKey(0, 4, 3)}, true);
        AddPresetEntry(TheShow, 0, "In2", aliasMap, {11, 12}, &InputEntry(2));
        Preset& vox = AddPresetEntry(TheShow, 0, "Vox", aliasMap, {77, 88}, &InputEntry(2));
        vox.Record.SetAttribute(AttrFirst, 5);
        vox.Record.SetAttribute(AttrFourth, -6);
        vox.Record.SetAttr254(9);
        SortPresets(*PresetLibrary(TheShow, 0));
        BuildKeyLists(TheShow);
    }

    ChannelEntry& InputEntry(int number) { return *InputChannel(TheShow, number); }
    tPresets& Aliases() { return *PresetLibrary(TheShow, 0); }
    int AliasIndex(const std::string& displayName)
    {
        for (int i = 0; i < Aliases().Count(); ++i)
            if (GetPreset(Aliases(), i)->Name == displayName) return i;
        return -1;
    }
    std::vector<std::string> AliasNames()
    {
        std::vector<std::string> out;
        for (const auto& p : Aliases().Items) out.push_back(p->Name);
        return out;
    }
    CueChannelRecord& Group(int cue, int g) { return *ControlGroupRecord(TheShow, cue, g); }
    CueChannelRecord& Channel(int cue, ChannelId id)
    {
        return *FindCueChannelRecord(GetCue(TheShow, cue)->Channels, ChannelType(id), ChannelNumber(id));
    }
    // CG g's title in every cue (a cue without the group shows "-").
    std::vector<std::string> Titles(int g)
    {
        std::vector<std::string> out;
        for (int i = 0; i < TheShow.Snapshots.Count(); ++i) {
            const CueChannelRecord* r = ControlGroupRecord(TheShow, i, g);
            out.push_back(r ? r->Name() : "-");
        }
        return out;
    }
    // The control-group mask of channel `id` in every cue.
    std::vector<uint32_t> Masks(ChannelId id)
    {
        std::vector<uint32_t> out;
        for (int i = 0; i < TheShow.Snapshots.Count(); ++i) out.push_back(Channel(i, id).ControlGroups());
        return out;
    }
    // Makes channel `id` a member of the groups in `mask` in every cue.
    void SetMasks(ChannelId id, uint32_t mask)
    {
        for (int i = 0; i < TheShow.Snapshots.Count(); ++i) Channel(i, id).SetControlGroups(mask);
    }
    int Muted(int cue, ChannelId id) { return StoredValue(TheShow, cue, MuteKey(id)); }
    // The kinds of the messages sent, with the cue or index each went to.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (const SentMessage& m : Link.Sent) {
            switch (m.Kind) {
            case SentMessage::Kind::CueChannelEntry:
                out.push_back("Entry(" + std::to_string(m.Index) + "," + Id(static_cast<ChannelId>(m.Value)) + ")");
                break;
            case SentMessage::Kind::CueChannelFlag:
                out.push_back("Flag(" + std::to_string(m.Index) + "," + Key(static_cast<ParameterKey>(m.Param)) + "=" +
                              std::to_string(m.Value) + ")");
                break;
            case SentMessage::Kind::CueValue:
                out.push_back("Value(" + std::to_string(m.Param) + "," + std::to_string(m.Index) + "," +
                              std::to_string(m.Value) + ")");
                break;
            case SentMessage::Kind::CueText:
                out.push_back("Text(" + std::to_string(m.Code) + "," + std::to_string(m.Param) + "," +
                              std::to_string(m.Index) + "," + m.Text + ")");
                break;
            case SentMessage::Kind::PresetChange:
                out.push_back("Preset(" + std::to_string(m.Param) + "," + std::to_string(m.Code) + "," +
                              std::to_string(m.Index) + "," + Id(static_cast<ChannelId>(m.Value)) + ")");
                break;
            case SentMessage::Kind::ChannelName:
                out.push_back("Name(" + Id(static_cast<ChannelId>(m.Value)) + "," + m.Text + ")");
                break;
            default: out.push_back("?");
            }
        }
        return out;
    }
    static std::string Id(ChannelId id)
    {
        return (ChannelType(id) == 8 ? "CG" : "T" + std::to_string(ChannelType(id)) + ".") +
               std::to_string(ChannelNumber(id));
    }
    static std::string Key(ParameterKey key)
    {
        return Id(KeyChannel(key)) + ":" + std::to_string(KeySection(key)) + "." + std::to_string(KeyItem(key));
    }
};

} // namespace k7::test
