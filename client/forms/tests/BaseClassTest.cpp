// The form root: rights, tool-button rights, condition terms and the
// binding of labelled controls both ways.
#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"
#include "ParamsList.h"
#include "UiTesting.h"
#include "uBaseClass.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include <fstream>
#include <memory>

using namespace karst::uitest;

namespace {
class BaseClassTest : public UiTest {};
}

TEST_F(BaseClassTest, HasRightFollowsTheRightString)
{
    TfrmBaseClass f(nullptr);
    EXPECT_TRUE(f.HasRight(5));  // no module, no rights: everything passes
    f.ModuleCaption = "商品库存";
    f.RightString = "01111";
    struct Case {
        const char* Rights;
        int N;
        bool Expected;
    };
    const Case cases[] = {
        {"01111", 0, true},  {"01111", 101, true}, {"01111", 1, true}, {"00111", 1, false},
        {"00111", 2, true},  {"00111", 100, false}, {"00111", -3, true}, {"", 7, true},
    };
    for (const Case& c : cases) {
        f.RightString = c.Rights;
        EXPECT_EQ(f.HasRight(c.N), c.Expected) << c.Rights << " " << c.N;
    }
    f.ModuleCaption = "";
    f.RightString = "00000";
    EXPECT_TRUE(f.HasRight(3));
}

TEST_F(BaseClassTest, ToolButtonsFollowRightsAndTagZeroAlwaysShows)
{
    TfrmBaseClass f(nullptr);
    f.ModuleCaption = "销售单";
    f.RightString = std::string(101, '0');
    auto* bar = new TToolBar(&f);
    auto add = [&](TBtnType kind, int tag) {
        auto* b = new TKarstTButton(&f);
        b->Parent = bar;
        b->BtnType = kind;
        b->Tag = tag;
        b->Visible = true;
        return b;
    };
    auto* free = add(tbtNew, 0);
    auto* denied = add(tbtEdit, 3);
    auto* print = add(tbtPrint, 0);
    f.RightString[3] = '1';
    auto* allowed = add(tbtDelete, 3);
    f.BindParamControls(0);
    EXPECT_TRUE(free->Visible);
    EXPECT_TRUE(denied->Visible);  // right 3 is the fourth character
    EXPECT_TRUE(allowed->Visible);
    EXPECT_FALSE(print->Visible);
    EXPECT_FALSE(f.CanPrint);

    f.RightString = std::string(101, '0');
    denied->Visible = true;
    f.RightString[10] = '1';
    print->Visible = true;
    f.BindParamControls(0);
    EXPECT_FALSE(denied->Visible);
    EXPECT_TRUE(print->Visible);
    EXPECT_TRUE(f.CanPrint);
}

TEST_F(BaseClassTest, AddParamTermsKeepsTheFirstConditionOfAKind)
{
    PeriodStartDate = "2004-03-01";
    PeriodEndDate = "2004-03-31";
    TfrmBaseClass f(nullptr);
    f.AddParamTerms({bStype, bGtype, bPeriodBegin, bPeriodEnd, 200});
    ASSERT_TRUE(f.Params);
    EXPECT_EQ(f.Params->Count(), 5);
    ToneTerm* s = f.Params->FindTerm(bStype);
    EXPECT_EQ(s->Caption, "仓库");
    EXPECT_EQ(s->EditKind, 2);
    EXPECT_EQ(s->SelectOptions, (TBaseSelectOptions{pSelectClass, pAllSelect}));
    s->Text = "一号仓";
    f.AddParamTerms({bStype});
    EXPECT_EQ(f.Params->Count(), 5);
    EXPECT_EQ(f.Params->FindTerm(bStype)->Text, "一号仓");
    EXPECT_EQ(f.Params->FindTerm(bPeriodBegin)->Text, "2004-03-01");
    EXPECT_EQ(f.Params->FindTerm(bPeriodEnd)->Caption, "结束时间");
    EXPECT_EQ(f.Params->FindTerm(bPeriodEnd)->Text, "2004-03-31");
    EXPECT_EQ(f.Params->FindTerm(200)->Caption, "");
}

TEST_F(BaseClassTest, CreateWithKindCopiesTheList)
{
    TParamsList list;
    list.AddTerm(bGtype, "商品", "钢笔", "00001");
    TfrmBaseClass f(nullptr, 'S', &list);
    EXPECT_EQ(f.Kind, 'S');
    ASSERT_TRUE(f.Params);
    list.SetParamText(bGtype, "changed");
    EXPECT_EQ(f.Params->GetParamText(bGtype), "钢笔");
}

