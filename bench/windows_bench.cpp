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
    test::EditorWindowsHost Host;
    TCueGridForm* Cues = nullptr;

    // The demo show grown to `count` cues by copying its last cue.
    explicit WindowsBench(int count)
    {
        while (Host.TheShow.Snapshots.Count() < count) DuplicateCue(Host.TheShow, Host.TheShow.Snapshots.Count() - 1);
        for (const auto& cue : Host.TheShow.Snapshots.Cues) {
            cue->Timing.UseStepTime = 1;
            cue->Timing.MachineControl = 0;
        }
        Host.Window.resize(1180, 720);
        Cues = Host.OpenCueList();
        Cues->setGeometry(0, 0, 700, 570);
        Host.OpenMachineControl()->setGeometry(704, 204, 470, 366);
        Host.OpenNotes()->setGeometry(704, 0, 470, 200);
        Paint();
    }
    // Paints what the last step made stale.
    static void Paint() { QApplication::processEvents(); }
    void Tick()
    {
        Host.Ticks(1);
        Paint();
    }
};

void BM_InsertCue(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    tCueGrid* grid = b.Cues->CueGrid();
    const int row = b.Host.TheShow.Snapshots.Count() / 2;
    for (auto _ : state) {
        // As the Insert key does: a copy of the cue, every grid rebuilt, the new
        // row current with its name being typed.
        grid->SetCurrentCell(2, row);
        grid->InsertCue();
        WindowsBench::Paint();
        state.PauseTiming();
        grid->CloseEditor(false);
        b.Host.TheUser.Answers = {Answer::Yes};
        CueDelete(*b.Host.Context, row); // the list keeps its length
        WindowsBench::Paint();
        state.ResumeTiming();
    }
    state.counters["cues"] = b.Host.TheShow.Snapshots.Count();
}
BENCHMARK(BM_InsertCue)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FireCue(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    const int count = b.Host.TheShow.Snapshots.Count();
    int next = 0;
    for (auto _ : state) {
        // Cues far apart, so that every grid scrolls.
        CueFire(*b.Host.Context, next, true);
        WindowsBench::Paint();
        next = (next + count / 3 + 1) % count;
    }
}
BENCHMARK(BM_FireCue)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TickWithStepBar(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    const int middle = b.Host.TheShow.Snapshots.Count() / 2;
    GetCue(b.Host.TheShow, middle)->Timing.StepDuration = 1 << 28; // runs for the whole benchmark
    CueFire(*b.Host.Context, middle, false);
    b.Host.TheShow.TransportRate = 4;
    WindowsBench::Paint();
    for (auto _ : state) b.Tick();
}
BENCHMARK(BM_TickWithStepBar)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TickFiringTheNextCue(benchmark::State& state)
{
    WindowsBench b(static_cast<int>(state.range(0)));
    for (const auto& cue : b.Host.TheShow.Snapshots.Cues) cue->Timing.StepDuration = 0; // every tick fires
    const int last = b.Host.TheShow.Snapshots.Count() - 1;
    CueFire(*b.Host.Context, 0, false);
    for (auto _ : state) {
        if (b.Host.TheShow.Snapshots.CurrentCue == last) CueFire(*b.Host.Context, 0, false);
        b.Tick();
    }
}
BENCHMARK(BM_TickFiringTheNextCue)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
