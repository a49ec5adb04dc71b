/*
 * Builds the dialogs that ask for the conditions of the ledger queries and hands the answers back
 * in a TParamsList. The Ask functions at the end are the entry points: each makes a box on a
 * parameter list, builds its controls, shows it modally and copies the conditions back only after
 * OK. The shared base class pairs the date editors with period combos and runs a check on OK,
 * keeping the dialog open when the check refuses. Controls must be built in order: framework
 * editors first, then the period controls that look them up, then the box's own controls. Reading
 * runs the other way round to storage: periods are turned into dates, then the editors are read,
 * then the box's own controls.
 */
#include "uLedgerConBox.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "LedgerSummaryRows.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <string>
#include <vector>
#include <initializer_list>
#include <iterator>

using namespace karst::ledger;

namespace {

// Condition numbers are reused between the boxes: 42 is the include flag in one and the audit
// state in another, and 43 to 45 are shared in the same way. A constant therefore has meaning only
// with the list of its own box.
constexpr int kBoxAccountPick = 1, kBoxLast = 2, kBoxBegin = 15, kBoxEnd = 16, kBoxLevelFrom = 44, kBoxLevelTo = 45,
              kBoxNoFrom = 45, kBoxNoTo = 46, kBoxAccount = 85,
              kBoxInclude = 42, kBoxOther = 43, kBoxCountType = 13, kBoxAudit = 42, kBoxPosted = 43, kBoxRed = 44,
              kBoxPeriodFrom = 48, kBoxPeriodTo = 49, kBoxLeaves = 43;
// The search box's seven record filters, behind 高级.
constexpr int kSearchFilters[] = {1, 4, 8, 10, 80, 81, 82};
// Runs parallel to kSearchFilters: BuildBox takes both by the same index, so an entry added or
// moved in one must be added or moved in the other.
const char* const kSearchFilterCaptions[] = {"会计科目", "往来单位", "公司职员", "公司部门", "制单人", "审核人", "记账人"};

TLabel* ledgerBoxLabel(TForm* owner, TControl* parent, const std::string& caption)
{
    auto* l = new TLabel(owner);
    l->Parent = parent;
    l->Caption = caption;
    return l;
}

// The first item is selected on creation, so the item list must not be empty. A stored choice is
// applied by the caller afterwards.
TComboBox* ledgerBoxCombo(TForm* owner, TControl* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* c = new TComboBox(owner);
    c->Name = name;
    c->Parent = parent;
    c->Style = csDropDownList;
    for (const char* item : items)
        c->Items->Add(item);
    c->ItemIndex = 0;
    return c;
}

// Index clamped to the combo's items (0 when outside).
void ledgerBoxIndex(TComboBox* c, long long i)
{
    c->ItemIndex = i < 0 || i >= c->Items->Count() ? 0 : static_cast<int>(i);
}

// The picked account id; a picker left blank reads back as no tree id
// ("", "0") or the root.
std::string ledgerPicked(const TParamsList& p, int kind)
{
    const std::string v = Trim(p.GetParamValue(kind));
    // Anything shorter than five characters counts as no pick, which covers the blank forms as
    // well as the root id "00000".
    return v.size() < 5 || v == "00000" ? std::string() : v;
}

// The code of an account picked by its id; empty when none.
std::string ledgerAccountCode(const std::string& id)
{
    if (id.empty())
        return {};
    // The id goes into the statement as text, so QuotedSQL turns it into a literal first.
    std::string quoted;
    QuotedSQL(id, quoted);
    TClientDataSet ds;
    // A failed query and an id without a row give the same empty code, so the caller cannot tell
    // them apart.
    if (!DmOpenSQL("select PersonCode from d_Bursary where Id = " + quoted, &ds) || ds.RecordCount() == 0)
        return {};
    ds.First();
    return Trim(ds.FieldByName("PersonCode")->AsString());
}

// Works for a box type that offers BuildBox, ShowModal, ReadAll and Params. The caller's list is
// assigned only after mrOk, so a cancelled dialog leaves its conditions as they were.
template <class Box>
bool ledgerRunBox(Box& box, TParamsList& list)
{
    box.BuildBox();
    if (box.ShowModal() != mrOk)
        return false;
    box.ReadAll();
    // Copies the whole list, so conditions that BuildBox added to the box's Params reach the
    // caller too.
    list.Assign(*box.Params);
    return true;
}

} // namespace

