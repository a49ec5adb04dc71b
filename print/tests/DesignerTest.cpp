// The report designer: opening a report, saving and switching styles, the
// commands' checks, bad input, and its dialogs and ruler.
#include "PrintTestSupport.h"
#include "print/C_RPTStream.h"
#include "print/PrintEntry.h"
#include "print/ReportRun.h"
#include "print/core/PrintUtils.h"
#include "print/core/TemplateStream.h"
#include "print/designer/DesignForm.h"
#include "platform/ui/testing/UiTesting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextCursor>
#include <fstream>
#include <iterator>

using namespace karst::uitest;
using namespace Print;

namespace {

// One row of two text fields. With the body packet it is what the default template is built from
// and what the designer previews.
TDataPacket Header()
{
    TDataPacket p;
    p.Columns = {{"公司名称", TFieldType::ftString, 40}, {"单据编号", TFieldType::ftString, 20}};
    p.Rows = {{Variant(std::string("云杉商贸")), Variant(std::string("JH-001"))}};
    return p;
}

// Rows 商品1 to 商品n with the quantities 1 to n and the price 2.5; Goods(3) has the quantities 1, 2
// and 3. With n at 0 the packet still has its columns but no rows.
TDataPacket Goods(int n)
{
    TDataPacket p;
    p.Columns = {{"商品名称", TFieldType::ftString, 30}, {"数量", TFieldType::ftFloat, 0}, {"单价", TFieldType::ftFloat, 0}};
    for (int i = 1; i <= n; ++i) p.Rows.push_back({Variant("商品" + std::to_string(i)), Variant(double(i)), Variant(2.5)});
    return p;
}

// Takes the whole memory of the stream, independent of its position, with any zero bytes in it.
std::string StreamBytes(TMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// Reads without translating line ends. A missing file gives an empty string, so a comparison with
// expected contents fails instead of stopping the test.
std::string FileBytes(const std::filesystem::path& f)
{
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the designer through RunDesigner without a client window around it. Each test gets an empty
// folder as its print home, so the first opening of a report meets a store without styles.
class DesignerTest : public UiTest {
protected:
    std::filesystem::path home;
    // Counts the preview calls since the start of the test.
    int previews = 0;
    // One text per previewed page, its cells joined with "|". Later previews are added behind
    // earlier ones, so index 0 stays the first page of the first preview.
    std::vector<std::string> previewTexts;
    // Members rather than locals of Design, because the designer is given their addresses and uses
    // the data for as long as it is open.
    TDataPacket h = Header(), b = Goods(3);

    void SetUp() override
    {
        UiTest::SetUp();
        // Process id and test name together keep apart both parallel runs and the tests within one
        // run.
        home = std::filesystem::temp_directory_path() /
               ("print_designer_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        ::setenv("PRINT_HOME", home.c_str(), 1);
        InstallMessageBoxes();
        // The host's callbacks are replaced by ones that need no printer or preview window. The
        // last answers false throughout: previews still work under it, while printing ends with
        // the message that the printer is not ready.
        SetPrintHost({[](const std::string&, const std::filesystem::path&, int, bool) { return true; },
                      [this](const std::string&, const std::filesystem::path& folder, int pages) {
                          ++previews;
                          for (int p = 1; p <= pages; ++p) {
                              TReportModel m;
                              std::string text;
                              // A page that cannot be loaded adds an empty text, so there is still
                              // one entry for each page.
                              if (m.LoadTempFile(folder / (std::to_string(p) + ".tmp")))
                                  for (const auto& l : m.Lines)
                                      for (const auto& c : l->CellList) text += c->CellText() + "|";
                              previewTexts.push_back(text);
                          }
                      },
                      [] { return false; }});
    }
    // The preview callback refers to this fixture and is taken out before the fixture ends; then
    // the folder with the test's store, templates and pictures is deleted.
    void TearDown() override
    {
        SetPrintHost({});
        SetMessageHandler(nullptr);
        std::filesystem::remove_all(home);
        UiTest::TearDown();
    }
    // Writes the whole configuration file anew, so a second call replaces the settings of the
    // first. Binary mode keeps the CR LF line ends exactly as written.
    void Config(const std::string& text)
    {
        std::ofstream f(ModuleDir() / "PrintFIG.CFG", std::ios::binary);
        f << text << "\r\nEND\r\n";
    }
    // Opens the designer on `name`, runs `act` on it and closes it.
    int Design(const std::string& name, std::function<void(TdesignForm&)> act, int mode = 1)
    {
        // Registered before RunDesigner, which does not return until the form closes. A failing
        // ASSERT in `act` leaves `act` alone, so the form is still closed. As the closing itself
        // saves nothing, a save shown by the result comes from `act`.
        Modal.ExpectForm("TdesignForm", [&](TForm& f) {
            auto& d = dynamic_cast<TdesignForm&>(f);
            act(d);
            d.ModalResult = mrCancel;
        });
        // The result is -1001 when no style was saved, else 1001 plus the style's number: 1001 for
        // the basic style, 1002 for style 1.
        const int r = RunDesigner(&h, &b, name, mode);
        Modal.Verify();
        return r;
    }
    // Drops the old selection and selects the given cells by line and cell index from 0. The order
    // matters to dialogs that start from the cell selected last.
    static void Select(TdesignForm& d, std::initializer_list<std::pair<int, int>> cells)
    {
        d.Main_RPT->ClearSelection();
        for (auto [l, c] : cells) d.Main_RPT->SelectCell(d.Main_RPT->Model().Line(l)->Cell(c));
    }
};

// The style `style` of a stored template file, read as the report runs it.
void LoadStoredStyle(TReportModel& m, const char* file, int style = 0)
{
    // The ASSERTs below end this helper only. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, as
    // they would otherwise go on with an empty model.
    TRptModeFile store;
    TMemoryStream s;
    ASSERT_TRUE(store.ReadRPTMode(style, file, s, nullptr));
    // The model reads from the current position of the stream, so it has to be set back to the
    // start after the store filled it.
    s.SetPosition(0);
    ASSERT_TRUE(m.LoadFromStream(s));
}

} // namespace

TEST_F(DesignerTest, OpensTheDefaultStyleOfAReportWithoutStylesAndReturnsMinus1001WithoutASave)
{
    // An empty name is refused before a window opens; no form is expected for this call.
    EXPECT_EQ(RunDesigner(&h, &b, "", 1), -2);
    // Built by the same function from the same packets, so the expected line count follows the
    // builder instead of being written down here.
    TReportModel want;
    BuildDefaultTemplate(&h, &b, "进货单.KTX", want);
    int lines = 0;
    EXPECT_EQ(Design("进货单",
                     [&](TdesignForm& d) {
                         EXPECT_EQ(d.ReportName, "进货单.KTX");
                         EXPECT_EQ(d.Caption, "云杉打印管理器,当前报表名称:[进货单.KTX]");
                         // The open designer can be reached through CurrentDesigner while its form
                         // runs; after closing, the check below finds null.
                         EXPECT_EQ(CurrentDesigner(), &d);
                         const TReportModel& m = d.Main_RPT->Model();
                         lines = m.LineCount();
                         ASSERT_EQ(lines, want.LineCount());
                         // The rows, then the totals line under them.
                         EXPECT_EQ(m.Line(lines - 2)->Cell(0)->CellText(), "#商品名称");
                         EXPECT_EQ(m.Line(lines - 1)->Cell(0)->CellText(), "合计");
                         EXPECT_EQ(d.StatusBar->Panels->Items(0)->GetText(), "纸张名称：A4");
                         EXPECT_EQ(d.StatusBar->Panels->Items(2)->GetText(), "【纵向】");
                     }),
              -1001);
    EXPECT_EQ(CurrentDesigner(), nullptr);
    // The default style is stored like a first print stores it.
    TRptModeFile store;
    // Style 0 is there although Design returned -1001: opening the report stored the default
    // style, and that does not count as a save by the operator.
    EXPECT_EQ(store.ReadPTmodeID("进货单.KTX"), 0);
    // A name with a "." is used as it is.
    Design("a.b", [](TdesignForm& d) { EXPECT_EQ(d.ReportName, "a.b"); });
}

TEST_F(DesignerTest, SavingTheBasicStyleAsksForAnotherStyleAndTheLauncherListsIt)
{
    std::string saved;
    // The save is turned from style 0 to a new style 1, after which the designer works on style 1.
    // The rest of the test checks both sides: the new style has the change and the basic one does
    // not.
    const int r = Design("进货单", [&](TdesignForm& d) {
        Select(d, {{0, 0}});
        d.Main_RPT->SetCellText("进货单（样式2）");
        Modal.ExpectMessage("您在保存打印基本样式，这个样式不能保存。");
        Modal.ExpectForm("TsaveForm", [](TForm& f) {
            auto& s = dynamic_cast<TsaveForm&>(f);
            EXPECT_EQ(s.RadioGroup1->ItemIndex, 1);   // 基本样式 may not be chosen
            // Choosing 基本样式 by hand does not get round the rule: ChooseItem puts the choice back
            // to 1.
            s.RadioGroup1->ItemIndex = 0;
            s.ChooseItem();
            EXPECT_EQ(s.RadioGroup1->ItemIndex, 1);
            s.Edt_type->Text = "宽版";
            Click(s.Btnok);
        });
        d.Command("保存")->Click();
        EXPECT_EQ(d.SelectedStyle(), 1);
        EXPECT_EQ(d.Cmb_printMod->GetText(), "2:宽版");
        EXPECT_EQ(d.Main_RPT->Model().Line(0)->Cell(0)->CellText(), "进货单（样式2）");
        // Taken after the save and used three times below: for the stored style, for the style
        // reopened, and for the exported files.
        saved = StreamBytes(d.TemplateBuffer);
    });
    // 1001 plus style number 1.
    EXPECT_EQ(r, 1002);
    TRptModeFile store;
    int style = 1;
    TMemoryStream s;
    ASSERT_TRUE(store.ReadRPTMode(style, "进货单.KTX", s, nullptr));
    EXPECT_TRUE(StreamBytes(s) == saved);

    // Reopening shows that style with the same bytes; switching styles
    // without saving gives -1001; an export writes the same template.
    const auto file = home / "export.KTX";
    // A second session starts on the style saved last, not on the basic one. It exports and
    // switches but does not save, so it returns -1001.
    EXPECT_EQ(Design("进货单",
                     [&](TdesignForm& d) {
                         EXPECT_EQ(d.SelectedStyle(), 1);
                         EXPECT_TRUE(StreamBytes(d.TemplateBuffer) == saved);
                         Modal.ExpectFileDialog(file.string());
                         d.ExportFile();
                         // A name typed without an extension is a template
                         // file that 打开文件 lists.
                         Modal.ExpectFileDialog((home / "月结单").string());
                         d.ExportFile();
                         d.Cmb_printMod->ItemIndex = 0;
                         // Setting the combo box shows the choice; SwitchStyle then loads the
                         // style. The title of the basic style is back in the first cell
                         // afterwards.
                         d.SwitchStyle(0);
                         EXPECT_EQ(d.SelectedStyle(), 0);
                         EXPECT_NE(d.Main_RPT->Model().Line(0)->Cell(0)->CellText(), "进货单（样式2）");
                     }),
              -1001);
    EXPECT_TRUE(FileBytes(file) == saved);
    EXPECT_TRUE(FileBytes(home / "月结单.KTX") == saved);
    // The extension is put in place of the missing one; no second file without it is left beside
    // the template.
    EXPECT_FALSE(std::filesystem::exists(home / "月结单"));
    // The basic style is untouched.
    style = 0;
    TMemoryStream basic;
    ASSERT_TRUE(store.ReadRPTMode(style, "进货单.KTX", basic, nullptr));
    TReportModel m;
    basic.SetPosition(0);
    ASSERT_TRUE(m.LoadFromStream(basic));
    EXPECT_NE(m.Line(0)->Cell(0)->CellText(), "进货单（样式2）");
}

TEST_F(DesignerTest, TheBasicStyleIsOverwrittenOnlyWhenTheConfigurationAllowsIt)
{
    // With this setting the same save that is turned away in the test before goes straight to
    // style 0, with neither the message nor the dialog for another style.
    Config("CANSAVETO1=yes");
    EXPECT_EQ(Design("进货单",
                     [&](TdesignForm& d) {
                         Select(d, {{0, 0}});
                         d.Main_RPT->SetCellText("改过的标题");
                         d.Save();
                     }),
              1001);
    TReportModel m;
    ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(m, "进货单.KTX"));
    EXPECT_EQ(m.Line(0)->Cell(0)->CellText(), "改过的标题");
    // StyleCount counts the styles beside the basic one, so 0 shows that the save made no new
    // style.
    EXPECT_EQ(TRptModeFile().StyleCount("进货单.KTX"), 0);
}

TEST_F(DesignerTest, ZoomModeAndCellCommandChecks)
{
    Design("进货单", [&](TdesignForm& d) {
        // Entries that are no number or lie outside the accepted range, such as "0", "250" and
        // "x", fall back to 100. 50 and 200 are taken as typed.
        for (auto [text, zoom] : std::vector<std::pair<std::string, int>>{{"0", 100}, {"250", 100}, {"50", 50}, {"x", 100}, {"200", 200}}) {
            d.cmb_scan->Text = text;
            d.ApplyZoomText();
            EXPECT_EQ(d.Main_RPT->Zoom(), zoom) << text;
        }
        // Cell commands say what is missing.
        d.Main_RPT->ClearSelection();
        Modal.ExpectMessage("请选择单元格!!!");
        d.Command("合并单元格(&C)")->Click();
        // The name is kept and put back after the check, because the commands that follow in this
        // form need a named report again.
        const std::string name = d.Main_RPT->Model().ReportName;
        d.Main_RPT->Model().ReportName.clear();
        Modal.ExpectMessage("请新建一个表格，请将其保存，然后再执行这个操作!");
        d.Command("插入行")->Click();
        d.Main_RPT->Model().ReportName = name;

        // 横向拆分: a cell merged over two further lines splits without a
        // dialog; an unmerged one asks; two cells are refused.
        Modal.ExpectMessage("当前正在编辑状态是否需要关闭当前文件？", IDOK);
        // A new table discards the current one, so the designer asks first and the box is answered
        // with OK. The table has three lines of three cells.
        d.Main_RPT->NewTable(3, 3);
        Select(d, {{0, 0}, {1, 0}, {2, 0}});
        d.Main_RPT->CombineCells();
        d.Command("横向拆分单元格")->Click();
        // The block is taken apart along the lines it already covers, so the table keeps its 3
        // lines and the first cell is an ordinary one again.
        EXPECT_EQ(d.Main_RPT->Model().LineCount(), 3);
        EXPECT_FALSE(d.Main_RPT->Model().Line(0)->Cell(0)->IsOwner());
        // Neither cell is merged, but two selected cells are one too many for this command. The
        // refusal leaves the table as it is for the next step.
        Select(d, {{0, 1}, {0, 2}});
        Modal.ExpectMessage("你所选择的单元格不能进行横向拆分！");
        d.Command("横向拆分单元格")->Click();
        Select(d, {{0, 1}});
        // Splitting an unmerged cell into 2 needs one line more: the table goes from 3 to 4 lines,
        // which makes index 3 the last line used below.
        Modal.ExpectForm("TVSplitForm", [](TForm& f) {
            EXPECT_EQ(f.Caption, "横向拆分单元单元格");
            auto& s = dynamic_cast<TVSplitForm&>(f);
            s.VSplitCount->Value = 2;
            Click(s.BtnOk);
        });
        d.Command("横向拆分单元格")->Click();
        EXPECT_EQ(d.Main_RPT->Model().LineCount(), 4);
        // Split count cancelled: 1, nothing split.
        Select(d, {{3, 2}});
        Modal.AnswerForm("TVSplitForm", mrCancel);
        d.Command("纵向拆分单元格")->Click();
        EXPECT_EQ(d.Main_RPT->Model().Line(3)->CellCount(), 3);
        // CheckMerges returns an empty text when owners and the cells merged into them agree, here
        // after a block was dissolved and a line put in.
        EXPECT_EQ(d.Main_RPT->Model().CheckMerges(), "");
    });
    // Other modes only view, preview and print.
    Design(
        "进货单",
        [&](TdesignForm& d) {
            // In mode 0 the commands that change or store the style are off, while looking at it,
            // printing and exporting stay on.
            for (const char* c : {"保存", "另存为样式", "打开文件", "选择字段", "报表页面设置(&U)", "报表属性设置", "插入行", "添加行", "删除行"})
                EXPECT_FALSE(d.Command(c)->Enabled) << c;
            for (const char* c : {"打印预览(&V)", "打印(&P)", "导出文件"}) EXPECT_TRUE(d.Command(c)->Enabled) << c;
            EXPECT_FALSE(d.Main_RPT->isEnabled());
        },
        0);
}

// First the input is bad while the store is good, then the store itself is unreadable. In both
// parts what existed before must be unchanged afterwards.
TEST_F(DesignerTest, BadInputLeavesTheGridAndTheStoreAlone)
{
    const auto junk = home / "junk.KTX";
    std::ofstream(junk, std::ios::binary) << "this is no template";
    Design("进货单", [&](TdesignForm& d) {
        // Line count and first cell are remembered before the bad file is opened, to show that the
        // failed loading did not replace the table.
        const int lines = d.Main_RPT->Model().LineCount();
        const std::string first = d.Main_RPT->Model().Line(0)->Cell(0)->CellText();
        Modal.ExpectFileDialog(junk.string());
        Modal.ExpectMessage("");
        d.OpenFile();
        EXPECT_EQ(d.Main_RPT->Model().LineCount(), lines);
        EXPECT_EQ(d.Main_RPT->Model().Line(0)->Cell(0)->CellText(), first);
        // An empty table size: the conversion fails, a message, no change.
        Modal.ExpectForm("TfrmNewTable", [](TForm& f) {
            auto& t = dynamic_cast<TfrmNewTable&>(f);
            // The dialog proposes 10 and 6 before one of the two entries is emptied.
            EXPECT_EQ(t.Edit1->GetText(), "10");
            EXPECT_EQ(t.Edit2->GetText(), "6");
            t.Edit1->Text = "";
            Click(t.BtnOk);
        });
        Modal.ExpectMessage("");
        d.NewTable();
        EXPECT_EQ(d.Main_RPT->Model().LineCount(), lines);
    });

    // A store that cannot be read: its message, an empty table that is not
    // stored, and the store file untouched by saving.
    const auto db = ModuleDataDir() / "PrintDB.mdb";
    // The database is replaced by 4096 bytes that are no database. A copy of its bytes is kept, so
    // that even an attempt to repair or recreate the file would be noticed.
    std::filesystem::remove(db);
    std::ofstream(db, std::ios::binary) << std::string(4096, 'x');
    const std::string before = FileBytes(db);
    // Collects message texts from here on, so the second part does not have to name each box that
    // may come up.
    PrintTest::MessageLog log;
    Modal.ExpectForm("TdesignForm", [&](TForm& f) {
        auto& d = dynamic_cast<TdesignForm&>(f);
        // A table of five lines with five cells in the first is shown when no style can be read.
        EXPECT_EQ(d.Main_RPT->Model().LineCount(), 5);
        EXPECT_EQ(d.Main_RPT->Model().Line(0)->CellCount(), 5);
        // Saving over the basic style is allowed first. What stops the save is then the unreadable
        // store and not the rule that protects style 0.
        Config("CANSAVETO1=YES");
        d.Save();
        d.ModalResult = mrCancel;
    });
    EXPECT_EQ(RunDesigner(&h, &b, "进货单", 1), -1001);
    EXPECT_FALSE(log.Texts.empty());
    EXPECT_TRUE(FileBytes(db) == before);
}

TEST_F(DesignerTest, PreviewNeedsNoReadyPrinterAndShowsTheSavedStyle)
{
    Design("进货单", [&](TdesignForm& d) { d.Preview(); });
    EXPECT_EQ(previews, 1);
    ASSERT_FALSE(previewTexts.empty());
    // The body rows are filled into the page: 商品2 comes from the data packet and is not in the
    // template.
    EXPECT_NE(previewTexts[0].find("商品2"), std::string::npos);
    // Printing needs a ready printer.
    Design("进货单", [&](TdesignForm& d) {
        Modal.ExpectMessage("当前打印机没有准备好");
        d.Print();
    });
}

TEST_F(DesignerTest, ADescriptionBecomesTheBasicStyle)
{
    // Null and a description without lines give different codes, -1 and -2; a usable description
    // gives 0 and is stored as style 0 of the report it names.
    EXPECT_EQ(DesignFromDescription(nullptr), -1);
    TReportDescription empty{"空.KTX", 20, 20, 20, 20, 0, 0, nullptr};
    EXPECT_EQ(DesignFromDescription(&empty), -2);
    Tcell cells[] = {{"标题", 65536, 12, 0, 1, 0, 1, 0, 1, 0, 1, 0, -1, 1, 1}};
    TLineDescription line{24, 1, cells};
    TReportDescription d{"说明.KTX", 20, 20, 20, 20, 0, 1, &line};
    EXPECT_EQ(DesignFromDescription(&d), 0);
    TRptModeFile store;
    int style = 0;
    TMemoryStream s;
    ASSERT_TRUE(store.ReadRPTMode(style, "说明.KTX", s, nullptr));
    TReportModel m;
    s.SetPosition(0);
    ASSERT_TRUE(m.LoadFromStream(s));
    ASSERT_EQ(m.LineCount(), 1);
    EXPECT_EQ(m.Line(0)->Cell(0)->CellWidth(), 588);
    EXPECT_TRUE(m.Wrap);
    std::vector<std::string> list;
    store.GetBriefList("说明.KTX", list);
}

// The status bar showed a landscape page 210 mm wide and 297 high: the page
// keeps its width and height as it lies, and they were swapped once more.
TEST_F(DesignerTest, TheStatusBarShowsThePageAsItLies)
{
    // One cell on one line is enough, since the test is about the page and not the table.
    Tcell cells[] = {{"标题", 65536, 12, 0, 1, 0, 1, 0, 1, 0, 1, 0, -1, 1, 1}};
    TLineDescription line{24, 1, cells};
    for (int landscape : {0, 1}) {
        const std::string name = landscape ? "横向.KTX" : "纵向.KTX";
        // Holds a bare pointer into `name`, which lives until the end of this pass of the loop.
        // The sixth value is the orientation.
        TReportDescription desc{name.c_str(), 20, 20, 20, 20, landscape, 1, &line};
        ASSERT_EQ(DesignFromDescription(&desc), 0);
        Design(name, [&](TdesignForm& d) {
            EXPECT_EQ(d.StatusBar->Panels->Items(1)->GetText(),
                      landscape ? " 宽:【297毫米】高:【210毫米】" : " 宽:【210毫米】高:【297毫米】");
            EXPECT_EQ(d.StatusBar->Panels->Items(2)->GetText(), landscape ? "【横向】" : "【纵向】");
            // The page drawn is as wide as the bar says.
            const TReportModel& m = d.Main_RPT->Model();
            // Checks the model beside the text: the landscape page has to be the wider one there
            // too, so the bar cannot be right by swapping figures for display alone.
            EXPECT_EQ(m.PageWidth() > m.Pageheight(), landscape == 1);
        });
    }
}

// ---- dialogs ----------------------------------------------------------------------------

TEST_F(DesignerTest, ReportPropertiesChecks)
{
    // Collects the texts of message boxes. The forms below are not shown; their checks are called
    // directly and judged by what lands here.
    PrintTest::MessageLog log;
    // One setting of the properties form with the message it must lead to. `set` gets a freshly
    // loaded form, so no case depends on the one before.
    struct Case {
        const char* what;
        std::function<void(TMarginForm&)> set;
        const char* message;   // nullptr: accepted
    };
    const std::string bad = "你的设置有错，请修改！";
    std::vector<Case> cases = {
        {"split field empty", [](TMarginForm& f) { f.cbfendan->Checked = true; }, "分单字段名称不能为空"},
        {"left 0",
         [](TMarginForm& f) {
             f.cbfendan->Checked = true;
             f.Editfenfield->Text = "#商品名称";
             // Mode 1 compares characters from the left and needs their number in Editl. Mode 2
             // takes them from the right with Editr, and mode 3 a range that needs both.
             f.RG_FendanMode->ItemIndex = 1;
             // Empties both position edits, so a case has to enter its positions after this call.
             // The cases for the right side and the range rely on the emptied Editr.
             f.ArrangeMode();
             f.Editl->Text = "0";
         },
         "左边几位不能为0!"},
        {"right empty",
         [](TMarginForm& f) {
             f.cbfendan->Checked = true;
             f.Editfenfield->Text = "#商品名称";
             f.RG_FendanMode->ItemIndex = 2;
             f.ArrangeMode();
         },
         "右边几位不能为0!"},
        {"range",
         [](TMarginForm& f) {
             f.cbfendan->Checked = true;
             f.Editfenfield->Text = "#商品名称";
             f.RG_FendanMode->ItemIndex = 3;
             f.ArrangeMode();
             f.Editl->Text = "1";
         },
         "从左边第几位和到第几位必须都大于0!"},
        {"totals only, 2 tables",
         [](TMarginForm& f) {
             // Totals-only printing is ticked without a split field here; the number of tables
             // alone is enough for the refusal.
             f.chbSplitCount->Checked = true;
             f.TableCountEdit->Value = 2;
         },
         "你选择了【分单后只打印汇总数据】，每页表数必须为1。你的设置有错，请修改！"},
        {"continuous and totals only",
         [](TMarginForm& f) {
             f.Checkonepaper->Checked = true;
             f.chbSplitCount->Checked = true;
         },
         "【连续打印】和【分单后只打印汇总数据】不能同时使用。你的设置有错，请修改！"},
        {"split+continuous, 2 tables",
         [](TMarginForm& f) {
             f.chbSplitOnePager->Checked = true;
             f.TableCountEdit->Value = 2;
         },
         "你选择了【分单＋连续打印】，每页表数必须为1。你的设置有错，请修改！"},
        {"split, 2 tables",
         [](TMarginForm& f) {
             f.cbfendan->Checked = true;
             f.Editfenfield->Text = "#商品名称";
             f.TableCountEdit->Value = 2;
         },
         "你选择了【分单打印】，每页表数必须为1。你的设置有错，请修改！"},
        {"split and continuous",
         [](TMarginForm& f) {
             f.cbfendan->Checked = true;
             f.Editfenfield->Text = "#商品名称";
             f.Checkonepaper->Checked = true;
         },
         "你选择了【分单打印】，则不能再选择【连续打印】。你的设置有错，请修改！"},
        {"group and split",
         [](TMarginForm& f) {
             f.cbfendan->Checked = true;
             f.Editfenfield->Text = "#商品名称";
             f.cbGroupPrint->Checked = true;
             // The group gets a field so that the check meets the clash between grouping and
             // splitting, not the missing group field of the next case.
             f.lstGroupPrint->Items->Add("#商品名称");
         },
         "你已经选择了【分组打印】和【分单打印】，你必须取消一个才能继续。"},
        {"group without field", [](TMarginForm& f) { f.cbGroupPrint->Checked = true; },
         "你已经选择了【分组打印】，你必须设定一个分组条件才能继续。"},
        {"plain", [](TMarginForm&) {}, nullptr},
        {"split by whole field",
         [](TMarginForm& f) {
             f.cbfendan->Checked = true;
             f.Editfenfield->Text = "#商品名称";
             f.RG_FendanMode->ItemIndex = 0;
             f.ArrangeMode();
         },
         nullptr},
    };
    for (const auto& k : cases) {
        TMarginForm f(nullptr);
        TReportModel m;
        // A valid starting point: one table per page and matching by the whole field. A message
        // then comes from what the case changes and not from the loaded values.
        m.TablesPerPage = 1;
        m.FenMode = 1;
        f.Load(m);
        k.set(f);
        log.Texts.clear();
        const bool ok = f.CheckInput();
        EXPECT_EQ(ok, k.message == nullptr) << k.what;
        if (k.message) {
            ASSERT_FALSE(log.Texts.empty()) << k.what;
            // The first text is the one compared, as the operator sees that one first. The box for
            // an accepted setting must not come at all.
            EXPECT_EQ(log.Texts.front(), k.message) << k.what;
        } else {
            EXPECT_TRUE(log.Texts.empty()) << k.what;
        }
    }
    (void)bad;

    // Clamps and the group list: at most three fields, emptied by turning
    // group printing off and on, stored ";"-joined with the group bit.
    TMarginForm f(nullptr);
    TReportModel m;
    f.Load(m);
    // Entries beyond the limits are cut when stored and not refused: this one to 9999 lines, and
    // the 60 tables to 50.
    f.LineCountEdit->Value = 2147483647;
    f.TableCountEdit->Value = 60;
    f.cbGroupPrint->Checked = true;
    for (const char* g : {"#a", "#b", "#c"}) f.lstGroupPrint->Items->Add(g);
    log.Texts.clear();
    // With three fields in the list the request ends at the message, before a picker opens; no
    // picker is expected here.
    f.AddGroupField();
    ASSERT_EQ(log.Texts.size(), 1u);
    EXPECT_EQ(log.Texts[0], "分组条件不能大于3个。");
    f.Store(m);
    EXPECT_EQ(m.MaxDataLines, 9999);
    EXPECT_EQ(m.TablesPerPage, 50);
    // FenField serves both uses: the joined group fields here and the single split field further
    // down. GroupPrint and FenDan tell which of them is meant, so both are checked with it.
    EXPECT_EQ(m.FenField, "#a;#b;#c");
    EXPECT_TRUE(m.GroupPrint());
    EXPECT_EQ(m.FenDan, 0);
    TMarginForm again(nullptr);
    again.Load(m);
    EXPECT_EQ(again.lstGroupPrint->Items->Count(), 3);
    // Turning the box off and on again starts a new list; the three fields read back from the
    // model are gone.
    again.cbGroupPrint->Checked = false;
    again.cbGroupPrint->Checked = true;
    EXPECT_EQ(again.lstGroupPrint->Items->Count(), 0);
    // Switching the match mode empties both position edits.
    again.Editl->Text = "3";
    again.Editr->Text = "4";
    again.RG_FendanMode->ItemIndex = 3;
    // After a change of the match mode the old positions would count from another side, so they do
    // not stay in the edits.
    again.ArrangeMode();
    EXPECT_EQ(again.Editl->GetText(), "");
    EXPECT_EQ(again.Editr->GetText(), "");
    // Split settings round trip.
    TReportModel split;
    TMarginForm s(nullptr);
    s.Load(split);
    s.cbfendan->Checked = true;
    s.Editfenfield->Text = "#商品名称";
    s.RG_FendanMode->ItemIndex = 1;
    s.ArrangeMode();
    s.Editl->Text = "2";
    s.chbSplitCount->Checked = true;
    s.Store(split);
    EXPECT_EQ(split.FenDan, 1);
    EXPECT_EQ(split.FenField, "#商品名称");
    // The model counts the modes from 1 and the radio group from 0, so choice 1 is stored as 2.
    EXPECT_EQ(split.FenMode, 2);
    EXPECT_EQ(split.FenBegin, 2);
    EXPECT_TRUE(split.SplitTotalsOnly());
}

TEST_F(DesignerTest, FieldPickerComposesPrefixAndName)
{
    // The first list feeds the header source and the second the body source. Item 1 of the body is
    // therefore 数量 in most of the cases below.
    PickerFields() = {{"公司名称", "单据编号"}, {"商品名称", "数量"}};
    // Kinds 0 to 7 give the prefixes #, !, !!, ^, ~, *, ** and |. A number of decimals from 0 to 8
    // turns "!!数量" into "\!数量2": a backslash, one sign, the name, the digit; choice 9 leaves it
    // out. The name-only box drops one sign, so "#" vanishes and "**" becomes "*". Without a
    // chosen field the prefix alone comes back.
    struct Case {
        int source;   // 1 header, 2 body, 3 system
        int kind, digit, item;
        bool only;
        std::string want;
    } cases[] = {
        {2, 0, -1, 1, false, "#数量"},     {2, 1, -1, 1, false, "!数量"},   {2, 2, -1, 1, false, "!!数量"},
        {2, 2, 2, 1, false, "\\!数量2"},   {2, 2, 9, 1, false, "!!数量"},   {2, 3, -1, 1, false, "^数量"},
        {2, 4, 0, 1, false, "\\~数量0"},   {2, 5, -1, 1, false, "*数量"},   {2, 6, -1, 1, false, "**数量"},
        {2, 6, 8, 1, false, "\\*数量8"},   {2, 7, -1, 1, false, "|数量"},   {2, 0, -1, 1, true, "数量"},
        {2, 6, -1, 1, true, "*数量"},      {1, 0, -1, 0, false, "@公司名称"}, {3, 0, -1, 4, false, "`总页码"},
        {2, 0, -1, -1, false, "#"},        {2, 1, -1, -1, false, "!"},
    };
    for (const auto& k : cases) {
        Modal.ExpectForm("Tselectfield", [&](TForm& f) {
            auto& p = dynamic_cast<Tselectfield&>(f);
            EXPECT_TRUE(p.RadioButton2->Checked);
            (k.source == 1 ? p.RadioButton1 : k.source == 3 ? p.RadioButton3 : p.RadioButton2)->Checked = true;
            // Has to run after the source is chosen and before an item is picked, because the
            // item's index counts in the list of that source.
            p.ShowList();
            p.rbFieldName->ItemIndex = k.kind;
            p.KindChanged();
            // Set after KindChanged, so the choice of the digit is made with the kind already in
            // place. A case with -1 leaves this list alone.
            if (k.digit >= 0) p.ListBox_money->ItemIndex = k.digit;
            p.systemList->ItemIndex = k.item;
            p.chb_OnlyFiledName->Checked = k.only;
            Click(p.BtOK);
        });
        EXPECT_EQ(ShowFieldPicker(1), k.want) << k.source << "/" << k.kind << "/" << k.digit;
    }
    // Mode 2 gives "#" and a body field; Cancel gives nothing; a double
    // click is OK.
    Modal.ExpectForm("Tselectfield", [](TForm& f) {
        auto& p = dynamic_cast<Tselectfield&>(f);
        // In mode 2 the header source cannot be chosen, so the result is a body field.
        EXPECT_FALSE(p.RadioButton1->Enabled);
        p.systemList->ItemIndex = 0;
        // Calls the list's double-click handler directly; it has to close the form like OK, as no
        // button is clicked here.
        karst::ui::Fire(p.systemList->OnDblClick, p.systemList);
    });
    EXPECT_EQ(ShowFieldPicker(2), "#商品名称");
    Modal.AnswerForm("Tselectfield", mrCancel);
    EXPECT_EQ(ShowFieldPicker(2), "");
}

TEST_F(DesignerTest, UserFieldsAreCheckedAndOnlyOkKeepsThem)
{
    struct Case {
        std::string expression;
        bool valid;
    } exprs[] = {{"数量 * 单价", true}, {"1+", false}, {"(数量 + 1) / 2", true}, {"数量 *", false}, {"(数量 > 1) And (单价 < 3)", true}};
    // Checks the syntax of an expression before the dialog relies on it: an operator without a
    // right side is refused, while brackets, comparisons and And are accepted.
    for (const auto& e : exprs) EXPECT_EQ(UserExpressionValid(e.expression), e.valid) << e.expression;

    // The dialog works on its own list, d.Fields. The first run empties that list and cancels,
    // after which this vector must still hold 金额.
    std::vector<TExpressInfo> fields = {{"金额", "数量 * 单价", 6}};
    Modal.ExpectForm("Tfrm_define", [&](TForm& f) {
        auto& d = dynamic_cast<Tfrm_define&>(f);
        EXPECT_EQ(d.lsb_FieldlLst->Items->Count(), 1);
        // Entries that Add has to refuse, each with the box it must show. The blank name and blank
        // expression count as empty, as the check looks at the text without its outer blanks.
        struct Step {
            std::string name, expr;
            bool add;
            const char* message;
        } steps[] = {
            {"   ", "数量", true, "字段名称不能为空！请输入"},
            {"折扣", "  ", true, "表达式内容不能为空！请输入"},
            {"折扣", "1+", true, "表达式内容不合法！请检查你的输入"},
            {"金额", "数量", true, "相同名称的字段名已存在！"},
            // Stored without its blanks, the name would be a second 金额.
            {" 金额", "数量", true, "相同名称的字段名已存在！"},
            {"金额  ", "数量", true, "相同名称的字段名已存在！"},
        };
        for (const auto& s : steps) {
            d.edt_fieldname->Text = s.name;
            d.Mm_express->Text = s.expr;
            Modal.ExpectMessage(s.message);
            if (s.add) d.Add();
        }
        // None of the refused entries got into the list.
        EXPECT_EQ(d.Fields.size(), 1u);
        d.edt_fieldname->Text = " 折扣 ";
        d.Mm_express->Text = "";
        d.InsertOperator("(");
        d.Mm_express->Text = d.Mm_express->GetText() + "数量";
        // Setting the text does not leave the caret where the next operator belongs, and
        // InsertOperator works at the caret, so it is moved to the end first.
        d.Mm_express->moveCursor(QTextCursor::End);
        d.InsertOperator("*");
        d.Mm_express->Text = d.Mm_express->GetText() + "单价 )";
        d.cmb_FieldType->ItemIndex = 1;
        d.Add();
        ASSERT_EQ(d.Fields.size(), 2u);
        EXPECT_EQ(d.Fields[1].FieldName, "折扣");
        // The type list counts from 0 but stores codes: choice 1 becomes 3, and choice 2 becomes 6
        // as seen at the end of this test.
        EXPECT_EQ(d.Fields[1].FieldType, 3);
        // Changing an entry to a name that exists is not refused.
        d.lsb_FieldlLst->ItemIndex = 1;
        // Brings the selected entry back into the edits; the stored code 3 must lead back to
        // choice 1.
        d.PickEntry();
        EXPECT_EQ(d.cmb_FieldType->ItemIndex, 1);
        d.edt_fieldname->Text = "金额";
        d.Modify();
        EXPECT_EQ(d.Fields[1].FieldName, "金额");
        Modal.ExpectMessage("该操作将删除所有的自定义字段，你确定吗？", IDOK);
        d.DeleteAll();
        EXPECT_TRUE(d.Fields.empty());
        Click(d.BtnCancel);
    });
    // False after Cancel, and the caller's vector is as it was, although the dialog's own list had
    // been changed and emptied.
    EXPECT_FALSE(ShowUserFieldsDialog(fields));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].FieldName, "金额");
    Modal.ExpectForm("Tfrm_define", [&](TForm& f) {
        auto& d = dynamic_cast<Tfrm_define&>(f);
        d.edt_fieldname->Text = "税额";
        d.Mm_express->Text = "数量 * 0.13";
        d.cmb_FieldType->ItemIndex = 2;
        d.Add();
        Click(d.BtnOk);
    });
    // The same dialog closed with OK: now the new field follows 金额 in the caller's vector.
    EXPECT_TRUE(ShowUserFieldsDialog(fields));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].FieldType, 6);
}

