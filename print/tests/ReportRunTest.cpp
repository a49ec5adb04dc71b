#include "PrintRunFixture.h"
#include "print/ReportFill.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"

#include <cmath>
#include <numeric>
#include <sys/stat.h>

using namespace printtest;

namespace {

// A report of one title line, a data line (#名称, #金额) and a footer with
// the page total; `rows` body records named R1.. with amounts 1, 2, ...
struct ListReport {
    Tpl t;
    std::unique_ptr<TReportRun> run = std::make_unique<TReportRun>();
    TDataPacket header = Packet({Str("公司名称"), Str("单据编号")}, {{Variant(std::string("云杉商贸")), Variant(std::string("XS-001"))}});
    TDataPacket body;

    explicit ListReport(int rows, int dataLine, bool fixRow = false) {
        t.Line({"标题", "@公司名称"});
        t.Line({"#名称", "#金额"});
        t.Line({"本页合计", "!金额"});
        t.m.MaxDataLines = dataLine;
        t.m.FixRow = fixRow;
        body = Bodies(rows);
    }
    static TDataPacket Bodies(int rows) {
        TDataPacket b = Packet({Str("名称"), Num("金额")}, {});
        for (int i = 1; i <= rows; ++i) b.Rows.push_back({Variant("R" + std::to_string(i)), Variant(static_cast<double>(i))});
        return b;
    }
    void Build() {
        auto s = t.Stream();
        ASSERT_TRUE(run->LoadTemplate(s));
        ASSERT_TRUE(run->SetData(&header, &body));
        run->BuildPages();
    }
    Page P(int n) const { return ReadPage(run->PageFile(n)); }
    int Files() const { return PageFilesIn(run->PageFolder()); }
};

std::vector<std::string> Names(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back("R" + std::to_string(i));
    return v;
}

// The data rows' first texts of a page (lines of kind 1 between the title
// and the footer).
std::vector<std::string> DataNames(const Page& p) {
    std::vector<std::string> v;
    for (const auto& l : p.Lines)
        if (l.Kind == 1 && !l.Texts.empty() && l.Texts[0].size() > 1 && l.Texts[0][0] == 'R') v.push_back(l.Texts[0]);
    return v;
}

} // namespace

