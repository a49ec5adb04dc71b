#include "PrintRunFixture.h"
#include "print/C_RPTStream.h"
#include "print/core/TemplateStream.h"
#include "platform/sql/Session.h"

#include <fstream>

using namespace printtest;

namespace {

TMemoryStream Blob(const std::string& text) {
    TMemoryStream s;
    s.Write(text.data(), text.size());
    s.SetPosition(0);
    return s;
}

std::string Text(const TMemoryStream& s) { return std::string(s.Data().begin(), s.Data().end()); }

int StoredSetId(const std::filesystem::path& db, const std::string& key) {
    auto s = karst::sql::Session::openFile(db);
    const Variant v = s->scalar("SELECT FSetId FROM printqxv WHERE FNames = ?", {Variant(key)});
    return v.isNull() ? -99 : static_cast<int>(v.asInt());
}

// Stores the basic style and the given further styles of a report.
void StoreStyles(TRptModeFile& store, const std::string& name, const std::vector<int>& styles) {
    auto s = Blob("basic");
    ASSERT_TRUE(store.WriteRPTMode(0, name, "基本", s));
    for (int st : styles) {
        auto t = Blob("style" + std::to_string(st));
        ASSERT_TRUE(store.WriteRPTMode(st, name, std::to_string(st + 1) + ":样式" + std::to_string(st), t));
    }
}

} // namespace

