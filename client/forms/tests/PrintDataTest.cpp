// The print-data builder: the header packet's fixed fields and items, the
// body's field names, widths and rows, the choice of grids by grid mode,
// the calls into the report library and the failures it reports.
#include "KarstAligrid.h"
#include "KarstLabelCtrls.h"
#include "ParamsList.h"
#include "SystemMessage.h"
#include "UiTesting.h"
#include "uBaseClass.h"
#include "uClientDM.h"
#include "uGridCommType.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/Gbk.h"
#include "platform/data/ClientDataSet.h"

#include <memory>
#include <stdexcept>

using namespace karst::uitest;
using namespace karst::forms::Internal;

namespace {

// Stand-ins answering the grids' class names: an aligned string grid with
// a column model and a set of cost columns.
class TestGrid : public TStringKarstGrid {
public:
    // The grid starts without columns; Define fills it.
    explicit TestGrid(TComponent* owner) : TStringKarstGrid(owner) {}
    // The column model that the print view reads next to the grid's cells: field names, titles,
    // widths and visibility.
    TColumns Columns;
    // Grid column indexes to be printed as "***". They count from 0 over all defined columns,
    // hidden ones included.
    std::vector<int> Masked;
    // Columns (field name, title, visible, width) and rows of cells.
    void Define(const std::vector<std::tuple<std::string, std::string, bool, int>>& cols,
                const std::vector<std::vector<std::string>>& rows)
    {
        // The grid is sized before any cell is written. Row 0 holds the titles, hence one row more
        // than the data, and data row r lands in grid row r + 1.
        ColCount = int(cols.size());
        RowCount = int(rows.size()) + 1;
        for (size_t i = 0; i < cols.size(); ++i) {
            auto& [field, title, visible, width] = cols[i];
            Columns.AddColumn(field, title, 0, 0, width, visible);
            Columns.GetGridColumn(Columns.Count() - 1)->Title = title;
            Cells(int(i), 0) = title;
        }
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) Cells(int(c), int(r) + 1) = rows[r][c];
    }
};
} // namespace
// Named like the program's grids, so that the builder takes them for them.
namespace fake {
// Stands for a list grid, in which all rows up to the last filled one are printed. SetUp registers
// the view factory under this bare class name, so renaming the class would detach it from the
// builder.
class TVibGrid : public TestGrid {
public:
    using TestGrid::TestGrid;
};
// Stands for a bill grid, whose last row is a spare one and is not printed. A form may hold two of
// these, and the grid mode then picks between them.
class TVibGridsM : public TestGrid {
public:
    using TestGrid::TestGrid;
};
} // namespace fake
namespace {

// Wraps a test grid for the builder and gives null for a component of another type. The view keeps
// pointers to the grid and its columns, so the grid must outlive it. Masked is looked up when a
// column is asked about, so a test may set it after Define.
std::unique_ptr<TPrintGridView> ViewOf(TComponent* c)
{
    auto* g = dynamic_cast<TestGrid*>(c);
    if (!g) return nullptr;
    return std::make_unique<TKarstGridPrintView>(g, &g->Columns, [g](int col) {
        return std::find(g->Masked.begin(), g->Masked.end(), col) != g->Masked.end();
    });
}

// A grid view that fails while it is read.
class FailingView : public TPrintGridView {
public:
    int FailAtCall = -1;  // PrintedCell call that throws; -1: Cell always throws
    // Mutable because PrintedCell is const. It is not reset between the builder's passes, so
    // FailAtCall counts over the whole build.
    mutable int Calls = 0;
    int ColumnCount() const override { return 2; }
    bool ColumnExported(int) const override { return true; }
    int RowCount() const override { return 3; }
    std::string Cell(int col, int row) const override
    {
        // PrintedCell goes through here as well, so with the default of -1 both ways of reading a
        // cell throw.
        if (FailAtCall < 0) throw std::runtime_error("grid gone");
        return "c" + std::to_string(col) + std::to_string(row);
    }
    std::string PrintedCell(int col, int row) const override
    {
        // Counted before the comparison, so the first call is number 1.
        if (++Calls == FailAtCall) throw std::runtime_error("grid gone");
        return Cell(col, row);
    }
};

// Field names in packet order, so comparing the lists checks the order as well as the names.
std::vector<std::string> Names(const TDataPacket& p)
{
    std::vector<std::string> out;
    for (auto& c : p.Columns) out.push_back(c.Name);
    return out;
}

std::string At(const TDataPacket& p, int row, const std::string& field)
{
    const int c = p.IndexOfColumn(field);
    if (c < 0 || row >= p.RowCount()) return "<none>";
    return p.Rows[size_t(row)][size_t(c)].toString();
}

// The declared field size in the packet, or -1 when there is no such field.
int Width(const TDataPacket& p, const std::string& field)
{
    const int c = p.IndexOfColumn(field);
    return c < 0 ? -1 : p.Columns[size_t(c)].Size;
}

// Puts a recording report library and a message collector in place of the real ones, and sets the
// operator and company values from which the fixed header fields are built.
class PrintDataTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        RegisterPrintGridView("TVibGrid", ViewOf);
        RegisterPrintGridView("TVibGridsM", ViewOf);
        // The previous library is kept for TearDown: printer is a member of this fixture, and a
        // pointer to it must not stay registered after the test.
        previous_ = SetPrintLibrary(&printer);
        // The handler captures this fixture, so it too has to be put back before the fixture is
        // destroyed.
        oldHandler_ = karst::shell::SetSystemMessageHandler(
            [this](const karst::shell::SystemMessage& m) { messages.push_back(m); });
        OperatorName = "张三";
        CompanyName = "云杉贸易有限公司";
        CompanyAddress = "北京";
        CompanyPhone = "010-1234";
        // Left empty on purpose: the first test checks that an empty value still gets a field, of
        // width 1.
        CompanyTaxNo = "";
        CompanyAccount = "6222";
        CompanyFax = "010-5678";
        LoginDate = EncodeDate(2004, 3, 15);
    }
    void TearDown() override
    {
        SetPrintLibrary(previous_);
        karst::shell::SetSystemMessageHandler(oldHandler_);
        UiTest::TearDown();
    }
    TDataPacket Header() const { return PrintHeaderTable().Data(); }
    TDataPacket Body() const
    {
        // The body table is closed when a form has no grid, after a print run and after a failed
        // build. An empty packet then stands for it, so tests can count rows without first asking
        // whether it is open.
        return PrintBodyTable().Active() ? PrintBodyTable().Data() : TDataPacket{};
    }

    // Records the calls with the header and body handed over, which can be examined after the
    // builder has emptied its own tables.
    TRecordingPrintLibrary printer;
    // Messages in the order they were raised; they add up within one test, so a second failure is
    // at index 1.
    std::vector<karst::shell::SystemMessage> messages;

