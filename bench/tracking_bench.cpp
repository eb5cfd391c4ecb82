// Cost of the tracking table on a 1,000-cue show of real console size: the
// whole table (the window opens, a show is loaded), the update after an edit
// of one cue (the window follows every edit: targets 200 ms and 16 ms), the
// check when nothing changed, and the table of every key (`k7rev track --param all`).
#include <benchmark/benchmark.h>

#include "TrackingShow.h"
#include "report/Tracking.h"

namespace {

using namespace k7;

const Show& BenchShow()
{
    static Show* show = [] {
        auto* s = new Show;
        MakeTrackingBenchShow(*s);
        return s;
    }();
    return *show;
}

void BM_TrackingWholeTable(benchmark::State& state)
{
    const Show& show = BenchShow();
    for (auto _ : state) {
        ShowTracking t;
        t.Build(show);
        benchmark::DoNotOptimize(t.Value(0, TrackingCues - 1));
    }
    state.SetLabel("1,000 cues x 20,000 values");
}
BENCHMARK(BM_TrackingWholeTable)->Unit(benchmark::kMillisecond);

// One value of one cue changes back and forth; the update finds the cue and
// recalls from it until the state is again the one before the edit.
void UpdateAfterEdit(benchmark::State& state, int cue, ParameterKey key, TrackingKeys extra = {})
{
    Show show;
    MakeTrackingBenchShow(show);
    // Worst case: a parameter only the edited cue has in scope, so that every
    // cue after it is recalled again.
    if (!extra.SectionItems.empty()) show.Snapshots.Cues[static_cast<size_t>(cue)]->SetScopeItem(4, 2, true);
    ShowTracking t(extra);
    t.Build(show);
    int recalled = 0;
    int value = 0;
    for (auto _ : state) {
        SetCueValue(show, cue, key, ++value % 200);
        t.Update(show);
        recalled = t.CuesRecalled();
    }
    state.counters["recalled"] = recalled;
}

const ParameterKey Fader1 = MakeKey(MakeChannelId(1, 1), 3, 1);

void BM_TrackingUpdateMiddleCue(benchmark::State& state) { UpdateAfterEdit(state, 500, Fader1); }
void BM_TrackingUpdateFirstCue(benchmark::State& state) { UpdateAfterEdit(state, 0, Fader1); }
void BM_TrackingUpdateLastCue(benchmark::State& state) { UpdateAfterEdit(state, TrackingCues - 1, Fader1); }
void BM_TrackingUpdateWorstCase(benchmark::State& state)
{
    UpdateAfterEdit(state, 0, MakeKey(MakeChannelId(1, 1), 4, 2), TrackingKeys{false, {}, {0x0402}});
}
BENCHMARK(BM_TrackingUpdateMiddleCue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackingUpdateFirstCue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackingUpdateLastCue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackingUpdateWorstCase)->Unit(benchmark::kMillisecond);

void BM_TrackingUnchanged(benchmark::State& state)
{
    const Show& show = BenchShow();
    ShowTracking t;
    t.Build(show);
    for (auto _ : state) benchmark::DoNotOptimize(t.Update(show));
}
BENCHMARK(BM_TrackingUnchanged)->Unit(benchmark::kMillisecond);

void BM_TrackingEveryKey(benchmark::State& state)
{
    const Show& show = BenchShow();
    for (auto _ : state) {
        ShowTracking t(TrackingKeys{true, {}, {}});
        t.Build(show);
        benchmark::DoNotOptimize(t.RowCount());
    }
}
BENCHMARK(BM_TrackingEveryKey)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
