// Undo and redo of a cue insert with the cue list, the machine control and the
// notes windows open (every grid rebuilt, painted), and the step the history
// takes after a rename, on shows of 100, 1,000 and 10,000 cues of real size
// (about 14 KB of values a cue); the memory the history holds beside a show
// loaded from its file as the editor loads it; and the autosave of a
// 16 MB show in the editor: how long the window thread is held up while the
// recovery copy is written.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "LargeShow.h"
#include "QtBenchMain.h"

#include "app/Main.h"
#include "edit/CueEdits.h"
#include "edit/History.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "support/EditorWindowsHost.h"

namespace {

using namespace k7;

// The large show of `cues` cues of real size.
void MakeShow(Show& show, int cues)
{
    show = Show{};
    MakeLargeShow(show, cues);
}

// The resident size of this process in KB (VmRSS).
long ResidentKilobytes()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

struct UndoBench {
    test::EditorWindowsHost Host;
    EditHistory History;

    explicit UndoBench(int count)
    {
        MakeShow(Host.TheShow, count);
        Host.Window.resize(1180, 720);
        Host.OpenCueList()->setGeometry(0, 0, 700, 570);
        Host.OpenMachineControl()->setGeometry(704, 204, 470, 366);
        Host.OpenNotes()->setGeometry(704, 0, 470, 200);
        QApplication::processEvents();
        History.Reset(Host.TheShow);
        CueInsert(*Host.Context, count / 2);
        History.Commit(Host.TheShow);
        QApplication::processEvents();
    }
};

// Runs first, before other benchmarks leave freed memory behind.
// What the history's copy of a loaded 1,000-cue show (14.5 MB as a file) adds
// to the process's resident size, against the file's size.
void BM_HistoryMemory(benchmark::State& state)
{
    const std::filesystem::path file = WriteLargeShow("k7-history-memory");
    const double fileKb = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    double added = 0, showKb = 0;
    for (auto _ : state) {
        const long start = ResidentKilobytes();
        auto show = std::make_unique<Show>();
        if (!LoadSession(*show, file).Clean()) state.SkipWithError("the large show did not load cleanly");
        const long loaded = ResidentKilobytes();
        auto history = std::make_unique<EditHistory>();
        history->Reset(*show);
        SetCueName(*show, 500, "Renamed");
        history->Commit(*show);
        added = static_cast<double>(ResidentKilobytes() - loaded);
        showKb = static_cast<double>(loaded - start);
    }
    state.counters["file_MB"] = fileKb / 1024;
    state.counters["show_MB"] = showKb / 1024;
    state.counters["history_MB"] = added / 1024;
    state.counters["history_x_file"] = added / fileKb;
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UndoCueInsert(benchmark::State& state)
{
    UndoBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        b.History.Undo(*b.Host.Context);
        QApplication::processEvents(); // the windows paint what changed
        state.PauseTiming();
        b.History.Redo(*b.Host.Context);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cues"] = b.Host.TheShow.Snapshots.Count();
}
BENCHMARK(BM_UndoCueInsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RedoCueInsert(benchmark::State& state)
{
    UndoBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        b.History.Undo(*b.Host.Context);
        QApplication::processEvents();
        state.ResumeTiming();
        b.History.Redo(*b.Host.Context);
        QApplication::processEvents();
    }
    state.counters["cues"] = b.Host.TheShow.Snapshots.Count();
}
BENCHMARK(BM_RedoCueInsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The step taken after an edit: the show compared with the history's copy.
void BM_CommitRename(benchmark::State& state)
{
    Show show;
    const int cues = static_cast<int>(state.range(0));
    MakeShow(show, cues);
    EditHistory history;
    history.Reset(show);
    int n = 0;
    for (auto _ : state) {
        SetCueName(show, cues / 2, "Name " + std::to_string(++n));
        history.Commit(show);
    }
    state.counters["cues"] = show.Snapshots.Count();
}
BENCHMARK(BM_CommitRename)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The editor with a 16 MB show: an edit, then the autosave. The time of an
// iteration is the longest the window thread was held up (between two ticks
// of a 5 ms timer, or by the autosave call itself) until the copy was in place.
void BM_AutosaveLargeShowStall(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("K7_HOME", home.path().toUtf8());
    const std::filesystem::path file = WriteLargeShow("k7-history-bench");
    TMainForm window(AppPaths::FromEnvironment());
    window.show();
    window.LoadFile(QString::fromStdString(file.string()));
    int n = 0;
    double longestCopy = 0, longestTotal = 0, longestStall = 0;
    for (auto _ : state) {
        CueRename(*window.Edit(), nullptr, 10, "Autosaved " + std::to_string(++n));
        QApplication::processEvents();
        QElapsedTimer clock, gap;
        double stall = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, gap.nsecsElapsed() / 1e9);
            gap.restart();
        });
        ticker.start();
        clock.start();
        gap.start();
        if (!window.Document().Autosave()) state.SkipWithError("no autosave was due");
        longestCopy = std::max(longestCopy, clock.nsecsElapsed() / 1e6);
        while (window.Document().AutosaveRunning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
        stall = std::max(stall, gap.nsecsElapsed() / 1e9);
        longestTotal = std::max(longestTotal, clock.nsecsElapsed() / 1e6);
        longestStall = std::max(longestStall, stall * 1e3);
        state.SetIterationTime(stall);
    }
    state.counters["copy_on_window_thread_ms"] = longestCopy;
    state.counters["autosave_total_ms"] = longestTotal;
    state.counters["longest_stall_ms"] = longestStall;
    window.Settings().SessionFilename.clear();
    std::filesystem::remove_all(file.parent_path());
    qunsetenv("K7_HOME");
}
BENCHMARK(BM_AutosaveLargeShowStall)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
