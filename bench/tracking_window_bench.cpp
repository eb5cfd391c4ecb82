// The tracking window open (offscreen) on a 1,000-cue show of real console
// size: repainting the screenful it shows (target 16 ms), and scrolling a page
// of cues sideways with the repaint that follows.
#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "QtBenchMain.h"
#include "TrackingShow.h"

#include "grids/GridTestHost.h"
#include "grids/TrackingGrid.h"

namespace {

using namespace k7;

struct TrackingWindowBench {
    test::GridTestHost Host;
    TrackingForm* Form = nullptr;
    TrackingGrid* Grid = nullptr;

    TrackingWindowBench()
    {
        Host.TheShow = Show();
        MakeTrackingBenchShow(Host.TheShow);
        Host.Window.resize(1600, 1000);
        Form = new TrackingForm(Host, nullptr);
        Host.Mdi->addSubWindow(Form);
        Form->show();
        Form->setGeometry(0, 0, 1580, 960);
        QApplication::processEvents();
        Grid = Form->Tracking();
    }
};

void BM_TrackingWindowRepaint(benchmark::State& state)
{
    TrackingWindowBench b;
    for (auto _ : state) b.Grid->viewport()->repaint();
    state.counters["cells"] =
        static_cast<double>(b.Grid->VisibleRowCount()) * (b.Grid->viewport()->width() / b.Grid->ColWidth(1));
}
BENCHMARK(BM_TrackingWindowRepaint)->Unit(benchmark::kMillisecond);

void BM_TrackingWindowScrollPage(benchmark::State& state)
{
    TrackingWindowBench b;
    QScrollBar* bar = b.Grid->horizontalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        b.Grid->viewport()->repaint();
        b.Grid->horizontalHeader()->viewport()->repaint();
    }
}
BENCHMARK(BM_TrackingWindowScrollPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
