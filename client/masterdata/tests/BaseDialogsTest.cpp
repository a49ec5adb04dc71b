// Every kind's record dialog adds and edits through its own procedure, and
// what was typed comes back through "d_BaseOne;1"; goods added under a class
// start from the class; the refusals the operator meets (a used goods made
// a class, the duplicate rules, an account code of the wrong length, the
// cash-flow question) write nothing; money fields are never written back.
#include "BaseDialogsFixture.h"

#include "uBaseA.h"
#include "uBaseB.h"
#include "uBaseD.h"
#include "uBaseE.h"
#include "uBaseG.h"
#include "uBaseK.h"
#include "uBaseP.h"
#include "uBaseS.h"
#include "uBaseT.h"
#include "uBaseU.h"

#include "KarstToolBar.h"

#include <cstdio>

using namespace karst::uitest;
using namespace masterdatatest;

namespace {

using Opener = void (*)(const std::string&, const std::string&, char);

// A control, what is typed into it, and the column it comes back in.
// A null `typed` only checks the column (a second column of one control).
struct Field {
    Field(std::string c, const char* t, std::string col, std::string e)
        : control(std::move(c)), set(t != nullptr), typed(t ? t : ""), column(std::move(col)), expected(std::move(e))
    {
    }
    std::string control;
    bool set;
    std::string typed;
    std::string column;
    std::string expected;
};

struct RoundTrip {
    const char* dialog;
    Opener open;
    char mode;
    const char* recordId;
    const char* parentId;
    char letter;
    const char* table;
    const char* savedId;   // empty: the next top-level id of the table
    std::vector<Field> fields;
};

std::vector<Field> Common(const std::string& tag, bool memo = true)
{
    const std::string name = "名称" + tag, code = "C" + tag, note = "备注" + tag;
    std::vector<Field> f{{"edtFullName", name.c_str(), "fullName", name},
                         {"edtPersonCode", code.c_str(), "PersonCode", code},
                         {"chkStop", "1", "deleted", "True"}};
    if (memo) f.push_back({"edtMemo", note.c_str(), "Memo", note});
    return f;
}

std::vector<Field> With(std::vector<Field> a, const std::vector<Field>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Field> GoodsFields{
    {"edtName", "测品", "Name", "测品"},          {"edtPy", "CSSP", "Py", "CSSP"},
    {"edtType", "T-1", "Type", "T-1"},            {"edtStandard", "S-1", "Standard", "S-1"},
    {"edtArea", "上海", "Area", "上海"},          {"edtUnit1", "个", "Unit1", "个"},
    {"edtUnit2", "箱", "Unit2", "箱"},            {"edtUnitRate1", "12", "UnitRate1", "12"},
    {"edtUId", "南方办公设备公司|0000100002", "UID", "0000100002"},
    {"edtUId", nullptr, "uFullName", "南方办公设备公司"},
    {"edtBrand", "启明|00002", "BrandId", "00002"}, {"edtBrand", nullptr, "bFullName", "启明"},
    {"edtcostKind", "2", "costKind", "2"},        {"edtPrice1", "10.5", "Price1", "10.5"},
    {"edtPrice2", "9.75", "Price2", "9.75"},      {"edtPrice3", "9", "Price3", "9"},
    {"edtPrice", "15", "RetailPrice", "15"},      {"edtSafeDay", "7", "SafeDay", "7"},
    {"edtBarCode", "6901234567890", "BarCode", "6901234567890"}};

// The fields of goods that hold stock: their cost method stays the stored
// one whatever the form sends.
std::vector<Field> StockedGoodsFields(const std::string& keptCostKind)
{
    std::vector<Field> f = GoodsFields;
    for (Field& x : f)
        if (x.control == "edtcostKind")
            x.expected = keptCostKind;
    return f;
}

const std::vector<Field> EmployeeFields{
    {"edtPy", "CSZY", "Py", "CSZY"},
    {"edtDid", "采购部|00003", "Did", "00003"},
    {"edtDid", nullptr, "dfullName", "采购部"},
    {"edtBankBill", "6222000011112222", "BankBill", "6222000011112222"},
    {"edtTitle", "工程师", "Title", "工程师"},
    {"edtJob", "主管", "Job", "主管"},
    {"edtbirthday", "1990-05-06", "Birthday", "1990-05-06"},
    {"edtEmail", "a@b.cn", "Email", "a@b.cn"},
    {"edtMobile", "13900000000", "Mobile", "13900000000"},
    {"edtTellphone", "010-1234", "Telephone", "010-1234"},
    {"edtPay", "5800.5", "Pay", "5800.5"},
    {"cbSex", "1", "Sex", "1"},
    {"edtNation", "汉", "Nation", "汉"},
    {"edtIDCard", "110101199005060011", "IDCard", "110101199005060011"},
    {"edtNativePlace", "江苏", "NativePlace", "江苏"},
    {"edtHeight", "172", "Height", "172"},
    {"edtBloodType", "A", "BloodType", "A"},
    {"edtDegree", "本科", "Degree", "本科"},
    {"edtSpecialty", "会计", "Specialty", "会计"},
    {"edtSchool", "某大学", "School", "某大学"},
    {"edtComputerSkill", "熟练", "ComputerSkill", "熟练"},
    {"edtHomeTel", "010-5678", "HomeTel", "010-5678"},
    {"edtRegisterPlace", "南京", "RegisterPlace", "南京"},
    {"cbMarry", "1", "Marry", "1"},
    {"edtLinkman", "王五", "Linkman", "王五"},
    {"edtOnDutyDate", "2021-07-01", "OnDutyDate", "2021-07-01"},
    {"edtHealthState", "良好", "HealthState", "良好"},
    {"edtLinkTel", "139", "LinkTel", "139"},
    {"edtLinkAddress", "北京", "LinkAddress", "北京"},
    {"edtAddress", "上海路1号", "Address", "上海路1号"},
    {"edtQQ", "12345", "QQ", "12345"}};

std::vector<Field> UnitFields(bool client)
{
    std::vector<Field> f{{"edtPy", "CSDW", "Py", "CSDW"},
                         {"edtName", "测单位", "Name", "测单位"},
                         {"edtAId", "华南|00002", "AId", "00002"},
                         {"edtAId", nullptr, "AFullName", "华南"},
                         {"edtAddress", "广州路2号", "Address", "广州路2号"},
                         {"edtTelephone", "020-1", "Telephone", "020-1"},
                         {"edtFax", "020-2", "Fax", "020-2"},
                         {"edtPostCode", "510000", "PostCode", "510000"},
                         {"edtrelation", "赵六", "Relation", "赵六"},
                         {"edtTaxCode", "TAX1", "TaxCode", "TAX1"},
                         {"edtBankAcount", "工行", "BankAcount", "工行"},
                         {"edtGather", "月底", "Gather", "月底"},
                         {"cbCheckDay", "15", "CheckDay", "15"},
                         {"cbCheckBill", "1", "CheckBill", "True"}};
    if (client) {
        f.push_back({"edtBid", "应收账款|0000100005", "BId", "0000100005"});
        f.push_back({"cobpricekind", "4", "PriceKind", "4"});
        f.push_back({"edtYSlimit", "80000", "YSlimit", "80000"});
        f.push_back({"edtGatheringDate", "30", "GatheringDate", "30"});
    } else {
        f.push_back({"edtBid", "应付账款|0000200001", "BId", "0000200001"});
        f.push_back({"cobpricekind", "2", "PriceKind", "2"});
        f.push_back({"edtYFlimit", "50000", "YFlimit", "50000"});
    }
    return f;
}

const std::vector<Field> AccountFields{{"edtName", "简名B", "Name", "简名B"},
                                       {"edtPy", "ZLQ", "Py", "ZLQ"},
                                       {"ComboDirect", "1", "DC", "C"},
                                       {"SCheckBox1", "1", "CashWater", "True"}};

std::vector<RoundTrip> RoundTrips()
{
    const std::vector<Field> py{{"edtPy", "XYZ", "Py", "XYZ"}};
    return {
        {"TfrmBaseG", OpenBaseG, 'A', "", "00002", 'G', "d_Goods", "0000200005", With(Common("G1"), GoodsFields)},
        {"TfrmBaseG", OpenBaseG, 'E', "0000200001", "00002", 'G', "d_Goods", "0000200001",
         With(Common("G2"), StockedGoodsFields("0"))},
        {"TfrmBaseE", OpenBaseE, 'A', "", "00000", 'E', "d_Employee", "00007", With(Common("E1"), EmployeeFields)},
        {"TfrmBaseE", OpenBaseE, 'E', "00002", "00000", 'E', "d_Employee", "00002", With(Common("E2"), EmployeeFields)},
        {"TfrmBaseU", OpenBaseU, 'A', "", "00001", 'U', "d_Utype", "0000100004", With(Common("U1"), UnitFields(false))},
        {"TfrmBaseU", OpenBaseU, 'E', "0000100002", "00001", 'U', "d_Utype", "0000100002", With(Common("U2"), UnitFields(false))},
        {"TfrmBaseK", OpenBaseK, 'A', "", "00002", 'C', "d_Utype", "0000200005", With(Common("K1"), UnitFields(true))},
        {"TfrmBaseK", OpenBaseK, 'E', "0000200001", "00002", 'C', "d_Utype", "0000200001", With(Common("K2"), UnitFields(true))},
        {"TfrmuBaseB", OpenBaseB, 'A', "", "0000100016", 'B', "d_Bursary", "000010001600001",
         With({{"edtFullName", "专利权", "fullName", "专利权"}, {"edtPersonCode", "180101", "PersonCode", "180101"},
               {"edtMemo", "备注B", "Memo", "备注B"}, {"chkStop", "1", "deleted", "True"}},
              AccountFields)},
        {"TfrmuBaseB", OpenBaseB, 'E', "0000100009", "00001", 'B', "d_Bursary", "0000100009",
         With({{"edtFullName", "待摊费用X", "fullName", "待摊费用X"}, {"edtMemo", "备注B2", "Memo", "备注B2"},
               {"chkStop", "1", "deleted", "True"}},
              AccountFields)},
        {"TfrmuBaseA", OpenBaseA, 'A', "", "00000", 'A', "d_Area", "00004", With(Common("A1"), py)},
        {"TfrmuBaseA", OpenBaseA, 'E', "00002", "00000", 'A', "d_Area", "00002", With(Common("A2"), py)},
        {"TfrmBaseD", OpenBaseD, 'A', "", "00000", 'D', "d_Department", "00006", With(Common("D1"), py)},
        {"TfrmBaseD", OpenBaseD, 'E', "00003", "00000", 'D', "d_Department", "00003", With(Common("D2"), py)},
        {"TfrmBaseS", OpenBaseS, 'A', "", "00000", 'S', "d_Stock", "00003",
         With(Common("S1"), {{"edtPy", "XYZ", "Py", "XYZ"}, {"edtName", "简仓", "Name", "简仓"}})},
        {"TfrmBaseS", OpenBaseS, 'E', "00002", "00000", 'S', "d_Stock", "00002",
         With(Common("S2"), {{"edtPy", "XYZ", "Py", "XYZ"}, {"edtName", "简仓", "Name", "简仓"}})},
        {"TfrmBaseP", OpenBaseP, 'A', "", "00000", 'P', "d_Brand", "00003", With(Common("P1"), py)},
        {"TfrmBaseP", OpenBaseP, 'E', "00002", "00000", 'P', "d_Brand", "00002", With(Common("P2"), py)},
        {"TfrmBaseT", OpenBaseT, 'A', "", "00000", 'T', "d_Summary", "",
         With(Common("T1", false), {{"edtPy", "XYZ", "NamePy", "XYZ"}})},
        {"TfrmBaseT", OpenBaseT, 'E', "00001", "00000", 'T', "d_Summary", "00001",
         With(Common("T2", false), {{"edtPy", "XYZ", "NamePy", "XYZ"}})},
    };
}

std::string NextTopId(long long last)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05lld", last + 1);
    return buf;
}

} // namespace

