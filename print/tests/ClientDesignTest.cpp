// End to end in the client: from a list window's print launcher the
// operator opens the designer on the default style, designs it, saves it
// as a further style, finds it listed in the launcher, reopens it byte for
// byte, and prints it to a PDF that shows the designed cells.
#include "PrintTestSupport.h"
#include "print/C_RPTStream.h"
#include "print/PrintEntry.h"
#include "print/Unit_main.h"
#include "print/control/ReportControl.h"
#include "print/designer/DesignForm.h"
#include "print/measure/FontMeasurer.h"
#include "testing/ClientUiFixture.h"

#include "KarstVibGrid.h"
#include "uBaseClass.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/data/ClientDataSet.h"
#include "platform/sql/Session.h"
#include "platform/core/Format.h"
#include "print/core/PrintUtils.h"

#include <QPlainTextEdit>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using namespace karst::uitest;
using namespace Print;

namespace {

// Sends the client's print calls to the report library's entry points linked into this program, so
// the windows they open run in this process, where the Modal expectations can reach them. The
// first argument is dropped and the library's result is passed back unchanged.
class InProcessPrintLibrary : public TPrintLibrary {
public:
    int RunPrint(void*, const TDataPacket* header, const TDataPacket* body, const std::string& name) override {
        return Print::RunLauncher(header, body, name);
    }
    int Run_PriveFrm(void*, const TDataPacket* header, const TDataPacket* body, const std::string& name,
                     unsigned char mode) override {
        return Print::RunPreviewOrPrint(header, body, name, mode);
    }
};

// Copies the stream's whole memory whatever its current position is. The length is given
// explicitly, so zero bytes inside a template do not cut the string short.
std::string StreamBytes(TMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size())); }

// Binary mode keeps line ends as they are on disk, which the byte comparison with the saved
// template needs. A file that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts the client on a private print folder, fake printers and the in-process library, and records
// what a preview shows. These settings outlive a test, so what SetUp installs is put back in
// TearDown.
class ClientDesignTest : public karst::testing::ClientUiTest {
protected:
    InProcessPrintLibrary library;
    // What SetPrintLibrary returned in SetUp; TearDown hands it back, so that no pointer to
    // `library` stays behind once the fixture is gone.
    TPrintLibrary* previous = nullptr;
    std::filesystem::path home;
    // One set of cell texts for each page of the latest preview, with page 1 at index 0. Being
    // sets, they answer whether a whole cell text is on a page, not how often or where.
    std::vector<std::set<std::string>> previewPages;