TfrmLedgerConBoxParent::TfrmLedgerConBoxParent(const TParamsList* list, const std::string& caption,
                                               std::function<std::string(const TParamsList&)> check)
    : TfrmCondBox(nullptr, list), Check(std::move(check))
{
    Caption = caption;
    // Takes over the OK button, so that the inherited btnOkClick is reached only through OkClick,
    // once the check has passed.
    btnOk->OnClick = [this](TObject*) { OkClick(); };
}

// Params must be read from the controls before the check, which sees nothing but Params. An empty
// string from the check means accepted, and so does having no check at all; other text is shown
// and the dialog stays open for correction.
void TfrmLedgerConBoxParent::OkClick()
{
    ReadAll();
    const std::string refusal = Check ? Check(*Params) : std::string();
    if (!refusal.empty()) {
        ShowMsgDlg(refusal, "", mkInformation, {mbOK});
        return;
    }
    btnOkClick(nullptr);
}

// Call this after BuildEditors: the date editors are found among Editors by their condition
// number. A list without one of the dates leaves that pointer unset, and the code below tests for
// it.
void TfrmLedgerConBoxParent::AddPeriodControls()
{
    for (const auto& e : Editors)
        if (auto* d = dynamic_cast<TSLabelDate*>(e.Control)) {
            if (d->Paratype == kBoxBegin)
                edtStartDate = d;
            else if (d->Paratype == kBoxEnd)
                edtEndDate = d;
        }
    Periods.Load();
    // This number is passed to Periods with the chosen combo item, so that 本月 can be resolved. It
    // is kept at 1 or above even when no current period is known.
    CurrentPeriodNo = CurrentPeriod > 0 ? CurrentPeriod : GetCurrentPeriod();
    if (CurrentPeriodNo < 1)
        CurrentPeriodNo = 1;
    // The two radio buttons sit on a panel of their own so that the radio
    // editors of other conditions do not switch them.
    auto* modes = new TKarstkPanel(this);
    modes->Name = "pnlQueryMode";
    modes->Parent = MainPanle;
    modes->BevelOuter = bvNone;
    modes->SetBounds(60, 4, 260, 22);
    RbDate = new TRadioButton(this);
    RbDate->Name = "RbDate";
    RbDate->Parent = modes;
    RbDate->Caption = "按日期查询";
    RbDate->SetBounds(0, 2, 110, 18);
    RbPeriod = new TRadioButton(this);
    RbPeriod->Name = "RbPeriod";
    RbPeriod->Parent = modes;
    RbPeriod->Caption = "按期间查询";
    RbPeriod->SetBounds(120, 2, 110, 18);
    // Each handler acts only when its own button is the checked one, so an event from the button
    // being switched off does not change the mode back.
    RbDate->OnClick = [this](TObject*) {
        if (RbDate->Checked)
            SetPeriodMode(false);
    };
    RbPeriod->OnClick = [this](TObject*) {
        if (RbPeriod->Checked)
            SetPeriodMode(true);
    };
    auto combo = [this](const char* name) {
        auto* c = new TComboBox(this);
        c->Name = name;
        c->Parent = MainPanle;
        c->Style = csDropDownList;
        // With 本月 as item 0, the index of every other item equals its period number: item 3 reads
        // "03". The stored period values and the calls to Periods rely on this.
        c->Items->Add("本月");
        for (int i = 1; i <= 12; ++i)
            c->Items->Add(i < 10 ? "0" + std::to_string(i) : std::to_string(i));
        c->ItemIndex = 0;
        return c;
    };
    cobPeriodStart = combo("cobPeriodStart");
    cobPeriodEnd = combo("cobPeriodEnd");
    lblPeriodStart = ledgerBoxLabel(this, MainPanle, "开始会计期间");
    lblPeriodEnd = ledgerBoxLabel(this, MainPanle, "结束会计期间");
    cobPeriodStart->OnChange = [this](TObject*) { PeriodStartChanged(); };
    cobPeriodEnd->OnChange = [this](TObject*) { PeriodEndChanged(); };
    if (edtStartDate)
        edtStartDate->OnChange = [this](TObject*) { StartDateChanged(); };
    if (edtEndDate)
        edtEndDate->OnChange = [this](TObject*) { EndDateChanged(); };
    // Comes last because it places the combos and labels made above and needs both radio buttons.
    SetPeriodMode(false);
}

bool TfrmLedgerConBoxParent::ByPeriod() const { return RbPeriod && RbPeriod->Checked; }

