/*
 * Lists the piece-rate records of one accounting period and lets the operator add, change and
 * delete them. OpenPieceRate asks for the period first; SetPeriod turns it into the date range
 * that LoadList reads by, and LoadList also decides whether the entry buttons are enabled. The
 * button handlers check with CanEnter where a dialog follows, and reload the list after a change.
 * TfrmPieceRateAdd edits one record: class, order and price lead to the amount, and a typed amount
 * leads back to the quantity, with exchanging_ keeping the two from triggering each other.
 */
#include "uPieceRate.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "PieceRateCommon.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uPieceAddM.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

using namespace karst::cashpay;

namespace {

// Keyed by the negative result codes of the call that adds or changes a record; used by
// TfrmPieceRateAdd::Save.
const std::map<int, std::string> PieceRateSaveFailures = {{-101, "数据库操作失败！"},
                                                          {-7, "该工种已被删除！"},
                                                          {-6, "该职员已被删除！"},
                                                          {-5, "该工序已被删除！"},
                                                          {-4, "当前数据已被删除"}};
const std::map<int, std::string> PieceRateDeleteFailures = {{-101, "数据库操作失败！"}};

constexpr const char* PieceRateNoOrders = "没有工序信息，请在工序基本信息中增加！";

} // namespace

// Depends on nothing but its arguments. Period 5 with current period 6 is locked in both builds.
// Period 6 with current period 6, PaySet not "1" and a list result of 1 is locked in the first
// build and open in the second.
bool PieceRatePeriodLocked(const std::string& paySet, int period, int currentPeriod, int listResult, bool secondBuild)
{
    if (Trim(paySet) == "1")
        return true;
    if (period < currentPeriod)
        return true;
    return !secondBuild && listResult == 1;
}

// ---- the list ---------------------------------------------------------------

TfrmPieceRate::TfrmPieceRate(TComponent* AOwner) : TfrmMDIParent("计件工资录入", AOwner)
{
    Name = "frmPieceRate";
    btnSelect = PieceRateButton(this, "btnSelect", "选择期间");
    btnAddM = PieceRateButton(this, "btnAddM", "按模板增加");
    btnAdd = PieceRateButton(this, "btnAdd", "增加", tbtNew);
    btnEdit = PieceRateButton(this, "btnEdit", "修改", tbtEdit);
    btnDeleted = PieceRateButton(this, "btnDeleted", "删除", tbtDelete);
    btnPrint = PieceRateButton(this, "btnPrint", "打印", tbtPrint);
    btnHelp = PieceRateButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = PieceRateButton(this, "btnClose", "关闭", tbtClose);
    btnSelect->OnClick = [this](TObject*) { btnSelectClick(); };
    btnAddM->OnClick = [this](TObject*) { btnAddMClick(); };
    btnAdd->OnClick = [this](TObject*) { btnAddClick(); };
    btnEdit->OnClick = [this](TObject*) { btnEditClick(); };
    btnDeleted->OnClick = [this](TObject*) { btnDeletedClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, "计件工资录入", 'P', 0); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    workData_ = std::make_unique<TSClientDataSet>();
    // A plain alias for the queries in CanEnter; workData_ owns the object, so this pointer must
    // not be deleted.
    cdsGetWorkData = workData_.get();
    // The list shows the price a record was paid at: its amount over its quantity.
    cdsGetRecordSet->CalcExprList.Add("Price;Amount/Num");
}

// "-1" means that the choice was cancelled. The period and its dates are then left untouched, and
// ConditionAccepted tells OpenPieceRate to drop the form.
void TfrmPieceRate::ChooseOnOpen()
{
    const std::string p = Trim(ChoosePeriod());
    if (p == "-1") {
        ConditionAccepted = false;
        return;
    }
    SetPeriod(p);
    ConditionAccepted = true;
}

