/*
 * Pays a month's wages by booking a two-line voucher from the wages account to a chosen money
 * account. Choosing a month sets StartDate and EndDate, and LoadData then fetches the wages
 * account and the payable total for that period. btnVoucherClick checks the month's state and the
 * entries, and SaveVoucher builds the voucher in the Title and Lines members and saves it with a
 * payment mark. The saved voucher, or the newest earlier one when the month is already paid, is
 * opened in the voucher window.
 */
#include "uPaymentPay.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "PayGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSelectBase.h"
#include "uVoucherTexts.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

namespace {

// Shared by the "S" call in LoadData and the "A" call in btnVoucherClick, so both must list their
// values as mode, date, amount.
const TProcNames PaymentNames = {"@szMode", "@szDate", "@szAmount"};

TSLabelBtnEdit* paymentEdit(TfrmPaymentPay* f, const char* name, const char* caption, int top)
{
    auto* e = new TSLabelBtnEdit(f);
    e->Name = name;
    e->Parent = f->MainPanle;
    e->Caption = caption;
    e->SetBounds(100, top, 200, 21);
    return e;
}

} // namespace

TfrmPaymentPay::TfrmPaymentPay(TComponent* AOwner)
    : TfrmDialogParent(AOwner),
      Title(std::make_unique<karst::ledger::TTitleCount>()),
      Lines(std::make_unique<karst::ledger::TAccounCols>())
{
    Name = "frmPaymentPay";
    SetDialogTitle("支付工资");
    SetClientSize(360, 330);
    LbDate = new TSLabelDate(this);
    LbDate->Name = "LbDate";
    LbDate->Parent = MainPanle;
    LbDate->Caption = "制单日期：";
    LbDate->SetBounds(100, 10, 120, 21);
    year = new TSEdit(this);
    year->Name = "year";
    year->Parent = MainPanle;
    year->ReadOnly = true;
    year->SetBounds(100, 40, 60, 21);
    UpDown1 = new TUpDown(this);
    UpDown1->Name = "UpDown1";
    UpDown1->Parent = MainPanle;
    UpDown1->Min = 1900;
    UpDown1->Max = 2200;
    UpDown1->SetBounds(160, 40, 16, 21);
    auto* yearLabel = new TLabel(this);
    yearLabel->Parent = MainPanle;
    yearLabel->Caption = "工资年月：";
    yearLabel->SetBounds(30, 43, 70, 15);
    auto* yearUnit = new TLabel(this);
    yearUnit->Parent = MainPanle;
    yearUnit->Caption = "年";
    yearUnit->SetBounds(180, 43, 15, 15);
    month = new TSLabelComboBox(this);
    month->Name = "month";
    month->Parent = MainPanle;
    month->Style = csDropDownList;
    month->SetBounds(200, 40, 50, 21);
    // Items are two-digit texts in calendar order, so ItemIndex + 1 is the month number: index 2
    // is "03".
    for (int m = 1; m <= 12; ++m)
        month->Items->Add((m < 10 ? "0" : "") + std::to_string(m));
    auto* monthUnit = new TLabel(this);
    monthUnit->Parent = MainPanle;
    monthUnit->Caption = "月";
    monthUnit->SetBounds(255, 43, 15, 15);
    EdtAccount = paymentEdit(this, "EdtAccount", "账户名称：", 70);
    EdtAccount->BtnVisible = true;
    EdtAccount->ReadOnly = true;
    EdtAccount->OnSelectBasic = [this](TObject*, const std::string&, bool& done) {
        done = true;
        TCArray chosen;
        // Text is only for display; the id kept in Typeid is what the checks and the voucher lines
        // use. As the field is read-only, a cancelled pick leaves both unchanged.
        if (karst::forms::Internal::PickBaseRecords(0, "", "", stBankroll, {pInsert}, chosen) && !chosen.empty()) {
            EdtAccount->Text = chosen.front().FullName;
            EdtAccount->Typeid = chosen.front().ID;
        }
    };
    EdtBrusary = paymentEdit(this, "EdtBrusary", "工资科目：", 100);
    EdtBrusary->Enabled = false;
    EdtEname = paymentEdit(this, "EdtEname", "经 办 人：", 130);
    EdtEname->BtnVisible = true;
    EdtEname->ReadOnly = true;
    EdtEname->OnSelectBasic = [this](TObject*, const std::string&, bool& done) {
        done = true;
        TCArray chosen;
        if (karst::forms::Internal::PickBaseRecords(6, "", "", stAll, {pInsert}, chosen) && !chosen.empty()) {
            EdtEname->Text = chosen.front().FullName;
            EdtEname->Typeid = chosen.front().ID;
        }
    };
    EdtAmount = paymentEdit(this, "EdtAmount", "金    额：", 160);
    EdtAmount->BtnVisible = false;
    EdtAmount->DataType = dtAmount;
    btnVoucher = new TSBitbtn(this);
    btnVoucher->Name = "btnVoucher";
    btnVoucher->Parent = BottomPanle;
    btnVoucher->Caption = "凭证";
    btnVoucher->SetBounds(60, 8, 75, 25);
    btnClose = new TSBitbtn(this);
    btnClose->Name = "btnClose";
    btnClose->Parent = BottomPanle;
    btnClose->Caption = "取消";
    btnClose->Cancel = true;
    btnClose->SetBounds(145, 8, 75, 25);
    btnHelp = new TSBitbtn(this);
    btnHelp->Name = "btnHelp";
    btnHelp->Parent = BottomPanle;
    btnHelp->Caption = "帮助";
    btnHelp->SetBounds(230, 8, 75, 25);
    btnVoucher->OnClick = [this](TObject*) { btnVoucherClick(); };
    btnClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };

    month->ItemIndex = CurrentPeriod - 1;
    const std::string y = PayCurrentYear();
    year->Text = y;
    UpDown1->Position = StrToIntLoose(y);
    // Steps from the year shown in the box, and a step outside 1900 to 2200 is ignored.
    UpDown1->OnClick = [this](TObject*, TUDBtnType b) {
        const int v = StrToIntLoose(Trim(std::string(year->Text))) + (b == btNext ? 1 : -1);
        if (v >= 1900 && v <= 2200)
            year->Text = std::to_string(v);
    };
    LbDate->Date = LoginDate;
    GetPeriodDates(month->ItemIndex + 1, StartDate, EndDate);
    // Cut to the ten date characters, because btnVoucherClick compares these as text with a
    // yyyy-mm-dd date.
    StartDate = StartDate.substr(0, 10);
    EndDate = EndDate.substr(0, 10);
    // Months before the current period can be looked at but not paid. MonthChosen applies the same
    // rule.
    btnVoucher->Enabled = month->ItemIndex + 1 >= CurrentPeriod;
    // Attached last, so setting ItemIndex above can't start a database load during construction.
    month->OnChange = [this](TObject*) { MonthChosen(); };
}

