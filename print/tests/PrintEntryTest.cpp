#include "print/C_RPTStream.h"
#include "print/ERScrollBox.h"
#include "print/PrintEntry.h"
#include "print/Unit_main.h"
#include "print/core/PrintUtils.h"
#include "print/core/TemplateStream.h"
#include "print/control/CellPainter.h"
#include "print/measure/FontMeasurer.h"
#include "platform/sql/Session.h"
#include "platform/ui/testing/UiTesting.h"

#include <QScrollBar>

#include <sstream>
#include <dlfcn.h>
#include <fstream>
#include <set>

using namespace karst::uitest;
using namespace Print;

namespace {

TDataPacket Header() {
    TDataPacket p;
    p.Columns = {{"公司名称", TFieldType::ftString, 40}, {"操作员", TFieldType::ftString, 20}};
    p.Rows = {{Variant(std::string("云杉商贸")), Variant(std::string("张三"))}};
    return p;
}

TDataPacket Goods(int n) {
    TDataPacket p;
    p.Columns = {{"商品名称", TFieldType::ftString, 30}, {"数量", TFieldType::ftFloat, 0}, {"单价", TFieldType::ftFloat, 0}};
    for (int i = 1; i <= n; ++i) p.Rows.push_back({Variant("商品" + std::to_string(i)), Variant(double(i)), Variant(2.5)});
    return p;
}

struct PreviewSeen {
    int Calls = 0;
    int Pages = 0;
    std::vector<std::string> FirstPage;   // texts of page 1, read while the preview is open
};

class PrintEntryTest : public UiTest {
protected:
    std::filesystem::path home;
    PreviewSeen preview, printed;
    bool printerReady = true;

    void SetUp() override {
        UiTest::SetUp();
        home = std::filesystem::temp_directory_path() / ("print_entry_" + std::to_string(::getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        ::setenv("PRINT_HOME", home.c_str(), 1);
        InstallMessageBoxes();
        auto seen = [](PreviewSeen& s, const std::filesystem::path& folder, int pages) {
            ++s.Calls;
            s.Pages = pages;
            TReportModel m;
            if (m.LoadTempFile(folder / "1.tmp"))
                for (const auto& l : m.Lines)
                    for (const auto& c : l->CellList) s.FirstPage.push_back(c->CellText());
        };
        SetPrintHost({[this, seen](const std::string&, const std::filesystem::path& f, int n, bool) {
                          seen(printed, f, n);
                          return true;
                      },
                      [this, seen](const std::string&, const std::filesystem::path& f, int n) { seen(preview, f, n); },
                      [this] { return printerReady; }});
    }
    void TearDown() override {
        SetPrintHost({});
        SetMessageHandler(nullptr);
        std::filesystem::remove_all(home);
        UiTest::TearDown();
    }
    void Config(const std::string& text) {
        std::ofstream f(ModuleDir() / "PrintFIG.CFG", std::ios::binary);
        f << text << "\r\nEND\r\n";
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
    void StoreStyles(const std::string& name, const std::vector<int>& styles) {
        TDataPacket h = Header(), b = Goods(3);
        TReportModel m;
        BuildDefaultTemplate(&h, &b, name, m);
        TRptModeFile store;
        TMemoryStream s;
        m.SaveToStream(s, kTemplateVersion);
        ASSERT_TRUE(store.WriteRPTMode(0, name, "基本", s));
        for (int st : styles) {
            TMemoryStream t;
            m.SaveToStream(t, kTemplateVersion);
            ASSERT_TRUE(store.WriteRPTMode(st, name, std::to_string(st + 1) + ":样式" + std::to_string(st), t));
        }
    }
};

} // namespace

TEST(PrintEntryNames, Completion) {
    const struct {
        const char* name;
        const char* launcher;
        const char* preview;
    } cases[] = {
        {"销售单", "销售单.KTX", "销售单.KTX"},
        {"a.b\\销售单", "a.b\\销售单.KTX", "a.b\\销售单"},
        {"a.b/销售单", "a.b/销售单.KTX", "a.b/销售单"},
        {"销售单.KTX", "销售单.KTX", "销售单.KTX"},
        {"采购单-1", "采购单-1.KTX", "采购单-1.KTX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompleteLauncherName(c.name), c.launcher) << c.name;
        EXPECT_EQ(CompletePreviewName(c.name), c.preview) << c.name;
    }
}

TEST_F(PrintEntryTest, FirstPreviewStoresADefaultStyleAndShowsTheFilledPages) {
    TDataPacket h = Header(), b = Goods(75);
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "商品列表", 0), 1000);
    ASSERT_EQ(preview.Calls, 1);
    EXPECT_GE(preview.Pages, 2);
    EXPECT_TRUE(Has(preview.FirstPage, "商品列表"));
    EXPECT_TRUE(Has(preview.FirstPage, "云杉商贸"));
    EXPECT_TRUE(Has(preview.FirstPage, "商品名称"));
    EXPECT_TRUE(Has(preview.FirstPage, "商品1"));
    EXPECT_TRUE(Has(preview.FirstPage, "第1/" + std::to_string(preview.Pages) + "页"));
    auto db = karst::sql::Session::openFile(ModuleDataDir() / "PrintDB.mdb");
    EXPECT_EQ(db->scalar("SELECT FMemo FROM printqxv WHERE FNames = ?", {Variant(std::string("商品列表.KTX"))}).asString(), "默认样式");
    // The second run reads the stored style.
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "商品列表.KTX", 0), 1000);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM printqxv").asInt(), 1);
    EXPECT_EQ(preview.Calls, 2);
    // Printing goes through the print host.
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "商品列表", 1), 0);
    EXPECT_EQ(printed.Calls, 1);
    EXPECT_EQ(printed.Pages, preview.Pages);
}

TEST_F(PrintEntryTest, TheDefaultStyleEndsWithTheTotalsOfQuantitiesAndAmounts) {
    // A bill: its goods, quantities, prices and amounts; under the rows the
    // 合计 line holds the quantity and amount totals, no sum of prices.
    // The figures come as numbers, or as the texts of a window's grid.
    for (const TFieldType figures : {TFieldType::ftFloat, TFieldType::ftString}) {
        SCOPED_TRACE(figures == TFieldType::ftFloat ? "numbers" : "texts");
        auto figure = [figures](double v) {
            std::ostringstream text;
            text << v;
            return figures == TFieldType::ftFloat ? Variant(v) : Variant(text.str());
        };
        TDataPacket h = Header(), b;
        b.Columns = {{"行号", TFieldType::ftString, 4}, {"商品名称", TFieldType::ftString, 30}, {"数量", figures, 12},
                     {"单价", figures, 12}, {"金额", figures, 12}};
        for (int i = 1; i <= 3; ++i)
            b.Rows.push_back({Variant(std::to_string(i)), Variant("千兆交换机AX" + std::to_string(3000 + i)), figure(i),
                              figure(2.5), figure(2.5 * i)});
        preview = {};
        const std::string report = figures == TFieldType::ftFloat ? "销售单" : "进货单";
        EXPECT_EQ(RunPreviewOrPrint(&h, &b, report, 0), 1000);
        ASSERT_EQ(preview.Calls, 1);
        EXPECT_EQ(preview.Pages, 1);
        const auto& seen = preview.FirstPage;
        const auto at = std::find(seen.begin(), seen.end(), std::string("合计"));
        ASSERT_NE(at, seen.end());
        const std::vector<std::string> totals(at, seen.end());
        EXPECT_TRUE(Has(totals, "6")) << "the quantity total";
        EXPECT_TRUE(Has(totals, "15")) << "the amount total";
        EXPECT_FALSE(Has(totals, "7.5")) << "prices are not summed";
        EXPECT_TRUE(Has(seen, "千兆交换机AX3001"));   // whole
    }
}