// Sets the number, the date range and the caption together so that they agree. It does not read
// the list; the caller has to run LoadList afterwards.
void TfrmPieceRate::SetPeriod(const std::string& period)
{
    Period = StrToIntLoose(period);
    GetPeriodDates(Period, DateBegin, DateEnd);
    if (edtCondition)
        edtCondition->Text = "会计期间：" + Trim(period) + "月";
}

void TfrmPieceRate::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("EName", "员工姓名", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn("WorkClass", "工种名称", colkind::Text, 0, 0, true);
    c.AddColumn("WorkOrder", "工序名称", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "计件数量", colkind::Qty, QtyDecimals, 0, true);
    // Filled by the expression registered in the constructor: an amount of 30 over a quantity of 4
    // shows 7.5. It gets no sum below, since adding up unit prices would mean nothing.
    c.AddColumn("Price", "单件工价", colkind::Price, PriceDecimals, 0, true);
    c.AddColumn("Amount", "合计金额", colkind::Amount, AmountDecimals, 0, true);
    // Hidden, but currentId reads it to know which record to edit or delete.
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetSum("Num", true);
    c.SetSum("Amount", true);
    GrdMain->DispTotal = true;
    GrdMain->RedDisplay = false;
    GrdMain->ApplyColumns();
}

// Reads the records and then works out the lock again, so a reload also picks up a change in the
// pay state of the period.
void TfrmPieceRate::LoadList()
{
    DeclareColumns();
    // The return value is kept as well as the rows, because the lock rule of the first build
    // depends on it.
    ListResult = PieceRateCall("S", 0, "", DateBegin, DateEnd, "", 0, 0, 0, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // PaySet of the record the data set stands on after loading: the last.
    std::string paySet;
    // An empty list has no PaySet to go by; the lock then rests on the period and the list result.
    if (!cdsGetRecordSet->IsEmpty()) {
        cdsGetRecordSet->Last();
        paySet = PieceRateField(cdsGetRecordSet, "PaySet");
    }
    const bool enabled = !PieceRatePeriodLocked(paySet, Period, GetCurrentPeriod(), ListResult, PieceRateSecondBuild());
    btnAddM->Enabled = enabled;
    btnAdd->Enabled = enabled;
    btnEdit->Enabled = enabled;
    btnDeleted->Enabled = enabled;
}

// One button can stand for the four entry buttons because LoadList sets them all to the same
// state.
bool TfrmPieceRate::EntryEnabled() const { return btnAddM->Enabled; }

// Work classes with orders are needed for every kind of entry, though the message is shown for 'A'
// alone. Templates matter just for 'M': when none is left undeleted, 'A' and 'R' still pass and
// 'M' is refused.
bool TfrmPieceRate::CanEnter(char kind)
{
    DmOpenSQL("select * from d_Gz_WorkClass where Id in(select Wid from d_Gz_WorkOrder)", cdsGetWorkData);
    if (cdsGetWorkData->IsEmpty()) {
        if (kind == 'A')
            PieceRateInfo(PieceRateNoOrders);
        return false;
    }
    DmOpenSQL("select id from d_Gz_PayModel where Deleted = 0", cdsGetWorkData);
    return !(cdsGetWorkData->IsEmpty() && kind == 'M');
}

// Gives an empty string when no record row is selected, which the callers take as nothing to edit
// or delete.
std::string TfrmPieceRate::currentId() const
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return {};
    return Trim(GrdMain->GetCellByName("ID", row));
}

void TfrmPieceRate::btnSelectClick()
{
    const std::string p = Trim(ChoosePeriod());
    // A cancelled choice comes back as "-1" and is stopped here, so the present period and its
    // list stay on screen.
    if (StrToIntLooseSigned(p) < 0)
        return;
    SetPeriod(p);
    LoadList();
}

void TfrmPieceRate::btnAddClick()
{
    if (!CanEnter('A'))
        return;
    // A new record has no id yet, so 0 is passed, and Init then skips reading a stored one. The
    // list is read again just when the dialog was confirmed.
    if (OpenPieceRateAdd('A', Period, 0))
        LoadList();
}