private:
    TPrintLibrary* previous_ = nullptr;
    karst::shell::SystemMessageHandler oldHandler_;
};

// Items from controls and conditions follow these ten, so the first of them has index 10.
const std::vector<std::string> FixedNames = {"系统日期", "系统时间", "登录日期", "操作员", "公司名称",
                                             "公司地址", "公司电话", "公司税号", "公司银行账号", "公司传真"};

} // namespace

TEST_F(PrintDataTest, AFormWithoutControlsOrConditionsGivesTheTenFixedFields)
{
    TfrmBaseClass f(nullptr);
    // The last two arguments are the run mode and the grid mode. 'X' builds the tables and calls
    // no library, 'P' prints and 'V' previews.
    PrintFormData(&f, "库存状况表", 'X', 0);
    const TDataPacket h = Header();
    EXPECT_EQ(Names(h), FixedNames);
    ASSERT_EQ(h.RowCount(), 1);
    EXPECT_EQ(At(h, 0, "登录日期"), "2004-03-15");
    EXPECT_EQ(At(h, 0, "系统日期"), FormatDateTime("yyyy-mm-dd", Date()));
    // Eight characters, as in hh:mm:ss.
    EXPECT_EQ(At(h, 0, "系统时间").size(), 8u);
    EXPECT_EQ(At(h, 0, "操作员"), "张三");
    EXPECT_EQ(At(h, 0, "公司名称"), "云杉贸易有限公司");
    EXPECT_EQ(At(h, 0, "公司传真"), "010-5678");
    // Width = size + 1: 10 for the dates, the GBK length of the value else.
    EXPECT_EQ(Width(h, "系统时间"), 11);
    // Two characters of two GBK bytes each, plus one, make 5; the eight characters of the company
    // name make 16 + 1 = 17.
    EXPECT_EQ(Width(h, "操作员"), 5);
    EXPECT_EQ(Width(h, "公司名称"), 17);
    EXPECT_EQ(Width(h, "公司税号"), 1);
    EXPECT_TRUE(printer.Calls.empty());  // mode 'X' builds only
}

