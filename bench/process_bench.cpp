// Whole processes: `k7rev resave` of the large show (about 16 MB, 1,000 cues)
// against `dd bs=1M conv=fsync` copying the same file, run alternately, with the
// peak memory of each k7rev process (its own resource usage, from wait4).
//
// Usage: process_bench [benchmark options]
// Target: k7rev at most 3x the dd copy (aim 1.5x); peak memory at most 2x the file size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "LargeShow.h"
#include "util/FileIO.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace k7;

namespace {

// Written by a child process: a process started from this one (spawned with its
// memory shared until the exec) counts this one's resident size in its peak, so
// this one stays small.
const fs::path& LargeFile()
{
    static const fs::path Path = [] {
        const pid_t child = ::fork();
        if (child == 0) {
            WriteLargeShow("k7-process-bench");
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
        return fs::temp_directory_path() / "k7-process-bench" / "LARGE.SES";
    }();
    return Path;
}

fs::path Folder() { return LargeFile().parent_path(); }

double FileMegabytes() { return static_cast<double>(fs::file_size(LargeFile())) / (1 << 20); }

struct Run {
    double Seconds = 0;
    double CpuSeconds = 0; // user and system time of the process
    double PeakMegabytes = 0;
};

// Runs a program to its end: wall time and the peak resident size of that process.
Run RunProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s failed\n", args[0].c_str());
    return run;
}

Run Dd()
{
    return RunProcess({"dd", "if=" + LargeFile().string(), "of=" + (Folder() / "COPY.SES").string(), "bs=1M",
                       "conv=fsync", "status=none"});
}

Run Resave() { return RunProcess({K7REV_PROGRAM, "resave", LargeFile().string()}); }

// One iteration: a dd copy and a k7rev resave, one after the other.
void BM_ResaveAgainstDd(benchmark::State& state)
{
    Dd();
    Resave(); // both files in the page cache
    double dd = 0, k7 = 0, peak = 0, ddCpu = 0, k7Cpu = 0;
    for (auto _ : state) {
        const Run a = Dd();
        const Run b = Resave();
        dd += a.Seconds;
        k7 += b.Seconds;
        ddCpu += a.CpuSeconds;
        k7Cpu += b.CpuSeconds;
        peak = std::max(peak, b.PeakMegabytes);
        state.SetIterationTime(a.Seconds + b.Seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["dd_ms"] = dd / n * 1000;
    state.counters["k7rev_ms"] = k7 / n * 1000;
    state.counters["ratio"] = k7 / dd;
    state.counters["dd_cpu_ms"] = ddCpu / n * 1000;
    state.counters["k7rev_cpu_ms"] = k7Cpu / n * 1000;
    state.counters["peak_MB"] = peak;
    state.counters["peak_x_file"] = peak / FileMegabytes();
    std::printf("\nfile %.1f MB: k7rev resave %.1f ms, dd bs=1M conv=fsync %.1f ms, ratio %.2f (target <= 3, aim 1.5); "
                "CPU time %.1f ms and %.1f ms; k7rev peak memory %.1f MB = %.2f x file size (target <= 2)\n",
                FileMegabytes(), k7 / n * 1000, dd / n * 1000, k7 / dd, k7Cpu / n * 1000, ddCpu / n * 1000, peak,
                peak / FileMegabytes());
}
BENCHMARK(BM_ResaveAgainstDd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    LargeFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