TEST(ReportRun, PagesOfANormalReport) {
    PrintHome home;
    struct Case {
        const char* what;
        int rows, dataLine;
        bool fixRow;
        int pages;
        int lastPageRows, lastPageFillers;
    } cases[] = {
        {"25 rows by 10 with fixed rows", 25, 10, true, 3, 5, 5},
        {"25 rows by 10", 25, 10, false, 3, 5, 0},
        {"7 rows by 30: the page holds 7", 7, 30, false, 1, 7, 0},
        {"7 rows by 30 with fixed rows", 7, 30, true, 1, 7, 23},
        {"exactly two pages", 20, 10, true, 2, 10, 0},
        {"no rows", 0, 10, false, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListReport r(c.rows, c.dataLine, c.fixRow);
        r.Build();
        EXPECT_EQ(r.run->PageCount, c.pages);
        EXPECT_EQ(r.Files(), c.pages);
        const Page last = r.P(c.pages);
        EXPECT_EQ(static_cast<int>(DataNames(last).size()), c.lastPageRows);
        EXPECT_EQ(last.Fillers(), c.lastPageFillers);
        if (c.rows == 7 && !c.fixRow) {
            EXPECT_EQ(r.run->DataLine, 7);
        }
        // Every page starts with the title and ends with its total.
        for (int p = 1; p <= c.pages; ++p) {
            const Page pg = r.P(p);
            ASSERT_FALSE(pg.Lines.empty());
            EXPECT_EQ(pg.Lines.front().Texts, (std::vector<std::string>{"标题", "云杉商贸"}));
            EXPECT_EQ(pg.Lines.back().Texts[0], "本页合计");
        }
    }
    // Rows in order over the pages; a filler row is as high as a data row
    // and empty.
    ListReport r(25, 10, true);
    r.Build();
    EXPECT_EQ(DataNames(r.P(1)), Names(1, 10));
    EXPECT_EQ(DataNames(r.P(2)), Names(11, 20));
    EXPECT_EQ(DataNames(r.P(3)), Names(21, 25));
    const Page p3 = r.P(3);
    const PageLine& filler = p3.Lines[p3.Lines.size() - 2];
    EXPECT_EQ(filler.Texts, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(filler.Height, p3.Lines[1].Height);
    // Lines stack down the page from the top margin.
    for (std::size_t i = 1; i < p3.Lines.size(); ++i) EXPECT_EQ(p3.Lines[i].Top, p3.Lines[i - 1].Top + p3.Lines[i - 1].Height);
}

TEST(ReportRun, TablesPerPageHeaderRepeatAndBands) {
    PrintHome home;
    {
        SCOPED_TRACE("two tables per page: 4 tables on 2 pages");
        ListReport r(40, 10);
        r.t.m.TablesPerPage = 2;
        r.Build();
        EXPECT_EQ(r.run->PageCount, 2);
        EXPECT_EQ(r.Files(), 2);
        const Page p1 = r.P(1);
        EXPECT_EQ(DataNames(p1), Names(1, 20));
        const auto first = p1.FirstColumn();
        EXPECT_EQ(std::count(first.begin(), first.end(), "标题"), 2);
        EXPECT_EQ(std::count(first.begin(), first.end(), "本页合计"), 2);
        EXPECT_EQ(DataNames(r.P(2)), Names(21, 40));
    }
    {
        SCOPED_TRACE("no header on later pages");
        ListReport r(15, 10);
        r.t.m.NewPageHeader = false;
        r.Build();
        EXPECT_EQ(r.P(1).Lines.front().Texts[0], "标题");
        EXPECT_EQ(r.P(2).Lines.front().Texts[0], "R11");
    }
    {
        SCOPED_TRACE("body field on the first line: no header band");
        Tpl t;
        t.Line({"#名称"});
        t.Line({"尾"});
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        auto body = ListReport::Bodies(3);
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        EXPECT_EQ(run.HeaderLineCount, 0);
        EXPECT_EQ(run.DataLineCount, 1);
        EXPECT_EQ(run.FooterLineCount, 1);
        EXPECT_EQ(ReadPage(run.PageFile(1)).FirstColumn(), (std::vector<std::string>{"R1", "R2", "R3", "尾"}));
    }
    {
        SCOPED_TRACE("no body packet: printed once, body references empty");
        ListReport r(0, 10);
        auto s = r.t.Stream();
        ASSERT_TRUE(r.run->LoadTemplate(s));
        ASSERT_TRUE(r.run->SetData(&r.header, nullptr));
        r.run->BuildPages();
        EXPECT_EQ(r.Files(), 1);
        const Page p = r.P(1);
        ASSERT_EQ(p.Lines.size(), 3u);
        EXPECT_EQ(p.Lines[1].Texts, (std::vector<std::string>{"", ""}));
        EXPECT_EQ(r.run->FieldsOf(true), (std::vector<std::string>{"无表体数据"}));
    }
}

TEST(ReportRun, FillerRowsStayOutOfTheLastRowsMergedCells) {
    // A data band of two lines whose name cell spans both: the filler rows
    // under the last record are rows of their own, not more lines of the
    // last record's merged name cell.
    PrintHome home;
    Tpl t;
    t.Line({"标题", "@公司名称"});
    t.Line({"#名称", "#金额"});
    t.Line({"", "#名称"});
    t.Line({"合计", "!金额"});
    t.Cell(1, 0)->AddSlave(t.Cell(2, 0));
    t.m.MaxDataLines = 5;
    t.m.FixRow = true;
    TDataPacket header = Packet({Str("公司名称")}, {{Variant(std::string("云杉"))}});
    TDataPacket body = ListReport::Bodies(7);
    TReportRun run;
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    ASSERT_TRUE(run.SetData(&header, &body));
    run.BuildPages();
    TReportModel m;
    ASSERT_TRUE(m.LoadTempFile(run.PageFile(2)));
    ASSERT_EQ(m.LineCount(), 1 + 2 * 2 + 3 + 1);
    for (int i : {1, 3}) EXPECT_EQ(m.Line(i)->Cell(0)->SlaveCells, std::vector<TReportCell*>{m.Line(i + 1)->Cell(0)}) << i;
    for (int i = 5; i < 8; ++i) {
        const TReportCell* c = m.Line(i)->Cell(0);
        EXPECT_TRUE(c->OwnerCell == nullptr && c->SlaveCells.empty()) << i;
        EXPECT_EQ(m.Line(i)->GetLineHeight(), m.Line(1)->GetLineHeight() + m.Line(2)->GetLineHeight()) << i;
    }
}

TEST(ReportRun, BlocksAsLargeAsAStyleMayHoldAreBuiltWhole) {
    // Three merged blocks of the most cells a block may hold, one under the
    // other, and a title cell beside the first: every line added to the
    // page lays the page out again, and each pass worked every block out
    // once per cell (the square of its cells), so this style of 800 KB held
    // the build for over half a minute, and twenty such blocks for hours.
    PrintHome home;
    const int most = TReportModel::kMostMergedCells;
    Tpl t;
    for (int b = 0; b < 3; ++b) {
        const int first = t.m.LineCount();
        for (int i = 0; i <= most; ++i) t.Line({i == 0 ? "块" + std::to_string(b + 1) : std::string(), "标题"});
        for (int i = 1; i <= most; ++i) t.Cell(first, 0)->AddSlave(t.Cell(first + i, 0));
    }
    TReportRun run;
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    ASSERT_TRUE(run.SetData(nullptr, nullptr));
    run.BuildPages();
    ASSERT_EQ(run.PageCount, 1);
    TReportModel m;
    ASSERT_TRUE(m.LoadTempFile(run.PageFile(1)));
    ASSERT_EQ(m.LineCount(), 3 * (most + 1));
    for (int b = 0; b < 3; ++b) {
        const TReportCell* owner = m.Line(b * (most + 1))->Cell(0);
        EXPECT_EQ(owner->CellText(), "块" + std::to_string(b + 1));
        ASSERT_EQ(owner->SlaveCells.size(), static_cast<std::size_t>(most));
        EXPECT_EQ(owner->SlaveCells.back(), m.Line((b + 1) * (most + 1) - 1)->Cell(0));
        EXPECT_EQ(owner->CellRect.Bottom, m.Line((b + 1) * (most + 1) - 1)->LineRect.Bottom);
    }
}

TEST(ReportRun, ContinuousPaperIsOnePageOfItsContent) {
    PrintHome home;
    ListReport r(50, 10);
    r.t.m.ContinuousPaper = true;
    r.Build();
    EXPECT_EQ(r.run->PageCount, 1);
    EXPECT_EQ(r.Files(), 1);
    const Page p = r.P(1);
    EXPECT_EQ(p.PaperName, "自定义纸张");
    EXPECT_EQ(static_cast<int>(DataNames(p).size()), 50);
    const int contentBottom = p.Lines.back().Top + p.Lines.back().Height;
    const int heightPx = contentBottom + p.BottomMarginPx;
    EXPECT_NEAR(p.PageHeightMM, heightPx * 10.0 / (0.03937 * 96), 1.0);
}

TEST(ReportRun, BadInputWritesNoPage) {
    PrintHome home;
    {
        ListReport r(3, 10);
        TDataPacket bad = r.body;
        bad.Rows[1].pop_back();   // a row shorter than the columns
        auto s = r.t.Stream();
        ASSERT_TRUE(r.run->LoadTemplate(s));
        EXPECT_TRUE(r.run->SetData(&r.header, &bad));
        EXPECT_TRUE(r.run->DataInvalid);
        EXPECT_TRUE(home.Saw("非法数据，无法执行打印！"));
        r.run->BuildPages();
        EXPECT_EQ(r.Files(), 0);
    }
    {
        // A template of an unknown version is refused with both versions named.
        Tpl t;
        t.Line({"x"});
        auto s = t.Stream();
        s.Data()[0] = 0x66;   // 0xAB66
        TReportRun run;
        EXPECT_FALSE(run.LoadTemplate(s));
        EXPECT_TRUE(home.Saw("AB66"));
        EXPECT_TRUE(home.Saw("AB65"));
    }
    {
        // A damaged template says so and loads nothing.
        Tpl t;
        t.Line({"x"});
        auto s = t.Stream();
        s.SetSize(s.Size() / 2);
        TReportRun run;
        home.messages.clear();
        EXPECT_FALSE(run.LoadTemplate(s));
        EXPECT_FALSE(home.messages.empty());
    }
}

TEST(ReportRun, RowsPerPageOfAStoredStyleStayWithinWhatTheDesignerAllows) {
    // The designer keeps at most 9999 rows per page; a style file holding
    // more (or none) prints as the designer would have stored it.
    PrintHome home;
    struct Case { std::int32_t stored; int used; } cases[] = {
        {2147483647, 9999}, {100000, 9999}, {10000, 9999}, {9999, 9999}, {12, 12}, {1, 1}, {0, 1}, {-7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ListReport r(3, c.stored, true);
        auto s = r.t.Stream();
        TReportRun run;
        ASSERT_TRUE(run.LoadTemplate(s));
        EXPECT_EQ(run.DataLine, c.used);
    }
    // Group printing on one continuous page adds the rows per page as
    // filler rows: a style claiming two thousand million of them built
    // lines until memory ran out. Three rows of one group, 9999 fillers.
    Tpl t;
    t.Line({"标题"});
    t.Line({"#地区", "#金额"});
    t.Line({"报表尾"});
    t.m.FenField = "#地区";
    t.m.PrintOptions = 2 | 4;
    t.m.FixRow = true;
    t.m.MaxDataLines = 2147483647;
    TDataPacket body = Packet({Str("地区"), Num("金额")}, {});
    for (double v : {1.0, 2.0, 4.0}) body.Rows.push_back({Variant(std::string("东")), Variant(v)});
    TReportRun run;
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    ASSERT_EQ(run.DataLine, 9999);
    ASSERT_TRUE(run.SetData(nullptr, &body));
    run.BuildPages();
    ASSERT_EQ(PageFilesIn(run.PageFolder()), 1);
    const Page p = ReadPage(run.PageFile(1));
    EXPECT_EQ(p.Fillers(), 9999);
    EXPECT_EQ(p.Lines.size(), 1u + 3u + 9999u + 1u);
    EXPECT_EQ(p.Lines.back().Texts, (std::vector<std::string>{"报表尾"}));
}

TEST(ReportRun, PageFolderIsPrivateAndGoesWithTheEngine) {
    PrintHome home;
    std::filesystem::path folder;
    {
        ListReport r(12, 10);
        r.Build();
        folder = r.run->PageFolder();
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(r.Files(), 2);
        // A second engine has its own folder: building it leaves the first
        // one's pages alone.
        ListReport other(1, 10);
        other.Build();
        EXPECT_NE(other.run->PageFolder(), folder);
        EXPECT_EQ(r.Files(), 2);
        // A new build clears the engine's old pages first.
        r.body = ListReport::Bodies(3);
        ASSERT_TRUE(r.run->SetData(&r.header, &r.body));
        r.run->BuildPages();
        EXPECT_EQ(r.Files(), 1);
        EXPECT_FALSE(folder.string().starts_with(ModuleDir().string()));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// ---- split documents, start records, groups ----------------------------------

namespace {

struct SplitReport {
    Tpl t;
    TReportRun run;
    TDataPacket body;
    SplitReport(const std::vector<std::pair<std::string, double>>& rows, int dataLine) {
        t.Line({"客户:", "`分单字段"});
        t.Line({"#客户", "#金额"});
        t.Line({"小计", "!金额"});
        t.m.MaxDataLines = dataLine;
        t.m.FenDan = 1;
        t.m.FenField = "#客户";
        t.m.FenMode = 1;
        body = Packet({Str("客户"), Num("金额")}, {});
        for (const auto& [k, v] : rows) body.Rows.push_back({Variant(k), Variant(v)});
    }
    void Build() {
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
    }
};

std::vector<std::pair<std::string, int>> GroupsOf(const TReportRun& run) {
    std::vector<std::pair<std::string, int>> v;
    for (const auto& g : run.Groups) v.emplace_back(g.Name, g.Count);
    return v;
}

// Three vouchers printed by their record ranges over the body records
// 1..12: <prefix>1 = records 1..3, <prefix>2 = 4..9, <prefix>3 = 10..12.
TDataPacket ThreeVouchers(const std::string& prefix) {
    TDataPacket header = Packet({Str("单据编号"), Int("STARTREC"), Int("ENDREC")}, {});
    const std::pair<int, int> ranges[] = {{1, 3}, {4, 9}, {10, 12}};
    for (int i = 0; i < 3; ++i)
        header.Rows.push_back({Variant(prefix + std::to_string(i + 1)), Variant(ranges[i].first), Variant(ranges[i].second)});
    return header;
}

} // namespace

TEST(ReportRun, SplitDocuments) {
    PrintHome home;
    {
        SCOPED_TRACE("B, A, B, C: three documents in key order, each on its own page");
        SplitReport r({{"B", 1}, {"A", 2}, {"b", 3}, {"C", 4}}, 5);
        r.Build();
        EXPECT_EQ(GroupsOf(r.run), (std::vector<std::pair<std::string, int>>{{"A", 1}, {"B", 1}, {"b", 1}, {"C", 1}}));
    }
    {
        SplitReport r({{"B", 1}, {"A", 2}, {"B", 3}, {"C", 4}}, 5);
        r.Build();
        EXPECT_EQ(GroupsOf(r.run), (std::vector<std::pair<std::string, int>>{{"A", 1}, {"B", 2}, {"C", 1}}));
        EXPECT_EQ(r.run.PageCount, 3);
        ASSERT_EQ(PageFilesIn(r.run.PageFolder()), 3);
        const struct {
            const char* key;
            std::vector<std::string> rows;
            const char* total;
        } pages[] = {{"A", {"A"}, "2"}, {"B", {"B", "B"}, "4"}, {"C", {"C"}, "4"}};
        for (int i = 0; i < 3; ++i) {
            const Page p = ReadPage(r.run.PageFile(i + 1));
            EXPECT_EQ(p.Lines[0].Texts[1], pages[i].key);
            std::vector<std::string> rows;
            for (std::size_t l = 1; l + 1 < p.Lines.size(); ++l) rows.push_back(p.Lines[l].Texts[0]);
            EXPECT_EQ(rows, pages[i].rows);
            EXPECT_EQ(p.Lines.back().Texts[1], pages[i].total);
        }
    }
    {
        SCOPED_TRACE("key of the first two characters");
        SplitReport r({{"0101", 1}, {"0201", 2}, {"0102", 3}}, 5);
        r.t.m.FenField = "#客户";
        r.t.m.FenMode = 2;
        r.t.m.FenBegin = 2;
        r.Build();
        EXPECT_EQ(GroupsOf(r.run), (std::vector<std::pair<std::string, int>>{{"01", 2}, {"02", 1}}));
    }
    {
        SCOPED_TRACE("a document of 12 records by 5: its second page totals records 6..10");
        std::vector<std::pair<std::string, double>> rows;
        rows.push_back({"A", 1000});
        for (int i = 1; i <= 12; ++i) rows.push_back({"B", static_cast<double>(i)});
        SplitReport r(rows, 5);
        r.t.m.FixRow = true;
        for (const char* total : {"*金额", "|金额", "`本页行数"}) {
            TReportCell* c = r.t.m.Line(2)->AddCell();
            c->SetCellWidth(100);
            c->SetCellText(total);
        }
        r.Build();
        EXPECT_EQ(r.run.PageCount, 4);
        EXPECT_EQ(PageFilesIn(r.run.PageFolder()), 4);
        // page, running and document totals of each page, and its row count
        const std::vector<std::vector<std::string>> totals = {
            {"小计", "1000", "1000", "1000", "1"},
            {"小计", "15", "15", "78", "12"},
            {"小计", "40", "55", "78", "12"},
            {"小计", "23", "78", "78", "12"},
        };
        for (int p = 1; p <= 4; ++p) EXPECT_EQ(ReadPage(r.run.PageFile(p)).Lines.back().Texts, totals[static_cast<std::size_t>(p - 1)]) << p;
        EXPECT_EQ(ReadPage(r.run.PageFile(4)).Fillers(), 3);
    }
    {
        SCOPED_TRACE("totals only: one row per document");
        SplitReport r({{"B", 1.5}, {"A", 2}, {"B", 3}, {"C", 4}}, 5);
        r.body.Columns.push_back(Str("备注"));
        const char* notes[] = {"b1", "a1", "b2", "c1"};
        for (std::size_t i = 0; i < r.body.Rows.size(); ++i) r.body.Rows[i].push_back(Variant(std::string(notes[i])));
        TReportCell* note = r.t.m.Line(1)->AddCell();
        note->SetCellWidth(100);
        note->SetCellText("#备注");
        r.t.m.PrintOptions = 1;
        r.Build();
        EXPECT_EQ(r.run.FenDan, 0);
        EXPECT_EQ(r.run.PageCount, 1);
        const Page p = ReadPage(r.run.PageFile(1));
        std::vector<std::vector<std::string>> rows;
        for (std::size_t l = 1; l + 1 < p.Lines.size(); ++l) rows.push_back(p.Lines[l].Texts);
        EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"A", "2", "a1"}, {"B", "4.5", "b1"}, {"C", "4", "c1"}}));
    }
    {
        SCOPED_TRACE("totals only: amounts that cancel sum to 0");
        SplitReport r({{"B", 0.1}, {"A", 10.1}, {"B", 0.2}, {"A", 20.2}, {"B", -0.3}, {"A", -30.3}}, 5);
        r.t.m.PrintOptions = 1;
        r.Build();
        const Page p = ReadPage(r.run.PageFile(1));
        std::vector<std::vector<std::string>> rows;
        for (std::size_t l = 1; l + 1 < p.Lines.size(); ++l) rows.push_back(p.Lines[l].Texts);
        EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"A", "0"}, {"B", "0"}}));
    }
}