TEST_F(PrintDataTest, HeaderItemsFromControlsThenConditionsFirstNameWins)
{
    TParamsList list;
    // Shares its name with the first edit below. Controls are collected before conditions, so
    // "一号仓" from the edit is kept and "条件仓" is dropped.
    list.AddTerm(bStype, "仓库", "条件仓", "00002");
    list.AddTerm(bEType, "经手人", "李四", "00003");
    // A condition without a title makes no field.
    list.AddTerm(bDType, "", "无标题", "");
    TfrmBaseClass f(nullptr, 0, &list);
    auto* edit = new TSLabelBtnEdit(&f);
    edit->Caption = "仓库";
    edit->Text = "一号仓";
    auto* hidden = new TSLabelBtnEdit(&f);
    hidden->Caption = "隐藏";
    // A hidden control gives no header item, though it has a caption.
    hidden->Visible = false;
    auto* date = new TSLabelDate(&f);
    date->Caption = "开始日期";
    date->Date = EncodeDate(2004, 2, 1);
    // A date control without a date still makes its field, with an empty value.
    auto* empty = new TSLabelEmptyDate(&f);
    empty->Caption = "交货日期";
    auto* label = new TSLabelLabel(&f);
    label->CaptionName = "单据编号";
    label->CaptionValue = "XS-0001";
    auto* lower = new TSLabelBtnEdit(&f);
    lower->Caption = "  ";  // blank names make no field
    lower->Text = "x";

    PrintFormData(&f, "t", 'X', 0);
    const TDataPacket h = Header();
    std::vector<std::string> expected = FixedNames;
    // Controls come in the order they were created, then the conditions whose names are not yet
    // taken; of the three conditions just "经手人" is left.
    for (const char* n : {"仓库", "开始日期", "交货日期", "单据编号", "经手人"}) expected.push_back(n);
    EXPECT_EQ(Names(h), expected);
    EXPECT_EQ(At(h, 0, "仓库"), "一号仓");
    // Three characters are 6 bytes, plus one.
    EXPECT_EQ(Width(h, "仓库"), 7);
    EXPECT_EQ(At(h, 0, "开始日期"), "2004-02-01");
    EXPECT_EQ(At(h, 0, "交货日期"), "");
    EXPECT_EQ(At(h, 0, "单据编号"), "XS-0001");
    EXPECT_EQ(At(h, 0, "经手人"), "李四");
}

TEST_F(PrintDataTest, HeaderNamesAndValuesAreCutOnWholeCharacters)
{
    TfrmBaseClass f(nullptr);
    auto* edit = new TSLabelBtnEdit(&f);
    edit->Caption = "A" + std::string() + "一二三四五六七八九十一二三四五六";  // 1 + 32 bytes
    std::string longValue;
    for (int i = 0; i < 50; ++i) longValue += "长";  // 100 bytes
    edit->Text = longValue;
    const auto items = CollectHeaderItems(&f);
    ASSERT_EQ(items.size(), 11u);
    // "A" and 14 characters are 1 + 28 = 29 bytes; a fifteenth character would make 31, so it is
    // dropped whole.
    EXPECT_EQ(items[10].Name, "A一二三四五六七八九十一二三四");  // 29 bytes: no half character
    EXPECT_EQ(gbk::byteLength(items[10].Value), 80u);
    // The value is cut to 80 bytes, but Size still gives the 100 bytes it had before the cut.
    EXPECT_EQ(items[10].Size, 100);
}

TEST_F(PrintDataTest, HeaderHoldsAtMostTwoHundredItems)
{
    TParamsList list;
    // The names all differ, so the rule against duplicates cannot be what shortens the list. With
    // the ten fixed items there would be 260 without the limit.
    for (int k = 1; k <= 250; ++k) list.AddTerm(k, "条件" + std::to_string(k), "v", "");
    TfrmBaseClass f(nullptr, 0, &list);
    EXPECT_EQ(CollectHeaderItems(&f).size(), size_t(MaxHeaderItems));
}