// An expression is built from the buttons: picked fields and operators
// follow one another. The caret stayed at the start after a picked field,
// so 数量, "*", 单价 gave " * 数量单价", refused as not valid.
TEST_F(DesignerTest, PickedFieldsAndOperatorButtonsBuildTheExpressionInOrder)
{
    PickerFields() = {{"公司名称"}, {"商品名称", "数量", "单价"}};
    // Only announces the picker and the item to take; the picker opens at the following click on
    // btnField. Each field therefore needs a pick before its click.
    auto pick = [&](int item) {
        Modal.ExpectForm("Tselectfield", [item](TForm& f) {
            auto& p = dynamic_cast<Tselectfield&>(f);
            p.systemList->ItemIndex = item;
            Click(p.BtOK);
        });
    };
    // Finds an operator button by its caption. An unknown caption is recorded as a failure and the
    // first button returned, so the caller still gets a valid pointer to click.
    auto button = [](Tfrm_define& d, const std::string& caption) {
        for (TButton* b : d.OperatorButtons)
            if (b->Caption == caption) return b;
        ADD_FAILURE() << caption;
        return d.OperatorButtons.front();
    };
    std::vector<TExpressInfo> fields;
    Modal.ExpectForm("Tfrm_define", [&](TForm& f) {
        auto& d = dynamic_cast<Tfrm_define&>(f);
        d.edt_fieldname->Text = "金额";
        d.cmb_FieldType->ItemIndex = 2;
        Click(button(d, "("));
        pick(1);
        Click(d.btnField);
        Click(button(d, "*"));
        pick(2);
        Click(d.btnField);
        Click(button(d, ")"));
        Click(button(d, ">"));
        pick(1);
        Click(d.btnField);
        // Operators bring a blank on each side and fields bring none. ")" followed by ">"
        // therefore leaves two blanks between them, one from each button.
        EXPECT_EQ(d.Mm_express->GetText(), " ( 数量 * 单价 )  > 数量");
        d.Add();
        Click(d.BtnOk);
    });
    EXPECT_TRUE(ShowUserFieldsDialog(fields));
    Modal.Verify();
    ASSERT_EQ(fields.size(), 1u);
    // The expression is stored exactly as built, with its leading blank; the trimming of the field
    // name does not apply to it.
    EXPECT_EQ(fields[0].Expression, " ( 数量 * 单价 )  > 数量");
}

