#include "uBillProducet.h"

#include "KarstOther.h"
#include "KarstVibGridsM.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cmath>

namespace {

void bpInfo(TfrmBillParent* f, const std::string& text)
{
    if (!f->Silent)
        ShowMsgDlg(text, "", mkInformation, {mbOK});
}

double bpNumber(const std::string& text)
{
    try {
        return StrToFloatMask(Trim(text), "0.0000");
    } catch (const std::exception&) {
        return 0;
    }
}

// The default chooser: the template list, then the quantity.
bool bpChooseTemplate(int& templateId, double& quantity)
{
    TSClientDataSet list;
    if (DmOpenProc("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("M"), Variant(0)}, &list) < 0 ||
        list.RecordCount() == 0)
        return false;
    std::vector<std::string> names;
    std::vector<int> ids;
    for (list.First(); !list.Eof(); list.Next()) {
        names.push_back(Trim(list.FieldByName("KindName")->AsString()) + " " +
                        Trim(list.FieldByName("FullName")->AsString()));
        ids.push_back(list.FieldByName("MId")->AsInteger());
    }
    const int choice = ChooseOneOf("调用模板", names, 0);
    if (choice < 1)
        return false;
    std::string value = "1";
    if (!InputOneValue("调用模板", "数量", value, dtNum))
        return false;
    templateId = ids[choice - 1];
    quantity = bpNumber(value);
    return quantity > 0;
}

} // namespace

std::function<bool(int&, double&)> PickProductTemplate = bpChooseTemplate;

TfrmBillProducet::TfrmBillProducet(TComponent* AOwner, int ABilType, int ABilId)
    : TfrmBillParent(AOwner, ABilType, ABilId)
{
    Name = "frmBillProducet";
    GrdBottom = new TVibGridsM(this);
    GrdBottom->Name = "GrdBottom";
    GrdBottom->Parent = PnlBottom;
    GrdBottom->Align = alClient;
    GrdBottom->OnAfterEdit = [this](TObject*, int, int) {
        GrdBottom->CalcTotals();
        ShowBillTotals();
    };
    tbtSelAssemble = AddToolButton(this, "tbtSelAssemble", "调用模板");
    tbtSelAssemble->OnClick = [this](TObject*) { SelAssembleClick(); };
    SetToolBtn(TTootBarKinds{KFirst, KNext, KPrev, KLast, KRed, KPrint, KCount, KSaveAs, KSave, KNew, KSelAssemble});
    Construct(ABilId);
}

void TfrmBillProducet::SetupForBillType()
{
    TfrmBillParent::SetupForBillType();
    PnlBottom->Visible = true;
    PnlBottom->Height = 160;
    edtAccount->Visible = false;
    edtAmount->Visible = false;
    edtYF->Visible = false;
    lblYF->Visible = false;
    GrdBottom->Columns->AssignColumns(*GrdMain->Columns);
    GrdBottom->ApplyColumns();
}

void TfrmBillProducet::ShowBillRows()
{
    TSClientDataSet lines;
    lines.CalcExprList.Add("FZNUM;Num/UnitRate1");
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(BilId), Variant("D"), Variant(BilType), Variant(OperatorID)}, &lines);
    if (!lines.Active())
        return;
    lines.SetFilter("Kind=1");
    lines.SetFiltered(true);
    lines.First();
    GrdMain->LoadFromDataSet(&lines);
    GrdMain->CalcTotals();
    lines.SetFilter("Kind=2");
    lines.First();
    GrdBottom->LoadFromDataSet(&lines);
    GrdBottom->CalcTotals();
    ShowBillTotals();
    if (nDraft == 3) {
        GrdMain->InsertRow(GrdMain->RowCount - 1);
        GrdMain->ResetRow(GrdMain->RowCount - 2);
    }
    SetBottomEditable(nDraft != 2);
    RefreshCostPrices();
}

void TfrmBillProducet::GatherRows()
{
    TfrmBillParent::GatherRows();
    for (int i = 0; i < Lines.Count(); ++i) {
        karst::documents::TDetailData* d = Lines.GetRow(i);
        d->Kind = 1;
        d->Discount = 1;
        d->DiscountPrice = d->Price;
        d->DiscountAmount = d->Amount;
        d->TaxPrice = d->Price;
        d->TaxAmount = d->Amount;
    }
    // The goods made enter the in warehouse.
    TColumns& cols = *GrdBottom->Columns;
    for (int r = 1; r < GrdBottom->RowCount; ++r) {
        if (Trim(GrdBottom->GetCellByName("GID", r)).empty())
            continue;
        karst::documents::TDetailData* d = Lines.AddRow();
        d->Bid = "00001000001";
        d->BilId = Header.BilId;
        d->BilType = Header.BilType;
        d->Did = Header.Did;
        d->Eid = Header.Eid;
        d->Uid = Header.Uid;
        d->Date = Header.Date;
        d->Sid2 = Header.Sid2;
        d->Period = GetCurrentPeriod();
        for (int c = 1; c < cols.Count(); ++c) {
            TGridColumn* col = cols.GetGridColumn(c);
            if (col && col->InDataSet)
                Lines.SetFieldValue(col->FieldName, GrdBottom->GetCells(c, r));
        }
        d->Sid = Header.Sid2.empty() ? Header.Sid : Header.Sid2;
        d->Kind = 2;
        d->Discount = 1;
        d->DiscountPrice = d->Price;
        d->DiscountAmount = d->Amount;
        d->TaxPrice = d->Price;
        d->TaxAmount = d->Amount;
    }
}