TfrmPaymentPay::~TfrmPaymentPay() = default;

// Focus waits until the form is being shown, as a control can't take it earlier.
void TfrmPaymentPay::FormShow(TObject* Sender)
{
    TfrmDialogParent::FormShow(Sender);
    EdtAccount->SetFocus();
}

void TfrmPaymentPay::LoadData()
{
    TSClientDataSet ds;
    DmOpenProc("d_Gz_PayPayment;1", PaymentNames, {Variant("S"), Variant(StartDate), Variant(0)}, &ds);
    ds.First();
    EdtBrusary->Text = PayFieldText(&ds, "FullName");
    EdtBrusary->Typeid = Trim(PayFieldText(&ds, "ID"));
    // Payable keeps the full amount due as the upper limit, while the box is only prefilled with
    // it and may be lowered for a part payment.
    Payable = StrToFloatLoose(Trim(PayFieldText(&ds, "Amount")), "0.0000");
    EdtAmount->Text = PayAmountText(Payable);
}

void TfrmPaymentPay::MonthChosen()
{
    GetPeriodDates(month->ItemIndex + 1, StartDate, EndDate);
    StartDate = StartDate.substr(0, 10);
    EndDate = EndDate.substr(0, 10);
    btnVoucher->Enabled = month->ItemIndex + 1 >= CurrentPeriod;
    LoadData();
}

// Finds the period's payment voucher with the highest BilId, or 0 if there is none. The
// SourceBilId of -2 is the value SaveVoucher passes to PayVoucherHeader, so the two must change
// together.
int TfrmPaymentPay::newestPayment() const
{
    TSClientDataSet ds;
    DmOpenSQL("select BilId from d_cw_BilNdx where type=2 and SourceBilId = -2 and [Date] >=" + QuotedStr(StartDate) +
                  " and [Date] <= " + QuotedStr(EndDate) + " order by BilId desc",
              &ds);
    ds.First();
    return ds.Eof() ? 0 : ds.Fields(0)->AsInteger();
}

