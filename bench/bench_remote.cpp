// Transport figures over loopback: a small call's round trip, and a
// 100,000 x 10 data packet encoded by the server, sent, decoded and opened
// in a client data set, with the peak memory of that transfer.
#include "ServerHost.h"
#include "SocketConnection.h"
#include "platform/core/DateTime.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>

namespace {

// Resident memory figures of this process from /proc (kB -> bytes).
long long procStatus(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size())) * 1024;
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

TDataPacket makePacket(int rows)
{
    TDataPacket p;
    p.Columns = {{"Id", TFieldType::ftInteger, 0, 0, false},       {"Gid", TFieldType::ftString, 20, 0, false},
                 {"Name", TFieldType::ftString, 40, 0, false},      {"Num", TFieldType::ftFloat, 0, 0, false},
                 {"Price", TFieldType::ftFloat, 0, 0, false},       {"Amount", TFieldType::ftBCD, 0, 4, false},
                 {"Date", TFieldType::ftDateTime, 0, 0, false},     {"BilType", TFieldType::ftInteger, 0, 0, false},
                 {"Red", TFieldType::ftString, 1, 0, false},        {"IsCheck", TFieldType::ftBoolean, 0, 0, false}};
    const char* names[] = {"红富士苹果", "香蕉", "上海云杉贸易有限公司", "Apple", "商品"};
    p.Rows.reserve(static_cast<std::size_t>(rows));
    TDateTime d0 = EncodeDate(2024, 1, 1);
    for (int i = 0; i < rows; ++i) {
        double num = (i % 97) * 1.5;
        p.Rows.push_back({Variant(i), Variant("0000" + std::to_string(100000 + i)), Variant(names[i % 5]), Variant(num),
                          Variant(3.25), Variant(num * 3.25), Variant::fromDate(d0 + i % 365),
                          Variant(i % 2 ? 2 : 12), Variant(i % 7 ? "F" : "T"), Variant(i % 3 == 0)});
    }
    return p;
}

// One prepared packet at a time, moved out by the provider.
struct PacketSlot {
    std::mutex m;
    TDataPacket next;
};

class BenchServer : public TServerObject {
public:
    explicit BenchServer(PacketSlot& slot)
    {
        RegisterMethod(31, "Echo", [](std::vector<Variant>& a) { return a.empty() ? Variant() : a[0]; });
        RegisterProvider("pv_qry_Open", [&slot](const TParams&) {
            std::lock_guard<std::mutex> l(slot.m);
            return std::move(slot.next);
        });
    }
};

struct Rig {
    PacketSlot slot;
    TServerHost host{[this](const TConnectionInfo&) { return std::make_unique<BenchServer>(slot); }};
    TSocketConnection conn;
    Rig()
    {
        host.SetAddress("127.0.0.1");
        host.SetPort(0);
        host.OnLog = [](const std::string&) {};
        host.Start();
        conn.SetAddress("127.0.0.1");
        conn.SetPort(host.Port());
        conn.SetPinnedFingerprint(host.Fingerprint());
        conn.Open();
    }
    ~Rig()
    {
        conn.Close();
        host.Stop();
    }
};

void BM_SmallCallRoundTrip(benchmark::State& state)
{
    Rig rig;
    TDispatch app = rig.conn.AppServer();
    for (int i = 0; i < 200; ++i)   // warm
        app.Call(31, {i});
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(app.Call(31, {i++}));
}
BENCHMARK(BM_SmallCallRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The first call on a fresh connection.
void BM_SmallCallRoundTripCold(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        TDispatch app = rig->conn.AppServer();
        state.ResumeTiming();
        benchmark::DoNotOptimize(app.Call(31, {1}));
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SmallCallRoundTripCold)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// Encoded size of the packet, for the memory ratio.
std::size_t encodedSize(const TDataPacket& p)
{
    karst::remote::FrameBuffer b;
    {
        karst::remote::Writer w(b);
        w.dataPacket(p);
    }
    return b.bodySize();
}

void packetTransfer(benchmark::State& state, Rig& rig, const TDataPacket& source, std::size_t packetBytes, bool warm)
{
    long long peak = 0;
    TClientDataSet ds;
    ds.SetRemoteServer(&rig.conn);
    ds.SetProviderName("pv_qry_Open");
    if (warm) {
        // One untimed transfer first: buffers on both sides are then reused.
        {
            std::lock_guard<std::mutex> l(rig.slot.m);
            rig.slot.next = source;
        }
        ds.Open();
    }
    for (auto _ : state) {
        state.PauseTiming();
        ds.Close();
        {
            std::lock_guard<std::mutex> l(rig.slot.m);
            rig.slot.next = source;
        }
        resetPeak();
        long long before = procStatus("VmRSS:");
        state.ResumeTiming();
        ds.Open();
        state.PauseTiming();
        if (ds.RecordCount() != source.RowCount())
            state.SkipWithError("wrong record count");
        peak = std::max(peak, procStatus("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["packet_MB"] = static_cast<double>(packetBytes) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_x_packet"] = static_cast<double>(peak) / static_cast<double>(packetBytes);
    // What the client alone holds: the received frame and the opened records.
    state.counters["client_x_packet"] =
        static_cast<double>(packetBytes + ds.Store().MemoryUsed()) / static_cast<double>(packetBytes);
}

// The first transfer in the process: memory touched for the first time.
void BM_Packet100kCold(benchmark::State& state)
{
    static Rig rig;
    static const TDataPacket source = makePacket(100000);
    static const std::size_t bytes = encodedSize(source);
    packetTransfer(state, rig, source, bytes, false);
}
BENCHMARK(BM_Packet100kCold)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_Packet100kWarm(benchmark::State& state)
{
    static Rig rig;
    static const TDataPacket source = makePacket(100000);
    static const std::size_t bytes = encodedSize(source);
    packetTransfer(state, rig, source, bytes, true);
}
BENCHMARK(BM_Packet100kWarm)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The two halves apart, without the socket.
void BM_PacketEncode100k(benchmark::State& state)
{
    static const TDataPacket source = makePacket(100000);
    karst::remote::FrameBuffer buf;
    for (auto _ : state) {
        buf.clear();
        karst::remote::Writer w(buf);
        w.dataPacket(source);
        benchmark::DoNotOptimize(buf.bodySize());
    }
}
BENCHMARK(BM_PacketEncode100k)->Unit(benchmark::kMillisecond);

// Decodes from a frame in memory into a data set opened on a provider.
class BufferServer : public TCustomRemoteServer {
public:
    karst::remote::FrameBuffer buf;
    void GetRecords(const std::string&, const TParams&, TRecordStore& store, std::optional<TParams>& params) override
    {
        karst::remote::Reader r(buf.body(), buf.bodySize());
        r.dataPacket(store, params);
    }
    int ApplyUpdates(const std::string&, const TDelta&, int) override { return 0; }
};

void BM_PacketDecodeOpen100k(benchmark::State& state)
{
    static const TDataPacket source = makePacket(100000);
    BufferServer server;
    {
        karst::remote::Writer w(server.buf);
        w.dataPacket(source);
    }
    TClientDataSet ds;
    ds.SetRemoteServer(&server);
    ds.SetProviderName("pv_qry_Open");
    for (auto _ : state) {
        ds.Close();
        ds.Open();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_PacketDecodeOpen100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
