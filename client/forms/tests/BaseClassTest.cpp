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

#include <QTabBar>
#include <fstream>
#include <memory>

using namespace karst::uitest;

namespace {
class BaseClassTest : public UiTest {};
}

// N is a zero-based position in the right string: in "00111" right 1 is '0' and refused, right 2
// is '1' and granted.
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
    // The edges: N of 0 or below passes whatever the string holds, and so does 101. N = 100 still
    // counts as a right, and a string too short to reach it refuses. An empty string lets right 7
    // pass.
    const Case cases[] = {
        {"01111", 0, true},  {"01111", 101, true}, {"01111", 1, true}, {"00111", 1, false},
        {"00111", 2, true},  {"00111", 100, false}, {"00111", -3, true}, {"", 7, true},
    };
    for (const Case& c : cases) {
        f.RightString = c.Rights;
        EXPECT_EQ(f.HasRight(c.N), c.Expected) << c.Rights << " " << c.N;
    }
    // Without a module caption the string is not consulted, even when it is all zeros.
    f.ModuleCaption = "";
    f.RightString = "00000";
    EXPECT_TRUE(f.HasRight(3));
}

TEST_F(BaseClassTest, ToolButtonsFollowRightsAndTagZeroAlwaysShows)
{
    TfrmBaseClass f(nullptr);
    f.ModuleCaption = "销售单";
    // 101 characters cover the positions 0 to 100, so no answer here comes from a string that is
    // too short.
    f.RightString = std::string(101, '0');
    auto* bar = new TToolBar(&f);
    auto add = [&](TBtnType kind, int tag) {
        auto* b = new TKarstTButton(&f);
        b->Parent = bar;
        b->BtnType = kind;
        b->Tag = tag;
        // Each button starts visible, so a hidden one must have been hidden by the binding.
        b->Visible = true;
        return b;
    };
    auto* free = add(tbtNew, 0);
    auto* denied = add(tbtEdit, 3);
    // A print button ignores the rule for Tag 0: it depends on right 10, which is still '0' here,
    // and CanPrint follows it.
    auto* print = add(tbtPrint, 0);
    // Right 3 is granted before the first binding, so both buttons with Tag 3 stay visible in this
    // half; "denied" earns its name only in the second.
    f.RightString[3] = '1';
    auto* allowed = add(tbtDelete, 3);
    f.BindParamControls(0);
    EXPECT_TRUE(free->Visible);
    EXPECT_TRUE(denied->Visible);  // right 3 is the fourth character
    EXPECT_TRUE(allowed->Visible);
    EXPECT_FALSE(print->Visible);
    EXPECT_FALSE(f.CanPrint);

    // All rights are withdrawn and only right 10 is given back, which swaps the results: the Tag 3
    // button goes and the print button returns.
    f.RightString = std::string(101, '0');
    denied->Visible = true;
    f.RightString[10] = '1';
    // The first binding hid the button, so it is shown again to give the second binding the same
    // starting point.
    print->Visible = true;
    f.BindParamControls(0);
    EXPECT_FALSE(denied->Visible);
    EXPECT_TRUE(print->Visible);
    EXPECT_TRUE(f.CanPrint);
}

// A window opened under a function prints by the function's print right;
// one opened by another window has no function of its own and prints as
// its opener set it, whatever it was before binding.
TEST_F(BaseClassTest, PrintFollowsTheFunctionOrElseTheOpener)
{
    struct Case {
        const char* Module;
        char PrintRight;
        bool OpenerLets;
        bool Expected;
    };
    // Each pair sets the print right against the opener's wish. With a module the right wins both
    // times; without one the opener wins, even though the right says the opposite.
    const Case cases[] = {
        {"销售单", '1', false, true}, {"销售单", '0', true, false},
        {"", '1', false, false},      {"", '0', true, true},
    };
    for (const Case& c : cases) {
        TfrmBaseClass f(nullptr);
        f.ModuleCaption = c.Module;
        // All rights but the print right are granted, so a hidden button can only be due to
        // position 10.
        f.RightString = std::string(101, '1');
        f.RightString[10] = c.PrintRight;
        auto* bar = new TToolBar(&f);
        auto* print = new TKarstTButton(&f);
        print->Parent = bar;
        print->BtnType = tbtPrint;
        print->Visible = true;
        // Must be set before binding, which either keeps this value or replaces it by the
        // function's right.
        f.CanPrint = c.OpenerLets;
        f.BindParamControls(0);
        EXPECT_EQ(f.CanPrint, c.Expected) << c.Module << " " << c.PrintRight;
        EXPECT_EQ(print->Visible, c.Expected) << c.Module << " " << c.PrintRight;
    }
}

