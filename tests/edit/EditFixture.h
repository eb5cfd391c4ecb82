// A small show built in memory for the edit-layer tests: one map of a few
// keys, a live snapshot and cues with given numbers, plus recorders for the
// views, the user and the link.
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include "edit/EditContext.h"
#include "show/Show.h"
#include "support/EditRecorders.h"

namespace k7::test {

inline const ParameterKey KeyFader1 = MakeKey(MakeChannelId(1, 1), 3, 1);
inline const ParameterKey KeyMute1 = MakeKey(MakeChannelId(1, 1), 3, 2);
inline const ParameterKey KeyGain2 = MakeKey(MakeChannelId(1, 2), 1, 1);

struct EditFixture {
    Show TheShow;
    ViewRecorder Views;
    ScriptedUser User;
    RecordingLink Link;
    // Declared after the show and the recorders, because members initialise in declaration order
    // and Ctx binds to them.
    EditContext Ctx{TheShow, Views, User, Link};

    // Cues numbered as given (hundredths), named "Cue<index>", values 10, 20, 30 + index.
    explicit EditFixture(std::initializer_list<int32_t> numbers)
    {
        auto map = std::make_unique<SnapshotMap>();
        map->Keys = {KeyGain2, KeyFader1, KeyMute1};
        TheShow.CueMaps.Slots.push_back(std::move(map));
        // The live snapshot holds the same values as cue 0: 10, 20 and 30.
        TheShow.Snapshots.LiveSnapshot = MakeRecord(0);
        int index = 0;
        for (int32_t n : numbers) {
            auto cue = MakeRecord(index);
            cue->Name = "Cue" + std::to_string(index);
            cue->Timing.Number = n;
            TheShow.Snapshots.Cues.push_back(std::move(cue));
            ++index;
        }
        // Runs only once the map and every cue are in place.
        BuildKeyLists(TheShow);
    }

    static std::unique_ptr<CueRecord> MakeRecord(int index)
    {
        auto r = std::make_unique<CueRecord>();
        r->Header.MapId = 0;
        r->Header.MapCount = 1;
        // ValueCount 3 matches the three keys in the map and the three bytes below. Index 2 gives
        // 12, 22, 32, and the cast to a byte makes 30 + index wrap for indexes past 225.
        r->Header.ValueCount = 3;
        r->Values = {static_cast<uint8_t>(10 + index), static_cast<uint8_t>(20 + index),
                     static_cast<uint8_t>(30 + index)};
        return r;
    }

    // Looks cues up by zero-based index through GetCue, so Cue(0) is the cue numbered first in the
    // constructor's list.
    CueRecord& Cue(int i) { return *GetCue(TheShow, i); }
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> out;
        for (const auto& c : TheShow.Snapshots.Cues) out.push_back(c->Timing.Number);
        return out;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const auto& c : TheShow.Snapshots.Cues) out.push_back(c->Name);
        return out;
    }
};

inline SentMessage Value(int param, int cue, int32_t value)
{
    // Builds the CueValue message a test expects for a parameter, cue index and value, compared
    // field by field with what the link recorded. Text below does the same for text with a value
    // of 0.
    return {SentMessage::Kind::CueValue, 253, param, cue, value, {}};
}
inline SentMessage Text(int param, int cue, std::string text)
{
    return {SentMessage::Kind::CueText, 253, param, cue, 0, std::move(text)};
}
inline SentMessage MidiEntryMessage(int action, int index)
{
    // MIDIEntry message with an action number and an entry index; the second field and the value
    // stay 0.
    return {SentMessage::Kind::MIDIEntry, 0, action, index, 0, {}};
}

} // namespace k7::test

namespace k7 {
// Readable failure output for recorded messages.
inline void PrintTo(const SentMessage& m, std::ostream* os)
{
    *os << (m.Kind == SentMessage::Kind::CueValue    ? "Value("
            : m.Kind == SentMessage::Kind::CueText   ? "Text("
            : m.Kind == SentMessage::Kind::MIDIEntry ? "MIDI("
                                                     : "Channel(")
        << m.Param << ", " << m.Index << ", " << m.Value << (m.Text.empty() ? "" : ", \"" + m.Text + "\"") << ")";
}
} // namespace k7