TEST(ReportRun, StartRecordsPrintOneVoucherPerHeaderRecord) {
    PrintHome home;
    auto build = [&](std::vector<std::pair<int, int>> ranges, TReportRun& run, Tpl& t) {
        t.Line({"`分单字段", "@单据编号"});
        t.Line({"#名称", "#金额"});
        t.Line({"合计", "|金额"});
        t.m.MaxDataLines = 5;
        TDataPacket header = Packet({Str("单据编号"), Int("STARTREC"), Int("ENDREC")}, {});
        int n = 1;
        for (auto [s, e] : ranges) header.Rows.push_back({Variant("P" + std::to_string(n++)), Variant(s), Variant(e)});
        TDataPacket body = ListReport::Bodies(9);
        auto stream = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(stream));
        ASSERT_TRUE(run.SetData(&header, &body));
        run.BuildPages();
    };
    {
        TReportRun run;
        Tpl t;
        build({{1, 3}, {4, 9}}, run, t);
        EXPECT_TRUE(run.StartRecMode);
        EXPECT_EQ(run.PageCount, 3);
        ASSERT_EQ(PageFilesIn(run.PageFolder()), 3);
        const Page p1 = ReadPage(run.PageFile(1)), p2 = ReadPage(run.PageFile(2)), p3 = ReadPage(run.PageFile(3));
        EXPECT_EQ(p1.Lines[0].Texts, (std::vector<std::string>{"凭证打印", "P1"}));
        EXPECT_EQ(DataNames(p1), Names(1, 3));
        EXPECT_EQ(DataNames(p2), Names(4, 8));
        EXPECT_EQ(DataNames(p3), Names(9, 9));
        EXPECT_EQ(p3.Lines[0].Texts[1], "P2");
    }
    {
        SCOPED_TRACE("ranges out of order: each starts at its own first record");
        TReportRun run;
        Tpl t;
        build({{4, 6}, {1, 2}}, run, t);
        ASSERT_EQ(PageFilesIn(run.PageFolder()), 2);
        const Page p1 = ReadPage(run.PageFile(1)), p2 = ReadPage(run.PageFile(2));
        EXPECT_EQ(DataNames(p1), Names(4, 6));
        EXPECT_EQ(p1.Lines.back().Texts[1], "15");   // 4 + 5 + 6: the rows printed
        EXPECT_EQ(DataNames(p2), Names(1, 2));
        EXPECT_EQ(p2.Lines.back().Texts[1], "3");
    }
}

