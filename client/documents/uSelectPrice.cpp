/*
 * Shows the stored prices of one goods record in a small grid and returns the one the operator
 * picks. SelectGoodsPrice runs the whole sequence: it builds the form, fills it through
 * LoadPrices, shows it and, after OK, reads the current row through CurrentPrice. The grid's row
 * is the only record of the choice, so the price is read while the form still exists.
 */
#include "uSelectPrice.h"

#include "uBillHelperCommon.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

TfrmSelectPrice::TfrmSelectPrice(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmSelectPrice";
    SetClientSize(320, 300);
    SetDialogTitle("请选择价格");
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { ModalResult = mrOk; };
    btnOk = karst::documents::HelperDialogButton(this, "btnOk", "确定", 140);
    btnCanCle = karst::documents::HelperDialogButton(this, "btnCanCle", "取消", 225);
    btnCanCle->Cancel = true;
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
    btnCanCle->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // Enter takes the price of the current row, Esc leaves the chooser.
    btnOk->ModalResult = mrOk;
    // Setting the buttons' own ModalResult lets the keyboard close the dialog with the same
    // results as the OnClick handlers.
    btnCanCle->ModalResult = mrCancel;
    ClientDataSet1 = new TSClientDataSet();
    TColumns& c = *GrdMain->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    c.AddColumn("Kind", "价格方式", colkind::Text, -1, 0, true);
    c.AddColumn("Price", "单价", colkind::Price, -1, 0, true);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

TfrmSelectPrice::~TfrmSelectPrice() { delete ClientDataSet1; }

void TfrmSelectPrice::LoadPrices(const std::string& goodsId)
{
    std::string id;
    // Turns the id into a quoted SQL literal, as it is joined to the statement as text.
    QuotedSQL(goodsId, id);
    DmOpenSQL("select Price1,price2,price3,price4,price5,price6,price7,price8,RetailPrice,LowSalePrice from  d_Goods "
              "where Id=" + id,
              ClientDataSet1);
    // Without a record the grid is left as the constructor set it up.
    if (!ClientDataSet1->Active() || ClientDataSet1->IsEmpty())
        return;
    const std::pair<const char*, const char*> rows[] = {
        {"一级批发价", "Price1"}, {"二级批发价", "price2"}, {"三级批发价", "price3"}, {"四级批发价", "price4"},
        {"五级批发价", "price5"}, {"零售价", "RetailPrice"}, {"最低售价", "LowSalePrice"}};
    // Seven price rows plus the title row; this must grow with the table above.
    GrdMain->RowCount = 8;
    int r = 1;
    for (const auto& [caption, field] : rows) {
        GrdMain->SetCellByName("FIX", r, std::to_string(r));
        GrdMain->SetCellByName("Kind", r, caption);
        GrdMain->SetCellByName("Price", r, FloatToStr(ClientDataSet1->FieldByName(field)->AsFloat()));
        ++r;
    }
    // Starts on the first price, so confirming at once returns Price1.
    GrdMain->Row = 1;
}

std::string TfrmSelectPrice::CurrentPrice() const
{
    const int r = GrdMain->Row;
    // Row 0 is the title row and yields an empty string, not its caption.
    return r >= 1 ? Trim(GrdMain->GetCellByName("Price", r)) : std::string();
}

bool SelectGoodsPrice(const std::string& goodsId, std::string& price)
{
    TfrmSelectPrice f(nullptr);
    f.LoadPrices(goodsId);
    if (f.ShowModal() != mrOk)
        return false;
    // Assigned only after OK; on cancel the caller's price keeps its old value.
    price = f.CurrentPrice();
    return true;
}
