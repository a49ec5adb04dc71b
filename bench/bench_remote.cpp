// Transport figures over loopback: a small call's round trip, and a
// 100,000 x 10 data packet encoded by the server, sent, decoded and opened
// in a client data set, with the peak memory of that transfer; and what TLS
// costs, beside a plain socket in the same run (BM_Wire*).
#include "FrameIO.h"
#include "ServerHost.h"
#include "ServerSession.h"
#include "SocketConnection.h"
#include "Tls.h"
#include "platform/core/DateTime.h"

#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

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
    // The first line starting with the key wins, and the key includes its colon. For "VmRSS:  2048
    // kB", stoll skips the blanks and stops at the unit, giving 2048 * 1024 = 2,097,152 bytes.
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size())) * 1024;
    // Reached when no line matches, and also when the file could not be opened.
    return 0;
}

// On Linux, writing 5 here sets the peak resident size (VmHWM) back to the current one, so a later
// reading covers only what followed.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The values depend on the row number alone, so packets of the same size are identical between
// runs. Each row must list its values in the order of the ten columns.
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
        // Row 98, for example: 98 % 97 = 1 gives Num 1.5 and Amount 1.5 * 3.25 = 4.875; the name
        // is "Apple", the date 98 days after 1 January 2024, BilType 12, Red "T" and IsCheck
        // false.
        double num = (i % 97) * 1.5;
        p.Rows.push_back({Variant(i), Variant("0000" + std::to_string(100000 + i)), Variant(names[i % 5]), Variant(num),
                          Variant(3.25), Variant(num * 3.25), Variant::fromDate(d0 + i % 365),
                          Variant(i % 2 ? 2 : 12), Variant(i % 7 ? "F" : "T"), Variant(i % 3 == 0)});
    }
    return p;
}

// One prepared packet at a time, moved out by the provider.
struct PacketSlot {
    // Guards the packet, because the benchmark's thread fills it while the provider empties it on
    // the server side.
    std::mutex m;
    TDataPacket next;
};

// The server object behind the calls here. Method 31 returns its first argument, or an empty
// Variant without one. The slot is held by reference, so it must outlive the server object.
class BenchServer : public TServerObject {
public:
    explicit BenchServer(PacketSlot& slot)
    {
        RegisterMethod(31, "Echo", [](std::vector<Variant>& a) { return a.empty() ? Variant() : a[0]; });
        RegisterProvider("pv_qry_Open", [&slot](const TParams&) {
            std::lock_guard<std::mutex> l(slot.m);
            // Moving keeps a copy of all the rows out of the timing and the memory figures. It
            // also uses the packet up, so the slot must be filled again before each Open.
            return std::move(slot.next);
        });
    }
};

// A complete server and client in one process. The slot is declared before the host, so it is
// destroyed after it and stays valid for the server objects that refer to it.
struct Rig {
    PacketSlot slot;
    TServerHost host{[this](const TConnectionInfo&) { return std::make_unique<BenchServer>(slot); }};
    TSocketConnection conn;
    Rig()
    {
        host.SetAddress("127.0.0.1");
        // Port 0 lets the system choose a free port. The real number is known only after Start(),
        // which is why the client's port is set later.
        host.SetPort(0);
        host.OnLog = [](const std::string&) {};
        host.Start();
        conn.SetAddress("127.0.0.1");
        conn.SetPort(host.Port());
        // The fingerprint comes straight from the running host and must be set before Open(), so
        // that the client can check the host it connects to against it.
        conn.SetPinnedFingerprint(host.Fingerprint());
        conn.Open();
    }
    // The client disconnects first, then the host stops.
    ~Rig()
    {
        conn.Close();
        host.Stop();
    }
};

// One echo call per iteration, after 200 untimed ones. Real time is used because the work is
// shared with the server side, and the CPU time of this thread would leave out the waiting.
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
        // Starting the host and connecting are kept out of the figure, as is taking the rig down
        // afterwards. Only the first call is timed.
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
// The count is fixed at 20 because each iteration builds and tears down a whole rig, which the
// paused timer does not show.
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