TEST(ReportRun, EachVoucherOfAStartRecordPrintClosesWithItsOwnTotal) {
    // The grand total of a voucher printed by its record range is that
    // range's total: it closes the voucher's last page, whichever voucher
    // of the run it is (with EveryAllTotal every page of the voucher).
    // Amounts 1..9; P1 = records 1..3 (6), P2 = 4..9 (39) on two pages.
    PrintHome home;
    for (bool everyPage : {false, true}) {
        SCOPED_TRACE(everyPage ? "on every page" : "on the voucher's last page");
        Tpl t;
        t.Line({"@单据编号"});
        t.Line({"#名称", "#金额"});
        t.Line({"合计", "^金额", "~金额", "\\~金额2", "\\~金额3"});
        t.m.MaxDataLines = 5;
        t.m.EveryAllTotal = everyPage;
        TDataPacket header = Packet({Str("单据编号"), Int("STARTREC"), Int("ENDREC")},
                                    {{Variant(std::string("P1")), Variant(1), Variant(3)}, {Variant(std::string("P2")), Variant(4), Variant(9)}});
        TDataPacket body = ListReport::Bodies(9);
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(&header, &body));
        run.BuildPages();
        ASSERT_EQ(PageFilesIn(run.PageFolder()), 3);
        const std::vector<std::string> p1 = {"合计", "6", "陆圆整", "陆", kDefaultFiller};
        const std::vector<std::string> p2 = {"合计", "39", "叁拾玖圆整", "玖", "叁"};
        const std::vector<std::string> none = {"合计", "", "", "", ""};
        EXPECT_EQ(ReadPage(run.PageFile(1)).Lines.back().Texts, p1);
        EXPECT_EQ(ReadPage(run.PageFile(2)).Lines.back().Texts, everyPage ? p2 : none);
        EXPECT_EQ(ReadPage(run.PageFile(3)).Lines.back().Texts, p2);
    }
}

TEST(ReportRun, EachVoucherOfAStartRecordPrintNumbersItsOwnPages) {
    // The sub-number of a voucher printed by its record range counts the
    // voucher's own pages: P1 (records 1..3) and P3 (10..12) are one page
    // each, P2 (4..9) two, whatever the run around them holds and however
    // many vouchers a page stacks.
    PrintHome home;
    for (int tables : {1, 2}) {
        SCOPED_TRACE(tables);
        Tpl t;
        t.Line({"@单据编号"});
        t.Line({"#名称", "#金额"});
        t.Line({"`凭证分号", "`总页码"});
        t.m.MaxDataLines = 5;
        t.m.TablesPerPage = tables;
        TDataPacket header = ThreeVouchers("记-");
        TDataPacket body = ListReport::Bodies(12);
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(&header, &body));
        run.BuildPages();
        std::vector<std::string> numbers;
        for (int p = 1; p <= PageFilesIn(run.PageFolder()); ++p)
            for (const auto& l : ReadPage(run.PageFile(p)).Lines)
                if (l.Texts.size() == 2 && l.Texts[1].starts_with("第")) numbers.push_back(l.Texts[0]);
        EXPECT_EQ(numbers, (std::vector<std::string>{"记-1", "记-2-1/2", "记-2-2/2", "记-3"}));
    }
}

TEST(ReportRun, GroupPrinting) {
    PrintHome home;
    auto make = [](Tpl& t, const std::vector<std::pair<std::string, double>>& rows) {
        t.Line({"标题"});
        t.Line({"#地区", "#金额"});
        t.Line({"组计", "|金额"});
        t.Line({"报表尾"});
        t.m.FenField = "#地区";
        t.m.PrintOptions = 2;
        TDataPacket body = Packet({Str("地区"), Num("金额")}, {});
        for (const auto& [k, v] : rows) body.Rows.push_back({Variant(k), Variant(v)});
        return body;
    };
    {
        SCOPED_TRACE("东, 西, 东: one group-total line after 东, the footer closes");
        Tpl t;
        TDataPacket body = make(t, {{"东", 1}, {"西", 2}, {"东", 4}});
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        EXPECT_EQ(GroupsOf(run), (std::vector<std::pair<std::string, int>>{{"东", 2}, {"西", 1}}));
        ASSERT_EQ(PageFilesIn(run.PageFolder()), 1);
        const Page p = ReadPage(run.PageFile(1));
        std::vector<std::vector<std::string>> lines;
        for (const auto& l : p.Lines) lines.push_back(l.Texts);
        EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{
                             {"标题"}, {"东", "1"}, {"东", "4"}, {"组计", "5"}, {"西", "2"}, {"组计", "2"}, {"报表尾"}}));
    }
    {
        SCOPED_TRACE("pages break by height");
        Tpl t;
        std::vector<std::pair<std::string, double>> rows;
        for (int i = 0; i < 120; ++i) rows.push_back({i < 60 ? "东" : "西", 1});
        TDataPacket body = make(t, rows);
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        const int files = PageFilesIn(run.PageFolder());
        EXPECT_GE(files, 3);
        EXPECT_EQ(run.PageCount, files);
        int dataRows = 0;
        for (int n = 1; n <= files; ++n) {
            const Page p = ReadPage(run.PageFile(n));
            const PageLine& last = p.Lines.back();
            EXPECT_LE(last.Top + last.Height, run.Fheigth() + 20) << n;   // the line that crossed stays on its page
            for (const auto& l : p.Lines)
                if (l.Texts.size() == 2 && l.Texts[0] != "组计") ++dataRows;
        }
        EXPECT_EQ(dataRows, 120);
        // The footer closes the report even when the last rows filled a page.
        EXPECT_EQ(ReadPage(run.PageFile(files)).Lines.back().Texts[0], "报表尾");
    }
    {
        SCOPED_TRACE("fixed rows: the filler rows stop where the page ends");
        Tpl t;
        std::vector<std::pair<std::string, double>> rows;
        for (int i = 0; i < 85; ++i) rows.push_back({i < 40 ? "东" : "西", 1});
        TDataPacket body = make(t, rows);
        t.m.FixRow = true;
        t.m.MaxDataLines = 50;
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        const int files = PageFilesIn(run.PageFolder());
        ASSERT_GE(files, 2);
        for (int n = 1; n <= files; ++n) {
            const Page p = ReadPage(run.PageFile(n));
            const PageLine& last = p.Lines.back();
            EXPECT_LE(last.Top + last.Height, run.Fheigth() + 20) << n;
        }
        const Page last = ReadPage(run.PageFile(files));
        EXPECT_GT(last.Fillers(), 0);
        EXPECT_EQ(last.Lines.back().Texts[0], "报表尾");
    }
    {
        SCOPED_TRACE("page and running totals in the footer: the rows the pages hold");
        Tpl t;
        t.Line({"标题"});
        t.Line({"#地区", "#金额"});
        t.Line({"组计", "|金额"});
        t.Line({"本页", "!金额", "*金额"});
        t.m.FenField = "#地区";
        t.m.PrintOptions = 2;
        TDataPacket body = Packet({Str("地区"), Num("金额")}, {});
        for (int i = 1; i <= 85; ++i) body.Rows.push_back({Variant("G" + std::to_string(10 + (i - 1) / 5)), Variant(static_cast<double>(i))});
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        const int files = PageFilesIn(run.PageFolder());
        ASSERT_GE(files, 2);
        double running = 0, page = 0;
        for (int n = 1; n <= files; ++n) {
            page = 0;
            for (const auto& l : ReadPage(run.PageFile(n)).Lines)
                if (l.Texts.size() == 2 && l.Texts[0] != "组计") page += std::stod(l.Texts[1]);
            running += page;
        }
        const std::vector<std::string> footer = ReadPage(run.PageFile(files)).Lines.back().Texts;
        ASSERT_EQ(footer[0], "本页");
        EXPECT_EQ(footer[1], FloatToStr(page));
        EXPECT_EQ(footer[2], FloatToStr(running));
        EXPECT_EQ(running, 85 * 86 / 2);
    }
    {
        SCOPED_TRACE("one continuous page");
        Tpl t;
        std::vector<std::pair<std::string, double>> rows;
        for (int i = 0; i < 120; ++i) rows.push_back({"东", 1});
        TDataPacket body = make(t, rows);
        t.m.PrintOptions = 2 | 4;
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        ASSERT_EQ(PageFilesIn(run.PageFolder()), 1);
        EXPECT_EQ(ReadPage(run.PageFile(1)).PaperName, "自定义纸张");
    }
}