TEST_F(BaseClassTest, AddParamTermsKeepsTheFirstConditionOfAKind)
{
    // The period dates are globals that AddParamTerms uses as the initial text of the two period
    // conditions.
    PeriodStartDate = "2004-03-01";
    PeriodEndDate = "2004-03-31";
    TfrmBaseClass f(nullptr);
    // 200 is a kind without a caption of its own. It still gets a term, which is why the count is
    // five.
    f.AddParamTerms({bStype, bGtype, bPeriodBegin, bPeriodEnd, 200});
    ASSERT_TRUE(f.Params);
    EXPECT_EQ(f.Params->Count(), 5);
    ToneTerm* s = f.Params->FindTerm(bStype);
    EXPECT_EQ(s->Caption, "仓库");
    EXPECT_EQ(s->EditKind, 2);
    EXPECT_EQ(s->SelectOptions, (TBaseSelectOptions{pSelectClass, pAllSelect}));
    // A marker text: had the second AddParamTerms replaced the term, it would be gone, and had it
    // added another, the count would be six.
    s->Text = "一号仓";
    f.AddParamTerms({bStype});
    EXPECT_EQ(f.Params->Count(), 5);
    EXPECT_EQ(f.Params->FindTerm(bStype)->Text, "一号仓");
    EXPECT_EQ(f.Params->FindTerm(bPeriodBegin)->Text, "2004-03-01");
    EXPECT_EQ(f.Params->FindTerm(bPeriodEnd)->Caption, "结束时间");
    EXPECT_EQ(f.Params->FindTerm(bPeriodEnd)->Text, "2004-03-31");
    EXPECT_EQ(f.Params->FindTerm(200)->Caption, "");

    // Record conditions are picked, never ticked; dates are dates.
    TfrmBaseClass g(nullptr);
    g.AddParamTerms({bBtype, bGtype, bUtype, bPtype, bCType, bEType, bStype, bDType, bSType2, bPeriodBegin});
    for (int kind : {bBtype, bGtype, bUtype, bPtype, bCType, bEType, bStype, bDType, bSType2})
        EXPECT_EQ(g.Params->FindTerm(kind)->EditKind, 2) << kind;
    // Edit kind 6 is the date editor, where 2 is the record picker.
    EXPECT_EQ(g.Params->FindTerm(bPeriodBegin)->EditKind, 6);
}

TEST_F(BaseClassTest, CreateWithKindCopiesTheList)
{
    TParamsList list;
    list.AddTerm(bGtype, "商品", "钢笔", "00001");
    TfrmBaseClass f(nullptr, 'S', &list);
    EXPECT_EQ(f.Kind, 'S');
    ASSERT_TRUE(f.Params);
    // The caller's list is changed after the form was built. The form still holds the old text, so
    // it owns a copy and not a reference.
    list.SetParamText(bGtype, "changed");
    EXPECT_EQ(f.Params->GetParamText(bGtype), "钢笔");
}

