// Cost of the three-way merge on shows of real console size: the large show
// (1,000 cues of 10,000 values and 100 channel records each) edited here and on
// the console, as a rehearsal day and an evening would. Target: under 300 ms.
#include <benchmark/benchmark.h>

#include "LargeShow.h"
#include "report/ShowMerge.h"
#include "show/ShowCopy.h"

namespace {

using namespace k7;

// Here: names, values, channel names, inserted, deleted and moved cues.
void EditHere(Show& s)
{
    for (int i = 0; i < CueCount; i += 20) SetCueName(s, i, "Evening " + std::to_string(i));
    for (int i = 5; i < CueCount; i += 10) {
        CueRecord& c = *GetCue(s, i);
        for (size_t v = 0; v < 50; ++v) c.Values[v * 7] ^= 1;
        c.Channels[3].SetName("Tuba");
    }
    for (int i = 0; i < 10; ++i) DuplicateCue(s, 100 * i + 50);
    for (int i = 0; i < 10; ++i) DeleteCue(s, 90 * i + 30);
    for (int i = 0; i < 5; ++i) MoveCue(s, 200 * i + 10, 200 * i + 150);
}

// The console: notes, other values, control groups, renumbered and deleted cues.
void EditConsole(Show& s)
{
    for (int i = 3; i < CueCount; i += 20) SetCueNotes(s, i, "Day " + std::to_string(i));
    for (int i = 7; i < CueCount; i += 10) {
        CueRecord& c = *GetCue(s, i);
        for (size_t v = 0; v < 50; ++v) c.Values[v * 11 + 3] ^= 2;
        c.Channels[5].SetControlGroups(3);
    }
    for (int i = 0; i < CueCount; i += 50) GetCue(s, i)->Timing.Number += 10;
    for (int i = 0; i < 10; ++i) DeleteCue(s, 95 * i + 60);
}

void BM_MergeShows(benchmark::State& state)
{
    Show base;
    MakeLargeShow(base);
    BuildKeyLists(base);
    const auto here = CopyShow(base), console = CopyShow(base);
    EditHere(*here);
    EditConsole(*console);
    size_t conflicts = 0;
    for (auto _ : state) {
        const MergeResult r = MergeShows(base, *here, *console);
        conflicts = r.Conflicts.size();
        benchmark::DoNotOptimize(r.Merged.get());
    }
    state.SetLabel("1,000 cues, " + std::to_string(conflicts) + " conflicts");
}
BENCHMARK(BM_MergeShows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
