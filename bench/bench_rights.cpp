// What the server's rights cost: a 10-line purchase posted through SaveBil
// by a clerk whose rights are checked (the bill type's function, the
// policy on his texts, the line of the trail in the same transaction)
// against the same post on a server object that checks none, interleaved in
// the same run so that both meet the same disk; and a one-row select of a
// client text with the rights policy on the session against none.
#include "BenchTempDir.h"
#include "BenchRunTimes.h"
#include "database/TemplateBuilder.h"
#include "platform/core/Format.h"
#include "platform/sql/Session.h"
#include "procedures/ServerProcedures.h"
#include "uRDB.h"
#include "uRights.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::sql;
using Clock = std::chrono::steady_clock;

namespace {

// The folder is made on the first call and the same path comes back on later ones, so both
// benchmarks and the cleanup in main work on one tree.
fs::path tempDir()
{
    static const fs::path dir = karst::bench::MakeBenchDir("bench-rights-");
    return dir;
}

// The initialiser runs once, so the cost of building the template falls on the first set made from
// it; later sets reuse the file.
const fs::path& templateFile()
{
    static const fs::path f = [] {
        auto p = tempDir() / "empty.db";
        karst::database::BuildTemplate(p, {});
        return p;
    }();
    return f;
}

// Ten goods, a supplier, a warehouse, the books started; the clerk 00009 in
// 业务组 (which holds 进货单).
void prepare(Session& s)
{
    s.exec("update d_SystemData set SValue = '1' where SName in ('Iniover', 'Period')");
    s.exec("update d_SystemData set SValue = '0' where SName = 'costmode'");
    s.exec("update d_SystemCon set Stats = 0 where ConId = 48");
    // The ids G0 to G9 must match those the posting benchmark puts in its lines, and the select
    // benchmark reads G3.
    for (int g = 0; g < 10; ++g)
        s.exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values (?, '00000', ?, 0, ?, ?)",
               {Variant("G" + std::to_string(g)), Variant(9000 + g), Variant("G" + std::to_string(g)), Variant("goods")});
    s.exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName) values ('S1', '00000', 0, 'S1', 'S1')");
    s.exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values ('W1', '00000', 0, 'W1', 'W1')");
    s.exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00009', NULL, 0, '009', '')");
    s.exec("insert into d_UserGroup (Eid, GroupId) values ('00009', 3)");
}

// The values are positional and must keep the order of the column list. Both servers get the same
// number for one n, which does not clash because each has its own home.
std::string title(const std::string& date, int n)
{
    return "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,"
           "Did,GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,"
           "InvoceAmount,Draft,amount)Values(2,'" +
           date + "','JH-" + std::to_string(n) + "','进货','S1','','W1','',1,0,0,'','','','','00009','','','','','','',0,0,3,1000)";
}

// #Bilid# stands where the bill's id belongs, which is not known when the text is made. The
// leading blanks keep statements apart when the caller appends them. The discount is 1, so price
// and amount are repeated as the discounted ones: 5 pieces at 13 give 65 in Amount, DiscountAmount
// and TaxAmount.
std::string line(const std::string& date, const std::string& gid, double num, double price)
{
    const std::string amount = FloatToStr(num * price);
    return "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,Block,"
           "BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, CostAmount, "
           "CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,largess,taxtotal,"
           "debit,Lend)Values(#Bilid#,2,'" +
           date + "',1,'0000100001','S1','','W1','','" + gid + "','','','','','','',0,'',0,0," + FloatToStr(num) + "," +
           FloatToStr(price) + "," + amount + ",1," + FloatToStr(price) + "," + amount + ",0,0,0,0," + amount +
           ",0,'',1,'','',0,0,0,0,0)";
}

TServerContext contextOn(const fs::path& home, bool rights)
{
    TServerContext context;
    context.home = home;
    context.requireLogin = rights;
    context.buildTemplate = [](bool, bool& remove) {
        // The template is shared by all homes of the run and built only once, so it has to outlive
        // each set made from it.
        remove = false;
        return templateFile();
    };
    return context;
}