TEST_F(BaseClassTest, BindingAndReadBackPerControlKind)
{
    PeriodStartDate = "2004-03-01";
    PeriodEndDate = "2004-03-31";
    // The login date differs from both period dates, so the check of the end date shows which of
    // them was used as the fallback.
    LoginDate = EncodeDate(2004, 3, 15);
    TParamsList list;
    list.AddTerm(bGtype, "货品", "钢笔", "00001");
    // The terms cover one special case each: an empty date text, a text that is no date, a combo
    // index held as a value, a flag with a trailing blank and a plain flag.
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
    // Text is put in beforehand to show that binding clears an edit whose kind has no term, and
    // does not merely leave it alone.
    missing->Text = "留下";
    auto* begin = new TSLabelDate(&f);
    begin->Paratype = bPeriodBegin;
    auto* end = new TSLabelDate(&f);
    end->Paratype = bPeriodEnd;
    auto* combo = new TSLabelComboBox(&f);
    combo->Paratype = bCMode;
    // Value "2" is a zero-based index into these items and selects "c".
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
    // The empty text of the begin term gives the start of the period, unlike the unparsable end
    // text below.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", begin->Date), "2004-03-01");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", end->Date), "2004-03-15");  // unparsable: login date
    EXPECT_EQ(combo->ItemIndex, 2);
    EXPECT_EQ(std::string(combo->Caption), "方式");
    EXPECT_FALSE(radio->Checked);  // "1 " is not "1"
    EXPECT_EQ(std::string(radio->Caption), "红字");
    EXPECT_TRUE(check->Checked);
    EXPECT_EQ(std::string(label->CaptionValue), "张三");
    EXPECT_EQ(std::string(label->CaptionName), "经手人");

    // From here the other direction is tested: the controls are changed as an operator would do it
    // and ReadParamControls writes them into the form's terms.
    edit->Text = "铅笔";
    edit->Typeid = "00002";
    combo->ItemIndex = 1;
    radio->Checked = true;
    check->Checked = false;
    end->Date = EncodeDate(2004, 4, 30);
    f.ReadParamControls();
    EXPECT_EQ(f.Params->GetParamText(bGtype), "铅笔");
    EXPECT_EQ(f.Params->GetParamValue(bGtype), "00002");
    // A combo box stores its index as the value and the item as the text: index 1 gives "1" and
    // "b".
    EXPECT_EQ(f.Params->GetParamValue(bCMode), "1");
    EXPECT_EQ(f.Params->GetParamText(bCMode), "b");
    // Check boxes and radio buttons store "1" or "0" as the value and 是 or 否 as the text.
    EXPECT_EQ(f.Params->GetParamValue(bRedOld), "1");
    EXPECT_EQ(f.Params->GetParamText(bRedOld), "是");
    EXPECT_EQ(f.Params->GetParamValue(bDraft), "0");
    EXPECT_EQ(f.Params->GetParamText(bDraft), "否");
    // A date has no separate id, so the same string goes into both text and value.
    EXPECT_EQ(f.Params->GetParamText(bPeriodEnd), "2004-04-30");
    EXPECT_EQ(f.Params->GetParamValue(bPeriodEnd), "2004-04-30");
    // Reading back fills existing terms only; the edit of kind bEType has none and does not cause
    // one to be added.
    EXPECT_EQ(f.Params->FindTerm(bEType), nullptr);  // not created
}

namespace {
// Resident memory of this process in kB, taken from the VmRSS line that Linux reports. The result
// is 0 when no such line is found.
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
            // The expectation has to be registered before each dialog, because ShowMsgDlg returns
            // only once the dialog has been closed.
            Modal.ExpectForm("TfrmMessageBox", [](TForm& f) { PressKey(&f, VK_RETURN); });
            ShowMsgDlg("第" + std::to_string(i) + "次", "", mkConfirmation, {mbYes, mbNo});
        }
        // Lets queued work, such as deferred deletion, finish before anything is measured.
        ProcessEvents();
    };
    const int formsBefore = Screen->FormCount();
    round(100);  // warm-up: fonts, icons, caches
    const long before = ResidentKb();
    round(1000);
    const long after = ResidentKb();
    EXPECT_EQ(Screen->FormCount(), formsBefore);
    // The limit of 4,096 kB over 1,000 dialogs allows about 4 kB each, so small allocator noise
    // passes while a dialog left behind each time does not.
    EXPECT_LT(after - before, 4 * 1024) << "kB grown over 1,000 dialogs";
}

