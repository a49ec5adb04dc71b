/*
 * Sets how bill numbers are built: the format pattern of one bill type, and the counting rules and
 * switches that hold for all of them. LoadRules fills the general settings once, while
 * LoadBillType runs again for each bill type chosen and splits its stored pattern over the combo
 * boxes. Edits stay in the controls, with a sample number redrawn as they change, until Save
 * writes everything as one batch. While loading_ is set the event handlers ignore changes made by
 * the code itself. Resetting the counters is separate and takes effect without Save.
 */
#include "uBillNuberSet.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSysComn.h"
#include "uSystemSetSave.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <memory>

using namespace karst::system;

namespace {

// Here the numbers only form the control names, such as chkSwitch13; the visible captions are read
// from d_SystemCon in LoadRules.
constexpr int SwitchIds[3] = {13, 48, 90};

// Sets no position, so each caller has to call SetBounds on the result. The form is the owner, the
// parent only the place where the button appears.
TSBitbtn* Button(TForm* f, const char* name, const char* caption, TControl* parent)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = parent;
    b->Caption = caption;
    return b;
}

// The item list may be empty: rgStyle is created that way and filled from BillNumberStyles
// afterwards.
TRadioGroup* Group(TForm* f, const char* name, const char* caption, TControl* parent,
                   std::initializer_list<const char*> items, int l, int t, int w, int h)
{
    auto* g = new TRadioGroup(f);
    g->Name = name;
    g->Parent = parent;
    g->Caption = caption;
    for (const char* item : items)
        g->Items->Add(item);
    g->SetBounds(l, t, w, h);
    return g;
}

// The bill types in the base-record picker (kind 9) where the picker is
// installed, else in a plain list of the bill types below 60.
bool PickBillTypeFromList(int& billType)
{
    if (TOpenerTable::Instance().Built(SelectBaseOpenerName)) {
        TCArray chosen;
        if (!karst::forms::Internal::PickBaseRecords(9, "", "", stAll, TBaseSelectOptions{}, chosen, ' ') ||
            chosen.empty())
            return false;
        billType = StrToIntLoose(chosen.front().ID);
        // An ID that does not give a positive number counts as nothing chosen.
        return billType > 0;
    }
    TSClientDataSet ds;
    DmOpenSQL("select * from  D_Biltype   where Biltype<60 and Biltype<>0  order by  Biltype", &ds);
    auto dlg = std::make_unique<TfrmDialogParent>(nullptr);
    dlg->SetDialogTitle("单据类型");
    auto* list = new TListBox(dlg.get());
    list->Name = "lbBillTypes";
    list->Parent = dlg->MainPanle;
    list->SetBounds(10, 10, 300, 230);
    // Runs parallel to the list box: entry i holds the bill type number of line i.
    std::vector<int> types;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        list->Items->Add(ds.FieldByName("Name")->AsString());
        types.push_back(ds.FieldByName("Biltype")->AsInteger());
    }
    // With the first line selected, Enter can confirm at once. An empty list keeps no selection,
    // and the check after the dialog then returns false.
    if (!types.empty())
        list->ItemIndex = 0;
    auto* ok = Button(dlg.get(), "btnOk", "", dlg->BottomPanle);
    ok->Btntype = tbtOk;
    ok->ModalResult = mrOk;
    ok->Default = true;
    ok->SetBounds(200, 8, 75, 25);
    auto* cancel = Button(dlg.get(), "btnCancel", "", dlg->BottomPanle);
    cancel->Btntype = tbtCancel;
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    cancel->SetBounds(285, 8, 75, 25);
    // A double click closes the dialog as the OK button does. The plain pointer stays valid
    // because the list belongs to that dialog.
    list->OnDblClick = [d = dlg.get()](TObject*) { d->ModalResult = mrOk; };
    if (dlg->ShowModal() != mrOk)
        return false;
    const int i = list->ItemIndex;
    if (i < 0 || i >= static_cast<int>(types.size()))
        return false;
    billType = types[static_cast<std::size_t>(i)];
    return true;
}

} // namespace

// SelectClick goes through this replaceable function, so another way of choosing a bill type can
// be put in place. It returns false when nothing was chosen.
std::function<bool(int& billType)> TfrmBillNuberSet::ChooseBillType = PickBillTypeFromList;