void TfrmLedgerConBoxParent::SetPeriodMode(bool byPeriod)
{
    if (!RbDate)
        return;
    // The buttons are assigned only when the mode really differs. A nested call from their OnClick
    // then finds the state already matching and goes straight on to the placement instead of
    // switching again.
    if (byPeriod != static_cast<bool>(RbPeriod->Checked)) {
        RbPeriod->Checked = byPeriod;
        // At first neither button is checked, so asking for date mode looks like no change; the
        // branch below switches the date button on for that case.
        RbDate->Checked = !byPeriod;
    } else if (!byPeriod && !RbDate->Checked) {
        RbDate->Checked = true;
    }
    // The combos take the places of the date editors.
    auto place = [](TControl* date, TComboBox* combo, TLabel* label, bool shown) {
        // Without a date editor the fixed position is used. The label ends 5 short of the combo:
        // for left 135 it starts at 50 and is 80 wide, so it ends at 130.
        const int top = date ? static_cast<int>(date->Top) : 30;
        const int left = date ? static_cast<int>(date->Left) : 135;
        combo->SetBounds(left, top, 150, 22);
        label->SetBounds(left - 85, top + 3, 80, 18);
        combo->Visible = shown;
        label->Visible = shown;
    };
    place(edtStartDate, cobPeriodStart, lblPeriodStart, byPeriod);
    place(edtEndDate, cobPeriodEnd, lblPeriodEnd, byPeriod);
    // The date editors are only hidden, not cleared; they still carry the dates that ReadEditors
    // picks up in period mode.
    for (TSLabelDate* d : {edtStartDate, edtEndDate})
        if (d)
            d->Visible = !byPeriod;
}

void TfrmLedgerConBoxParent::StartDateChanged()
{
    const int i = edtStartDate ? Periods.IndexOfDate(edtStartDate->DateText()) : -1;
    // An index outside the combo's items, including the -1 used when there is no date editor,
    // leaves the combo on its earlier choice.
    if (i >= 0 && i < cobPeriodStart->Items->Count())
        cobPeriodStart->ItemIndex = i;
}

void TfrmLedgerConBoxParent::EndDateChanged()
{
    const int i = edtEndDate ? Periods.IndexOfDate(edtEndDate->DateText()) : -1;
    if (i >= 0 && i < cobPeriodEnd->Items->Count())
        cobPeriodEnd->ItemIndex = i;
}

void TfrmLedgerConBoxParent::PeriodStartChanged()
{
    std::string date;
    // The date is written only when Periods can resolve the chosen item; otherwise the editor
    // keeps the date it had.
    if (edtStartDate && Periods.StartOf(cobPeriodStart->ItemIndex, CurrentPeriodNo, date))
        edtStartDate->Date = StrToDate(date);
}

void TfrmLedgerConBoxParent::PeriodEndChanged()
{
    std::string date;
    if (edtEndDate && Periods.EndOf(cobPeriodEnd->ItemIndex, CurrentPeriodNo, date))
        edtEndDate->Date = StrToDate(date);
}

// In period mode the combos decide, so both dates are derived again before they are read. This
// also covers a box switched to period mode by code, where the user may never have touched a
// combo. In date mode the typed dates stay as they are.
void TfrmLedgerConBoxParent::syncDatesFromPeriods()
{
    if (!ByPeriod())
        return;
    PeriodStartChanged();
    PeriodEndChanged();
}

void TfrmLedgerConBoxParent::FormShow(TObject* Sender)
{
    TfrmCondBox::FormShow(Sender);
    // The combos follow the dates the conditions brought.
    if (cobPeriodStart) {
        StartDateChanged();
        EndDateChanged();
    }
}

// The check runs at each press of OK, so it sees the conditions just read and asks for
// BooksYearStart() at that moment, not when the dialog was made.
TfrmCWConBox::TfrmCWConBox(const TParamsList* list, char kind)
    : TfrmLedgerConBoxParent(list, "请选择查询条件",
                             [](const TParamsList& p) {
                                 return CheckLedgerCondition(ledgerPicked(p, kBoxAccountPick), p.GetParamCaption(kBoxAccountPick),
                                                             p.GetParamText(kBoxBegin), p.GetParamText(kBoxEnd),
                                                             BooksYearStart());
                             }),
      BoxKind(kind)
{
    Name = "frmCWConBox";
}

