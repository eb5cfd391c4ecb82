// Feeds arbitrary cue parameter and timecode messages to their receivers, as
// consoles on three connections would send them, into a small show with
// channels, relative cues, machine-control points, step times and MIDI
// entries. Between messages the local transport ticks and mirroring switches
// on and off, so that fired cues, stop points and step following meet the
// received edits. The first byte of each piece says what it is; a cue
// parameter takes its number from a list of those the editor knows, or as
// sent, so that every branch is reached quickly.
#include <cstddef>
#include <cstdint>

#include "edit/CueEdits.h"
#include "link/CueParameterReceiver.h"
#include "link/TimecodeSource.h"
#include "session/ShowBuilder.h"
#include "show/Show.h"
#include "support/EditRecorders.h"

namespace {

using namespace k7;

const int Parameters[] = {81,  84,  86,  89,  120, 135, 151, 152, 154, 155, 156, 157, 158, 159, 160,
                          161, 162, 163, 164, 165, 167, 168, 170, 171, 173, 174, 176, 177, 180, 183,
                          185, 211, 212, 213, 214, 215, 216, 217, 218, 220, 221, 222, 223, 224, 225,
                          226, 227, 228, 229, 240, 241, 243, 244, 245, 247, 248, 249, 253, 300};

// Views that only keep the call count bounded.
class QuietViews : public test::ViewRecorder {
public:
    void Trim()
    {
        if (Calls.size() > 64) Calls.clear();
    }
};

void BuildShow(Show& show)
{
    for (int n = 1; n <= 12; ++n) AddChannel(show, 1, static_cast<uint8_t>(n), "In", 1);
    AddChannel(show, 2, 1, "St", 1);
    AddChannel(show, 4, 1, "Out", 2);
    const ChannelId in1 = MakeChannelId(1, 1), in2 = MakeChannelId(1, 2);
    const int map = AddCueMap(show, {MakeKey(in1, 3, 1), MakeKey(in1, 3, 2), MakeKey(in2, 1, 1)});
    SetLiveSnapshot(show, map, 1);
    for (int i = 0; i < 5; ++i) {
        CueRecord& cue = AddCue(show, 100 * (i + 1), "Cue", map, 1, i == 2 || i == 3);
        cue.Timing.UseStepTime = i % 2;
        cue.Timing.StepDuration = 8 * i;
        cue.Timing.MachineControl = static_cast<uint8_t>(i + 3);
        cue.Timing.PlayFrom = 120 * i;
        cue.Timing.PlayTo = 120 * i + 40;
        cue.Timing.LocateTo = 60;
    }
    AddMidiEntry(show, 1, {0x90, 1, 2});
    MIDIEntry& shared = AddMidiEntry(show, 3, {0xC0, 5});
    GetCue(show, 4)->Midi = &shared;
    show.Console.SetFrameRateCode(3);
    BuildKeyLists(show);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Show show;
    BuildShow(show);
    QuietViews views;
    test::ScriptedUser user;
    RecordingLink link;
    link.MirroringOn = true;
    EditContext ctx{show, views, user, link};
    NoClockViews clockViews;
    CueClock clock;

    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t how = data[pos];
        const size_t n = std::min<size_t>(data[pos + 1], size - pos - 2);
        const uint8_t* piece = data + pos + 2;
        pos += 2 + n;
        const int connection = how & 3;
        switch (how >> 2 & 3) {
        case 0:
        case 1: {
            // A cue parameter: a known number (first piece byte) or the number as sent.
            NetMessage m = MakeMessage(TypeCueParameter, static_cast<int>(n > 2 ? n - 2 : 0));
            const bool known = (how & 0x10) == 0;
            const int param = known && n > 0 ? Parameters[piece[0] % std::size(Parameters)]
                              : n > 1        ? static_cast<int16_t>(piece[0] | piece[1] << 8)
                                             : 0;
            m.SetParam(static_cast<int16_t>(param));
            m.SetCode((how & 0x20) ? static_cast<uint16_t>(how) : 253);
            if (n > 2) std::copy(piece + 2, piece + n, m.Payload().begin());
            ReceiveCueParameter(ctx, clockViews, clock, connection, m);
            break;
        }
        case 2: {
            NetMessage m = MakeMessage(TypeTimecode, static_cast<int>(n > 4 ? n - 4 : 0));
            if (n >= 4)
                m.SetId(static_cast<int32_t>(piece[0] | piece[1] << 8 | piece[2] << 16 | uint32_t{piece[3]} << 24));
            if ((how & 0x10) == 0) m.SetId(128);
            if (n > 4) std::copy(piece + 4, piece + n, m.Payload().begin());
            ReceiveTimecode(ctx, clockViews, clock, connection, m);
            break;
        }
        default:
            // The rest of the world: the timer, mirroring, a connection going away.
            if (how & 0x10) link.MirroringOn = !link.MirroringOn;
            if (how & 0x20) ReleaseTimecodeSource(clock, connection);
            if (how & 0x40) show.TransportRate = 4;
            if (how & 0x80 && show.Snapshots.Count() > 0) CueFire(ctx, connection % show.Snapshots.Count(), true);
            for (size_t t = 0; t < n; ++t) LocalTransportTick(ctx, clockViews, clock);
            break;
        }
        views.Trim();
        link.Sent.clear();
        link.Logged.clear();
    }
    return 0;
}