// ---- printing entry, picker for bound edits, owner-drawn tabs ------------------

#include "SystemMessage.h"
#include "uOpeners.h"
#include "uPrintData.h"
#include "uSelectBase.h"
#include "KarstCommon.h"

TEST_F(BaseClassTest, PrintTemplateNameKeepsTheCaptionUpToItsFirstDash)
{
    struct Case {
        const char* Caption;
        int N;
        const char* Name;
    };
    // The caption is kept up to and including its first dash, or whole if it has none. The number
    // is appended for 1, 2 and 3 in these cases, but not for 0, 4 and 10: "a-b-c" with 3 gives
    // "a-3".
    const Case cases[] = {
        {"销售单-明细", 2, "销售单-2"}, {"销售单-明细", 0, "销售单-"},  {"销售单-明细", 4, "销售单-"},
        {"库存状况表", 10, "库存状况表"}, {"库存状况表", 1, "库存状况表1"}, {"a-b-c", 3, "a-3"},
    };
    TfrmBaseClass f(nullptr);
    for (const Case& c : cases) {
        f.Caption = c.Caption;
        EXPECT_EQ(f.PrintTemplateName(c.N), c.Name) << c.Caption << " " << c.N;
    }
}

TEST_F(BaseClassTest, PrintFormPrintsOrPreviewsAndThePrintButtonPrints)
{
    // Stands in for the real print library and records each call, so that nothing is printed.
    TRecordingPrintLibrary printer;
    TPrintLibrary* old = SetPrintLibrary(&printer);
    TfrmBaseClass f(nullptr);
    f.Caption = "销售单-明细";
    f.PrintForm(2);
    // With 10 the call goes to the preview entry and the number stays out of the report name.
    f.Caption = "库存状况表";
    f.PrintForm(10);
    auto* bar = new TToolBar(&f);
    auto* print = new TKarstTButton(&f);
    print->Parent = bar;
    print->BtnType = tbtPrint;
    auto* other = new TKarstTButton(&f);  // Tag 14: the form prints its own way
    other->Parent = bar;
    other->BtnType = tbtPrint;
    other->Tag = 14;
    f.BindParamControls(0);
    Click(print);
    Click(other);
    // Restored before the checks: a failing ASSERT leaves the test at once, and the library
    // pointer would then refer to a local object that no longer exists.
    SetPrintLibrary(old);
    // Two calls from PrintForm and one from the print button make three. The button with Tag 14
    // adds none.
    ASSERT_EQ(printer.Calls.size(), 3u);
    EXPECT_EQ(printer.Calls[0].Entry, "RunPrint");
    EXPECT_EQ(printer.Calls[0].ReportName, "销售单-2.KTX");
    EXPECT_EQ(printer.Calls[1].Entry, "Run_PriveFrm");
    EXPECT_EQ(printer.Calls[1].ReportName, "库存状况表.KTX");
    EXPECT_EQ(printer.Calls[1].Mode, 0);
    EXPECT_EQ(printer.Calls[2].Entry, "RunPrint");
    EXPECT_EQ(printer.Calls[2].ReportName, "库存状况表.KTX");
}

namespace {
// A picker standing in for the master-data one: records what it was asked
// and answers with the given records.
struct FakePicker {
    // A copy of the request, so that tests can inspect it after the picker has returned.
    TSelectBaseRequest Last;
    int Calls = 0;
    TCArray Answer;
    FakePicker()
    {
        // The opener captures this object's address, so it must not stay registered longer than
        // the object lives; the destructor removes it.
        TOpenerTable::Instance().Register(SelectBaseOpenerName, [this](const TOpenerArgs& a) {
            ++Calls;
            auto* r = static_cast<TSelectBaseRequest*>(a.Params);
            Last = *r;
            r->Result = Answer;
            // An empty Answer plays the operator who leaves the picker without choosing.
            return !Answer.empty();
        });
    }
    ~FakePicker() { TOpenerTable::Instance().Unregister(SelectBaseOpenerName); }
};

TCRecord Record(const std::string& id, const std::string& code, const std::string& name, int sons)
{
    TCRecord r;
    r.ID = id;
    r.PersonCode = code;
    r.FullName = name;
    r.SonNum = sons;
    return r;
}
} // namespace