TEST_F(PrintEntryTest, TheTotalsLineShowsTheDecimalsOfItsColumn) {
    // A bill's grid hands its figures over as it shows them, with two
    // decimals (and thousands separators): the 合计 line shows its totals
    // the same way, not as 39 and 68450 under 14.00 and 56700.00.
    TDataPacket h = Header(), b;
    b.Columns = {{"行号", TFieldType::ftString, 4}, {"商品名称", TFieldType::ftString, 30}, {"数量", TFieldType::ftString, 12},
                 {"单价", TFieldType::ftString, 12}, {"金额", TFieldType::ftString, 12}, {"税额", TFieldType::ftString, 12}};
    b.Rows = {{Variant("1"), Variant("电脑整机"), Variant("14.00"), Variant("4050.00"), Variant("56,700.00"), Variant("7371.0")},
              {Variant("2"), Variant("电脑配件"), Variant("25.00"), Variant("470.00"), Variant("11,750.00"), Variant("1527.5")}};
    preview = {};
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "进货单", 0), 1000);
    const auto& seen = preview.FirstPage;
    const auto at = std::find(seen.begin(), seen.end(), std::string("合计"));
    ASSERT_NE(at, seen.end());
    const std::vector<std::string> totals(at, seen.end());
    EXPECT_TRUE(Has(totals, "39.00")) << "the quantity total";
    EXPECT_TRUE(Has(totals, "68,450.00")) << "the amount total";
    EXPECT_TRUE(Has(totals, "8898.5")) << "the tax total";
    EXPECT_FALSE(Has(totals, "39"));
    EXPECT_FALSE(Has(totals, "68450"));
}

TEST_F(PrintEntryTest, TheDefaultStyleShowsTheWindowsOwnHeaderValues) {
    // A voucher prints its number, date and attachments above its lines; the
    // values every print carries (dates, operator, company details) are not
    // repeated as fields.
    auto text = [](const char* s) { return Variant(std::string(s)); };
    TDataPacket voucher;
    voucher.Columns = {{"系统日期", TFieldType::ftString, 10}, {"操作员", TFieldType::ftString, 10},
                       {"公司名称", TFieldType::ftString, 40}, {"凭证号", TFieldType::ftString, 20},
                       {"附件张数", TFieldType::ftString, 10}, {"摘要", TFieldType::ftString, 40},
                       {"制单日期", TFieldType::ftString, 10}};
    voucher.Rows = {{text("2026-12-15"), text("张三"), text("云杉商贸"), text("记字7"), text("2"), text("进货"), text("2026-03-02")}};
    struct Case {
        const char* Report;
        TDataPacket Header;
        std::vector<std::string> Shown, NotShown;
        int Lines;   // of the stored style: title, company line, header lines, titles, data, totals
    };
    const Case cases[] = {
        {"记账凭证", voucher, {"凭证号：", "记字7", "附件张数：", "2", "摘要：", "进货", "制单日期：", "2026-03-02", "云杉商贸"},
         {"操作员：", "系统日期：", "公司名称：", "张三"}, 7},
        {"商品列表", Header(), {"云杉商贸"}, {"操作员：", "张三"}, 5},
    };
    for (const Case& c : cases) {
        preview = {};
        TDataPacket b = Goods(3);
        EXPECT_EQ(RunPreviewOrPrint(&c.Header, &b, c.Report, 0), 1000) << c.Report;
        for (const auto& t : c.Shown) EXPECT_TRUE(Has(preview.FirstPage, t)) << c.Report << ": " << t;
        for (const auto& t : c.NotShown) EXPECT_FALSE(Has(preview.FirstPage, t)) << c.Report << ": " << t;
        EXPECT_TRUE(Has(preview.FirstPage, "商品3")) << c.Report;
        TReportModel m;
        BuildDefaultTemplate(&c.Header, &b, c.Report, m);
        EXPECT_EQ(m.LineCount(), c.Lines) << c.Report;
        // The header lines lie within the printable width.
        for (int i = 0; i < m.LineCount(); ++i) {
            int w = 0;
            for (const auto& cell : m.Line(i)->CellList) w += cell->CellWidth();
            EXPECT_LE(w, m.PageWidth() - m.LeftMarginPx - m.RightMarginPx) << c.Report << " line " << i;
        }
    }
}

TEST_F(PrintEntryTest, TheDefaultStyleClosesAVoucherWithItsTotalsAndSignatures) {
    // A voucher prints on its own date, its amounts flush right with their
    // 合计 under the lines, and 会计主管 … 制单 below them.
    auto text = [](const std::string& s) { return Variant(s); };
    TDataPacket h;
    h.Columns = {{"系统日期", TFieldType::ftString, 10}, {"公司名称", TFieldType::ftString, 40},
                 {"凭证号", TFieldType::ftString, 20}, {"制单日期", TFieldType::ftString, 10},
                 {"会计主管", TFieldType::ftString, 10}, {"记账", TFieldType::ftString, 10},
                 {"审核", TFieldType::ftString, 10}, {"出纳", TFieldType::ftString, 10}, {"制单", TFieldType::ftString, 10}};
    h.Rows = {{text("2026-12-15"), text("云杉商贸"), text("记字7"), text("2026-03-02"), text("王芳"), text(""),
               text("李娜"), text(""), text("张伟")}};
    TDataPacket b;
    b.Columns = {{"行号", TFieldType::ftString, 4}, {"摘要", TFieldType::ftString, 40}, {"会计科目", TFieldType::ftString, 40},
                 {"借方金额", TFieldType::ftString, 14}, {"贷方金额", TFieldType::ftString, 14}};
    b.Rows = {{text("1"), text("进货"), text("库存商品"), text("1200.00"), text("")},
              {text("2"), text("进货"), text("应付账款"), text(""), text("1200.00")}};
    TReportModel m;
    BuildDefaultTemplate(&h, &b, "记账凭证", m);
    int data = -1;
    for (int i = 0; i < m.LineCount(); ++i)
        if (m.Line(i)->CellCount() > 3 && m.Line(i)->Cell(3)->CellText() == "#借方金额") data = i;
    ASSERT_GT(data, 0);
    EXPECT_EQ(m.Line(data)->Cell(3)->HorzAlign, 2);
    EXPECT_EQ(m.Line(data)->Cell(4)->HorzAlign, 2);
    EXPECT_EQ(m.Line(data)->Cell(1)->HorzAlign, 0);
    ASSERT_EQ(m.LineCount(), data + 3);
    const TReportLine* totals = m.Line(data + 1);
    EXPECT_EQ(totals->Cell(0)->CellText(), "合计");
    EXPECT_EQ(totals->Cell(3)->CellText(), "^借方金额");
    EXPECT_EQ(totals->Cell(4)->CellText(), "^贷方金额");
    EXPECT_EQ(m.Line(1)->Cell(1)->CellText(), "@制单日期");
    preview = {};
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "记账凭证", 0), 1000);
    for (const char* t : {"合计", "会计主管：", "王芳", "审核：", "李娜", "制单：", "张伟", "2026-03-02", "记字7"})
        EXPECT_TRUE(Has(preview.FirstPage, t)) << t;
    EXPECT_FALSE(Has(preview.FirstPage, "2026-12-15"));
    // Lists keep their plain style: no signatures, the day of printing.
    TDataPacket list = Goods(2);
    TDataPacket lh = Header();
    TReportModel plain;
    BuildDefaultTemplate(&lh, &list, "商品列表", plain);
    EXPECT_EQ(plain.Line(1)->Cell(1)->CellText(), "`日期");
    for (int i = 0; i < plain.LineCount(); ++i)
        for (int c = 0; c < plain.Line(i)->CellCount(); ++c)
            EXPECT_NE(plain.Line(i)->Cell(c)->CellText(), "会计主管：");
}

