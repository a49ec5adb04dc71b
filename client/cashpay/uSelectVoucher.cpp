/*
 * Lets the user pick one stored voucher line of an account and hands its figures back to the
 * caller. The constructor builds the dialog and loads the list, and a change of period or of the
 * check box loads it again. The OK button, a double click and Enter all go through Choose, which
 * fills Result and lets the dialog close only if the current row holds a line.
 * SelectCashierVoucher wraps the modal run and copies Result out.
 */
#include "uSelectVoucher.h"

#include "CashierForms.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInterface.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace cashier;

TfrmSelectVoucher::TfrmSelectVoucher(TComponent* AOwner, const std::string& accountId) : TfrmDialogParent(AOwner), AccountId(accountId)
{
    Name = "frmSelectVoucher";
    SetDialogTitle("选择凭证");
    SetClientSize(640, 420);
    Label(this, BottomPanle, "会计期间", 10, 8, 60);
    cbPeriod = new TComboBox(this);
    cbPeriod->Name = "cbPeriod";
    cbPeriod->Parent = BottomPanle;
    cbPeriod->Style = csDropDownList;
    for (int i = 1; i <= 12; ++i)
        cbPeriod->Items->Add((i < 10 ? "0" : "") + std::to_string(i));
    // The list index is zero-based while periods start at 1: period 3 is index 2 and reads 03.
    cbPeriod->ItemIndex = GetCurrentPeriod() - 1;
    cbPeriod->SetBounds(75, 8, 60, 22);
    chkSelected = new TCheckBox(this);
    chkSelected->Name = "chkSelected";
    chkSelected->Parent = BottomPanle;
    chkSelected->Caption = "列出已选择过的凭证";
    chkSelected->SetBounds(150, 10, 150, 20);
    btnVoucher = Button(this, BottomPanle, "btnVoucher", "调阅凭证", 310, 8);
    btnOk = Button(this, BottomPanle, "btnOk", "选中", 395, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 480, 8);
    GrdMain = cashier::ListGrid(this, MainPanle, "GrdMain");
    TColumns& c = *GrdMain->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    for (auto [f, cap] : {std::pair{"Date", "日期"}, {"VoucherNo", "凭证号"}, {"Memo", "摘要"}, {"Debit", "借方金额"}, {"Lend", "贷方金额"}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    // Hidden columns that carry keys: Choose reads BilCode and No, and the voucher button reads
    // BilId.
    for (const char* h : {"BilCode", "BilId", "No"})
        c.AddColumn(h, h, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    // The form owns this data set through a plain pointer and deletes it in the destructor.
    Data = std::make_unique<TSClientDataSet>().release();
    // The handlers are attached after the grid and Data exist, because LoadData uses both.
    cbPeriod->OnChange = [this](TObject*) { LoadData(); };
    chkSelected->OnClick = [this](TObject*) { LoadData(); };
    btnVoucher->OnClick = [this](TObject*) {
        // A row without a voucher id gives 0, and then nothing is opened.
        const int id = StrToIntLoose(Trim(GrdMain->GetCellByName("BilId", GrdMain->Row)));
        if (id != 0)
            OpenFunctionByCaption(id, 1000, "凭证录入");
    };
    btnOk->OnClick = [this](TObject*) {
        if (Choose())
            ModalResult = mrOk;
    };
    GrdMain->OnDblClick = [this](TObject*) {
        if (Choose())
            ModalResult = mrOk;
    };
    // The cashier picks from the keyboard too: the list has the focus, and
    // Enter takes the line under the cursor, as a double click does.
    GrdMain->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key != VK_RETURN)
            return;
        // A zeroed key counts as handled, so Enter gets no further processing after the choice.
        key = 0;
        if (Choose())
            ModalResult = mrOk;
    };
    ActiveControl = GrdMain;
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    LoadData();
}

void TfrmSelectVoucher::LoadData()
{
    // The check box is sent inverted: ticked gives 0, cleared gives 1.
    DmOpenProc("d_cn_GetVoucherList;1", {"@Bid", "@Period", "@HaveSelected"},
               {Variant(AccountId), Variant(cbPeriod->ItemIndex + 1), Variant(chkSelected->Checked ? 0 : 1)}, Data);
    GrdMain->LoadFromDataSet(Data);
}

bool TfrmSelectVoucher::Choose()
{
    const int row = GrdMain->Row;
    const std::string line = Trim(GrdMain->GetCellByName("BilCode", row));
    // A row without a BilCode is no voucher line. Leaving here keeps Result untouched and the
    // dialog open.
    if (line.empty())
        return false;
    Result.line = line;
    Result.no = Trim(GrdMain->GetCellByName("No", row));
    Result.voucherNo = Trim(GrdMain->GetCellByName("VoucherNo", row));
    Result.debit = Amount(GrdMain->GetCellByName("Debit", row));
    Result.lend = Amount(GrdMain->GetCellByName("Lend", row));
    // A red line (a negative amount, as a red reversal or a return books
    // it) moves the money the other way; a journal holds no negative
    // amounts, so the entry takes it on the other side.
    if (Result.debit < 0 || Result.lend < 0) {
        // Debit -50 and lend 0 give net -50, so the entry becomes debit 0 and lend 50. Debit 0 and
        // lend -30 give net 30, which becomes debit 30. At most one side is left nonzero.
        const double net = Result.debit - Result.lend;
        Result.debit = net > 0 ? net : 0;
        Result.lend = net < 0 ? -net : 0;
    }
    Result.summary = Trim(GrdMain->GetCellByName("Memo", row));
    // Keeps at most ten characters, the length of a yyyy-mm-dd date, and so drops a time part.
    // Shorter or empty text passes whole.
    Result.date = Trim(GrdMain->GetCellByName("Date", row)).substr(0, 10);
    TParams out;
    DmExecuteProc("d_cn_GetOtherBid;1", {"@BilCode", "@ThisBid", "@OtherPersonCode"}, {Variant(line), Variant(AccountId), Variant("")},
                  &out);
    // If the output parameter is absent, the other code stays empty and the choice still counts.
    const TParam* p = out.FindParam("@OtherPersonCode");
    Result.otherCode = p ? Trim(p->AsString()) : std::string();
    return true;
}

bool SelectCashierVoucher(const std::string& accountId, TfrmSelectVoucher::Picked& out)
{
    TfrmSelectVoucher f(Application, accountId);
    if (f.ShowModal() != mrOk)
        return false;
    // Written only after OK, so a cancelled dialog leaves the caller's record as it was.
    out = f.Result;
    return true;
}

TfrmSelectVoucher::~TfrmSelectVoucher()
{
    delete Data;
}