    void SetUp() override {
        ClientUiTest::SetUp();
        // The process id keeps runs going on side by side apart. A folder left over under the same
        // id is removed first, so no stored style of an earlier run is found.
        home = std::filesystem::temp_directory_path() / ("client_design_" + std::to_string(::getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        ::setenv("PRINT_HOME", home.c_str(), 1);
        Print::InstallMessageBoxes();
        PrintTest::InstallFakePrinters();
        Print::InstallFontMeasurer();
        Print::InstallPrinterHooks();
        // Has to run before the host is copied below: that copy changes ShowPreview alone and
        // takes its other callbacks from what is installed here.
        Print::InstallPrintHost();
        // The preview is looked at through its page files.
        TPrintHost host = PrintHost();
        // Reads the pages while the preview call is still running; for 3 pages these are 1.tmp,
        // 2.tmp and 3.tmp. A page that fails to load still adds an empty set, so indexes and the
        // page count stay right.
        host.ShowPreview = [this](const std::string&, const std::filesystem::path& folder, int pages) {
            previewPages.clear();
            for (int p = 1; p <= pages; ++p) {
                TReportModel m;
                std::set<std::string> texts;
                if (m.LoadTempFile(folder / (std::to_string(p) + ".tmp")))
                    for (const auto& l : m.Lines)
                        for (const auto& c : l->CellList) texts.insert(c->CellText());
                previewPages.push_back(texts);
            }
        };
        SetPrintHost(host);
        previous = SetPrintLibrary(&library);
    }
    // The host callback holds `this` and the library pointer points into the fixture, so both are
    // taken out while the fixture still exists. The folder goes after the hooks, and the base
    // class is torn down last.
    void TearDown() override {
        SetPrintLibrary(previous);
        SetPrintHost({});
        SetPrinterHooks({});
        Print::SetPrinterSource(nullptr);
        SetTextMeasurer(nullptr);
        SetMessageHandler(nullptr);
        std::filesystem::remove_all(home);
        ClientUiTest::TearDown();
    }
    // Replaces the selection by the given cells, written as line and cell index from 0. They are
    // selected in the order listed.
    static void Select(TdesignForm& d, std::initializer_list<std::pair<int, int>> cells) {
        d.Main_RPT->ClearSelection();
        for (auto [l, c] : cells) d.Main_RPT->SelectCell(d.Main_RPT->Model().Line(l)->Cell(c));
    }
    // Changes a cell the way an operator does: a point inside it opens the editor and EndEdit
    // takes the text over. A failing ASSERT leaves this helper but not the calling test.
    static void Type(TdesignForm& d, TReportCell* cell, const std::string& text) {
        // A few pixels in from the top left corner, so that the point falls into this cell and not
        // on the border it shares with a neighbour.
        ASSERT_TRUE(d.Main_RPT->BeginEdit(cell->CellRect.Left + 4, cell->CellRect.Top + 3));
        d.Main_RPT->Memo()->setPlainText(QString::fromStdString(text));
        d.Main_RPT->EndEdit();
        EXPECT_EQ(cell->CellText(), text);
    }
};

} // namespace

// Windows are modal, so the work happens inside callbacks: each is registered before the click
// that opens its window, and PrintForm at the end sets the chain going. `saved` carries the
// template bytes from the first designer session to the second one and to the exported file.
TEST_F(ClientDesignTest, DesignAStyleFromTheLauncherAndPrintIt) {
    // Rows without a unit are left out, because the style is later split by unit and each product
    // must belong to a named one.
    const auto rows =
        Query("SELECT PersonCode, FullName, Unit1, RetailPrice FROM d_Goods WHERE SonNum = 0 AND Unit1 <> '' ORDER BY PersonCode");
    ASSERT_GE(rows.rowCount(), 3u);
    CompanyName = "云杉测试商贸有限公司";

    TfrmBaseClass form(nullptr);
    form.Caption = "商品列表-全部商品";
    form.SetBounds(0, 0, 900, 600);
    auto* grid = new TVibGrid(&form);
    grid->SetBounds(0, 0, 880, 560);
    TColumns& cols = *grid->Columns;
    cols.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    cols.AddColumn("PersonCode", "商品编号", colkind::Text, -1, 90, true);
    cols.AddColumn("FullName", "商品名称", colkind::Text, -1, 160, true);
    cols.AddColumn("Unit1", "单位", colkind::Text, -1, 50, true);
    cols.AddColumn("RetailPrice", "零售价", colkind::Price, -1, 80, true);
    grid->ApplyColumns();
    TClientDataSet ds;
    for (const char* f : {"PersonCode", "FullName", "Unit1"}) ds.FieldDefs().Add(f, TFieldType::ftString, 100);
    ds.FieldDefs().Add("RetailPrice", TFieldType::ftFloat, 0);
    ds.CreateDataSet();
    // Product name to unit, used below to tell from the names on a preview page which units the
    // page holds. A name met twice keeps the unit of its later row.
    std::map<std::string, std::string> unitOf;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        std::vector<Variant> v;
        // Nulls become empty texts here and 0.0 for the price below, so each record has a value
        // for its four fields, in the order the fields were added.
        for (std::size_t c = 0; c < 3; ++c) v.push_back(Variant(rows.value(r, c).isNull() ? std::string() : rows.value(r, c).asString()));
        v.push_back(Variant(rows.value(r, 3).isNull() ? 0.0 : rows.value(r, 3).asDouble()));
        unitOf[v[1].asString()] = v[2].asString();
        ds.AppendRecord(v);
    }
    grid->LoadFromDataSet(&ds);
    // The distinct units, which is also the least number of pages a preview split by unit can
    // have.
    std::set<std::string> units;
    for (const auto& [name, unit] : unitOf) units.insert(unit);

