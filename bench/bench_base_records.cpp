// Adding a goods record and opening a record dialog.
//
// BM_GoodsAdd/<n>: "d_BAS_insertG" (its own transaction, as the server runs
// it) adding one goods under a class that already has n children, against
// BM_RawGoodsAdd/<n>: the same two writes (the new row, the parent's SonNum)
// in one raw SQLite transaction on the same file, in the same run. The
// ratio of the two is the figure to watch; it should stay flat from 10 to
// 10,000 siblings.
//
// BM_GoodsDialogOpen: a goods dialog created, loaded through "d_BaseOne;1"
// over the in-process connection, bound and shown, then destroyed.
#include "uBaseG.h"

#include "database/TemplateBuilder.h"
#include "database/procedures/BaseRecordProcedures.h"
#include "testing/ClientFixture.h"

#include "Forms.h"
#include "Gbk.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace karst::sql;

namespace {

int chsCompare(void*, int la, const void* a, int lb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

std::string seg(long long n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05lld", n);
    return buf;
}

// A demo account set with one goods class "00004" holding n children.
struct GoodsSet {
    std::filesystem::path file;
    std::unique_ptr<Session> session;
    ProcedureRegistry registry;
    sqlite3* raw = nullptr;
    long long rawAdds = 0;

    explicit GoodsSet(int children)
    {
        static karst::testing::TempHome home("karst-bench-goods");
        static const std::filesystem::path demo = [] {
            auto f = home.path() / "demo.db";
            karst::database::TemplateOptions o;
            o.kind = karst::database::TemplateKind::Demo;
            karst::database::BuildTemplate(f, o);
            return f;
        }();
        file = home.path() / ("set" + std::to_string(children) + ".db");
        std::filesystem::copy_file(demo, file, std::filesystem::copy_options::overwrite_existing);
        karst::database::RegisterBaseRecordProcedures(registry);
        SessionOptions o;
        o.registry = &registry;
        session = Session::openFile(file, o);
        Session& s = *session;
        s.begin();
        s.exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, FullName) values ('00004', '00000', 1000, 0, ?, '大类')",
               {Variant(children)});
        for (int i = 1; i <= children; ++i)
            s.exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, FullName, PersonCode) values (?, '00004', ?, 1000, 0, ?, ?)",
                   {Variant("00004" + seg(i)), Variant(1000 + i), Variant("子" + std::to_string(i)),
                    Variant("B" + std::to_string(i))});
        s.commit();
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_create_collation(raw, "CHS", SQLITE_UTF8, nullptr, chsCompare);
        sqlite3_busy_timeout(raw, 10000);
        sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~GoodsSet()
    {
        sqlite3_close(raw);
        session.reset();
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
};

GoodsSet& setOf(int n)
{
    static std::map<int, std::unique_ptr<GoodsSet>> sets;
    auto& p = sets[n];
    if (!p) p = std::make_unique<GoodsSet>(n);
    return *p;
}