TEST_F(BaseDialogTest, EveryTypedFieldComesBackInEveryKindAndMode)
{
    for (const RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.mode + " " + c.recordId);
        const std::string table = c.table;
        std::string savedId = c.savedId;
        if (savedId.empty())
            savedId = NextTopId(Int("select max(Id) from " + table + " where ParId = '00000'"));
        const bool child = c.mode == 'A' && std::string(c.parentId) != "00000";
        const long long sonsBefore =
            child ? Int("select SonNum from " + table + " where Id = '" + c.parentId + "'") : 0;
        const int callsBefore = SaveCalls();
        Modal.ExpectForm(c.dialog, [&](TForm& f) {
            for (const Field& field : c.fields)
                if (field.set) Put(f, field.control, field.typed);
            ClickButton(f, "btnOk");
            if (c.mode == 'A') ClickButton(f, "edtCanCle");
        });
        c.open(c.recordId, c.parentId, c.mode);
        Modal.Verify();
        EXPECT_EQ(SaveCalls(), callsBefore + 1);
        const auto row = One(c.letter, savedId);
        ASSERT_FALSE(row.empty()) << savedId;
        for (const Field& field : c.fields) {
            auto it = row.find(field.column);
            ASSERT_NE(it, row.end()) << field.column;
            EXPECT_EQ(it->second, field.expected) << field.control << " -> " << field.column;
        }
        if (child) {
            EXPECT_EQ(Int("select SonNum from " + table + " where Id = '" + c.parentId + "'"), sonsBefore + 1);
        }
    }
}