TEST(TemplateStore, TemplateFileNames) {
    const struct {
        const char* name;
        const char* ext;
        int index;
        const char* want;
    } cases[] = {
        {"d:\\x\\销售单12.KTX", "KTX", 2, "销售单03.KTX"},
        {"采购单.KTX", "KTX", 0, "采购单.KTX"},
        {"采购单03.KTX", "KTX", 0, "采购单.KTX"},
        {"采购单-1.KTX", "KTX", 0, "采购单-1.KTX"},
        {"/a.b/报表", "QXV", 1, "报表02.QXV"},
        {"x1.KTX", "KTX", 0, "x1.KTX"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeTemplateFileName(c.name, c.ext, c.index), c.want) << c.name;
    // A long base is cut at 63 GBK bytes (never inside a character) before
    // its two last characters go: 30 hanzi and "12345" are 65 bytes.
    std::string hanzi;
    for (int i = 0; i < 30; ++i) hanzi += "汉";
    EXPECT_EQ(MakeTemplateFileName(hanzi + "12345.KTX", "KTX", 0), hanzi + "1.KTX");
    // "xx", 31 hanzi and "12": the cut at 63 bytes would halve a hanzi, so
    // 62 bytes stay, and then two characters go.
    EXPECT_EQ(MakeTemplateFileName("xx" + hanzi + "汉12.KTX", "KTX", 0), "xx" + hanzi.substr(0, 28 * 3) + ".KTX");
    const std::pair<const char*, int> list[] = {{"1:基本样式", 0}, {"3:出库单格式", 2}, {"5:窄版", 4}, {"基本样式", -1}, {":x", -1}};
    for (const auto& [text, style] : list) EXPECT_EQ(StyleOfListText(text), style) << text;
}

TEST(TemplateStore, StylesAndPrintingChoice) {
    PrintHome home;
    TRptModeFile store;
    const auto db = store.DatabaseFile();
    EXPECT_EQ(db, ModuleDataDir() / "PrintDB.mdb");

    // A further style needs the basic style first; nothing is stored.
    auto s = Blob("x");
    EXPECT_FALSE(store.WriteRPTMode(2, "销售单.KTX", "3:说明", s));
    EXPECT_TRUE(home.Saw("现在你还没有保存基本样式,请先保存为基本样式。"));
    EXPECT_EQ(store.ReadPTmodeID("销售单.KTX"), -1);
    EXPECT_EQ(StoredSetId(db, "销售单.KTX"), -99);

    // Basic style: FSetId 0; a further style becomes the printing style.
    StoreStyles(store, "销售单.KTX", {});
    EXPECT_EQ(StoredSetId(db, "销售单.KTX"), 0);
    EXPECT_EQ(store.ReadPTmodeID("销售单.KTX"), 0);
    auto t = Blob("three");
    ASSERT_TRUE(store.WriteRPTMode(3, "销售单.KTX", "4:窄版", t));
    EXPECT_EQ(StoredSetId(db, "销售单.KTX"), 3);
    EXPECT_EQ(store.CurrentStyle, 3);
    EXPECT_EQ(store.ReadPTmodeID("销售单.KTX"), 3);

    // Saving the basic style again makes it the printing style.
    auto b = Blob("basic2");
    ASSERT_TRUE(store.WriteRPTMode(0, "销售单.KTX", "无冒号", b));
    EXPECT_EQ(StoredSetId(db, "销售单.KTX"), 0);

    std::vector<std::string> items;
    EXPECT_TRUE(store.GetBriefList("销售单.KTX", items));
    EXPECT_EQ(items, (std::vector<std::string>{"1:基本样式", "4:窄版"}));
    EXPECT_EQ(store.StyleCount("销售单.KTX"), 1);
    EXPECT_EQ(store.StyleCount("没有的报表.KTX"), 0);
    EXPECT_FALSE(store.GetBriefList("没有的报表.KTX", items));
    EXPECT_EQ(items, (std::vector<std::string>{"1:基本样式"}));

    // The basic style's memo is stored as typed when it has no ":".
    auto sess = karst::sql::Session::openFile(db);
    EXPECT_EQ(sess->scalar("SELECT FMemo FROM printqxv WHERE FNames = ?", {Variant(std::string("销售单.KTX"))}).asString(), "无冒号");
}

// A description goes back to the store without the style number of its
// list form, and with every colon the operator typed in it: "月报:A4横向"
// was kept as "A4横向".
TEST(TemplateStore, DescriptionsKeepTheColonsTypedInThem) {
    PrintHome home;
    TRptModeFile store;
    auto b = Blob("basic");
    ASSERT_TRUE(store.WriteRPTMode(0, "月报.KTX", "基本:A4纵向", b));
    const struct {
        int style;
        const char* memo;
        const char* listed;
    } cases[] = {
        {1, "2:横向", "2:横向"},
        {2, "月报:A4横向", "3:月报:A4横向"},
        {3, "4:宽行:连续纸", "4:宽行:连续纸"},
        {4, "12:窄行", "5:窄行"},
        {5, ":无号", "6::无号"},
    };
    for (const auto& c : cases) {
        auto s = Blob(c.memo);
        ASSERT_TRUE(store.WriteRPTMode(c.style, "月报.KTX", c.memo, s)) << c.memo;
    }
    std::vector<std::string> items;
    ASSERT_TRUE(store.GetBriefList("月报.KTX", items));
    std::vector<std::string> want{"1:基本样式"};
    for (const auto& c : cases) want.push_back(c.listed);
    EXPECT_EQ(items, want);
    auto sess = karst::sql::Session::openFile(store.DatabaseFile());
    EXPECT_EQ(sess->scalar("SELECT FMemo FROM printqxv WHERE FNames = ?", {Variant(std::string("月报.KTX"))}).asString(),
              "基本:A4纵向");
}

TEST(TemplateStore, StyleGapsNeverGiveAnEmptyTemplate) {
    PrintHome home;
    TRptModeFile store;
    const auto db = store.DatabaseFile();
    StoreStyles(store, "采购单.KTX", {1, 3});
    // choice stored -> that style; missing -> highest stored below; none -> 0
    const std::pair<int, int> cases[] = {{3, 3}, {2, 1}, {4, 3}, {1, 1}, {0, 0}};
    for (const auto& [chosen, printed] : cases) {
        ASSERT_TRUE(store.SetStyleChoice("采购单.KTX", chosen));
        EXPECT_EQ(store.ReadPTmodeID("采购单.KTX"), printed) << chosen;
    }
    StoreStyles(store, "只有基本.KTX", {});
    ASSERT_TRUE(store.SetStyleChoice("只有基本.KTX", 2));
    EXPECT_EQ(store.ReadPTmodeID("只有基本.KTX"), 0);

    // Reading a style that is not stored fails and keeps the choice.
    ASSERT_TRUE(store.SetStyleChoice("采购单.KTX", 0));
    TMemoryStream out;
    int mode = 2;
    std::vector<std::string> styles;
    EXPECT_FALSE(store.ReadRPTMode(mode, "采购单.KTX", out, &styles));
    EXPECT_TRUE(store.NotStored());
    EXPECT_EQ(StoredSetId(db, "采购单.KTX"), 0);
    // Reading a stored style makes it the printing style.
    mode = 3;
    ASSERT_TRUE(store.ReadRPTMode(mode, "采购单.KTX", out, &styles));
    EXPECT_EQ(Text(out), "style3");
    EXPECT_EQ(out.Position(), 0u);
    EXPECT_EQ(StoredSetId(db, "采购单.KTX"), 3);
    EXPECT_EQ(styles, (std::vector<std::string>{"1:基本样式", "2:样式1", "4:样式3"}));
    mode = 0;
    ASSERT_TRUE(store.ReadRPTMode(mode, "采购单03.KTX", out, nullptr));   // the key drops the number
    EXPECT_EQ(Text(out), "basic");
    EXPECT_EQ(StoredSetId(db, "采购单.KTX"), 0);
    mode = 0;
    EXPECT_FALSE(store.ReadRPTMode(mode, "没有.KTX", out, nullptr));
    EXPECT_TRUE(store.NotStored());
}

TEST(TemplateStore, NamesCompareWithoutCaseAndQuotesAreData) {
    PrintHome home;
    TRptModeFile store;
    const auto db = store.DatabaseFile();
    StoreStyles(store, "Report.KTX", {1});
    EXPECT_EQ(store.ReadPTmodeID("REPORT.ktx"), 1);
    EXPECT_EQ(store.ReadPTmodeID("report.KTX  "), 1);

    // A name with quotes is a value like any other.
    const std::string odd = "O'Brien's 报表'; DROP TABLE printqxv; --.KTX";
    StoreStyles(store, odd, {1, 2});
    EXPECT_TRUE(store.SetStyleChoice(odd, 1));
    EXPECT_EQ(StoredSetId(db, odd), 1);
    EXPECT_EQ(store.ReadPTmodeID(odd), 1);
    EXPECT_EQ(store.ReadPTmodeID("Report.KTX"), 1);
    EXPECT_TRUE(home.messages.empty());
}

TEST(TemplateStore, FailuresAreReportedAndChangeNothing) {
    PrintHome home;
    TRptModeFile store;
    const auto db = store.DatabaseFile();
    StoreStyles(store, "坏的.KTX", {1});
    ASSERT_TRUE(store.SetStyleChoice("坏的.KTX", 1));
    {
        auto s = karst::sql::Session::openFile(db);
        s->exec("UPDATE printqxv SET FStream = ? WHERE FNames = ?", {Variant(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 1, 2}), Variant(std::string("坏的.KTX"))});
    }
    TMemoryStream out;
    int mode = 0;
    EXPECT_FALSE(store.ReadRPTMode(mode, "坏的.KTX", out, nullptr));
    EXPECT_FALSE(store.NotStored());
    EXPECT_TRUE(home.Saw("ReadRPTMode 读取数据出错，请重试一次..."));
    EXPECT_EQ(StoredSetId(db, "坏的.KTX"), 1);

    // A store that cannot be opened: every call says so and reports failure.
    home.messages.clear();
    TRptModeFile broken(home.dir / "not-a-db");
    std::filesystem::create_directories(home.dir / "not-a-db");
    EXPECT_FALSE(broken.SetStyleChoice("坏的.KTX", 1));
    EXPECT_TRUE(home.Saw("SetStyleChoice"));
    auto s = Blob("x");
    EXPECT_FALSE(broken.WriteRPTMode(0, "坏的.KTX", "", s));
    EXPECT_TRUE(home.Saw("WriteRPTMode Error!"));
    EXPECT_EQ(broken.ReadPTmodeID("坏的.KTX"), -1);
    EXPECT_TRUE(home.Saw("ReadPTmodeID ："));
    EXPECT_EQ(broken.StyleCount("坏的.KTX"), 0);
}