TEST(ReportRun, GroupPrintingOfSeveralPagesKnowsItsLastPage) {
    // Pages of a group print are counted while they are built: the grand
    // total (^, and ~ in capitals) closes the last page, and the page
    // numbers count the pages printed.
    PrintHome home;
    Tpl t;
    t.Line({"标题", "`总页码"});
    t.Line({"#地区", "#金额"});
    t.Line({"组计", "|金额"});
    t.Line({"总计", "^金额", "~金额", "`总页码", "`总页"});
    t.m.FenField = "#地区";
    t.m.PrintOptions = 2;
    TDataPacket body = Packet({Str("地区"), Num("金额")}, {});
    // 130 rows: 西 0.05 each, 东 100,000.10 and one reversal of 10.00.
    double grand = 0;
    for (int i = 0; i < 130; ++i) {
        const bool east = i % 2 == 0;
        const double amount = i == 7 ? -10.0 : east ? 100000.10 : 0.05;
        body.Rows.push_back({Variant(std::string(east ? "东" : "西")), Variant(amount)});
        grand += amount;
    }
    // 65 × 100,000.10 + 64 × 0.05 − 10.00 = 6,500,006.50 + 3.20 − 10.00
    ASSERT_NEAR(grand, 6499999.70, 1e-6);
    TReportRun run;
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    ASSERT_TRUE(run.SetData(nullptr, &body));
    run.BuildPages();
    const int files = PageFilesIn(run.PageFolder());
    ASSERT_GE(files, 3);
    EXPECT_EQ(run.PageCount, files);
    const Page last = ReadPage(run.PageFile(files));
    EXPECT_EQ(last.Lines.back().Texts, (std::vector<std::string>{"总计", "6499999.7", "陆佰肆拾玖万玖仟玖佰玖拾玖圆柒角",
                                                                 "第" + std::to_string(files) + "/" + std::to_string(files) + "页",
                                                                 "共" + std::to_string(files) + "页"}));
    EXPECT_EQ(ReadPage(run.PageFile(1)).Lines.front().Texts[1], "第1/" + std::to_string(files) + "页");
}

TEST(ReportRun, GroupPrintingBreaksWithinAMergedFooter) {
    // The footer's lines are checked against the page one by one: where the
    // page ends between two lines of its merged cell, the page after it is
    // whole and readable (the line below took the cell of the page before,
    // freed with it, and wrote a damaged page file).
    PrintHome home;
    for (int rows = 40; rows <= 80; ++rows) {
        SCOPED_TRACE(rows);
        Tpl t;
        t.Line({"标题"});
        t.Line({"#地区", "#金额"});
        t.Line({"组计", "|金额"});
        t.Line({"签字", "尾1"});
        t.Line({"", "尾2"});
        t.Cell(3, 0)->AddSlave(t.Cell(4, 0));
        t.m.FenField = "#地区";
        t.m.PrintOptions = 2;
        TDataPacket body = Packet({Str("地区"), Num("金额")}, {});
        for (int i = 0; i < rows; ++i) body.Rows.push_back({Variant(std::string(i < rows / 2 ? "东" : "西")), Variant(1.0)});
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        std::vector<std::string> footer;
        for (int n = 1; n <= PageFilesIn(run.PageFolder()); ++n) {
            TReportModel m;
            ASSERT_TRUE(m.LoadTempFile(run.PageFile(n))) << "page " << n;
            for (const auto& l : m.Lines)
                if (l->CellCount() == 2 && l->Cell(1)->CellText().starts_with("尾")) footer.push_back(l->Cell(1)->CellText());
        }
        EXPECT_EQ(footer, (std::vector<std::string>{"尾1", "尾2"}));
    }
}

// ---- cell references and totals ----------------------------------------------

TEST(ReportRun, TotalsAgreeWithAModelOfThePages) {
    PrintHome home;
    for (bool everyPage : {false, true}) {
        SCOPED_TRACE(everyPage ? "grand totals on every page" : "grand totals on the last page");
        Tpl t;
        t.Line({"#名称", "#金额"});
        t.Line({"!金额", "*金额", "^金额", "`本页行数", "`总页码"});
        t.m.MaxDataLines = 5;
        t.m.EveryAllTotal = everyPage;
        TDataPacket body = Packet({Str("名称"), Num("金额")}, {});
        std::vector<double> amounts;
        for (int i = 1; i <= 23; ++i) {
            amounts.push_back(i * 1.25 - (i % 3 == 0 ? 7 : 0));
            body.Rows.push_back({Variant("R" + std::to_string(i)), Variant(amounts.back())});
        }
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        ASSERT_EQ(run.PageCount, 5);
        // The model: rows (p-1)*5 .. p*5-1 on page p.
        const double grand = std::accumulate(amounts.begin(), amounts.end(), 0.0);
        double running = 0;
        for (int p = 1; p <= 5; ++p) {
            double page = 0;
            int rows = 0;
            for (int i = (p - 1) * 5; i < std::min(p * 5, 23); ++i, ++rows) page += amounts[static_cast<std::size_t>(i)];
            running += page;
            const Page pg = ReadPage(run.PageFile(p));
            const auto& totals = pg.Lines.back().Texts;
            EXPECT_EQ(totals[0], FloatToStr(page)) << p;
            EXPECT_EQ(totals[1], FloatToStr(running)) << p;
            EXPECT_EQ(totals[2], everyPage || p == 5 ? FloatToStr(grand) : "") << p;
            EXPECT_EQ(totals[3], std::to_string(rows)) << p;
            EXPECT_EQ(totals[4], "第" + std::to_string(p) + "/5页");
        }
    }
}

TEST(ReportRun, EachTableAndDocumentTotalsItsOwnRows) {
    // Page and running totals follow the rows of the table they close:
    // with two tables on a page, or one document per header record, the
    // rows of a table are not those of its page number times the rows per
    // page. A document ending within a page closes it: the next one starts
    // a page of its own.
    PrintHome home;
    struct Case {
        const char* what;
        int headers, rows, dataLine, tables;
        bool fixRow;
        // Per page and table: the document, the page total, the running total.
        std::vector<std::vector<std::string>> pages;
    } cases[] = {
        {"two tables per page", 1, 40, 10, 2, false,
         {{"D1", "55", "55", "D1", "155", "210"}, {"D1", "255", "465", "D1", "355", "820"}}},
        {"two documents of one page", 2, 3, 30, 1, false, {{"D1", "6", "6"}, {"D2", "6", "6"}}},
        {"two documents of two pages", 2, 5, 3, 1, false,
         {{"D1", "6", "6"}, {"D1", "9", "15"}, {"D2", "6", "6"}, {"D2", "9", "15"}}},
        {"two documents of two pages with fixed rows", 2, 5, 3, 1, true,
         {{"D1", "6", "6"}, {"D1", "9", "15"}, {"D2", "6", "6"}, {"D2", "9", "15"}}},
        {"three documents, two tables per page", 3, 3, 30, 2, false,
         {{"D1", "6", "6", "D2", "6", "6"}, {"D3", "6", "6"}}},
        {"two documents of two tables, two tables per page", 2, 5, 3, 2, false,
         {{"D1", "6", "6", "D1", "9", "15"}, {"D2", "6", "6", "D2", "9", "15"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tpl t;
        t.Line({"标题", "@单据编号"});
        t.Line({"#名称", "#金额"});
        t.Line({"本页合计", "!金额", "*金额"});
        t.m.MaxDataLines = c.dataLine;
        t.m.TablesPerPage = c.tables;
        t.m.FixRow = c.fixRow;
        TDataPacket header = Packet({Str("单据编号")}, {});
        for (int h = 1; h <= c.headers; ++h) header.Rows.push_back({Variant("D" + std::to_string(h))});
        TDataPacket body = ListReport::Bodies(c.rows);
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(&header, &body));
        run.BuildPages();
        EXPECT_EQ(run.PageCount, static_cast<int>(c.pages.size()));
        ASSERT_EQ(PageFilesIn(run.PageFolder()), static_cast<int>(c.pages.size()));
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            const Page page = ReadPage(run.PageFile(static_cast<int>(p) + 1));
            std::vector<std::string> tables;
            for (const auto& l : page.Lines) {
                if (l.Texts[0] == "标题") tables.push_back(l.Texts[1]);
                if (l.Texts[0] == "本页合计") tables.insert(tables.end(), {l.Texts[1], l.Texts[2]});
            }
            EXPECT_EQ(tables, c.pages[p]) << "page " << p + 1;
            EXPECT_EQ(page.Fillers(), c.fixRow && c.pages[p][1] == "9" ? 1 : 0) << "page " << p + 1;
        }
    }
}

TEST(ReportRun, PageTotalsOfAmountsInCentsShowTheirCents) {
    // Amounts in cents whose running sum reaches millions: each page's
    // total is the sum of its own rows, not a difference of two running
    // sums that carries their rounding (370156.390000008 for 370156.39).
    PrintHome home;
    Tpl t;
    t.Line({"#名称", "#金额"});
    t.Line({"!金额", "*金额", "^金额"});
    t.m.MaxDataLines = 40;
    TDataPacket body = Packet({Str("名称"), Num("金额")}, {});
    std::vector<double> amounts;
    unsigned long long seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        amounts.push_back(1000 + static_cast<double>((seed >> 33) % 1900000) / 100.0);
        body.Rows.push_back({Variant("R" + std::to_string(i + 1)), Variant(amounts.back())});
    }
    TReportRun run;
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    ASSERT_TRUE(run.SetData(nullptr, &body));
    run.BuildPages();
    ASSERT_EQ(run.PageCount, 10);
    double running = 0;
    for (int p = 1; p <= 10; ++p) {
        double page = 0;
        for (int i = (p - 1) * 40; i < p * 40; ++i) page += amounts[static_cast<std::size_t>(i)];
        running += page;
        const Page pg = ReadPage(run.PageFile(p));
        const auto& totals = pg.Lines.back().Texts;
        EXPECT_EQ(totals[0], FloatToStr(page)) << p;
        EXPECT_LE(totals[0].size() - totals[0].find('.'), 3u) << p << ": " << totals[0];
        EXPECT_EQ(totals[1], FloatToStr(running)) << p;
    }
}

