// Show tracking: every channel through the whole show. The show is run from
// the top as the console would run it (the live snapshot as the show holds it,
// then a recall of each cue in order, relative cues and recall scope included,
// with the same recall simulation the editor fires cues with), and the state
// after each cue is recorded for the parameters people follow: fader level,
// mute, control-group membership and the channel's name, and any other
// parameter asked for by key. Each cell says whether the cue changed the value,
// carried it through unchanged, or left it out of its scope.
//
// The run works on a trimmed copy of the show that keeps, of every snapshot,
// only the values of the tracked keys: a recall sets each value from the cue
// alone, so the other values cannot change the tracked ones. After an edit only
// the cues from the first one the edit can affect are recalled again, and only
// until the state after a cue is again what it was before the edit.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7 {

enum class TrackedField : uint8_t {
    Fader,
    Mute,
    ControlGroups,
    Name,
    Key // any other parameter, by key
};

enum class CellKind : uint8_t {
    Changed,  // the cue set a new value
    Tracked,  // the cue has it in scope and keeps the value it had
    Unscoped, // out of the cue's scope: the value before the cue stays
};

struct TrackingRow {
    ChannelId Channel = 0;
    TrackedField Field = TrackedField::Fader;
    ParameterKey Key = 0; // the parameter of fader, mute and key rows; 0 for control groups and names
    int Group = 0;        // index of the channel's group in the layout (-1: a channel the layout does not have)
};

// The rows a tracking keeps besides fader, mute, control groups and name of every channel.
struct TrackingKeys {
    bool AllKeys = false;               // a row for every key the live snapshot holds
    std::vector<ParameterKey> Keys;     // whole keys
    std::vector<uint16_t> SectionItems; // section << 8 | item, of every channel that has it
    bool operator==(const TrackingKeys&) const = default;
};

class ShowTracking {
public:
    explicit ShowTracking(TrackingKeys extra = {});
    ~ShowTracking();
    ShowTracking(const ShowTracking&) = delete;
    ShowTracking& operator=(const ShowTracking&) = delete;

    // Works out the whole table for the show.
    void Build(const Show& show);
    // Brings the table in step with the show after any change: finds which cues
    // (or the live snapshot, or the layout) differ from what the table was worked
    // out from and recalls again from the first cue that can be affected. False
    // when nothing the table shows could have changed. A show the table was not
    // built for is built whole.
    bool Update(const Show& show);

    int CueCount() const;
    int RowCount() const;
    const TrackingRow& Row(int row) const;
    // The rows of one field, in layout order.
    std::vector<int> RowsOf(TrackedField field) const;
    CellKind Kind(int row, int cue) const;
    // The raw value after the cue: the byte the live snapshot holds for the key,
    // the control-group mask, or for name rows an index into Names().
    uint32_t Value(int row, int cue) const;
    // The value before the first cue (the live snapshot and the layout as the show holds them).
    uint32_t StartValue(int row) const;
    const std::string& Name(uint32_t index) const;
    // The nearest cue after (step 1) or before (step -1) `cue` that changes the
    // row's value; -1 when there is none.
    int NextChange(int row, int cue, int step) const;

    // The work the last Build or Update did, for tests and benchmarks: the first
    // cue recalled and the number of cues recalled (0: none).
    int FirstRecalled() const;
    int CuesRecalled() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a row's parameter is called: "fader", "mute", "cg", "name", or the
// parameter's name for key rows.
std::string TrackedParameterName(const TrackingRow& row);
// A value as people read it: a level as its number, a mute as "muted" or
// "on", control groups as "1,3" ("none"), a name as its text (UTF-8).
std::string TrackedValueText(const ShowTracking& tracking, int row, uint32_t value);

} // namespace k7
