/*
 * Maintains the opening stock of goods through four forms. The main window lists one level of the
 * goods tree for a warehouse, and EditClick sends a leaf either to a single entry of quantity,
 * price and amount or to a table of batches, which has its own dialog for one batch. The two
 * editing paths meet in saveGoods, whose codes IniGoodsResultText puts into words. The dialogs
 * write to the database themselves or through their opener, so the list reloads after they close.
 * Once BooksOpened is set, the dialogs lock their fields and hide the buttons that save.
 */
#include "uIniGoods.h"

#include "Format.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "SystemMessage.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

namespace {

// Ignores an empty text, which lets callers pass the result of IniGoodsResultText straight in: a
// success yields no text and so no box.
void info(const std::string& text)
{
    if (!text.empty())
        ShowMsgDlg(text, "", mkInformation, {mbOK});
}

// Creates a button owned by the form and placed on its bottom panel. The caller sets the click
// handler afterwards.
TSBitbtn* button(TfrmDialogParent* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 8, 68, 25);
    return b;
}

// Creates a plain input box: the select button and the basic-data lookup are switched off, so what
// the box holds is typed or set by code. The type and maximum length come from the caller.
TSLabelBtnEdit* edit(TfrmDialogParent* f, const char* name, const char* caption, int top, int maxLength,
                     TDataType type)
{
    auto* e = new TSLabelBtnEdit(f);
    e->Name = name;
    e->Parent = f->MainPanle;
    e->Caption = caption;
    e->BtnVisible = false;
    e->RunSelectBasic = false;
    e->DataType = type;
    e->MaxLength = maxLength;
    e->SetBounds(110, top, 180, 21);
    return e;
}

TLabel* label(TfrmDialogParent* f, const char* name, const std::string& caption, int top)
{
    auto* l = new TLabel(f);
    l->Name = name;
    l->Parent = f->MainPanle;
    l->Caption = caption;
    l->SetBounds(30, top, 300, 16);
    return l;
}

// Opening figures are read and shown to the eight places a quantity or a
// price may keep (four cut an opening of 0.00012345 t to 0.0001 t, and the
// price then followed the cut quantity); the server rounds them to the
// set's digits.
double loose(const std::string& text) { return StrToFloatLoose(text, "0.00000000"); }

// Formats a figure for an input box: rounded to eight places, then written without trailing zeros,
// so 1.50000000 shows as 1.5. Text made here can be read back by loose() at the same precision.
std::string plain(double x) { return FormatFloat("0.########", RoundWithFormat("0.00000000", x)); }

void systemBox(const std::string& text, const std::string& caption)
{
    karst::shell::ShowSystemMessage(text, caption, karst::shell::MessageIcon::Information);
}

// The one place that writes opening stock. The mode is "M" for the single entry and "N", "E" or
// "D" for a new, changed or deleted batch, whose id goes in fid. Names and values are matched by
// position, so the two lists must keep the same order and length. Callers take 0 as success.
int saveGoods(long long fid, const std::string& mode, const std::string& stockId, const std::string& goodsId,
              double num, double price, double amount, const std::string& block, const std::string& date)
{
    return DmExecuteProc("d_inisavegoods;1",
                         {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price", "@amount", "@block",
                          "@OutFactoryDate", "@blockno"},
                         {Variant(static_cast<int>(fid)), Variant(mode), Variant(stockId), Variant(goodsId),
                          Variant(num), Variant(price), Variant(amount), Variant(block), Variant(date), Variant(0)});
}

} // namespace

// Gives the message for a failure code. Zero and codes not listed return an empty text, which
// info() does not show.
std::string IniGoodsResultText(int rc)
{
    switch (rc) {
    case -1: return "商品已分类！";
    case -2: return "仓库已分类！";
    case -3: return "数据库操作失败！";
    case -4: return "未知的成本算法！";
    case -5: return "商品价格、批号、生产日期不能相等！";
    default: return {};
    }
}

