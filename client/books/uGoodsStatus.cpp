/*
 * Shows the stock of goods with quantity, price and amount, as a tree book and as a list window.
 * Both declare their columns through one shared function and load from the same procedure, so they
 * differ mainly in where their terms come from. The book keeps the warehouse, class and price mode
 * in its own members and reloads when one of them changes. The list receives its terms in Params
 * and the price mode as a digit character. In both, the columns and calculated fields must be
 * declared before loading, since the price field's name depends on the mode.
 */
#include "uGoodsStatus.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uGoodsFenbu.h"
#include "uOneGoodDetail.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// Column headings and menu texts are parallel tables indexed by price mode 0 to 7, so an entry
// must keep the same place in both. They differ only at 0, where the menu names the stock cost
// price and the heading just says unit price.
const char* const PriceCaptions[8] = {"单价", "一级批发价", "二级批发价", "三级批发价",
                                      "四级批发价", "五级批发价", "最近售价", "最近进价"};
const char* const PriceChoices[8] = {"库存成本价", "一级批发价", "二级批发价", "三级批发价",
                                     "四级批发价", "五级批发价", "最近售价", "最近进价"};

// The columns, cost columns and calculated fields shared by the book and
// its list.
void declareStatusColumns(TVibGrid* grid, TSClientDataSet* ds, int mode)
{
    TColumns& c = *grid->Columns;
    c.Clear();
    SessionDigits(c);
    grid->CostColumns.Clear();
    // The mode is part of the field name: mode 2 gives the column Price2 under the second
    // wholesale price heading. It must be 0 to 7, because it indexes PriceCaptions below without a
    // check.
    const std::string price = "Price" + std::to_string(mode);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("fzNum1", "辅助数量1", colkind::Text, 0, 0, true);
    c.AddColumn("fzNum2", "辅助数量2", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn(price, PriceCaptions[mode], colkind::Price, PriceDecimals, 0, true);
    c.AddColumn("Amount", "金额", colkind::Amount, AmountDecimals, 0, true);
    c.AddColumn("Unit1", "单位", colkind::Text, 0, 0, true);
    c.AddColumn("Unit2", "辅助单位", colkind::Text, 0, 0, true);
    c.AddColumn("UnitRate1", "单位关系", colkind::Text, 0, 0, true);
    c.AddColumn("BarCode", "条码", colkind::Text, 0, 0, true);
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("ParId", "ParId", colkind::Text, 0, 0, false);
    c.AddColumn("SONNUM", "儿子数", colkind::Text, 0, 0, false);
    c.SetSum("Num", true);
    c.SetSum("fzNum2", true);
    c.SetSum("Amount", true);
    c.SetVisible("SONNUM", false);
    c.SetVisible("ID", false);
    c.SetVisible("ParId", false);
    c.SetFixed("FIX", true);
    // When the chosen price is a cost, the amount reveals it just as the price does, so both
    // become cost columns. In the other modes neither is registered.
    if (PriceModeIsCost(mode)) {
        grid->CostColumns.Add(price);
        grid->CostColumns.Add("Amount");
    }
    grid->ApplyColumns();
    // Cleared first because the book declares its columns again on each change of price mode, and
    // the old price expression would otherwise remain beside the new one.
    ds->CalcExprList.Clear();
    ds->CalcExprList.Add("fzNum1;#Unit1;Unit2;Num;UnitRate1");
    // Converts the quantity to the auxiliary unit: 30 pieces at a rate of 12 give 2.5.
    ds->CalcExprList.Add("fzNum2;Num/UnitRate1");
    // The unit price is derived from the row's totals and not read from the result: an amount of
    // 120 for a quantity of 10 shows 12.
    ds->CalcExprList.Add(price + ";Amount/Num");
}

} // namespace

// Both lookups accept any mode and return an empty text outside 0 to 7, so the result is never
// null.
const char* PriceModeCaption(int mode) { return mode >= 0 && mode < 8 ? PriceCaptions[mode] : ""; }
const char* PriceModeChoice(int mode) { return mode >= 0 && mode < 8 ? PriceChoices[mode] : ""; }

// ---- the book ------------------------------------------------------------------------------