// Needs BuildEditors to have run, since both the period controls and the start position of the own
// controls come from Editors.
void TfrmCWConBox::AddOwnControls(bool include, int otherIndex)
{
    AddPeriodControls();
    // Finds the first free row below the lowest visible editor: one at 60 with height 22 gives 60
    // + 22 + 8 = 90. The period combos need no room of their own because they take the places of
    // the dates.
    int top = 8;
    for (const auto& e : Editors)
        if (e.Control && e.Control->Visible)
            top = std::max(top, e.Control->Top + e.Control->Height + 8);
    chkInclude = new TCheckBox(this);
    chkInclude->Name = "chkInclude";
    chkInclude->Parent = MainPanle;
    chkInclude->Caption = BoxKind == '3' ? "包括未签字凭证" : "包括未记账凭证";
    chkInclude->Checked = include;
    chkInclude->SetBounds(72, top, 200, 22);
    cobOther = new TComboBox(this);
    cobOther->Name = "cobOther";
    cobOther->Parent = MainPanle;
    cobOther->Style = csDropDownList;
    for (const char* item : {"不展开", "按编号展开", "按编号+全名展开"})
        cobOther->Items->Add(item);
    // A stored index outside the three items falls back to 不展开.
    cobOther->ItemIndex = otherIndex < 0 || otherIndex > 2 ? 0 : otherIndex;
    cobOther->SetBounds(72, top + 28, 200, 22);
    // The detail ledger's box (kind '0') is the short one, without the
    // counter-account choice; the journals' boxes ('1', '3') show it.
    cobOther->Visible = BoxKind != '0';
    if (BoxKind == '0')
        Height = LedgerBoxHeightDetail;
    else if (BoxKind == '1' || BoxKind == '3')
        Height = LedgerBoxHeightJournal;
    // The fixed height is only a minimum. The check box alone takes 22, and with the combo below
    // it 28 + 22 = 50; 90 more is kept beneath. With top at 98, kind '0' needs 210 and the others
    // 238.
    const int needed = top + (BoxKind == '0' ? 22 : 50) + 90;
    if (static_cast<int>(Height) < needed)
        Height = needed;
}

// Does nothing by default; boxes with extra controls supply their own. For TfrmCWConBox,
// AskLedgerCondition reads the extra controls itself after the dialog closes.
void TfrmLedgerConBoxParent::ReadOwnControls() {}

// The order matters: the periods must have set the date editors before ReadEditors stores them.
// OkClick calls this for the check, and the Ask functions go through it once more after the dialog
// closes.
void TfrmLedgerConBoxParent::ReadAll()
{
    syncDatesFromPeriods();
    ReadEditors();
    ReadOwnControls();
}

TfrmSConbox::TfrmSConbox(const TParamsList* list)
    : TfrmLedgerConBoxParent(list, "查询条件", [](const TParamsList& p) {
          return CheckSearchCondition(p.GetParamText(kBoxNoFrom), p.GetParamText(kBoxNoTo), p.GetParamText(kBoxBegin),
                                      p.GetParamText(kBoxEnd));
      })
{
    Name = "frmSConbox";
}