TEST_F(BaseDialogTest, GoodsAddedUnderAClassStartFromTheClass)
{
    Exec("update d_Goods set Name = '配件', Standard = '标准', Type = '型', Area = '深圳', Unit1 = '件', Unit2 = '盒',"
         " UnitRate1 = 6, Uid = '0000100003', BrandId = '00001', CostKind = 1, Price1 = 100, Price2 = 90,"
         " Price3 = 80, RetailPrice = 120, SafeDay = 5, BarCode = '690', Memo = '类备注', Py = 'DNPJ'"
         " where Id = '00002'");
    const long long maxRec = Int("select max(Rec) from d_Goods");
    const long long classRec = Int("select Rec from d_Goods where Id = '00002'");
    const std::map<std::string, std::string> expected{
        {"edtFullName", "电脑配件"}, {"edtName", "配件"},   {"edtStandard", "标准"}, {"edtType", "型"},
        {"edtArea", "深圳"},         {"edtUnit1", "件"},    {"edtUnit2", "盒"},      {"edtUnitRate1", "6"},
        {"edtUId", "北方存储器材厂|0000100003"},            {"edtBrand", "云杉|00001"},
        {"edtcostKind", "1"},        {"edtPrice1", "100"},  {"edtPrice2", "90"},     {"edtPrice3", "80"},
        {"edtPrice", "120"},         {"edtSafeDay", "5"},   {"edtBarCode", "690"},   {"edtMemo", "类备注"},
        {"edtPersonCode", "02"},     {"edtPy", ""}};
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        for (const auto& [control, value] : expected) EXPECT_EQ(Shown(f, control), value) << control;
        Put(f, "edtFullName", "蓝牙适配器");
        Put(f, "edtPersonCode", "0205");
        ClickButton(f, "btnOk");
        // the template comes back for the next record
        EXPECT_EQ(Shown(f, "edtFullName"), "电脑配件");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseG("", "00002", 'A');
    Modal.Verify();
    auto g = One('G', "0000200005");
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(g["fullName"], "蓝牙适配器");
    EXPECT_EQ(g["Unit2"], "盒");
    EXPECT_EQ(g["Price1"], "100");
    EXPECT_EQ(g["UID"], "0000100003");
    EXPECT_EQ(g["costKind"], "1");
    EXPECT_EQ(g["Py"], "LYSPQ");   // made from its own name, not the class's
    EXPECT_EQ(Int("select SonNum from d_Goods where Id = '00002'"), 5);
    EXPECT_EQ(Int("select Rec from d_Goods where Id = '0000200005'"), maxRec + 1);
    EXPECT_EQ(Int("select ParRec from d_Goods where Id = '0000200005'"), classRec);
}