TEST_F(PrintEntryTest, TheDefaultStylePrintsADocumentOnItsOwnDate) {
    // The date beside the page number is the document's own date, by
    // whichever name its window gives it (a voucher's 制单日期, a bill's
    // 录单日期): a bill printed weeks later does not show the day of
    // printing where its date belongs. A list shows the day of printing.
    struct Case {
        const char* Report;
        const char* DateField;   // empty: the window has no date of its own
        const char* Want;
    } cases[] = {
        {"销售单-", "录单日期", "@录单日期"},
        {"记账凭证", "制单日期", "@制单日期"},
        {"商品列表", "", "`日期"},
    };
    for (const Case& c : cases) {
        TDataPacket h;
        h.Columns = {{"系统日期", TFieldType::ftString, 10}, {"公司名称", TFieldType::ftString, 40},
                     {"单据编号", TFieldType::ftString, 20}};
        h.Rows = {{Variant(std::string("2026-12-15")), Variant(std::string("云杉商贸")), Variant(std::string("XS-2026-03-05-0001"))}};
        if (*c.DateField) {
            h.Columns.push_back({c.DateField, TFieldType::ftString, 10});
            h.Rows[0].push_back(Variant(std::string("2026-03-05")));
        }
        TDataPacket b = Goods(2);
        TReportModel m;
        BuildDefaultTemplate(&h, &b, c.Report, m);
        EXPECT_EQ(m.Line(1)->Cell(1)->CellText(), c.Want) << c.Report;
        if (*c.DateField) {
            preview = {};
            EXPECT_EQ(RunPreviewOrPrint(&h, &b, c.Report, 0), 1000) << c.Report;
            EXPECT_EQ(std::count(preview.FirstPage.begin(), preview.FirstPage.end(), std::string("2026-03-05")), 2) << c.Report;
            EXPECT_FALSE(Has(preview.FirstPage, "2026-12-15")) << c.Report;
        }
    }
}

TEST_F(PrintEntryTest, ABodyWithItsOwnTotalsRowsIsNotTotalledAgain) {
    // A report window's list ends with its own 合计 row (row number, 合计,
    // the sums): the default style prints it as it stands and adds no 合计
    // line of its own, which would count every figure twice.
    const std::vector<std::string> names = {"行号", "商品全名", "进货数量", "进货单价", "进货金额"};
    const std::vector<std::vector<std::string>> rows = {{"1", "电脑整机", "14.00", "4050.00", "56700.00"},
                                                        {"2", "电脑配件", "25.00", "470.00", "11750.00"},
                                                        {"3", "合计", "39.00", "", "68450.00"}};
    auto packet = [&names](const std::vector<std::vector<std::string>>& lines) {
        TDataPacket b;
        for (const auto& n : names) b.Columns.push_back({n, TFieldType::ftString, 20});
        for (const auto& r : lines) {
            std::vector<Variant> v;
            for (const auto& x : r) v.push_back(Variant(x));
            b.Rows.push_back(v);
        }
        return b;
    };
    auto lastLineText = [](const TReportModel& m) { return m.Line(m.LineCount() - 1)->Cell(0)->CellText(); };
    TDataPacket h = Header(), b = packet(rows);
    TReportModel m;
    BuildDefaultTemplate(&h, &b, "商品进货汇总表", m);
    EXPECT_EQ(lastLineText(m).rfind("#", 0), 0u) << lastLineText(m);
    preview = {};
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "商品进货汇总表", 0), 1000);
    for (const char* t : {"合计", "39.00", "68450.00"})
        EXPECT_EQ(std::count(preview.FirstPage.begin(), preview.FirstPage.end(), t), 1) << t;
    for (const char* t : {"78", "78.00", "136900", "136900.00"}) EXPECT_FALSE(Has(preview.FirstPage, t)) << t;
    // The same list without its totals row is totalled by the style.
    TDataPacket bare = packet({rows[0], rows[1]});
    TReportModel totalled;
    BuildDefaultTemplate(&h, &bare, "商品进货明细", totalled);
    EXPECT_EQ(lastLineText(totalled), "合计");

    // A book carries its 本月合计 and 本年累计 rows among its lines, and its
    // 余额 is a running balance: a 合计 line would add the balances up.
    TDataPacket book;
    for (const char* n : {"行号", "凭证摘要", "借方", "贷方", "余额"}) book.Columns.push_back({n, TFieldType::ftString, 20});
    for (const auto& r : std::vector<std::vector<std::string>>{{"1", "期初", "144910.30", "", "144910.3"},
                                                               {"2", "销售", "60681.00", "", "205591.3"},
                                                               {"", "本月合计", "60681.00", "", "205591.3"},
                                                               {"", "本年累计", "223333.20", "100020.70", "205591.3"}}) {
        std::vector<Variant> v;
        for (const auto& x : r) v.push_back(Variant(x));
        book.Rows.push_back(v);
    }
    TReportModel ledger;
    BuildDefaultTemplate(&h, &book, "明细分类账", ledger);
    EXPECT_EQ(lastLineText(ledger).rfind("#", 0), 0u) << lastLineText(ledger);
    preview = {};
    EXPECT_EQ(RunPreviewOrPrint(&h, &book, "明细分类账", 0), 1000);
    EXPECT_FALSE(Has(preview.FirstPage, "761684.2")) << "the balances added up";
}

// The default style of a body of texts (as a window's grid hands them
// over): every figure or code cell is as wide as its widest value in the
// cell's own font, a text cell narrower than its value wraps, the columns
// stay within the paper and a title wider than its column wraps.
void ExpectNoFigureCut(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows,
                       const std::string& report, bool totalsLine, int* fontHeight = nullptr) {
    TDataPacket b;
    for (const auto& n : names) b.Columns.push_back({n, TFieldType::ftString, 40});
    for (const auto& r : rows) {
        std::vector<Variant> v;
        for (const auto& x : r) v.push_back(Variant(x));
        b.Rows.push_back(v);
    }
    TDataPacket h = Header();
    TReportModel m;
    BuildDefaultTemplate(&h, &b, report, m);
    m.UpdateLayout();
    EXPECT_EQ(m.Borientation, 1);
    // The rows' line (its cells name the fields), the 合计 line under it.
    int rowsLine = -1;
    for (int i = 0; i < m.LineCount(); ++i)
        if (m.Line(i)->CellCount() > 0 && m.Line(i)->Cell(0)->CellText().rfind("#", 0) == 0) rowsLine = i;
    ASSERT_GE(rowsLine, 1);
    EXPECT_EQ(m.Line(m.LineCount() - 1)->Cell(0)->CellText() == "合计", totalsLine);
    const TReportLine* data = m.Line(rowsLine);
    ASSERT_EQ(data->CellCount(), static_cast<int>(names.size()));
    if (fontHeight) *fontHeight = data->Cell(0)->LogFont().lfHeight;
    int total = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TReportCell* c = data->Cell(static_cast<int>(i));
        total += c->CellWidth();
        bool figures = true;
        int widest = 0;
        for (const auto& r : rows) {
            if (r[i].empty()) continue;
            // figures and codes (ASCII without blanks) cannot wrap
            figures = figures && std::all_of(r[i].begin(), r[i].end(), [](char ch) {
                          return static_cast<unsigned char>(ch) < 0x80 && ch != ' ';
                      });
            widest = std::max(widest, FontMeasurer().TextWidth(c->LogFont(), r[i], 0));
        }
        if (figures) {
            EXPECT_GE(c->TextRect.Width(), widest) << names[i] << " cell " << c->CellWidth() << " rect " << c->TextRect.Left << "," << c->TextRect.Right;
        } else if (c->TextRect.Width() < widest) {
            EXPECT_TRUE(c->CellWrap) << names[i];
        }
    }
    EXPECT_LE(total, m.PageWidth() - m.LeftMarginPx - m.RightMarginPx);
    // A title wider than its column wraps instead of being cut, in the
    // rows' font.
    const TReportLine* titles = m.Line(rowsLine - 1);
    for (int i = 0; i < titles->CellCount(); ++i) {
        const TReportCell* c = titles->Cell(i);
        EXPECT_EQ(c->LogFont().lfHeight, data->Cell(i)->LogFont().lfHeight) << c->CellText();
        if (FontMeasurer().TextWidth(c->LogFont(), c->CellText(), 0) > c->TextRect.Width()) {
            EXPECT_TRUE(c->CellWrap) << c->CellText();
        }
    }
}