// Gives back a server with the set open, making and filling the set first if the home lacks it.
// With logIn the clerk is logged in after the set is chosen, since his row lives in that set.
std::unique_ptr<TKarstServer> serverOn(const TServerContext& context, const std::string& set, bool logIn)
{
    // The registry is global and this function is called several times, so a static keeps the
    // registration to one.
    static const bool registered = [] {
        RegisterServerProcedures(ProcedureRegistry::global());
        return true;
    }();
    (void)registered;
    auto server = std::make_unique<TKarstServer>(context);
    server->ConnectDB("BENCH", "127.0.0.1");
    // The select benchmark comes here again on the same home, for its second argument and while
    // the library looks for an iteration count; prepare must not insert its rows twice.
    if (!server->DbSession()->home().exists(set)) {
        // The first set of a home may be made before any login.
        TServerContext open = context;
        // Only the copy is opened up; the server returned keeps the caller's setting. The maker is
        // gone at the end of this block, before that server opens the set.
        open.requireLogin = false;
        TKarstServer maker(open);
        maker.ConnectDB("BENCH", "127.0.0.1");
        maker.CreateZT(set, "0");
        maker.ChangeDB(set);
        prepare(*maker.DbSession());
    }
    server->ChangeDB(set);
    if (logIn) {
        Variant out;
        const Variant args = Variant::array(std::vector<Variant>{
            Variant::array(std::vector<Variant>{Variant("@szOperatorID"), Variant("00009"), Variant(), Variant()}),
            Variant::array(std::vector<Variant>{Variant("@szPassword"), Variant(""), Variant(), Variant()})});
        // A result of 1 means logged in. Anything else stops the benchmark here, before any post
        // is timed.
        if (server->ExecuteProc("d_CheckPassword;1", args, out) != 1)
            throw std::runtime_error("the clerk's login was refused");
    }
    return server;
}

// Averages per post, handed from the posting benchmark to main. They stay 0 if that benchmark was
// filtered out, and main then prints no lines for it.
double g_checkedMicros = 0, g_plainMicros = 0, g_checkedCpu = 0, g_plainCpu = 0;

// Processor time of the whole process, all threads included, so work a server hands to another
// thread counts too. 2 s and 500000 ns give 2000500.
double cpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// Each iteration posts one purchase with rights and one without, in turn.
void BM_Post10LinesWithAndWithoutRights(benchmark::State& state)
{
    const fs::path homeChecked = tempDir() / "checked";
    const fs::path homePlain = tempDir() / "plain";
    fs::create_directories(homeChecked);
    fs::create_directories(homePlain);
    const TServerContext checkedContext = contextOn(homeChecked, true);
    const TServerContext plainContext = contextOn(homePlain, false);
    auto checked = serverOn(checkedContext, "rights", true);
    auto plain = serverOn(plainContext, "rights", false);
    // One date serves both sets, as they come from the same template. January goes with the period
    // 1 written into the header and the lines.
    const std::string date =
        checked->DbSession()->scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString() + "-01-15";
    // The lines are the same for every post, so they are built once outside the timing: 5 of each
    // goods at prices 10 to 19, amounts 50 to 95.
    std::string lines;
    for (int g = 0; g < 10; ++g)
        lines += line(date, "G" + std::to_string(g), 5, 10 + g);
    int n = 0;
    double checkedUs = 0, plainUs = 0, checkedCpu = 0, plainCpu = 0;
    int posts = 0;
    Variant out;
    for (auto _ : state) {
        ++n;
        // For n = 1 turn 0 goes to the plain server and turn 1 to the checked one; for n = 2 it is
        // the other way round.
        for (int turn = 0; turn < 2; ++turn) {
            // Which goes first alternates, so that neither always meets the
            // other's checkpoint.
            const bool withRights = (turn == 0) == (n % 2 == 0);
            TKarstServer& server = withRights ? *checked : *plain;
            // The processor clock is read outside the wall clock's span, so reading it does not
            // add to the wall time.
            const double cpu0 = cpuMicros();
            const auto t0 = Clock::now();
            const int rc = server.SaveBil(title(date, n), lines, "S", 0, out);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            const double cpu = cpuMicros() - cpu0;
            if (rc != 0)
                state.SkipWithError("post refused");
            (withRights ? checkedUs : plainUs) += us;
            (withRights ? checkedCpu : plainCpu) += cpu;
        }
        ++posts;
    }
    g_checkedMicros = checkedUs / posts;
    g_plainMicros = plainUs / posts;
    g_checkedCpu = checkedCpu / posts;
    g_plainCpu = plainCpu / posts;
    state.counters["checked_us"] = g_checkedMicros;
    state.counters["plain_us"] = g_plainMicros;
    // Guards against timing a server that wrote no trail. It is a lower bound: more rows than
    // posts pass.
    const long long trail =
        checked->DbSession()->scalar("select count(*) from d_EventLog where Mode = 'W'").toInt64();
    if (trail < posts)
        state.SkipWithError("the trail misses posts");
}
// A fixed count spares the library's trial runs, which would enter the function again on the same
// homes and start the bill numbers over.
BENCHMARK(BM_Post10LinesWithAndWithoutRights)->Unit(benchmark::kMicrosecond)->Iterations(300);