TEST_F(BaseDialogTest, AddingUnderAUsedGoodsIsRefusedAndWritesNothing)
{
    const std::string before = Fingerprint("d_Goods");
    const int calls = SaveCalls();
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        Put(f, "edtFullName", "台式机A型");
        Put(f, "edtPersonCode", "010101");
        ExpectMsg("云杉商用台式机不能被分类！");
        ClickButton(f, "btnOk");
        EXPECT_EQ(Shown(f, "edtFullName"), "台式机A型");   // the dialog keeps what was typed
        ClickButton(f, "edtCanCle");
    });
    OpenBaseG("", "0000100001", 'A');
    Modal.Verify();
    EXPECT_EQ(SaveCalls(), calls + 1);
    EXPECT_EQ(Fingerprint("d_Goods"), before);
    EXPECT_EQ(Int("select SonNum from d_Goods where Id = '0000100001'"), 0);
}

TEST_F(BaseDialogTest, GoodsNamesFollowTheDuplicateRule)
{
    struct Case {
        int rule;
        bool saved;
    };
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.rule);
        Exec("update d_BasicConfig set Kind = " + std::to_string(c.rule) + " where sNo = 6");
        const std::string before = Fingerprint("d_Goods");
        Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
            Put(f, "edtFullName", "云杉笔记本电脑");
            Put(f, "edtPersonCode", "01" + std::to_string(50 + c.rule));
            if (!c.saved) ExpectMsg("此记录的编号和全名与其它记录相同，与你的配置不符！\r请更改记录或在基本信息设置模块更改配置！");
            ClickButton(f, "btnOk");
            ClickButton(f, "edtCanCle");
        });
        OpenBaseG("", "00001", 'A');
        Modal.Verify();
        if (c.saved) {
            EXPECT_EQ(Int("select count(*) from d_Goods where FullName = '云杉笔记本电脑'"), 2);
        } else {
            EXPECT_EQ(Fingerprint("d_Goods"), before);
        }
    }
}