// Shared by the cold and warm benchmarks. The source packet goes into the slot, ds.Open() makes
// the server send it, and the client decodes it into its records. Only that Open is timed.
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
            // This copy is made before the baseline is read, so the server's packet counts as
            // memory already in use, not as growth caused by the transfer.
            rig.slot.next = source;
        }
        resetPeak();
        long long before = procStatus("VmRSS:");
        state.ResumeTiming();
        ds.Open();
        state.PauseTiming();
        // Compares against the source, since the slot's own packet has been moved away. A short or
        // empty transfer is reported as an error.
        if (ds.RecordCount() != source.RowCount())
            state.SkipWithError("wrong record count");
        // Keeps the largest growth over all iterations. Client and server share the process, so
        // the figure covers both: a baseline of 300 MB and a peak of 380 MB count as 80 MB.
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
    // The rig, the packet and its encoded size are static, so they are made once, before the timed
    // loop is entered.
    static Rig rig;
    static const TDataPacket source = makePacket(100000);
    static const std::size_t bytes = encodedSize(source);
    packetTransfer(state, rig, source, bytes, false);
}
// One iteration only, because a second transfer would find memory that was already touched.
BENCHMARK(BM_Packet100kCold)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_Packet100kWarm(benchmark::State& state)
{
    static Rig rig;
    static const TDataPacket source = makePacket(100000);
    static const std::size_t bytes = encodedSize(source);
    packetTransfer(state, rig, source, bytes, true);
}
// The fixed count limits the run, as each iteration also copies the 100,000 rows while the timer
// is paused.
BENCHMARK(BM_Packet100kWarm)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The two halves apart, without the socket.
void BM_PacketEncode100k(benchmark::State& state)
{
    static const TDataPacket source = makePacket(100000);
    karst::remote::FrameBuffer buf;
    for (auto _ : state) {
        // The buffer is shared by all iterations, so it is cleared to hold one packet at a time.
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
        // Each call starts a new reader at the front of the same body, so a packet encoded once
        // can be decoded any number of times.
        karst::remote::Reader r(buf.body(), buf.bodySize());
        r.dataPacket(store, params);
    }
    // Present only to complete the interface; no benchmark here sends updates.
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
        // Closing first makes each Open fetch and decode again. Unlike in packetTransfer, the
        // closing is timed too.
        ds.Close();
        ds.Open();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_PacketDecodeOpen100k)->Unit(benchmark::kMillisecond);

// ---- what TLS costs: the same frames over a plain socket and over TLS ----
//
// The transport has no plain mode, so the plain wire is the bench's own: one
// connection served by the server's own session code (ServerSession) and a
// client that frames requests as the client connection does, over either a
// plain socket or the transport's TLS channel. Same code both ways; only the
// channel differs.

using karst::remote::Internal::Channel;
using karst::remote::Internal::IoStatus;

// Gives a bare socket the same interface as the TLS channel. It does not close the descriptor, so
// the socket object that owns it must live longer than the channel.
class PlainChannel : public Channel {
public:
    explicit PlainChannel(int fd) : fd_(fd) {}
    IoStatus ReadSome(std::uint8_t* out, std::size_t n, std::size_t& got, int timeoutMs, std::string& error) override
    {
        // To poll a negative timeout means waiting without limit.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) == 0)
            return IoStatus::Timeout;
        const ssize_t r = ::recv(fd_, out, n, 0);
        // Zero bytes means that the other end has shut down its sending side. It is reported as
        // Closed, apart from errors, and leaves the error text alone.
        if (r == 0)
            return IoStatus::Closed;
        if (r < 0) {
            error = std::strerror(errno);
            return IoStatus::Failed;
        }
        got = static_cast<std::size_t>(r);
        return IoStatus::Ok;
    }
    bool WriteAll(const std::uint8_t* data, std::size_t size, std::string& error) override
    {
        // send may accept only part of the data. If 6,000 of 10,000 bytes go out, the next pass
        // sends 4,000 from offset 6,000. With size 0 nothing is sent and the result is true.
        for (std::size_t sent = 0; sent < size;) {
            // MSG_NOSIGNAL turns writing to a closed connection into an error result; otherwise
            // SIGPIPE would end the process.
            const ssize_t r = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
            if (r < 0) {
                error = std::strerror(errno);
                return false;
            }
            sent += static_cast<std::size_t>(r);
        }
        return true;
    }

private:
    int fd_;
};

const karst::remote::TTlsIdentity& benchIdentity()
{
    static const karst::remote::TTlsIdentity id = karst::remote::MakeSelfSignedIdentity("bench");
    return id;
}

