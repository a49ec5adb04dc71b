// Posting figures: a 10-line purchase posted through the server's SaveBil
// (texts as the client renders them, D_createbill writing stock, cost,
// partner and price effects) against a raw SQLite transaction inserting the
// same header and line rows with the same journal settings, measured in the
// same run, with their ratio; and 10-line purchases dated before ~100 later
// movements of each of their goods, which replay and re-cost those
// movements; and the share of the post that its check of the bill's values
// takes.
#include "BenchTempDir.h"
#include "BenchLargeSet.h"
#include "BenchRunTimes.h"
#include "database/TemplateBuilder.h"
#include "database/procedures/BillValueCheck.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;

namespace {

fs::path tempDir()
{
    static const fs::path dir = karst::bench::MakeBenchDir("bench-posting-");
    return dir;
}

const fs::path& templateFile()
{
    static const fs::path f = [] {
        auto p = tempDir() / "empty.db";
        karst::database::BuildTemplate(p, {});
        return p;
    }();
    return f;
}

void prepare(Session& s, int goods)
{
    s.exec("update d_SystemData set SValue = '1' where SName in ('Iniover', 'Period')");
    s.exec("update d_SystemData set SValue = '0' where SName = 'costmode'");
    s.exec("update d_SystemCon set Stats = 0 where ConId = 48");
    for (int g = 0; g < goods; ++g)
        s.exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values (?, '00000', ?, 0, ?, ?)",
               {Variant("G" + std::to_string(g)), Variant(9000 + g), Variant("G" + std::to_string(g)), Variant("goods")});
    s.exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName) values ('S1', '00000', 0, 'S1', 'S1')");
    s.exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values ('W1', '00000', 0, 'W1', 'W1')");
}

std::string year(Session& s) { return s.scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString(); }

std::string title(const std::string& date, int n)
{
    return "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,"
           "Did,GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,"
           "InvoceAmount,Draft,amount)Values(2,'" +
           date + "','JH-" + std::to_string(n) + "','进货','S1','','W1','',1,0,0,'','','','','00000','','','','','','',0,0,3,1000)";
}

std::string line(const std::string& bil, const std::string& date, const std::string& gid, double num, double price)
{
    const std::string amount = FloatToStr(num * price);
    return "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,Block,"
           "BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, CostAmount, "
           "CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,largess,taxtotal,"
           "debit,Lend)Values(" +
           bil + ",2,'" + date + "',1,'0000100001','S1','','W1','','" + gid + "','','','','','','',0,'',0,0," +
           FloatToStr(num) + "," + FloatToStr(price) + "," + amount + ",1," + FloatToStr(price) + "," + amount +
           ",0,0,0,0," + amount + ",0,'',1,'','',0,0,0,0,0)";
}


