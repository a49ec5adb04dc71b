#include "uInputCapital.h"

#include "AssetCommon.h"
#include "KarstOther.h"
#include "KarstVibGridsM.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "database/procedures/AssetDepreciation.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <set>

using karst::assets::AssetExecute;
using karst::assets::AssetField;
using karst::assets::AssetInfo;

namespace {

const int kCapitalPickCategory = 13;
const int kCapitalPickWay = 15;
const int kCapitalPickState = 16;
// The bound holds for either sign and is itself allowed. RecalcValues applies it to the card's
// amounts, SaveCard to the quantity and amount of the accessory lines.
const double kCapitalLimit = 999999999.9999;

std::string capitalText(const TSLabelBtnEdit* e) { return Trim(std::string(e->Text)); }
double capitalAmount(const TSLabelBtnEdit* e) { return StrToAmount(capitalText(e)); }
// The residual rate keeps its decimals: worked out from a typed residual
// value it has more than an amount's two (888.92 of 40000 is 2.2223%).
double capitalRate(const TSLabelBtnEdit* e) { return StrToFloatLoose(capitalText(e), "0.00000000"); }

// Writes a figure derived from typed amounts without the binary remainder
// of the arithmetic (40000 - 10222.22 - 28888.86 is 888.92, not
// 888.919999999998); still unrounded to the amount's own digits.
void capitalSetAmount(TSLabelBtnEdit* e, double v)
{
    std::string s;
    FloatToText(s, RoundTo(v, 8));
    e->Text = s;
}

std::string capitalAmountText(double v)
{
    std::string s;
    AmountToStr(s, v);
    return s;
}

} // namespace