std::unique_ptr<Channel> makeChannel(bool tls, bool server, int fd)
{
    using namespace karst::remote;
    // Both kinds of channel get the same socket tuning, so that it does not affect the comparison.
    karst::remote::Internal::TuneSocket(fd);
    if (!tls)
        return std::make_unique<PlainChannel>(fd);
    // Made on the first TLS channel and shared from then on. Client and server threads can arrive
    // here together; C++ runs the initialiser once and makes the other thread wait.
    static const auto serverContext = Internal::MakeServerContext(benchIdentity());
    auto ch = std::make_unique<Internal::TlsChannel>(server ? serverContext : Internal::ClientContext(), fd);
    std::string error;
    // Each side of the handshake waits for the other, so Accept and Connect must run on different
    // threads. After 5 seconds or a failure the caller gets an exception instead of a channel.
    if (!(server ? ch->Accept(5000, error) : ch->Connect(5000, error)))
        throw Exception("handshake: " + error);
    return ch;
}

// Client and server ends of one connection. Requests are written into tx_, exchange() sends them
// and reads the reply into rx_, and the server thread answers through a ServerSession. Since both
// buffers are shared, one request runs at a time.
class MiniWire : public TCustomRemoteServer {
public:
    PacketSlot slot;
    explicit MiniWire(bool tls)
        : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), client_(io_)
    {
        // The server must already be running when the client makes its channel, because the TLS
        // handshake below needs an answer. The acceptor is listening by now, so connect succeeds
        // even before accept is called.
        server_ = std::thread([this, tls] { serve(tls); });
        client_.connect(acceptor_.local_endpoint());
        channel_ = makeChannel(tls, false, client_.native_handle());
        tx_.clear();
        {
            karst::remote::Writer w(tx_);
            // The number given to array() must match the values that follow: message number,
            // protocol version and two strings.
            w.array(4);
            w.integer(static_cast<int>(karst::remote::Msg::Hello));
            w.integer(karst::remote::kProtocolVersion);
            w.str("bench");
            w.str("1");
        }
        // Reading the reply to the hello here leaves the connection clear, so the next exchange()
        // receives its own answer.
        exchange();
    }
    ~MiniWire() override
    {
        ::shutdown(client_.native_handle(), SHUT_RDWR);
        // The shutdown ends the server's wait for another frame, which lets its thread finish. The
        // join must come before the members that thread uses are destroyed.
        server_.join();
    }
    Variant call(int dispId, const Variant& arg)
    {
        tx_.clear();
        {
            karst::remote::Writer w(tx_);
            w.array(4);
            w.integer(static_cast<int>(karst::remote::Msg::CallByNumber));
            w.integer(dispId);
            // The arguments go as an array of one, and an empty array completes the four elements
            // of the request.
            w.array(1);
            w.variant(arg);
            w.array(0);
        }
        karst::remote::Reader r = exchange();
        // The reply's array header and leading integer are read only to reach the result behind
        // them.
        r.array();
        r.integer();
        return r.variant();
    }
    // Called when the client data set opens. The reply is decoded from the receive buffer directly
    // into the store.
    void GetRecords(const std::string& provider, const TParams& params, TRecordStore& store,
                    std::optional<TParams>& outParams) override
    {
        tx_.clear();
        {
            karst::remote::Writer w(tx_);
            w.array(3);
            w.integer(static_cast<int>(karst::remote::Msg::GetRecords));
            w.str(provider);
            w.params(params);
        }
        karst::remote::Reader r = exchange();
        r.array();
        r.integer();
        r.dataPacket(store, outParams);
    }
    int ApplyUpdates(const std::string&, const TDelta&, int) override { return 0; }

