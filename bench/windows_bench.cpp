// Cost of one tick of the cue clock on the demo show with the cue list and the
// machine control window open (offscreen), including the redraw it causes:
// a tick while the current cue's step runs (the step bar shrinks, the display
// moves), and a tick whose step runs out and fires the next cue.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "edit/CueEdits.h"
#include "support/EditorWindowsHost.h"

namespace {

using namespace k7;

struct ClockBench {
    test::EditorWindowsHost host;

    ClockBench()
    {
        host.OpenCueList();
        host.OpenMachineControl();
        for (const auto& cue : host.show.Snapshots.Cues) {
            cue->Timing.UseStepTime = 1;
            cue->Timing.MachineControl = 0;
        }
        QApplication::processEvents();
    }
    void Tick()
    {
        host.Ticks(1);
        QApplication::processEvents(); // paints what the tick made stale
    }
};

void BM_TickWithStepBar(benchmark::State& state)
{
    ClockBench b;
    GetCue(b.host.show, 0)->Timing.StepDuration = 1 << 28; // runs for the whole benchmark
    CueFire(*b.host.edit, 0, false);
    b.host.show.TransportRate = 4;
    for (auto _ : state) b.Tick();
}
BENCHMARK(BM_TickWithStepBar)->Unit(benchmark::kMicrosecond);

void BM_TickFiringTheNextCue(benchmark::State& state)
{
    ClockBench b;
    for (const auto& cue : b.host.show.Snapshots.Cues) cue->Timing.StepDuration = 0; // every tick fires
    const int last = b.host.show.Snapshots.Count() - 1;
    CueFire(*b.host.edit, 0, false);
    for (auto _ : state) {
        if (b.host.show.Snapshots.CurrentCue == last) CueFire(*b.host.edit, 0, false);
        b.Tick();
    }
}
BENCHMARK(BM_TickFiringTheNextCue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