TEST_F(PrintDataTest, BodyFieldNamesAreCutTo28BytesWithoutSplittingACharacter)
{
    std::string thirty, twenty;
    for (int i = 0; i < 30; ++i) thirty += "字";
    for (int i = 0; i < 20; ++i) twenty += "字";
    // An empty Expected means that just the byte length is checked.
    struct Case {
        std::string Title;
        size_t Bytes;
        std::string Expected;
    };
    // Thirty characters are 60 bytes and are cut to 14 characters, 28 bytes. After a leading "A"
    // the cut at 28 falls inside a character, which is then kept whole, giving 1 + 28 = 29. So a
    // body name may be one byte over the limit. Trailing blanks go, and a blank title becomes
    // "Ktx".
    const Case cases[] = {
        {thirty, 28, ""},
        {"A" + twenty, 29, ""},
        {"数量  ", 4, "数量"},
        {"   ", 3, "Ktx"},
        {"", 3, "Ktx"},
        {std::string(40, 'x'), 28, std::string(28, 'x')},
    };
    for (const Case& c : cases) {
        const std::string name = BodyFieldName(c.Title);
        EXPECT_EQ(gbk::byteLength(name), c.Bytes) << c.Title;
        if (!c.Expected.empty()) {
            EXPECT_EQ(name, c.Expected);
        }
    }
}

TEST_F(PrintDataTest, ListGridBodyNamesWidthsRowsAndMasking)
{
    TfrmBaseClass f(nullptr);
    auto* g = new fake::TVibGrid(&f);
    // The hidden "Memo" and the column of width -1 are left out. Three titles come to "数量", the
    // last after its trailing blank is removed, so the second and third get the suffixes 1 and 2.
    // Row 2 has nothing but its number and still prints, because row 3 below it is filled.
    g->Define({{"FIX", "行号", true, 30},
               {"Num", "数量", true, 60},
               {"Memo", "备注", false, 60},
               {"Qty2", "数量", true, 60},
               {"Wide", "hidden by operator", true, -1},
               {"Qty3", "数量 ", true, 60},
               {"Cost", "成本", true, 60}},
              {{"1", "5", "m1", "6", "w", "7", "12.50"},
               {"2", "", "", "", "", "", ""},
               {"3", "15", "m3", "16", "", "17", "123456.78"},
               {"4", " ", "", "", "", "", ""}});
    // Column 6 of the definition, although it becomes the fifth field of the body.
    g->Masked = {6};
    PrintFormData(&f, "t", 'X', 0);
    const TDataPacket b = Body();
    EXPECT_EQ(Names(b), (std::vector<std::string>{"行号", "数量", "数量1", "数量2", "成本"}));
    ASSERT_EQ(b.RowCount(), 3);  // the blank last row is left out
    EXPECT_EQ(At(b, 0, "数量"), "5");
    EXPECT_EQ(At(b, 0, "数量1"), "6");
    EXPECT_EQ(At(b, 2, "数量2"), "17");
    EXPECT_EQ(At(b, 1, "数量"), "");
    EXPECT_EQ(At(b, 0, "成本"), "***");
    EXPECT_EQ(Width(b, "行号"), 4);   // the header is the longest text
    // Measured on the title "数量" before the suffix is added: 4 bytes, not 5. Body widths also lack
    // the extra byte that header fields get.
    EXPECT_EQ(Width(b, "数量1"), 4);
    // Taken from the real "123456.78", 9 characters, although the cell is printed as "***".
    EXPECT_EQ(Width(b, "成本"), 9);   // longest cell over all rows
}

TEST_F(PrintDataTest, LastExportedRowIgnoresTheRowNumberColumn)
{
    TfrmBaseClass f(nullptr);
    auto* g = new fake::TVibGrid(&f);
    // Both rows have a row number, but blanks do not count as filled, so no row is exported.
    g->Define({{"FIX", "行号", true, 30}, {"A", "甲", true, 60}}, {{"1", ""}, {"2", "  "}});
    PrintFormData(&f, "t", 'X', 0);
    EXPECT_EQ(Body().RowCount(), 0);
    // The fields are still built, so an empty grid gives a body with columns and no rows.
    EXPECT_EQ(Names(Body()), (std::vector<std::string>{"行号", "甲"}));
}