private:
    // Completes the frame in tx_, sends it and waits for one reply. The returned reader works on
    // rx_, so it must be used up before the next exchange overwrites that buffer.
    karst::remote::Reader exchange()
    {
        std::string error;
        tx_.finish();
        if (!karst::remote::Internal::WriteAll(*channel_, tx_.frame(), tx_.frameSize(), error) ||
            karst::remote::Internal::ReadFrame(*channel_, rx_, karst::remote::kDefaultMaxFrameSize, 10000, 10000, error) !=
                karst::remote::Internal::ReadStatus::Ok)
            throw Exception("mini wire: " + error);
        return karst::remote::Reader(rx_.data(), rx_.size());
    }
    void serve(bool tls)
    {
        // Runs on the server thread and accepts a single connection, which is served until it
        // closes or fails.
        asio::ip::tcp::socket s(io_);
        acceptor_.accept(s);
        auto ch = makeChannel(tls, true, s.native_handle());
        karst::remote::ServerSession session([this](const TConnectionInfo&) { return std::make_unique<BenchServer>(slot); },
                                             TConnectionInfo{}, {});
        std::vector<std::uint8_t> body;
        karst::remote::FrameBuffer reply;
        std::string error;
        while (karst::remote::Internal::ReadFrame(*ch, body, karst::remote::kDefaultServerMaxFrameSize, -1, 30000, error) ==
               karst::remote::Internal::ReadStatus::Ok) {
            std::string reason;
            session.Handle(body.data(), body.size(), reply, reason);
            if (!karst::remote::Internal::WriteAll(*ch, reply.frame(), reply.frameSize(), error))
                break;
            // Called only once the whole reply has been written; a failed write leaves the loop
            // before this.
            session.ReleaseSent();
        }
        session.End();
    }

    // Declared before the acceptor and the client socket, which are built on it, and therefore
    // destroyed after them.
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket client_;
    std::thread server_;
    std::unique_ptr<Channel> channel_;
    karst::remote::FrameBuffer tx_;
    std::vector<std::uint8_t> rx_;
};

// Arg 0: plain socket, 1: TLS.
void BM_WireRoundTrip(benchmark::State& state)
{
    // The constructor connects, does any handshake and exchanges the hello, so none of that counts
    // in the round trip.
    MiniWire wire(state.range(0) == 1);
    for (int i = 0; i < 200; ++i)   // warm
        wire.call(31, Variant(i));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(wire.call(31, Variant(i++)));
    state.SetLabel(state.range(0) ? "tls" : "plain");
}
BENCHMARK(BM_WireRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WirePacket100k(benchmark::State& state)
{
    static const TDataPacket source = makePacket(100000);
    MiniWire wire(state.range(0) == 1);
    TClientDataSet ds;
    ds.SetRemoteServer(&wire);
    ds.SetProviderName("pv_qry_Open");
    // Closes the data set and puts a new copy of the packet in the slot, since each transfer moves
    // the last one out.
    const auto load = [&] {
        ds.Close();
        {
            std::lock_guard<std::mutex> l(wire.slot.m);
            wire.slot.next = source;
        }
    };
    load();
    ds.Open();   // warm
    for (auto _ : state) {
        state.PauseTiming();
        // Copying the source takes time of its own, so it is done while the timer is paused.
        load();
        state.ResumeTiming();
        ds.Open();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetLabel(state.range(0) ? "tls" : "plain");
}
BENCHMARK(BM_WirePacket100k)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A new connection on loopback up to its first frame: TCP connect, and the
// TLS handshake with arg 1.
void BM_WireConnect(benchmark::State& state)
{
    const bool tls = state.range(0) == 1;
    asio::io_context io;
    asio::ip::tcp::acceptor acc(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) {
            asio::ip::tcp::socket s(io);
            asio::error_code ec;
            acc.accept(s, ec);
            if (ec || stop)
                break;
            try {
                auto ch = makeChannel(tls, true, s.native_handle());
                // The single byte tells the client that the server's side is finished too. The
                // client reads it within the timed loop, so the figure covers both ends of the
                // setup.
                const std::uint8_t one = 1;
                std::string error;
                ch->WriteAll(&one, 1, error);
            } catch (const std::exception&) {
            }
        }
    });
    for (auto _ : state) {
        asio::ip::tcp::socket c(io);
        c.connect(acc.local_endpoint());
        auto ch = makeChannel(tls, false, c.native_handle());
        std::uint8_t b = 0;
        std::size_t got = 0;
        std::string error;
        ch->ReadSome(&b, 1, got, 5000, error);
    }
    // The flag must be set before the extra connection. That connection releases a server blocked
    // in accept, which then sees the flag and leaves without a handshake, so a plain connect is
    // enough even with TLS.
    stop = true;
    asio::ip::tcp::socket wake(io);
    wake.connect(acc.local_endpoint());
    server.join();
    state.SetLabel(tls ? "tls" : "plain");
}
BENCHMARK(BM_WireConnect)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