// Two selected cells are given different settings to see which cell the dialog reads from and
// which it writes to. The cell selected last is the focused one.
TEST_F(DesignerTest, CellPropertiesGoWhereTheyBelong)
{
    TReportControl c;
    TReportModel& m = c.Model();
    TReportLine* l = m.AddLine();
    l->CreateCells(m.LeftMarginPx, 2, 200);
    m.UpdateLayout();
    TReportCell* first = l->Cell(0);
    TReportCell* focused = l->Cell(1);
    // Two separate bits of the diagonals. Unticking the first box later takes 0x001 away and must
    // leave 0x100 standing.
    first->Diagonals = 0x101;
    focused->Diagonals = 0x101;
    // One code carries several kinds of format: 0 and above are decimals, -4 is the date, -2 and
    // -3 are the two choices of Rgb_Big, and -1 stands for none. The dialog has to show a code in
    // the one control it belongs to, with decimals at -1 for the negative codes.
    struct Case {
        int code;
        int wantBig;
        bool wantDate;
        int wantDecimal;
    } cases[] = {{3, 0, false, 3}, {-4, 0, true, -1}, {-2, 1, false, -1}, {-3, 2, false, -1}, {-1, 0, false, -1}};
    for (const auto& k : cases) {
        // The focused cell gets the code under test and the first one a different value. What the
        // dialog shows then proves the first half of the rule, and what `first` holds after OK the
        // second half.
        focused->DisplayFormat = k.code;
        first->DisplayFormat = 7;
        c.ClearSelection();
        c.SelectCell(first);
        c.SelectCell(focused);
        Modal.ExpectForm("TPropertyForm", [&](TForm& f) {
            auto& p = dynamic_cast<TPropertyForm&>(f);
            EXPECT_EQ(p.Rgb_Big->ItemIndex, k.wantBig) << k.code;
            EXPECT_EQ(p.chb_chinaData->Checked, k.wantDate) << k.code;
            EXPECT_EQ(p.decimal->GetValue(), k.wantDecimal) << k.code;
            Click(p.BtnOk);
        });
        EXPECT_TRUE(ShowCellProperties(c));
        EXPECT_EQ(first->DisplayFormat, k.code) << "the first selected cell takes the format";
    }
    // Borders, diagonals and alignment to all; picture, formula and the
    // prefix to the focused cell; a bad formula keeps the dialog open.
    Modal.ExpectForm("TPropertyForm", [&](TForm& f) {
        auto& p = dynamic_cast<TPropertyForm&>(f);
        p.Left.Shown->Checked = false;
        p.Diag[0]->Checked = false;
        p.HorzAlign->ItemIndex = 2;
        p.bmppath->Text = "logo.png";
        p.Edit_moneyFlag->Text = " $ ";
        p.Edt_Express->Text = "*";
        // Both boxes are announced before the first OK. The bad formula keeps the form open,
        // whereas the missing picture is a warning: its name is stored all the same, as checked
        // below.
        Modal.ExpectMessage("表达式内容不合法！请检查你的输入");
        Modal.ExpectMessage("找不到文件");
        Click(p.BtnOk);
        EXPECT_TRUE(p.Visible);
        p.Edt_Express->Text = "*32/56";
        Click(p.BtnOk);
    });
    EXPECT_TRUE(ShowCellProperties(c));
    for (TReportCell* x : {first, focused}) {
        EXPECT_FALSE(x->LeftLine());
        EXPECT_EQ(x->Diagonals, 0x100);
        EXPECT_EQ(x->HorzAlign, 2);
    }
    // Picture, formula and money sign went to the focused cell, the last without the blanks typed
    // around it. The first cell keeps its empty picture and formula.
    EXPECT_EQ(focused->PictureFile, "logo.png");
    EXPECT_EQ(focused->CellExpression, "*32/56");
    EXPECT_EQ(focused->MoneyFlag, "$");
    EXPECT_EQ(first->PictureFile, "");
    EXPECT_EQ(first->CellExpression, "");
    for (const auto& [formula, ok] : std::vector<std::pair<std::string, bool>>{{"", true}, {"*2", true}, {"/4+1", true}, {"*", false}, {"+(", false}})
        EXPECT_EQ(CellFormulaValid(formula), ok) << formula;
}