TfrmBillNuberSet::TfrmBillNuberSet(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    SetDialogTitle("单据编号设置");
    SetClientSize(620, 460);
    pcMain = new TPageControl(this);
    pcMain->Name = "pcMain";
    pcMain->Parent = MainPanle;
    pcMain->SetBounds(5, 5, 600, 330);
    auto* pgFormat = new TTabSheet(this);
    pgFormat->Name = "tsFormat";
    pgFormat->PageControl = pcMain;
    pgFormat->Caption = "编号格式";
    auto* pgStyles = new TTabSheet(this);
    pgStyles->Name = "tsStyles";
    pgStyles->PageControl = pcMain;
    pgStyles->Caption = "常用编号样式";
    auto* pgRules = new TTabSheet(this);
    pgRules->Name = "tsRules";
    pgRules->PageControl = pcMain;
    pgRules->Caption = "编号规则";

    const auto& choices = BillNumberTokenChoices();
    for (int i = 0; i < BillNumberTokenCount; ++i) {
        auto* cb = new TComboBox(this);
        cb->Name = "ComboBox" + IntToStr(i + 1);
        cb->Parent = pgFormat;
        // This style accepts typed text as well as list entries, so a box can hold a fixed piece
        // of text that is not among the choices.
        cb->Style = csDropDown;
        for (const auto& c : choices)
            cb->Items->Add(c);
        // Five boxes to a row: index 6 lands in column 1 of row 1, at 10 + 115 = 125 and 20 + 40 =
        // 60.
        cb->SetBounds(10 + (i % 5) * 115, 20 + (i / 5) * 40, 105, 21);
        // LoadBillType and ChooseStyle fill the boxes one after another; without the test the
        // sample would be drawn from a half-replaced pattern. Both draw it once at the end.
        cb->OnChange = [this](TObject*) {
            if (!loading_)
                ShowSample();
        };
        Boxes[static_cast<std::size_t>(i)] = cb;
    }
    auto* caption = new TLabel(this);
    caption->Parent = pgFormat;
    caption->Caption = "样例";
    caption->SetBounds(10, 110, 40, 17);
    lblSample = new TLabel(this);
    lblSample->Name = "lblSample";
    lblSample->Parent = pgFormat;
    lblSample->SetBounds(60, 110, 500, 17);
    chkApplyAll = new TCheckBox(this);
    chkApplyAll->Name = "chkApplyAll";
    chkApplyAll->Parent = pgFormat;
    chkApplyAll->Caption = "将此规则应用到所有单据";
    chkApplyAll->SetBounds(10, 150, 250, 20);
    chkReset = new TCheckBox(this);
    chkReset->Name = "chkReset";
    chkReset->Parent = pgFormat;
    chkReset->Caption = "编号计数器复位";
    chkReset->SetBounds(10, 180, 250, 20);
    // Reacts to ticking only; ResetClick clears the tick itself under loading_.
    chkReset->OnClick = [this](TObject*) {
        if (!loading_ && chkReset->Checked)
            ResetClick();
    };

    std::vector<const char*> styleCaptions;
    rgStyle = Group(this, "rgStyle", "常用编号样式", pgStyles, {}, 10, 10, 570, 200);
    // The item order is that of BillNumberStyles, since ChooseStyle uses the item index to look up
    // the style.
    for (const auto& s : BillNumberStyles())
        rgStyle->Items->Add(s.Caption);
    // LoadBillType selects the style that matches the stored pattern. The loading_ test keeps that
    // selection from being treated as a choice that fills the boxes again.
    rgStyle->OnClick = [this](TObject*) {
        if (!loading_ && rgStyle->ItemIndex >= 0)
            ChooseStyle(rgStyle->ItemIndex);
    };

    rgRule1 = Group(this, "rgRule1", "规则一", pgRules, {"一种单据连续编号", "所有单据连续编号"}, 10, 10, 280, 70);
    rgRule2 = Group(this, "rgRule2", "规则二", pgRules,
                    {"编号可以废弃，保存后才生效", "编号不能废弃，每次使用都要生效"}, 300, 10, 280, 70);
    rgRule3 = Group(this, "rgRule3", "规则二", pgRules, {"全年编号递增", "每月编号递增", "每日编号递增"}, 10, 90,
                    280, 90);
    for (int i = 0; i < 3; ++i) {
        auto* c = new TCheckBox(this);
        c->Name = "chkSwitch" + IntToStr(SwitchIds[i]);
        c->Parent = pgRules;
        c->SetBounds(300, 95 + i * 28, 280, 20);
        chkSwitch[static_cast<std::size_t>(i)] = c;
    }

    btnSelect = Button(this, "btnSelect", "选单", BottomPanle);
    btnSave = Button(this, "btnSave", "保存", BottomPanle);
    btnQuit = Button(this, "btnQuit", "退出", BottomPanle);
    btnQuit->ModalResult = mrCancel;
    btnQuit->Cancel = true;
    const int right = ClientWidth() - 10;
    btnQuit->SetBounds(right - 75, 8, 75, 25);
    btnSave->SetBounds(right - 158, 8, 75, 25);
    btnSelect->SetBounds(right - 241, 8, 75, 25);
    // The success message is given here and not in Save, because SelectClick also saves and then
    // goes straight on to the next bill type.
    btnSave->OnClick = [this](TObject*) {
        if (Save(chkApplyAll->Checked))
            ShowMsgDlg("保存成功！", "提示", mkInformation, {mbOK});
    };
    btnSelect->OnClick = [this](TObject*) { SelectClick(); };
}