TEST_F(BaseDialogTest, BankSubAccountWithAWrongCodeLengthIsRefused)
{
    const std::string before = Fingerprint("d_Bursary");
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmuBaseB&>(f);
        // the pattern of the level under a second-level account: 4 and 2
        EXPECT_EQ(std::string(d.SLabelLabel1->CaptionValue), "****-**  ");
        EXPECT_EQ(Shown(f, "edtFullName"), "银行存款");   // the parent is the template
        Put(f, "edtFullName", "工行存款");
        Put(f, "edtPersonCode", "10021");
        ExpectMsg("会计科目的编码不符合用户配置里科目级长设置不能保存！");
        ClickButton(f, "btnOk");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseB("", "0000100004", 'A');
    Modal.Verify();
    EXPECT_EQ(Fingerprint("d_Bursary"), before);
}

TEST_F(BaseDialogTest, SwitchingCashFlowOnAnAccountUsedInVouchersAsksFirst)
{
    ASSERT_GT(Int("select count(*) from d_cw_Account where BId = '0000100004'"), 0);
    const int calls = SaveCalls();
    // Cancel: nothing is saved and the dialog stays open.
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        Put(f, "SCheckBox1", "0");
        Put(f, "edtMemo", "改过");
        ExpectMsgDlg("该会计科在凭证中已被使用，修改核算现金流量选项后会影响现金流量数据请确定是否修改！", "Cancel");
        ClickButton(f, "btnOk");
        EXPECT_EQ(int(f.ModalResult), mrNone);
        ClickButton(f, "edtCanCle");
    });
    OpenBaseB("0000100004", "00001", 'E');
    Modal.Verify();
    EXPECT_EQ(SaveCalls(), calls);
    EXPECT_EQ(Int("select count(*) from d_Bursary where Id = '0000100004' and CashWater = 1"), 1);
    EXPECT_EQ(Text("select Memo from d_Bursary where Id = '0000100004'"), "");
    // OK: saved.
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        Put(f, "SCheckBox1", "0");
        ExpectMsgDlg("该会计科在凭证中已被使用", "OK");
        ClickButton(f, "btnOk");
    });
    OpenBaseB("0000100004", "00001", 'E');
    Modal.Verify();
    EXPECT_EQ(Int("select count(*) from d_Bursary where Id = '0000100004' and CashWater = 1"), 0);
    // An account no voucher uses is switched without a question.
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        Put(f, "SCheckBox1", "1");
        ClickButton(f, "btnOk");
    });
    OpenBaseB("0000100016", "00001", 'E');
    Modal.Verify();
    EXPECT_EQ(Int("select count(*) from d_Bursary where Id = '0000100016' and CashWater = 1"), 1);
}