TEST_F(PrintEntryTest, TheDefaultStyleNeverCutsAFigure) {
    // A sales bill's twenty columns do not fit even landscape A4: the figure
    // columns keep the width of their widest value in the real font, the
    // text columns share the rest and wrap.
    int font = 0;
    ExpectNoFigureCut({"行号", "商品编号", "商品全名", "规格", "型号", "单位", "仓库编号", "仓库", "数量", "单价", "金额",
                       "折扣", "折后单价", "折后金额", "税率", "含税单价", "价税合计", "税额", "赠品", "备注"},
                      {{"1", "0102", "云杉笔记本电脑（十四英寸轻薄版）", "N14-BLK", "", "台", "01", "总仓", "6", "5200",
                        "31200", "1", "5200", "31200", "13", "5876", "35256", "4056", "否", ""},
                       {"2", "0103", "启明一体机", "Q24", "", "台", "01", "总仓", "125", "4500.25", "562531.25", "0.95",
                        "4275.24", "534405", "13", "4831.02", "1234567.89", "-12925.5", "否", "加急送货上门"}},
                      "销售单", true, &font);
    // It fits at the cells' own font.
    EXPECT_EQ(font, DefaultLogFont().lfHeight);
}

TEST_F(PrintEntryTest, AReportWhoseFiguresOutgrowLandscapePrintsThemSmallerButWhole) {
    // The sales summary by goods: fourteen figure columns whose titles alone
    // outgrow landscape A4 printed its 57900.00 as "00.00". Their titles
    // wrap over the figures' width, and where the figures still do not fit
    // the rows print in a smaller font.
    int font = 0;
    ExpectNoFigureCut({"行号", "商品编号", "商品全名", "规格", "型号", "产地", "单位", "辅助单位", "单位关系", "辅助数量1",
                       "辅助数量2", "销售数量", "销售均价", "折前金额", "折扣额", "销售收入", "含税均价", "价税合计",
                       "成本均价", "销售成本", "销项税额", "销售比重", "单位毛利", "销售毛利", "销售毛利率"},
                      {{"1..", "01", "电脑整机", "", "", "", "", "", "1", "12", "12.00", "12.00", "4825.00", "57900.00",
                        "", "57900.00", "5452.25", "65427.00", "3734.83", "44817.95", "7527.00", "99.86%", "1090.17",
                        "13082.05", "18.45%"},
                       {"2..", "02", "电脑配件", "", "", "", "", "", "1", "6", "6.00", "6.00", "13.33", "80.00", "",
                        "80.00", "15.07", "90.40", "-16.67", "-100.00", "10.40", "0.14%", "30.00", "180.00", "225.00%"},
                       {"4", "合计", "", "", "", "", "", "", "", "", "18.00", "18.00", "", "57980.00", "", "57980.00", "",
                        "65517.40", "", "44717.95", "7537.40", "", "", "13262.05", ""}},
                      "商品销售汇总表", false, &font);
    EXPECT_LE(std::abs(font), std::abs(DefaultLogFont().lfHeight));
    EXPECT_GE(std::abs(font), 8);

    // The movement table's forty-eight figure columns fit no page at any
    // font that can be read: the columns share the width as before, but a
    // page still holds many rows (a name squeezed below a character's width
    // takes a character a line, not one line per pixel), where it held one.
    TDataPacket b;
    for (const char* n : {"行号", "商品编号", "商品全名"}) b.Columns.push_back({n, TFieldType::ftString, 40});
    for (int k = 0; k < 48; ++k) b.Columns.push_back({(k % 2 ? "入库合计金额" : "出库合计数量") + std::to_string(k), TFieldType::ftString, 40});
    for (int r = 0; r < 4; ++r) {
        std::vector<Variant> v = {Variant(std::to_string(r + 1) + ".."), Variant("0" + std::to_string(r + 1)), Variant(std::string("电脑整机"))};
        for (int k = 0; k < 48; ++k) v.push_back(Variant(std::string(k % 2 ? "103965.38" : "30.00")));
        b.Rows.push_back(v);
    }
    TDataPacket h = Header();
    TReportModel m;
    BuildDefaultTemplate(&h, &b, "全能进销存变动表", m);
    EXPECT_GE(m.MaxDataLines, 4);
}

TEST_F(PrintEntryTest, WrappedRowsOfTheDefaultStyleStayOnThePaper) {
    // Long names in a report too wide for landscape wrap: every filled page
    // still ends above its bottom margin, and no row is lost.
    std::vector<std::string> lasts;
    int pages = 0;
    bool allInside = true;
    std::set<std::string> names;
    SetPrintHost({nullptr,
                  [&](const std::string&, const std::filesystem::path& folder, int n) {
                      pages = n;
                      for (int p = 1; p <= n; ++p) {
                          TReportModel page;
                          ASSERT_TRUE(page.LoadTempFile(folder / (std::to_string(p) + ".tmp"))) << p;
                          const TReportLine* last = page.Line(page.LineCount() - 1);
                          if (last->LineTop() + last->GetLineHeight() > page.Pageheight() - page.BottomMarginPx) allInside = false;
                          for (const auto& l : page.Lines)
                              for (const auto& c : l->CellList)
                                  if (c->CellText().rfind("商品", 0) == 0 && c->CellText().size() > 30) names.insert(c->CellText());
                      }
                  },
                  [] { return true; }});
    TDataPacket b;
    for (int k = 0; k < 16; ++k) b.Columns.push_back({"数量" + std::to_string(k), TFieldType::ftString, 12});
    b.Columns.push_back({"商品全名", TFieldType::ftString, 80});
    for (int r = 0; r < 90; ++r) {
        std::vector<Variant> v;
        for (int k = 0; k < 16; ++k) v.push_back(Variant(std::to_string(1000000 + r * 37 + k) + ".25"));
        v.push_back(Variant("商品" + std::to_string(r) + "号超长名称的笔记本电脑十四英寸轻薄版本"));
        b.Rows.push_back(v);
    }
    TDataPacket h = Header();
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "宽报表", 0), 1000);
    EXPECT_GT(pages, 1);
    EXPECT_TRUE(allInside);
    EXPECT_EQ(names.size(), 90u);
}

