#include "uLedgerDialogs.h"

#include "KarstCommon.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"

#include <cmath>

namespace karst::ledger {
namespace {

std::string dialogField(TClientDataSet& ds, const char* name)
{
    TField* f = ds.FindField(name);
    return f ? f->AsString() : std::string();
}

void dialogInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

} // namespace

// ---- locate ------------------------------------------------------------------------------

TfrmCountView::TfrmCountView(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frmCountView";
    Caption = "凭证定位";
    // The position first: bounds given to a form of designed position fix
    // it where they say.
    Position = poScreenCenter;
    SetBounds(0, 0, 320, 150);
    auto* l1 = new TLabel(this);
    l1->Parent = this;
    l1->Caption = "选择凭证类型";
    l1->SetBounds(12, 16, 90, 20);
    cbType = new TComboBox(this);
    cbType->Parent = this;
    cbType->Style = csDropDownList;
    cbType->SetBounds(106, 12, 190, 22);
    cbType->OnChange = [this](TObject*) {
        const int i = cbType->ItemIndex;
        if (i >= 0 && i < static_cast<int>(Types.size()))
            TypeId = Types[static_cast<size_t>(i)].second;
    };
    auto* l2 = new TLabel(this);
    l2->Parent = this;
    l2->Caption = "录入凭整号";
    l2->SetBounds(12, 48, 90, 20);
    edtNumber = new TEdit(this);
    edtNumber->Parent = this;
    edtNumber->SetBounds(106, 44, 100, 22);
    btnOk = new TButton(this);
    btnOk->Parent = this;
    btnOk->Caption = "确定";
    btnOk->Default = true;
    btnOk->SetBounds(130, 90, 75, 26);
    btnOk->OnClick = [this](TObject*) {
        if (StrToIntLoose(std::string(edtNumber->Text)) > 0)
            ModalResult = mrOk;
        else
            dialogInfo("凭证号必须大于0！");
    };
    btnCancel = new TButton(this);
    btnCancel->Parent = this;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetBounds(215, 90, 75, 26);
}

void TfrmCountView::LoadTypes()
{
    std::string g;
    GetSystemData("counttype", g);
    int group = StrToIntLoose(g);
    if (group < 1 || group > 9)
        group = 1;
    TClientDataSet ds;
    Types.clear();
    if (DmOpenSQL("select Id,FullName,Name,GroupNo,MaxNo from d_cw_CountType  where GroupNo=" + std::to_string(group), &ds))
        for (ds.First(); !ds.Eof(); ds.Next()) {
            Types.emplace_back(dialogField(ds, "FullName"), dialogField(ds, "Id"));
            cbType->Items->Add(Types.back().first);
        }
    if (!Types.empty()) {
        cbType->ItemIndex = 0;
        TypeId = Types[0].second;
        Caption = Types[0].first;
    }
}

bool ShowVoucherLocate(std::string& typeId, int& number)
{
    TfrmCountView f(nullptr);
    f.LoadTypes();
    if (f.ShowModal() != mrOk)
        return false;
    number = StrToIntLoose(std::string(f.edtNumber->Text));
    typeId = std::to_string(StrToIntLoose(f.TypeId));
    return true;
}

// ---- latest balance --------------------------------------------------------------------------

TfrmYEBrowse::TfrmYEBrowse(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frmYEBrowse";
    Caption = "最新余额一览表";
    SetBounds(0, 0, 460, 300);
    lblAccount = new TLabel(this);
    lblAccount->Parent = this;
    lblAccount->SetBounds(12, 10, 250, 20);
    lblDate = new TLabel(this);
    lblDate->Parent = this;
    lblDate->SetBounds(280, 10, 160, 20);
    // A list grid in the lists' colours; its column widths are kept per
    // workstation like every list's.
    Grid = new TVibGrid(this);
    Grid->Name = "GrdMain";
    Grid->Parent = this;
    Grid->SetBounds(12, 36, 430, 190);
    TColumns& c = *Grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("ItemName", "栏目名称", colkind::Text, 0, 120, true);
    c.AddColumn("Direction", "方向", colkind::Text, 0, 50, true);
    for (const char* f : {"Amount", "Num"}) {
        c.AddColumn(f, f[0] == 'A' ? "金额" : "数量", colkind::Text, 0, f[0] == 'A' ? 120 : 80, true);
        c.ByName(f)->Alignment = 1;
    }
    c.SetFixed("FIX", true);
    c.LayoutKey = std::string(Grid->Name) + std::string(Caption);
    Grid->DispTotal = false;
    Grid->GridRowColor1 = RGB(246, 254, 255);
    Grid->GridRowColor2 = RGB(239, 248, 253);
    Grid->ApplyColumns();
    btnClose = new TButton(this);
    btnClose->Parent = this;
    btnClose->Caption = "关闭";
    btnClose->Cancel = true;
    btnClose->ModalResult = mrCancel;
    btnClose->SetBounds(360, 236, 80, 26);
}

void TfrmYEBrowse::LoadData()
{
    TClientDataSet ds;
    DmOpenProc("d_cw_YEBrowse;1", {"@Bid"}, {Variant(AccountId)}, &ds);
    const bool has = ds.RecordCount() > 0;
    if (has)
        ds.First();
    auto amount = [&](const char* field) {
        const std::string text = has ? FormatFloat("0.00", ds.FieldByName(field)->AsFloat()) : std::string();
        return StrToFloatLoose(text, "0.0000") == 0 ? std::string() : text;
    };
    const struct {
        const char* name;
        const char* direction;
        const char* amount;
    } rows[] = {{"期初余额", "IniDirection", "IniYE"}, {"本期借方发生", nullptr, "CurrDebit"},
                {"本期贷方发生", nullptr, "CurrLend"}, {"借方累计", nullptr, "TotalDebit"},
                {"贷方累计", nullptr, "TotalLend"},   {"当前余额", "CurrDirection", "CurrYE"}};
    Grid->ClearRows();
    Grid->RowCount = static_cast<int>(std::size(rows)) + 1;
    int n = 0;
    for (const auto& r : rows) {
        ++n;
        Grid->SetCellByName("FIX", n, std::to_string(n));
        Grid->SetCellByName("ItemName", n, r.name);
        Grid->SetCellByName("Direction", n, r.direction && has ? dialogField(ds, r.direction) : std::string());
        Grid->SetCellByName("Amount", n, amount(r.amount));
        Grid->SetCellByName("Num", n, "");
    }
    lblAccount->Caption = "科目 : " + (has ? dialogField(ds, "BFullName") : std::string());
    lblDate->Caption = "日期 : " + LoginDateText;
}

void ShowLatestBalance(const std::string& accountId)
{
    TfrmYEBrowse f(nullptr);
    f.AccountId = accountId;
    f.LoadData();
    f.ShowModal();
}

// ---- bills behind a voucher ------------------------------------------------------------------------

TfrmLoadCiteBil::TfrmLoadCiteBil(TComponent* AOwner) : TfrmBaseClass(AOwner)
{
    Name = "frmLoadCiteBil";
    Caption = "调阅单据";
    ModuleCaption = "调阅单据";
    FormStyle = fsMDIChild;
    SetBounds(0, 0, 696, 387);
    auto* bar = new TPanel(this);
    bar->Parent = this;
    bar->Align = alTop;
    bar->Height = 32;
    const char* captions[] = {"调阅单据", "打印", "帮助", "关闭"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new TButton(this);
        b->Parent = bar;
        b->Caption = captions[i];
        b->SetBounds(4 + i * 84, 3, 80, 26);
        if (i == 0)
            b->OnClick = [this](TObject*) { OpenSelected(); };
        else if (i == 1)
            b->OnClick = [this](TObject*) { PrintForm(0); };
        else if (i == 2)
            b->OnClick = [this](TObject*) { ShowModuleHelp(); };
        else
            b->OnClick = [this](TObject*) { Close(); };
    }
    Grid = new TVibGrid(this);
    Grid->Name = "GrdMain";
    Grid->Parent = this;
    Grid->Align = alClient;
    TColumns& c = *Grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    const std::pair<const char*, const char*> cols[] = {{"DATE", "日期"},          {"Number", "单据编号"},
                                                        {"BilName", "单据类型"},   {"Amount", "金额"},
                                                        {"Summary", "摘要"},       {"EFullName", "经办人"},
                                                        {"InputName1", "制单人"},  {"DFullName", "部门"},
                                                        {"UFullName", "往来单位"}};
    for (const auto& [field, title] : cols)
        c.AddColumn(field, title, std::string_view(field) == "Amount" ? colkind::Amount : colkind::Text,
                    std::string_view(field) == "Amount" ? 2 : 0, 80, true);
    c.AddColumn("BilID", "BilID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    Grid->DispTotal = false;
    // The lists' colours, options and the saved layout of this window.
    StyleGrids();
    Grid->ApplyColumns();
    Grid->OnDblClick = [this](TObject*) { OpenSelected(); };
}

void TfrmLoadCiteBil::LoadData()
{
    TClientDataSet ds;
    DmOpenProc("d_CheckLoadBil;1", {"@szMode", "@nBilID"}, {Variant("S"), Variant(VoucherId)}, &ds);
    Grid->ClearRows();
    Grid->LoadFromDataSet(&ds);
}

int TfrmLoadCiteBil::SelectedBill() const
{
    const int r = Grid->Row;
    return r > 0 && r < Grid->RowCount ? StrToIntLoose(Grid->GetCellByName("BilID", r)) : 0;
}

void TfrmLoadCiteBil::OpenSelected()
{
    if (const int bill = SelectedBill(); bill > 0)
        OpenFunctionByCaption(bill, 0, "");
}

int CheckLoadBil(int voucherId)
{
    TClientDataSet ds;
    const int rc = DmOpenProc("d_CheckLoadBil;1", {"@szMode", "@nBilID"}, {Variant("C"), Variant(voucherId)}, &ds);
    if (rc == -1) {
        dialogInfo("该凭证已被删除，不能调阅单据！");
        return -1;
    }
    if (rc < -1) {
        // A failed look-up is reported, never taken for "several bills".
        dialogInfo("数据操作失败!(错误编码：" + std::to_string(rc) + ")");
        return -1;
    }
    if (rc == 0) {
        dialogInfo("不是单据生成的凭证，不能调阅单据！");
        return 0;
    }
    if (rc == 1) {
        ds.First();
        OpenFunctionByCaption(StrToIntLoose(dialogField(ds, "BilID")), 0, "");
        return 1;
    }
    return 2;
}

void OpenLoadCiteBil(int voucherId)
{
    if (CheckLoadBil(voucherId) != 2)
        return;
    auto* f = new TfrmLoadCiteBil(Application->MainForm());
    f->VoucherId = voucherId;
    f->LoadData();
    f->Show();
}

} // namespace karst::ledger