TEST_F(PrintDataTest, BillGridSkipsItsLastRowAndExportsTheLastFilledDataRow)
{
    TfrmBaseClass f(nullptr);
    auto* g = new fake::TVibGridsM(&f);
    // Rows 1..3: row 3 is the spare row, row 2 the last data row.
    g->Define({{"FIX", "", true, 30}, {"GNAME", "商品", true, 60}, {"COST", "成本价", true, 60}},
              {{"1", "", ""}, {"2", "钢笔", "3.5"}, {"3", "合计", "3.5"}});
    g->Masked = {2};
    PrintFormData(&f, "t", 'X', 0);
    const TDataPacket b = Body();
    // The untitled first column takes the substitute name "Ktx".
    EXPECT_EQ(Names(b), (std::vector<std::string>{"Ktx", "商品", "成本价"}));
    // The filled last grid row is skipped, which leaves row 2 as the last one to print. Row 1 is
    // blank apart from its number but stands above it, so it is kept.
    ASSERT_EQ(b.RowCount(), 2);
    EXPECT_EQ(At(b, 1, "商品"), "钢笔");
    EXPECT_EQ(At(b, 1, "成本价"), "***");
}

TEST_F(PrintDataTest, GridModesChooseTheBillGrids)
{
    TfrmBaseClass f(nullptr);
    // Created first, so this is the grid mode 1 picks; the one created after it is picked by mode
    // 2.
    auto* out = new fake::TVibGridsM(&f);
    out->Define({{"FIX", "行", true, 30}, {"G", "商品", true, 60}, {"C", "成本", true, 60}},
                {{"1", "出甲", "1"}, {"2", "出乙", "2"}, {"", "", ""}});
    out->Masked = {2};
    auto* in = new fake::TVibGridsM(&f);
    in->Define({{"FIX", "行", true, 30}, {"G", "商品", true, 60}, {"C", "成本", true, 60}},
               {{"1", "入甲", "9"}, {"", "", ""}});
    in->Masked = {2};

    PrintFormData(&f, "t", 'X', 1);
    TDataPacket b = Body();
    ASSERT_EQ(b.RowCount(), 2);
    EXPECT_EQ(At(b, 1, "商品"), "出乙");

    PrintFormData(&f, "t", 'X', 2);
    b = Body();
    ASSERT_EQ(b.RowCount(), 1);
    EXPECT_EQ(At(b, 0, "商品"), "入甲");
    // Printed by itself, the second grid has its cost masked.
    EXPECT_EQ(At(b, 0, "成本"), "***");

    // Mode 0 prints both grids into one body: two rows of the first, one dividing row and one row
    // of the second, four in all.
    PrintFormData(&f, "t", 'X', 0);
    b = Body();
    ASSERT_EQ(b.RowCount(), 4);
    EXPECT_EQ(At(b, 0, "商品"), "出甲");
    EXPECT_EQ(At(b, 0, "成本"), "***");
    // The dividing row carries its heading in the goods column and leaves the row number empty.
    EXPECT_EQ(At(b, 2, "商品"), "入库商品");
    EXPECT_EQ(At(b, 2, "行"), "");
    EXPECT_EQ(At(b, 3, "商品"), "入甲");
    EXPECT_EQ(At(b, 3, "成本"), "9");  // the second grid is not masked

    PrintFormData(&f, "t", 'X', 3);  // other modes: the first grid only
    EXPECT_EQ(Body().RowCount(), 2);
}

TEST_F(PrintDataTest, PrintAndPreviewCallTheLibraryWithTheTemplateName)
{
    TfrmBaseClass f(nullptr);
    auto* g = new fake::TVibGrid(&f);
    g->Define({{"FIX", "行号", true, 30}, {"A", "甲", true, 60}}, {{"1", "x"}});
    PrintFormData(&f, "销售单-2", 'P', 0);
    // Grid mode 10 still prints the list grid, and the Mode recorded for the call is 0, so that
    // field is not the grid mode passed here.
    PrintFormData(&f, "库存状况表", 'V', 10);
    ASSERT_EQ(printer.Calls.size(), 2u);
    EXPECT_EQ(printer.Calls[0].Entry, "RunPrint");
    // The builder adds the extension; callers pass the bare report name.
    EXPECT_EQ(printer.Calls[0].ReportName, "销售单-2.KTX");
    EXPECT_EQ(printer.Calls[0].Body.RowCount(), 1);
    EXPECT_EQ(printer.Calls[0].Header.ColumnCount(), 10);
    EXPECT_EQ(printer.Calls[1].Entry, "Run_PriveFrm");
    EXPECT_EQ(printer.Calls[1].ReportName, "库存状况表.KTX");
    EXPECT_EQ(printer.Calls[1].Mode, 0);
}

