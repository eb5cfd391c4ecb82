// Framing and dispatching received streams: small messages (live values,
// cue parameters) from an identified console, in reads of 64 KB as a socket
// delivers them.
#include <benchmark/benchmark.h>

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

void BM_FrameAndDispatchSmallMessages(benchmark::State& state)
{
    Receiver r;
    const std::vector<uint8_t> bytes = Stream(100000);
    for (auto _ : state) Feed(r, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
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