// A cell's formula goes on from the cell's figure, and a user field's
// expression is one expression: the evaluator reads "12" + "2" as 122, a
// text of two expressions as its last one and nothing after a closing
// bracket, so a slip typed into either printed a figure of its own on every
// line (a formula "(1+0.13)" printed 1.13 for each amount) while the
// dialogs took it; a formula dividing by 0 left every figure as it was.
TEST_F(DesignerTest, AFormulaThatDoesNotGoOnFromTheFigureIsRefused)
{
    // The engine itself is asked what it would print, so each refused formula stands beside the
    // figure it would have led to.
    TReportRun run;
    // Worked on the figure 12: "2" is joined to it and gives 122, "*2)*100" ends at the bracket
    // with 24, and "*1.13(2)" is left with its last expression, 2. Dividing by 0, written out or
    // as 2-2, leaves the 12 as it is.
    const std::pair<const char*, const char*> slips[] = {{"2", "122"},       {"(1+0.13)", "1.13"}, {"*2)*100", "24"},
                                                         {"*1.13(2)", "2"}, {"/0", "12"},         {"/(2-2)", "12"}};
    for (const auto& [formula, printed] : slips) {
        // What the engine makes of the slip on the figure 12.
        TReportCell cell;
        cell.CellExpression = formula;
        EXPECT_EQ(run.FormatCellValue(cell, "12"), printed) << formula;
        EXPECT_FALSE(CellFormulaValid(formula)) << formula;
    }
    // A valid formula begins with an operator, with or without blanks before it. "-0.5*2" goes on
    // from 12 as 12 - 1 and gives 11.
    for (const char* ok : {"*1.13", " * (1+0.13)", "-0.5*2", "/100", "*-1", "+(2*3)"}) EXPECT_TRUE(CellFormulaValid(ok)) << ok;
    for (const char* bad : {"数量 ( 单价 )", "数量 * 单价 ) * 2", "1 2"}) EXPECT_FALSE(UserExpressionValid(bad)) << bad;
    // Brackets that belong to a function call or open the expression are still accepted; the
    // refusals above are about a bracket or number that follows a finished expression.
    for (const char* ok : {"IF(数量 > 0, 金额 / 数量, 0)", "(数量 + 1) * 单价"}) EXPECT_TRUE(UserExpressionValid(ok)) << ok;

    // The dialog keeps the cell's formula until it goes on from the figure.
    TReportControl c;
    TReportLine* l = c.Model().AddLine();
    l->CreateCells(c.Model().LeftMarginPx, 1, 200);
    c.Model().UpdateLayout();
    TReportCell* target = l->Cell(0);
    // A valid formula to begin with, so the end of the test can tell a kept formula from one that
    // was emptied or replaced.
    target->CellExpression = "*2";
    c.SelectCell(target);
    Modal.ExpectForm("TPropertyForm", [&](TForm& f) {
        auto& p = dynamic_cast<TPropertyForm&>(f);
        p.Edt_Express->Text = "(1+0.13)";
        Modal.ExpectMessage("表达式内容不合法！请检查你的输入");
        Click(p.BtnOk);
        // OK did not close the form, so the operator can still correct the formula or cancel, as
        // is done here.
        EXPECT_TRUE(p.Visible);
        Click(p.BtnCancel);
    });
    EXPECT_FALSE(ShowCellProperties(c));
    Modal.Verify();
    EXPECT_EQ(target->CellExpression, "*2");
}

