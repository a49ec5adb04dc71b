// The bill interchange file and the drafts list on a large account set:
// the demo set plus 1,000 posted sales of 10 lines and 10,000 drafts, over
// the in-process connection.
//
// BM_Export1000Bills       the export of 1,000 bills of 10 lines (the list
//                          rows, their lines and accounts, the GBK bytes)
// BM_ReadCheck10000Lines   reading a file of 10,000 records and checking
//                          every code and name against the account set
// BM_Import10000Lines      writing those 10,000 records as 1,000 drafts
// BM_DraftList10000        the drafts list ("D_jxc_BilQuery;1") over the
//                          10,000 drafts
#include "uBillInterchange.h"

#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "Gbk.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Registered as "CHS" on the raw connection in fill, since SQLite knows a custom collation only on
// the connection that registered it. The lengths are in bytes and the text need not be
// zero-terminated.
int bichsCompare(void*, int la, const void* a, int lb, const void* b)
{
    return gbk::collate(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

// A posted bill has one line for each of these ids and a draft takes only the first, so the array
// must stay at least as long as the line count in fill.
const char* const biGoods[10] = {"0000100001", "0000100002", "0000100003", "0000200001", "0000200002",
                                 "0000200003", "0000200004", "0000300001", "0000300002", "0000300003"};

// Holds what the benchmarks share: the connected client, the bills read from the list and the file
// made from them. The constructor's order matters, as the list needs the filled database and a
// logged-in session, and the file needs the list.
struct BiSet {
    std::unique_ptr<TDmClient> dm;
    std::string db;
    std::vector<karst::documents::TExportBill> bills;
    std::string fileBytes;

    BiSet()
    {
        using namespace karst::testing;
        SharedServer& server = SharedServer::Get();
        db = server.NewAccountSet(AccountSetKind::Demo);
        fill(server.home / "data" / (db + ".db"));
        dm = ConnectDataModule(db, Transport::InProcess);
        LogInDataModule(*dm);
        SetSessionOperator(*dm, "00000");
        SetSessionAccountSet(db);
        TSClientDataSet list;
        // The arguments follow what fill writes: its heads are dated 2026-03-20, inside this
        // range, and carry the summary "bench".
        DmOpenProc("d_DispExport;1", {"@szBEGINDate", "@szENDDate", "@szSummary", "@szDraft"},
                   {Variant("2026-03-01"), Variant("2026-03-31"), Variant("bench"), Variant("0")}, &list);
        // The rows become bills here, so that the export benchmark starts from them and does not
        // time this query.
        for (list.First(); !list.Eof(); list.Next())
            bills.push_back(karst::documents::ExportBillOf(
                [&](const char* f) { return karst::documents::InterchangeFieldText(list.FindField(f)); }));
        karst::documents::BillInterchangeWriter w;
        karst::documents::AddInterchangeBills(w, bills);
        // The exported bytes serve as the input of the reading and import benchmarks, so those
        // depend on the export having worked.
        fileBytes = w.Bytes();
    }

    static void fill(const std::filesystem::path& file)
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_create_collation(raw, "CHS", SQLITE_UTF8, nullptr, bichsCompare);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* head = nullptr;
        sqlite3_stmt* line = nullptr;
        sqlite3_prepare_v2(raw,
                           "insert into d_Bilndx (BilType, Date, Number, Summary, Uid, Eid, Sid, Did, Period, Draft,"
                           " Amount) values (12, '2026-03-20', ?, 'bench', '0000200001', '00001', '00001', '00004', 3,"
                           " ?, ?)",
                           -1, &head, nullptr);
        // The first 1,000 passes write posted bills and the other 10,000 drafts: b = 999 gives
        // "BX-999" with Draft 2, and b = 1000 gives "BD-1000" with Draft 3.
        for (int b = 0; b < 11000; ++b) {
            const bool posted = b < 1000;
            const std::string number = (posted ? "BX-" : "BD-") + std::to_string(b);
            sqlite3_bind_text(head, 1, number.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(head, 2, posted ? 2 : 3);
            // The head's amount equals the sum of its lines at 100 each: ten lines make 1000, one
            // line makes 100.
            sqlite3_bind_double(head, 3, posted ? 1000.0 : 100.0);
            sqlite3_step(head);
            sqlite3_reset(head);
            // Must be read before the lines go in, because each insert into a rowid table replaces
            // the last rowid.
            const long long id = sqlite3_last_insert_rowid(raw);
            // A table name cannot be bound as a parameter, so the statement is put together and
            // prepared for each bill, and finalized at the end of the same pass.
            const std::string sql = std::string("insert into ") + (posted ? "d_BilDetail" : "d_BakDly") +
                                    " (Bilid, BilType, Date, Period, Bid, Uid, Eid, Sid, Gid, DID, Num, Price, Amount,"
                                    " Discount, DiscountPrice, DiscountAmount, TaxPrice, TaxAmount) values (?, 12,"
                                    " '2026-03-20', 3, '0000100001', '0000200001', '00001', '00001', ?, '00004', 1, 100,"
                                    " 100, 1, 100, 100, 100, 100)";
            sqlite3_prepare_v2(raw, sql.c_str(), -1, &line, nullptr);
            for (int l = 0; l < (posted ? 10 : 1); ++l) {
                sqlite3_bind_int64(line, 1, id);
                // SQLITE_STATIC is enough, as the id is a literal that lives as long as the
                // process.
                sqlite3_bind_text(line, 2, biGoods[l], -1, SQLITE_STATIC);
                sqlite3_step(line);
                sqlite3_reset(line);
            }
            sqlite3_finalize(line);
        }
        sqlite3_finalize(head);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
};

// Built on the first call, which each benchmark makes before its loop, so that the filling and the
// first export stay out of the times.
BiSet& Set()
{
    static BiSet s;
    return s;
}

void BM_Export1000Bills(benchmark::State& state)
{
    BiSet& s = Set();
    for (auto _ : state) {
        // A new writer for each pass, so that every pass produces one file's worth of bytes and
        // not a growing one.
        karst::documents::BillInterchangeWriter w;
        karst::documents::AddInterchangeBills(w, s.bills);
        benchmark::DoNotOptimize(w.Bytes());
    }
    state.counters["bills"] = static_cast<double>(s.bills.size());
}
BENCHMARK(BM_Export1000Bills)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadCheck10000Lines(benchmark::State& state)
{
    BiSet& s = Set();
    std::size_t lines = 0;
    for (auto _ : state) {
        // The rows start empty on each pass, and the check works on what the read has just put
        // there; the counter reports the last pass.
        std::vector<karst::documents::TInterchangeRow> rows;
        std::string message;
        karst::documents::ReadBillInterchange(s.fileBytes, rows, message);
        benchmark::DoNotOptimize(karst::documents::CheckInterchangeRows(rows));
        lines = rows.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ReadCheck10000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import10000Lines(benchmark::State& state)
{
    BiSet& s = Set();
    std::vector<karst::documents::TInterchangeRow> rows;
    std::string message;
    // Reading and checking are done before the loop, so only the writing of the drafts is timed.
    karst::documents::ReadBillInterchange(s.fileBytes, rows, message);
    karst::documents::CheckInterchangeRows(rows);
    int bills = 0;
    for (auto _ : state)
        bills = karst::documents::ImportInterchangeRows(rows, "00000").Bills;
    state.counters["bills"] = bills;
}
// One iteration only, because every pass imports the same rows into the shared account set again.
BENCHMARK(BM_Import10000Lines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DraftList10000(benchmark::State& state)
{
    // The account set is the one BM_Import10000Lines writes to, and that benchmark is registered
    // earlier. The rows counter tells how many records the list really returned in the run.
    Set();
    int rows = 0;
    for (auto _ : state) {
        // The dataset is made inside the loop, so its construction and release count towards the
        // time.
        TSClientDataSet ds;
        DmOpenProc("D_jxc_BilQuery;1", {"@cMode", "@lMode"}, {Variant(""), Variant(1)}, &ds);
        rows = ds.RecordCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_DraftList10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