// Follows one edit through a series of picks. The steps build on each other, as the edit keeps the
// text, id and code of the step before.
TEST_F(BaseClassTest, BoundEditsOpenThePickerAndTakeTheChosenRecord)
{
    // Declared before the form, so that it is destroyed after it and the opener stays registered
    // for the form's whole life.
    FakePicker picker;
    TParamsList list;
    list.AddTerm(bStype, "仓库", "一号仓", "00001");
    TfrmBaseClass f(nullptr, 'S', &list);
    auto* edit = new TSLabelBtnEdit(&f);
    edit->ParaType = bStype;
    edit->SelectOptions = TBaseSelectOptions{pSelectClass};
    auto* date = new TSLabelBtnEdit(&f);  // kind 15 opens no picker
    date->ParaType = bPeriodBegin;
    f.BindParamControls(0);
    // Binding installs the handler only for kinds that have a picker, so the date kind gets none.
    ASSERT_TRUE(edit->OnSelectBasic);
    EXPECT_FALSE(date->OnSelectBasic);

    // Typed text that differs from the last chosen text becomes the search text.
    edit->LastText = "一号仓";
    edit->Text = "二";
    picker.Answer = {Record("00002", "S02", "二号仓", 0)};
    bool modified = false;
    edit->OnSelectBasic(edit, "KEYDOWN", modified);
    EXPECT_TRUE(modified);
    ASSERT_EQ(picker.Calls, 1);
    EXPECT_EQ(picker.Last.SearchText, "二");
    EXPECT_EQ(picker.Last.PickKind, ParamTypeToPickKind(bStype));
    EXPECT_EQ(picker.Last.Options, TBaseSelectOptions{pSelectClass});
    // The request carries the Kind the form was created with.
    EXPECT_EQ(picker.Last.CallerKind, 'S');
    EXPECT_EQ(std::string(edit->Text), "二号仓");
    EXPECT_EQ(std::string(edit->LastText), "二号仓");
    EXPECT_EQ(std::string(edit->Typeid), "00002");
    EXPECT_EQ(edit->PerSonCode, "S02");

    // The same record again (blanks aside): the edit stays as it was.
    edit->PerSonCode = "kept";
    picker.Answer = {Record("00002 ", "S02", " 二号仓", 0)};
    edit->OnSelectBasic(edit, "BTNCLICK", modified);
    EXPECT_EQ(picker.Last.SearchText, "");  // only a key press searches
    EXPECT_EQ(edit->PerSonCode, "kept");
    // ... unless the edit held a record number.
    edit->Rec = 3;
    edit->OnSelectBasic(edit, "BTNCLICK", modified);
    EXPECT_EQ(edit->PerSonCode, "S02");
    EXPECT_EQ(edit->Rec, 0);

    // Nothing chosen: modified all the same, the edit unchanged.
    picker.Answer.clear();
    // Cleared so that the check below sees what the handler itself reports.
    modified = false;
    edit->OnSelectBasic(edit, "DBLCLICK", modified);
    EXPECT_TRUE(modified);
    EXPECT_EQ(std::string(edit->Typeid), "00002 ");  // the record's ID as it came

    // A disabled button or an edit that does not pick: no picker at all.
    const int calls = picker.Calls;
    edit->BtnEnabled = false;
    // The flag is still true from the step before, so the false expected next shows that the
    // handler clears it even when it opens no picker.
    edit->OnSelectBasic(edit, "BTNCLICK", modified);
    EXPECT_FALSE(modified);
    edit->BtnEnabled = true;
    edit->RunSelectBasic = false;
    edit->OnSelectBasic(edit, "BTNCLICK", modified);
    EXPECT_FALSE(modified);
    EXPECT_EQ(picker.Calls, calls);
}