void BM_GoodsAdd(benchmark::State& state)
{
    GoodsSet& g = setOf(int(state.range(0)));
    static long long i = 0;   // names and codes never repeat across runs
    for (auto _ : state) {
        ProcResult r = g.session->callProcedure(
            "d_BAS_insertG;1", {{"@kind", Variant("A")}, {"@Parid", Variant("00004")},
                                {"@FullName", Variant("新品" + std::to_string(state.range(0)) + "-" + std::to_string(++i))},
                                {"@PersonCode", Variant("N" + std::to_string(i))}, {"@Unit1", Variant("个")},
                                {"@price1", Variant(10.0)}});
        if (r.returnValue != 0) state.SkipWithError("refused");
    }
}
BENCHMARK(BM_GoodsAdd)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same rows written raw: one transaction with the insert and the
// parent's SonNum, statements prepared once.
// The new id is the segment after the class's last one and the record
// number the next one, as the procedure takes them, so that the two writers share the class's segments and never
// run past the last one (99999) however many runs there are.
struct RawAdd {
    GoodsSet& g;
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* upd = nullptr;
    sqlite3_stmt* last = nullptr;
    explicit RawAdd(GoodsSet& set) : g(set)
    {
        sqlite3_prepare_v2(g.raw, "select max(Id), (select max(Rec) from d_Goods) from d_Goods"
                                 " where Id > '0000400000' and Id < '0000499999~'", -1, &last,
                           nullptr);
        sqlite3_prepare_v2(g.raw,
                           "insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, FullName, PersonCode, Unit1, Price1)"
                           " values (?, '00004', ?, 1000, 0, ?, ?, '个', 10)",
                           -1, &ins, nullptr);
        sqlite3_prepare_v2(g.raw, "update d_Goods set SonNum = SonNum + 1 where Id = '00004'", -1, &upd, nullptr);
    }
    ~RawAdd()
    {
        sqlite3_finalize(ins);
        sqlite3_finalize(upd);
        sqlite3_finalize(last);
    }
    bool run()
    {
        const long long n = ++g.rawAdds;
        const std::string name = "原始" + std::to_string(n), code = "R" + std::to_string(n);
        sqlite3_exec(g.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(last);
        const auto* lastId = reinterpret_cast<const char*>(sqlite3_column_text(last, 0));
        const std::string id = "00004" + seg((lastId ? std::atoll(lastId + 5) : 0) + 1);
        const long long rec = sqlite3_column_int64(last, 1) + 1;
        sqlite3_reset(last);
        sqlite3_bind_text(ins, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 2, rec);
        sqlite3_bind_text(ins, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, code.c_str(), -1, SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
        sqlite3_step(upd);
        sqlite3_reset(upd);
        sqlite3_exec(g.raw, "COMMIT", nullptr, nullptr, nullptr);
        return ok;
    }
};

void BM_RawGoodsAdd(benchmark::State& state)
{
    RawAdd raw(setOf(int(state.range(0))));
    for (auto _ : state)
        if (!raw.run()) state.SkipWithError("raw insert failed");
}
BENCHMARK(BM_RawGoodsAdd)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

// Both in turn within each iteration, so that they meet the same disk: the
// time is the procedure's, the counters give the raw time and the ratio.
void BM_GoodsAddVsRaw(benchmark::State& state)
{
    GoodsSet& g = setOf(int(state.range(0)));
    RawAdd raw(g);
    static long long i = 500000;
    double procTotal = 0, rawTotal = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        raw.run();
        const auto t1 = std::chrono::steady_clock::now();
        ++i;
        ProcResult r = g.session->callProcedure(
            "d_BAS_insertG;1", {{"@kind", Variant("A")}, {"@Parid", Variant("00004")},
                                {"@FullName", Variant("对照" + std::to_string(i))},
                                {"@PersonCode", Variant("P" + std::to_string(i))}, {"@Unit1", Variant("个")},
                                {"@price1", Variant(10.0)}});
        const auto t2 = std::chrono::steady_clock::now();
        if (r.returnValue != 0) state.SkipWithError("refused");
        const double rawS = std::chrono::duration<double>(t1 - t0).count();
        const double procS = std::chrono::duration<double>(t2 - t1).count();
        rawTotal += rawS;
        procTotal += procS;
        state.SetIterationTime(procS);
    }
    state.counters["raw_ms"] = benchmark::Counter(rawTotal * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(rawTotal > 0 ? procTotal / rawTotal : 0);
}
BENCHMARK(BM_GoodsAddVsRaw)->Arg(10)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

struct DialogEnv {
    std::unique_ptr<TDmClient> dm;
    DialogEnv()
    {
        using namespace karst::testing;
        const std::string db = SharedServer::Get().NewAccountSet(AccountSetKind::Demo);
        dm = ConnectDataModule(db, Transport::InProcess);
        LogInDataModule(*dm);
        SetSessionOperator(*dm, "00000");
        SetSessionAccountSet(db);
    }
};

void BM_GoodsDialogOpen(benchmark::State& state)
{
    static DialogEnv env;
    for (auto _ : state) {
        auto dlg = std::make_unique<TfrmBaseG>(nullptr, 'E');
        dlg->SetIds("0000100001", "00001");
        dlg->LoadRecord();
        dlg->BindParamControls(0);
        dlg->ApplyMode();
        dlg->Show();
        benchmark::DoNotOptimize(dlg->edtFullName);
        dlg.reset();
    }
}
BENCHMARK(BM_GoodsDialogOpen)->Name("BM_GoodsDialogOpen_cold")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsDialogOpen)->Name("BM_GoodsDialogOpen_warm")->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* app = new TApplication();
    (void)app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