void BM_Post10LinesThroughSaveBil(benchmark::State& state)
{
    const fs::path home = tempDir() / "home";
    fs::create_directories(home);
    RegisterServerProcedures(ProcedureRegistry::global());
    TServerContext context;
    context.home = home;
    context.buildTemplate = [](bool, bool& remove) {
        remove = false;
        return templateFile();
    };
    TKarstServer server(context);
    server.ConnectDB("BENCH", "127.0.0.1");
    const std::string name = "posting" + std::to_string(state.range(0));
    // A repetition posts on into the set the first one made and prepared.
    const bool fresh = !server.DbSession()->home().exists(name);
    if (fresh)
        server.CreateZT(name, "0");
    server.ChangeDB(name);
    if (fresh)
        prepare(*server.DbSession(), 10);
    const std::string date = year(*server.DbSession()) + "-01-15";
    std::string lines;
    for (int g = 0; g < 10; ++g)
        lines += line("#Bilid#", date, "G" + std::to_string(g), 5, 10 + g);
    const char* mode = state.range(0) ? "S" : "D";
    int n = 0;
    Variant out;
    for (auto _ : state) {
        const int rc = server.SaveBil(title(date, ++n), lines, mode, 0, out);
        if (rc != (state.range(0) ? 0 : 10))
            state.SkipWithError("save refused");
    }
}
// Argument 1 posts; 0 saves the same texts as a draft (no posting), which
// shows what the posting itself adds.
BENCHMARK(BM_Post10LinesThroughSaveBil)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_Raw10LineTransaction(benchmark::State& state)
{
    const fs::path file = tempDir() / "raw.db";
    fs::copy_file(templateFile(), file, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // The text order the engine registers on its connections.
    sqlite3_create_collation(db, "CHS", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
        return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                            std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
    });
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* head = nullptr;
    sqlite3_stmt* ln = nullptr;
    sqlite3_prepare_v2(db, "insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, Draft, Amount) values (2, ?, ?, 'S1', 'W1', 1, 2, 1000)",
                       -1, &head, nullptr);
    sqlite3_prepare_v2(db, "insert into d_BilDetail (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount) values (?, 2, ?, ?, 'W1', 5, ?, ?)",
                       -1, &ln, nullptr);
    if (!head || !ln) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    int n = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const std::string number = "JH-" + std::to_string(++n);
        sqlite3_bind_text(head, 1, "2026-01-15", -1, SQLITE_STATIC);
        sqlite3_bind_text(head, 2, number.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(head) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(head);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int g = 0; g < 10; ++g) {
            const std::string gid = "G" + std::to_string(g);
            sqlite3_bind_int64(ln, 1, id);
            sqlite3_bind_text(ln, 2, "2026-01-15", -1, SQLITE_STATIC);
            sqlite3_bind_text(ln, 3, gid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ln, 4, 10 + g);
            sqlite3_bind_double(ln, 5, 5.0 * (10 + g));
            if (sqlite3_step(ln) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(ln);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
    }
    sqlite3_finalize(head);
    sqlite3_finalize(ln);
    sqlite3_close(db);
}
BENCHMARK(BM_Raw10LineTransaction)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Ten goods with ~100 later movements each (receipts and issues over the
// month); every timed post is a 10-line purchase dated on the 1st, so it
// replays all of them.
void BM_BackdatedPostRecosting100MovementsAGoods(benchmark::State& state)
{
    const fs::path file = tempDir() / "backdated.db";
    fs::copy_file(templateFile(), file, fs::copy_options::overwrite_existing);
    auto session = Session::openFile(file);
    Session& s = *session;
    prepare(s, 10);
    const std::string y = year(s);
    auto post = [&](int type, const std::string& date, int firstGoods, int goodsCount, double num, double price) {
        s.begin();
        s.exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, Draft, Amount) values (?, ?, 'N', 'S1', 'W1', 1, 3, 0)",
               {Variant(type), Variant(date)});
        const long long id = s.lastIdentity();
        for (int g = firstGoods; g < firstGoods + goodsCount; ++g)
            s.exec("insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount, DiscountAmount) values (?,?,?,?,'W1',?,?,?,?)",
                   {Variant(id), Variant(type), Variant(date), Variant("G" + std::to_string(g)), Variant(num), Variant(price),
                    Variant(num * price), Variant(num * price)});
        const int rc = s.callProcedure("D_createbill;1", {{"@nBilID", Variant(id)}}).returnValue;
        if (rc == 0)
            s.commit();
        else
            s.rollback();
        return rc;
    };
    // 100 movements a goods: 50 receipts and 50 sales, one goods a bill.
    for (int k = 0; k < 50; ++k) {
        char date[16];
        std::snprintf(date, sizeof date, "%s-01-%02d", y.c_str(), 2 + k % 27);
        for (int g = 0; g < 10; ++g) {
            post(2, date, g, 1, 10, 10 + k % 7);
            post(12, date, g, 1, 6, 30);
        }
    }
    const auto moves = s.scalar("select count(*) from d_StockMove").toInt64();
    for (auto _ : state) {
        if (post(2, y + "-01-01", 0, 10, 1, 9) != 0)
            state.SkipWithError("backdated post refused");
    }
    state.counters["movements"] = static_cast<double>(moves);
}
BENCHMARK(BM_BackdatedPostRecosting100MovementsAGoods)->Unit(benchmark::kMillisecond)->Iterations(100);