// Completes the list of conditions first, because BuildEditors makes the editors from it; then
// come the combos and the final layout.
void TfrmSConbox::BuildBox()
{
    TParamsList& p = *Params;
    // Every condition the box stores is in its copy; the combos' conditions
    // get no framework editor, the record filters are advanced pickers.
    auto ensure = [&p](int kind, const std::string& caption, const std::string& text, const std::string& value) {
        // A condition already in the list keeps its text and value, so an earlier search is shown
        // again; only an absent one gets the defaults.
        if (!p.FindTerm(kind))
            p.AddTerm(kind, caption, text, value);
        return p.FindTerm(kind);
    };
    for (int k : {kBoxBegin, kBoxEnd}) {
        ToneTerm* t = ensure(k, k == kBoxBegin ? "开始时间" : "结束时间", "", "");
        // Only a blank date is filled with the bounds of the current period, in text and value
        // alike; dates from an earlier search stay.
        if (Trim(t->Text).empty())
            t->Text = t->Value = k == kBoxBegin ? PeriodStartDate : PeriodEndDate;
        t->EditKind = 6;
        t->Visible = true;
    }
    for (int k : {kBoxNoFrom, kBoxNoTo}) {
        ToneTerm* t = ensure(k, k == kBoxNoFrom ? "开始凭证号" : "结束凭证号", "", "");
        t->EditKind = 8;
        t->Visible = true;
    }
    // Listed in the order of the loop below, which takes one caption for each pass.
    const char* const comboCaptions[] = {"凭证类型", "是否审核", "是否记账", "红字凭证"};
    int c = 0;
    for (int k : {kBoxCountType, kBoxAudit, kBoxPosted, kBoxRed}) {
        ToneTerm* t = ensure(k, comboCaptions[c++], "", "0");
        t->EditKind = 255;
    }
    for (size_t i = 0; i < std::size(kSearchFilters); ++i) {
        ToneTerm* t = ensure(kSearchFilters[i], kSearchFilterCaptions[i], "", "");
        t->EditKind = 2;
        t->Advanced = 1;
        t->Visible = true;
    }
    BuildEditors();
    AddPeriodControls();
    tbtAdvance->OnClick = [this](TObject*) { AdvanceClick(); };

    // 凭证类型: the types of the set's voucher group.
    std::string g;
    GetSystemData("counttype", g);
    // A group outside 1 to 9 is replaced by group 1: a setting of 12, for example, reads the types
    // of group 1.
    long long group = StrToIntLoose(g);
    if (group < 1 || group > 9)
        group = 1;
    cobCountType = ledgerBoxCombo(this, MainPanle, "cobCountType", {"所有凭证"});
    TSClientDataSet types;
    if (DmOpenSQL("select Id,FullName,Name,GroupNo,MaxNo from d_cw_CountType  where GroupNo=" + std::to_string(group), &types) &&
        types.Active())
        for (types.First(); !types.Eof(); types.Next()) {
            // The ids have no entry for 所有凭证, so combo item i belongs to CountTypeIds[i - 1];
            // ReadOwnControls depends on this offset. If the query fails, 所有凭证 is the only item.
            CountTypeIds.push_back(Trim(types.FieldByName("Id")->AsString()));
            cobCountType->Items->Add(Trim(types.FieldByName("FullName")->AsString()));
        }
    cobCountType->ItemIndex = 0;
    // The earlier type is found again by its text, not its id. When no item has that text, the
    // combo stays on 所有凭证.
    const std::string typeText = Trim(p.GetParamText(kBoxCountType));
    for (int i = 1; i < cobCountType->Items->Count(); ++i)
        if (std::string(cobCountType->Items->Strings(i)) == typeText)
            cobCountType->ItemIndex = i;
    cobAudit = ledgerBoxCombo(this, MainPanle, "cobAudit", {"所有凭证", "已审核凭证", "未审核凭证"});
    cobPosted = ledgerBoxCombo(this, MainPanle, "cobPosted", {"所有凭证", "已记账凭证", "未记账凭证"});
    cobRed = ledgerBoxCombo(this, MainPanle, "cobRed", {"所有凭证", "非红字凭证", "红字凭证"});
    // These three conditions store the item index as their value, so it can be applied directly;
    // an index out of range shows 所有凭证.
    ledgerBoxIndex(cobAudit, StrToIntLoose(p.GetParamValue(kBoxAudit)));
    ledgerBoxIndex(cobPosted, StrToIntLoose(p.GetParamValue(kBoxPosted)));
    ledgerBoxIndex(cobRed, StrToIntLoose(p.GetParamValue(kBoxRed)));

    // Two columns: dates, type and states on the left, numbers on the
    // right; the record filters below them in advanced mode.
    auto editorOf = [this](int kind) -> TControl* {
        // Date editors and button editors keep their condition number in different fields, hence
        // the two casts. A condition without an editor gives null, which put ignores.
        for (const auto& e : Editors) {
            if (auto* d = dynamic_cast<TSLabelDate*>(e.Control); d && d->Paratype == kind)
                return d;
            if (auto* b = dynamic_cast<TSLabelBtnEdit*>(e.Control); b && b->ParaType == kind)
                return b;
        }
        return nullptr;
    };
    auto put = [](TControl* control, int left, int top) {
        if (control)
            control->SetBounds(left, top, 150, control->Height);
    };
    constexpr int leftCol = 95, rightCol = 340, pitch = 30, first = 32;
    put(editorOf(kBoxBegin), leftCol, first);
    put(editorOf(kBoxEnd), leftCol, first + pitch);
    put(editorOf(kBoxNoFrom), rightCol, first);
    put(editorOf(kBoxNoTo), rightCol, first + pitch);
    int row = 2;
    // Rows 0 and 1 hold the dates and numbers, so the combos start at row 2: 32 + 2 * 30 = 92, and
    // the next one is at 122.
    for (auto [combo, caption] : {std::pair<TComboBox*, const char*>{cobCountType, "凭证类型"}, {cobAudit, "是否审核"}}) {
        combo->SetBounds(leftCol, first + row * pitch, 150, 22);
        TLabel* l = ledgerBoxLabel(this, MainPanle, caption);
        l->Alignment = taRightJustify;   // flush with the captions of the date and number boxes
        l->SetBounds(leftCol - 85, first + row * pitch + 3, 80, 18);
        ++row;
    }
    row = 2;
    for (auto [combo, caption] : {std::pair<TComboBox*, const char*>{cobPosted, "是否记账"}, {cobRed, "红字凭证"}}) {
        combo->SetBounds(rightCol, first + row * pitch, 150, 22);
        TLabel* l = ledgerBoxLabel(this, MainPanle, caption);
        l->Alignment = taRightJustify;
        l->SetBounds(rightCol - 85, first + row * pitch + 3, 80, 18);
        ++row;
    }
    // Filters fill left and right in turn from row 5, leaving row 4 empty. The first two share top
    // 32 + 5 * 30 = 182, and the seventh stands alone on the left at 272.
    for (size_t i = 0; i < std::size(kSearchFilters); ++i)
        put(editorOf(kSearchFilters[i]), i % 2 ? rightCol : leftCol, first + static_cast<int>(4 + 1 + i / 2) * pitch);
    // AddPeriodControls placed the period combos before the date editors were moved, so they are
    // placed again at the new positions.
    SetPeriodMode(false);
    SetClientSize(520, ClientHeight());
    Height = SearchBoxHeight;
    // The buttons are set from the right edge, so the client width must be final by now. At 520
    // they start at 435, 352 and 269, each 75 wide with a gap of 8.
    btCancle->SetBounds(ClientWidth() - 85, btCancle->Top, 75, 25);
    btnOk->SetBounds(ClientWidth() - 168, btnOk->Top, 75, 25);
    tbtAdvance->SetBounds(ClientWidth() - 251, tbtAdvance->Top, 75, 25);
    tbtAdvance->Visible = true;
    tbtAdvance->Caption = "高级";
}