TfrmGoodsStatus::TfrmGoodsStatus(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frmGoodsStatus";
    SetTitle("库存状况表");
    edtCondition->Visible = false;
    tbtList = ToolButton(this, "tbtList", "列表", 0, TBtnType::tbtList);
    tbtFenbu = ToolButton(this, "tbtFenbu", "商品分布", 0);
    tbtPriceMode = ToolButton(this, "tbtPriceMode", "价格方式", 0);
    tbtDetail = ToolButton(this, "tbtDetail", "明细账", 0);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtList->OnClick = [this](TObject*) { ListClick(); };
    tbtFenbu->OnClick = [this](TObject*) { FenbuClick(); };
    tbtPriceMode->OnClick = [this](TObject*) { PriceModeClick(); };
    tbtDetail->OnClick = [this](TObject*) { DetailClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlStock";
    strip->Parent = PanelMain;
    strip->Align = alTop;
    strip->Height = 28;
    strip->Caption = "";
    edtSid = new TSLabelBtnEdit(this);
    edtSid->Name = "edtSid";
    edtSid->Parent = strip;
    edtSid->Caption = "仓    库";
    edtSid->ParaType = TPararType(TermStock);
    edtSid->SelectOptions = TBaseSelectOptions{pSelectClass, pAllSelect};
    edtSid->SetBounds(70, 3, 260, 21);
    // The returned StockName is called later for the name that goes with the picked warehouse. The
    // callback reloads only when the id really differs, so picking the same warehouse again costs
    // no query.
    StockName = FollowPickedRecord(edtSid, [this](const std::string& id) {
        if (id != StockId) {
            StockId = id;
            LoadData();
        }
    });

    GrdMain = AddMainGrid(this);
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

void TfrmGoodsStatus::DeclareColumns()
{
    // The grid key follows the mode because the column set does: mode 3 has the key "3" and the
    // column Price3.
    SetGridKey(std::to_string(PriceMode));
    declareStatusColumns(GrdMain, cdsGetRecordSet, PriceMode);
}

// Loads one level for the current warehouse, class and price mode. On a negative result the grid
// is not refilled, while the return button still follows ParentId.
void TfrmGoodsStatus::LoadData()
{
    const int rc = DmOpenProc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                              {Variant(StockId), Variant(ParentId), Variant(PriceMode), Variant(ListMode)},
                              cdsGetRecordSet);
    if (rc >= 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
    btnReturn->Enabled = CanGoUp(ParentId);
}

// Selects a warehouse from code. It fills the box and then applies the same test as the box's own
// callback, so data is loaded only if StockId has not already taken the new id.
void TfrmGoodsStatus::SetStock(const std::string& id, const std::string& name)
{
    edtSid->Typeid = id;
    edtSid->Text = name;
    if (id != StockId) {
        StockId = id;
        LoadData();
    }
}

void TfrmGoodsStatus::PriceModeClick()
{
    std::vector<std::string> options;
    for (int i = 0; i < 8; ++i)
        options.emplace_back(PriceChoices[i]);
    const int choice = ChooseOneOf("请选择价格方式", options, 1);
    if (choice < 1)
        return;
    // The choice counts from 1 and the mode from 0, so the third option gives mode 2. Anything
    // below 1 was a cancel and has already returned.
    PriceMode = choice - 1;
    // Has to come before LoadData, since the price column and its expression are named after the
    // new mode.
    DeclareColumns();
    LoadData();
}

void TfrmGoodsStatus::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // Goods without children lead to the ledger, while classes become the new ParentId and open
    // one level down.
    if (GrdMain->SonNum() < 1) {
        DetailClick();
        return;
    }
    ParentId = id;
    LoadData();
}

void TfrmGoodsStatus::ReturnClick()
{
    if (!CanGoUp(ParentId))
        return;
    ParentId = ParentOf(ParentId);
    LoadData();
}

void TfrmGoodsStatus::DetailClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // The ledger gets the warehouse the book is filtered by, so no picker is needed here.
    auto list = GoodsStockTerms(RowCell(GrdMain, "FullName"), id, StockName(), StockId);
    OpenOneGoodDetailFrom(list.get(), CanPrint);
}

