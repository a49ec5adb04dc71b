/*
 * Spreads a bill's amount over several accounts, one grid row for each column of the caller's
 * account list. The constructor copies the list into the grid, and the list stays untouched until
 * 确定, when btnReturnClick checks the amounts and WriteBack stores them. The dialog keeps only a
 * reference to the list, so the list must outlive it.
 */
#include "uMoreAccountIO.h"

#include "uBillHelperCommon.h"

#include "KarstVibGridsM.h"
#include "uGridCommType.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>

TfrmMoreAccountIO::TfrmMoreAccountIO(TComponent* AOwner, TColumns& accounts, bool editable)
    : TfrmDialogParent(AOwner), accounts_(accounts)
{
    Name = "frmMoreAccountIO";
    SetClientSize(460, 320);
    SetDialogTitle("多支付方式");
    GrdMain = new TVibGridsM(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    btnReturn = karst::documents::HelperDialogButton(this, "btnReturn", "确定", 280);
    btnClose = karst::documents::HelperDialogButton(this, "btnClose", "退出", 365);
    btnReturn->OnClick = [this](TObject*) { btnReturnClick(); };
    btnClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    btnClose->ModalResult = mrCancel;   // Esc leaves the dialog, the amounts unchanged
    TColumns& c = *GrdMain->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, -1, 40, true);
    c.AddColumn("PERSONCODE", "账户编号", colkind::Text, -1, 0, true);
    c.AddColumn("FULLNAME", "账户名称", colkind::Text, -1, 0, true);
    c.AddColumn("AMOUNT", "金额", colkind::Amount, -1, 0, true);
    c.AddColumn("ID", "ID", colkind::Text, -1, 0, false);
    GrdMain->ApplyColumns();
    // Row 0 is the heading, the accounts follow, and two rows stay blank: 4 accounts give 7 rows,
    // with 5 and 6 empty.
    GrdMain->RowCount = accounts_.Count() + 3;
    for (int i = 0; i < accounts_.Count(); ++i) {
        const TGridColumn* a = accounts_.GetGridColumn(i);
        const int r = i + 1;
        GrdMain->SetCellByName("FIX", r, std::to_string(r));
        GrdMain->SetCellByName("PERSONCODE", r, a->Title);
        // The hidden account id is the key by which WriteBack finds the column again.
        GrdMain->SetCellByName("ID", r, a->FieldName);
        GrdMain->SetCellByName("FULLNAME", r, a->Caption);
        GrdMain->SetCellByName("AMOUNT", r, a->ColValue);
    }
    // Only the amount can be typed, and not even that when the caller passes editable as false.
    for (int i = 0; i < c.Count(); ++i)
        GrdMain->SetEditCol(i, editable && c.GetGridColumn(i)->FieldName == "AMOUNT");
}

void TfrmMoreAccountIO::btnReturnClick()
{
    // The whole grid is checked before anything is written, so one negative amount leaves every
    // account in the list as it was.
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        double v = 0;
        if (TryStrToFloat(Trim(GrdMain->GetCellByName("AMOUNT", r)), v) && v < 0) {
            karst::documents::HelperInfo("现金银行科目不能小于0！");
            return;
        }
    }
    WriteBack();
    ModalResult = mrOk;
}

void TfrmMoreAccountIO::WriteBack()
{
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        const std::string id = Trim(GrdMain->GetCellByName("ID", r));
        // The blank rows below the accounts have no id and are passed over.
        if (id.empty())
            continue;
        for (int i = 0; i < accounts_.Count(); ++i) {
            TGridColumn* a = accounts_.GetGridColumn(i);
            if (a->FieldName != id)
                continue;
            const std::string cell = Trim(GrdMain->GetCellByName("AMOUNT", r));
            double v = 0;
            // Blank or unreadable text is stored as empty, meaning no amount. A number is rounded
            // to eight decimals: 12.345678912 becomes 12.34567891.
            a->ColValue = cell.empty() || !TryStrToFloat(cell, v) ? std::string()
                                                                  : FloatToStr(std::round(v * 1e8) / 1e8);
        }
    }
}

bool OpenMoreAccountIO(TColumns& accounts, bool editable)
{
    TfrmMoreAccountIO f(nullptr, accounts, editable);
    return f.ShowModal() == mrOk;
}