TEST_F(BaseClassTest, WithoutAPickerTheOperatorIsToldItIsNotBuilt)
{
    std::vector<std::string> texts;
    // Messages are collected instead of shown. The old handler is put back before the checks,
    // because this one refers to the local vector.
    auto old = karst::shell::SetSystemMessageHandler(
        [&](const karst::shell::SystemMessage& m) { texts.push_back(m.Text); });
    TfrmBaseClass f(nullptr);
    auto* edit = new TSLabelBtnEdit(&f);
    edit->ParaType = bGtype;
    f.BindParamControls(0);
    edit->Text = "笔";
    bool modified = false;
    // No FakePicker exists in this test, so no opener is registered for the picker. The operator
    // gets one message, the typed text stays, and the edit is still reported as modified.
    edit->OnSelectBasic(edit, "BTNCLICK", modified);
    karst::shell::SetSystemMessageHandler(old);
    EXPECT_EQ(texts, std::vector<std::string>{"该功能正在开发中..."});
    EXPECT_TRUE(modified);
    EXPECT_EQ(std::string(edit->Text), "笔");
}

TEST_F(BaseClassTest, TabControlsAreOwnerDrawnInTheFaceColour)
{
    TfrmBaseClass f(nullptr);
    auto* tabs = new TTabControl(&f);
    tabs->Tabs->Add("第一页");
    tabs->Tabs->Add("第二页");
    tabs->SetBounds(0, 0, 200, 60);
    // Installs the owner drawing; the rest of the test checks that it really paints.
    f.StyleGrids();
    EXPECT_TRUE(tabs->OwnerDraw);
    ASSERT_TRUE(tabs->OnDrawTab);
    f.SetBounds(0, 0, 300, 200);
    // The form has to be shown and its events processed so that the tabs are laid out before the
    // snapshot.
    f.Show();
    ProcessEvents();
    const QImage shot = Snapshot(tabs);
    ASSERT_FALSE(shot.isNull());
    // A pixel in the first tab, away from its caption, has the face colour.
    const QRect r = tabs->TabBar()->tabRect(0);
    // tabRect is relative to the tab bar while the snapshot covers the whole control, so the point
    // is mapped. It lies 3 pixels from the tab's left edge at half its height.
    const QPoint p = tabs->TabBar()->mapTo(tabs, r.topLeft() + QPoint(3, r.height() / 2));
    const QColor c = shot.pixelColor(p);
    EXPECT_EQ(RGB(c.red(), c.green(), c.blue()), f.FaceColor);
    f.Hide();
}

#include "uMDIParent.h"
#include "platform/core/StrUtils.h"

TEST_F(BaseClassTest, AConditionBoxOpenedAndClosedAThousandTimesLeaksNothing)
{
    // The four terms use four edit kinds (picker, text, check box, date), so every box builds and
    // destroys one editor of each.
    TParamsList list;
    list.AddTerm(bStype, "仓库", "一号仓", "00001");
    list.SetEditKind(bStype, 2);
    list.AddTerm(bSummary, "摘要", "备用", "备用");
    list.SetEditKind(bSummary, 8);
    list.AddTerm(bDraft, "草稿", "", "1");
    list.SetEditKind(bDraft, 1);
    list.AddTerm(bPeriodBegin, "开始时间", "2004-02-01", "");
    list.SetEditKind(bPeriodBegin, 6);
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Registered before the call, as ShowConditionBox does not return until its form is
            // closed.
            Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
            ASSERT_TRUE(ShowConditionBox("", list));
        }
        ProcessEvents();
    };
    const int formsBefore = Screen->FormCount();
    round(100);  // warm-up
    const long before = ResidentKb();
    round(1000);
    const long after = ResidentKb();
    EXPECT_EQ(Screen->FormCount(), formsBefore);
    // Each confirmed box writes its editors back into the list, so the text has survived 1,100
    // round trips unchanged.
    EXPECT_EQ(list.GetParamText(bStype), "一号仓");
    EXPECT_LT(after - before, 4 * 1024) << "kB grown over 1,000 condition boxes";
}