// The decimals of a cell shown with thousands separators come back as set:
// presetting the accounting box ran its click, which put the decimals to -1,
// so OK without a change lost them (30,500.00 printed as 30,500).
TEST_F(DesignerTest, DecimalsOfAnAccountingCellSurviveTheCellProperties)
{
    TReportControl c;
    TReportLine* l = c.Model().AddLine();
    l->CreateCells(c.Model().LeftMarginPx, 1, 200);
    c.Model().UpdateLayout();
    TReportCell* cell = l->Cell(0);
    struct Case {
        int code;
        bool accounting;
        int shownDecimal;
    };
    // Each pair must come through opening and OK unchanged. Code -2 with the accounting box shows
    // -1 decimals, because a negative code is no number of decimals, and it must still be -2
    // afterwards.
    const Case cases[] = {{2, true, 2}, {0, true, 0}, {8, true, 8}, {-2, true, -1}, {3, false, 3}, {-1, true, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        cell->DisplayFormat = k.code;
        cell->AccountFormat = k.accounting;
        c.ClearSelection();
        c.SelectCell(cell);
        Modal.ExpectForm("TPropertyForm", [&](TForm& f) {
            auto& p = dynamic_cast<TPropertyForm&>(f);
            // Read before anything is touched, so this checks what presetting the form leaves in
            // the box; the checks after OK cover the storing.
            EXPECT_EQ(p.decimal->Value, k.shownDecimal);
            EXPECT_EQ(p.accounttotal->Checked, k.accounting);
            Click(p.BtnOk);
        });
        EXPECT_TRUE(ShowCellProperties(c));
        Modal.Verify();
        EXPECT_EQ(cell->DisplayFormat, k.code);
        EXPECT_EQ(cell->AccountFormat, k.accounting);
    }
}

// A cell draws its picture only from the library folder; a name that leads
// out of it (or to a folder) was taken without the warning when such a file
// happened to exist, and the picture then never showed on the page.
TEST_F(DesignerTest, APictureNameTheCellWillNotDrawIsWarnedAbout)
{
    // Lies beside the library folder and not in it. The file does exist, so a warning for it comes
    // from its place and not from its absence.
    const std::filesystem::path outside = ModuleDir().parent_path() / ("outside_" + std::to_string(::getpid()) + ".png");
    std::ofstream(outside) << "x";
    std::ofstream(ModuleDir() / "logo.png") << "x";
    std::filesystem::create_directories(ModuleDir() / "pictures");
    std::ofstream(ModuleDir() / "pictures" / "stamp.png") << "x";
    struct Case {
        std::string name;
        bool warned;
    };
    // A name is good when it leads to a file inside the library folder, subfolders included. A way
    // out by "..", a full path, a folder and a missing file are each warned about.
    const Case cases[] = {
        {"logo.png", false},
        {"pictures/stamp.png", false},
        {"../" + outside.filename().string(), true},
        {outside.string(), true},
        {"pictures", true},
        {"missing.png", true},
    };
    TReportControl c;
    TReportLine* l = c.Model().AddLine();
    l->CreateCells(c.Model().LeftMarginPx, 1, 200);
    c.Model().UpdateLayout();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.ClearSelection();
        c.SelectCell(l->Cell(0));
        Modal.ExpectForm("TPropertyForm", [&](TForm& f) {
            auto& p = dynamic_cast<TPropertyForm&>(f);
            p.bmppath->Text = k.name;
            // Announced for the warned cases alone; the Verify after the dialog checks that the
            // box really came.
            if (k.warned) Modal.ExpectMessage("找不到文件");
            Click(p.BtnOk);
        });
        EXPECT_TRUE(ShowCellProperties(c));
        Modal.Verify();
        EXPECT_EQ(l->Cell(0)->PictureFile, k.name);   // stored either way
    }
    // Deleted by name, since the file was written outside the library folder.
    std::filesystem::remove(outside);
}

TEST_F(DesignerTest, SmallDialogs)
{
    // Split count: Cancel is 1.
    Modal.AnswerForm("TVSplitForm", mrCancel);
    // Cancel gives 1, which means one part and so no split; a caller needs no separate sign for
    // it.
    EXPECT_EQ(ShowSplitDialog(1), 1);
    Modal.ExpectForm("TVSplitForm", [](TForm& f) {
        EXPECT_EQ(f.Caption, "纵向拆分单元单元格");
        dynamic_cast<TVSplitForm&>(f).VSplitCount->Value = 4;
        Click(dynamic_cast<TVSplitForm&>(f).BtnOk);
    });
    EXPECT_EQ(ShowSplitDialog(1), 4);
    // Row height preset 20, cancelled: 20 and false.
    int height = 20;
    // The row height is asked for with the form that also asks for the size of a new table, so the
    // caption is what tells the two uses apart.
    Modal.ExpectForm("TfrmNewTable", [](TForm& f) {
        EXPECT_EQ(f.Caption, "请输入行高");
        Click(dynamic_cast<TfrmNewTable&>(f).BtnCancel);
    });
    EXPECT_FALSE(ShowRowHeightDialog(height));
    EXPECT_EQ(height, 20);
    // Borders from the focused cell to all selected cells.
    TReportControl c;
    TReportLine* l = c.Model().AddLine();
    l->CreateCells(76, 2, 100);
    c.Model().UpdateLayout();
    c.SelectCell(l->Cell(0));
    c.SelectCell(l->Cell(1));
    Modal.ExpectForm("TBorderForm", [](TForm& f) {
        auto& b = dynamic_cast<TBorderForm&>(f);
        // Clears the borders first, so that the bottom line set next is the one side left. The top
        // line checked below must be off on both cells.
        Click(b.btnNone);
        b.Bottom.Shown->Checked = true;
        b.Bottom.Width->Value = 3;
        b.Bottom.Style->ItemIndex = 1;
        Click(b.BtnOk);
    });
    EXPECT_TRUE(ShowBorderDialog(c));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(l->Cell(i)->TopLine());
        EXPECT_EQ(l->Cell(i)->BottomLineWidth(), 3);
        EXPECT_EQ(l->Cell(i)->BottomLineStyle(), 1);
    }
    Modal.ExpectForm("TAlignForm", [](TForm& f) {
        auto& a = dynamic_cast<TAlignForm&>(f);
        a.RgHorz->ItemIndex = 1;
        a.RgVert->ItemIndex = 2;
        Click(a.BtnOk);
    });
    EXPECT_TRUE(ShowAlignDialog(c));
    EXPECT_EQ(l->Cell(0)->HorzAlign, 1);
    EXPECT_EQ(l->Cell(1)->VertAlign, 2);
    // Replaces the system's colour choice by an answer: true for chosen, with 0x0000FF, which is
    // red because a TColor keeps red in its lowest byte.
    ColorChooser() = [](TColor& col) {
        col = 0x0000FF;
        return true;
    };
    Modal.ExpectForm("TColorForm", [](TForm& f) {
        auto& k = dynamic_cast<TColorForm&>(f);
        Click(k.btnText);
        Click(k.BtnOk);
    });
    EXPECT_TRUE(ShowColorDialog(c));
    EXPECT_EQ(l->Cell(1)->TextColor, 0x0000FF);
    // The text button was the one clicked, so the background has to be as it was.
    EXPECT_EQ(l->Cell(1)->BackColor, clWhite);
    // The progress window starts at 20 and wraps.
    TfmProgressBar p(nullptr);
    EXPECT_EQ(p.ProgressBar1->GetPosition(), 20);
    // From 100 the next tick starts the bar again at 2. The dots grow by one with each tick,
    // independent of the bar.
    p.BarPosition = 100;
    p.Tick();
    EXPECT_EQ(p.BarPosition, 2);
    EXPECT_EQ(p.LbDots->GetCaption(), ".");
    p.Tick();
    EXPECT_EQ(p.LbDots->GetCaption(), "..");
}

TEST_F(DesignerTest, SaveStyleDialog)
{
    // Four further styles: six items, the last two 打印样式5 and 打印样式6.
    TReportModel m;
    TRptModeFile store;
    TMemoryStream s;
    m.SaveToStream(s, kTemplateVersion);
    // The basic style and four further ones are written straight to the store, so the dialog meets
    // a report that already has five.
    ASSERT_TRUE(store.WriteRPTMode(0, "采购单.KTX", "基本", s));
    for (int st = 1; st <= 4; ++st) ASSERT_TRUE(store.WriteRPTMode(st, "采购单.KTX", "样式" + std::to_string(st), s));
    std::string name = "采购单.KTX", memo;
    int index = 1;
    Modal.ExpectForm("TsaveForm", [this](TForm& f) {
        auto& d = dynamic_cast<TsaveForm&>(f);
        ASSERT_EQ(d.RadioGroup1->Items->Count(), 6);
        EXPECT_EQ(d.RadioGroup1->Items->Strings(0), "基本样式1");
        EXPECT_EQ(d.RadioGroup1->Items->Strings(5), "打印样式6");
        // Called with index 1, the dialog stands on item 2. ChooseItem then names that item's
        // style, 样式3, because the captions count from 1.
        EXPECT_EQ(d.RadioGroup1->ItemIndex, 2);
        d.ChooseItem();
        EXPECT_EQ(d.Lb_caption->GetCaption(), "样式3说明");
        d.Edt_type->Text = "  ";
        Modal.ExpectMessage("必须输入对应的样式文件说明文字！");
        // A description of blanks counts as missing: the form stays open, and the second OK goes
        // through with a real one.
        Click(d.Btnok);
        d.Edt_type->Text = "窄版";
        Click(d.Btnok);
    });
    ShowSaveStyleDialog(name, index, memo);
    // The name is rebuilt from the report's name and the style's number in two digits: item 2
    // gives 03.
    EXPECT_EQ(name, "采购单03.QXV");
    EXPECT_EQ(index, 2);
    EXPECT_EQ(memo, "窄版");
    Modal.AnswerForm("TsaveForm", mrCancel);
    ShowSaveStyleDialog(name, index, memo);
    // Cancel is told to the caller by an empty description, so the one from the call before must
    // not remain in `memo`.
    EXPECT_EQ(memo, "");
}

TEST_F(DesignerTest, FillerCharacter)
{
    Modal.ExpectForm("Tfrm_RegUnicode", [](TForm& f) {
        auto& d = dynamic_cast<Tfrm_RegUnicode&>(f);
        // Offered although nothing is stored yet. The read after Cancel is still empty, so the
        // offer alone writes nothing.
        EXPECT_EQ(d.edt_Code->GetText(), "⊕");
        d.edt_Code->Text = "★";
        Click(d.BtnCancel);
    });
    ShowFillerDialog();
    EXPECT_EQ(ReadRegUnicode(), "");
    // OK without a change stores the character that was offered.
    Modal.ExpectForm("Tfrm_RegUnicode", [](TForm& f) { Click(dynamic_cast<Tfrm_RegUnicode&>(f).BtnOk); });
    ShowFillerDialog();
    EXPECT_EQ(ReadRegUnicode(), "⊕");
    Modal.ExpectForm("Tfrm_RegUnicode", [](TForm& f) {
        auto& d = dynamic_cast<Tfrm_RegUnicode&>(f);
        EXPECT_EQ(d.edt_Code->GetText(), "⊕");
        d.edt_Code->Text = "◎";
        Click(d.BtnOk);
    });
    ShowFillerDialog();
    EXPECT_EQ(ReadRegUnicode(), "◎");
    // The capital digits print it beyond the amount.
    EXPECT_EQ(DigitOfCapitals("12.5", 5), "◎");
}