TEST_F(PrintDataTest, AFormWithoutAGridPrintsNoRowsOfAnEarlierRun)
{
    TfrmBaseClass withGrid(nullptr);
    auto* g = new fake::TVibGrid(&withGrid);
    g->Define({{"FIX", "行号", true, 30}, {"A", "甲", true, 60}}, {{"1", "x"}});
    PrintFormData(&withGrid, "a", 'P', 0);
    // The body table is shared by all forms, so a form without a grid has to clear what the form
    // before it left there. Otherwise its report would show the other window's rows.
    TfrmBaseClass without(nullptr);
    PrintFormData(&without, "b", 'P', 0);
    ASSERT_EQ(printer.Calls.size(), 2u);
    EXPECT_EQ(printer.Calls[0].Body.RowCount(), 1);
    EXPECT_EQ(printer.Calls[1].Body.ColumnCount(), 0);
    EXPECT_EQ(printer.Calls[1].Body.RowCount(), 0);
}

TEST_F(PrintDataTest, APrintOrPreviewRunKeepsNoRowsOnceItIsOver)
{
    // A book of many rows printed once held all of them, as the body the
    // library had been handed, until the next print of any window.
    TfrmBaseClass f(nullptr);
    auto* g = new fake::TVibGrid(&f);
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 500; ++r)
        rows.push_back({std::to_string(r), "商品" + std::to_string(r)});
    g->Define({{"FIX", "行号", true, 30}, {"A", "甲", true, 60}}, rows);
    for (char mode : {'P', 'V'}) {
        PrintFormData(&f, "商品销售明细表", mode, 0);
        ASSERT_FALSE(printer.Calls.empty());
        // The library was handed all 500 rows; the recorded call still has them while the
        // builder's own table below is already empty.
        EXPECT_EQ(printer.Calls.back().Body.RowCount(), 500) << mode;
        EXPECT_EQ(printer.Calls.back().Header.ColumnCount(), 10) << mode;
        EXPECT_EQ(Body().RowCount(), 0) << mode;
        // The header table is closed as well, not just emptied.
        EXPECT_FALSE(PrintHeaderTable().Active()) << mode;
    }
    // Building without a run ('X') still leaves the rows for the caller.
    PrintFormData(&f, "商品销售明细表", 'X', 0);
    EXPECT_EQ(Body().RowCount(), 500);
}

TEST_F(PrintDataTest, FailuresAreReportedAndLeaveTheBodyWithoutFields)
{
    TClientDataSet table;
    FailingView fields;  // fails while the fields are measured
    // The table belongs to the caller. Whatever goes wrong, the builder reports it as a message
    // instead of letting the exception out, and leaves the table closed.
    BuildBody(fields, false, table);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "生成表体字段失败！");
    EXPECT_EQ(messages[0].Caption, "表体");
    EXPECT_EQ(messages[0].Icon, karst::shell::MessageIcon::Error);
    EXPECT_FALSE(table.Active());

    FailingView rows;
    // The width scan reads 3 rows of 2 columns, six calls, so call 7 is the first one made while
    // rows are filled. The sum depends on the counts FailingView returns and must change with
    // them.
    rows.FailAtCall = 3 * 2 + 1;  // after the width scan, on the first row
    BuildBody(rows, false, table);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].Text, "生成表体打印数据失败！");
    EXPECT_FALSE(table.Active());
    // The field definitions were already made when the rows failed, so they have to be removed
    // too.
    EXPECT_EQ(table.FieldDefs().Count(), 0);
}

TEST_F(PrintDataTest, WithoutAReportLibraryTheOperatorIsTold)
{
    // TearDown puts the earlier library back, so the null does not reach other tests.
    SetPrintLibrary(nullptr);
    TfrmBaseClass f(nullptr);
    PrintFormData(&f, "t", 'P', 0);
    // A print request without a library ends in one message to the operator and no failure.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "该功能正在开发中...");
}