// A code typed into a condition box's picker edit and Enter: the pick takes
// the key and the focus moves on to the next field; the box is confirmed
// only by an Enter that picks nothing (or by 确定), so its checks never run
// on half-filled conditions.
TEST_F(BaseClassTest, EnterAfterATypedPickInAConditionBoxMovesOnAndDoesNotConfirm)
{
    FakePicker picker;
    TParamsList list;
    list.AddTerm(bBtype, "开始科目", "", "");
    list.SetEditKind(bBtype, 2);
    list.AddTerm(bBtype2, "结束科目", "", "");
    list.SetEditKind(bBtype2, 2);
    list.AddTerm(bFullName, "名称", "", "");
    list.SetEditKind(bFullName, 8);
    // Counts refused confirmations. An Enter that wrongly reached 确定 after the first pick would
    // find the end account empty and raise it to 1.
    int refused = 0;
    Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        std::vector<TSLabelBtnEdit*> edits;
        // The plain name field is a TSLabelBtnEdit as well, which makes three edits in the order
        // of the terms.
        for (const auto& e : box.Editors)
            if (auto* b = dynamic_cast<TSLabelBtnEdit*>(e.Control)) edits.push_back(b);
        ASSERT_EQ(edits.size(), 3u);
        // 确定 refuses while the end account is empty, as a range box does.
        box.btnOk->OnClick = [&box, &refused, end = edits[1]](TObject* s) {
            if (Trim(std::string(end->Text)).empty()) {
                ++refused;
                return;
            }
            box.btnOkClick(s);
        };
        // Each step names the edit, the typed code, the picker's answer and the edit that should
        // have the focus afterwards.
        const struct {
            TSLabelBtnEdit* edit;
            const char* typed;
            TCRecord answer;
            TSLabelBtnEdit* next;
        } steps[] = {
            {edits[0], "1001", Record("0000100001", "1001", "现金", 0), edits[1]},
            {edits[1], "1002", Record("0000100002", "1002", "银行存款", 0), edits[2]},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.typed);
            picker.Answer = {s.answer};
            Focus(s.edit->InnerEdit());
            TypeText(s.edit->InnerEdit(), s.typed);
            PressKey(s.edit->InnerEdit(), VK_RETURN);
            // Gives a queued focus change the chance to happen before the focus is checked.
            ProcessEvents();
            EXPECT_EQ(box.ModalResult(), mrNone) << "the pick's Enter confirmed the box";
            EXPECT_EQ(std::string(s.edit->Text), s.answer.FullName);
            // The edit shows the name but keeps the id: "1001" typed gives the text 现金 and the id
            // "0000100001".
            EXPECT_EQ(std::string(s.edit->Typeid), s.answer.ID);
            EXPECT_EQ(QApplication::focusWidget(), s.next->InnerEdit());
        }
        EXPECT_EQ(refused, 0);
        // Enter in the name edit (no picker) confirms the box.
        PressKey(edits[2]->InnerEdit(), VK_RETURN);
    });
    ASSERT_TRUE(ShowConditionBox("", list));
    // Only the two typed codes opened the picker; the Enter in the name edit confirmed the box
    // without one.
    EXPECT_EQ(picker.Calls, 2);
    // The ids reach the caller's list only through the confirmation, so these checks also show
    // that the replaced handler passed it on.
    EXPECT_EQ(list.GetParamValue(bBtype), "0000100001");
    EXPECT_EQ(list.GetParamValue(bBtype2), "0000100002");
}
