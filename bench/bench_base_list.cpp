// The base tree list, the picker and the attachment list on a large account
// set: the demo set plus 100,000 goods in ten classes of 10,000, one stock
// row per goods and 1,000,000 bill lines, over the in-process connection.
//
// BM_ListLevel10000      the tree list loading a level of 10,000 goods
// BM_ListAll100000       the flat list of every goods (全部列表)
// BM_PickerRoot          the goods picker opened at the top level
// BM_PickerLevel10000    the goods picker opened at a level of 10,000
// BM_PickerSearch        a "%text%" search over the 100,000 goods
// BM_DeleteUsedGoods     "d_BaseDelete" refusing a goods on bill lines
// BM_AttachmentList20    the attachment list of twenty 2 MB files; the
//                        counter rss_growth_kB is what the process grew
//                        over the loads (the files' bytes stay on the server)
#include "uBaseList.h"
#include "uFile.h"
#include "uSelectBaseDlg.h"

#include "KarstVibGrid.h"
#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "Forms.h"
#include "Gbk.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// SQLite hands over byte lengths and text that need not end in a zero, so both views are built
// from pointer and length. A collation is not stored in a database file, so each raw connection
// has to register this function itself.
int chsCompare(void*, int la, const void* a, int lb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

// Pads a number to the five digits of one id segment: seg(101) gives "00101", and a goods id is
// its class's segment followed by its own, as in "0010100007". The buffer holds seven digits and
// the terminator; the largest number passed here is 10000.
std::string seg(long long n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05lld", n);
    return buf;
}

// The second field of statm is the resident size in pages, and the factor 4 turns it into kB for 4
// kB pages. If the file cannot be opened or parsed the result is 0.
long long residentKb()
{
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// One helper serves both prepare, which succeeds with SQLITE_OK, and the insert steps, which
// succeed with SQLITE_DONE. Anything but these and SQLITE_ROW throws with SQLite's message, so a
// half-filled set is never measured.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

struct BigSet {
    std::unique_ptr<TDmClient> dm;
    std::string db;

    BigSet()
    {
        using namespace karst::testing;
        SharedServer& server = SharedServer::Get();
        db = server.NewAccountSet(AccountSetKind::Demo);
        // The rows go straight into the database file through a connection of fill's own, which is
        // closed again before the data module connects.
        fill(server.home / "data" / (db + ".db"));
        dm = ConnectDataModule(db, Transport::InProcess);
        LogInDataModule(*dm);
        SetSessionOperator(*dm, "00000");
        SetSessionAccountSet(db);
        LoadSystemSwitches();
        CanViewCost = true;
    }

    static void fill(const std::filesystem::path& file)
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // This has to come before the statements are prepared: SQLite fails a statement that needs
        // a collation the connection does not know.
        sqlite3_create_collation(raw, "CHS", SQLITE_UTF8, nullptr, chsCompare);
        // One transaction spans all the inserts; without it each of the 1.2 million rows would be
        // committed on its own.
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* goods = nullptr;
        sqlite3_stmt* stock = nullptr;
        check(sqlite3_prepare_v2(raw,
                                 "insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Py, Unit1)"
                                 " values (?, ?, ?, ?, ?, ?, ?, ?, '个')",
                                 -1, &goods, nullptr),
              raw);
        check(sqlite3_prepare_v2(raw, "insert into d_stockGoods (Gid, SId, Num, Amount, Price) values (?, '00001', 5, 50, 10)",
                                 -1, &stock, nullptr),
              raw);
        // Record numbers run on through classes and goods together: the first class gets 1001, its
        // goods 1002 to 11001, and the second class 11002.
        long long rec = 1000;
        for (int c = 1; c <= 10; ++c) {
            const std::string cls = seg(100 + c);
            const long long classRec = ++rec;
            const std::string name = "大类" + std::to_string(c);
            sqlite3_bind_text(goods, 1, cls.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(goods, 2, "00000", -1, SQLITE_STATIC);
            sqlite3_bind_int64(goods, 3, classRec);
            sqlite3_bind_int64(goods, 4, 0);
            // SonNum is written by hand and has to agree with the count of the inner loop below.
            sqlite3_bind_int(goods, 5, 10000);
            sqlite3_bind_text(goods, 6, cls.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(goods, 7, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(goods, 8, "DL", -1, SQLITE_STATIC);
            check(sqlite3_step(goods), raw);
            // A statement that has been stepped must be reset before it takes new bindings,
            // otherwise the binds are refused.
            sqlite3_reset(goods);
            for (int i = 1; i <= 10000; ++i) {
                const std::string id = cls + seg(i);
                const std::string code = "G" + std::to_string(c) + "-" + std::to_string(i);
                // The suffix goes to i = 7, 1007, ... 9007, which is ten goods a class and 100 in
                // all; BM_PickerSearch looks for it. For c = 1 and i = 7 the name is "商品100007特价".
                const std::string full = "商品" + std::to_string(c * 100000 + i) + (i % 1000 == 7 ? "特价" : "");
                sqlite3_bind_text(goods, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(goods, 2, cls.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(goods, 3, ++rec);
                sqlite3_bind_int64(goods, 4, classRec);
                sqlite3_bind_int(goods, 5, 0);
                sqlite3_bind_text(goods, 6, code.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(goods, 7, full.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(goods, 8, "SP", -1, SQLITE_STATIC);
                check(sqlite3_step(goods), raw);
                sqlite3_reset(goods);
                sqlite3_bind_text(stock, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                check(sqlite3_step(stock), raw);
                sqlite3_reset(stock);
            }
        }
        sqlite3_finalize(goods);
        sqlite3_finalize(stock);
        sqlite3_stmt* line = nullptr;
        check(sqlite3_prepare_v2(raw, "insert into d_BilDetail (Bilid, BilType, Date, Gid) values (?, 12, '2026-03-01', ?)",
                                 -1, &line, nullptr),
              raw);
        for (long long i = 0; i < 1000000; ++i) {
            // The class changes with every line and the goods with every ten, so i = 12 gives
            // "0010300002". The pattern repeats after 100,000 lines, which leaves each goods on
            // exactly ten lines.
            const std::string gid = seg(101 + i % 10) + seg(1 + (i / 10) % 10000);
            // Five lines in a row share a bill number, so the numbers run from 100000 to 299999.
            sqlite3_bind_int64(line, 1, 100000 + i / 5);
            sqlite3_bind_text(line, 2, gid.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(line), raw);
            sqlite3_reset(line);
        }
        sqlite3_finalize(line);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        // sqlite3_close refuses a connection that still has open statements, so all three are
        // finalized before this.
        sqlite3_close(raw);
    }
};

// The set is built on the first call and shared until the process ends. Each benchmark calls this
// before its loop, so the filling is not timed, whichever benchmark a filter lets run first.
BigSet& bigSet()
{
    static BigSet s;
    return s;
}

void BM_ListLevel10000(benchmark::State& state)
{
    bigSet();
    // The form and its columns are made once, outside the loop; only the repeated LoadLevel is
    // timed.
    auto list = std::make_unique<TfrmBaseList>(nullptr, 'G');
    list->DeclareColumns();
    list->CurrentLevel = "00101";
    for (auto _ : state) {
        list->LoadLevel();
        // The bound is one above the 10,000 goods because the grid counts a row besides the
        // records, as the 21 for twenty attachments also shows.
        if (list->GrdMain->RowCount < 10001)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_ListLevel10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListAll100000(benchmark::State& state)
{
    bigSet();
    auto list = std::make_unique<TfrmBaseList>(nullptr, 'G');
    list->DeclareColumns();
    for (auto _ : state) {
        // What 全部列表 does: the flat list of the kind, then the grid.
        DmOpenProc("d_BaseList;1", {"@cMode", "@szParID"}, {Variant("G"), Variant("00000")}, list->cdsGetRecordSet);
        list->ApplyDeletedFilter();
        if (list->GrdMain->RowCount < 100001)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_ListAll100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Shared body of the three picker benchmarks. The picker is made and destroyed inside the loop, so
// a pass covers the whole opening and not just the query. An empty search text selects tree mode
// at the given level; any other text turns tree mode off.
void pickerAt(benchmark::State& state, const std::string& level, const std::string& search)
{
    bigSet();
    for (auto _ : state) {
        // PickerLevels outlives the picker, so the level is set again on each pass, before the
        // picker is constructed. The index has to match the PickKind given below.
        PickerLevels[1] = level;
        TfrmSelectBase picker(nullptr, ' ');
        picker.PickKind = 1;
        picker.TreeMode = search.empty();
        picker.SetupColumns();
        picker.Reload(search);
        picker.SetButtons();
        picker.GoToLastChoice();
        benchmark::DoNotOptimize(picker.GrdMain->RowCount);
    }
}

void BM_PickerRoot(benchmark::State& state) { pickerAt(state, "00000", ""); }
BENCHMARK(BM_PickerRoot)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PickerLevel10000(benchmark::State& state) { pickerAt(state, "00101", ""); }
BENCHMARK(BM_PickerLevel10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PickerSearch(benchmark::State& state) { pickerAt(state, "", "特价"); }
BENCHMARK(BM_PickerSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeleteUsedGoods(benchmark::State& state)
{
    bigSet();
    for (auto _ : state) {
        TParams out;
        // This goods is on bill lines: i = 49994 in fill gives class 101 + 4 and goods 1 + 4999,
        // hence "0010505000". Any return other than -2 ends the benchmark with an error.
        const int rc = DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"},
                                     {Variant("G"), Variant("0010505000"), Variant("")}, &out);
        if (rc != -2)
            state.SkipWithError("not refused");
    }
}
BENCHMARK(BM_DeleteUsedGoods)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_AttachmentList20(benchmark::State& state)
{
    BigSet& set = bigSet();
    // The library may call this function more than once, for example with repetitions. The static
    // makes the upload happen once per process; a second one would add twenty more files and break
    // the check for 21 rows.
    static const bool stored = [&set] {
        (void)set;
        for (int i = 0; i < 20; ++i) {
            TSClientDataSet ds;
            DmOpenSQL("select Id,Kind,Topic,Memo,[FileName1],[File1] from  d_File  where rec=0 ", &ds);
            ds.Append();
            // Each file is 2,097,152 copies of one byte value, so the twenty together come to
            // 40,960 kB, the amount to hold the growth counter against.
            ds.FieldByName("File1")->SetAsBytes(Bytes(2097152, static_cast<std::uint8_t>(i)));
            ds.FieldByName("Topic")->SetAsString("文件" + std::to_string(i));
            ds.FieldByName("ID")->SetAsString("00001");
            ds.FieldByName("Kind")->SetAsString("d_Employee");
            ds.FieldByName("Memo")->SetAsString("");
            ds.FieldByName("FileName1")->SetAsString("f" + std::to_string(i) + ".jpg");
            ds.Post();
            ds.ApplyUpdates(-1);
        }
        return true;
    }();
    (void)stored;
    Tfrmfile list(nullptr, "d_Employee", "00001", "张伟");
    // A first load before the baseline keeps memory that is allocated only once out of the growth
    // figure.
    list.LoadList();
    const long long before = residentKb();
    for (auto _ : state) {
        list.LoadList();
        if (list.GrdMain->RowCount != 21)
            state.SkipWithError("rows missing");
    }
    // The growth is the total over all twenty passes, not per load.
    state.counters["rss_growth_kB"] = double(residentKb() - before);
}
BENCHMARK(BM_AttachmentList20)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the variable when the application object is constructed, so it must be set before
    // that. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The object is never deleted, so it still exists when the static BigSet is destroyed after
    // main returns.
    auto* app = new TApplication();
    (void)app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