// A one-row select of a client text: with the rights policy of a clerk on
// the session (argument 1) and without (0).
void BM_OneRowSelectThroughThePolicy(benchmark::State& state)
{
    const fs::path home = tempDir() / "select";
    fs::create_directories(home);
    // Neither argument asks for a login; the policy is put on the session by hand below, so it is
    // the only difference between the two runs.
    TServerContext context = contextOn(home, false);
    auto maker = serverOn(context, "sel", false);
    Session& s = *maker->DbSession();
    // Read once, before the loop, so the select's time holds the policy's work but not the loading
    // of the rights. The policy keeps a reference to this local, which must outlive it.
    TOperatorRights rights = ReadOperatorRights(s, "00009");
    TRightsPolicy policy([&rights]() { return &rights; }, [](std::string_view) {});
    s.setClientPolicy(state.range(0) ? &policy : nullptr);
    for (auto _ : state) {
        ResultSet r = s.open("select FullName, PersonCode from d_Goods where Id = 'G3'");
        if (r.rows.size() != 1)
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(r);
    }
    // The session belongs to maker, which is destroyed after the policy, so the pointer is taken
    // back while the policy still exists.
    s.setClientPolicy(nullptr);
}
BENCHMARK(BM_OneRowSelectThroughThePolicy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    karst::bench::TimesReporter reporter;
    if (!karst::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    // The selects are separate runs, so the reporter has a time for each. A posting iteration
    // holds both kinds of post, so its split comes from the globals instead.
    const double selectPlain = reporter.Of("OneRowSelectThroughThePolicy/0").real,
                 selectPolicy = reporter.Of("OneRowSelectThroughThePolicy/1").real;
    std::printf("\n");
    if (g_checkedMicros > 0 && g_plainMicros > 0) {
        std::printf("rights_post_10_lines_checked  %.1f  us\n", g_checkedMicros);
        std::printf("rights_post_10_lines_unchecked  %.1f  us\n", g_plainMicros);
        std::printf("rights_post_checked_over_unchecked  %.3f  x\n", g_checkedMicros / g_plainMicros);
        // The commit's fsync dominates the wall time; the processor time
        // shows what the checks and the trail cost themselves.
        std::printf("rights_post_cpu_checked  %.1f  us\n", g_checkedCpu);
        std::printf("rights_post_cpu_unchecked  %.1f  us\n", g_plainCpu);
        std::printf("rights_post_cpu_checked_over_unchecked  %.3f  x\n", g_checkedCpu / g_plainCpu);
    }
    if (selectPlain > 0 && selectPolicy > 0) {
        std::printf("rights_select_one_row_plain  %.2f  us\n", selectPlain);
        std::printf("rights_select_one_row_policy  %.2f  us\n", selectPolicy);
        std::printf("rights_select_policy_adds  %.2f  us\n", selectPolicy - selectPlain);
    }
    // With an error code a failed removal does not throw, and the figures already printed still
    // end in a normal exit.
    std::error_code ec;
    fs::remove_all(tempDir(), ec);
    return 0;
}
