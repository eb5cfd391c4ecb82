// Cost of the reports on a long show: the demo show's layout and cues repeated
// to 1,000 cues (channel records, control groups, MIDI, relays, relative cues).
// The GO preview runs whenever the selection or the show changes: its target
// is under 20 ms.
#include <benchmark/benchmark.h>

#include "report/CueSheet.h"
#include "report/GoPreview.h"
#include "report/ShowDiff.h"
#include "session/DemoShow.h"
#include "show/ShowCopy.h"

namespace {

using namespace k7;

constexpr int LongShowCues = 1000;

std::unique_ptr<Show> LongShow()
{
    auto show = std::make_unique<Show>();
    MakeDemoShow(*show);
    BuildKeyLists(*show);
    for (int i = 0; show->Snapshots.Count() < LongShowCues; i = (i + 1) % 40) DuplicateCue(*show, i);
    return show;
}

void BM_PreviewGo(benchmark::State& state)
{
    const auto show = LongShow();
    for (auto _ : state) benchmark::DoNotOptimize(PreviewGo(*show, LongShowCues / 2));
    state.SetLabel("1,000 cues");
}
BENCHMARK(BM_PreviewGo)->Unit(benchmark::kMillisecond);

void BM_CopyShow(benchmark::State& state)
{
    const auto show = LongShow();
    for (auto _ : state) benchmark::DoNotOptimize(CopyShow(*show));
}
BENCHMARK(BM_CopyShow)->Unit(benchmark::kMillisecond);

void BM_CompareShows(benchmark::State& state)
{
    const auto a = LongShow();
    auto b = CopyShow(*a);
    SetCueName(*b, 700, "Changed");
    for (auto _ : state) benchmark::DoNotOptimize(CompareShows(*a, *b));
}
BENCHMARK(BM_CompareShows)->Unit(benchmark::kMillisecond);

void BM_CueSheetHtml(benchmark::State& state)
{
    const auto show = LongShow();
    for (auto _ : state) benchmark::DoNotOptimize(CueSheetHtml(BuildCueSheet(*show)));
}
BENCHMARK(BM_CueSheetHtml)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