TEST_F(DesignerTest, RulerTicksAt96PixelsPerInch)
{
    TCRDesignerRuler r(nullptr);
    r.SetBounds(0, 0, 400, 16);
    r.Visible = true;
    r.SetUnits(2);
    // Works out the band and the lengths from the bounds and units, which Ticks and the checks of
    // BandRect use. It is called again after each change of units.
    r.Metrics();
    EXPECT_EQ(r.BandOffset, 1);
    EXPECT_EQ(r.MarkerLength, 13);
    auto ticks = r.Ticks();
    ASSERT_GE(ticks.size(), 11u);
    std::vector<int> pos;
    for (int i = 0; i < 6; ++i) pos.push_back(ticks[static_cast<std::size_t>(i)].Pos);
    // Ticks are 2 mm apart, and 2 mm are 2 / 25.4 x 96 = 7.56 pixels. Rounding from the start each
    // time gives 8, 15, 23, 30 and 38, so the error of one tick is not carried on to the next.
    EXPECT_EQ(pos, (std::vector<int>{0, 8, 15, 23, 30, 38}));
    // Tick lengths are checked as parts of the band and not in pixels: the whole band at a label,
    // a half at the middle, a quarter elsewhere.
    const int band = r.BandRect.Bottom - r.BandRect.Top;
    EXPECT_EQ(ticks[0].Label, "0");
    EXPECT_EQ(ticks[1].Length, band / 4);
    EXPECT_EQ(ticks[1].Label, "");
    EXPECT_EQ(ticks[5].Label, "10");
    EXPECT_EQ(ticks[5].Length, band);
    EXPECT_EQ(ticks[10].Label, "20");

    // The label and the half tick depend on the units: with units 1 there are 8 ticks to the inch,
    // so tick 8 reads "1" and tick 4 is the half inch. Units 3 have a label at every fifth tick
    // and so no middle one, for which tick 3 is checked to be short.
    struct Case {
        int units;
        int labelTick;
        std::string label;
        int halfTick;   // -1: none
    } cases[] = {{0, 10, "96", 5}, {0, 20, "192", 15}, {1, 8, "1", 4}, {1, 16, "2", 12}, {3, 5, "10k", -1}};
    for (const auto& k : cases) {
        r.SetUnits(k.units);
        r.Metrics();
        ticks = r.Ticks();
        ASSERT_GT(ticks.size(), static_cast<std::size_t>(k.labelTick)) << k.units;
        EXPECT_EQ(ticks[static_cast<std::size_t>(k.labelTick)].Label, k.label) << k.units;
        if (k.halfTick >= 0) EXPECT_EQ(ticks[static_cast<std::size_t>(k.halfTick)].Length, band / 2) << k.units;
        else EXPECT_EQ(ticks[3].Length, band / 4);
    }
    // The same units or orientation again does not repaint.
    const int repaints = r.Repaints;
    // Units 3 are left from the last case above and orientation 0 is the starting one, so neither
    // call changes anything.
    r.SetUnits(3);
    r.SetOrientation(0);
    EXPECT_EQ(r.Repaints, repaints);
    r.SetOrientation(1);
    EXPECT_EQ(r.Repaints, repaints + 1);
    // Marker clamps: left of the band, below a vertical ruler.
    r.SetOrientation(0);
    r.MoveMarker(-5);
    EXPECT_EQ(r.MarkerX, 0);
    r.MoveMarker(120);
    // Moving to the place where the marker already stands has to leave it there.
    r.MoveMarker(120);
    EXPECT_EQ(r.MarkerX, 120);
    TCRDesignerRuler v(nullptr);
    v.SetBounds(0, 0, 14, 100);
    v.Visible = true;
    v.SetOrientation(1);
    v.MoveMarker(150);
    // The ruler is 100 high, so 150 is held at its lower end, just as -5 was held at 0 on the
    // horizontal one.
    EXPECT_EQ(v.MarkerY, 100);
    v.Visible = false;
    // A hidden ruler ignores the move, and so does the disabled one below; both times the marker
    // keeps its 100.
    v.MoveMarker(20);
    EXPECT_EQ(v.MarkerY, 100);
    v.Visible = true;
    v.Enabled = false;
    v.MoveMarker(20);
    EXPECT_EQ(v.MarkerY, 100);
}