TEST_F(PrintEntryTest, ADefaultStyleNeverReplacesAStoredOne) {
    // "明细账01" is stored under the key 明细账.KTX: the style the operator
    // designed there is printed, not replaced by a default one.
    StoreStyles("明细账.KTX", {});
    TDataPacket h = Header(), b = Goods(3);
    for (int run = 0; run < 2; ++run) EXPECT_EQ(RunPreviewOrPrint(&h, &b, "明细账01", 0), 1000);
    auto db = karst::sql::Session::openFile(ModuleDataDir() / "PrintDB.mdb");
    EXPECT_EQ(db->scalar("SELECT FMemo FROM printqxv WHERE FNames = ?", {Variant(std::string("明细账.KTX"))}).asString(), "基本");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM printqxv").asInt(), 1);
}

TEST_F(PrintEntryTest, AMadeStyleIsMadeAgainForEachPrintUntilOneIsDesigned) {
    // A summary printed first for a day of small sales, then for the year:
    // the style made at the first print held 12.00 in a column the year's
    // 1234567.89 was cut in. The made style follows each print's figures;
    // a designed basic style stays as it was designed.
    auto summary = [](const std::string& figure) {
        TDataPacket b;
        for (const char* n : {"商品全名", "销售数量", "销售收入", "价税合计", "销售成本", "销售毛利"})
            b.Columns.push_back({n, TFieldType::ftString, 40});
        b.Rows.push_back({Variant(std::string("云杉笔记本电脑")), Variant(figure), Variant(figure), Variant(figure),
                          Variant(figure), Variant(figure)});
        return b;
    };
    auto storedWidth = [](const std::string& report, int column) {
        TRptModeFile store;
        TMemoryStream s;
        int mode = 0;
        if (!store.ReadRPTMode(mode, report, s, nullptr)) return -1;
        TReportModel m;
        if (!m.LoadFromStream(s)) return -1;
        for (int i = 0; i < m.LineCount(); ++i)
            if (m.Line(i)->CellCount() > column && m.Line(i)->Cell(0)->CellText().rfind("#", 0) == 0)
                return m.Line(i)->Cell(column)->CellWidth();
        return -1;
    };
    TDataPacket h = Header();
    const std::string big(std::string(20, '9') + ".99");
    TDataPacket small = summary("12.00"), large = summary(big);
    EXPECT_EQ(RunPreviewOrPrint(&h, &small, "商品销售汇总表", 0), 1000);
    const int first = storedWidth("商品销售汇总表.KTX", 2);
    EXPECT_EQ(RunPreviewOrPrint(&h, &large, "商品销售汇总表", 0), 1000);
    const int second = storedWidth("商品销售汇总表.KTX", 2);
    EXPECT_GT(second, first);
    TReportModel wanted;
    BuildDefaultTemplate(&h, &large, "商品销售汇总表", wanted);
    for (int i = 0; i < wanted.LineCount(); ++i)
        if (wanted.Line(i)->CellCount() > 2 && wanted.Line(i)->Cell(0)->CellText().rfind("#", 0) == 0) {
            EXPECT_EQ(second, wanted.Line(i)->Cell(2)->CellWidth());
        }
    auto db = karst::sql::Session::openFile(ModuleDataDir() / "PrintDB.mdb");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM printqxv").asInt(), 1);

    // A designed basic style is printed as designed, whatever the figures.
    StoreStyles("商品进货汇总表.KTX", {});
    const int designed = storedWidth("商品进货汇总表.KTX", 1);
    EXPECT_EQ(RunPreviewOrPrint(&h, &large, "商品进货汇总表", 0), 1000);
    EXPECT_EQ(storedWidth("商品进货汇总表.KTX", 1), designed);
    EXPECT_EQ(db->scalar("SELECT FMemo FROM printqxv WHERE FNames = ?", {Variant(std::string("商品进货汇总表.KTX"))}).asString(),
              "基本");
}

TEST_F(PrintEntryTest, WideReportsAreLandscape) {
    TDataPacket b;
    for (int i = 0; i < 12; ++i) b.Columns.push_back({"很长的列名称" + std::to_string(i), TFieldType::ftString, 20});
    b.Rows.push_back(std::vector<Variant>(12, Variant(std::string("x"))));
    TReportModel m;
    BuildDefaultTemplate(nullptr, &b, "宽表", m);
    EXPECT_EQ(m.Borientation, 1);
    EXPECT_GT(m.PageWidth(), m.Pageheight());
    int width = 0;
    for (const auto& c : m.Line(m.LineCount() - 1)->CellList) width += c->CellWidth();
    EXPECT_EQ(width, m.PageWidth() - m.LeftMarginPx - m.RightMarginPx);
    TDataPacket narrow = Goods(1);
    BuildDefaultTemplate(nullptr, &narrow, "窄表", m);
    EXPECT_EQ(m.Borientation, 0);
    EXPECT_TRUE(m.NewPageHeader);
}

TEST_F(PrintEntryTest, BadCallsAndMissingStyles) {
    TDataPacket h = Header(), b = Goods(3);
    EXPECT_EQ(RunLauncher(nullptr, nullptr, "x"), -1);
    TDataPacket empty;
    EXPECT_EQ(RunLauncher(&empty, nullptr, "x"), -1);
    EXPECT_EQ(RunLauncher(&h, &b, ""), -2);
    Modal.ExpectMessage("传入数据不合法");
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "", 0), -2);
    // No style and nothing to build one from.
    Modal.ExpectMessage("指定的打印样式不存在，请用自定义编辑进行修改!");
    EXPECT_EQ(RunPreviewOrPrint(nullptr, nullptr, "没有的报表", 0), 0);
    // A packet that is no valid packet: said once, no page, no preview.
    StoreStyles("坏数据.KTX", {});
    TDataPacket bad = b;
    bad.Rows[0].pop_back();
    Modal.ExpectMessage("非法数据，无法执行打印！");
    EXPECT_EQ(RunPreviewOrPrint(&h, &bad, "坏数据", 0), 0);
    EXPECT_EQ(preview.Calls, 0);
    // A damaged stored template: its message, nothing shown, store as it was.
    {
        auto db = karst::sql::Session::openFile(ModuleDataDir() / "PrintDB.mdb");
        db->exec("UPDATE printqxv SET FStream = ?", {Variant(std::vector<std::uint8_t>{9, 9, 9, 9, 9})});
    }
    Modal.ExpectMessage("ReadRPTMode 读取数据出错");
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "坏数据", 0), 0);
    EXPECT_EQ(preview.Calls, 0);
    EXPECT_EQ(TRptModeFile().ReadPTmodeID("坏数据.KTX"), 0);
    // An exception of the preview is shown and does not escape.
    StoreStyles("抛出.KTX", {});
    SetPrintHost({nullptr, [](const std::string&, const std::filesystem::path&, int) { throw Exception("预览坏了"); }, nullptr});
    Modal.ExpectMessage("打印预览时出错！预览坏了");
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "抛出", 0), 0);
}

TEST_F(PrintEntryTest, PreviewNeedsNoReadyPrinter) {
    TDataPacket h = Header(), b = Goods(3);
    printerReady = false;
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "商品", 0), 1000);
    EXPECT_EQ(preview.Calls, 1);
    Modal.ExpectMessage("当前打印机没有准备好,如果是网络打印机请检查是否有访问权限!");
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "商品", 1), 0);
    EXPECT_EQ(printed.Calls, 0);
}