void TfrmPaymentPay::btnVoucherClick()
{
    const double amount = StrToAmount(Trim(std::string(EdtAmount->Text)));
    // Called twice with the same values: first for -5 alone, so that a paid month shows its
    // voucher before any entry is questioned, and again after the entry checks for the remaining
    // refusals.
    auto check = [&] {
        return DmExecuteProc("d_Gz_PayPayment;1", PaymentNames, {Variant("A"), Variant(StartDate), Variant(amount)});
    };
    if (check() == -5) {
        PayInform("该月工资已经全部发放，将显示支付工资的记账凭证！");
        // An id of 0 means no voucher was found, and no window is opened.
        if (const int id = newestPayment())
            OpenFunctionByCaption(id, 1000, "凭证录入");
        return;
    }
    const std::string date = FormatDateTime("yyyy-mm-dd", LbDate->Date);
    if (Payable == 0) {
        PayInform("应付工资总额为0，不能支付工资，请先进行工资分配或做手工凭证调整！");
        return;
    }
    // Both sides are yyyy-mm-dd texts, which sort in date order, so plain string comparison works;
    // the first and last day of the period are allowed.
    if (date < StartDate || date > EndDate) {
        PayInform("支付工资的制单日期只能在当前会计期间内！");
        return;
    }
    if (Trim(std::string(EdtAccount->Typeid)).empty()) {
        PayInform("账户名称不能为空！");
        return;
    }
    if (Trim(std::string(EdtEname->Typeid)).empty()) {
        PayInform("经办人不能为空！");
        return;
    }
    if (Trim(std::string(EdtBrusary->Typeid)).empty()) {
        PayInform("工资科目不能为空！");
        return;
    }
    // Paid from the wages account itself the voucher would book nothing,
    // while the month would count as paid.
    if (Trim(std::string(EdtAccount->Typeid)) == Trim(std::string(EdtBrusary->Typeid))) {
        PayInform("账户名称不能是工资科目，请选择支付工资的账户！");
        return;
    }
    if (amount == 0) {
        PayInform("金额不能为零！");
        return;
    }
    if (amount < 0) {
        PayInform("金额不能小于零！");
        return;
    }
    // Half a cent of tolerance absorbs floating-point rounding: with 1000.00 payable, 1000.004
    // passes and 1000.01 is refused.
    if (amount > Payable + 0.005) {
        PayInform("您修改后的金额大于应发工资总额，请修改！" + std::string("\r") + "应发工资总额为：" +
                  PayAmountText(Payable) + "。");
        return;
    }
    // Only these three codes stop the payment; any other result goes on to the save.
    switch (check()) {
    case -6: PayInform("支付的工资大于应发工资总额！"); return;
    case -5: PayInform("应付工资总额为0，不能支付工资！"); return;
    case -4: PayInform("工资还没有进行费用分配，或已经重新分配！"); return;
    default: break;
    }
    // A failed save opens no voucher window.
    if (const int id = SaveVoucher(amount))
        OpenFunctionByCaption(id, 1000, "凭证录入");
    // Reloaded after a failed save too, so the payable total and the amount box show the
    // database's current state.
    LoadData();
}

// Returns the saved voucher's id, or 0 when the save failed. Expects the checks in btnVoucherClick
// to have passed.
int TfrmPaymentPay::SaveVoucher(double amount)
{
    using karst::ledger::SqlValueFloat;
    using karst::ledger::SqlValueStr;
    // Both objects live as long as the form, so without clearing them a second attempt would add
    // its lines to those of the first.
    Title->Clear();
    Lines->Clear();
    const std::string date = FormatDateTime("yyyy-mm-dd", LbDate->Date);
    PayVoucherHeader(*Title, date,
                     Trim(std::string(year->Text)) + "年" + std::string(month->Text) + "月支付工资" +
                         std::string(EdtEname->Text),
                     -2);
    auto addLine = [this](const std::string& bid, double debit, double lend) {
        PayVoucherLine(*Title, *Lines, bid, debit, lend, std::string(EdtEname->Typeid));
    };
    // The wages account is debited and the money account credited with the same amount, so the
    // voucher balances: paying 5000 books 5000 on each side.
    addLine(std::string(EdtBrusary->Typeid), amount, 0);
    addLine(std::string(EdtAccount->Typeid), 0, amount);
    std::string title, detail, error;
    Title->GetStrTitle(title);
    // The mark's INSERT is appended to this detail text. No comma is written between its last
    // values, so SqlValueStr and SqlValueFloat each have to bring their own leading one.
    Lines->GetStrDetail(detail);
    // The payment mark names the voucher being saved and is written in its
    // transaction.
    detail += " INSERT INTO d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) VALUES('-4', '-#Bilid#'" +
              SqlValueStr(StartDate) + SqlValueFloat(amount) + ")";
    const int rc = DmSaveCount(title, detail, 0, error);
    PayShowSaveResult(rc);
    if (rc != 0)
        return 0;
    TSClientDataSet ds;
    // Looks the new voucher up as the highest id among this operator's payment vouchers in the
    // period, so one saved by another operator at the same moment is not picked.
    DmOpenSQL("select max(BilId) from d_cw_BilNdx where type=2 and SourceBilId = -2 and InPutId = " +
                  QuotedStr(OperatorID) + " and [Date] >=" + QuotedStr(StartDate) + " and [Date] <= " + QuotedStr(EndDate),
              &ds);
    ds.First();
    return ds.Eof() ? 0 : ds.Fields(0)->AsInteger();
}

// LoadData comes first so the account and amount are filled when the dialog appears. The result is
// true whether or not anything was paid.
bool OpenPaymentPay()
{
    TfrmPaymentPay f(Application);
    f.LoadData();
    f.ShowModal();
    return true;
}