TEST_F(DesignerTest, HelpPagesOfTheDesignerAndTheExpressions)
{
    ShowHelp("Expressions");
    EXPECT_NE(karst::ui::HelpViewerSource().find("Expressions.htm"), std::string::npos);
    // Read from the help folder below the library folder, where the page has to exist once the
    // help was shown.
    const std::string page = FileBytes(ModuleDir() / "help" / "Expressions.htm");
    // The parts are looked for as they stand in HTML: "@" as &#64; and the comparison signs as
    // &gt; and &lt;.
    for (const char* part : {"&#64;字段", "!!字段", "凭证分号", "ROUND", "(数量 &gt; 1) And (单价 &lt; 3)"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    Modal.ExpectForm("Tfrm_define", [](TForm& f) {
        // F1 in the user field window has to do no harm to it: the window is still there for the
        // Cancel that follows.
        PressKey(&f, VK_F1);
        Click(dynamic_cast<Tfrm_define&>(f).BtnCancel);
    });
    std::vector<TExpressInfo> none;
    ShowUserFieldsDialog(none);
    Design("进货单", [&](TdesignForm& d) { d.Command("帮助(&H)")->Click(); });
    // The viewer now holds the designer's page in place of the expressions page opened before.
    EXPECT_NE(karst::ui::HelpViewerSource().find("Designer.htm"), std::string::npos);
}

TEST_F(DesignerTest, APictureOverAnotherOfTheSameNameIsCopiedOnlyWhenTheOperatorAgrees)
{
    const auto mine = home / "pics";
    std::filesystem::create_directories(mine);
    std::filesystem::create_directories(ModuleDir());
    std::ofstream(mine / "logo.png", std::ios::binary) << "new picture";
    std::ofstream(ModuleDir() / "logo.png", std::ios::binary) << "old picture";
    // The order of the cases counts. Cancel comes first and must leave the old picture, which the
    // second case then finds and replaces after OK. After Cancel the cell's picture name stays
    // empty too.
    struct Case {
        int answer;
        std::string wantFile, wantName;
    } cases[] = {{IDCANCEL, "old picture", ""}, {IDOK, "new picture", "logo.png"}};
    for (const auto& k : cases) {
        // The form is made but not shown; a click on its button runs the file choice and the
        // copying.
        TPropertyForm p(nullptr);
        p.bmppath->Text = "";
        Modal.ExpectFileDialog((mine / "logo.png").string());
        Modal.ExpectMessage("已存在", k.answer);
        Click(p.btnPicture);
        EXPECT_EQ(FileBytes(ModuleDir() / "logo.png"), k.wantFile);
        EXPECT_EQ(p.bmppath->GetText(), k.wantName);
    }
    // A file that is not there yet is copied without a question.
    std::ofstream(mine / "stamp.png", std::ios::binary) << "stamp";
    TPropertyForm p(nullptr);
    Modal.ExpectFileDialog((mine / "stamp.png").string());
    Click(p.btnPicture);
    // The picture is copied into the library folder and named without its path, since a cell draws
    // its pictures from that folder.
    EXPECT_EQ(FileBytes(ModuleDir() / "stamp.png"), "stamp");
    EXPECT_EQ(p.bmppath->GetText(), "stamp.png");
}

TEST_F(DesignerTest, OldTemplatesAreImportedOnceWhenTheDesignerOpens)
{
    Config("CANSAVETO1=");
    // The folder of old templates has the same name as this resource text, so the test asks for
    // the text instead of repeating it.
    const std::string key = PrintResourceText(rsUpdateQxv);
    const auto folder = ModuleDataDir() / key;
    std::filesystem::create_directories(folder);
    TReportModel old;
    TReportLine* l = old.AddLine();
    l->CreateCells(old.LeftMarginPx, 2, 200);
    l->Cell(0)->SetCellText("旧样式");
    old.UpdateLayout();
    ASSERT_TRUE(old.SaveToFile(folder / "旧单.QXV"));
    // Nothing has to be done in the form: opening the designer, on a different report at that, is
    // what imports the old templates.
    Design("进货单", [](TdesignForm&) {});
    TRptModeFile store;
    int style = 0;
    TMemoryStream s;
    // The old file 旧单.QXV is found in the store as the basic style of 旧单.KTX.
    ASSERT_TRUE(store.ReadRPTMode(style, "旧单.KTX", s, nullptr));
    TReportModel back;
    s.SetPosition(0);
    ASSERT_TRUE(back.LoadFromStream(s));
    EXPECT_EQ(back.Line(0)->Cell(0)->CellText(), "旧样式");
    // Done once: a changed file is not imported again.
    l->Cell(0)->SetCellText("再次导入");
    // The same file with another text. Had it been read again, 再次导入 would be in the store after
    // the next opening.
    ASSERT_TRUE(old.SaveToFile(folder / "旧单.QXV"));
    Design("进货单", [](TdesignForm&) {});
    style = 0;
    TMemoryStream again;
    ASSERT_TRUE(store.ReadRPTMode(style, "旧单.KTX", again, nullptr));
    TReportModel second;
    again.SetPosition(0);
    ASSERT_TRUE(second.LoadFromStream(again));
    // The first text is still there, so changes made to an imported style later are not lost to
    // the old file either.
    EXPECT_EQ(second.Line(0)->Cell(0)->CellText(), "旧样式");
}

#include <dlfcn.h>

// Needs no fixture, since the calls are refused before a window or a store is used. It loads the
// built library as a host program does and checks that both functions are exported under their
// plain names.
TEST(DesignerExports, TheLibraryOffersTheDesignerAndTheDescriptionBuilder)
{
    // RTLD_NOW makes unresolved symbols fail here, where dlerror can name them. RTLD_LOCAL keeps
    // the library's symbols from serving later loads, as this program has the same functions
    // linked in.
    void* lib = ::dlopen(KARST_PRINT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using DesignFn = int (*)(void*, const TDataPacket*, const TDataPacket*, const char*, int);
    using StruFn = int (*)(const TReportDescription*);
    auto design = reinterpret_cast<DesignFn>(::dlsym(lib, "Run_DesignFrm"));
    auto stru = reinterpret_cast<StruFn>(::dlsym(lib, "DesignFrmStru"));
    ASSERT_NE(design, nullptr);
    ASSERT_NE(stru, nullptr);
    // Empty and null names give the same code, and the null packets beside them are not a problem,
    // as the name decides first.
    EXPECT_EQ(design(nullptr, nullptr, nullptr, "", 1), -2);
    EXPECT_EQ(design(nullptr, nullptr, nullptr, nullptr, 1), -2);
    EXPECT_EQ(stru(nullptr), -1);
    ::dlclose(lib);
}

TEST_F(DesignerTest, TheLeftToolPanelRunsTheCellAndPageCommands)
{
    // The buttons beside the grid do what their menu commands do, with the
    // same checks, and those of editing commands only in edit mode.
    int pageSetups = 0;
    // The page setup dialog is a callback shared by the whole process. It is kept here and put
    // back at the end, as the replacement counts into a local variable.
    auto previous = PrintDialogs().PageSetup;
    PrintDialogs().PageSetup = [&](TReportControl&) {
        ++pageSetups;
        // False stands for a cancelled dialog, so the command ends without changing the page.
        return false;
    };
    struct Case {
        const char* Button;
        const char* Message;   // expected box, or nullptr
        const char* Form;      // expected window, or nullptr
        int PageSetups;        // page setup dialogs shown after the click
        int Mode;
    };
    // With nothing selected the cell buttons must stop at the same message as their menu commands.
    // The page setup button appears twice: it opens the dialog in mode 1 and must not in mode 0.
    const Case cases[] = {
        {"btnCellProp", "请选择单元格!!!", nullptr, 0, 1},
        {"btnLineHeight", "请选择单元格!!!", nullptr, 0, 1},
        {"btnPicture", "请选择单元格!!!", nullptr, 0, 1},
        {"btnPageSetup", nullptr, nullptr, 1, 1},
        {"btnPageSetup", nullptr, nullptr, 0, 0},
        {"btnUserField", nullptr, "Tfrm_define", 0, 1},
        {"btnExit", "确定要退出打印管理器的编辑状态吗？", nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        pageSetups = 0;
        Design("进货单",
               [&](TdesignForm& d) {
                   auto* b = d.Find<TSpeedButton>(c.Button);
                   ASSERT_NE(b, nullptr) << c.Button;
                   EXPECT_EQ(b->Parent, d.Leftpanel) << c.Button;
                   EXPECT_FALSE(std::string(b->Hint).empty()) << c.Button;
                   // The missing selection is what the first three cases are about, so it is made
                   // certain before the click.
                   d.Main_RPT->ClearSelection();
                   if (c.Mode != 1) {
                       // viewing only: the panel's buttons cannot be used
                       EXPECT_FALSE(d.Leftpanel->Enabled) << c.Button;
                       return;
                   }
                   // Answered with Cancel, so the question of the exit button leaves the designer
                   // open and the callback can go on.
                   if (c.Message) Modal.ExpectMessage(c.Message, IDCANCEL);
                   if (c.Form) Modal.ExpectForm(c.Form, [](TForm& f) { f.ModalResult = mrCancel; });
                   Click(b);
                   EXPECT_EQ(pageSetups, c.PageSetups) << c.Button << " mode " << c.Mode;
               },
               c.Mode);
    }
    PrintDialogs().PageSetup = previous;
}

TEST_F(DesignerTest, PageSetupUserFieldsAndAReportWithoutName)
{
    // Lets the changes below be written to the basic style itself, which is then read back after
    // the designer has closed.
    Config("CANSAVETO1=YES");
    auto previous = PrintDialogs().PageSetup;
    // Changes the model as the real dialog would and reports OK. The designer has to take the rest
    // from there: status bar, question about the cells, and storing.
    PrintDialogs().PageSetup = [](TReportControl& c) {
        c.Model().LeftMarginMM = 30;
        c.Model().PaperName = "B5";
        return true;
    };
    Design("进货单", [&](TdesignForm& d) {
        EXPECT_EQ(d.fontbox->Items->Strings(0), "宋体");
        Modal.ExpectMessage("你是否需要根据打印纸张大小对报表单元格大小进行自动调整？", IDCANCEL);
        d.Command("报表页面设置(&U)")->Click();
        EXPECT_EQ(d.StatusBar->Panels->Items(0)->GetText(), "纸张名称：B5");
        EXPECT_NE(d.StatusBar->Panels->Items(3)->GetText().find("左边距：30毫米"), std::string::npos);
        // No save command was given, and yet the result is that of a saved style 0: accepting the
        // page setup stores the style.
        EXPECT_EQ(d.DesignResult, 0);
        // A user field goes into the template, the engine and the store.
        Modal.ExpectForm("Tfrm_define", [](TForm& f) {
            auto& u = dynamic_cast<Tfrm_define&>(f);
            u.edt_fieldname->Text = "金额";
            u.Mm_express->Text = "数量 * 单价";
            u.cmb_FieldType->ItemIndex = 2;
            u.Add();
            Click(u.BtnOk);
        });
        d.Command("添加公式")->Click();
        EXPECT_EQ(d.Main_RPT->Model().ExpressionCount(), 1);
        // The body packet has 3 columns, so a count other than 3 shows that the user field has
        // reached the engine.
        EXPECT_NE(d.Main_run->FieldsOf(true).size(), 3u);
    });
    PrintDialogs().PageSetup = previous;
    TReportModel m;
    ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(m, "进货单.KTX"));
    EXPECT_EQ(m.PaperName, "B5");
    ASSERT_EQ(m.ExpressionCount(), 1);
    EXPECT_EQ(m.Expressions[0].FieldName, "金额");

    // Without a report name: no preview, and saving writes a file only.
    const auto file = home / "无名.KTX";
    Design("进货单", [&](TdesignForm& d) {
        // Without a name there is no place in the store, so the preview is refused and the save
        // asks for a file.
        d.Main_RPT->Model().ReportName.clear();
        Modal.ExpectMessage("没有指定配置文件*.Qxv,不能预览，请进入自定义编辑进行预览！");
        d.Preview();
        Modal.ExpectFileDialog(file.string());
        d.Save();
        // Writing a template file is not a save of a style, so the result stays at -1001.
        EXPECT_EQ(d.DesignResult, -1001);
    });
    TReportModel back;
    EXPECT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(TRptModeFile().StyleCount("进货单.KTX"), 0);
}

// A new paper, orientation or margins give the style the rows that fit
// the new page; a page without room for one row is refused and the style
// keeps its page.
TEST_F(DesignerTest, PageSetupWorksOutTheRowsPerPageAgain)
{
    Config("CANSAVETO1=YES");
    auto previous = PrintDialogs().PageSetup;
    // Captured by reference in the callback, so changing it between two commands gives the second
    // page setup another page. Heights are in 0.1 mm: 1480 is A5 lying, 250 a strip of 25 mm.
    int height = 1480;
    PrintDialogs().PageSetup = [&height](TReportControl& c) {
        c.Model().PaperName = height == 1480 ? "A5" : "自定义纸张";
        c.Model().PageWidthMM = 2100;
        c.Model().PageHeightMM = height;
        c.Model().Borientation = 1;
        return true;
    };
    Design("进货单", [&](TdesignForm& d) {
        TReportModel& m = d.Main_RPT->Model();
        const int before = m.MaxDataLines;
        Modal.ExpectMessage("你是否需要根据打印纸张大小对报表单元格大小进行自动调整？", IDCANCEL);
        d.Command("报表页面设置(&U)")->Click();
        EXPECT_GT(m.MaxDataLines, 0);
        // Compared with RowsThatFit on the changed page instead of a fixed number, and with the
        // old value to show that the lower page really has fewer rows.
        EXPECT_EQ(m.MaxDataLines, RowsThatFit(m));
        EXPECT_LT(m.MaxDataLines, before);
        const int a5 = m.MaxDataLines;
        height = 250;
        Modal.ExpectMessage(NoRowFitsMessage);
        d.Command("报表页面设置(&U)")->Click();
        // The callback had already changed the model to the 25 mm page, so the refusal has to put
        // paper, height and rows back to those of A5.
        EXPECT_EQ(m.PaperName, "A5");
        EXPECT_EQ(m.PageHeightMM, 1480);
        EXPECT_EQ(m.MaxDataLines, a5);
    });
    PrintDialogs().PageSetup = previous;
    TReportModel m;
    ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(m, "进货单.KTX"));
    EXPECT_EQ(m.PaperName, "A5");
    // The stored style agrees with its own page, so a print run started from the store gets the
    // same rows.
    EXPECT_EQ(m.MaxDataLines, RowsThatFit(m));
}

// Cells fitted to the new paper are what the style keeps: they were fitted
// after the style was written, so the designer showed the table on the
// page while previews and prints ran it past the page's edge.
TEST_F(DesignerTest, PageSetupKeepsTheCellsFittedToTheNewPaper)
{
    Config("CANSAVETO1=YES");
    auto previous = PrintDialogs().PageSetup;
    PrintDialogs().PageSetup = [](TReportControl& c) {
        c.Model().PaperName = "B5";
        // The right margin grows to 60 mm, which makes the table too wide for the page until its
        // cells are fitted.
        c.SetMargins(20, 20, 60, 20);
        return true;
    };
    // The right edge of each line, which is that of its last cell; it assumes that a line has at
    // least one cell.
    auto rights = [](const TReportModel& m) {
        std::vector<int> r;
        for (const auto& l : m.Lines) r.push_back(l->CellList.back()->CellLeft() + l->CellList.back()->CellWidth());
        return r;
    };
    std::vector<int> shown, before;
    int pageRight = 0;
    Design("进货单", [&](TdesignForm& d) {
        before = rights(d.Main_RPT->Model());
        // OK asks for the fitting. Other tests answer Cancel here and so keep the cells as they
        // are.
        Modal.ExpectMessage("你是否需要根据打印纸张大小对报表单元格大小进行自动调整？", IDOK);
        d.Command("报表页面设置(&U)")->Click();
        const TReportModel& m = d.Main_RPT->Model();
        shown = rights(m);
        pageRight = m.PageWidth() - m.RightMarginPx;
    });
    PrintDialogs().PageSetup = previous;
    ASSERT_FALSE(shown.empty());
    // The edges must have moved at all, else the two checks that follow would also pass for a
    // table that happened to fit.
    EXPECT_NE(shown, before);
    for (int r : shown) EXPECT_LE(r, pageRight);
    TReportModel m;
    ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(m, "进货单.KTX"));
    EXPECT_EQ(m.PaperName, "B5");
    EXPECT_EQ(rights(m), shown);
    EXPECT_EQ(m.MaxDataLines, RowsThatFit(m));
}

// Side margins that leave no room for the table's columns are refused like
// a page without room for a row: the style keeps its page and its cells.
// Before, the cells were squeezed to 10 pixels and pushed past the paper's
// edge, the style written at once, and the bill printed a blank page.
TEST_F(DesignerTest, PageSetupRefusesSideMarginsThatLeaveNoRoomForTheColumns)
{
    auto previous = PrintDialogs().PageSetup;
    // The callback reads these at each call, so the loop below sets the margins of its case before
    // the command.
    int left = 0, right = 0;
    PrintDialogs().PageSetup = [&](TReportControl& c) {
        c.Model().PaperName = "A4";
        c.Model().PageWidthMM = 2100;
        c.Model().PageHeightMM = 2970;
        c.Model().Borientation = 0;
        c.SetMargins(left, 20, right, 20);
        return true;
    };
    auto cells = [](const TReportModel& m) {
        std::vector<std::pair<int, int>> r;
        for (const auto& l : m.Lines)
            for (const auto& c : l->CellList) r.emplace_back(c->CellLeft(), c->CellWidth());
        return r;
    };
    // A4 is 794 pixels wide; a side margin of n mm is 10 x round(n / 10 x
    // 0.03937 x 96) pixels: 300 mm 1130, 100 mm 380, 108 mm 410, 60 mm 230.
    struct Case {
        int left, right;
        bool refused;
    };
    // The refused cases come first and must leave the style as it was; the accepted one is last.
    // In pixels, 794 - 380 - 410 leaves 4 and 794 - 230 - 230 leaves 334.
    const Case cases[] = {
        {300, 20, true},    // the left margin alone is wider than the paper
        {20, 300, true},    // the right one
        {100, 108, true},   // 4 pixels left between them, less than one cell
        {60, 60, false},    // 334 pixels for the table
    };
    // The left margin the store is expected to hold. It changes with an accepted case alone, so
    // after a refusal the stored style is compared with the older value.
    int storedLeft = 0;
    Design("进货单", [&](TdesignForm& d) {
        TReportModel& m = d.Main_RPT->Model();
        storedLeft = m.LeftMarginMM;
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(k.left) + "/" + std::to_string(k.right));
            left = k.left;
            right = k.right;
            // Taken anew for each case, before the command, since the cells have to be compared
            // with what the case started from.
            const auto before = cells(m);
            const int leftBefore = m.LeftMarginMM, rightBefore = m.RightMarginMM;
            if (k.refused) Modal.ExpectMessage(NoColumnFitsMessage);
            else Modal.ExpectMessage("你是否需要根据打印纸张大小对报表单元格大小进行自动调整？", IDCANCEL);
            d.Command("报表页面设置(&U)")->Click();
            Modal.Verify();
            if (k.refused) {
                EXPECT_EQ(m.LeftMarginMM, leftBefore);
                EXPECT_EQ(m.RightMarginMM, rightBefore);
                EXPECT_EQ(cells(m), before);
            } else {
                EXPECT_EQ(m.LeftMarginMM, k.left);
                EXPECT_EQ(m.RightMarginMM, k.right);
                storedLeft = k.left;
            }
            TReportModel stored;
            // The store is read while the designer is still open: a refused setting must not have
            // been written even for a moment that the closing would cover.
            ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(stored, "进货单.KTX"));
            EXPECT_EQ(stored.LeftMarginMM, storedLeft);
        }
    });
    PrintDialogs().PageSetup = previous;
}