TEST(ReportRun, TotalsInCapitalsStayCapitalsWithThousandsSeparators) {
    // A capitals cell (!!, **, ~) formatted with thousands separators or
    // decimals still writes its total in capitals: the separators are part
    // of how the figure is shown, not a sign that the total is no number.
    // Two pages of 3 rows each; the totals are worked out here.
    PrintHome home;
    const double amounts[] = {1200.5, 3000, 800.25, 10000, 0.05, 5};
    const double page1 = 1200.5 + 3000 + 800.25, page2 = 10000 + 0.05 + 5, all = page1 + page2;
    ASSERT_EQ(AmountToCapitals(page1), "伍仟圆柒角伍分");
    ASSERT_EQ(AmountToCapitals(all), "壹万伍仟零伍圆捌角");
    struct Case {
        int displayFormat;
        bool accountFormat;
    } cases[] = {{-1, true}, {2, true}, {0, true}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        Tpl t;
        t.m.MaxDataLines = 3;
        t.Line({"#名称", "#金额"});
        t.Line({"!!金额", "**金额", "~金额"});
        for (int k = 0; k < 3; ++k) {
            t.Cell(1, k)->DisplayFormat = c.displayFormat;
            t.Cell(1, k)->AccountFormat = c.accountFormat;
        }
        TDataPacket body = Packet({Str("名称"), Num("金额")}, {});
        for (double a : amounts) body.Rows.push_back({Variant(std::string("货")), Variant(a)});
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        ASSERT_EQ(run.PageCount, 2);
        // Rounded as the cell shows the figure: no decimals round 5000.75 up.
        auto shown = [&](double v) { return c.displayFormat == 0 ? std::round(v) : v; };
        const std::string label = std::to_string(c.displayFormat) + (c.accountFormat ? " grouped" : "");
        EXPECT_EQ(ReadPage(run.PageFile(1)).Lines.back().Texts,
                  (std::vector<std::string>{AmountToCapitals(shown(page1)), AmountToCapitals(shown(page1)), ""}))
            << label;
        EXPECT_EQ(ReadPage(run.PageFile(2)).Lines.back().Texts,
                  (std::vector<std::string>{AmountToCapitals(shown(page2)), AmountToCapitals(shown(all)), AmountToCapitals(shown(all))}))
            << label;
    }
}

TEST(ReportRun, CapitalsOfATotalNameTheCentsItsFigureShows) {
    // A bill's total of 0.125 (0.1 and 0.025) printed in figures with two
    // decimals reads 0.13; its capitals, its 分 digit in capitals and the
    // capitals of the line amounts say the same, where the capitals rounded
    // the half cent to the even 壹角贰分 beside the figure 0.13.
    PrintHome home;
    Tpl t;
    t.m.MaxDataLines = 10;
    t.Line({"#名称", "#金额", "#金额"});
    t.Line({"!金额", "!!金额", "~金额", "\\~金额0", "\\~金额1"});
    t.Cell(0, 1)->DisplayFormat = 2;
    t.Cell(0, 2)->DisplayFormat = -2;
    t.Cell(1, 0)->DisplayFormat = 2;
    TDataPacket body = Packet({Str("名称"), Num("金额")}, {{Variant(std::string("纸")), Variant(0.1)}, {Variant(std::string("笔")), Variant(0.025)}});
    TReportRun run;
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    ASSERT_TRUE(run.SetData(nullptr, &body));
    run.BuildPages();
    const Page p = ReadPage(run.PageFile(1));
    ASSERT_EQ(p.Lines.size(), 3u);
    EXPECT_EQ(p.Lines[1].Texts, (std::vector<std::string>{"笔", "0.03", "叁分"}));
    EXPECT_EQ(p.Lines[2].Texts, (std::vector<std::string>{"0.13", "壹角叁分", "壹角叁分", "叁", "壹"}));
}

TEST(ReportRun, TotalsOfAmountsThatCancelAreZero) {
    // Amounts that add up to nothing total 0 in every kind of total, and
    // others their decimal sum: the binary sum of 0.1, 0.2 and -0.3 is
    // 5.55111512312578E-17, which a cell without a format printed as it was.
    PrintHome home;
    struct Case {
        std::vector<double> amounts;
        const char* total;
    } cases[] = {
        {{0.1, 0.2, -0.3}, "0"},
        {{10.1, 20.2, -30.3}, "0"},
        {{1.005, 2.001, -3.006}, "0"},
        {{120.1, 0.2, -0.3}, "120"},
        {{0.1, 0.2}, "0.3"},
        {{0.000123, 0.000456}, "0.000579"},
        {{123456789.12, 0.01, -0.02}, "123456789.11"},
    };
    for (const auto& c : cases) {
        Tpl t;
        t.Line({"#名称", "#金额"});
        t.Line({"!金额", "*金额", "^金额", "|金额"});
        TDataPacket body = Packet({Str("名称"), Num("金额")}, {});
        for (double a : c.amounts) body.Rows.push_back({Variant(std::string("x")), Variant(a)});
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        EXPECT_EQ(ReadPage(run.PageFile(1)).Lines.back().Texts, std::vector<std::string>(4, c.total)) << c.total;
    }
}

TEST(ReportRun, TheSubNumberOfAPageFollowsTheDocumentsNumber) {
    // 凭证分号 is the document's number with the page: a bill's 单据编号, a
    // voucher's 凭证号 (the voucher window's name for its number), that
    // number alone on a single page, nothing without a number.
    PrintHome home;
    struct Case {
        std::vector<std::pair<std::string, std::string>> header;
        int rows;
        const char* first;
        const char* last;
    } cases[] = {
        {{{"单据编号", "XS-001"}}, 8, "XS-001-1/2", "XS-001-2/2"},
        {{{"凭证号", "记字7"}}, 8, "记字7-1/2", "记字7-2/2"},
        {{{"凭证号", "记字7"}}, 3, "记字7", "记字7"},
        {{{"单据编号", "XS-001"}, {"凭证号", "记字7"}}, 3, "XS-001", "XS-001"},
        {{{"公司名称", "云杉商贸"}}, 8, "", ""},
    };
    for (const auto& c : cases) {
        ListReport r(c.rows, 5);
        std::vector<TColumnDesc> cols;
        std::vector<Variant> values;
        for (const auto& [name, value] : c.header) {
            cols.push_back(Str(name));
            values.push_back(Variant(value));
        }
        r.header = Packet(cols, {values});
        r.t.m.Line(2)->Cell(0)->SetCellText("`凭证分号");
        r.Build();
        const std::string label = c.header.front().first + " " + std::to_string(c.rows);
        EXPECT_EQ(r.P(1).Lines.back().Texts[0], c.first) << label;
        EXPECT_EQ(r.P(r.run->PageCount).Lines.back().Texts[0], c.last) << label;
    }
}

TEST(ReportRun, PageNumbersCountFromTheFirstPageNumber) {
    // The template's first page number (less one) is added to every page
    // number, up to the largest a template can hold.
    PrintHome home;
    for (auto [start, first, last] : {std::tuple<int, const char*, const char*>{0, "第1/2页", "第2/2页"},
                                      {9, "第10/11页", "第11/11页"},
                                      {INT32_MAX, "第2147483648/2147483649页", "第2147483649/2147483649页"}}) {
        ListReport r(8, 5);
        r.t.m.Line(2)->Cell(0)->SetCellText("`总页码");
        r.t.m.StartPage = start;
        r.Build();
        EXPECT_EQ(r.P(1).Lines.back().Texts[0], first);
        EXPECT_EQ(r.P(2).Lines.back().Texts[0], last);
    }
}