    std::string saved;
    const auto exported = home / "导出.KTX";
    const auto pdf = home / "designed.pdf";
    Modal.ExpectForm("TfrmMain", [&](TForm& launcherForm) {
        auto& launcher = dynamic_cast<TfrmMain&>(launcherForm);
        // 自定义编辑 opens the default style.
        Modal.ExpectForm("TdesignForm", [&](TForm& f) {
            auto& d = dynamic_cast<TdesignForm&>(f);
            TReportModel& m = d.Main_RPT->Model();
            // Four lines, with the data row at index 3. The lines added below therefore get the
            // indexes 4 and 5, which the merge and the page total rely on.
            ASSERT_EQ(m.LineCount(), 4);
            EXPECT_EQ(m.Line(3)->Cell(4)->CellText(), "#零售价");
            Type(d, m.Line(0)->Cell(0), "商品价格清单");
            // Two footer lines; a 2 x 2 block merged and labelled.
            d.Main_RPT->ClearSelection();
            d.Command("添加行")->Click();
            d.Command("添加行")->Click();
            ASSERT_EQ(m.LineCount(), 6);
            Select(d, {{4, 0}, {4, 1}, {5, 0}, {5, 1}});
            d.Command("合并单元格(&C)")->Click();
            // The upper left cell of the block becomes its owner; the text typed next goes into
            // that cell.
            ASSERT_TRUE(m.Line(4)->Cell(0)->IsOwner());
            Type(d, m.Line(4)->Cell(0), "本页合计大写");
            // The page total of the price in capitals, through the picker.
            Select(d, {{4, 3}});
            // Kind 2 gives the prefix "!!", so picking 零售价 turns the selected cell into "!!零售价",
            // as checked after the click.
            Modal.ExpectForm("Tselectfield", [](TForm& pf) {
                auto& p = dynamic_cast<Tselectfield&>(pf);
                p.rbFieldName->ItemIndex = 2;
                p.KindChanged();
                p.systemList->ItemIndex = p.systemList->Items->IndexOf("零售价");
                Click(p.BtOK);
            });
            d.Command("选择字段")->Click();
            EXPECT_EQ(m.Line(4)->Cell(3)->CellText(), "!!零售价");
            // Borders and an accounting format with 2 decimals on the price.
            Select(d, {{3, 4}});
            Modal.ExpectForm("TPropertyForm", [](TForm& pf) {
                auto& p = dynamic_cast<TPropertyForm&>(pf);
                p.accounttotal->Checked = true;
                p.decimal->Value = 2;
                p.Bottom.Width->Value = 2;
                Click(p.BtnOk);
            });
            d.Command("单元格属性")->Click();
            // The two decimals are kept in DisplayFormat, while the thousands separators are a
            // flag of their own.
            EXPECT_EQ(m.Line(3)->Cell(4)->DisplayFormat, 2);
            EXPECT_TRUE(m.Line(3)->Cell(4)->AccountFormat);
            EXPECT_EQ(m.Line(3)->Cell(4)->BottomLineWidth(), 2);
            // Split printing by unit; its save goes to a new style.
            Modal.ExpectForm("TMarginForm", [](TForm& mf) {
                auto& mm = dynamic_cast<TMarginForm&>(mf);
                mm.cbfendan->Checked = true;
                Click(mm.SpeedButton);
                EXPECT_EQ(mm.Editfenfield->GetText(), "#单位");
                // Choice 0 splits by the whole value of the field, so no positions have to be
                // entered.
                mm.RG_FendanMode->ItemIndex = 0;
                mm.ArrangeMode();
                Click(mm.BtnOk);
            });
            Modal.ExpectForm("Tselectfield", [](TForm& pf) {
                auto& p = dynamic_cast<Tselectfield&>(pf);
                p.systemList->ItemIndex = p.systemList->Items->IndexOf("单位");
                Click(p.BtOK);
            });
            // This box and the save form follow from closing the properties with OK. They are
            // queued with the two windows above because the one click below runs through all four.
            Modal.ExpectMessage("您在保存打印基本样式，这个样式不能保存。");
            Modal.ExpectForm("TsaveForm", [](TForm& sf) {
                auto& s = dynamic_cast<TsaveForm&>(sf);
                // Style 0, the basic style, may not be overwritten, so the dialog proposes the
                // first further style.
                EXPECT_EQ(s.RadioGroup1->ItemIndex, 1);
                s.Edt_type->Text = "分单样式";
                Click(s.Btnok);
            });
            d.Command("报表属性设置")->Click();
            EXPECT_EQ(m.FenDan, 1);
            EXPECT_EQ(d.SelectedStyle(), 1);
            EXPECT_EQ(d.DesignResult, 0);   // the call returns 1001 + 1
            // The launcher lists the new style at once.
            EXPECT_EQ(launcher.Cmb_PrintType->GetText(), "2:分单样式");
            // The preview shows one split document per page.
            d.Preview();
            ASSERT_GE(previewPages.size(), units.size());
            std::set<std::string> covered;
            for (const auto& page : previewPages) {
                // The units of all products found on this page. Two of them would mean that the
                // split put different units into one document.
                std::set<std::string> seen;
                for (const auto& [name, unit] : unitOf)
                    if (page.count(name)) seen.insert(unit);
                // The list's total row has no unit: a document of its own.
                if (seen.empty()) EXPECT_TRUE(page.count("合计"));
                else EXPECT_EQ(seen.size(), 1u) << *seen.begin();
                covered.insert(seen.begin(), seen.end());
            }
            // With one unit at most on a page, equal sets show that no unit was lost on the way.
            EXPECT_EQ(covered, units);
            saved = StreamBytes(d.TemplateBuffer);
            d.ModalResult = mrCancel;
        });
        Click(launcher.BitBtn2);
        EXPECT_EQ(launcher.SelectedStyle(), 1);

        // Reopened: the same style, byte for byte, also as an exported file.
        Modal.ExpectForm("TdesignForm", [&](TForm& f) {
            auto& d = dynamic_cast<TdesignForm&>(f);
            EXPECT_EQ(d.SelectedStyle(), 1);
            // Compared inside EXPECT_TRUE, so a failure does not print the binary template.
            EXPECT_TRUE(StreamBytes(d.TemplateBuffer) == saved);
            Modal.ExpectFileDialog(exported.string());
            d.ExportFile();
            d.ModalResult = mrCancel;
        });
        Click(launcher.BitBtn2);

        Modal.ExpectFileDialog(pdf.string());
        Click(launcher.BitBtn6);   // 开始打印
        Click(launcher.BitBtn3);
    });
    form.PrintForm(0);
    Modal.Verify();
    EXPECT_TRUE(FileText(exported) == saved);