// Editors flagged "1" are shown or hidden together, and the height follows the mode so that the
// extra rows fit.
void TfrmSConbox::AdvanceClick()
{
    AdvancedMode = !AdvancedMode;
    tbtAdvance->Caption = AdvancedMode ? "返回" : "高级";
    for (const auto& e : Editors)
        if (e.Flag == "1")
            e.Control->Visible = AdvancedMode;
    Height = AdvancedMode ? SearchBoxHeightAdvanced : SearchBoxHeight;
}

void TfrmSConbox::ReadOwnControls()
{
    // A box built with the framework's editors only has no combos.
    if (!cobCountType)
        return;
    TParamsList& p = *Params;
    const int type = cobCountType->ItemIndex < 0 ? 0 : cobCountType->ItemIndex;
    // Item 0 is stored as "0", meaning no restriction by type; item 3 stores CountTypeIds[2]. The
    // text is stored as well, since BuildBox uses it to find the type again.
    p.SetParamValue(kBoxCountType, type > 0 && type <= static_cast<int>(CountTypeIds.size()) ? CountTypeIds[type - 1] : "0");
    p.SetParamText(kBoxCountType, std::string(cobCountType->Items->Strings(type)));
    // The value is the item index and the text is the item itself; no selection counts as item 0.
    for (auto [kind, combo] : {std::pair<int, TComboBox*>{kBoxAudit, cobAudit}, {kBoxPosted, cobPosted}, {kBoxRed, cobRed}}) {
        const int i = combo->ItemIndex < 0 ? 0 : combo->ItemIndex;
        p.SetParamValue(kind, std::to_string(i));
        p.SetParamText(kind, std::string(combo->Items->Strings(i)));
    }
}

// Account codes are looked up from the picked ids while the check runs, so pressing OK may query
// the database. An account left blank passes an empty id and an empty code.
TfrmZConbox::TfrmZConbox(const TParamsList* list, char kind)
    : TfrmLedgerConBoxParent(list, "查询条件",
                             [](const TParamsList& p) {
                                 // Item indexes: 0 is level 1; no value means level 9.
                                 const std::string toText = Trim(p.GetParamValue(kBoxLevelTo));
                                 const int to = toText.empty() ? 8 : static_cast<int>(StrToIntLoose(toText));
                                 const std::string first = ledgerPicked(p, kBoxAccountPick), last = ledgerPicked(p, kBoxLast);
                                 return CheckRangeCondition(static_cast<int>(StrToIntLoose(p.GetParamValue(kBoxLevelFrom))), to,
                                                            p.GetParamText(kBoxBegin), p.GetParamText(kBoxEnd), first, last,
                                                            ledgerAccountCode(first), ledgerAccountCode(last),
                                                            BooksYearStart());
                             }),
      BoxKind(kind)
{
    Name = "frmZConbox";
}