void TfrmBillProducet::SetBottomEditable(bool editable)
{
    TGridOptions o = GrdBottom->GetOptions();
    if (editable)
        o << goEditing;
    else
        o >> goEditing;
    GrdBottom->SetOptions(o);
}

bool TfrmBillProducet::CheckInGoods()
{
    bool any = false;
    for (int r = 1; r < GrdBottom->RowCount; ++r) {
        if (Trim(GrdBottom->GetCellByName("GID", r)).empty())
            continue;
        any = true;
        if (bpNumber(GrdBottom->GetCellByName("PRICE", r)) <= 0) {
            bpInfo(this, "入库仓库单价不能小于0！");
            return false;
        }
        if (bpNumber(GrdBottom->GetCellByName("NUM", r)) <= 0) {
            bpInfo(this, "入库仓库数量不能小于0！");
            return false;
        }
    }
    if (!any) {
        bpInfo(this, "生产组装单无入库商品，保存失败！");
        return false;
    }
    return true;
}

bool TfrmBillProducet::PostCurrentBill()
{
    // A draft made from a template names no warehouses: the lines take the
    // header's out warehouse the operator chose.
    const std::string out = Trim(GetTitleValue("SID", false));
    if (!out.empty())
        for (int r = 1; r < GrdMain->RowCount; ++r)
            if (!Trim(GrdMain->GetCellByName("GID", r)).empty() && Trim(GrdMain->GetCellByName("SID", r)).empty())
                GrdMain->SetCellByName("SID", r, out);
    if (!TfrmBillParent::PostCurrentBill())
        return false;
    if (!CheckInGoods() || !CheckBill())
        return false;
    const int rc = SaveCurrentBill('S');
    ClosePostResult = rc == 0 ? 1 : 0;
    return rc == 0;
}

int TfrmBillProducet::SaveCurrentBill(char mode)
{
    const int rc = TfrmBillParent::SaveCurrentBill(mode);
    if (rc >= 0 && mode == 'S')
        GrdBottom->RowCount = 2;
    return rc;
}

void TfrmBillProducet::ClearForNewBill()
{
    TfrmBillParent::ClearForNewBill();
    if (GrdBottom) {
        GrdBottom->RowCount = 2;
        GrdBottom->ResetRow(1);
        SetBottomEditable(true);
    }
}

void TfrmBillProducet::SetBillEditable(bool editable)
{
    TfrmBillParent::SetBillEditable(editable);
    if (GrdBottom)
        SetBottomEditable(editable);
}

bool TfrmBillProducet::MakeFromTemplate(int templateId, double quantity)
{
    TParams out;
    DmExecuteProc("d_ProductToBakDly;1", {"@Mid", "@Num", "@Date", "@NumBer", "@EId", "@period", "@BilId"},
                  {Variant(templateId), Variant(quantity), Variant(GetBillDate()),
                   Variant(GetBillNumber()), Variant(OperatorID), Variant(GetCurrentPeriod()), Variant(0)},
                  &out);
    const TParam* p = out.FindParam("@BilId");
    if (!p || p->AsInteger() <= 0) {
        bpInfo(this, "调用模板失败！");
        return false;
    }
    SetBilId(p->AsInteger());
    return true;
}

void TfrmBillProducet::SelAssembleClick()
{
    int id = 0;
    double quantity = 0;
    if (!PickProductTemplate || !PickProductTemplate(id, quantity))
        return;
    MakeFromTemplate(id, quantity);
}

TfrmBillProducet* OpenBillProducet(int billType, int bilId)
{
    return OpenBillWindow<TfrmBillProducet>(billType > 0 ? billType : 23, bilId);
}

bool AutoPostBillProducet(int billType, int bilId)
{
    auto* f = new TfrmBillProducet(Application, billType > 0 ? billType : 23, bilId);
    if (!f->OpenedOk) {
        delete f;
        return false;
    }
    f->Silent = true;
    const bool ok = f->PostCurrentBill();
    delete f;
    return ok;
}

void RegisterProducetOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBillProducet", [](const TOpenerArgs& a) { return OpenBillProducet(a.BilType, a.BilId) != nullptr; });
    t.Register("AutoPostBillProducet", [](const TOpenerArgs& a) { return AutoPostBillProducet(a.BilType, a.BilId); });
}