    const auto pages = PrintTest::PdfPages(pdf);
    if (::getenv("SHOW_PDF")) std::cerr << PrintTest::RunText("pdftotext -layout '" + pdf.string() + "' -");
    // The preview was made in the first designer session; printing the same style must give the
    // same number of pages.
    ASSERT_EQ(pages.size(), previewPages.size());
    std::string all;
    for (const auto& p : pages) {
        EXPECT_NE(p.find("商品价格清单"), std::string::npos);
        EXPECT_NE(p.find("本页合计大写"), std::string::npos);
        all += p;
    }
    // Per unit: its prices in the accounting format and their total in
    // capitals, worked out here from the rows.
    std::map<std::string, double> totals;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        // A null price counts as 0, as it did when the dataset was filled, so the figures expected
        // here match those printed.
        const double price = rows.value(r, 3).isNull() ? 0.0 : rows.value(r, 3).asDouble();
        totals[rows.value(r, 2).asString()] += price;
        // For example 1234.5 is looked for as "1,234.50", which covers both the separators and the
        // two decimals set in the designer.
        EXPECT_NE(all.find(FormatFloat("#,##0.00", price)), std::string::npos) << price;
    }
    // The printed figure is a page total, so it equals the total of a unit when that unit's
    // document fits on one page.
    for (const auto& [unit, total] : totals) EXPECT_NE(all.find(AmountToCapitals(total)), std::string::npos) << unit << " " << total;
}