TEST(TemplateStore, OldTemplatesAreImportedOnceAndOnlyWithAWritableConfiguration) {
    PrintHome home;
    const auto folder = ModuleDataDir() / "UPDATEQXV";
    std::filesystem::create_directories(folder);
    Tpl t;
    t.Line({"旧模板"});
    ASSERT_TRUE(t.m.SaveToFile(folder / "采购单.QXV"));
    ASSERT_TRUE(t.m.SaveToFile(folder / "销售单.qxv"));

    // The configuration file is made on first use; a read-only one stops
    // the import, so that it does not run again on every call.
    ASSERT_EQ(GetConfig("PRINTLIMIT"), "");
    const auto cfg = ModuleDir() / "PrintFIG.CFG";
    std::filesystem::permissions(cfg, std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
    if (::geteuid() != 0) {
        EXPECT_EQ(ImportOldTemplates(), 0);
        EXPECT_EQ(TRptModeFile().ReadPTmodeID("采购单.KTX"), -1);
    }
    std::filesystem::permissions(cfg, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    EXPECT_EQ(ImportOldTemplates(), 2);
    EXPECT_EQ(GetConfig("UPDATEQXV"), "TRUE");
    TRptModeFile store;
    EXPECT_EQ(store.ReadPTmodeID("采购单.KTX"), 0);
    TMemoryStream out;
    int mode = 0;
    ASSERT_TRUE(store.ReadRPTMode(mode, "销售单.KTX", out, nullptr));
    TReportModel back;
    ASSERT_TRUE(back.LoadFromStream(out));
    EXPECT_EQ(back.Line(0)->Cell(0)->CellText(), "旧模板");
    EXPECT_EQ(ImportOldTemplates(), 0);
}

TEST(TemplateStore, ADamagedOldTemplateIsReportedAndTheOthersAreImportedOnce) {
    // A damaged file among the old templates is refused alone: the import
    // still completes and is marked done, so that it never runs again over
    // the styles the operator edited since.
    PrintHome home;
    const auto folder = ModuleDataDir() / "UPDATEQXV";
    std::filesystem::create_directories(folder);
    Tpl t;
    t.Line({"旧模板"});
    ASSERT_TRUE(t.m.SaveToFile(folder / "采购单.QXV"));
    ASSERT_TRUE(t.m.SaveToFile(folder / "销售单.QXV"));
    TMemoryStream whole;
    ASSERT_TRUE(t.m.SaveToStream(whole, kTemplateVersion));
    for (const char* name : {"坏的.QXV", "0坏的.QXV", "坏的2.QXV"}) {
        std::ofstream f(folder / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(whole.Memory()), static_cast<std::streamsize>(whole.Size() / 2));
    }
    { std::ofstream cfg(ModuleDir() / "PrintFIG.CFG", std::ios::binary); }

    EXPECT_EQ(ImportOldTemplates(), 2);
    EXPECT_EQ(GetConfig("UPDATEQXV"), "TRUE");
    EXPECT_TRUE(home.Saw("坏的.QXV"));
    TRptModeFile store;
    EXPECT_EQ(store.ReadPTmodeID("坏的.KTX"), -1);
    // The operator's own basic style stays as he stored it.
    auto mine = Blob("mine");
    ASSERT_TRUE(store.WriteRPTMode(0, "采购单.KTX", "我的", mine));
    EXPECT_EQ(ImportOldTemplates(), 0);
    TMemoryStream out;
    int mode = 0;
    ASSERT_TRUE(store.ReadRPTMode(mode, "采购单.KTX", out, nullptr));
    EXPECT_EQ(Text(out), "mine");
}