// Which controls appear depends on the conditions in the list: the level combos need both level
// conditions, the leaf check box its own. The edit kinds must be changed before BuildEditors uses
// them.
void TfrmZConbox::BuildBox()
{
    // The level and leaf conditions are edited by the box's own controls.
    for (int k : {kBoxLeaves, kBoxLevelFrom, kBoxLevelTo})
        if (ToneTerm* t = Params->FindTerm(k))
            t->EditKind = 255;
    BuildEditors();
    AddPeriodControls();
    int top = 8;
    for (const auto& e : Editors)
        if (e.Control && e.Control->Visible)
            top = std::max(top, static_cast<int>(e.Control->Top + e.Control->Height) + 8);
    const bool levels = Params->FindTerm(kBoxLevelFrom) && Params->FindTerm(kBoxLevelTo);
    if (levels) {
        auto levelCombo = [this](const char* name) {
            auto* c = ledgerBoxCombo(this, MainPanle, name, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
            return c;
        };
        cobLevelStart = levelCombo("cobLevelStart");
        cobLevelEnd = levelCombo("cobLevelEnd");
        // The stored value is an item index, so "2" selects level 3.
        ledgerBoxIndex(cobLevelStart, StrToIntLoose(Params->GetParamValue(kBoxLevelFrom)));
        const long long to = StrToIntLoose(Params->GetParamValue(kBoxLevelTo));
        ledgerBoxIndex(cobLevelEnd, to == 0 ? 8 : to);
        cobLevelStart->SetBounds(135, top, 50, 22);
        ledgerBoxLabel(this, MainPanle, "开始级次")->SetBounds(75, top + 3, 58, 18);
        cobLevelEnd->SetBounds(250, top, 50, 22);
        ledgerBoxLabel(this, MainPanle, "结束级次")->SetBounds(190, top + 3, 58, 18);
        top += 30;
    }
    if (Params->FindTerm(kBoxLeaves)) {
        chkLeaves = new TCheckBox(this);
        chkLeaves->Name = "chkLeaves";
        chkLeaves->Parent = MainPanle;
        chkLeaves->Caption = "只显示末级科目";
        chkLeaves->SetBounds(135, top, 160, 22);
        chkLeaves->Checked = Params->GetParamValue(kBoxLeaves) == "1";
        chkLeaves->OnClick = [this](TObject*) { LeavesClick(); };
        // Applies a stored tick at once. The level combos must exist by then, as LeavesClick does
        // nothing without them.
        LeavesClick();
        top += 30;
    }
    if (static_cast<int>(Height) < top + 100)
        Height = top + 100;
    if (BoxKind == '0') {
        // Periods only: the mode buttons go, the combos replace the dates.
        SetPeriodMode(true);
        // Hiding the panel takes both radio buttons away together. The box then stays in period
        // mode, so the dates are derived from the combos when it is read.
        static_cast<TControl*>(RbDate->Parent)->Visible = false;
    }
}

// A tick sets the range to levels 1 to 9 and locks it. Clearing the tick unlocks the combos but
// does not bring back the range chosen before.
void TfrmZConbox::LeavesClick()
{
    if (!chkLeaves || !cobLevelStart)
        return;
    const bool leaves = chkLeaves->Checked;
    if (leaves) {
        cobLevelStart->ItemIndex = 0;
        cobLevelEnd->ItemIndex = 8;
    }
    cobLevelStart->Enabled = !leaves;
    cobLevelEnd->Enabled = !leaves;
}

void TfrmZConbox::ReadOwnControls()
{
    if (cobLevelStart)
        for (auto [kind, combo] : {std::pair<int, TComboBox*>{kBoxLevelFrom, cobLevelStart}, {kBoxLevelTo, cobLevelEnd}}) {
            const int i = combo->ItemIndex < 0 ? 0 : combo->ItemIndex;
            // Value and text differ by one: the third item is stored as value "2" and text "3".
            Params->SetParamValue(kind, std::to_string(i));
            Params->SetParamText(kind, std::to_string(i + 1));
        }
    if (chkLeaves) {
        Params->SetParamValue(kBoxLeaves, chkLeaves->Checked ? "1" : "0");
        Params->SetParamText(kBoxLeaves, chkLeaves->Checked ? "是" : "否");
    }
    if (!cobPeriodStart)
        return;
    // Stored in date mode as well, but only for lists that have these conditions. The value is the
    // item index: "0" for 本月, "3" for the item "03".
    for (auto [kind, combo] : {std::pair<int, TComboBox*>{kBoxPeriodFrom, cobPeriodStart}, {kBoxPeriodTo, cobPeriodEnd}})
        if (Params->FindTerm(kind)) {
            const int i = combo->ItemIndex < 0 ? 0 : combo->ItemIndex;
            Params->SetParamValue(kind, std::to_string(i));
            Params->SetParamText(kind, std::string(combo->Items->Strings(i)));
        }
}

// Works on a separate list, so nothing in conditions changes before OK. The account travels from
// kind 85 to kind 1 for the picker and back again afterwards.
bool AskLedgerCondition(char kind, TParamsList& conditions)
{
    // The box picks the account as a chart account (kind 1); the books keep
    // it under kind 85.
    TParamsList box;
    box.AddTerm(kBoxAccountPick, conditions.GetParamCaption(kBoxAccount).empty() ? "会计科目" : conditions.GetParamCaption(kBoxAccount),
                conditions.GetParamText(kBoxAccount), conditions.GetParamValue(kBoxAccount));
    box.AddTerm(kBoxBegin, "开始时间", conditions.GetParamText(kBoxBegin), conditions.GetParamValue(kBoxBegin));
    box.AddTerm(kBoxEnd, "结束时间", conditions.GetParamText(kBoxEnd), conditions.GetParamValue(kBoxEnd));
    box.SetEditKind(kBoxAccountPick, 2); // the account picker
    box.SetEditKind(kBoxBegin, 6);
    box.SetEditKind(kBoxEnd, 6);
    // Blank dates start at the bounds of the current period; dates that came with the conditions
    // are kept.
    for (int k : {kBoxBegin, kBoxEnd})
        if (Trim(box.GetParamText(k)).empty()) {
            const std::string& d = k == kBoxBegin ? PeriodStartDate : PeriodEndDate;
            box.SetParamText(k, d);
            box.SetParamValue(k, d);
        }
    TfrmCWConBox dialog(&box, kind);
    // The editors must exist before AddOwnControls, which looks up the dates and measures the free
    // space from them.
    dialog.BuildEditors();
    dialog.AddOwnControls(conditions.GetParamValue(kBoxInclude) == "1",
                          static_cast<int>(StrToIntLoose(conditions.GetParamValue(kBoxOther))));
    if (dialog.ShowModal() != mrOk)
        return false;
    dialog.ReadAll();
    box.Assign(*dialog.Params);
    const bool include = dialog.chkInclude->Checked;
    conditions.SetParamValue(kBoxInclude, include ? "1" : "0");
    conditions.SetParamText(kBoxInclude, include ? "是" : "否");
    // The counter-account choice is stored only when the caller's list has that condition, while
    // the include flag above is written in any case.
    if (conditions.FindTerm(kBoxOther)) {
        const int i = dialog.cobOther->ItemIndex < 0 ? 0 : dialog.cobOther->ItemIndex;
        conditions.SetParamValue(kBoxOther, std::to_string(i));
        conditions.SetParamText(kBoxOther, std::string(dialog.cobOther->Items->Strings(i)));
    }
    conditions.SetParamValue(kBoxAccount, box.GetParamValue(kBoxAccountPick));
    conditions.SetParamText(kBoxAccount, box.GetParamText(kBoxAccountPick));
    // The date text is written to both text and value, so the two agree whichever one a query
    // reads.
    for (int k : {kBoxBegin, kBoxEnd}) {
        conditions.SetParamText(k, box.GetParamText(k));
        conditions.SetParamValue(k, box.GetParamText(k));
    }
    return true;
}

bool AskSearchCondition(TParamsList& conditions)
{
    TfrmSConbox dialog(&conditions);
    return ledgerRunBox(dialog, conditions);
}

// The edit kinds are set on the caller's own list, because the dialog is made from it; they stay
// set even when the dialog is cancelled.
bool AskRangeCondition(TParamsList& conditions, char kind)
{
    // The two accounts are picked from the chart, the dates in date edits.
    for (int k : {kBoxAccountPick, kBoxLast})
        if (conditions.FindTerm(k))
            conditions.SetEditKind(k, 2);
    for (int k : {kBoxBegin, kBoxEnd})
        if (conditions.FindTerm(k))
            conditions.SetEditKind(k, 6);
    TfrmZConbox dialog(&conditions, kind);
    if (!ledgerRunBox(dialog, conditions))
        return false;
    // As in AskLedgerCondition, the values are made equal to the date texts once the box has been
    // accepted.
    for (int k : {kBoxBegin, kBoxEnd})
        conditions.SetParamValue(k, conditions.GetParamText(k));
    return true;
}
