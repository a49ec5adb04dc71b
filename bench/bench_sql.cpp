// The SQL layer's hot paths: translating a typical statement (without and
// with the cache), saving a bill of ten lines end to end on a file database
// in WAL mode (header, identity, lines, commit), and 100,000 single-row
// inserts through the session.
#include "BenchTempDir.h"
#include "platform/sql/Session.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace karst::sql;

namespace {

const char* kSchema = R"(
BEGIN;
CREATE TABLE d_Bilndx (BilId INTEGER PRIMARY KEY AUTOINCREMENT, BilType INTEGER, Date DATE, Number VARCHAR(30) COLLATE CHS,
  Summary VARCHAR(100) COLLATE CHS, Uid VARCHAR(25) COLLATE CHS, Eid VARCHAR(25) COLLATE CHS, Sid VARCHAR(25) COLLATE CHS,
  Period INTEGER, Draft INTEGER, amount FLOAT);
CREATE TABLE d_BakDly (Id INTEGER PRIMARY KEY AUTOINCREMENT, Bilid INTEGER, BilType INTEGER, Date DATE, Period INTEGER,
  Gid VARCHAR(25) COLLATE CHS, Num FLOAT, Price FLOAT, debit FLOAT, Lend FLOAT, memo VARCHAR(100) COLLATE CHS);
CREATE INDEX ix_BakDly ON d_BakDly (Bilid);
CREATE TABLE d_Price (Gid VARCHAR(25) COLLATE CHS, Uid VARCHAR(25) COLLATE CHS, Price FLOAT, disCount FLOAT);
CREATE TABLE d_Utype (Id VARCHAR(25) COLLATE CHS PRIMARY KEY, FullName VARCHAR(66) COLLATE CHS, PersonCode VARCHAR(26) COLLATE CHS);
CREATE TABLE d_Goods (Id VARCHAR(25) COLLATE CHS PRIMARY KEY, FullName VARCHAR(66) COLLATE CHS, PerSonCode VARCHAR(26) COLLATE CHS,
  Standard VARCHAR(40) COLLATE CHS, type VARCHAR(40) COLLATE CHS, Area VARCHAR(30) COLLATE CHS, Unit1 VARCHAR(8) COLLATE CHS);
COMMIT;
)";

// A typical select of the client (trade books) and a typical bill-line insert.
const char* kSelect =
    "select p.*,u.FullName uFullName,u.PersonCode as uPerSonCode,G.FullName GFullName,G.PerSonCode GPerSonCode,"
    "Standard, type, Area, Unit1 from d_Price p, d_Utype U, d_Goods G WHERE p.Gid = G.Id and U.Id = p.Uid  and "
    "p.Uid='00001' Order by GId ";
const char* kInsert =
    "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Gid,Num,Price,debit,Lend,memo)Values(12,2,'2024-03-01',3,"
    "'0000100001',1,4500,4500,0,'联想电脑')";

// The longest text of the corpus: a bill header with the identity query.
const char* kHeader =
    "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,Did,"
    "GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,InvoceAmount,"
    "Draft,amount)Values(2,'2024-03-05','JH-3','','00002','00001','001','',3,0,0,'001','','','','00001','','','','',"
    "'','',0,0,2,1234.5) Select  @@identity as BilId";

struct TempHome {
    std::filesystem::path dir;
    TempHome()
    {
        // On the working directory's disk, so that commits pay a real fsync.
        dir = karst::bench::MakeBenchDir("bench_sql_", std::filesystem::current_path());
        auto s = Session::openFile(dir / "template.db");
        s->executeScript(kSchema);
        s.reset();
        ServerHome(dir / "home").createFromTemplate("Bench", dir / "template.db");
    }
    ~TempHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::unique_ptr<Session> session() const
    {
        auto s = std::make_unique<Session>(dir / "home");
        s->ChangeDB("Bench");
        return s;
    }
};

SchemaInfo benchSchema()
{
    TempHome home;
    auto s = home.session();
    s->open("select 1");   // reads the schema into the translator
    return s->translator().schema();
}

void BM_TranslateUncached(benchmark::State& state, const char* text)
{
    Translator t;
    t.setSchema(benchSchema());
    for (auto _ : state)
        benchmark::DoNotOptimize(t.translateUncached(text));
}
BENCHMARK_CAPTURE(BM_TranslateUncached, select, kSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TranslateUncached, insert, kInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TranslateUncached, header, kHeader)->Unit(benchmark::kMicrosecond);

void BM_TranslateCached(benchmark::State& state, const char* text)
{
    Translator t;
    t.setSchema(benchSchema());
    t.translate(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.translate(text));
}
BENCHMARK_CAPTURE(BM_TranslateCached, select, kSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TranslateCached, insert, kInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TranslateCached, header, kHeader)->Unit(benchmark::kMicrosecond);

// The bill save as the server runs it: in one transaction the header text
// with " Select  @@identity as BilId", then the ten line texts (glued without
// separators, "#Bilid#" replaced by the new id), then the commit.
void saveBill(Session& s, int n)
{
    const std::string header = "Insert  d_Bilndx  (BilType,Date,Number,Summary,Uid,Eid,Sid,Period,Draft,amount)Values(2,"
                               "'2024-03-05','JH-" + std::to_string(n) +
                               "','进货','00001','00001','001',3,2,45000) Select  @@identity as BilId";
    s.begin();
    ResultSet r = s.open(header);
    const std::string id = r.rows.at(0).at(0).toString();
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Gid,Num,Price,debit,Lend,memo)Values(" + id +
                 ",2,'2024-03-05',3,'00001000" + std::to_string(10 + i) + "'," + std::to_string(i + 1) +
                 ",4500,4500,0,'联想电脑')";
    ExecResult e = s.execute(lines);
    if (e.rowsAffected != 10)
        throw SqlError("bill lines not saved");
    s.commit();
}

void BM_BillSave10Lines(benchmark::State& state)
{
    TempHome home;
    auto s = home.session();
    // range 1: without the fsync of the commit, to show the layer's own share
    if (state.range(0) == 1)
        s->executeScript("PRAGMA synchronous=NORMAL");
    int n = 0;
    for (auto _ : state)
        saveBill(*s, ++n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BillSave10Lines)->Arg(0)->Arg(1)->ArgNames({"nosync"})->Unit(benchmark::kMicrosecond);
// The first bill on a fresh session: nothing cached, memory not yet touched.
BENCHMARK(BM_BillSave10Lines)->Name("BM_BillSave10Lines/cold")->Arg(0)->Iterations(1)->Unit(benchmark::kMicrosecond);

// 100,000 inserts of one row each in one transaction: through the
// parameterised call (one cached statement) and as T-SQL texts with
// literals (each text translated and prepared).
void BM_Insert100k(benchmark::State& state)
{
    const bool texts = state.range(0) == 1;
    TempHome home;
    auto s = home.session();
    for (auto _ : state) {
        s->begin();
        for (int i = 0; i < 100000; ++i) {
            if (texts)
                s->execute("insert d_Price (Gid, Uid, Price, disCount) values ('" + std::to_string(i) + "','00001'," +
                           std::to_string(i % 1000) + ".5,1)");
            else
                s->exec("insert into d_Price (Gid, Uid, Price, disCount) values (?, ?, ?, ?)",
                        {Variant(std::to_string(i)), Variant("00001"), Variant(i % 1000 + 0.5), Variant(1)});
        }
        s->commit();
        state.PauseTiming();
        s->exec("delete from d_Price");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Insert100k)->Arg(0)->Arg(1)->ArgNames({"texts"})->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
