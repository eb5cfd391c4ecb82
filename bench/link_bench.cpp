// Framing and dispatching received streams: small messages (live values,
// cue parameters) from an identified console, in reads of 64 KB as a socket
// delivers them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "support/FakeLink.h"

namespace {

using namespace k7;

class Counting : public LinkHandlers {
public:
    long Count = 0;
    void LiveValue(int, const NetMessage&) override { ++Count; }
    void CueParameter(int, const NetMessage&) override { ++Count; }
};

struct Receiver {
    test::FakeTransport Transport;
    test::RecordingHost Host;
    Counting Handlers;
    MessageRouter Link{Transport, Host, 0x7F000002};
    Receiver()
    {
        Link.SetHandlers(&Handlers);
        NetMessage hello = test::IdentityMessage(IdentityHello, ProtocolVersion, "Desk");
        hello.SetChecksum();
        Link.DispatchMessage(0x7F000003, hello);
    }
};

// `count` LiveValue messages (12 bytes each), with a cue parameter every 16th.
std::vector<uint8_t> Stream(int count)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        NetMessage m = i % 16 == 15 ? MakeMessage(TypeCueParameter, 6) : MakeMessage(TypeLiveValue, 2);
        if (m.Type() == TypeCueParameter) m.SetCode(253);
        m.SetId(m.Type() == TypeLiveValue ? 0x01010100 + (i & 0xFF) : m.Id());
        m.SetChecksum();
        bytes.insert(bytes.end(), m.Bytes().begin(), m.Bytes().end());
    }
    return bytes;
}

void Feed(Receiver& r, const std::vector<uint8_t>& bytes)
{
    for (size_t pos = 0; pos < bytes.size(); pos += 65536)
        r.Link.StreamBytes(1, 0x7F000003, {bytes.data() + pos, std::min<size_t>(65536, bytes.size() - pos)});
}

// The least a reader of the stream does: a loop that looks at every byte once,
// one byte per step (the 16-bit sum of the bytes, kept from being vectorised).
uint16_t TouchEveryByte(const std::vector<uint8_t>& bytes)
{
    uint32_t sum = 0;
    for (uint8_t b : bytes) {
        sum += b;
        benchmark::DoNotOptimize(sum);
    }
    return static_cast<uint16_t>(sum);
}

// Seconds per pass of `pass`, the median of `runs` timed passes.
template <typename Pass>
double MedianSeconds(int runs, Pass pass)
{
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + runs / 2, seconds.end());
    return seconds[static_cast<size_t>(runs / 2)];
}

void BM_TouchEveryByte(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Stream(100000);
    for (auto _ : state) benchmark::DoNotOptimize(TouchEveryByte(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TouchEveryByte)->Unit(benchmark::kMillisecond);

// Reports its rate as a share of the byte loop's, both timed in the same run
// (medians of passes taken in turn, so that a busy machine slows both alike).
void BM_FrameAndDispatchSmallMessages(benchmark::State& state)
{
    Receiver r;
    const std::vector<uint8_t> bytes = Stream(100000);
    for (auto _ : state) Feed(r, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
    double framing = 0, loop = 0;
    for (int round = 0; round < 5; ++round) {
        framing += MedianSeconds(5, [&] { Feed(r, bytes); });
        loop += MedianSeconds(5, [&] { benchmark::DoNotOptimize(TouchEveryByte(bytes)); });
    }
    state.counters["share_of_byte_loop"] = loop / framing;
}
BENCHMARK(BM_FrameAndDispatchSmallMessages)->Unit(benchmark::kMillisecond);

// One flood of 100,000 LiveValue messages, with the diagnostic log off.
void BM_LiveValueFlood(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100000; ++i) {
        NetMessage m = MakeMessage(TypeLiveValue, 2);
        m.SetId(0x01010100 + (i & 0xFF));
        m.SetChecksum();
        bytes.insert(bytes.end(), m.Bytes().begin(), m.Bytes().end());
    }
    for (auto _ : state) {
        Receiver r;
        Feed(r, bytes);
        if (r.Handlers.Count != 100000) state.SkipWithError("messages lost");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LiveValueFlood)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
