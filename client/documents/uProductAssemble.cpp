#include "uProductAssemble.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cstdio>
#include <memory>

namespace {

void paInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

double paNumber(const std::string& text)
{
    try {
        return StrToFloatMask(Trim(text), "0.0000");
    } catch (const std::exception&) {
        return 0;
    }
}

std::string paQuoted(const std::string& text)
{
    std::string q;
    QuotedSQL(text, q);
    return q;
}

// A quantity as SQL and editor text: plain digits, no grouping.
std::string paQtyText(double x)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.8g", x);
    return buf;
}

TSLabelBtnEdit* paEdit(TfrmDialogParent* f, const char* name, const char* caption, int left, int top)
{
    auto* e = new TSLabelBtnEdit(f);
    e->Name = name;
    e->Parent = f->MainPanle;
    e->Caption = caption;
    e->SetBounds(left, top, 230, 21);
    return e;
}

void paGoodsColumns(TVibGrid* g)
{
    TColumns& c = *g->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("GFullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn("GID", "GID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    g->ApplyColumns();
}

} // namespace

// ---- the editor ------------------------------------------------------------------------------

TfrmProductAssembleDetail::TfrmProductAssembleDetail(TComponent* AOwner, char AMode, int AKind, int ATemplateId)
    : TfrmDialogParent(AOwner), Mode(AMode == 'E' ? 'E' : 'A'), KindNo(AKind == 2 ? 2 : 0), TemplateId(ATemplateId)
{
    Name = "frmProductAssembleDetail";
    SetDialogTitle(KindNo == 2 ? "拆分模板" : "组装模板");
    edtCode = paEdit(this, "edtCode", "模板编号", 10, 10);
    edtName = paEdit(this, "edtName", "模板名称", 260, 10);
    edtGoods = paEdit(this, "edtGoods", KindNo == 2 ? "拆分商品" : "组装商品", 10, 38);
    edtNum = paEdit(this, "edtNum", "数量", 260, 38);
    edtMemo = paEdit(this, "edtMemo", "备注", 10, 66);
    chkCopy = new TCheckBox(this);
    chkCopy->Name = "chkCopy";
    chkCopy->Parent = MainPanle;
    chkCopy->Caption = "复制到下一模板";
    chkCopy->SetBounds(260, 66, 160, 20);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->SetBounds(10, 94, 480, 200);
    paGoodsColumns(GrdMain);
    GrdMain->RowCount = 3;
    btnSave = new TSBitbtn(this);
    btnSave->Name = "btnSave";
    btnSave->Parent = BottomPanle;
    btnSave->Caption = "保存";
    btnSave->SetBounds(300, 8, 75, 25);
    btnSave->OnClick = [this](TObject*) { SaveTemplate(); };
    btnClose = new TSBitbtn(this);
    btnClose->Name = "btnClose";
    btnClose->Parent = BottomPanle;
    btnClose->Caption = "退出";
    btnClose->ModalResult = mrCancel;
    btnClose->Cancel = true;
    btnClose->SetBounds(385, 8, 75, 25);
    if (Mode == 'E' && TemplateId > 0)
        LoadTemplate();
}