void TfrmPieceRate::btnEditClick()
{
    if (!CanEnter('R'))
        return;
    const std::string id = currentId();
    if (!id.empty())
        OpenPieceRateAdd('R', Period, StrToIntLoose(id));
    // Reloads even after a cancelled dialog or when no row was selected, so the list shows what is
    // stored now.
    LoadList();
}

void TfrmPieceRate::btnDeletedClick()
{
    const std::string id = currentId();
    if (id.empty())
        return;
    // The id alone identifies the record; the other arguments stay blank or zero for a deletion.
    if (PieceRateAsk("是否删除当前数据，删除后将不能恢复？"))
        PieceRateReport(PieceRateCall("D", StrToIntLoose(id), "", "", "", "", 0, 0, 0), PieceRateDeleteFailures);
    LoadList();
}

void TfrmPieceRate::btnAddMClick()
{
    if (!CanEnter('M'))
        return;
    // The result is not used to decide on the reload: some lines may have been saved before the
    // dialog was cancelled, and they must appear in the list.
    OpenPieceAddM(DateBegin, DateEnd);
    LoadList();
}

void TfrmPieceRate::GridDblClick()
{
    // A double click does not pass through the buttons, so their lock has to be tested here, or a
    // locked period could be edited this way.
    if (!btnAddM->Enabled)
        return;
    if (!currentId().empty())
        btnEditClick();
    else
        btnAddClick();
    LoadList();
}

// Returns nullptr when no period was chosen. The period must be settled before LoadList, which
// reads by the dates that SetPeriod derives.
TfrmPieceRate* OpenPieceRate()
{
    auto* f = new TfrmPieceRate(Application);
    f->ChooseOnOpen();
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadList();
    f->Show();
    f->BringToFront();
    return f;
}

// ---- one record ---------------------------------------------------------------

