/*
 * Shows the cash accounts in a modal grid, lets the cashier key an opening balance for each, and
 * writes the figures back row by row. The constructor loads the rows and notes whether the books
 * have started; FormShow then puts the cursor in the balance column. 确定 runs SaveAll, whose result
 * decides whether the dialog closes, unless the books had started, when it closes without writing.
 * Reading and storing share one procedure, told apart by an @cMode of R or S.
 */
#include "uIniCashCN.h"

#include "CashierForms.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/core/StrUtils.h"

using namespace cashier;

TfrmIniCashCN::TfrmIniCashCN(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmIniCashCN";
    SetDialogTitle("现金期初录入");
    SetClientSize(420, 300);
    Started = CashierStarted();
    GrdMain = cashier::ListGrid(this, MainPanle, "GrdMain");
    TColumns& c = *GrdMain->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "科目名称", colkind::Text, 0, 0, true);
    c.AddColumn("Balance", "现金期初录入", colkind::Amount, 0, 0, true);
    c.AddColumn("Id", "Id", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    // The openings are typed in while the cashier books are not started.
    c.SetReadOnly("Balance", Started);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    lblStarted = Label(this, BottomPanle, "已启用,期初余额不能再修改!       ", 10, 8, 220);
    lblStarted->Visible = Started;
    btnOk = Button(this, BottomPanle, "btnOk", "确定", 240, 8);
    btnCancel = Button(this, BottomPanle, "btnCancel", "取消", 325, 8);
    // The form owns this dataset through a plain pointer, so the destructor has to delete it.
    Data = std::make_unique<TSClientDataSet>().release();
    DmOpenProc("d_cn_SetIniCash;1", {"@cMode", "@Bid", "@Debit", "@Lend"}, {Variant("R"), Variant(""), Variant(0), Variant(0)}, Data);
    GrdMain->LoadFromDataSet(Data);
    btnOk->OnClick = [this](TObject*) {
        if (Started || SaveAll())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmIniCashCN::FormShow(TObject* Sender)
{
    TfrmDialogParent::FormShow(Sender);
    // The account's name beside it takes no typing: a dialog opened on it
    // lost what the cashier keyed until she moved over by hand.
    TStringKarstGrid* g = GrdMain->Grid();
    if (!Started && Data->RecordCount() > 0) {
        g->Row = 1;
        g->Col = GrdMain->Columns->ColumnIndex("Balance");
    }
    GrdMain->FocusGrid();
}

bool TfrmIniCashCN::SaveAll()
{
    bool stored = false;
    for (int row = 1; row <= Data->RecordCount(); ++row) {
        const std::string id = Trim(GrdMain->GetCellByName("Id", row));
        const std::string name = Trim(GrdMain->GetCellByName("FullName", row));
        std::string balance = Trim(GrdMain->GetCellByName("Balance", row));
        // A cleared cell is stored as zero, not skipped, so an earlier opening can be removed.
        if (balance.empty())
            balance = "0";
        // The limit counts characters, sign and point included: 1234567890.12 has 13 and is
        // refused. Rows above it have already been stored.
        if (balance.size() > 12) {
            Info(name + " 的期初值超过长度限制！");
            break;
        }
        const int rc = DmExecuteProc("d_cn_SetIniCash;1", {"@cMode", "@Bid", "@Debit", "@Lend"},
                                     {Variant("S"), Variant(id), Variant(balance), Variant(0)});
        // Code -2 concerns the whole set of books, so it ends the loop; -101 and the other
        // refusals concern one account, and the rows after it are still tried.
        if (rc >= 0) {
            stored = true;
        } else if (rc == -2) {
            // Started from another workstation since the dialog opened.
            Started = true;
            lblStarted->Visible = true;
            Info("已启用,期初余额不能再修改!");
            break;
        } else if (rc == -101)
            Info(name + " 已被删除或被分类，不能保存！");
        else
            Info(name + " 的期初值不正确，不能保存！");
    }
    return stored;
}

bool OpenIniCashCN()
{
    TfrmIniCashCN f(Application);
    f.ShowModal();
    return true;
}

TfrmIniCashCN::~TfrmIniCashCN()
{
    delete Data;
}