// The value check every post runs (numbers, dates, reserved warehouses,
// text widths) on a staged 10-line purchase as SaveBil stages it: its share
// of the 10-line post above, measured in the same run.
void BM_ValueCheckOf10StagedLines(benchmark::State& state)
{
    const fs::path file = tempDir() / "check.db";
    fs::copy_file(templateFile(), file, fs::copy_options::overwrite_existing);
    auto session = Session::openFile(file);
    Session& s = *session;
    prepare(s, 10);
    const std::string date = year(s) + "-01-15";
    s.begin();
    s.execute(title(date, 1));
    const std::string id = std::to_string(s.lastIdentity());
    std::string lines;
    for (int g = 0; g < 10; ++g)
        lines += line(id, date, "G" + std::to_string(g), 5, 10 + g);
    s.execute(lines);
    std::string message;
    for (auto _ : state) {
        if (karst::database::CheckBillValues(s, karst::database::BillStore::Staged, std::stoll(id), message) != 0)
            state.SkipWithError("values refused");
    }
    s.rollback();
}
BENCHMARK(BM_ValueCheckOf10StagedLines)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Posts on a set made from the demo template: as built (39 bill lines), and
// grown to a million posted lines (the book benchmarks' large set) while
// keeping the statistics the template was built with, as a company's set
// made from the demo does once it has grown by its own posting. Each
// iteration is one 10-line purchase through "D_createbill", dated at the
// end of December, the open period (nothing later to replay); the first and the last hundred of
// the 300 are given apart: the statistics must catch up with the grown
// tables within the first ones.
void BM_PostOnADemoSet(benchmark::State& state)
{
    const bool grown = state.range(0) != 0;
    static const fs::path demo = [] {
        auto f = tempDir() / "demo.db";
        karst::database::TemplateOptions o;
        o.kind = karst::database::TemplateKind::Demo;
        karst::database::BuildTemplate(f, o);
        return f;
    }();
    const fs::path file = tempDir() / (grown ? "grown.db" : "asbuilt.db");
    fs::copy_file(grown ? karst::bench::LargeSet::get().file() : demo, file, fs::copy_options::overwrite_existing);
    if (grown) {
        karst::bench::RawDb raw(file);
        raw.exec("ATTACH DATABASE '" + demo.string() + "' AS demo; DELETE FROM main.sqlite_stat1;"
                 " INSERT INTO main.sqlite_stat1 SELECT * FROM demo.sqlite_stat1; DETACH DATABASE demo");
    }
    auto session = Session::openFile(file);
    Session& s = *session;
    // December is the open period (the large set's bills run to it).
    s.exec("update d_SystemData set SValue = '12' where SName = 'Period'");
    const std::string date = s.scalar("select EndDate from d_MonthProc where period = 12").toString();
    std::vector<std::string> goods;
    for (const auto& r : s.query("select Id from d_Goods where SonNum = 0 and deleted = 0 order by Id").rows)
        goods.push_back(r[0].toString());
    const std::string uid = s.scalar("select min(Id) from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
    const std::string sid = s.scalar("select min(Id) from d_Stock where SonNum = 0 and deleted = 0 and Id <> '00000'").toString();
    std::vector<double> micros;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.begin();
        s.exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, Draft, Amount) values (2, ?, ?, ?, ?, 12, 3, 0)",
               {Variant(date), Variant("GROW-" + std::to_string(++n)), Variant(uid), Variant(sid)});
        const long long id = s.lastIdentity();
        for (int l = 0; l < 10; ++l)
            s.exec("insert into d_BakDly (Bilid, BilType, Date, Gid, Sid, Num, Price, Amount, DiscountAmount)"
                   " values (?, 2, ?, ?, ?, 5, 10, 50, 50)",
                   {Variant(id), Variant(date), Variant(goods[static_cast<std::size_t>(n * 10 + l) % goods.size()]), Variant(sid)});
        const int rc = s.callProcedure("D_createbill;1", {{"@nBilID", Variant(id)}}).returnValue;
        if (rc == 0)
            s.commit();
        else
            s.rollback();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        if (rc != 0) {
            state.SkipWithError(("post refused: " + std::to_string(rc)).c_str());
            break;
        }
    }
    auto meanOf = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to && i < micros.size(); ++i)
            sum += micros[i];
        return to > from ? sum / static_cast<double>(to - from) : 0.0;
    };
    if (micros.size() >= 200) {
        state.counters["first100_us"] = meanOf(0, 100);
        state.counters["last100_us"] = meanOf(micros.size() - 100, micros.size());
    }
    state.counters["bill_lines"] = s.scalar("select count(*) from d_BilDetail").toDouble();
}
BENCHMARK(BM_PostOnADemoSet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
    karst::bench::TimesReporter reporter;
    if (!karst::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    const auto saveBil = reporter.Of("SaveBil/1"), check = reporter.Of("ValueCheckOf10"), raw = reporter.Of("Raw10");
    const double saveBilMicros = saveBil.real, saveBilCpu = saveBil.cpu, checkMicros = check.real,
                 checkCpu = check.cpu, rawMicros = raw.real, rawCpu = raw.cpu;
    std::printf("\n");
    if (saveBilMicros > 0 && rawMicros > 0) {
        std::printf("posting_savebil_10_lines  %.1f  us\n", saveBilMicros);
        std::printf("posting_raw_10_lines  %.1f  us\n", rawMicros);
        std::printf("posting_savebil_over_raw  %.2f  x\n", saveBilMicros / rawMicros);
        // The commit's fsync dominates the wall time and varies with the
        // disk's other load; the processor time shows the posting's own cost.
        std::printf("posting_savebil_cpu_10_lines  %.1f  us\n", saveBilCpu);
        std::printf("posting_raw_cpu_10_lines  %.1f  us\n", rawCpu);
        std::printf("posting_savebil_cpu_over_raw  %.2f  x\n", saveBilCpu / rawCpu);
    }
    if (saveBilMicros > 0 && checkMicros > 0) {
        std::printf("posting_value_check_10_lines  %.1f  us\n", checkMicros);
        std::printf("posting_value_check_share_of_post  %.2f  %%\n", 100.0 * checkMicros / saveBilMicros);
        std::printf("posting_value_check_cpu_share_of_post  %.2f  %%\n", 100.0 * checkCpu / saveBilCpu);
    }
    std::error_code ec;
    fs::remove_all(tempDir(), ec);
    karst::bench::RemoveTempDir();
    return 0;
}