void TfrmProductAssembleDetail::LoadTemplate()
{
    TSClientDataSet lines;
    if (DmOpenProc("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("D"), Variant(TemplateId)}, &lines) >= 0) {
        GrdMain->LoadFromDataSet(&lines);
        GrdMain->RowCount = GrdMain->RowCount + 1;
    }
    TSClientDataSet head;
    if (DmOpenProc("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("M"), Variant(TemplateId)}, &head) >= 0 &&
        head.RecordCount() > 0) {
        head.First();
        edtCode->Text = Trim(head.FieldByName("PersonCode")->AsString());
        edtName->Text = Trim(head.FieldByName("FullName")->AsString());
        edtGoods->Text = Trim(head.FieldByName("GFullName")->AsString());
        edtGoods->Typeid = Trim(head.FieldByName("GId")->AsString());
        edtNum->Text = paQtyText(head.FieldByName("Num")->AsFloat());
        edtMemo->Text = Trim(head.FieldByName("Memo")->AsString());
    }
}

bool TfrmProductAssembleDetail::SaveTemplate()
{
    if (Mode == 'A')
        TemplateId = 0;
    bool anyLine = false;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!Trim(GrdMain->GetCellByName("GID", r)).empty())
            anyLine = true;
    if (!anyLine) {
        paInfo("请在表格中至少选择一种商品！");
        GrdMain->Row = 1;
        return false;
    }
    if (Trim(std::string(edtName->Text)).empty()) {
        paInfo("请输入模板名称！");
        return false;
    }
    const std::string goods = Trim(std::string(edtGoods->Typeid));
    if (goods.empty()) {
        paInfo("请选择" + std::string(edtGoods->Caption) + "！");
        return false;
    }
    TParams out;
    DmExecuteProc("d_Jxc_ProductAdd;1", {"@Mid", "@Memo", "@Kind", "@PerSonCode", "@FullName"},
                  {Variant(TemplateId), Variant(std::string(edtMemo->Text)), Variant(KindNo),
                   Variant(std::string(edtCode->Text)), Variant(std::string(edtName->Text))},
                  &out);
    const TParam* p = out.FindParam("@Mid");
    const int id = p ? p->AsInteger() : 0;
    if (id <= 0) {
        // No id: nothing was stored, and the operator is told so.
        paInfo("保存失败！");
        return false;
    }
    const bool isNew = TemplateId <= 0;
    const std::string mid = std::to_string(id);
    std::string sql = "Delete d_ProductDetail   WHERE MID=" + mid;
    sql += "  Insert InTo d_ProductDetail(GId,Num,Mid,Type)Values(" + paQuoted(goods) + "," +
           paQtyText(paNumber(edtNum->Text)) + "," + mid + "," + (KindNo == 2 ? "2" : "0") + ")  ";
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        const std::string g = Trim(GrdMain->GetCellByName("GID", r));
        if (g.empty())
            continue;
        sql += "  Insert InTo d_ProductDetail(GId,Num,Mid,Type)Values(" + paQuoted(g) + "," +
               paQtyText(paNumber(GrdMain->GetCellByName("Num", r))) + "," + mid + "," + (KindNo == 2 ? "3" : "1") + ") ";
    }
    bool linesSaved = true;
    try {
        linesSaved = DmExecuteSQL(sql) >= 0;
    } catch (const std::exception&) {
        linesSaved = false;
    }
    if (!linesSaved) {
        // A header without its lines is no template: a new one is removed.
        if (isNew) {
            try {
                DmExecuteSQL("Delete d_Product WHERE MId=" + mid);
            } catch (const std::exception&) {
            }
        }
        paInfo("模板明细保存失败，模板没有保存！");
        return false;
    }
    TemplateId = id;
    paInfo("保存成功");
    if (!chkCopy->Checked)
        ClearEditor();
    return true;
}

void TfrmProductAssembleDetail::ClearEditor()
{
    for (TSLabelBtnEdit* e : {edtCode, edtName, edtGoods, edtNum, edtMemo}) {
        e->Text = "";
        e->Typeid = "";
    }
    GrdMain->RowCount = 2;
    for (const char* f : {"PersonCode", "GFullName", "Standard", "Type", "Area", "Num", "GID"})
        GrdMain->SetCellByName(f, 1, "");
}

// ---- the list --------------------------------------------------------------------------------

TfrmProductAssemble::TfrmProductAssemble(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frmProductAssemble";
    SetTitle("生产模板");
    btnAdd = AddToolButton(this, "btnAdd", "新增");
    btnEdit = AddToolButton(this, "btnEdit", "修改");
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    btnAdd->OnClick = [this](TObject*) {
        const int kind = ChooseOneOf("新增模板", {"组装模板", "拆分模板"}, 0);
        if (kind < 1)
            return;
        OpenProductTemplateEditor('A', kind == 2 ? 2 : 0, 0);
        LoadData();
    };
    btnEdit->OnClick = [this](TObject*) {
        const int id = CurrentTemplateId();
        if (id <= 0)
            return;
        OpenProductTemplateEditor('E', StrToIntLoose(Trim(GrdMain->GetCellByName("Kind", GrdMain->Row))), id);
        LoadData();
    };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { btnEdit->OnClick(btnEdit); };
}

void TfrmProductAssemble::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("KindName", "模板类型", colkind::Text, 0, 0, true);
    c.AddColumn("MPerSonCode", "模板编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "模板名称", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("GFullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn("Memo", "备注", colkind::Text, 0, 0, true);
    c.AddColumn("MId", "MId", colkind::Text, 0, 0, false);
    c.AddColumn("Kind", "Kind", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
}

void TfrmProductAssemble::LoadData()
{
    if (DmOpenProc("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("M"), Variant(0)}, cdsGetRecordSet) >= 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

int TfrmProductAssemble::CurrentTemplateId() const
{
    if (GrdMain->Row < 1)
        return 0;
    return StrToIntLoose(Trim(GrdMain->GetCellByName("MId", GrdMain->Row)));
}

TfrmProductAssemble* OpenProductAssemble()
{
    auto* f = new TfrmProductAssemble(Application);
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

void OpenProductTemplateEditor(char mode, int kind, int templateId)
{
    auto dlg = std::make_unique<TfrmProductAssembleDetail>(nullptr, mode, kind, templateId);
    dlg->ShowModal();
}

void RegisterProductAssembleOpeners()
{
    TOpenerTable::Instance().Register("OpenProductAssemble",
                                      [](const TOpenerArgs&) { return OpenProductAssemble() != nullptr; });
}