TEST_F(BaseDialogTest, EditsLeaveOpeningsBalancesAndSetPricesAlone)
{
    // The opening payable changes while the supplier's dialog is open.
    const double balance = Scalar("select YFamount from d_Utype where Id = '0000100001'").toDouble();
    Modal.ExpectForm("TfrmBaseU", [&](TForm& f) {
        EXPECT_EQ(Shown(f, "edtYFTotal00"), "30000");
        Exec("update d_Utype set YFamount00 = 35000, YFamount = YFamount + 5000 where Id = '0000100001'");
        Put(f, "edtTelephone", "021-888");
        ClickButton(f, "btnOk");
    });
    OpenBaseU("0000100001", "00001", 'E');
    Modal.Verify();
    EXPECT_EQ(Text("select Telephone from d_Utype where Id = '0000100001'"), "021-888");
    EXPECT_DOUBLE_EQ(Scalar("select YFamount00 from d_Utype where Id = '0000100001'").toDouble(), 35000);
    EXPECT_DOUBLE_EQ(Scalar("select YFamount from d_Utype where Id = '0000100001'").toDouble(), balance + 5000);

    // Prices 4 and 5 and the lowest sale price, set by the price window.
    Exec("update d_Goods set Price4 = 3600, Price5 = 3550, LowSalePrice = 3400 where Id = '0000100001'");
    const auto before = One('G', "0000100001");
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        Put(f, "edtPrice1", "3950");
        ClickButton(f, "btnOk");
    });
    OpenBaseG("0000100001", "00001", 'E');
    Modal.Verify();
    auto after = One('G', "0000100001");
    EXPECT_EQ(after["Price1"], "3950");
    for (const char* column : {"Price4", "Price5", "LowSalePrice", "Price2", "RetailPrice"})
        EXPECT_EQ(after[column], before.at(column)) << column;
}

// The 助记码 box holds the code of the name the dialog was opened with (the
// record edited, or the record an add starts from): a new full name takes
// its own code unless the operator wrote one of his own, so that the
// pickers find the record by its name's initials and not by another's.
TEST_F(BaseDialogTest, AQuickCodeFollowsANewNameUnlessTheOperatorWroteHisOwn)
{
    Exec("update d_Area set Py = 'DONG' where Id = '00001'");   // the operator's own code
    struct Case {
        const char* form;
        Opener open;
        const char* id;
        const char* parent;
        char mode;
        const char* newName;
        const char* typedPy;   // null: the box is left as it opened
        const char* table;
        const char* py;
    } cases[] = {
        {"TfrmBaseE", OpenBaseE, "00001", "00000", 'E', "李明", nullptr, "d_Employee", "LM"},
        {"TfrmBaseD", OpenBaseD, "00004", "00000", 'A', "后勤部", nullptr, "d_Department", "HQB"},
        {"TfrmBaseU", OpenBaseU, "0000100001", "00001", 'A', "南方五金有限公司", nullptr, "d_Utype", "NFWJYXGS"},
        {"TfrmBaseU", OpenBaseU, "0000100001", "00001", 'E', "华东电子有限公司", nullptr, "d_Utype", "HDDZYXGS"},
        {"TfrmBaseE", OpenBaseE, "00002", "00000", 'E', "李明明", "XM", "d_Employee", "XM"},
        {"TfrmuBaseA", OpenBaseA, "00001", "00000", 'E', "华东区", nullptr, "d_Area", "DONG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.mode + " " + c.newName);
        Modal.ExpectForm(c.form, [&](TForm& f) {
            Put(f, "edtFullName", c.newName);
            if (c.mode == 'A') Put(f, "edtPersonCode", "");
            if (c.typedPy) Put(f, "edtPy", c.typedPy);
            ClickButton(f, "btnOk");
            if (c.mode == 'A') ClickButton(f, "edtCanCle");
        });
        c.open(c.id, c.parent, c.mode);
        Modal.Verify();
        EXPECT_EQ(Text(std::string("select Py from ") + c.table + " where FullName = '" + c.newName + "'"), c.py);
    }
    // the record an add started from keeps its own
    EXPECT_EQ(Text("select Py from d_Department where Id = '00004'"), "XSB");
}
