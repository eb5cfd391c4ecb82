// An assignment in the first cue of a long show whose every cue carries the
// same control group, so that it ripples through all of them: a bank click
// (eight members, each cue emptied and re-titled, auto-muting on), measured as
// the edit alone and as the selector's click with the control group editor,
// the cue list and the selector open and repainted.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "QtBenchMain.h"

#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "grids/CGTitleGrid.h"
#include "grids/GridTestHost.h"

namespace {

using namespace k7;

// The demo show with a record for each of its 48 inputs and 24 control groups
// in every cue, grown to `count` cues by copying its last cue.
void GrowShow(Show& show, int count)
{
    CueRecord& last = *GetCue(show, show.Snapshots.Count() - 1);
    for (int ch = 7; ch <= 48; ++ch) {
        auto rec = CueChannelRecord::ForChannel(MakeChannelId(1, static_cast<uint8_t>(ch)));
        rec.SetName(InputChannel(show, ch)->Record.Name());
        last.Channels.push_back(rec);
    }
    for (int g = 5; g <= ControlGroupColumns; ++g) {
        auto rec = CueChannelRecord::ForChannel(MakeChannelId(ControlGroupType, static_cast<uint8_t>(g)));
        rec.SetName("CG " + std::to_string(g));
        last.Channels.push_back(rec);
    }
    while (show.Snapshots.Count() < count) DuplicateCue(show, show.Snapshots.Count() - 1);
    // Every cue carries CG1 under one title, so that a change in the first cue reaches them all.
    for (int i = 0; i < show.Snapshots.Count(); ++i) ControlGroupRecord(show, i, 1)->SetName("Leads");
    show.AutoScope = true;
}

void BM_AssignBankEdit(benchmark::State& state)
{
    test::GridTestHost host;
    BuildKeyLists(host.TheShow); // as loading does: values are found by their keys
    GrowShow(host.TheShow, static_cast<int>(state.range(0)));
    int bank = 1;
    for (auto _ : state) {
        const int last = AssignBank(*host.Context, 0, 1, bank, false);
        benchmark::DoNotOptimize(last);
        bank = bank % 6 + 1;
    }
    state.counters["cues"] = host.TheShow.Snapshots.Count();
}
BENCHMARK(BM_AssignBankEdit)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AssignBankFromSelector(benchmark::State& state)
{
    test::GridTestHost host;
    BuildKeyLists(host.TheShow); // as loading does: values are found by their keys
    GrowShow(host.TheShow, static_cast<int>(state.range(0)));
    host.Window.resize(1400, 800);
    host.OpenCueList()->setGeometry(0, 0, 600, 560);
    auto* cg = new TCGTitleGridForm(host, nullptr);
    host.Open[static_cast<size_t>(EditorId::CGTitleGrid)] = cg;
    host.Mdi->addSubWindow(cg);
    cg->Loaded();
    cg->show();
    cg->setGeometry(604, 0, 790, 560);
    cg->CGGrid()->SetCurrentCell(2, 1);
    cg->AssignItemClick();
    TChannelSelectForm* selector = cg->Selector();
    QApplication::processEvents();
    std::vector<int> bankRows;
    for (size_t r = 0; r < selector->Rows().size(); ++r)
        if (!selector->Rows()[r].Alias) bankRows.push_back(static_cast<int>(r));
    size_t next = 0;
    for (auto _ : state) {
        // A plain click on a bank name; then the windows repaint what it changed.
        selector->ChanSelGrid()->Click(0, bankRows[next]);
        QApplication::processEvents();
        next = (next + 1) % bankRows.size();
    }
    state.counters["cues"] = host.TheShow.Snapshots.Count();
}
BENCHMARK(BM_AssignBankFromSelector)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