TEST_F(PrintEntryTest, LauncherReturnsTheChosenStyleAndRecordsItFromTheListText) {
    StoreStyles("销售单.KTX", {1, 3});
    TDataPacket h = Header(), b = Goods(3);
    Modal.ExpectForm("TfrmMain", [](TForm& f) {
        auto* combo = f.Find<TComboBox>("Cmb_PrintType");
        ASSERT_EQ(combo->Items->Count(), 3);
        EXPECT_EQ(combo->ItemIndex, 2);   // the printing style 3 is the third item
        SelectItem(combo, 1);
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    EXPECT_EQ(RunLauncher(&h, &b, "销售单"), 1002);
    EXPECT_EQ(TRptModeFile().ReadPTmodeID("销售单.KTX"), 1);
    // The third item is style 3, though it is the third in the list.
    Modal.ExpectForm("TfrmMain", [](TForm& f) {
        SelectItem(f.Find<TComboBox>("Cmb_PrintType"), 2);
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    EXPECT_EQ(RunLauncher(&h, &b, "销售单"), 1003);
    EXPECT_EQ(TRptModeFile().ReadPTmodeID("销售单.KTX"), 3);
    // Preview from the launcher.
    Modal.ExpectForm("TfrmMain", [](TForm& f) {
        Click(f.Find<TBitBtn>("BitBtn1"));
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    EXPECT_EQ(RunLauncher(&h, &b, "销售单"), 1003);
    EXPECT_EQ(preview.Calls, 1);
}

TEST_F(PrintEntryTest, QuickPrintSkipsTheLauncher) {
    Config("QUICKPRINTENTER=yes");
    TDataPacket b = Goods(3);
    EXPECT_EQ(RunLauncher(nullptr, &b, "快速"), 0);   // the body alone is enough
    EXPECT_EQ(printed.Calls, 1);
    EXPECT_TRUE(Modal.Seen().empty());
}

TEST_F(PrintEntryTest, PrintLimitDisablesCustomEditing) {
    TDataPacket b = Goods(3);
    Config("PRINTLIMIT=no");
    Modal.ExpectForm("TfrmMain", [](TForm& f) {
        auto* main = dynamic_cast<TfrmMain*>(&f);
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(main->CustomEditEnabled());
        EXPECT_FALSE(main->BitBtn2->Enabled);
        PressKey(main->Cmb_PrintType, VK_F9);
        main->CustomEdit();   // even called directly it does nothing
        Click(main->BitBtn3);
    });
    EXPECT_EQ(RunLauncher(nullptr, &b, "受限"), 1001);
    Config("PRINTLIMIT=");
    Modal.ExpectForm("TfrmMain", [this](TForm& f) {
        auto* main = dynamic_cast<TfrmMain*>(&f);
        EXPECT_EQ(TfrmMain::Current(), main);
        Modal.ExpectForm("TdesignForm", [](TForm& d) { d.ModalResult = mrCancel; });
        Click(main->BitBtn2);
        Click(main->BitBtn3);
    });
    EXPECT_EQ(RunLauncher(nullptr, &b, "受限"), 1001);
    EXPECT_EQ(TfrmMain::Current(), nullptr);
}

TEST_F(PrintEntryTest, ScrollBoxTellsEveryMoveButNotTheRelease) {
    TForm form(nullptr);
    auto* box = new TERScrollBox(&form);
    box->Parent = &form;
    box->SetBounds(0, 0, 100, 100);
    auto* inner = new TPanel(&form);
    inner->Parent = box;
    inner->SetBounds(0, 0, 400, 400);
    form.SetBounds(0, 0, 120, 120);
    form.SetVisible(true);
    ProcessEvents();
    box->UpdateScrollRange();
    ASSERT_GT(box->verticalScrollBar()->maximum(), 30);
    int v = 0, h = 0;
    box->OnVScroll = [&](TObject* s) {
        EXPECT_EQ(s, box);
        ++v;
    };
    box->OnHScroll = [&](TObject*) { ++h; };
    for (int pos : {10, 20, 30}) box->verticalScrollBar()->setValue(pos);
    box->horizontalScrollBar()->setValue(15);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(h, 1);
    emit box->verticalScrollBar()->sliderReleased();
    box->verticalScrollBar()->setValue(30);   // no move: nothing
    EXPECT_EQ(v, 3);
}

TEST(PrintLibraryExports, OnlyTheEntryPointsAreVisible) {
    void* lib = ::dlopen(KARST_PRINT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    for (const char* name : {"RunPrint", "Run_PriveFrm", "Run_DesignFrmGrd", "Run_DesignFrm", "DesignFrmStru"}) EXPECT_NE(::dlsym(lib, name), nullptr) << name;
    for (const char* name : {"_ZN5Print17RunPreviewOrPrintEPK11TDataPacketS2_RKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi",
                             "_ZN10TReportRun10BuildPagesEv", "_Z20MakeTemplateFileNameRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_i"})
        EXPECT_EQ(::dlsym(lib, name), nullptr) << name;
    using RunPrintFn = int (*)(void*, const TDataPacket*, const TDataPacket*, const char*);
    auto runPrint = reinterpret_cast<RunPrintFn>(::dlsym(lib, "RunPrint"));
    ASSERT_NE(runPrint, nullptr);
    EXPECT_EQ(runPrint(nullptr, nullptr, nullptr, "x"), -1);
    ::dlclose(lib);
}

// ---- to PDF ---------------------------------------------------------------------

#include "PrintTestSupport.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"

namespace {

class PrintToPdfTest : public PrintEntryTest {
protected:
    void SetUp() override {
        PrintEntryTest::SetUp();
        PrintTest::InstallFakePrinters();
        InstallFontMeasurer();
        InstallPrinterHooks();
        InstallPrintHost();
    }
    void TearDown() override {
        SetPrinterHooks({});
        SetPrinterSource(nullptr);
        SetTextMeasurer(nullptr);
        PrintEntryTest::TearDown();
    }
};

} // namespace

TEST_F(PrintToPdfTest, LauncherStartPrintWritesTheFilledPages) {
    TDataPacket h = Header(), b = Goods(70);
    const auto pdf = home / "商品.pdf";
    Modal.ExpectForm("TfrmMain", [&](TForm& f) {
        Modal.ExpectFileDialog(pdf.string());
        Click(f.Find<TBitBtn>("BitBtn6"));
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    EXPECT_EQ(RunLauncher(&h, &b, "商品列表"), 1001);
    // The save dialog proposes a file named after the report.
    bool proposed = false;
    for (const auto& m : Modal.Seen())
        if (m.Kind == "file") proposed = m.Text.find("商品列表") != std::string::npos;
    EXPECT_TRUE(proposed);
    const auto pages = PrintTest::PdfPages(pdf);
    ASSERT_GE(pages.size(), 2u);
    const int n = static_cast<int>(pages.size());
    std::string all;
    for (int i = 0; i < n; ++i) {
        const std::string& p = pages[static_cast<std::size_t>(i)];
        EXPECT_NE(p.find("商品列表"), std::string::npos) << i;
        EXPECT_NE(p.find("云杉商贸"), std::string::npos) << i;
        EXPECT_NE(p.find("商品名称"), std::string::npos) << i;
        EXPECT_NE(p.find("第" + std::to_string(i + 1) + "/" + std::to_string(n) + "页"), std::string::npos) << i;
        all += p;
    }
    // Every goods line once, in order.
    std::size_t at = 0;
    for (int i = 1; i <= 70; ++i) {
        const std::string name = "商品" + std::to_string(i) + " ";
        const auto found = all.find(name, at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found + name.size();
    }
}

#include "print/preview/Preview.h"
#include <QApplication>
#include <QLabel>
#include <QTimer>

TEST_F(PrintToPdfTest, PreviewShowsThePagesAndClosesWith1000) {
    TDataPacket h = Header(), b = Goods(70);
    std::vector<std::string> seen;
    int pages = 0;
    // The preview is a modal dialog: look at it once it is up, page on,
    // and close it.
    std::function<void()> drive = [&] {
        TPreviewForm* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<TPreviewForm*>(w); p && p->isVisible()) form = p;
        if (!form) {
            QTimer::singleShot(10, drive);
            return;
        }
        pages = form->PageCount;
        seen.push_back(form->LbPageCount->text().toStdString());
        form->Next();
        seen.push_back(form->LbPageCount->text().toStdString());
        form->Last();
        seen.push_back(form->LbPageCount->text().toStdString());
        form->reject();
    };
    QTimer::singleShot(0, drive);
    EXPECT_EQ(RunPreviewOrPrint(&h, &b, "商品列表", 0), 1000);
    ASSERT_GE(pages, 2);
    const std::string n = std::to_string(pages);
    EXPECT_EQ(seen, (std::vector<std::string>{n + "页中的第1页", n + "页中的第2页", n + "页中的第" + n + "页"}));
}

TEST_F(PrintEntryTest, SpreadsheetExportLoadsOnlyTheLibraryBesideThisOne) {
    TDataPacket b = Goods(3);
    const std::string expected = (LibraryFolder() / "libsheetex.so").string();
    ASSERT_TRUE(std::filesystem::path(expected).is_absolute());
    Modal.ExpectForm("TfrmMain", [&](TForm& f) {
        Modal.ExpectFileDialog((home / "导出.xls").string());
        Modal.ExpectMessage("如果您的EXCEL不能正常启动");
        if (std::filesystem::exists(expected)) Modal.ExpectMessage("", IDOK);
        else Modal.ExpectMessage("导出Excel时出现错误" + expected);
        Click(f.Find<TBitBtn>("btnexcel"));
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    // A library of that name in the working folder is never the one loaded.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(home);
    { std::ofstream(home / "libsheetex.so") << "not a library"; }
    EXPECT_EQ(RunLauncher(nullptr, &b, "导出"), 1001);
    std::filesystem::current_path(cwd);
}

#include <QDialog>

TEST_F(PrintEntryTest, TheSharedLibraryPreviewsOnItsOwn) {
    // libprint.so keeps its own copy of the window layer, as in the client:
    // its preview is a real modal window, closed here when it is up.
    void* lib = ::dlopen(KARST_PRINT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using PreviewFn = int (*)(void*, const TDataPacket*, const TDataPacket*, const char*, int);
    auto preview = reinterpret_cast<PreviewFn>(::dlsym(lib, "Run_PriveFrm"));
    ASSERT_NE(preview, nullptr);
    bool closed = false;
    std::function<void()> closeIt = [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            closed = true;
            d->reject();
            return;
        }
        QTimer::singleShot(10, closeIt);
    };
    QTimer::singleShot(0, closeIt);
    TDataPacket h = Header(), b = Goods(40);
    EXPECT_EQ(preview(nullptr, &h, &b, "共享库", 0), 1000);
    EXPECT_TRUE(closed);
    auto db = karst::sql::Session::openFile(ModuleDataDir() / "PrintDB.mdb");
    EXPECT_EQ(db->scalar("SELECT FMemo FROM printqxv WHERE FNames = ?", {Variant(std::string("共享库.KTX"))}).asString(), "默认样式");
    ::dlclose(lib);
}

#include <QToolButton>

TEST_F(PrintEntryTest, TheSharedLibraryAsksForPagesBeforePrinting) {
    // Printing from the library's preview (打印) and printing without a
    // preview both show the print dialog, where the operator picks the
    // printer and the pages; cancelling it prints nothing.
    void* lib = ::dlopen(KARST_PRINT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using PreviewFn = int (*)(void*, const TDataPacket*, const TDataPacket*, const char*, int);
    auto run = reinterpret_cast<PreviewFn>(::dlsym(lib, "Run_PriveFrm"));
    ASSERT_NE(run, nullptr);
    struct Case {
        int Mode;
        std::vector<std::string> Expected;   // the modal windows met, in order
    };
    for (const Case& c : {Case{0, {"TPreviewForm", "TCRPrintDialogForm", "TPreviewForm"}}, Case{1, {"TCRPrintDialogForm"}}}) {
        std::vector<std::string> met;
        QWidget* last = nullptr;
        int waited = 0;
        // The polls still pending when the case ends die with it.
        QObject polls;
        std::function<void()> drive = [&] {
            QWidget* w = QApplication::activeModalWidget();
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || d == last || ++waited > 300) {
                if (waited <= 300) QTimer::singleShot(10, &polls, drive);
                return;
            }
            waited = 0;
            last = d;
            met.push_back(d->objectName().toStdString());
            if (d->objectName() == "TPreviewForm" && met.size() == 1) {
                // 打印 opens the print dialog over the preview; when it is
                // gone the preview is met again and closed.
                QTimer::singleShot(10, &polls, drive);
                if (auto* all = d->findChild<QToolButton*>("Tbtn_PrintAll")) all->click();
                last = nullptr;
                return;
            }
            d->reject();
            if (d->objectName() != "TPreviewForm") {
                last = nullptr;
                QTimer::singleShot(10, &polls, drive);
            }
        };
        QTimer::singleShot(0, &polls, drive);
        TDataPacket h = Header(), b = Goods(40);
        run(nullptr, &h, &b, "打印对话", c.Mode);
        EXPECT_EQ(met, c.Expected) << "mode " << c.Mode;
    }
    ::dlclose(lib);
}

// EXCEL表格 for one test: the spreadsheet library beside this program (as
// a link: the launcher loads it only from there), the operator's home in a
// fresh folder and no display (no program is started to open a workbook).
struct LauncherWorkbooks {
    std::filesystem::path link = LibraryFolder() / "libsheetex.so";
    std::filesystem::path real;
    std::filesystem::path home = std::filesystem::temp_directory_path() / ("excelhome" + std::to_string(::getpid()));
    std::string oldHome = ::getenv("HOME") ? ::getenv("HOME") : "";
    std::string display = ::getenv("DISPLAY") ? ::getenv("DISPLAY") : "";
    LauncherWorkbooks()
    {
        EXPECT_FALSE(std::filesystem::exists(link));
        real = std::filesystem::canonical(std::filesystem::path(KARST_PRINT_LIBRARY).parent_path() / "libsheetex.so");
        std::filesystem::create_symlink(real, link);
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / "月报");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("DISPLAY");
    }
    ~LauncherWorkbooks()
    {
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        if (oldHome.empty()) ::unsetenv("HOME");
        else ::setenv("HOME", oldHome.c_str(), 1);
        std::filesystem::remove(link);
        std::filesystem::remove_all(home);
    }
    static std::set<std::filesystem::path> In(const std::filesystem::path& folder)
    {
        std::set<std::filesystem::path> s;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            if (e.path().extension() == ".xls") s.insert(e.path());
        return s;
    }
};

TEST_F(PrintEntryTest, TheLaunchersSpreadsheetGoesWhereTheOperatorChoosesStartingAtHisHome) {
    // EXCEL表格 asks where the workbook goes, proposing a new workbook in the
    // operator's home folder; it is written where he chooses (the message
    // names that folder), never into the program's folders, and a cancelled
    // question writes nothing.
    LauncherWorkbooks books;
    const auto& home = books.home;
    const auto programBefore = LauncherWorkbooks::In(books.real.parent_path() / "data");
    const std::string chosen = (home / "月报" / "销售").string();
    TDataPacket h = Header(), b = Goods(3);
    Modal.ExpectForm("TfrmMain", [&](TForm& f) {
        Modal.ExpectFileDialog("");   // cancelled: nothing is written
        Click(f.Find<TBitBtn>("btnexcel"));
        Modal.ExpectFileDialog(chosen);
        Modal.ExpectMessage("如果您的EXCEL不能正常启动", IDOK);
        Click(f.Find<TBitBtn>("btnexcel"));
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    EXPECT_EQ(RunLauncher(&h, &b, "导出工作簿"), 1001);
    std::vector<std::string> proposed;
    std::string message;
    for (const auto& m : Modal.Seen()) {
        if (m.Kind == "file") proposed.push_back(m.Text);
        if (m.Text.find("如果您的EXCEL") != std::string::npos) message = m.Text;
    }
    ASSERT_EQ(proposed.size(), 2u);
    for (const auto& p : proposed) {
        EXPECT_EQ(std::filesystem::path(p).parent_path(), home) << p;
        EXPECT_EQ(std::filesystem::path(p).extension(), ".xls") << p;
    }
    EXPECT_NE(message.find((home / "月报").string()), std::string::npos) << message;
    EXPECT_EQ(LauncherWorkbooks::In(home / "月报"), std::set<std::filesystem::path>{chosen + ".xls"});
    EXPECT_TRUE(LauncherWorkbooks::In(home).empty());
    EXPECT_EQ(LauncherWorkbooks::In(books.real.parent_path() / "data"), programBefore);
}

TEST_F(PrintEntryTest, TheLaunchersSpreadsheetIsAWorkbookWhateverDotsItsNameHolds) {
    // A name with a dot in it ("科目余额表2026.03") was taken as having the
    // extension ".03": the workbook was written under that name, which no
    // spreadsheet program opens. Every workbook ends in ".xls"; when the
    // name so made is a file already, the operator is asked first (the
    // save dialog asked about the name without ".xls").
    LauncherWorkbooks books;
    const auto folder = books.home / "月报";
    {
        std::ofstream old(folder / "旧表 2026.03.xls", std::ios::binary);
        old << "old";
    }
    auto contents = [](const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    TDataPacket h = Header(), b = Goods(3);
    Modal.ExpectForm("TfrmMain", [&](TForm& f) {
        Modal.ExpectFileDialog((folder / "科目余额表2026.03").string());
        Modal.ExpectMessage("如果您的EXCEL不能正常启动", IDOK);
        Click(f.Find<TBitBtn>("btnexcel"));
        Modal.ExpectFileDialog((folder / "月报.XLS").string());
        Modal.ExpectMessage("如果您的EXCEL不能正常启动", IDOK);
        Click(f.Find<TBitBtn>("btnexcel"));
        Modal.ExpectFileDialog((folder / "旧表 2026.03").string());
        Modal.ExpectMessage("文件已存在是否需要覆盖？", IDNO);   // kept
        Click(f.Find<TBitBtn>("btnexcel"));
        EXPECT_EQ(contents(folder / "旧表 2026.03.xls"), "old");
        Modal.ExpectFileDialog((folder / "旧表 2026.03").string());
        Modal.ExpectMessage("文件已存在是否需要覆盖？", IDYES);
        Modal.ExpectMessage("如果您的EXCEL不能正常启动", IDOK);
        Click(f.Find<TBitBtn>("btnexcel"));
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    EXPECT_EQ(RunLauncher(&h, &b, "导出工作簿"), 1001);
    std::set<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.insert(e.path());
    EXPECT_EQ(files, (std::set<std::filesystem::path>{folder / "科目余额表2026.03.xls", folder / "月报.XLS",
                                                      folder / "旧表 2026.03.xls"}));
    for (const auto& p : files) EXPECT_EQ(contents(p).substr(0, 4), "\xD0\xCF\x11\xE0") << p;
}

// The text lines a cell draws, and whether each lies wholly inside its text
// rectangle.
struct DrawnText : Print::ICellCanvas {
    std::string Text;
    bool Inside = true;
    TRect Box;
    int LineHeight = 0;
    void Save() override {}
    void Restore() override {}
    void FillRect(const TRect&, TColor) override {}
    void Line(int, int, int, int, TColor, int, int) override {}
    void TextLine(int x, int y, const std::string& t, const TLogFont& f, TColor, int extra, double squeeze) override {
        Text += t;
        const int w = static_cast<int>(FontMeasurer().TextWidth(f, t, extra) * squeeze);
        if (x < Box.Left || x + w > Box.Right || y < Box.Top || y + LineHeight > Box.Bottom) Inside = false;
    }
    void Picture(const TRect&, const QImage&) override {}
};

TEST_F(PrintEntryTest, ALongNameOnABillWithRoomIsWrappedNotCut) {
    // A bill of few columns spreads them over the paper; a goods name longer
    // than its column printed on one line and was cut at the column's edge.
    // It wraps: the page draws the whole name within its cell, the other
    // rows stay one line high, and every row is printed.
    InstallFontMeasurer();   // rows measured as the program measures them
    std::vector<int> heights;
    std::vector<std::string> names;
    std::vector<DrawnText> drawn;
    SetPrintHost({nullptr,
                  [&](const std::string&, const std::filesystem::path& folder, int n) {
                      for (int p = 1; p <= n; ++p) {
                          TReportModel page;
                          ASSERT_TRUE(page.LoadTempFile(folder / (std::to_string(p) + ".tmp")));
                          for (const auto& l : page.Lines) {
                              const TReportCell* c = l->CellCount() == 3 ? l->Cell(0) : nullptr;
                              if (!c || c->CellText().rfind("商品", 0) != 0 || c->CellText() == "商品名称") continue;
                              names.push_back(c->CellText());
                              heights.push_back(l->GetLineHeight());
                              DrawnText d;
                              d.Box = c->TextRect;
                              d.LineHeight = FontMeasurer().LineHeight(c->LogFont());
                              Print::DrawCell(*c, d, 1);
                              drawn.push_back(d);
                          }
                      }
                  },
                  [] { return true; }});
    for (int len : {60, 150}) {
        SCOPED_TRACE(len);
        heights.clear();
        names.clear();
        drawn.clear();
        TDataPacket b = Goods(40);
        std::string name = "商品";
        for (int i = 0; i < len; ++i) name += "长";
        b.Rows[3][0] = Variant(name);
        TDataPacket h = Header();
        TReportModel m;
        BuildDefaultTemplate(&h, &b, "销售单", m);
        const TReportCell* cell = nullptr;
        for (const auto& l : m.Lines)
            if (l->CellCount() == 3 && l->Cell(0)->CellText() == "#商品名称") cell = l->Cell(0);
        ASSERT_TRUE(cell);
        ASSERT_GT(FontMeasurer().TextWidth(cell->LogFont(), name, 0), cell->CellWidth()) << "the name is wider than its column";
        EXPECT_TRUE(cell->CellWrap);
        EXPECT_TRUE(m.Wrap);
        ASSERT_EQ(RunPreviewOrPrint(&h, &b, "销售单" + std::to_string(len), 0), 1000);
        ASSERT_EQ(names.size(), 40u);
        EXPECT_EQ(names[3], name);
        EXPECT_EQ(drawn[3].Text, name) << "the whole name is drawn";
        EXPECT_TRUE(drawn[3].Inside) << "and every line of it inside its cell";
        EXPECT_GT(heights[3], heights[0]);
        for (std::size_t i = 0; i < heights.size(); ++i)
            if (i != 3) EXPECT_EQ(heights[i], heights[0]) << i;
    }
    SetTextMeasurer(nullptr);
}