TEST(ReportRun, CellValues) {
    PrintHome home;
    TReportRun run;
    Tpl t;
    t.Line({"x"});
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    TDataPacket header = Packet({Str("公司名称"), Str("单据编号")}, {{Variant(std::string("云杉商贸")), Variant(std::string("XS-001"))}});
    TDataPacket body = Packet({Str("名称"), Str("规格"), Num("金额"), {"已审", TFieldType::ftBoolean, 0}, Str("日期")}, {});
    const double amounts[] = {1.5, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        body.Rows.push_back({Variant("货" + std::to_string(i + 1)), Variant(std::string("规格") + std::to_string(i + 1)), Variant(amounts[i]),
                             Variant(i % 2 == 0), Variant(std::string("2024-03-05"))});
    ASSERT_TRUE(run.SetData(&header, &body));
    const std::string filler = ReadRegUnicode().empty() ? kDefaultFiller : ReadRegUnicode();
    const std::string year = FormatDateTime("yyyy", Now());
    struct Case {
        const char* text;
        int displayFormat;
        bool accountFormat;
        const char* expression;
        bool wrap;
        std::string want;
    } cases[] = {
        {"!金额", -1, false, "", false, "15.5"},
        {"!!金额", -1, false, "", false, "壹拾伍圆伍角"},
        {"**金额", -1, false, "", false, "壹拾伍圆伍角"},
        {"~金额", -1, false, "", false, "壹拾伍圆伍角"},
        {"\\!金额2", 2, false, "", false, "伍"},
        {"\\!金额1", 2, false, "", false, "伍"},
        {"\\!金额3", 2, false, "", false, "壹"},
        {"\\!金额9", 2, false, "", false, filler},
        {"\\!金额x", -1, false, "", false, "\\!金额x"},
        {"!金额", 2, true, "", false, "15.50"},
        {"!金额", -2, false, "", false, "壹拾伍圆伍角"},
        {"^金额", 0, false, "", false, "16"},
        {"|金额", -1, false, "", false, "0"},   // no document is being printed
        {"!没有的字段", -1, false, "", false, "0"},
        {"#名称", -1, false, "", false, "货1"},
        {"#已审", -1, false, "", false, "√"},
        {"#日期", -4, false, "", false, "2024年3月5日"},
        {"#名称", -4, false, "", false, ""},
        {"#没有的字段", -1, false, "", false, ""},
        {"@公司名称", -1, false, "", false, "云杉商贸"},
        {"#名称+#规格", -1, false, "", true, "货1\r\n规格1"},
        {"#名称+@公司名称", -1, false, "", false, "货1 云杉商贸"},
        {"#qxv", -1, false, "", false, "1"},
        {"!", -1, false, "", false, "!"},
        {"`年", -1, false, "", false, year},
        {"`PAGENUM", -1, false, "", false, ""},
        {"`总页码", -1, false, "", false, "第1/1页"},
        {"`凭证分号", -1, false, "", false, "XS-001"},
        {"`总行数", -1, false, "", false, "5"},
        {"`不认识", -1, false, "", false, ""},
        {"#金额", 2, false, "*0.5", false, "0.75"},
        {"#金额", 2, false, "*(", false, "1.5"},   // a formula that fails leaves the text
        // Capitals of a computed figure write the figure, not the nudge
        // that makes its halves round up.
        {"#金额", -3, false, "*2", false, "叁"},
        {"#金额", -3, false, "*-5", false, "负柒点伍"},
        {"#金额", -3, false, "/3", false, "零点伍"},
        {"#金额", -2, false, "*2", false, "叁圆整"},
    };
    for (const auto& c : cases) {
        TReportCell cell;
        cell.SetCellText(c.text);
        cell.DisplayFormat = c.displayFormat;
        cell.AccountFormat = c.accountFormat;
        cell.CellExpression = c.expression;
        cell.CellWrap = c.wrap;
        EXPECT_EQ(run.FillCell(cell), c.want) << c.text << " " << c.displayFormat;
    }
    // A total leaves the body on its record.
    run.BodyDataSet().Next();
    TReportCell total;
    total.SetCellText("!金额");
    run.FillCell(total);
    EXPECT_EQ(run.BodyDataSet().RecNo(), 2);
    TReportCell qxv;
    qxv.SetCellText("#QXV");
    EXPECT_EQ(run.FillCell(qxv), "2");
    EXPECT_TRUE(home.messages.empty());
}

TEST(ReportRun, DisplayFormats) {
    PrintHome home;
    TReportRun run;
    struct Case {
        const char* text;
        int displayFormat;
        bool accountFormat;
        const char* expression;
        const char* want;
    } cases[] = {
        {"1234.5", 2, true, "", "1,234.50"},
        {"1234.5", 2, false, "", "1234.50"},
        {"1234.5", -1, true, "", "1,234.50"},
        {"1234.5", 0, true, "", "1,235"},
        {"-0.125", 2, false, "", "-0.13"},
        {"-0.125", 2, false, "*1", "-0.13"},   // the formula's result rounds away from zero too
        {"0.125", 2, false, "*1", "0.13"},
        {"12", 2, false, "*0.5", "6.00"},
        // Without decimals the formula's result is shown as it is, not the
        // value it was applied to.
        {"12", -1, false, "*0.5", "6"},
        {"56", -1, false, "*32/56", "32"},
        {"10", -1, false, "*1.13", "11.3"},
        {"0.1", -1, false, "*3", "0.3"},
        {"12", -1, false, "/0", "12"},
        {"abc", 2, true, "", "abc"},
        {"", 2, true, "", ""},
        {"2", -3, false, "", "贰"},
        {"2024-3-5", -4, false, "", "2024年3月5日"},
    };
    for (const auto& c : cases) {
        TReportCell cell;
        cell.DisplayFormat = c.displayFormat;
        cell.AccountFormat = c.accountFormat;
        cell.CellExpression = c.expression;
        EXPECT_EQ(run.FormatCellValue(cell, c.text), c.want) << c.text << " " << c.displayFormat << " " << c.expression;
    }
}

TEST(ReportRun, UserFieldsAreComputedOnTheBody) {
    PrintHome home;
    Tpl t;
    t.Line({"#名称", "#双倍", "#说明"});
    t.Line({"合计", "!双倍"});
    t.m.SetExpressionCount(2);
    t.m.Expressions[0] = {"双倍", "金额*2", static_cast<int>(TFieldType::ftFloat)};
    t.m.Expressions[1] = {"说明", "'第'+名称", static_cast<int>(TFieldType::ftString)};
    TReportRun run;
    auto s = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s));
    TDataPacket body = ListReport::Bodies(3);
    ASSERT_TRUE(run.SetData(nullptr, &body));
    EXPECT_FALSE(run.DataInvalid);
    run.BuildPages();
    const Page p = ReadPage(run.PageFile(1));
    ASSERT_EQ(p.Lines.size(), 4u);
    EXPECT_EQ(p.Lines[0].Texts, (std::vector<std::string>{"R1", "2", "第R1"}));
    EXPECT_EQ(p.Lines[2].Texts, (std::vector<std::string>{"R3", "6", "第R3"}));
    EXPECT_EQ(p.Lines[3].Texts[1], "12");

    // A field that cannot be declared makes the data invalid: no page.
    t.m.Expressions[1] = {"坏", "1", static_cast<int>(TFieldType::ftDate)};
    auto s2 = t.Stream();
    ASSERT_TRUE(run.LoadTemplate(s2));
    EXPECT_TRUE(run.SetData(nullptr, &body));
    EXPECT_TRUE(run.DataInvalid);
    EXPECT_TRUE(home.Saw("添加表达式错误!"));
    run.BuildPages();
    EXPECT_EQ(PageFilesIn(run.PageFolder()), 0);
}

