// The cue list, machine control and cue notes windows open (offscreen) on a
// long show, each measured with the redraw it causes: inserting a cue from the
// cue list (every grid is rebuilt), firing a cue (every grid repaints and
// scrolls it into the middle, the notes window shows it), and one tick of the
// cue clock while a step runs (the step bar shrinks, the display moves) or
// when its step runs out and fires the next cue.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "QtBenchMain.h"

#include "edit/CueEdits.h"
#include "support/EditorWindowsHost.h"

namespace {

using namespace k7;

struct WindowsBench {
    test::EditorWindowsHost host;
    TCueGridForm* cues = nullptr;

    // The demo show grown to `count` cues by copying its last cue.
    explicit WindowsBench(int count)
    {
        while (host.show.Snapshots.Count() < count) DuplicateCue(host.show, host.show.Snapshots.Count() - 1);
        for (const auto& cue : host.show.Snapshots.Cues) {
            cue->Timing.UseStepTime = 1;
            cue->Timing.MachineControl = 0;
        }
        host.window.resize(1180, 720);
        cues = host.OpenCueList();
        cues->setGeometry(0, 0, 700, 570);
        host.OpenMachineControl()->setGeometry(704, 204, 470, 366);
        host.OpenNotes()->setGeometry(704, 0, 470, 200);
        Paint();
    }
    // Paints what the last step made stale.
    static void Paint() { QApplication::processEvents(); }
    void Tick()
    {
        host.Ticks(1);
        Paint();
    }
};

void BM_InsertCue(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    tCueGrid* grid = b.cues->CueGrid();
    const int row = b.host.show.Snapshots.Count() / 2;
    for (auto _ : state) {
        // As the Insert key does: a copy of the cue, every grid rebuilt, the new
        // row current with its name being typed.
        grid->SetCurrentCell(2, row);
        grid->InsertCue();
        WindowsBench::Paint();
        state.PauseTiming();
        grid->CloseEditor(false);
        b.host.user.answers = {Answer::Yes};
        CueDelete(*b.host.edit, row); // the list keeps its length
        WindowsBench::Paint();
        state.ResumeTiming();
    }
    state.counters["cues"] = b.host.show.Snapshots.Count();
}
BENCHMARK(BM_InsertCue)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FireCue(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    const int count = b.host.show.Snapshots.Count();
    int next = 0;
    for (auto _ : state) {
        // Cues far apart, so that every grid scrolls.
        CueFire(*b.host.edit, next, true);
        WindowsBench::Paint();
        next = (next + count / 3 + 1) % count;
    }
}
BENCHMARK(BM_FireCue)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TickWithStepBar(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    const int middle = b.host.show.Snapshots.Count() / 2;
    GetCue(b.host.show, middle)->Timing.StepDuration = 1 << 28; // runs for the whole benchmark
    CueFire(*b.host.edit, middle, false);
    b.host.show.TransportRate = 4;
    WindowsBench::Paint();
    for (auto _ : state) b.Tick();
}
BENCHMARK(BM_TickWithStepBar)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TickFiringTheNextCue(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    for (const auto& cue : b.host.show.Snapshots.Cues) cue->Timing.StepDuration = 0; // every tick fires
    const int last = b.host.show.Snapshots.Count() - 1;
    CueFire(*b.host.edit, 0, false);
    for (auto _ : state) {
        if (b.host.show.Snapshots.CurrentCue == last) CueFire(*b.host.edit, 0, false);
        b.Tick();
    }
}
BENCHMARK(BM_TickFiringTheNextCue)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