void TfrmGoodsStatus::ListClick()
{
    const ListScope scope = ChooseListScope("列表选择", "部分列表", "全部列表");
    if (scope == ListScope::Cancelled)
        return;
    // This id stands for the whole goods tree and is replaced only for a partial list, which
    // requires a current row with children.
    std::string goodsId = "00000";
    if (scope == ListScope::Part) {
        if (RowCell(GrdMain, "ID").empty() || GrdMain->SonNum() <= 0) {
            BookInfo(OnlyClassListMessage);
            return;
        }
        goodsId = RowCell(GrdMain, "ID");
    }
    auto list = GoodsStockTerms(RowCell(GrdMain, "FullName"), goodsId, StockName(), StockId);
    // Passes the mode as one character, so mode 3 travels as '3' and the list turns it back into a
    // number.
    OpenGoodsStatusList(list.get(), static_cast<char>('0' + PriceMode), CanPrint);
}

void TfrmGoodsStatus::FenbuClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    OpenGoodsDistributing(id, RowCell(GrdMain, "FullName"));
}

TfrmGoodsStatus* OpenGoodsStatus()
{
    auto* f = new TfrmGoodsStatus(Application);
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

// ---- the list ------------------------------------------------------------------------------

TfrmGoodsStatuslie::TfrmGoodsStatuslie(TComponent* AOwner, char AKind, const TParamsList* AList)
    : TfrmMDIParent("库存状况表列表", AOwner, AKind, AList)
{
    Name = "frmGoodsStatuslie";
    tbtStock = ToolButton(this, "tbtStock", "选仓库", 0);
    tbtDetail = ToolButton(this, "tbtDetail", "明细账", 0);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtStock->OnClick = [this](TObject*) { StockClick(); };
    tbtDetail->OnClick = [this](TObject*) { DetailClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    cbBatch = new TCheckBox(this);
    cbBatch->Name = "cbBatch";
    cbBatch->Parent = PanleTop;
    cbBatch->Caption = "拆分批次显示";
    cbBatch->Visible = false;
    cbBatch->OnClick = [this](TObject*) { LoadData(); };
    GrdMain = AddMainGrid(this);
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // The window may be created without terms. An empty list is put in place so the other methods
    // can use Params without a null test.
    if (!Params)
        Params = std::make_unique<TParamsList>();
    // Kept apart from Params because DetailClick overwrites the goods term there. LoadData reads
    // this member, so opening a ledger does not change which class the list shows.
    GoodsId = Params->GetParamValue(TermGoods);
}

void TfrmGoodsStatuslie::DeclareColumns()
{
    // Turns the digit back into a mode, '4' into 4. Any other character falls back to 0, which
    // keeps the index into the caption table in range.
    const int mode = Kind >= '0' && Kind <= '7' ? Kind - '0' : 0;
    declareStatusColumns(GrdMain, cdsGetRecordSet, mode);
    btnPrint->Visible = CanPrint;
}

void TfrmGoodsStatuslie::LoadData()
{
    // Comes first so that the condition line matches the current terms, for example after
    // StockClick has changed the warehouse.
    ShowConditionText();
    const int rc = DmOpenProc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                              {Variant(Params->GetParamValue(TermStock)), Variant(GoodsId),
                               Variant(std::string(1, Kind >= '0' && Kind <= '7' ? Kind : '0')), Variant(1)},
                              cdsGetRecordSet);
    if (rc >= 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmGoodsStatuslie::StockClick()
{
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(5, "", "", stAll, TBaseSelectOptions{}, chosen) || chosen.empty())
        return;
    // Id and name are replaced together: the query uses the id, and the name is the text that goes
    // with it.
    Params->SetParamValue(TermStock, Trim(chosen.front().ID));
    Params->SetParamText(TermStock, Trim(chosen.front().FullName));
    LoadData();
}

void TfrmGoodsStatuslie::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // A class row makes the list reload with that class as its new starting point, while the
    // warehouse and price mode stay as they are.
    if (GrdMain->SonNum() >= 1) {
        GoodsId = id;
        LoadData();
        return;
    }
    DetailClick();
}

void TfrmGoodsStatuslie::DetailClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    // The ledger takes its terms from this window's Params, so the row's goods is written there
    // first. The warehouse term is left as the opener or StockClick set it.
    Params->SetParamValue(TermGoods, id);
    Params->SetParamText(TermGoods, RowCell(GrdMain, "FullName"));
    if (!id.empty())
        OpenOneGoodDetail(Params.get());
}

TfrmGoodsStatuslie* OpenGoodsStatusList(const TParamsList* list, char kind, bool canPrint)
{
    auto* f = new TfrmGoodsStatuslie(Application, kind, list);
    // Must precede DeclareColumns, which reads CanPrint to show or hide the print button.
    f->CanPrint = canPrint;
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