TEST(ReportRun, AUserFigureBeyondItsTypeIsRefusedNotPrintedWrong) {
    // An integer user field doubling an amount of 1.5 thousand million
    // printed -1294967296, and its page total in capitals 负壹拾贰亿...: the
    // product was wrapped round to 32 bits. It is refused with its reason,
    // as a float beyond range is, and no page is written.
    PrintHome home;
    struct Case {
        const char* expression;
        int type;
        const char* amount;
        const char* printed;   // empty: refused
    } cases[] = {
        {"金额*2", static_cast<int>(TFieldType::ftInteger), "1500000000", ""},
        {"金额*2", static_cast<int>(TFieldType::ftInteger), "1000000000", "2000000000"},
        {"金额*1e300", static_cast<int>(TFieldType::ftFloat), "1e10", ""},
        {"金额*2", static_cast<int>(TFieldType::ftFloat), "1500000000", "3000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression + std::string(" on ") + c.amount);
        home.messages.clear();
        Tpl t;
        t.Line({"#名称", "#双"});
        t.Line({"!双", "!!双"});
        t.m.Expressions = {{"双", c.expression, c.type}};
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        TDataPacket body = Packet({Str("名称"), Str("金额")}, {{Variant(std::string("甲")), Variant(std::string(c.amount))}});
        ASSERT_TRUE(run.SetData(nullptr, &body));
        run.BuildPages();
        if (*c.printed) {
            EXPECT_FALSE(run.DataInvalid);
            EXPECT_EQ(ReadPage(run.PageFile(1)).Lines[0].Texts[1], c.printed);
        } else {
            EXPECT_TRUE(run.DataInvalid);
            EXPECT_TRUE(home.Saw("添加表达式错误!")) << (home.messages.empty() ? "" : home.messages[0]);
            EXPECT_TRUE(home.Saw("overflow"));
            EXPECT_EQ(PageFilesIn(run.PageFolder()), 0);
        }
    }
}

TEST(ReportRun, AUserFieldThatFailedIsGoneWithTheNextData) {
    // The designer keeps one run: a user field whose expression fails on
    // the data (a division by 0) is refused, and once the operator mends
    // or deletes it the next data print again, where the failed field was
    // still computed while the packet was attached and every later preview
    // said 非法数据，无法执行打印！.
    PrintHome home;
    TReportRun run;
    TDataPacket body = ListReport::Bodies(2);
    auto attach = [&](const std::vector<TExpressInfo>& fields) {
        Tpl t;
        t.Line({"#名称", "#金额"});
        t.m.Expressions = fields;
        auto s = t.Stream();
        EXPECT_TRUE(run.LoadTemplate(s));
        home.messages.clear();
        EXPECT_TRUE(run.SetData(nullptr, &body));
    };
    const int ft = static_cast<int>(TFieldType::ftFloat);
    attach({{"半", "金额/0", ft}});
    EXPECT_TRUE(run.DataInvalid);
    EXPECT_TRUE(home.Saw("添加表达式错误!"));
    // The field picker still offers the body's columns to mend it with.
    EXPECT_EQ(run.FieldsOf(true), (std::vector<std::string>{"名称", "金额"}));
    attach({{"半", "金额/2", ft}});
    EXPECT_FALSE(run.DataInvalid) << (home.messages.empty() ? "" : home.messages[0]);
    EXPECT_DOUBLE_EQ(run.BodyDataSet().FieldByName("半")->AsFloat(), 0.5);
    attach({{"半", "金额/0", ft}});
    attach({});
    EXPECT_FALSE(run.DataInvalid) << (home.messages.empty() ? "" : home.messages[0]);
    run.BuildPages();
    EXPECT_EQ(ReadPage(run.PageFile(1)).FirstColumn(), (std::vector<std::string>{"R1", "R2"}));
}


TEST(ReportRun, VouchersAndSplitDocumentsStackAsTablesAndTotalTheirOwnRows) {
    // Vouchers printed by their record ranges and split documents are tables
    // of their own: a page that stacks two tables takes the next one below,
    // every page written is counted (the preview and the printer go by the
    // count), and each table's page and running totals are those of its own
    // rows. Vouchers P1 = records 1..3, P2 = 4..9 (two tables of 5), P3 =
    // 10..12, amounts 1..12; documents A (100, 200), B (1..12), C (1000).
    PrintHome home;
    struct Case {
        const char* what;
        bool split;
        int tables;
        // Per page: for each table, its title, rows, page and running totals.
        std::vector<std::vector<std::string>> pages;
        bool continuous = false;
    } cases[] = {
        {"vouchers, one per page", false, 1,
         {{"P1", "R1", "R2", "R3", "6", "6"},
          {"P2", "R4", "R5", "R6", "R7", "R8", "30", "30"},
          {"P2", "R9", "9", "39"},
          {"P3", "R10", "R11", "R12", "33", "33"}}},
        {"vouchers, two per page", false, 2,
         {{"P1", "R1", "R2", "R3", "6", "6", "P2", "R4", "R5", "R6", "R7", "R8", "30", "30"},
          {"P2", "R9", "9", "39", "P3", "R10", "R11", "R12", "33", "33"}}},
        {"split documents, two per page", true, 2,
         {{"A", "100", "200", "300", "300", "B", "1", "2", "3", "4", "5", "15", "15"},
          {"B", "6", "7", "8", "9", "10", "40", "55", "B", "11", "12", "23", "78"},
          {"C", "1000", "1000", "1000"}}},
        {"split documents on continuous paper: a page for each table", true, 2,
         {{"A", "100", "200", "300", "300"},
          {"B", "1", "2", "3", "4", "5", "15", "15"},
          {"B", "6", "7", "8", "9", "10", "40", "55"},
          {"B", "11", "12", "23", "78"},
          {"C", "1000", "1000", "1000"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tpl t;
        TDataPacket header, body;
        if (c.split) {
            t.Line({"标题", "`分单字段"});
            t.Line({"#客户", "#金额"});
            t.m.FenDan = 1;
            t.m.FenField = "#客户";
            t.m.FenMode = 1;
            body = Packet({Str("客户"), Num("金额")}, {{Variant(std::string("C")), Variant(1000.0)}});
            for (int i = 1; i <= 12; ++i) body.Rows.push_back({Variant(std::string("B")), Variant(static_cast<double>(i))});
            for (double v : {100.0, 200.0}) body.Rows.push_back({Variant(std::string("A")), Variant(v)});
        } else {
            t.Line({"标题", "@单据编号"});
            t.Line({"#名称", "#金额"});
            header = ThreeVouchers("P");
            body = ListReport::Bodies(12);
        }
        t.Line({"合计", "!金额", "*金额", "`总页码"});
        t.m.MaxDataLines = 5;
        t.m.TablesPerPage = c.tables;
        t.m.FendanAndOnePager = c.continuous;
        TReportRun run;
        auto s = t.Stream();
        ASSERT_TRUE(run.LoadTemplate(s));
        ASSERT_TRUE(run.SetData(c.split ? nullptr : &header, &body));
        run.BuildPages();
        const int pages = static_cast<int>(c.pages.size());
        EXPECT_EQ(run.PageCount, pages);
        ASSERT_EQ(PageFilesIn(run.PageFolder()), pages);
        for (int p = 1; p <= pages; ++p) {
            const Page page = ReadPage(run.PageFile(p));
            std::vector<std::string> seen;
            for (const auto& l : page.Lines) {
                if (l.Texts[0] == "标题") seen.push_back(l.Texts[1]);
                else if (l.Texts[0] == "合计") {
                    seen.insert(seen.end(), {l.Texts[1], l.Texts[2]});
                    EXPECT_EQ(l.Texts[3], "第" + std::to_string(p) + "/" + std::to_string(pages) + "页");
                } else seen.push_back(c.split ? l.Texts[1] : l.Texts[0]);
            }
            EXPECT_EQ(seen, c.pages[static_cast<std::size_t>(p - 1)]) << "page " << p;
        }
    }
}

// A page file that cannot be written (a full disk; here a folder in its
// place) ends the run at that page with one message, and leaves no pages to
// preview or print: the report would otherwise come out with pages missing,
// after one message for every page of a long report.
TEST(ReportRun, APageThatCannotBeWrittenEndsTheRunWithOneMessage) {
    struct Case {
        const char* what;
        std::vector<int> blocked;
    } cases[] = {
        {"every page", {1, 2, 3}},
        {"the second of three", {2}},
        {"the last", {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrintHome home;
        ListReport r(25, 10);
        for (int n : c.blocked) std::filesystem::create_directory(r.run->PageFile(n));
        r.Build();
        EXPECT_EQ(r.run->PagesWritten(), 0);
        EXPECT_EQ(home.messages.size(), 1u);
        EXPECT_TRUE(home.Saw("保存流文件失败!"));
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(r.run->PageFolder())) files += e.is_regular_file();
        EXPECT_EQ(files, 0);
    }
    // The same run writes its pages once the way is clear again.
    PrintHome home;
    ListReport r(25, 10);
    std::filesystem::create_directory(r.run->PageFile(2));
    r.Build();
    std::filesystem::remove(r.run->PageFile(2));
    r.run->BuildPages();
    EXPECT_EQ(r.run->PagesWritten(), 3);
    EXPECT_EQ(DataNames(r.P(3)), Names(21, 25));
}
