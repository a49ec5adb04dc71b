// End to end in the client: a list window with a list grid of the demo
// goods prints through the report library, from the print button to the
// PDF, and the library stores the basic style it made.
#include "PrintTestSupport.h"
#include "print/C_RPTStream.h"
#include "print/PrintEntry.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "testing/ClientUiFixture.h"

#include "KarstVibGrid.h"
#include "uBaseClass.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/data/ClientDataSet.h"
#include "platform/sql/Session.h"

using namespace karst::uitest;

namespace {

// The report library of the client, calling the library's entry points in
// this program.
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

// Sets up printing like the designer's client test, but leaves the installed print host as it is,
// since no preview is looked at here. TearDown puts the process-wide settings back.
class ClientPrintTest : public karst::testing::ClientUiTest {
protected:
    InProcessPrintLibrary library;
    TPrintLibrary* previous = nullptr;
    std::filesystem::path home;

    void SetUp() override {
        ClientUiTest::SetUp();
        // The folder name differs from that of the other client test, so the two cannot find each
        // other's stored styles even within one process.
        home = std::filesystem::temp_directory_path() / ("client_print_" + std::to_string(::getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        ::setenv("PRINT_HOME", home.c_str(), 1);
        Print::InstallMessageBoxes();
        PrintTest::InstallFakePrinters();
        Print::InstallFontMeasurer();
        Print::InstallPrinterHooks();
        Print::InstallPrintHost();
        previous = SetPrintLibrary(&library);
    }
    // Takes the library pointer and the hooks out before the fixture they may refer to ends, then
    // deletes the folder with the style store and the PDF.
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
};

} // namespace

// Prints with nothing prepared in the store: the library has to make the basic style itself, and
// the last check finds that style stored under the window's name.
TEST_F(ClientPrintTest, ListWindowOfTheDemoGoodsPrintsToPdf) {
    const auto rows = Query("SELECT PersonCode, FullName, Standard, Unit1 FROM d_Goods WHERE SonNum = 0 ORDER BY PersonCode");
    ASSERT_GE(rows.rowCount(), 3u);
    CompanyName = "云杉测试商贸有限公司";

    TfrmBaseClass form(nullptr);
    form.Caption = "商品列表-全部商品";
    form.SetBounds(0, 0, 900, 600);
    auto* grid = new TVibGrid(&form);
    grid->SetBounds(0, 0, 880, 560);
    TColumns& cols = *grid->Columns;
    // FIX has no field in the dataset below; the other four columns match the dataset's fields by
    // name.
    cols.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    cols.AddColumn("PersonCode", "商品编号", colkind::Text, -1, 90, true);
    cols.AddColumn("FullName", "商品名称", colkind::Text, -1, 160, true);
    cols.AddColumn("Standard", "规格", colkind::Text, -1, 90, true);
    cols.AddColumn("Unit1", "单位", colkind::Text, -1, 50, true);
    grid->ApplyColumns();
    TClientDataSet ds;
    for (const char* f : {"PersonCode", "FullName", "Standard", "Unit1"}) ds.FieldDefs().Add(f, TFieldType::ftString, 100);
    ds.CreateDataSet();
    // The product names in query order. The check of the PDF walks through them in the same order.
    std::vector<std::string> names;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        std::vector<Variant> v;
        for (std::size_t c = 0; c < 4; ++c) v.push_back(Variant(rows.value(r, c).isNull() ? std::string() : rows.value(r, c).asString()));
        // Index 1 is FullName, the second column of the query.
        names.push_back(v[1].asString());
        ds.AppendRecord(v);
    }
    grid->LoadFromDataSet(&ds);

    const auto pdf = home / "goods.pdf";
    // The buttons are looked up by name, so this test needs no knowledge of the launcher's class.
    // The file dialog is announced before the click on 开始打印 that opens it.
    Modal.ExpectForm("TfrmMain", [&](TForm& f) {
        Modal.ExpectFileDialog(pdf.string());
        Click(f.Find<TBitBtn>("BitBtn6"));   // 开始打印
        Click(f.Find<TBitBtn>("BitBtn3"));
    });
    form.PrintForm(0);
    Modal.Verify();

    const auto pages = PrintTest::PdfPages(pdf);
    if (::getenv("SHOW_PDF")) std::cerr << PrintTest::RunText("pdftotext -layout '" + pdf.string() + "' -");
    ASSERT_GE(pages.size(), 1u);
    // The page count is part of the text on each page: for three pages the second has to read
    // "第2/3页".
    const std::string n = std::to_string(pages.size());
    std::string all;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string& p = pages[i];
        EXPECT_NE(p.find("云杉测试商贸有限公司"), std::string::npos) << i;
        EXPECT_NE(p.find("商品列表"), std::string::npos) << i;
        for (const char* title : {"商品编号", "商品名称", "规格", "单位"}) EXPECT_NE(p.find(title), std::string::npos) << title;
        EXPECT_NE(p.find("第" + std::to_string(i + 1) + "/" + n + "页"), std::string::npos) << i;
        all += p;
    }
    // The search goes on behind the last name found. This proves that the rows are printed in
    // order, and that a name occurring twice in the data is printed twice.
    std::size_t at = 0;
    for (const auto& name : names) {
        // An empty name would be found at any position and prove nothing.
        ASSERT_FALSE(name.empty());
        const auto found = all.find(name, at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found + name.size();
    }
    auto db = karst::sql::Session::openFile(ModuleDataDir() / "PrintDB.mdb");
    // The caption is 商品列表-全部商品, but the style is stored under 商品列表-.KTX: the part behind the dash
    // is not in the name, so it does not lead to a style of its own.
    EXPECT_EQ(db->scalar("SELECT FMemo FROM printqxv WHERE FNames = ?", {Variant(std::string("商品列表-.KTX"))}).asString(), "默认样式");
}
