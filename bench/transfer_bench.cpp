// Session transfer over loopback sockets between two devices in one process:
// the round trip of one 16 KiB block and its acknowledgement, and a 20 MB
// session file end to end. Stop-and-wait moves one block per round trip, so
// the block size divided by that round trip is the most it can carry; the
// session benchmark reports its rate against that limit.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "support/Loopback.h"
#include "support/LoopbackTransfer.h"

namespace {

using namespace k7;

// The two devices' addresses: K7_BENCH_SENDER and K7_BENCH_RECEIVER; with the
// ports from K7_LINK_TCP_PORT and K7_LINK_UDP_PORT, runs side by side keep to
// loopback addresses and ports of their own.
QString BenchAddress(const char* variable, const char* fallback)
{
    return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable) : QString::fromLatin1(fallback);
}

struct Pair {
    QTemporaryDir Home;
    LinkEndpoint Endpoint = test::FreeLoopbackEndpoint();
    std::unique_ptr<test::LoopbackPeer> Sender, Receiver;
    int Connection = -1;

    Pair()
    {
        const std::filesystem::path root = Home.path().toStdString();
        Endpoint.ApplyEnvironment();
        const QString receiver = BenchAddress("K7_BENCH_RECEIVER", "127.0.0.3");
        Sender = std::make_unique<test::LoopbackPeer>(Endpoint, BenchAddress("K7_BENCH_SENDER", "127.0.0.2"),
                                                      root / "sender");
        Receiver = std::make_unique<test::LoopbackPeer>(Endpoint, receiver, root / "receiver");
        // The sender's acknowledgements tell when a block is through; the blocks need not be kept.
        Receiver->KeepFileMessages = false;
        test::WaitFor([&] {
            Connection = Sender->Link->Connections().FindConnection(ParseAddress(receiver.toStdString()));
            return Connection >= 0 && Sender->Link->LinkConnected() && Receiver->Link->LinkConnected();
        });
    }
};

Pair& Devices()
{
    static Pair pair;
    return pair;
}

// Block 0 of a longer file: each one restarts the receiver's transfer, is
// written and acknowledged.
void SendOneBlock(Pair& p)
{
    static const NetMessage Block =
        test::FileBlockMessage(KindPresets, 0, 3, 1, "C:\\SHOWS\\RTT.PRE", std::string(TransferBlockSize, 'r'));
    p.Sender->FileMessages.clear();
    NetMessage m = Block;
    m.SetLink(static_cast<uint8_t>(p.Connection));
    p.Sender->Link->SendMessage(std::move(m));
    test::WaitFor([&] { return !p.Sender->FileMessages.empty(); });
}

void BM_BlockRoundTrip(benchmark::State& state)
{
    Pair& p = Devices();
    for (auto _ : state) SendOneBlock(p);
    state.SetBytesProcessed(state.iterations() * TransferBlockSize);
}
BENCHMARK(BM_BlockRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Session20MB(benchmark::State& state)
{
    Pair& p = Devices();
    const size_t size = 20u * 1024 * 1024;
    const std::filesystem::path source =
        std::filesystem::path(p.Home.path().toStdString()) / "sender" / "shows" / "BIG.SES";
    test::WriteBytes(source, size);
    QElapsedTimer t;
    t.start();
    // The round trip is timed next to each session, so that a machine whose
    // load changes meanwhile slows both alike.
    const int rounds = 200;
    double seconds = 0, roundTrips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.restart();
        for (int i = 0; i < rounds; ++i) SendOneBlock(p);
        roundTrips += static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
        t.restart();
        p.Sender->Transfer->SendFile(p.Connection, KindSessionName, CodePlain, source.string());
        test::WaitFor([&] { return !p.Sender->Transfer->Running() && !p.Receiver->Transfer->Running(); }, 600000);
        seconds += static_cast<double>(t.nsecsElapsed()) / 1e9;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    const double roundTrip = roundTrips / static_cast<double>(rounds * state.iterations());
    const double limit = TransferBlockSize / roundTrip; // bytes per second
    const double rate = static_cast<double>(size) * static_cast<double>(state.iterations()) / seconds;
    state.counters["MBps"] = rate / 1e6;
    state.counters["limit_MBps"] = limit / 1e6;
    state.counters["share_of_limit"] = rate / limit;
}
BENCHMARK(BM_Session20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
