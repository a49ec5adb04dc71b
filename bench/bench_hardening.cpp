// What the server's limits cost: a normal call's round trip over loopback
// (a one-row query through the provider) and a bill save (a 10-line draft),
// each with the per-call limits off (arg 0: no time limit, no result cap)
// and on (arg 1: the program's defaults), in one run; and the memory 2,000
// idle connections take (each after its handshake and ConnectDB, the way
// the login wizard leaves it).
#include "BenchTempDir.h"
#include "SocketConnection.h"
#include "database/procedures/LoginProcedures.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "testing/WireLogin.h"
#include "uServerApp.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

double residentMB()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

fs::path benchHome()
{
    return karst::bench::MakeBenchDir("bench-hard-");
}

// A server on loopback with one account set "Load".
struct Rig {
    // The registry is declared before the server, whose context keeps a pointer to it, so it is
    // destroyed after the server.
    fs::path home = benchHome();
    ProcedureRegistry registry;
    std::unique_ptr<THubrexServer> server;

    // The order counts: the procedures are registered first, Prepare runs before the context is
    // changed, and the limits are settled before Start lets a client in.
    explicit Rig(bool limits)
    {
        RegisterServerProcedures(registry);
        karst::database::RegisterLoginProcedures(registry);
        server = std::make_unique<THubrexServer>(home, nullptr, nullptr);
        server->Prepare();
        server->Context().registry = &registry;
        // Zero switches a limit off. With limits on, the context keeps the values it already has.
        if (!limits) {
            server->Context().callTimeLimitMs = 0;
            server->Context().maxResultBytes = 0;
        }
        // Port 0 lets the system choose a free port; client() and the idle test ask the server for
        // the real one.
        server->Start("127.0.0.1", 0);
        // Works on the server's context directly, without a socket, to create the account set that
        // client() later changes to.
        TKarstServer admin(server->Context());
        admin.ConnectDB("BENCH", "127.0.0.1");
        if (admin.CreateZT("Load", "0") != 0)
            throw std::runtime_error("cannot create the account set");
    }
    // The server is stopped and destroyed before its directory is deleted. The error code overload
    // keeps a failed removal from throwing out of the destructor.
    ~Rig()
    {
        server->Stop();
        server.reset();
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // Returns an open connection that has called ConnectDb; with logIn it has also changed to
    // "Load" and passed the password check over the wire.
    std::unique_ptr<TSocketConnection> client(bool logIn = true)
    {
        auto c = std::make_unique<TSocketConnection>();
        c->SetAddress("127.0.0.1");
        c->SetPort(server->Port());
        // Set before Open, so that the handshake can be checked against this very server.
        c->SetPinnedFingerprint(server->Fingerprint());
        c->Open();
        TDispatch d = c->AppServer();
        d.CallByName("ConnectDb", {"BENCH", "10.0.0.1"});
        if (!logIn)
            return c;
        d.CallByName("ChangeDb", {"Load"});
        karst::testing::WireCheckPassword(d, "00000", "");
        return c;
    }
};

void BM_NormalCallRoundTrip(benchmark::State& state)
{
    Rig rig(state.range(0) == 1);
    // Declared after the rig and so destroyed first: the client is gone before the server stops.
    auto c = rig.client();
    TDispatch d = c->AppServer();
    for (auto _ : state) {
        // One iteration makes two requests: this one opens the statement, and GetRecords then
        // fetches its row from the provider. The reported time is the sum of both.
        d.Call(DISPID_OpenSQL, {"select Name from  d_Biltype  where  Biltype=12"});
        TRecordStore store;
        std::optional<TParams> params;
        c->GetRecords(std::string(PV_QryOpenName), TParams(), store, params);
        benchmark::DoNotOptimize(store.RecordCount());
    }
}

void BM_BillSaveOverTheWire(benchmark::State& state)
{
    Rig rig(state.range(0) == 1);
    auto c = rig.client();
    TDispatch d = c->AppServer();
    long n = 0;
    for (auto _ : state) {
        // The growing number gives every draft its own bill number, N-1, N-2 and so on. The drafts
        // stay in the tables, which grow with the iterations. The amount 70 is the sum of ten
        // lines of 2 x 3.5 = 7.
        const std::string head = "insert into d_Bilndx (BilType, Date, Number, Draft, Amount) values (12, '2026-12-14', 'N-" +
                                 std::to_string(++n) + "', 3, 70)";
        // Joining the ten inserts happens inside the loop and is part of the figure. #Bilid# stays
        // in the text because the bill has no id yet when it is built.
        std::string lines;
        for (int i = 0; i < 10; ++i)
            lines += "insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values (#Bilid#, 12, "
                     "'2026-12-14', 'G" + std::to_string(i) + "', '00001', 2, 3.5, 7) ";
        Variant out;
        benchmark::DoNotOptimize(d.Call(DISPID_SaveBil, {head, lines, "D", 0, ByRef(out)}));
    }
}

// Multiplies the second field of statm, the resident pages, by the page size: 25,600 pages of
// 4,096 bytes are 100 MB. If the file cannot be read the result is 0.
double residentMBOf(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The server runs in a child process, so that its memory is measured
// without the clients'. Arg 1: 0 after the handshake only, 1 after
// ConnectDB as well (the catalog open).
void BM_IdleConnections(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double before = 0, after = 0, sqliteMB = 0;
    for (auto _ : state) {
        // One pipe for each direction. They carry plain bytes without any marking, so both sides
        // must keep the same order and sizes: port, done byte, connection count, SQLite's memory.
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            // As the program does before its first connection.
            sqlite3_shutdown();
            // SQLite takes such global settings only while it is shut down, and the child inherits
            // whatever state the parent had at the fork.
            karst::sql::UseLeanPageCache();
            karst::sql::CountLibraryMemory();   // for the figure of SQLite's own memory below
            int port = 0;
            {
                // The inner block ends the rig's life before _exit, which runs no destructors;
                // otherwise the server would not be stopped nor its directory removed.
                Rig rig(true);
                port = rig.server->Port();
                (void)!write(toParent[1], &port, sizeof port);
                // The child waits here with the server running until the parent has connected its
                // clients and measured.
                char done = 0;
                (void)!read(toChild[0], &done, 1);
                // The variable is reused for the connection count. The parent closes its clients
                // only after reading both answers, so they are still connected now.
                port = rig.server->ConnectionCount();
                (void)!write(toParent[1], &port, sizeof port);
                const double sqliteMB = static_cast<double>(sqlite3_memory_used()) / (1024.0 * 1024.0);
                (void)!write(toParent[1], &sqliteMB, sizeof sqliteMB);
            }
            // Leaves without the exit handlers and output buffers copied from the parent, which
            // would otherwise run or be printed twice.
            _exit(0);
        }
        int port = 0;
        (void)!read(toParent[0], &port, sizeof port);
        // Lets the started server settle before the baseline is taken. The read above has already
        // waited until the port was known.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        before = residentMBOf(child);
        std::vector<std::unique_ptr<TSocketConnection>> clients;
        clients.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto c = std::make_unique<TSocketConnection>();
            c->SetAddress("127.0.0.1");
            c->SetPort(port);
            // Only the port number crosses the pipe, so the parent has no fingerprint to pin as
            // Rig::client does.
            c->VerifyServer = [](const std::string&, const std::string&) { return std::string(); };   // the child's server
            c->Open();
            if (state.range(1) == 1)
                c->AppServer().CallByName("ConnectDb", {"BENCH-" + std::to_string(i), "10.0.0.1"});
            // Kept in the vector so that the connections stay open while the memory is read.
            clients.push_back(std::move(c));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        after = residentMBOf(child);
        const char done = 1;
        (void)!write(toChild[1], &done, 1);
        int served = 0;
        (void)!read(toParent[0], &served, sizeof served);
        (void)!read(toParent[0], &sqliteMB, sizeof sqliteMB);
        clients.clear();
        int status = 0;
        // Waits until the child has stopped its server and ended, and collects its exit status.
        waitpid(child, &status, 0);
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            close(fd);
        // A smaller count would make the memory figure look better than it is, so the run is
        // marked as failed.
        if (served != count)
            state.SkipWithError("not every connection was served");
    }
    // The growth for all connections together, not for each: 200 MB over 2,000 connections would
    // be 0.1 MB apiece.
    state.counters["server_rss_MB_for_connections"] = after - before;
    state.counters["server_rss_MB"] = after;
    state.counters["sqlite_MB"] = sqliteMB;
    state.counters["connections"] = count;
}

} // namespace

BENCHMARK(BM_NormalCallRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillSaveOverTheWire)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The first number is the count of connections, the second whether each also calls ConnectDb. A
// single iteration is enough, as memory and not time is the result.
BENCHMARK(BM_IdleConnections)->Args({2000, 0})->Args({2000, 1})->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
