/*
 * Lists and edits the latest price and discount kept in d_Price per goods and unit. BuildTree
 * fills the tree with suppliers and customers; selecting a node runs LoadData, which sets the
 * headings for its side and reads the rows of that one unit. Adding takes the unit from the tree,
 * changing and deleting take both ids from the hidden GId and UId columns, and each ends in a new
 * LoadData. TfrmModifyPrice collects the values, and EditTrackedPrice carries them in and out.
 * BuildTree has to run after construction, as OpenPriceTrack does, or the tree stays empty.
 */
#include "uPriceTrack.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

std::string ptQuoted(const std::string& s)
{
    std::string q;
    QuotedSQL(s, q);
    return q;
}

// Adapts converters that write into a string reference, so that PriceToStr and DiscountToStr can
// be used inside an expression.
std::string ptFormatted(void (*f)(std::string&, double), double x)
{
    std::string s;
    f(s, x);
    return s;
}

} // namespace

TfrmPriceTrack::TfrmPriceTrack(TComponent* AOwner) : TfrmMDIParent("价格跟踪", AOwner)
{
    Name = "frmPriceTrack";
    edtCondition->Visible = false;
    tbtModify = ToolButton(this, "tbtModify", "修改", 2, TBtnType::tbtEdit);
    tbtAdd = ToolButton(this, "tbtAdd", "新增", 1, TBtnType::tbtNew);
    tbtDelete = ToolButton(this, "tbtDelete", "删除", 3, TBtnType::tbtDelete);
    tbtDeleteAll = ToolButton(this, "tbtDeleteAll", "删除全部", 4);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "退出", 0, TBtnType::tbtClose);
    tbtModify->OnClick = [this](TObject*) { ModifyClick(); };
    tbtAdd->OnClick = [this](TObject*) { AddClick(); };
    tbtDelete->OnClick = [this](TObject*) { DeleteClick(); };
    // The focus is read at the moment of the click; DeleteAllClick goes on only if the tree holds
    // it.
    tbtDeleteAll->OnClick = [this](TObject*) { DeleteAllClick(TrvUtype->Focused()); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    TrvUtype = new TTreeView(this);
    TrvUtype->Name = "TrvUtype";
    TrvUtype->Parent = PanelMain;
    TrvUtype->Align = alLeft;
    TrvUtype->Width = 180;
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

TfrmPriceTrack::~TfrmPriceTrack() = default;

// The order matters. The handler is taken off first, so that clearing and filling cannot start a
// LoadData, and the tree is emptied before nodes_ because its items hold raw pointers to those
// records. Supplier headings are set at the end, before any node is chosen.
void TfrmPriceTrack::BuildTree()
{
    TrvUtype->OnChange = nullptr;
    TrvUtype->Items->Clear();
    nodes_.clear();
    auto node = [this](TTreeNode* parent, const std::string& text, const std::string& id, int client) {
        // Each record is allocated on its own, so the address kept in the tree stays good while
        // the vector grows.
        nodes_.push_back(std::make_unique<UnitNode>(UnitNode{id, client}));
        TTreeNode* n = parent ? TrvUtype->Items->AddChildObject(parent, text, nodes_.back().get())
                              : TrvUtype->Items->AddObject(nullptr, text, nodes_.back().get());
        n->SetImageIndex(1);
        return n;
    };
    // The empty Id marks the two roots as headings: LoadData reads no rows for them and AddClick
    // refuses them.
    TTreeNode* suppliers = node(nullptr, "所有供应商", "", 0);
    TTreeNode* clients = node(nullptr, "所有客户", "", 1);
    TSClientDataSet ds;
    DmOpenSQL("select IsClient,FullName,PerSonCode,Id from  d_Utype WHERE SonNum=0 order by Id", &ds);
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int client = ds.FieldByName("IsClient")->AsInteger() != 0 ? 1 : 0;
            node(client ? clients : suppliers, ds.FieldByName("FullName")->AsString(),
                 Trim(ds.FieldByName("Id")->AsString()), client);
        }
    TrvUtype->OnChange = [this](TObject*, TTreeNode*) { LoadData(); };
    DeclareColumns(false);
}