void TfrmBillNuberSet::LoadRules()
{
    loading_ = true;
    std::string v;
    GetSystemData("Brule1", v);
    // Only a stored 1 selects the second option; other values fall back to the first.
    rgRule1->ItemIndex = StrToIntLoose(v) == 1 ? 1 : 0;
    GetSystemData("Brule2", v);
    rgRule2->ItemIndex = StrToIntLoose(v) == 1 ? 1 : 0;
    GetSystemData("Brule3", v);
    const int r3 = StrToIntLoose(v);
    // Values 0 to 2 are the item index itself, from yearly to daily counting; a larger one such as
    // 5 selects yearly.
    rgRule3->ItemIndex = r3 <= 2 ? r3 : 0;
    TSClientDataSet ds;
    DmOpenSQL("select [name],[stats] from d_SystemCon where conid in (13,48,90)", &ds);
    int i = 0;
    for (ds.First(); !ds.Eof() && i < 3; ds.Next(), ++i) {
        chkSwitch[static_cast<std::size_t>(i)]->Caption = ds.FieldByName("name")->AsString();
        chkSwitch[static_cast<std::size_t>(i)]->Checked = ds.FieldByName("stats")->AsBoolean();
    }
    loading_ = false;
}

// Replaces everything shown for the previous bill type, including box contents that were not
// saved. The general rules on the third page are left as they are.
void TfrmBillNuberSet::LoadBillType(int billType)
{
    loading_ = true;
    BillType = billType;
    TSClientDataSet ds;
    TBillNumberTokens tokens;
    if (DmOpenSQL("Select FormatStr,Name from d_BilType where BilType=" + IntToStr(billType), &ds)) {
        BillTypeName = ds.FieldByName("Name")->AsString();
        tokens = SplitBillNumberPattern(ds.FieldByName("FormatStr")->AsString());
    } else {
        BillTypeName.clear();
    }
    SetDialogTitle("单据编号格式设置-[" + BillTypeName + "]");
    for (int i = 0; i < BillNumberTokenCount; ++i)
        Boxes[static_cast<std::size_t>(i)]->Text = tokens[static_cast<std::size_t>(i)];
    // Cleared first so that the prefix of the previous bill type does not stay in the sample when
    // this query brings none.
    Prefix.clear();
    TSClientDataSet p;
    if (DmOpenSQL("SELECT NumberHead FROM d_Biltype WHERE BilType = " + IntToStr(billType), &p))
        Prefix = p.FieldByName("NumberHead")->AsString();
    rgStyle->ItemIndex = MatchBillNumberStyle(tokens);
    loading_ = false;
    // Drawn only now, when the boxes and the prefix both belong to the new bill type.
    ShowSample();
}

// Reads the boxes as they stand, so the sample and Save work on the same unsaved state.
TBillNumberTokens TfrmBillNuberSet::Tokens() const
{
    TBillNumberTokens t;
    for (int i = 0; i < BillNumberTokenCount; ++i)
        t[static_cast<std::size_t>(i)] = Boxes[static_cast<std::size_t>(i)]->Text;
    return t;
}

// Builds an example from the login date, this computer, the current operator and counter value 1.
// It changes no stored counter.
void TfrmBillNuberSet::ShowSample()
{
    TBillNumberContext c;
    c.Date = LoginDate;
    GetComputerNameText(c.ComputerName);
    c.Prefix = Prefix;
    c.OperatorName = OperatorName;
    c.Counter = 1;
    lblSample->Caption = BillNumberSample(Tokens(), c);
}