// Builds and wires the controls but loads nothing, since CardId is not known yet. The caller has
// to set CardId and then call SetupByKind before showing the form.
TfrmInputCapital::TfrmInputCapital(TComponent* AOwner, char AKind) : TfrmDialogParent(AOwner, AKind, nullptr)
{
    Name = "frmInputCapital";
    SetClientSize(640, 520);
    PageControl = new TPageControl(this);
    PageControl->Name = "PageControl";
    PageControl->Parent = MainPanle;
    PageControl->Align = alClient;
    tsCard = new TTabSheet(this);
    tsCard->Name = "tsCard";
    tsCard->PageControl = PageControl;
    tsCard->Caption = "固定资产卡片";
    tsRelate = new TTabSheet(this);
    tsRelate->Name = "tsRelate";
    tsRelate->PageControl = PageControl;
    tsRelate->Caption = "附属设备";

    // The fields are created in the order Tab and Enter visit them: row by
    // row, left column first (the method list and 记提折旧 take the right
    // column of their rows).
    edtPerSonCode = field("edtPerSonCode", "固定资产编号", 0, 0, 50);
    edtFullName = field("edtFullName", "固定资产名称", 1, 0, 50);
    edtFixType = field("edtFixType", "固定资产类别", 0, 1);
    edtStand = field("edtStand", "规格型号", 1, 1, 50);
    edtDid = field("edtDid", "所属部门", 0, 2);
    edtAddDec = field("edtAddDec", "增减方式", 1, 2);
    edtState = field("edtState", "使用状况", 0, 3);
    edtOrgAmount = field("edtOrgAmount", "入账原值", 1, 3);
    AddUpAmount = field("AddUpAmount", "累计折旧", 0, 4);
    edtLessFix = field("edtLessFix", "减值准备", 1, 4);
    edtNetValue = field("edtNetValue", "净值", 0, 5);
    edtPlace = field("edtPlace", "存放位置", 1, 5);
    edtDate = field("edtDate", "入账日期", 0, 6);
    edtPreRate = field("edtPreRate", "预计净残值率", 1, 6);
    edtPreValue = field("edtPreValue", "预计净残值", 0, 7);
    cobDisKind = new TSLabelComboBox(this);
    cobDisKind->Name = "cobDisKind";
    cobDisKind->Parent = tsCard;
    cobDisKind->Caption = "折旧方法";
    cobDisKind->SetBounds(410, 8 + 7 * 27, 190, 21);
    for (const char* m : karst::assets::kDepreciationMethods)
        cobDisKind->Items->Add(m);
    edtPreMonth = field("edtPreMonth", "预计使用月份:", 0, 8);
    edtEverMonth = field("edtEverMonth", "已计提月份:", 1, 8);
    edtWorkUnit = field("edtWorkUnit", "工作量单位", 0, 9, 20);
    // Shown only for 工作量法; a new card starts with 平均年限法.
    edtWorkUnit->Visible = false;
    edtMonthRate = field("edtMonthRate", "月折旧率", 1, 9);
    edtMonthAmount = field("edtMonthAmount", "月折旧额", 0, 10);
    edtBid = field("edtBid", "对应折旧科目", 1, 10);
    edtEid = field("edtEid", "领用人", 0, 11);
    chkIsList = new TSCheckBox(this);
    chkIsList->Name = "chkIsList";
    chkIsList->Parent = tsCard;
    chkIsList->Caption = "记提折旧";
    chkIsList->SetBounds(410, 8 + 11 * 27, 120, 21);
    chkIsList->Checked = true;

    // field() creates its edits with the button hidden; these are the ones filled from a list, so
    // they get it back.
    for (TSLabelBtnEdit* e : {edtFixType, edtAddDec, edtState, edtDid, edtBid, edtEid})
        e->BtnVisible = true;
    edtDid->ParaType = bDType;
    edtBid->ParaType = bBtype;
    edtEid->ParaType = bEType;
    // Department, account and employee are chosen through the shared SelectBaseForEdit, guided by
    // the ParaType set above. Category, way and state go through pickKind instead.
    for (TSLabelBtnEdit* e : {edtDid, edtBid, edtEid})
        e->OnSelectBasic = [this](TObject* s, const std::string& mode, bool& m) { SelectBaseForEdit(s, mode, m); };
    const std::pair<TSLabelBtnEdit*, int> picked[] = {
        {edtFixType, kCapitalPickCategory}, {edtAddDec, kCapitalPickWay}, {edtState, kCapitalPickState}};
    // The handlers run long after this loop has ended, so each takes its own copy of the edit and
    // the list number. A reference to the loop variables would dangle.
    for (auto [e, kind] : picked) {
        e->RunSelectBasic = false;
        e->OnBtnClick = [this, e = e, kind = kind](TObject*) { pickKind(e, kind); };
        e->OnKeyDown = [this, e = e, kind = kind](TObject*, WORD& key, TShiftState) {
            if (key == VK_RETURN)
                pickKind(e, kind);
        };
    }

    // The values worked from a field left, and the monthly figures, which
    // are worked from the cost, net and residual values: they follow
    // whichever field was filled last.
    const auto recalc = [this](char mode) {
        // The result is ignored on purpose of order: even when no value could be worked out, the
        // monthly figures must be refreshed, which sets them to zero when the cost is missing.
        RecalcValues(mode);
        RecalcDepreciation();
    };
    // The text is remembered on entry and compared on exit, so merely tabbing through the cost
    // does not rework the net and residual values. The residual rate and residual value below use
    // the same pattern.
    edtOrgAmount->OnEnter = [this](TObject*) { EnteredOri = capitalText(edtOrgAmount); };
    edtOrgAmount->OnExit = [this, recalc](TObject*) {
        if (capitalText(edtOrgAmount) != EnteredOri)
            recalc('P');
    };
    for (TSLabelBtnEdit* e : {AddUpAmount, edtLessFix})
        e->OnExit = [recalc](TObject*) { recalc('P'); };
    edtNetValue->OnExit = [recalc](TObject*) { recalc('I'); };
    edtPreRate->OnEnter = [this](TObject*) { EnteredRate = capitalText(edtPreRate); };
    edtPreRate->OnExit = [this, recalc](TObject*) {
        if (std::trunc(capitalRate(edtPreRate)) > 100) {
            AssetInfo("预计净残值率不能大于100！");
            edtPreRate->Text = "";
        }
        if (capitalText(edtPreRate) != EnteredRate)
            recalc('P');
    };
    edtPreValue->OnEnter = [this](TObject*) { EnteredValue = capitalText(edtPreValue); };
    edtPreValue->OnExit = [this, recalc](TObject*) {
        if (capitalText(edtPreValue) != EnteredValue)
            recalc('I');
    };
    // The check comes first because it may blank the life; the recalculation then finds no life
    // and leaves zero monthly figures instead of ones based on a refused entry.
    edtPreMonth->OnExit = [this](TObject*) {
        CheckLifeMonths();
        RecalcDepreciation();
    };
    edtEverMonth->OnExit = [this](TObject*) { RecalcDepreciation(); };
    cobDisKind->OnChange = [this](TObject*) { MethodChanged(); };
    // Enter goes on to the life, the field after the method, as it does
    // from every edit of the card (the list is not an edit of the
    // framework's, which moves on by itself).
    cobDisKind->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        // Zeroing the key marks it as handled, so the same Enter is not acted on again after the
        // focus has moved.
        if (key == VK_RETURN && edtPreMonth->Enabled) {
            edtPreMonth->SetFocus();
            key = 0;
        }
    };

    grdRelate = new TVibGridsM(this);
    grdRelate->Name = "grdRelate";
    grdRelate->Parent = tsRelate;
    grdRelate->Align = alClient;

    btnPrint = new TSBitbtn(this);
    btnPrint->Name = "btnPrint";
    btnPrint->Parent = BottomPanle;
    btnPrint->Caption = "打印";
    btnPrint->Btntype = tbtPrint;
    btnPrint->SetBounds(300, 8, 75, 25);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(390, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(480, 8, 75, 25);
    btnPrint->OnClick = [this](TObject* s) { PrintButtonClick(s); };
    // SaveCard is not reached when validation fails, and the dialog closes only when both succeed.
    // Otherwise it stays open with the operator's entries in place.
    btnOk->OnClick = [this](TObject*) {
        if (ValidateCard() && SaveCard())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Places an edit on a two-column layout, 300 pixels between columns and 27 between rows. Column 1,
// row 6 gives left 110 + 300 = 410 and top 8 + 162 = 170. A maxLength of zero leaves the edit's
// own limit untouched.
TSLabelBtnEdit* TfrmInputCapital::field(const char* name, const char* caption, int col, int row, int maxLength)
{
    auto* e = new TSLabelBtnEdit(this);
    e->Name = name;
    e->Parent = tsCard;
    e->Caption = caption;
    e->BtnVisible = false;
    e->SetBounds(110 + col * 300, 8 + row * 27, 190, 21);
    if (maxLength > 0)
        e->MaxLength = maxLength;
    return e;
}

void TfrmInputCapital::pickKind(TSLabelBtnEdit* edit, int pickKind)
{
    // Enter or the button can ask for a list, so the lock is tested here as well; a field closed
    // by LockAllFields must not be refilled through its picker.
    if (!edit->Enabled)
        return;
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(pickKind, "", "", stAll, {}, chosen, Kind) || chosen.empty())
        return;
    // The name is what the operator sees, the Typeid is what SaveCard sends, so the two are set
    // together. A cancelled or empty choice has returned above and leaves the former pair intact.
    edit->Text = chosen.front().FullName;
    edit->Typeid = chosen.front().ID;
}

// Sets up the accessory grid afresh. The column names are also the keys by which LoadCard numbers
// the rows and SaveCard reads the cells, so renaming one here means renaming it there.
void TfrmInputCapital::DeclareAccessoryColumns()
{
    TColumns& c = *grdRelate->Columns;
    c.Clear();
    for (auto [f, cap] : {std::pair{"FIX", "行号"}, {"FullName", "设备名称"}, {"Stand", "规格型号"}, {"Unit", "单位"},
                          {"Num", "数量"}, {"Amount", "金额"}, {"userdate", "使用日期"}, {"Memo", "备注"}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    c.AddColumn("ID", "Id号", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetReadOnly("FIX", true);
    // The accessories are typed in, name to memo.
    for (const char* f : {"FullName", "Stand", "Unit", "Num", "Amount", "userdate", "Memo"})
        c.SetReadOnly(f, false);
    grdRelate->ApplyColumns();
}

// Fills the dialog from the store. The accessory grid is prepared before the card id is tested, so
// a new card also gets its columns and numbered empty lines, while its other fields keep the
// defaults given by SetupByKind.
void TfrmInputCapital::LoadCard()
{
    DeclareAccessoryColumns();
    TSClientDataSet lines;
    DmOpenProc("d_GD_AddFixRelate;1", {"@cType", "@ID", "@Fullname", "@Stand", "@unit", "@Num", "@Amount", "@Userdate", "@Memo"},
               {Variant("R"), Variant(CardId), Variant(""), Variant(""), Variant(""), Variant(0.0), Variant(0.0),
                Variant(""), Variant("")},
               &lines);
    if (lines.RecordCount() > 0)
        grdRelate->LoadFromDataSet(&lines);
    // The count includes the heading row 0, which leaves rows 1 to 29 for accessories. The numbers
    // are written after the load so that they cover the empty lines too.
    grdRelate->RowCount = 30;
    for (int r = 1; r < 30; ++r)
        grdRelate->SetCellByName("FIX", r, std::to_string(r));
    if (CardId <= 0)
        return;
    TSClientDataSet ds;
    DmOpenProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant(std::string(1, Kind)), Variant(CardId)}, &ds);
    ds.First();
    if (ds.Eof())
        return;
    // The id is passed for fields chosen from a list. Without it the name would show correctly,
    // but saving would send an empty Typeid.
    auto put = [&](TSLabelBtnEdit* e, const char* text, const char* id = nullptr) {
        e->Text = AssetField(&ds, text);
        if (id)
            e->Typeid = Trim(AssetField(&ds, id));
    };
    put(edtPerSonCode, "PerSonCode");
    put(edtFullName, "FullName");
    put(edtFixType, "FixTypeName", "FixType");
    put(edtStand, "Stand");
    put(edtDid, "dFullname", "Did");
    put(edtAddDec, "AddDecName", "AddDec");
    put(edtState, "StateName", "State");
    edtOrgAmount->Text = capitalAmountText(StrToAmount(AssetField(&ds, "OriAmount")));
    AddUpAmount->Text = capitalAmountText(StrToAmount(AssetField(&ds, "AddUpAmount")));
    chkIsList->Checked = StrToIntLoose(AssetField(&ds, "IsList")) != 0;
    edtLessFix->Text = capitalAmountText(StrToAmount(AssetField(&ds, "LessFix")));
    edtNetValue->Text = capitalAmountText(StrToAmount(AssetField(&ds, "NetValue")));
    put(edtPlace, "Place");
    // Keeps the date and drops a time after it: 2008-03-01 00:00:00 becomes 2008-03-01. A shorter
    // or empty text passes unchanged.
    edtDate->Text = Trim(AssetField(&ds, "Date")).substr(0, 10);
    put(edtPreRate, "PreRate");
    edtPreValue->Text = capitalAmountText(StrToAmount(AssetField(&ds, "PreValue")));
    // A method name that is not recognised comes back negative, and the first method in the list
    // is shown in its place.
    const int method = karst::assets::DepreciationMethodIndex(Trim(AssetField(&ds, "DisKind")));
    cobDisKind->ItemIndex = method >= 0 ? method : 0;
    put(edtPreMonth, "PreMonth");
    put(edtEverMonth, "EverMonth");
    put(edtWorkUnit, "WorkUnite");
    edtMonthRate->Text = capitalAmountText(StrToAmount(AssetField(&ds, "MonthRate")));
    edtMonthAmount->Text = capitalAmountText(StrToAmount(AssetField(&ds, "MonthAmount")));
    put(edtBid, "BFullName", "Bid");
    put(edtEid, "eFullName", "Eid");
    // Has to come last: it adapts the captions to the loaded method and recalculates the monthly
    // figures from the cost, values and life filled in above. The recalculated rate and amount
    // replace those just read from the store.
    MethodChanged();
}

// Closes the whole card; SetupByKind then reopens what the kind may change. The asset number is
// made read-only instead of disabled, and the remaining controls are disabled, which is also what
// pickKind, refuse and FormShow test.
void TfrmInputCapital::LockAllFields()
{
    edtPerSonCode->ReadOnly = true;
    for (TControl* c : std::initializer_list<TControl*>{
             edtFullName, edtFixType, edtStand, edtDid, edtAddDec, edtState, edtOrgAmount, AddUpAmount, chkIsList,
             edtLessFix, edtNetValue, edtPlace, edtDate, edtPreRate, edtPreValue, cobDisKind, edtPreMonth,
             edtEverMonth, edtWorkUnit, edtMonthRate, edtMonthAmount, edtBid, edtEid})
        c->Enabled = false;
}

// The order matters: the defaults go in first, LoadCard overwrites them when a card exists, and
// the locks come last. Kind must already have been set by the constructor and CardId by the
// caller.
void TfrmInputCapital::SetupByKind()
{
    cobDisKind->ItemIndex = 0;
    edtDate->Text = LoginDateText;
    LoadCard();
    PageControl->ActivePageIndex = 0;
    switch (Kind) {
    case 'A':
        SetDialogTitle("增加固定资产");
        // The impairment is not entered with a new or opening card; it has its own kind, J, where
        // it is the one card field left open.
        edtLessFix->Enabled = false;
        break;
    case 'I':
        SetDialogTitle("固定资产期初");
        edtLessFix->Enabled = false;
        break;
    case 'B':
        SetDialogTitle("固定资产变更");
        LockAllFields();
        // These are the fields the change procedure in SaveCard takes from the operator. Opening
        // another one here would let the operator edit a value that is never sent.
        for (TControl* c : std::initializer_list<TControl*>{edtDid, edtState, edtOrgAmount, chkIsList, edtPreRate,
                                                           edtPreValue, cobDisKind, edtPreMonth, edtBid, edtEid, edtPlace})
            c->Enabled = true;
        break;
    case 'J':
        SetDialogTitle("固定资产减值准备");
        LockAllFields();
        edtLessFix->Enabled = true;
        break;
    default:
        SetDialogTitle("查看固定资产");
        LockAllFields();
        btnOk->Enabled = false;
        break;
    }
    // Accessory lines stay editable for changes and impairments as well, although most of the card
    // is locked, because SaveCard rewrites the lines for those kinds too.
    TGridOptions options = grdRelate->Options;
    if (Kind == 'R')
        options >> goEditing;
    else
        options << goEditing;
    grdRelate->Options = options;
}

void TfrmInputCapital::FormShow(TObject* Sender)
{
    TfrmDialogParent::FormShow(Sender);
    // A new or edited card starts at its number (the page tabs took the
    // focus, and what the operator typed first went nowhere).
    TControl* first = Kind == 'B'   ? static_cast<TControl*>(edtState)
                      : Kind == 'J' ? static_cast<TControl*>(edtLessFix)
                      : Kind == 'A' || Kind == 'I' ? static_cast<TControl*>(edtPerSonCode)
                                                   : nullptr;
    // A viewed card has no starting field, so the focus stays where the parent form left it.
    if (first && first->Enabled && first->Visible) {
        first->SetFocus();
        // What it shows (the impairment's "0") is typed over, as in a field
        // tabbed into, not typed after ("0500").
        if (auto* e = dynamic_cast<TSLabelBtnEdit*>(first))
            e->InnerEdit()->SelectAll();
    }
}

// Keeps cost, accumulated depreciation, impairment, net value, residual rate and residual value
// consistent. Mode P works forward: cost 40000, accumulated 10222.22, no impairment and a rate of
// 5 give net 29777.78 and residual 2000. Any other mode works back from the net and residual
// values: net 29777.78 and residual 888.92 give accumulated 10222.22 and a rate of 2.2223. It
// returns true only when there was a positive cost to work from.
bool TfrmInputCapital::RecalcValues(char mode)
{
    // In the order 减值准备, 入账原值, 累计折旧, 预计净残值率, 净值, 预计净残值.
    for (TSLabelBtnEdit* e : {edtLessFix, edtOrgAmount, AddUpAmount, edtPreRate, edtNetValue, edtPreValue}) {
        // The first figure out of range is blanked and ends the calculation before any derived
        // field has been written, so the others keep their text.
        const double v = capitalAmount(e);
        if (v < -kCapitalLimit || v > kCapitalLimit) {
            AssetInfo("运算结果太大, 超出系统允许范围!");
            e->Text = "";
            return false;
        }
    }
    // Everything is read before anything is written, so each result rests on the values as they
    // stood when the field was left, not on one derived a moment earlier.
    const double a = capitalAmount(edtOrgAmount), b = capitalAmount(AddUpAmount), c = capitalAmount(edtLessFix),
                 d = capitalRate(edtPreRate), e = capitalAmount(edtNetValue), f = capitalAmount(edtPreValue);
    if (a > 0) {
        if (mode == 'P') {
            capitalSetAmount(edtNetValue, a - b - c);
            // With no rate given, a residual value typed directly is kept; multiplying by zero
            // would wipe it out.
            if (d != 0)
                capitalSetAmount(edtPreValue, a * d / 100);
        } else {
            capitalSetAmount(AddUpAmount, a - e - c);
            capitalSetAmount(edtPreRate, f * 100 / a);
            // The remembered texts must follow the derived figures. Otherwise a later exit could
            // compare against the old text and treat a calculated value as one typed by the
            // operator.
            EnteredOri = capitalText(edtOrgAmount);
            EnteredRate = capitalText(edtPreRate);
            EnteredValue = capitalText(edtPreValue);
        }
        return true;
    }
    // Without a positive cost no ratio can be formed, so the fields this mode would have derived
    // are reset instead of keeping results of an earlier cost.
    if (mode == 'P') {
        edtNetValue->Text = "0.00";
        edtPreValue->Text = "0.00";
    } else {
        AddUpAmount->Text = "0.00";
        edtPreRate->Text = "0";
    }
    return false;
}

// Works out the monthly rate and amount from the card as it now reads. It reads the net and
// residual values, so RecalcValues must run first when one of their sources has changed.
void TfrmInputCapital::RecalcDepreciation()
{
    // Zeros go in first, so the early return below, or a calculation that fails, does not leave
    // the figures of a previous method or life standing.
    edtMonthRate->Text = "0.0000";
    edtMonthAmount->Text = "0.00";
    const double ori = capitalAmount(edtOrgAmount), life = capitalAmount(edtPreMonth), used = capitalAmount(edtEverMonth);
    // Nothing is left to depreciate over when the life is used up: a life of 60 with 60 already
    // taken stops here, one of 60 with 59 goes on.
    if (ori == 0 || life == 0 || life <= used)
        return;
    const std::string method = Trim(std::string(cobDisKind->Text));
    double rate = 0, amount = 0;
    if (karst::assets::ComputeDepreciationRate(method, rate, amount, ori, capitalAmount(AddUpAmount),
                                               capitalAmount(edtNetValue), capitalRate(edtPreRate),
                                               capitalAmount(edtPreValue), life, used, 0)) {
        // Under the work method the charge depends on the work done in a month, so there is no
        // fixed monthly figure and the computed rate and amount are not shown.
        if (method == karst::assets::kWorkMethod || method.empty()) {
            edtMonthRate->Text = "";
            edtMonthAmount->Text = "";
        } else {
            edtMonthRate->Text = capitalAmountText(rate);
            edtMonthAmount->Text = capitalAmountText(amount);
        }
    }
    // Both fields pass through the amount format once more, so that whichever branch filled them
    // they end in the same form, the one SaveCard reads back.
    edtMonthRate->Text = capitalAmountText(capitalAmount(edtMonthRate));
    edtMonthAmount->Text = capitalAmountText(capitalAmount(edtMonthAmount));
}

// The double-declining and sum-of-years methods reckon in whole years and need at least two. A
// life of 18 fails the first test, 30 fails the second because 30 % 12 is 6, and 36 is accepted. A
// refused life is blanked, not rounded; an empty one passes here and is reported by ValidateCard.
void TfrmInputCapital::CheckLifeMonths()
{
    const int method = cobDisKind->ItemIndex;
    if (method != 2 && method != 3)
        return;
    const std::string text = capitalText(edtPreMonth);
    if (text.empty())
        return;
    // Text that is not a number counts as 0 and is therefore refused as shorter than 24.
    const int months = static_cast<int>(StrToInt64Def(text, 0));
    if (months < 24) {
        AssetInfo("在双倍余额递减法,年数总和法中你输入的使用月份应大于等于24！");
        edtPreMonth->Text = "";
    } else if (months % 12 != 0) {
        AssetInfo("在双倍余额递减法、年数总和法中你输入的使用月份应能被12整除！");
        edtPreMonth->Text = "";
    }
}

// The same two edits hold months for most methods and quantities of work for the one at index 1,
// so their captions change with the method. The figures are recalculated because the old ones
// belong to the method just left.
void TfrmInputCapital::MethodChanged()
{
    const bool work = cobDisKind->ItemIndex == 1;
    edtPreMonth->Caption = work ? "预计工作量:" : "预计使用月份:";
    edtEverMonth->Caption = work ? "已提工作量:" : "已计提月份:";
    edtWorkUnit->Visible = work;
    RecalcDepreciation();
}

// Always returns false, so a check can report and fail in one statement. The focus is moved only
// to a control that can take it, since a change or an impairment validates fields that are locked.
bool TfrmInputCapital::refuse(const std::string& message, TControl* focus)
{
    AssetInfo(message);
    if (focus && focus->Enabled && focus->Visible)
        focus->SetFocus();
    return false;
}

// Stops at the first failure, so the operator sees one message at a time with the cursor on its
// field. It runs for every kind that can be saved, and it changes none of the values.
bool TfrmInputCapital::ValidateCard()
{
    if (capitalText(edtFullName).empty())
        return refuse("不能没有固定资产名称！", edtFullName);
    if (capitalText(edtFixType).empty())
        return refuse("请选择固定资产类别！", edtFixType);
    if (capitalText(edtPerSonCode).empty())
        return refuse("不能没有固定资产编号！", edtPerSonCode);
    // The way and the department are tested by Typeid, not by text: a name typed without choosing
    // a record has no id to store.
    if (Trim(std::string(edtAddDec->Typeid)).empty())
        return refuse("必须填写增减方式信息。", edtAddDec);
    if (Trim(std::string(edtDid->Typeid)).empty())
        return refuse("请选择正确的部门！", edtDid);
    if (capitalText(edtState).empty())
        return refuse("使用状况不能为空,请选择使用状况！", edtState);
    if (capitalText(edtOrgAmount).empty() || capitalAmount(edtOrgAmount) <= 0)
        return refuse("不能没有入账原值或入账原值无效！", edtOrgAmount);
    const std::string method = Trim(std::string(cobDisKind->Text));
    if (method.empty())
        return refuse("折旧方法不能为空,请选择折旧方法！", cobDisKind);
    if (capitalText(edtPreMonth).empty())
        return refuse("不能没有预计使用月份或工作总量！", edtPreMonth);
    if (capitalText(edtBid).empty())
        return refuse("折旧科目不能为空,请选择折旧科目！", edtBid);
    const std::string bid = Trim(std::string(edtBid->Typeid));
    if (!bid.empty() && !karst::assets::IsDepreciationExpenseAccount(bid))
        return refuse("对应折旧科目只能选择营业费用,管理费用,制造费用,其他业务支出科目！", edtBid);
    if (capitalAmount(edtNetValue) < 0)
        return refuse("净值不能小于零！", edtNetValue);
    if (capitalAmount(AddUpAmount) < 0)
        return refuse("累计折旧不能小于零！", AddUpAmount);
    if (capitalAmount(edtMonthAmount) < 0)
        return refuse("月折旧额不能小于零！", edtMonthAmount);
    if (capitalAmount(edtPreValue) < 0)
        return refuse("预计净残值不能小于零！", edtPreValue);
    // In cents, as the server compares them: a card written down exactly to
    // its residual value (1000.10 - 950.09 - 50.01) is taken, whatever
    // binary remainder the subtraction leaves.
    if (RoundTo(capitalAmount(edtOrgAmount) - capitalAmount(AddUpAmount) - capitalAmount(edtLessFix) -
                    capitalAmount(edtPreValue),
                2) < 0)
        return refuse("固定资产净值减预计净残值必须大于0！", edtOrgAmount);
    // At least one whole unit of life must remain: 60 less 59 passes, 60 less 60 does not. Index 1
    // measures work instead of months, hence the other wording.
    const int index = karst::assets::DepreciationMethodIndex(method);
    if (index >= 0 && StrToIntLoose(capitalText(edtPreMonth)) - StrToIntLoose(capitalText(edtEverMonth)) <= 0)
        return refuse(index == 1 ? "能使用的工作量必须大于0！" : "能使用的月分必须大于0！", edtPreMonth);
    return true;
}

bool TfrmInputCapital::SaveCard()
{
    // Accessory lines are checked before anything is written, so that a
    // duplicate never leaves the card saved and its lines half replaced. A
    // line the store still refuses fails the save all the same: the card
    // stays open on that line instead of saying it saved what it did not.
    const auto refuseLine = [this](int row, const char* message) {
        // The accessory page is brought to the front before the grid takes the focus, since a
        // control on a hidden page cannot receive it. Row 0 stands for a failure that belongs to
        // no single line, and the current row is then left alone.
        AssetInfo(message);
        PageControl->ActivePageIndex = 1;
        if (row > 0)
            grdRelate->Row = row;
        grdRelate->SetFocus();
        return false;
    };
    std::set<std::string> names;
    for (int r = 1; r < grdRelate->RowCount; ++r) {
        const std::string name = Trim(grdRelate->GetCellByName("FullName", r));
        // A line counts only when it has a name. One with other cells filled but no name is
        // neither checked here nor stored below.
        if (name.empty())
            continue;
        // insert reports false in second when the name is already in the set. Names are trimmed
        // first, so two that differ just by surrounding blanks count as duplicates.
        if (!names.insert(name).second)
            return refuseLine(r, "附属设备名称重复！");
        // The store takes no quantity or amount past the system's range.
        for (const double v : {StrToQty(grdRelate->GetCellByName("Num", r)),
                               StrToAmount(grdRelate->GetCellByName("Amount", r))})
            if (!(v >= -kCapitalLimit && v <= kCapitalLimit))
                return refuseLine(r, "运算结果太大, 超出系统允许范围!");
    }
    const std::string method = Trim(std::string(cobDisKind->Text));
    int rc = 0;
    // New and opening cards share one procedure, and the card id tells it whether to add (A) or
    // edit (E).
    if (Kind == 'A' || Kind == 'I') {
        // Names and values are paired by position, so a parameter added to one list needs its
        // value at the same place in the other. Chosen records are sent by Typeid, except the
        // method, which goes by name.
        const auto r = AssetExecute(
            "d_GD_AddCaptial;1",
            {"@szType", "@ID", "@PerSoncode", "@Date", "@Fullname", "@FixType", "@Stand", "@DID", "@AddDec", "@State",
             "@OriAmount", "@AddUPAMount", "@Netvalue", "@Prerate", "@Prevalue", "@DisKind", "@Premonth", "@Evermonth",
             "@WorkUnite", "@MonthRate", "@MonthAmount", "@Bid", "@place", "@IsList", "@LessFix", "@EID", "@Operator",
             "@Msg"},
            {Variant(CardId > 0 ? "E" : "A"), Variant(CardId), Variant(capitalText(edtPerSonCode)),
             Variant(capitalText(edtDate)), Variant(capitalText(edtFullName)),
             Variant(StrToIntLoose(std::string(edtFixType->Typeid))), Variant(capitalText(edtStand)),
             Variant(Trim(std::string(edtDid->Typeid))), Variant(StrToIntLoose(std::string(edtAddDec->Typeid))),
             Variant(StrToIntLoose(std::string(edtState->Typeid))), Variant(capitalAmount(edtOrgAmount)),
             Variant(capitalAmount(AddUpAmount)), Variant(capitalAmount(edtNetValue)), Variant(capitalRate(edtPreRate)),
             Variant(capitalAmount(edtPreValue)), Variant(method), Variant(StrToIntLoose(capitalText(edtPreMonth))),
             Variant(StrToIntLoose(capitalText(edtEverMonth))), Variant(capitalText(edtWorkUnit)),
             Variant(capitalAmount(edtMonthRate)), Variant(capitalAmount(edtMonthAmount)),
             Variant(Trim(std::string(edtBid->Typeid))), Variant(capitalText(edtPlace)),
             Variant(chkIsList->Checked ? 1 : 0), Variant(capitalAmount(edtLessFix)),
             Variant(Trim(std::string(edtEid->Typeid))), Variant(OperatorID), Variant("")});
        rc = r.rc;
        static const char* const messages[] = {"使用人已被删除，操作失败！", "所属部门已被删除，操作失败！",
                                               "折旧科目已被删除，操作失败！", "所选固定资产使用状况已被删除，操作失败！",
                                               "所选固定资产增减方式已被删除，操作失败！",
                                               "所选固定资产类别已被删除，操作失败！", "编号重复，新增失败！",
                                               "编号重复，修改失败！", "固定资产科目不存在，操作失败！",
                                               "累计折旧不存在，操作失败！"};
        // The codes -1 to -10 index the table directly: -7 gives messages[6], the duplicate number
        // on adding. A new code in this range needs its text at the matching place; -11 brings its
        // own text from the server.
        if (rc <= -1 && rc >= -10)
            AssetInfo(messages[-rc - 1]);
        else if (rc == -11)
            AssetInfo(r.msg);
        // The accessory lines below need the id of a card just added. It also makes a second 确定,
        // after a line was refused, edit that card instead of adding it again.
        if (rc == 0)
            CardId = r.id;
    } else {
        // Changes and impairments go to their own procedure, which is told the kind, the
        // accounting period and the login date. The card travels as @Cid, while @ID is sent as 0.
        const auto r = AssetExecute(
            "d_GD_CaptialChangeDo;1",
            {"@ckind", "@ID", "@Cid", "@DID", "@EID", "@State", "@OriAmount", "@Prerate", "@Prevalue", "@DisKind",
             "@Premonth", "@MonthRate", "@MonthAmount", "@Bid", "@IsList", "@LessFix", "@Period", "@Date", "@Place",
             "@Msg", "@Operator"},
            {Variant(std::string(1, Kind)), Variant(0), Variant(CardId), Variant(Trim(std::string(edtDid->Typeid))),
             Variant(Trim(std::string(edtEid->Typeid))), Variant(StrToIntLoose(std::string(edtState->Typeid))),
             Variant(capitalAmount(edtOrgAmount)), Variant(capitalRate(edtPreRate)), Variant(capitalAmount(edtPreValue)),
             Variant(method), Variant(StrToIntLoose(capitalText(edtPreMonth))), Variant(capitalAmount(edtMonthRate)),
             Variant(capitalAmount(edtMonthAmount)), Variant(Trim(std::string(edtBid->Typeid))),
             Variant(chkIsList->Checked ? 1 : 0), Variant(capitalAmount(edtLessFix)), Variant(CurrentPeriod),
             Variant(LoginDateText), Variant(capitalText(edtPlace)), Variant(""), Variant(OperatorID)});
        rc = r.rc;
        if (rc == -1)
            AssetInfo(r.msg);
        // The id is replaced only by a positive one; otherwise the lines below are stored under
        // the card that was opened.
        if (rc == 0 && r.id > 0)
            CardId = r.id;
    }
    // A refused card ends the save here, before its accessory lines are touched.
    if (rc < 0)
        return false;
    const TProcNames relate = {"@cType", "@ID", "@Fullname", "@Stand", "@unit", "@Num", "@Amount", "@Userdate", "@Memo"};
    // The lines are replaced as a set: one D call for the card, then one A call for each named
    // line of the grid. That way a line the operator removed or renamed needs no tracking.
    if (DmExecuteProc("d_GD_AddFixRelate;1", relate,
                      {Variant("D"), Variant(CardId), Variant(""), Variant(""), Variant(""), Variant(0.0),
                       Variant(0.0), Variant(""), Variant("")}) < 0)
        return refuseLine(0, "附属设备保存失败！");
    for (int r = 1; r < grdRelate->RowCount; ++r) {
        const std::string name = Trim(grdRelate->GetCellByName("FullName", r));
        if (name.empty())
            continue;
        // Lines before a refused one are already stored by now. The dialog stays open, and the
        // next attempt starts with the D call again, so they are not added twice.
        const int code = DmExecuteProc(
            "d_GD_AddFixRelate;1", relate,
            {Variant("A"), Variant(CardId), Variant(name), Variant(grdRelate->GetCellByName("Stand", r)),
             Variant(grdRelate->GetCellByName("Unit", r)), Variant(StrToQty(grdRelate->GetCellByName("Num", r))),
             Variant(StrToAmount(grdRelate->GetCellByName("Amount", r))),
             Variant(grdRelate->GetCellByName("userdate", r)), Variant(grdRelate->GetCellByName("Memo", r))});
        if (code == -2)
            return refuseLine(r, "附属设备名称重复！");
        if (code < 0)
            return refuseLine(r, "附属设备保存失败！");
    }
    AssetInfo("保存成功！");
    return true;
}

// Runs the dialog for one card; an id of zero or less starts an empty one. CardId must be set
// before SetupByKind, which loads by it. The result is true only after a successful save, so a
// caller can use it to decide whether to refresh.
bool OpenInputCapital(long long cardId, char kind)
{
    TfrmInputCapital f(Application, kind);
    f.CardId = cardId;
    f.SetupByKind();
    return f.ShowModal() == mrOk;
}