TEST_F(BaseClassTest, BindingAndReadBackPerControlKind)
{
    PeriodStartDate = "2004-03-01";
    PeriodEndDate = "2004-03-31";
    LoginDate = EncodeDate(2004, 3, 15);
    TParamsList list;
    list.AddTerm(bGtype, "货品", "钢笔", "00001");
    list.AddTerm(bPeriodBegin, "", "", "");
    list.AddTerm(bPeriodEnd, "", "不是日期", "");
    list.AddTerm(bCMode, "方式", "", "2");
    list.AddTerm(bRedOld, "红字", "", "1 ");
    list.AddTerm(bDraft, "草稿", "", "1");
    list.AddTerm(bOperator, "经手人", "张三", "");
    TfrmBaseClass f(nullptr, 0, &list);

    auto* edit = new TSLabelBtnEdit(&f);
    edit->ParaType = bGtype;
    auto* missing = new TSLabelBtnEdit(&f);
    missing->ParaType = bEType;
    missing->Text = "留下";
    auto* begin = new TSLabelDate(&f);
    begin->Paratype = bPeriodBegin;
    auto* end = new TSLabelDate(&f);
    end->Paratype = bPeriodEnd;
    auto* combo = new TSLabelComboBox(&f);
    combo->Paratype = bCMode;
    combo->Items->SetText("a\nb\nc");
    auto* radio = new TSRadioButton(&f);
    radio->Paratype = bRedOld;
    auto* check = new TSCheckBox(&f);
    check->Paratype = bDraft;
    auto* label = new TSLabelLabel(&f);
    label->Paratype = bOperator;

    f.BindParamControls(0);
    EXPECT_EQ(std::string(edit->Caption), "货品");
    EXPECT_EQ(std::string(edit->Text), "钢笔");
    EXPECT_EQ(std::string(edit->Typeid), "00001");
    EXPECT_EQ(edit->Color, f.FaceColor);
    EXPECT_EQ(std::string(missing->Text), "");  // kind not in the list
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", begin->Date), "2004-03-01");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", end->Date), "2004-03-15");  // unparsable: login date
    EXPECT_EQ(combo->ItemIndex, 2);
    EXPECT_EQ(std::string(combo->Caption), "方式");
    EXPECT_FALSE(radio->Checked);  // "1 " is not "1"
    EXPECT_EQ(std::string(radio->Caption), "红字");
    EXPECT_TRUE(check->Checked);
    EXPECT_EQ(std::string(label->CaptionValue), "张三");
    EXPECT_EQ(std::string(label->CaptionName), "经手人");

    edit->Text = "铅笔";
    edit->Typeid = "00002";
    combo->ItemIndex = 1;
    radio->Checked = true;
    check->Checked = false;
    end->Date = EncodeDate(2004, 4, 30);
    f.ReadParamControls();
    EXPECT_EQ(f.Params->GetParamText(bGtype), "铅笔");
    EXPECT_EQ(f.Params->GetParamValue(bGtype), "00002");
    EXPECT_EQ(f.Params->GetParamValue(bCMode), "1");
    EXPECT_EQ(f.Params->GetParamText(bCMode), "b");
    EXPECT_EQ(f.Params->GetParamValue(bRedOld), "1");
    EXPECT_EQ(f.Params->GetParamText(bRedOld), "是");
    EXPECT_EQ(f.Params->GetParamValue(bDraft), "0");
    EXPECT_EQ(f.Params->GetParamText(bDraft), "否");
    EXPECT_EQ(f.Params->GetParamText(bPeriodEnd), "2004-04-30");
    EXPECT_EQ(f.Params->GetParamValue(bPeriodEnd), "2004-04-30");
    EXPECT_EQ(f.Params->FindTerm(bEType), nullptr);  // not created
}

namespace {
long ResidentKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
} // namespace

TEST_F(BaseClassTest, ADialogOpenedAndClosedAThousandTimesLeaksNothing)
{
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Modal.ExpectForm("TfrmMessageBox", [](TForm& f) { PressKey(&f, VK_RETURN); });
            ShowMsgDlg("第" + std::to_string(i) + "次", "", mkConfirmation, {mbYes, mbNo});
        }
        ProcessEvents();
    };
    const int formsBefore = Screen->FormCount();
    round(100);  // warm-up: fonts, icons, caches
    const long before = ResidentKb();
    round(1000);
    const long after = ResidentKb();
    EXPECT_EQ(Screen->FormCount(), formsBefore);
    EXPECT_LT(after - before, 4 * 1024) << "kB grown over 1,000 dialogs";
}
