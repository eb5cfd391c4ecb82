// Load and save of a large show (1,000 cues of 10,000 values, 100 channel
// records per cue) against a plain read and write of the same bytes, and the
// peak memory of a load and save measured in a fresh process.
//
// Usage: session_bench [benchmark options]   (the peak memory runs itself with --peak FILE)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "LargeShow.h"
#include "session/SessionFile.h"
#include "util/FileIO.h"

namespace fs = std::filesystem;
using namespace k7;

namespace {

// Built on the first call only, through the function-local static; main calls it before any
// benchmark runs, so writing the large show is never part of a timed iteration.
const fs::path& LargeFile()
{
    static const fs::path Path = WriteLargeShow("k7-session-bench");
    return Path;
}

fs::path Folder() { return LargeFile().parent_path(); }

size_t FileSize() { return static_cast<size_t>(fs::file_size(LargeFile())); }

// Writes through a truncating binary ofstream that closes when it leaves scope; PlainCopy uses it
// as the baseline that load and save are measured against.
void PlainWrite(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes to COPY.SES beside the large file, so the source stays as written, whereas LoadAndSave
// writes back over the file it read.
void PlainCopy()
{
    const Bytes bytes = ReadWholeFile(LargeFile());
    PlainWrite(Folder() / "COPY.SES", bytes);
}

void PlainCopyFlushed()
{
    const Bytes bytes = ReadWholeFile(LargeFile());
    WriteFileAtomic(Folder() / "COPY.SES", bytes);
}

// The load result is discarded and the save overwrites the large file itself, so every later
// benchmark reads a file this has just written.
void LoadAndSave()
{
    Show show;
    (void)LoadSession(show, LargeFile());
    SaveSession(show, LargeFile());
}

void BM_PlainReadWrite(benchmark::State& state)
{
    for (auto _ : state) PlainCopy();
    // Counts the file size once per iteration even though each iteration both reads and writes it;
    // the bytes-per-second figure is per copied file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_PlainReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadWriteFlushed(benchmark::State& state)
{
    for (auto _ : state) PlainCopyFlushed();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_PlainReadWriteFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Load(benchmark::State& state)
{
    for (auto _ : state) {
        Show show;
        benchmark::DoNotOptimize(LoadSession(show, LargeFile()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save(benchmark::State& state)
{
    // Loaded once outside the loop, so only the save is timed.
    Show show;
    (void)LoadSession(show, LargeFile());
    for (auto _ : state) SaveSession(show, LargeFile());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadAndSave(benchmark::State& state)
{
    for (auto _ : state) LoadAndSave();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// One untimed warm-up call, then `rounds` timed calls; for example, a 14 MB file copied 5 times in
// 0.7 s gives 14e6 × 5 / 0.7 / 1e6 = 100 MB/s.
template <class Fn>
double MegabytesPerSecond(Fn fn, int rounds)
{
    fn(); // warm the page cache
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) fn();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(FileSize()) * rounds / seconds / 1e6;
}

// Returns the number after the first line that begins with `field`, in the kilobytes that
// /proc/self/status reports; strtol skips the spaces after the colon. Returns -1 if no line
// matches or the file cannot be read.
long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    return -1;
}

// Runs in a fresh process: one load and one save, then the peak resident size.
int PeakRun(const char* path)
{
    // Resident size before loading, kept as the baseline; VmHWM read later is the peak since the
    // process started, so it includes this baseline.
    const long before = StatusKilobytes("VmRSS:");
    Show show;
    (void)LoadSession(show, path);
    SaveSession(show, path);
    // Both numbers go on one line for Summary to read back with fscanf.
    std::printf("%ld %ld\n", before, StatusKilobytes("VmHWM:"));
    return 0;
}

void Summary(const char* self)
{
    const double plain = MegabytesPerSecond(PlainCopy, 5);
    const double flushed = MegabytesPerSecond(PlainCopyFlushed, 5);
    const double ours = MegabytesPerSecond(LoadAndSave, 5);
    const double mb = static_cast<double>(FileSize()) / 1e6;
    std::printf("\nfile: %.1f MB (%d cues x %d values, %d channel records per cue)\n", mb, CueCount, ValueCountPerCue,
                RecordCount);
    std::printf("plain read+write:           %8.1f MB/s\n", plain);
    std::printf("plain read+write, flushed:  %8.1f MB/s\n", flushed);
    std::printf("load+save:                  %8.1f MB/s\n", ours);
    std::printf("ratio load+save / plain:         %.2f (target >= 0.33)\n", ours / plain);
    std::printf("ratio load+save / plain flushed: %.2f\n", ours / flushed);

    // Runs this same program with --peak, so the peak is not raised by the benchmarks already run
    // in this process.
    const std::string command = std::string(self) + " --peak " + LargeFile().string();
    if (FILE* p = popen(command.c_str(), "r")) {
        long before = 0, peak = 0;
        if (std::fscanf(p, "%ld %ld", &before, &peak) == 2) {
            // kB / 1024 gives MB for display, and kB × 1024 / 1e6 gives decimal MB to divide by
            // `mb`; for example, a peak of 42,000 kB is 43.0 MB, which is 3.07 times a 14 MB file.
            std::printf("peak RSS of a load+save process: %.1f MB = %.2f x file size (%.1f MB before loading; "
                        "%.2f x file size above that); target <= 3x\n",
                        peak / 1024.0, peak * 1024.0 / 1e6 / mb, before / 1024.0, (peak - before) * 1024.0 / 1e6 / mb);
        }
        pclose(p);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before benchmark::Initialize, so the library never sees the --peak argument.
    if (argc == 3 && std::string(argv[1]) == "--peak") return PeakRun(argv[2]);
    benchmark::Initialize(&argc, argv);
    LargeFile();
    benchmark::RunSpecifiedBenchmarks();
    Summary(argv[0]);
    benchmark::Shutdown();
    return 0;
}
