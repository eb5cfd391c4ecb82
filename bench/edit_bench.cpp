// Cue edits on a long cue list, and the JSON dump of a whole show.
#include <benchmark/benchmark.h>

#include "cli/CliSupport.h"
#include "cli/ShowJson.h"
#include "edit/CueEdits.h"
#include "session/ShowBuilder.h"

namespace {

using namespace k7;

// A show of `cues` cues over one map of 600 keys (48 inputs, several parameters each).
void MakeShow(Show& show, int cues)
{
    // 48 channels × 4 sections × 3 items gives 576 keys.
    std::vector<ParameterKey> keys;
    for (int ch = 1; ch <= 48; ++ch)
        for (int section = 1; section <= 4; ++section)
            for (int item = 1; item <= 3; ++item)
                keys.push_back(MakeKey(MakeChannelId(1, static_cast<uint8_t>(ch)), static_cast<uint8_t>(section),
                                       static_cast<uint8_t>(item)));
    AddCueMap(show, keys);
    SetLiveSnapshot(show);
    for (int i = 0; i < cues; ++i) {
        CueRecord& c = AddCue(show, 100 * (i + 1), "Cue " + std::to_string(i));
        c.Notes = "Stand by";
        // Each cue gets records for input channels 1 to 8.
        for (int k = 0; k < 8; ++k) c.Channels.push_back(CueChannelRecord::ForChannel(MakeChannelId(1, 1 + k)));
    }
    // Called once all cues exist, so the key lists cover every cue.
    BuildKeyLists(show);
}

// Ctx is declared last, so the show, views, user and link it refers to are built before it.
struct Bench {
    Show TheShow;
    cli::QuietViews Views;
    cli::CommandLineUser User{true};
    RecordingLink Link;
    EditContext Ctx{TheShow, Views, User, Link};
    explicit Bench(int cues) { MakeShow(TheShow, cues); }
};

void BM_CueInsertThenDelete(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    const int mid = b.TheShow.Snapshots.Count() / 2;
    for (auto _ : state) {
        // An insert followed by a delete returns the list to its starting length, so every
        // iteration runs on the same number of cues.
        CueInsert(b.Ctx, mid);
        CueDelete(b.Ctx, mid + 1);
    }
}
BENCHMARK(BM_CueInsertThenDelete)->Arg(100)->Arg(2000);

void BM_CueRenameKeystroke(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    // With mirroring on, each rename adds to Sent. Clearing it past 1,000 entries keeps it from
    // growing through the run.
    b.Link.MirroringOn = true;
    std::string name = "Overture";
    for (auto _ : state) {
        CueRename(b.Ctx, nullptr, 1, name);
        if (b.Link.Sent.size() > 1000) b.Link.Sent.clear();
    }
}
BENCHMARK(BM_CueRenameKeystroke)->Arg(2000);

void BM_CuesRenumberAll(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    // Renumbers the whole list, from the first cue to the last.
    for (auto _ : state) CuesRenumber(b.Ctx, 0, b.TheShow.Snapshots.Count() - 1, false);
}
BENCHMARK(BM_CuesRenumberAll)->Arg(2000);

void BM_CueMove(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    const int last = b.TheShow.Snapshots.Count() - 1;
    // Moves the first cue to the end, which leaves the count unchanged for the next iteration.
    for (auto _ : state) CueMove(b.Ctx, nullptr, 0, last);
}
BENCHMARK(BM_CueMove)->Arg(2000);

void BM_DumpJson(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(cli::JsonDump(cli::ShowToJson(b.TheShow)));
}
BENCHMARK(BM_DumpJson)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