TfrmPieceRateAdd::TfrmPieceRateAdd(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmPieceRateAdd";
    SetDialogTitle("增加计件工资");
    auto edit = [this](const char* name, const char* caption, int top, TControl* parent) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = name;
        e->Parent = parent;
        e->Caption = caption;
        e->SetBounds(95, top, 180, 21);
        e->BtnVisible = false;
        return e;
    };
    EdtEName = edit("EdtEName", "员工姓名", 12, MainPanle);
    EdtEName->BtnVisible = true;
    EdtEName->ParaType = bEType;
    // Save sends Typeid and not the text. A name typed by hand would leave the id behind it
    // unchanged.
    EdtEName->ReadOnly = true;
    EdtEName->OnSelectBasic = [this](TObject* s, const std::string& m, bool& done) { SelectBaseForEdit(s, m, done); };
    GroupWork = new TSGroupBox(this);
    GroupWork->Name = "GroupWork";
    GroupWork->Parent = MainPanle;
    GroupWork->SetBounds(10, 40, 290, 80);
    auto box = [this](const char* name, const char* caption, int top) {
        auto* b = new TSLabelComboBox(this);
        b->Name = name;
        b->Parent = GroupWork;
        b->Caption = caption;
        b->Style = csDropDownList;
        b->SetBounds(85, top, 180, 22);
        return b;
    };
    BoxWorkClass = box("BoxWorkClass", "生产工种", 18);
    BoxWorkOrder = box("BoxWorkOrder", "生产工序", 46);
    EdtPrice = edit("EdtPrice", "单件工价", 130, MainPanle);
    EdtPrice->DataType = dtPrice;
    EdtPrice->ReadOnly = true;
    EdtNum = edit("EdtNum", "计件数量", 158, MainPanle);
    EdtNum->DataType = dtNum;
    EdtNum->CheckNegative = true;
    EdtNum->Text = "1";
    LabDate = new TSLabelDate(this);
    LabDate->Name = "LabDate";
    LabDate->Parent = MainPanle;
    LabDate->Caption = "生产日期";
    LabDate->SetBounds(95, 186, 180, 21);
    EdtAmount = edit("EdtAmount", "合计金额", 214, MainPanle);
    EdtAmount->DataType = dtAmount;
    PieceRateOkCancel(this, 120, btnOk, btnCancel);
    SetClientSize(320, 330);
    BoxWorkClass->OnChange = [this](TObject*) { ClassChosen(); };
    BoxWorkOrder->OnChange = [this](TObject*) { OrderChosen(); };
    EdtNum->OnChange = [this](TObject*) { NumChanged(); };
    EdtAmount->OnChange = [this](TObject*) { AmountChanged(); };
    btnOk->OnClick = [this](TObject*) {
        if (Save())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Prepares the dialog for a new record (id 0) or a stored one. The period's dates are fetched
// first because the proposed date, the read of the record and the later check in Save all use
// them.
void TfrmPieceRateAdd::Init(char mode, int period, int id)
{
    Mode = mode;
    RecordId = id;
    SetDialogTitle(mode == 'A' ? "增加计件工资" : "修改计件工资");
    FillPieceRateClasses(BoxWorkClass);
    GetPeriodDates(period, DateBegin, DateEnd);
    LabDate->Date = DateTextToDayNumber(PieceRateDefaultDate(DateBegin, DateEnd));
    // Keeps the change handlers quiet while stored figures are filled in. Take price 2.5, quantity
    // 3 and an amount of 8 set by hand: without the flag, writing the 8 would make AmountChanged
    // turn the quantity into 3.2.
    exchanging_ = true;
    if (id > 0) {
        TSClientDataSet ds;
        PieceRateCall("S", id, "", DateBegin, DateEnd, "", 0, 0, 0, &ds);
        ds.First();
        if (!ds.IsEmpty()) {
            EdtEName->Text = PieceRateField(&ds, "EName");
            EdtEName->Typeid = PieceRateField(&ds, "Eid");
            const std::string date = PieceRateField(&ds, "date");
            if (!date.empty())
                LabDate->Date = DateTextToDayNumber(date);
            std::string text;
            PriceToStr(text, StrToFloatLoose(PieceRateField(&ds, "Price"), "0.00000000"));
            EdtPrice->Text = text;
            QtyToStr(text, StrToFloatLoose(PieceRateField(&ds, "Num"), "0.00000000"));
            EdtNum->Text = text;
            AmountToStr(text, StrToFloatLoose(PieceRateField(&ds, "Amount"), "0.00000000"));
            EdtAmount->Text = text;
            // The order box depends on the class, so the class is selected first and the orders
            // are filled from it. ClassChosen is not used here, as it would pick the first order
            // and replace the stored price.
            if (SelectPieceRateItem(BoxWorkClass, PieceRateField(&ds, "WorkClass")) &&
                FillPieceRateOrders(BoxWorkClass, BoxWorkOrder))
                SelectPieceRateItem(BoxWorkOrder, PieceRateField(&ds, "WorkOrder"));
        }
    }
    exchanging_ = false;
    // Has to follow the reset of exchanging_, or NumChanged would return at once and the new
    // record would open without an amount for its first order.
    if (mode == 'A' && BoxWorkClass->Items->Count() > 0) {
        BoxWorkClass->ItemIndex = 0;
        ClassChosen();
    }
}

// Moves to the first order of the class and calls OrderChosen directly, so price and amount
// follow. Without orders to fill in, it stops before touching them.
void TfrmPieceRateAdd::ClassChosen()
{
    if (!FillPieceRateOrders(BoxWorkClass, BoxWorkOrder))
        return;
    BoxWorkOrder->ItemIndex = 0;
    OrderChosen();
}

void TfrmPieceRateAdd::OrderChosen()
{
    const int i = BoxWorkOrder->ItemIndex;
    if (i < 0)
        return;
    std::string text;
    // Value 2 of an order item is its price; value 1, sent by Save, is its id.
    PriceToStr(text, StrToFloatLoose(BoxWorkOrder->GetItemValue(2, i), "0.00000000"));
    exchanging_ = true;
    EdtPrice->Text = text;
    exchanging_ = false;
    // Called after the flag is cleared, since NumChanged does nothing while it is set.
    NumChanged();
}

// Amount from quantity and price: 4 at 2.5 gives 10. The flag stops AmountChanged from dividing
// the formatted amount back, which could alter the quantity under the operator's hands.
void TfrmPieceRateAdd::NumChanged()
{
    if (exchanging_)
        return;
    const std::string amount =
        PieceRateFigureText('A', StrToQty(std::string(EdtNum->Text)) * StrToPrice(std::string(EdtPrice->Text)));
    if (amount == std::string(EdtAmount->Text))
        return;
    exchanging_ = true;
    EdtAmount->Text = amount;
    exchanging_ = false;
}

void TfrmPieceRateAdd::AmountChanged()
{
    if (exchanging_)
        return;
    const double price = StrToPrice(std::string(EdtPrice->Text));
    // Without a price the quantity cannot follow the amount: it stays.
    if (price == 0)
        return;
    // The reverse of NumChanged: an amount of 10 at a price of 4 gives a quantity of 2.5. The
    // typed amount stays as entered, because the flag keeps NumChanged from multiplying the
    // formatted quantity back.
    const std::string num = PieceRateFigureText('N', StrToAmount(std::string(EdtAmount->Text)) / price);
    if (num == std::string(EdtNum->Text))
        return;
    exchanging_ = true;
    EdtNum->Text = num;
    exchanging_ = false;
}

// Checks employee, date, order and quantity in turn and stops at the first failure. True closes
// the dialog through btnOk; after a refused save it stays open with its entries.
bool TfrmPieceRateAdd::Save()
{
    if (Trim(std::string(EdtEName->Text)).empty()) {
        PieceRateInfo("请选择员工！");
        EdtEName->SetFocus();
        return false;
    }
    const std::string date = LabDate->DateText();
    if (!PieceRateDateInPeriod(date, DateBegin, DateEnd)) {
        PieceRateInfo(PieceRateDateMessage(DateBegin, DateEnd));
        LabDate->SetFocus();
        return false;
    }
    const int oi = BoxWorkOrder->ItemIndex;
    if (oi < 0) {
        PieceRateInfo(PieceRateNoOrders);
        // Without an order nothing can be saved, so the dialog is closed as cancelled. The false
        // that follows keeps btnOk from setting mrOk over it.
        ModalResult = mrCancel;
        return false;
    }
    const std::string num = Trim(std::string(EdtNum->Text));
    if (num.empty() || num == "0") {
        PieceRateInfo("计件数量不能为零！");
        EdtNum->SetFocus();
        return false;
    }
    // The quantity follows a typed amount, past the quantity's own refusal
    // of negatives: a negative amount at a positive price is refused here.
    if (StrToQty(num) < 0) {
        PieceRateInfo("不能录入负数！");
        EdtAmount->SetFocus();
        return false;
    }
    // A new record goes out with id 0, a changed one with RecordId. The price is not among the
    // arguments; the list derives it again from amount and quantity.
    const int rc = PieceRateCall(Mode == 'A' ? "A" : "R", Mode == 'A' ? 0 : RecordId, EdtEName->Typeid, DateBegin,
                                 DateEnd, date, StrToIntLoose(BoxWorkOrder->GetItemValue(1, oi)), StrToQty(num),
                                 StrToAmount(std::string(EdtAmount->Text)));
    return PieceRateReport(rc, PieceRateSaveFailures);
}

// True means that the record was saved, since mrOk is set just after a successful Save.
bool OpenPieceRateAdd(char mode, int period, int id)
{
    TfrmPieceRateAdd f(Application);
    f.Init(mode, period, id);
    return f.ShowModal() == mrOk;
}
