// The editor's file and report work as a show grows: shows of 100, 1,000 and
// 10,000 cues of real size (10,000 values and 100 channel records a cue, about
// 14 KB), written as two session files that differ in one cue name. A session
// file holds at most 16 MB and a cue about 1 KB of fixed fields, so the files of
// 10,000 cues hold 300 values and 3 channel records a cue.
//
// Each figure that has a plain read to measure against prints the ratio:
//   x_read  `k7rev diff` of the two files / reading both files whole
//   x_read  the file hash taken at open and save / reading the file whole
// Run with --benchmark_filter to pick cue counts; the files are made once per
// count in the temporary folder and removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "LargeShow.h"
#include "cli/CliApp.h"
#include "report/GoPreview.h"
#include "session/SessionFile.h"
#include "show/Cues.h"

namespace {

using namespace k7;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ShowFiles {
    fs::path First, Second;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const fs::path& Folder()
{
    static const fs::path Made = fs::temp_directory_path() / "k7-scale-bench";
    return Made;
}

// The two files of a cue count, made on first use.
const ShowFiles& Files(int cues)
{
    static std::map<int, ShowFiles> made;
    auto [it, added] = made.try_emplace(cues);
    ShowFiles& f = it->second;
    if (!added) return f;
    const std::string name = "cues" + std::to_string(cues);
    const bool fits = cues <= CueCount;
    const int values = fits ? ValueCountPerCue : 300, records = fits ? RecordCount : 3;
    f.First = WriteLargeShow((Folder() / name / "a").string(), cues, values, records);
    Show other;
    MakeLargeShow(other, cues, values, records);
    SetCueName(other, cues / 2, "Renamed");
    f.Second = Folder() / name / "b" / "LARGE.SES";
    fs::create_directories(f.Second.parent_path());
    WriteFileAtomic(f.Second, BuildSessionFile(other));
    return f;
}

// Runs `work` for each iteration after the plain read `reference`, and sets the
// ratio of their times: both are measured side by side, under the same load.
template <class Reference, class Work>
void Against(benchmark::State& state, Reference reference, Work work)
{
    Clock::duration worked{}, read{};
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = Clock::now();
        reference();
        read += Clock::now() - before;
        state.ResumeTiming();
        const auto start = Clock::now();
        work();
        worked += Clock::now() - start;
    }
    state.counters["x_read"] = Seconds(worked) / Seconds(read);
    state.counters["cues"] = static_cast<double>(state.range(0));
}

void ReadBoth(const ShowFiles& f)
{
    benchmark::DoNotOptimize(ReadWholeFile(f.First));
    benchmark::DoNotOptimize(ReadWholeFile(f.Second));
}

void BM_ReadBothFiles(benchmark::State& state)
{
    const ShowFiles& f = Files(static_cast<int>(state.range(0)));
    for (auto _ : state) ReadBoth(f);
    state.counters["MB"] = static_cast<double>(fs::file_size(f.First) + fs::file_size(f.Second)) / 1e6;
}

// `k7rev diff` as run from the command line: both shows read, compared and told.
void BM_DiffCommand(benchmark::State& state)
{
    const ShowFiles& f = Files(static_cast<int>(state.range(0)));
    Against(
        state, [&] { ReadBoth(f); },
        [&] {
            std::ostringstream out, err;
            const int status = cli::RunK7Rev({"diff", f.First.string(), f.Second.string()}, out, err);
            if (status != 1) state.SkipWithError(("diff: status " + std::to_string(status) + " " + err.str()).c_str());
        });
}

void BM_FileHash(benchmark::State& state)
{
    const ShowFiles& f = Files(static_cast<int>(state.range(0)));
    Against(
        state, [&] { benchmark::DoNotOptimize(ReadWholeFile(f.First)); },
        [&] { benchmark::DoNotOptimize(ReadFileIdentity(f.First)); });
}

void BM_PreviewGo(benchmark::State& state)
{
    const int cues = static_cast<int>(state.range(0));
    Show show;
    MakeLargeShow(show, cues);
    BuildKeyLists(show);
    for (auto _ : state) benchmark::DoNotOptimize(PreviewGo(show, cues / 2));
    state.counters["cues"] = cues;
}

#define K7_CUE_COUNTS Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadBothFiles)->K7_CUE_COUNTS;
BENCHMARK(BM_DiffCommand)->K7_CUE_COUNTS;
BENCHMARK(BM_FileHash)->K7_CUE_COUNTS;
BENCHMARK(BM_PreviewGo)->K7_CUE_COUNTS;

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