// What the designer writes must read back: a row height or a font size
// beyond what a template holds was saved as success, and the style then
// opened as damaged (an empty table in the designer) and every print of it
// failed. Now the save is refused with the setting named, the stored style
// stays as it was, and once the setting is put right the save goes through.
TEST_F(DesignerTest, ASettingATemplateCannotHoldIsNotSaved)
{
    Config("CANSAVETO1=YES");
    // `spoil` enters a value too large for a template and `mend` a valid one in its place, both
    // through the designer, so the same two steps serve for the row height and the font size.
    struct Case {
        const char* what;
        std::function<void(TdesignForm&)> spoil, mend;
    };
    const Case cases[] = {
        {"行高",
         [this](TdesignForm& d) {
             Modal.ExpectForm("TfrmNewTable", [](TForm& f) {
                 auto& t = dynamic_cast<TfrmNewTable&>(f);
                 t.Edit1->Text = "2000000";
                 Click(t.BtnOk);
             });
             d.Command("设置行高")->Click();
             Modal.Verify();
         },
         [](TdesignForm& d) { d.Main_RPT->SetLineHeight(40); }},
        {"字体高度",
         [](TdesignForm& d) {
             d.fontsize->Text = "20000";
             d.FontFromButtons();
         },
         [](TdesignForm& d) {
             d.fontsize->Text = "12";
             d.FontFromButtons();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TReportModel original;
        Design("进货单", [&](TdesignForm& d) {
            TReportModel& m = d.Main_RPT->Model();
            // Selects the first cell of the last line, so that row height and font apply to a
            // known place that the final check can read.
            Select(d, {{m.LineCount() - 1, 0}});
            k.spoil(d);
            // The message ends with the name of the setting, which is why a case's `what` has to
            // be the designer's own word for it.
            Modal.ExpectMessage(std::string(SettingOutOfRangeMessage) + k.what);
            d.Save();
            Modal.Verify();
            EXPECT_EQ(d.DesignResult, -1001);
        });
        // The stored style is the one before, and it still opens.
        ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(original, "进货单.KTX"));
        int height = 0;
        Design("进货单", [&](TdesignForm& d) {
            TReportModel& m = d.Main_RPT->Model();
            EXPECT_EQ(m.LineCount(), original.LineCount());
            Select(d, {{m.LineCount() - 1, 0}});
            // Spoiled again and then put right in one session, so the save also shows that an
            // earlier value out of range leaves nothing behind.
            k.spoil(d);
            k.mend(d);
            d.Save();
            EXPECT_EQ(d.DesignResult, 0);
            // Noted before the form closes and compared with the stored line, which shows that the
            // save was written and not just reported.
            height = m.Line(m.LineCount() - 1)->GetLineHeight();
        });
        TReportModel saved;
        ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(saved, "进货单.KTX"));
        EXPECT_EQ(saved.Line(saved.LineCount() - 1)->GetLineHeight(), height);
    }
}

TEST_F(DesignerTest, ThePopupMenuSelectsTheCellAndRunsTheCellCommands)
{
    Design("进货单", [&](TdesignForm& d) {
        TReportCell* cell = d.Main_RPT->Model().Line(3)->Cell(1);
        // The code for the date format. The popup's property dialog has to show it and OK must
        // leave it, so the menu really works on the clicked cell.
        cell->DisplayFormat = -4;
        d.Main_RPT->ClearSelection();
        int popups = 0;
        // Takes the place of the menu's own handler and counts how often the menu comes up.
        d.PopupMenu1->OnPopup = [&](TObject*) { ++popups; };
        const QPoint at(cell->CellRect.Left + 3, cell->CellRect.Top + 3);
        // The event carries the point twice, relative to the grid and to the screen, as Qt
        // expects; the grid finds the cell from the first.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, d.Main_RPT->mapToGlobal(at));
        QApplication::sendEvent(d.Main_RPT, &e);
        ProcessEvents();
        // The right click selected the cell by itself, as the selection had been emptied before.
        EXPECT_EQ(d.Main_RPT->Model().SelectedCells, std::vector<TReportCell*>{cell});
        EXPECT_EQ(popups, 1);
        EXPECT_FALSE(d.PopupMenu1->Items->Items(0)->Enabled);   // the title
        TMenuItem* props = d.PopupMenu1->Items->Find("单元格属性");
        ASSERT_NE(props, nullptr);
        Modal.ExpectForm("TPropertyForm", [](TForm& f) {
            EXPECT_TRUE(dynamic_cast<TPropertyForm&>(f).chb_chinaData->Checked);
            Click(dynamic_cast<TPropertyForm&>(f).BtnOk);
        });
        props->Click();
        EXPECT_EQ(cell->DisplayFormat, -4);
    });
}

TEST_F(DesignerTest, CellsBesideOneLineOfAMergedBlockAreNeitherInsertedNorDeleted)
{
    Design("进货单", [&](TdesignForm& d) {
        TReportModel& m = d.Main_RPT->Model();
        Modal.ExpectMessage("当前正在编辑状态是否需要关闭当前文件？", IDOK);
        // Three columns and two lines, so the last column has the index 2 on both lines.
        d.Main_RPT->NewTable(3, 2);
        // The last column merged over both lines: its owner on line 0.
        Select(d, {{0, 2}, {1, 2}});
        d.Main_RPT->CombineCells();
        TReportCell* owner = m.Line(0)->Cell(2);
        const int left = owner->CellLeft(), width = owner->CellWidth();
        // A block is whole when the lower cell has the same left edge and width as its owner.
        // Checked after the refusals and after the permitted deletion.
        auto blockWhole = [&] {
            ASSERT_EQ(owner->SlaveCells.size(), 1u);
            const TReportCell* slave = owner->SlaveCells.front();
            EXPECT_EQ(slave->CellLeft(), owner->CellLeft());
            EXPECT_EQ(slave->CellWidth(), owner->CellWidth());
        };
        // A cell before it on line 0 alone would move the owner and not its
        // lower line: refused, the grid as it was.
        // So would a cell inserted before the owner itself.
        for (auto [command, col] : std::vector<std::pair<const char*, int>>{
                 {"删除单元格", 0}, {"删除单元格", 1}, {"插入单元格", 1}, {"插入单元格", 2}}) {
            Select(d, {{0, col}});
            Modal.ExpectMessage(MergedBlockWouldMoveMessage);
            d.Command(command)->Click();
            EXPECT_EQ(m.Line(0)->CellCount(), 3) << command << col;
            EXPECT_EQ(m.Line(1)->CellCount(), 3) << command << col;
            EXPECT_EQ(owner->CellLeft(), left) << command << col;
            blockWhole();
        }
        // The first column of both lines goes: the block moves as one.
        Select(d, {{0, 0}, {1, 0}});
        d.Command("删除单元格")->Click();
        ASSERT_EQ(m.Line(0)->CellCount(), 2);
        EXPECT_EQ(owner->CellWidth(), width);
        // With the first cell gone from both lines the block moves left and keeps its width.
        EXPECT_LT(owner->CellLeft(), left);
        blockWhole();
        // The owner with its lower line goes as a whole.
        Select(d, {{0, 1}});
        d.Command("删除单元格")->Click();
        EXPECT_EQ(m.Line(0)->CellCount(), 1);
        EXPECT_EQ(m.Line(1)->CellCount(), 1);
        EXPECT_EQ(m.CheckMerges(), "");
    });
}

// A template holds merged blocks of at most 1,000 cells besides their owner;
// the designer merged and added lines past that, and the style was then
// refused at saving. It refuses the merge or the line instead, and a block
// as large as a template holds is saved and opens again.
TEST_F(DesignerTest, AMergedBlockGrowsNoLargerThanATemplateHolds)
{
    Config("CANSAVETO1=YES");
    // Counts the cells beside the owner, so a full block covers one line more than this number.
    const int most = TReportModel::kMostMergedCells;
    Design("进货单", [&](TdesignForm& d) {
        TReportModel& m = d.Main_RPT->Model();
        Modal.ExpectMessage("当前正在编辑状态是否需要关闭当前文件？", IDOK);
        d.Main_RPT->NewTable(2, 2);
        // The first column merged over both lines; every line added below
        // joins the block, up to the most it may hold.
        Select(d, {{0, 0}, {1, 0}});
        d.Command("合并单元格(&C)")->Click();
        TReportCell* owner = m.Line(0)->Cell(0);
        ASSERT_EQ(owner->SlaveCells.size(), 1u);
        d.Main_RPT->ClearSelection();
        while (static_cast<int>(owner->SlaveCells.size()) < most - 3) d.Command("添加行")->Click();
        // The block started with 2 lines and 1 cell beside the owner, and each added line brings
        // one more. At 997 such cells the table has 998 lines.
        ASSERT_EQ(m.LineCount(), most - 2);
        // A cell beside the block split into lines inserts lines into it:
        // into 5 would add one cell too many, into 4 fills the block.
        auto split = [&](int count) {
            Select(d, {{5, 1}});
            Modal.ExpectForm("TVSplitForm", [count](TForm& f) {
                auto& s = dynamic_cast<TVSplitForm&>(f);
                s.VSplitCount->Value = count;
                Click(s.BtnOk);
            });
        };
        split(5);
        Modal.ExpectMessage(MergedBlockTooLargeMessage);
        d.Command("横向拆分单元格")->Click();
        Modal.Verify();
        EXPECT_EQ(m.LineCount(), most - 2);
        split(4);
        // The same command now goes through, which shows that the refused attempt left neither
        // lines nor a half-done split behind.
        d.Command("横向拆分单元格")->Click();
        Modal.Verify();
        // The full block: 1000 cells and their owner on 1001 lines.
        ASSERT_EQ(m.LineCount(), most + 1);
        ASSERT_EQ(static_cast<int>(owner->SlaveCells.size()), most);
        // One line more, added below or inserted within the block, would
        // hold one cell too many.
        Modal.ExpectMessage(MergedBlockTooLargeMessage);
        d.Command("添加行")->Click();
        Select(d, {{5, 1}});
        Modal.ExpectMessage(MergedBlockTooLargeMessage);
        d.Command("插入行")->Click();
        Modal.Verify();
        EXPECT_EQ(m.LineCount(), most + 1);
        EXPECT_EQ(static_cast<int>(owner->SlaveCells.size()), most);
        EXPECT_EQ(m.CheckMerges(), "");
        // The second column of every line and one line more is one cell
        // too many for a merge; without the extra line it merges.
        d.Main_RPT->ClearSelection();
        Modal.ExpectMessage("当前正在编辑状态是否需要关闭当前文件？", IDOK);
        d.Main_RPT->NewTable(2, 2);
        // Lines are added straight to the grid until there are 1002, so the second column has one
        // cell more than a full block with its owner.
        for (int i = 2; i < most + 2; ++i) d.Main_RPT->AddLine();
        ASSERT_EQ(m.LineCount(), most + 2);
        d.Main_RPT->ClearSelection();
        for (int i = 0; i < m.LineCount(); ++i) d.Main_RPT->SelectCell(m.Line(i)->Cell(1));
        Modal.ExpectMessage(MergedBlockTooLargeMessage);
        d.Command("合并单元格(&C)")->Click();
        Modal.Verify();
        EXPECT_TRUE(m.Line(0)->Cell(1)->SlaveCells.empty());
        // Without the last cell 1001 are selected, the owner and 1000 others. The selection has
        // survived the refusal, so it need not be made again.
        d.Main_RPT->UnselectCell(m.Line(m.LineCount() - 1)->Cell(1));
        d.Command("合并单元格(&C)")->Click();
        EXPECT_EQ(static_cast<int>(m.Line(0)->Cell(1)->SlaveCells.size()), most);
        d.Save();
        EXPECT_EQ(d.DesignResult, 0);
    });
    // Read back from the store after closing, to show that a block of the largest size is not only
    // accepted by the designer but can also be loaded again with its merges intact.
    TReportModel saved;
    ASSERT_NO_FATAL_FAILURE(LoadStoredStyle(saved, "进货单.KTX"));
    ASSERT_EQ(saved.LineCount(), most + 2);
    EXPECT_EQ(static_cast<int>(saved.Line(0)->Cell(1)->SlaveCells.size()), most);
    EXPECT_EQ(saved.CheckMerges(), "");
}