// Each side has its own grid key, "c" or "g". ShownIsClient tells the side by the caption of
// uFullName, so a change to that wording must be made in both places.
void TfrmPriceTrack::DeclareColumns(bool client)
{
    SetGridKey(client ? "c" : "g");
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    auto text = [&c](const char* f, const char* cap, bool visible = true) {
        c.AddColumn(f, cap, colkind::Text, 0, 0, visible);
    };
    text("FIX", "行号");
    text("GPersonCode", "商品编号");
    text("GFullName", "商品全名");
    text("Standard", "规格");
    text("Type", "型号");
    text("Area", "产地");
    text("uPerSonCode", client ? "客户编号" : "供应商编号");
    text("uFullName", client ? "客户全名" : "供应商全名");
    text("Price", client ? "最近售价" : "最近进价");
    text("Discount", client ? "最近销售折扣" : "最近进货折扣");
    text("GId", "GId", false);
    text("UId", "UId", false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

bool TfrmPriceTrack::ShownIsClient() const
{
    const TGridColumn* col = GrdMain->Columns->ByName("uFullName");
    return col && col->Caption == "客户全名";
}

const TfrmPriceTrack::UnitNode* TfrmPriceTrack::SelectedUnit() const
{
    TTreeNode* n = TrvUtype->Selected;
    return n ? static_cast<const UnitNode*>(n->Data) : nullptr;
}

// The roots share the empty id, so for them isClient decides: ("", 1) finds 所有客户. Any other id
// selects the first node that carries it, whatever its side, and an id not in the tree changes
// nothing.
void TfrmPriceTrack::SelectUnit(const std::string& id, int isClient)
{
    for (int i = 0; i < TrvUtype->Items->Count(); ++i) {
        TTreeNode* n = TrvUtype->Items->Item(i);
        const auto* u = static_cast<const UnitNode*>(n->Data);
        if (u && u->Id == id && (!id.empty() || u->IsClient == isClient)) {
            TrvUtype->Selected = n;
            LoadData();
            return;
        }
    }
}

// Without a selected node nothing changes, and for a root only the headings are set. The query
// joins prices to units and goods on their ids, so a price whose goods or unit record is gone does
// not appear.
void TfrmPriceTrack::LoadData()
{
    const UnitNode* u = SelectedUnit();
    if (!u)
        return;
    DeclareColumns(u->IsClient != 0);
    if (u->Id.empty())
        return;
    DmOpenSQL("select p.*,u.FullName uFullName,u.PersonCode as uPerSonCode,G.FullName GFullName,G.PerSonCode GPerSonCode,"
              "Standard, type, Area, Unit1 from d_Price p, d_Utype U, d_Goods G "
              "WHERE p.Gid = G.Id and U.Id = p.Uid  and p.Uid=" +
                  ptQuoted(u->Id) + " Order by GId ",
              cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

// Leaves the reload to the caller, so that DeleteAllClick can remove many rows and load once.
void TfrmPriceTrack::DeleteRecord(const std::string& gid, const std::string& uid)
{
    DmExecuteSQL("delete  FROM d_Price  where GId=" + ptQuoted(gid) + " and Uid=" + ptQuoted(uid));
}

std::string TfrmPriceTrack::priceInsert(const std::string& gid, const std::string& uid, double price,
                                        double discount) const
{
    // A price typed here stands as of the login day, as the price of a bill
    // of that day would: posting a bill dated before it (entered late)
    // leaves it, a bill of that day or later replaces it.
    return "INSERT INTO d_Price(Gid,Uid,Price,disCount,PriceDate)Values(" + ptQuoted(gid) + "," + ptQuoted(uid) + "," +
           ptFormatted(PriceToStr, price) + "," + ptFormatted(PriceToStr, discount) + "," + ptQuoted(LoginDateText) + ")";
}

// The unit must be a real one and not a root. The duplicate test searches the rows in the grid,
// which are those of the selected unit, and has to follow the dialog because the goods are chosen
// there.
void TfrmPriceTrack::AddClick()
{
    const UnitNode* u = SelectedUnit();
    if (!u || u->Id.empty()) {
        BookInfo("请选择具体客户或供应商然后再增加！");
        return;
    }
    std::string gid;
    double price = 0, discount = 0;
    if (!EditTrackedPrice(gid, "", discount, ShownIsClient() ? 1 : 0, 'a', price))
        return;
    if (GrdMain->FindRow("GId", gid) > 0) {
        BookInfo("已经存在相同的记录！");
        return;
    }
    DmExecuteSQL(priceInsert(gid, u->Id, price, discount));
    LoadData();
}

// The key comes from the row and does not change: newGid only feeds the dialog, whose goods field
// is locked in mode 'M', and the insert uses gid again.
void TfrmPriceTrack::ModifyClick()
{
    const std::string gid = RowCell(GrdMain, "GId"), uid = RowCell(GrdMain, "UId");
    if (gid.empty() || uid.empty())
        return;
    std::string newGid = gid;
    double price = StrToPrice(RowCell(GrdMain, "Price")), discount = StrToDiscount(RowCell(GrdMain, "Discount"));
    if (!EditTrackedPrice(newGid, RowCell(GrdMain, "GFullName"), discount, ShownIsClient() ? 1 : 0, 'M', price))
        return;
    // The old row goes and the new one comes in one batch, so a failed
    // insert never loses the price.
    DmExecuteSQL("delete  FROM d_Price  where GId=" + ptQuoted(gid) + " and Uid=" + ptQuoted(uid) + "; " +
                 priceInsert(gid, uid, price, discount));
    LoadData();
}

void TfrmPriceTrack::GridDblClick()
{
    // A double click changes a price only with the right of 修改.
    if (!HasRight(tbtModify->Tag))
        return;
    ModifyClick();
}

void TfrmPriceTrack::DeleteClick()
{
    const std::string gid = RowCell(GrdMain, "GId"), uid = RowCell(GrdMain, "UId");
    if (gid.empty() || uid.empty())
        return;
    if (ShowMsgDlg("请确认删除选中的记录！", "提示", mkInformation, {mbOK, mbCancel}) != mrOk)
        return;
    DeleteRecord(gid, uid);
    LoadData();
}

void TfrmPriceTrack::DeleteAllClick(bool treeHasFocus)
{
    if (!treeHasFocus)
        return;
    if (ShowMsgDlg("请确认删除表格中全部记录！", "提示", mkInformation, {mbOK, mbCancel}) != mrOk)
        return;
    // Starts below the heading row and skips rows that lack either id.
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        const std::string gid = Trim(GrdMain->GetCellByName("GId", r)), uid = Trim(GrdMain->GetCellByName("UId", r));
        if (!gid.empty() && !uid.empty())
            DeleteRecord(gid, uid);
    }
    LoadData();
}

// ---- the entry dialog --------------------------------------------------------------------------

TfrmModifyPrice::TfrmModifyPrice(TComponent* AOwner, bool client, char mode) : TfrmDialogParent(AOwner)
{
    Name = "frmModifyPrice";
    SetDialogTitle(client ? "客户价格跟踪" : "供应商价格跟踪");
    edtGId = new TSLabelBtnEdit(this);
    edtGId->Name = "edtGId";
    edtGId->Parent = MainPanle;
    edtGId->Caption = "商  品";
    edtGId->ParaType = TPararType(TermGoods);
    edtGId->SetBounds(60, 10, 240, 21);
    lblPrice = new TLabel(this);
    lblPrice->Parent = MainPanle;
    lblPrice->Caption = client ? "最近售价" : "最近进价";
    lblPrice->SetBounds(10, 43, 80, 15);
    edtPrice = new TSEdit(this);
    edtPrice->Name = "edtPrice";
    edtPrice->Parent = MainPanle;
    edtPrice->DataType = dtPrice;
    edtPrice->SetBounds(100, 40, 120, 21);
    lblDiscount = new TLabel(this);
    lblDiscount->Parent = MainPanle;
    lblDiscount->Caption = client ? "最近销售折扣" : "最近进货折扣";
    lblDiscount->SetBounds(10, 73, 90, 15);
    edtDiscount = new TSEdit(this);
    edtDiscount->Name = "edtDiscount";
    edtDiscount->Parent = MainPanle;
    edtDiscount->DataType = dtDouble;
    edtDiscount->SetBounds(100, 70, 120, 21);
    // Goods can be picked only when adding. Every mode but 'a' locks the field, because the goods
    // id is part of the key of the price being changed.
    if (mode != 'a') {
        edtGId->BtnEnabled = false;
        edtGId->ReadOnly = true;
    }
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(80, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(170, 8, 75, 25);
    // When the check fails ModalResult is left unset, so the dialog stays open for another try.
    btnOk->OnClick = [this](TObject*) {
        if (CheckGoods())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

bool TfrmModifyPrice::CheckGoods()
{
    if (Trim(std::string(edtGId->Typeid)).empty()) {
        BookInfo("请选择商品！");
        return false;
    }
    return true;
}

// The reference parameters are both seeds and results. They fill the editors and are written back
// only after 确定, so a cancel leaves the caller's values untouched. Price and discount go through
// text both ways, each with its own pair of converters.
bool EditTrackedPrice(std::string& goodsId, const std::string& goodsName, double& discount, int isClient, char mode,
                      double& price)
{
    TfrmModifyPrice f(Application, isClient != 0, mode);
    f.edtGId->Typeid = goodsId;
    f.edtGId->Text = goodsName;
    f.edtPrice->Text = ptFormatted(PriceToStr, price);
    f.edtDiscount->Text = ptFormatted(DiscountToStr, discount);
    if (f.ShowModal() != mrOk)
        return false;
    goodsId = Trim(std::string(f.edtGId->Typeid));
    discount = StrToDiscount(std::string(f.edtDiscount->Text));
    price = StrToPrice(std::string(f.edtPrice->Text));
    return true;
}

// The cost right is asked before anything is built; without it the caller gets a message and
// nullptr, for customer prices as well as supplier prices.
TfrmPriceTrack* OpenPriceTrack()
{
    if (!CanViewCost) {
        BookInfo("没成本权限，不能使用价格跟踪！");
        return nullptr;
    }
    auto* f = new TfrmPriceTrack(Application);
    f->BuildTree();
    f->Show();
    return f;
}