// Copies the parts of a ready-made style into the boxes, where they can still be edited; the
// database is untouched until Save.
void TfrmBillNuberSet::ChooseStyle(int style)
{
    const auto& styles = BillNumberStyles();
    if (style < 0 || style >= static_cast<int>(styles.size()))
        return;
    loading_ = true;
    for (int i = 0; i < BillNumberTokenCount; ++i)
        Boxes[static_cast<std::size_t>(i)]->Text = styles[static_cast<std::size_t>(style)].Tokens[static_cast<std::size_t>(i)];
    loading_ = false;
    ShowSample();
}

bool TfrmBillNuberSet::Save(bool applyAll)
{
    const TBillNumberTokens tokens = Tokens();
    // The brackets are checked before any statement is built, so a faulty pattern leaves the
    // general rules unsaved as well.
    const std::string problem = CheckBillNumberBrackets(tokens);
    if (!problem.empty()) {
        ShowMsgDlg(problem, "提示", mkInformation, {mbOK});
        return false;
    }
    // The batch has seven statements: three rules, three switches and the format. The rules and
    // switches apply to all bill types whatever applyAll says.
    std::vector<std::string> st;
    st.push_back(SetSystemDataStatement("Brule1", IntToStr(rgRule1->ItemIndex)));
    st.push_back(SetSystemDataStatement("Brule2", IntToStr(rgRule2->ItemIndex)));
    st.push_back(SetSystemDataStatement("Brule3", IntToStr(rgRule3->ItemIndex)));
    const char* const updates[3] = {"update d_SystemCon  set [stats] = %s where conid = 13",
                                    "update d_SystemCon  set [stats] = %s where conid = 48",
                                    "update d_SystemCon  set [stats] = %s where conid =90"};
    for (int i = 0; i < 3; ++i)
        st.push_back(StringReplace(updates[i], "%s", chkSwitch[static_cast<std::size_t>(i)]->Checked ? "1" : "0"));
    std::string pattern;
    QuotedSQL(JoinBillNumberPattern(tokens), pattern);
    // Without a where clause the pattern goes to every row of d_BilType, otherwise only to the
    // bill type on display.
    if (applyAll)
        st.push_back("Update d_BilType Set FormatStr = " + pattern);
    else
        st.push_back("Update d_BilType Set FormatStr =" + pattern + " where Biltype=" + IntToStr(BillType));
    // A failure is reported here and returned as false, which makes SelectClick stay on the
    // current bill type.
    try {
        DmExecuteSQL(JoinStatements(st));
    } catch (const std::exception& e) {
        ShowMsgDlg(std::string("保存失败：") + e.what(), "提示", mkError, {mbOK});
        return false;
    }
    // The bill windows of this session number by the switches just saved.
    LoadSystemSwitches();
    return true;
}

// Cancel in the question skips the saving but not the selection: the picker still opens, and
// choosing a type then discards the unsaved format. Saving here covers the current type only, even
// with chkApplyAll ticked.
void TfrmBillNuberSet::SelectClick()
{
    if (ShowMsgDlg("保存当前单据的编号样式吗？", "提示", mkInformation, {mbOK, mbCancel}) == mrOk) {
        if (!Save(false))
            return;
    }
    int chosen = 0;
    // If nothing is chosen, the present bill type stays loaded.
    if (ChooseBillType && ChooseBillType(chosen))
        LoadBillType(chosen);
}

// Sets the counters of all bill types to 0, not just those of the one shown: the running, daily
// and monthly numbers and the general SNMax value. The user has to confirm first.
void TfrmBillNuberSet::ResetClick()
{
    if (BillType <= 0)
        return;
    if (ShowMsgDlg("将全部单据的编号计数器设置为'0',确定要继续吗？", "提示", mkInformation, {mbOK, mbCancel}) ==
        mrOk) {
        try {
            DmExecuteSQL(JoinStatements({"Update d_BilType Set SNMax = 0", "Update d_billdaynumber Set MaxNo = 0",
                                         "Update d_billmonthnumber Set MaxNo = 0",
                                         SetSystemDataStatement("SNMax", "0")}));
        } catch (const std::exception& e) {
            ShowMsgDlg(std::string("保存失败：") + e.what(), "提示", mkError, {mbOK});
        }
    }
    // The check box serves as a button, so it is unticked after either answer and after a failure,
    // ready to be ticked again.
    loading_ = true;
    chkReset->Checked = false;
    loading_ = false;
}

// The dialog opens on bill type 2. A type has to be loaded before it is shown, as Save uses
// BillType to find the row to update and ResetClick does nothing without one.
void OpenBillNuberSet()
{
    auto dlg = std::make_unique<TfrmBillNuberSet>(nullptr);
    dlg->LoadRules();
    dlg->LoadBillType(2);
    dlg->ShowModal();
}