// ---- the list ------------------------------------------------------------------------------

TfrminiGoods::TfrminiGoods(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frminiGoods";
    SetTitle("期初库存商品");
    edtCondition->Visible = false;
    tbtEdit = AddToolButton(this, "tbtEdit", "修改", TBtnType::tbtEdit);
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnReturn = AddToolButton(this, "btnReturn", "上一级", TBtnType::tbtReturn);
    tbtRefresh = AddToolButton(this, "tbtRefresh", "刷新", TBtnType::tbtRefresh);
    tbtRefresh->Visible = false;
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    tbtEdit->OnClick = [this](TObject*) { EditClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtRefresh->OnClick = [this](TObject*) { LoadLevel(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlStock";
    strip->Parent = PanelMain;
    strip->Align = alTop;
    strip->Height = 28;
    strip->Caption = "";
    edtDid = new TSLabelBtnEdit(this);
    edtDid->Name = "edtDid";
    edtDid->Parent = strip;
    edtDid->Caption = "仓    库";
    edtDid->ParaType = bStype;
    edtDid->SelectOptions = TBaseSelectOptions{pAllSelect};
    edtDid->Text = "全部";
    // Text and id are set before OnChange is attached, so filling in the default warehouse does
    // not start a load while the window is still being built.
    edtDid->Typeid = "00000";
    edtDid->SetBounds(70, 3, 200, 21);
    edtDid->OnChange = [this](TObject*) { WarehouseChanged(); };
    lblKaiZhang = new TLabel(this);
    lblKaiZhang->Name = "lblKaiZhang";
    lblKaiZhang->Parent = strip;
    lblKaiZhang->Caption = "已经开账，不能修改期初！";
    lblKaiZhang->SetBounds(300, 6, 200, 15);
    lblKaiZhang->Visible = false;

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // Both expressions are registered before the first load, and their names match the fzNum1 and
    // fzNum2 columns. The second divides the quantity by the unit rate: 24 at a rate of 12 gives
    // 2.
    cdsGetRecordSet->CalcExprList.Add("fzNum1;#Unit1;Unit2;Num;UnitRate1");
    cdsGetRecordSet->CalcExprList.Add("fzNum2;Num/UnitRate1");
}

void TfrminiGoods::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    // Shortens the many text columns; the numeric ones below are added in full because they need a
    // kind and a number of decimals.
    auto text = [&c](const char* n, const char* cap, bool visible = true) {
        c.AddColumn(n, cap, colkind::Text, -1, 0, visible);
    };
    text("FIX", "行号");
    text("PersonCode", "商品编号");
    text("FullName", "商品全名");
    text("Barcode", "条码");
    text("Standard", "规格");
    text("Type", "型号");
    text("Area", "产地");
    text("Unit1", "单位");
    text("Unit2", "辅助单位");
    text("UnitRate1", "单位关系");
    c.AddColumn("num", "数量", colkind::Qty, QtyDecimals, 0, true);
    text("fzNum1", "辅助数量1");
    text("fzNum2", "辅助数量2");
    c.AddColumn("Price", "成本均价", colkind::Price, PriceDecimals, 0, true);
    c.AddColumn("amount", "库存总额", colkind::Amount, AmountDecimals, 0, true);
    // The hidden isSerial, Costkind, SONNUM and ID columns must stay, as EditClick reads them from
    // the grid to choose what to open.
    text("isSerial", "严格序列号", false);
    text("Costkind", "成本算法", false);
    text("ParId", "ParId", false);
    text("SONNUM", "SONNUM", false);
    text("ID", "ID", false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

// Returns the trimmed cell of the selected row, or an empty string without a selection; the
// callers rely on this to leave early.
std::string TfrminiGoods::RowCell(const char* field) const
{
    const int row = GrdMain->Row;
    if (row < 1)
        return {};
    return Trim(GrdMain->GetCellByName(field, row));
}

// Reads the children of CurrentLevel for the chosen warehouse. A negative result leaves the rows
// of the grid as they were, while zero or more counts as success here. The last two parameters are
// passed as empty texts and not read back.
void TfrminiGoods::LoadLevel()
{
    const int rc = DmOpenProc("d_GetIniGoodsStock;1", {"@szParID", "@szStockID", "@outStockID", "@outSFullName"},
                              {Variant(CurrentLevel), Variant(WarehouseId), Variant(std::string()),
                               Variant(std::string())},
                              cdsGetRecordSet);
    if (rc >= 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // Five or more characters other than "00000" mean a class below the root, the one case where
    // there is a level to go up to.
    btnReturn->Enabled = CurrentLevel.size() >= 5 && CurrentLevel != "00000";
}

// Runs on changes of the warehouse box, whose id may be unchanged. Comparing it with WarehouseId
// avoids a reload in that case, and a blank id is taken as all warehouses, "00000".
void TfrminiGoods::WarehouseChanged()
{
    std::string id = Trim(std::string(edtDid->Typeid));
    if (id.empty())
        id = "00000";
    if (id == WarehouseId)
        return;
    WarehouseId = id;
    LoadLevel();
}

// A row without an id is ignored. A class is opened, and a leaf goes on to EditClick, which holds
// the rules for editing.
void TfrminiGoods::GridDblClick()
{
    if (RowCell("ID").empty())
        return;
    if (StrToIntLooseSigned(RowCell("SONNUM")) > 0) {
        // The id has to be copied before LoadLevel replaces the rows it comes from.
        CurrentLevel = RowCell("ID");
        LoadLevel();
        GrdMain->Row = 1;
        return;
    }
    EditClick();
}

void TfrminiGoods::ReturnClick()
{
    if (!btnReturn->Enabled)
        return;
    const std::string left = CurrentLevel;
    std::string parent;
    ParentTreeId(left, parent);
    // An empty parent is stored as "00000", so the root always has the same id after going up.
    CurrentLevel = parent.empty() ? std::string("00000") : parent;
    LoadLevel();
    // Puts the cursor on the class just left, so the user can go on from the same place.
    GrdMain->LocateRow("ID", left);
}

// Decides what the selected row opens. A class is entered with any warehouse; a leaf needs a
// particular one, because stock is kept per warehouse. With isSerial 0, Costkind 0 opens the
// single entry and 1, 2, 3 or -1 the batches. Other pairs, such as isSerial 1 with Costkind 2, end
// at the error message, apart from isSerial 1 with Costkind 0, which returns without one.
void TfrminiGoods::EditClick()
{
    const std::string id = RowCell("ID");
    if (id.empty())
        return;
    // The cells are read up front, since both the descent and the dialogs are followed by a load
    // that replaces the row.
    const int serial = StrToIntLooseSigned(RowCell("isSerial"));
    const int costKind = StrToIntLooseSigned(RowCell("Costkind"));
    const std::string name = RowCell("FullName");
    const double price = StrToPrice(RowCell("Price"));
    const double num = StrToQty(RowCell("num"));
    const double amount = StrToAmount(RowCell("amount"));
    const std::string stockName = std::string(edtDid->Text);
    if (StrToIntLooseSigned(RowCell("SONNUM")) > 0) {
        CurrentLevel = id;
        LoadLevel();
        GrdMain->Row = 1;
        return;
    }
    if (WarehouseId.empty() || WarehouseId == "00000") {
        systemBox("请选择仓库!", "选择错误");
        return;
    }
    if (serial == 1 && costKind == 0)
        return;
    if (serial == 0 && costKind == 0) {
        OpenIniGoodsEntry(stockName, name, WarehouseId, id, num, price, amount);
        // The dialog reports no result, so the list reloads even after a cancel; the row is then
        // found by id, not by number.
        LoadLevel();
        GrdMain->LocateRow("ID", id);
        return;
    }
    // Goods costed by specific batch keep their opening stock in batches too.
    if (serial == 0 && (costKind == 1 || costKind == 2 || costKind == 3 || costKind == -1)) {
        OpenIniGoodsBatches(stockName, name, WarehouseId, id);
        LoadLevel();
        GrdMain->LocateRow("ID", id);
        return;
    }
    systemBox("商品成本算法或指定序列号错误，请在基本信息中检查!", "基本信息错误");
}

// Creates the window and shows it without waiting; Application owns it. The columns have to be
// declared before the first load fills them. With the books open the edit button becomes a view
// button but stays enabled, because the dialogs behind it lock themselves.
TfrminiGoods* OpenIniGoods()
{
    auto* f = new TfrminiGoods(Application);
    f->WindowState = wsMaximized;
    f->DeclareColumns();
    f->LoadLevel();
    if (BooksOpened) {
        f->tbtEdit->BtnType = TBtnType::tbtView;
        f->tbtEdit->Caption = "查看";
        f->lblKaiZhang->Visible = true;
    }
    f->Show();
    return f;
}

// ---- the single entry ------------------------------------------------------------------------

TfrminiGoodsMoveAverage::TfrminiGoodsMoveAverage(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frminiGoodsMoveAverage";
    Caption = "期初库存商品";
    SetClientSize(340, 220);
    SLabelStock = label(this, "SLabelStock", "仓库名称", 8);
    SLabelGoods = label(this, "SLabelGoods", "商品名称", 30);
    edtNum = edit(this, "edtNum", "期初数量", 58, 50, dtNum);
    edtPrice = edit(this, "edtPrice", "期初单价", 88, 50, dtPrice);
    edtAmount = edit(this, "edtAmount", "期初金额", 118, 50, dtAmount);
    btnSerial = button(this, "btnSerial", "序列号", 20);
    btnSerial->Visible = false;
    btnOK = button(this, "btnOK", "确定", 180);
    btnCancel = button(this, "btnCancel", "取消", 256);
    btnCancel->Cancel = true;
    // The three boxes depend on one another: quantity or price sets the amount, and the amount
    // sets the price. The argument tells NumOrPriceChange whether the price box called it.
    edtNum->OnChange = [this](TObject*) { NumOrPriceChange(false); };
    edtPrice->OnChange = [this](TObject*) { NumOrPriceChange(true); };
    edtAmount->OnChange = [this](TObject*) { AmountChange(); };
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrminiGoodsMoveAverage::NumOrPriceChange(bool fromPrice)
{
    // Stops the loop that starts in AmountChange. Without it, an amount of 10 for 3 pieces would
    // set a price of, say, 3.3333, and that price would turn the typed 10 into 9.9999.
    if (fromPrice && AmountChanging)
        return;
    std::string out;
    AmountToStr(out, loose(edtNum->Text) * loose(edtPrice->Text));
    edtAmount->Text = out;
}

// Works the price out from the amount: 10 for 4 pieces gives 2.5. AmountChanging is up while the
// price is written so that the price box does not recompute the amount.
void TfrminiGoodsMoveAverage::AmountChange()
{
    AmountChanging = true;
    const double n = loose(edtNum->Text);
    // With no quantity there is nothing to divide by, so the price keeps its value.
    if (n != 0) {
        std::string out;
        PriceToStr(out, loose(edtAmount->Text) / n);
        edtPrice->Text = out;
    }
    AmountChanging = false;
}

// Checks the three figures, saves them and closes only if the save returns 0; otherwise the dialog
// stays open with the input intact. The first rule broken ends the check, shows its message and
// moves the focus to the box concerned.
void TfrminiGoodsMoveAverage::btnOKClick(TObject*)
{
    const double num = StrToQty(std::string(edtNum->Text));
    const double price = StrToPrice(std::string(edtPrice->Text));
    const double amount = StrToAmount(std::string(edtAmount->Text));
    // Switch 83 lifts the rules on missing or negative prices and amounts and on negative
    // quantities. It does not lift the rule that a quantity of zero needs an amount of zero.
    const bool free = SystemSwitch(83);
    auto refuse = [](const char* text, TSLabelBtnEdit* e) {
        info(text);
        e->SetFocus();
    };
    // With the switch off, 5 pieces at price 0 are refused here. A quantity of 0 passes this block
    // whatever the price and is judged by the amount below.
    if (!free && num > 0) {
        if (price == 0) return refuse("请输入单价！", edtPrice);
        if (amount == 0) return refuse("请输入金额！", edtAmount);
        if (price < 0) return refuse("商品单价必须大于等于零！", edtPrice);
        if (amount < 0) return refuse("商品的金额必须大于等于零！", edtAmount);
    }
    if (num == 0 && amount != 0)
        return refuse("商品数量为零，金额也必须为零！", edtAmount);
    if (num < 0 && !free)
        return refuse("商品数量不能小于零！", edtNum);
    // The save passes the figures as loose() reads them, to eight places, and not the values used
    // for the checks above. The single entry has neither batch number nor date, so both go as
    // empty texts.
    const int rc = saveGoods(1, "M", StockId, GoodsId, loose(edtNum->Text), loose(edtPrice->Text),
                             loose(edtAmount->Text), "", "");
    if (rc == 0)
        ModalResult = mrOk;
    else
        info(IniGoodsResultText(rc));
}

// Fills and runs the single entry for one goods item in one warehouse. StockId and GoodsId must be
// set before it is shown, as btnOKClick saves under them. It returns nothing, so the caller has to
// reload to see a change.
void OpenIniGoodsEntry(const std::string& stockName, const std::string& goodsName, const std::string& stockId,
                       const std::string& goodsId, double num, double price, double amount)
{
    TfrminiGoodsMoveAverage dlg(nullptr);
    dlg.SetDialogTitle("期初库存商品录入 ");
    dlg.StockId = stockId;
    dlg.GoodsId = goodsId;
    dlg.SLabelStock->Caption = "仓库名称：" + stockName;
    dlg.SLabelGoods->Caption = "商品名称：" + goodsName;
    dlg.edtNum->Text = plain(num);
    dlg.edtPrice->Text = plain(price);
    dlg.AmountChanging = true;
    dlg.edtAmount->Text = plain(amount);
    dlg.AmountChanging = false;
    // A figure typed over the one shown replaces it.
    for (TSLabelBtnEdit* e : {dlg.edtNum, dlg.edtPrice, dlg.edtAmount})
        SelectTextOnEntry(e);
    if (BooksOpened) {
        // With the OK button hidden and the boxes disabled, the dialog can be read and closed but
        // not saved.
        dlg.btnOK->Visible = false;
        dlg.edtNum->Enabled = false;
        dlg.edtPrice->Enabled = false;
        dlg.edtAmount->Enabled = false;
    }
    dlg.ShowModal();
}

// ---- the batches ------------------------------------------------------------------------------

Tfrminigoodspici::Tfrminigoodspici(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frminigoodspici";
    Caption = "库存批次表";
    SetClientSize(560, 360);
    lblGoods = label(this, "lblGoods", "商      品", 6);
    lblStock = label(this, "lblStock", "仓      库", 24);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->SetBounds(8, 46, 540, 240);
    // Checks for a batch id first, so a double click on an empty or totals row does nothing,
    // whereas the edit button would show a message there.
    GrdMain->OnDblClick = [this](TObject* s) {
        if (!RowCell("ID").empty())
            btnEditClick(s);
    };
    btnNew = button(this, "btnNew", "新增", 8);
    btnDelete = button(this, "btnDelete", "删除", 80);
    btnEdit = button(this, "btnEdit", "修改", 152);
    btnSreial = button(this, "btnSreial", "序列号", 224);
    btnPrint = button(this, "btnPrint", "打印", 296);
    btnClose = button(this, "btnClose", "关闭", 368);
    btnNew->OnClick = [this](TObject* s) { btnNewClick(s); };
    btnEdit->OnClick = [this](TObject* s) { btnEditClick(s); };
    btnDelete->OnClick = [this](TObject* s) { btnDeleteClick(s); };
    btnClose->Cancel = true;
    btnClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // The batches have a data set of their own, so loading them does not disturb the rows of the
    // list behind this dialog.
    cdsBatches = std::make_unique<TSClientDataSet>();
}

void Tfrminigoodspici::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    // The totals row sums the quantities and amounts of the batches; a sum
    // of unit prices would mean nothing.
    c.AddColumn("num", "数量", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn("price", "单价", colkind::Price, PriceDecimals, 0, true);
    c.AddColumn("amount", "金额", colkind::Amount, AmountDecimals, 0, true);
    c.AddColumn("outfactorydate", "生产日期", colkind::Text, -1, 0, true);
    c.AddColumn("block", "批号", colkind::Text, -1, 0, true);
    // The hidden ID is the batch's key: editing and deleting take it from the selected row, and
    // OnABatch uses it to recognise a batch.
    c.AddColumn("ID", "ID", colkind::Text, -1, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

std::string Tfrminigoodspici::RowCell(const char* field) const
{
    const int row = GrdMain->Row;
    if (row < 1)
        return {};
    return Trim(GrdMain->GetCellByName(field, row));
}

// Reads the batches of one goods item in one warehouse, so GoodsId and StockId must be set first.
// The order by ID keeps the rows in a steady sequence from one load to the next.
void Tfrminigoodspici::LoadBatches()
{
    // The ids are quoted: they are texts, and a bare number would be
    // compared as one.
    std::string gid, sid;
    QuotedSQL(GoodsId, gid);
    QuotedSQL(StockId, sid);
    DmOpenSQL("select * from d_inistockgoods where Gid= " + gid + " and Sid = " + sid + " order by ID", cdsBatches.get());
    // Without records the grid is cleared explicitly; otherwise the row of the last batch would
    // stay visible after its deletion.
    if (cdsBatches->Active() && cdsBatches->RecordCount() > 0)
        GrdMain->LoadFromDataSet(cdsBatches.get());
    else
        GrdMain->ClearRows();
}

// Shared by new, edit and delete. It saves, shows a message for a known failure and reloads in
// either case, so the grid shows what the database holds and not what was typed.
int Tfrminigoodspici::SaveIniGoodsBatch(long long batchId, char mode, double num, double price, double amount,
                                        const std::string& block, const std::string& date)
{
    const int rc = saveGoods(batchId, std::string(1, mode), StockId, GoodsId, num, price, amount, block, date);
    info(IniGoodsResultText(rc));
    LoadBatches();
    return rc;
}

// Asks for a new batch and saves it. A cancel leaves the members alone; after OK they keep the
// entered values, some of which btnDeleteClick passes on later.
void Tfrminigoodspici::btnNewClick(TObject*)
{
    double num = 0, price = 0, amount = 0;
    std::string block, date;
    if (!EditIniGoodsBatch(StockName, GoodsName, 'N', num, price, amount, block, date))
        return;
    Num = num;
    Price = price;
    Amount = amount;
    Block = block;
    OutFactoryDate = date;
    // A new batch has no id yet, so 0 is passed with mode 'N'.
    SaveIniGoodsBatch(0, 'N', num, price, amount, block, date);
}

// A row that holds a batch; the totals row (no batch id) is none. Says so
// for `action` (修改, 删除) where the row holds none.
bool Tfrminigoodspici::OnABatch(const char* action)
{
    if ((RowCell("num").empty() && RowCell("amount").empty()) || RowCell("ID").empty()) {
        karst::shell::ShowSystemMessage(std::string("移动到有数据的行才可以") + action + "!", "选择错误",
                                        karst::shell::MessageIcon::Information);
        return false;
    }
    return true;
}

// Edits the selected batch, starting from the row's own figures. With the books open the batch
// dialog has no OK button, so EditIniGoodsBatch returns false and nothing is saved: the same
// handler then serves for viewing.
void Tfrminigoodspici::btnEditClick(TObject*)
{
    if (!OnABatch("修改"))
        return;
    std::string date = RowCell("outfactorydate");
    std::string block = RowCell("block");
    double num = loose(RowCell("num"));
    double price = loose(RowCell("price"));
    double amount = loose(RowCell("amount"));
    // The id is taken from the row before the dialog opens and goes back unchanged with mode 'E',
    // which ties the new figures to this batch.
    const long long id = StrToIntLoose(RowCell("ID"));
    if (!EditIniGoodsBatch(StockName, GoodsName, 'E', num, price, amount, block, date))
        return;
    Num = num;
    Price = price;
    Amount = amount;
    Block = block;
    OutFactoryDate = date;
    BatchId = id;
    SaveIniGoodsBatch(id, 'E', num, price, amount, block, date);
}

void Tfrminigoodspici::btnDeleteClick(TObject*)
{
    if (!OnABatch("删除"))
        return;
    const long long id = StrToIntLoose(RowCell("ID"));
    // Any answer other than OK leaves the batch in place.
    if (ShowMsgDlg("  是否删除数据？请按[确定]按钮删除；按[取消]返回！", "", mkInformation, {mbOK, mbCancel}) != mrOk)
        return;
    const double price = loose(RowCell("price"));
    const std::string block = RowCell("block");
    // The batch goes by its id; the other values are those last held.
    SaveIniGoodsBatch(id, 'D', Num, price, Amount, block, OutFactoryDate);
}

// Runs the batch table until it is closed. The ids are set first because LoadBatches builds its
// query from them, and the columns are declared before the rows arrive. The names serve for
// captions here and in the batch dialog.
void OpenIniGoodsBatches(const std::string& stockName, const std::string& goodsName, const std::string& stockId,
                         const std::string& goodsId)
{
    Tfrminigoodspici dlg(nullptr);
    dlg.SetDialogTitle("库存批次表");
    dlg.StockId = stockId;
    dlg.StockName = stockName;
    dlg.GoodsId = goodsId;
    dlg.GoodsName = goodsName;
    dlg.lblGoods->Caption = "商      品：" + goodsName;
    dlg.lblStock->Caption = "仓      库：" + stockName;
    dlg.DeclareColumns();
    dlg.LoadBatches();
    if (BooksOpened) {
        // New and delete disappear once the books are open, while edit stays as a view button,
        // since its dialog locks itself.
        dlg.btnNew->Visible = false;
        dlg.btnDelete->Visible = false;
        dlg.btnEdit->Btntype = TBtnType::tbtView;
        dlg.btnEdit->Caption = "查看";
    }
    dlg.ShowModal();
}

// ---- one batch -------------------------------------------------------------------------------

Tfrminigoodsinsert::Tfrminigoodsinsert(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frminigoodsinsert";
    Caption = "期初批次录入";
    SetClientSize(340, 260);
    SLabelLabel1 = label(this, "SLabelLabel1", "仓    库", 6);
    SLabelLabel2 = label(this, "SLabelLabel2", "商     品", 26);
    edtNum = edit(this, "edtNum", "数    量：", 50, 66, dtNum);
    edtPrice = edit(this, "edtPrice", "单    价：", 78, 66, dtPrice);
    edtAmount = edit(this, "edtAmount", "金    额：", 106, 66, dtAmount);
    SLabelBtnEdit2 = edit(this, "SLabelBtnEdit2", "日    期：", 134, 66, dtString);
    SLabelBtnEdit4 = edit(this, "SLabelBtnEdit4", "批    号：", 162, 66, dtString);
    btnOk = button(this, "btnOk", "确定", 180);
    btnClose = button(this, "btnClose", "关闭", 256);
    edtNum->OnChange = [this](TObject*) { NumOrPriceChange(); };
    edtPrice->OnChange = [this](TObject*) { NumOrPriceChange(); };
    edtAmount->OnChange = [this](TObject*) { AmountChange(); };
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
    btnClose->Cancel = true;
    btnClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Writes quantity times price into the amount: 3 at 2.5 gives 7.5. One flag, Changing, guards both
// directions here, so the amount written does not come back to alter the typed price.
void Tfrminigoodsinsert::NumOrPriceChange()
{
    if (Changing)
        return;
    Changing = true;
    edtAmount->Text = plain(loose(edtNum->Text) * loose(edtPrice->Text));
    Changing = false;
}

// The reverse step: 10 for 3 pieces gives a price of 3.33333333. Changing keeps that rounded price
// from turning the amount into 9.99999999.
void Tfrminigoodsinsert::AmountChange()
{
    if (Changing)
        return;
    const double n = loose(edtNum->Text);
    // Without a quantity no price can be derived, so the one in the box stays.
    if (n == 0)
        return;
    Changing = true;
    edtPrice->Text = plain(loose(edtAmount->Text) / n);
    Changing = false;
}

// Only checks the input and closes the dialog; the saving is done by the batch table after
// EditIniGoodsBatch returns true.
void Tfrminigoodsinsert::btnOkClick(TObject*)
{
    const std::string date = Trim(std::string(SLabelBtnEdit2->Text));
    // The date may be left blank. For any other text a true result from CheckDateText keeps the
    // dialog open.
    if (!date.empty() && CheckDateText(date, true))
        return;
    // As the single entry: a batch of no quantity carries no value.
    if (loose(edtNum->Text) == 0 && loose(edtAmount->Text) != 0) {
        info("商品数量为零，金额也必须为零！");
        edtAmount->SetFocus();
        return;
    }
    ModalResult = mrOk;
}

// Shows the dialog for one batch and returns true only after OK. On a cancel the caller's
// variables are untouched. The mode decides only whether the boxes are filled: 'E' shows the
// values passed in, while 'N' starts without them.
bool EditIniGoodsBatch(const std::string& stockName, const std::string& goodsName, char mode, double& num,
                       double& price, double& amount, std::string& block, std::string& date)
{
    Tfrminigoodsinsert dlg(nullptr);
    dlg.SetDialogTitle("期初批次录入");
    dlg.SLabelLabel1->Caption = "仓    库：" + stockName;
    dlg.SLabelLabel2->Caption = "商     品：" + goodsName;
    if (mode == 'E') {
        // The boxes are filled with Changing up, so the handlers do not run their sums. Otherwise
        // setting the amount would derive the price again and replace the stored one, for example
        // where amount and price were saved without matching exactly.
        dlg.Changing = true;
        dlg.edtNum->Text = plain(num);
        dlg.edtPrice->Text = plain(price);
        dlg.edtAmount->Text = plain(amount);
        dlg.SLabelBtnEdit2->Text = date;
        dlg.SLabelBtnEdit4->Text = block;
        dlg.Changing = false;
        for (TSLabelBtnEdit* e : {dlg.edtNum, dlg.edtPrice, dlg.edtAmount})
            SelectTextOnEntry(e);
    }
    if (BooksOpened) {
        for (TSLabelBtnEdit* e : {dlg.edtNum, dlg.edtPrice, dlg.edtAmount, dlg.SLabelBtnEdit2, dlg.SLabelBtnEdit4})
            e->Enabled = false;
        dlg.btnOk->Visible = false;
    }
    if (dlg.ShowModal() != mrOk)
        return false;
    // A blank quantity comes back as 0. Below, the date is trimmed, while the batch number is
    // returned exactly as typed.
    num = Trim(std::string(dlg.edtNum->Text)).empty() ? 0 : loose(dlg.edtNum->Text);
    price = loose(dlg.edtPrice->Text);
    amount = loose(dlg.edtAmount->Text);
    date = Trim(std::string(dlg.SLabelBtnEdit2->Text));
    block = std::string(dlg.SLabelBtnEdit4->Text);
    return true;
}
