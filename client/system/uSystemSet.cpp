/*
 * Builds the options dialog, fills it from the system values and the d_SystemCon rows, and writes
 * it back as one SQL text. LoadData must run before the dialog is shown; it also disables what may
 * not change once the books are started. While the dialog is open, edits live in the controls and
 * grid cells alone. On OK, CollectSave turns them into a TSystemSetSave, SaveAll sends it and then
 * compares the stored values with the ones sent. The loading_ flag is shared by LoadData and
 * AutoSumClick, so that setting the check box from code does not start the operator's check.
 */
#include "uSystemSet.h"

#include "KarstAligrid.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <memory>

using namespace karst::system;

namespace {

// Creates a labelled edit owned by the form, without its button. The limits are set for dtInteger
// alone; a maxValue of 0 means no limit of its own, so the top becomes 2147483647, as for the tax
// edit.
TSLabelBtnEdit* Edit(TForm* f, const char* name, const char* caption, TControl* parent, int l, int t, int w,
                     TDataType type = dtString, double maxValue = 0)
{
    auto* e = new TSLabelBtnEdit(f);
    e->Name = name;
    e->Parent = parent;
    e->Caption = caption;
    e->BtnVisible = false;
    e->DataType = type;
    if (type == dtInteger) {
        e->MinValue = 0;
        e->MaxValue = maxValue > 0 ? maxValue : 2147483647.0;
    }
    e->SetBounds(l, t, w, 21);
    return e;
}

// The string starts empty, so an option that GetSystemData leaves untouched reads as "".
std::string Value(std::string_view name)
{
    std::string v;
    GetSystemData(name, v);
    return v;
}

std::string Trimmed(TSLabelBtnEdit* e) { return Trim(std::string(e->Text)); }

// Whether the stored value of an option is the one sent, as the dialog
// reads it: a voucher kind of "0" or nothing is the first kind, which the
// dialog shows and sends as "1" (and the server keeps as it is once the
// books are started).
bool SameOption(const std::string& name, const std::string& stored, const std::string& sent)
{
    // Example: stored "0" and sent "1" both become 1 and count as the same, while stored "1" and
    // sent "2" differ and the option is reported as refused.
    if (name == "counttype")
        return std::max(1, StrToIntLooseSigned(stored)) == std::max(1, StrToIntLooseSigned(sent));
    return Trim(stored) == Trim(sent);
}

// The caption the dialog shows an option under.
std::string OptionCaption(const std::string& name)
{
    static const std::pair<const char*, const char*> captions[] = {
        {"companyname", "单位简名"}, {"companyfullname", "单位全名"}, {"address", "单位地址"},
        {"Phone", "联系电话"}, {"taxno", "税号"}, {"Account", "开户银行"}, {"FaxNo", "传真号"},
        {"costmode", "是否使用同一成本算法"}, {"BackDays", "自动备份天数"}, {"BarCodDel", "条码扫描去尾数"},
        {"NumDigit", "数量保留小数位数"}, {"PriceDigit", "单价保留小数位数"}, {"AmountDigit", "金额保留小数位数"},
        {"DefaultAccount", "销售单默认收款账户"}, {"DefaultTax", "税率统一设置"}, {"PayGetKind", "收付款结算方式"},
        {"BuyPriceRate", "进货差价报警比例"}, {"AuToSum", "财务初始数据自动计算平衡"}, {"counttype", "凭证类型"},
        {"Length1", "第一级"}, {"Length2", "第二级"}, {"Length3", "第三级"}, {"Length4", "第四级"},
        {"Length5", "第五级"}, {"Length6", "第六级"}, {"Length7", "第七级"}, {"Length8", "第八级"},
        {"Length9", "第九级"},
    };
    // The comparison is case-sensitive, so the spelling must match the names in CollectSave. A
    // name missing from the table is returned as it is, so a refused option is still named in the
    // message.
    for (const auto& [n, caption] : captions)
        if (name == n)
            return caption;
    return name;
}

// Indexed by tab position: 0 holds the company and the options, 4 the code levels and voucher
// kind, and GridPageTab sends the four switch grids to 1, 2, 3 and 5. Moving a tab means changing
// these indexes together.
const char* const PageCaptions[] = {"系统配置", "录账配置", "查账配置", "其它配置", "科目级长设置", "财务控制"};
// The switch page number shown on each grid page.
const int GridPageTab[4] = {1, 2, 3, 5};

} // namespace

TfrmSystemSet::TfrmSystemSet(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    SetDialogTitle("用户配置");
    Caption = "用户配置";
    SetClientSize(640, 520);
    pcMain = new TPageControl(this);
    pcMain->Name = "pcMain";
    pcMain->Parent = MainPanle;
    pcMain->SetBounds(5, 5, 620, 400);
    std::array<TTabSheet*, 6> pages{};
    for (int i = 0; i < 6; ++i) {
        pages[static_cast<std::size_t>(i)] = new TTabSheet(this);
        pages[static_cast<std::size_t>(i)]->Name = "TabSheet" + IntToStr(i + 1);
        pages[static_cast<std::size_t>(i)]->PageControl = pcMain;
        pages[static_cast<std::size_t>(i)]->Caption = PageCaptions[i];
    }
    TTabSheet* sys = pages[0];
    auto* company = new TGroupBox(this);
    company->Name = "gbCompany";
    company->Parent = sys;
    company->Caption = "单位信息";
    company->SetBounds(5, 5, 600, 130);
    edtCompanyName = Edit(this, "edtCompanyName", "单位简名", company, 80, 20, 200);
    edtCompanyFullName = Edit(this, "edtCompanyFullName", "单位全名", company, 380, 20, 200);
    edtAddress = Edit(this, "edtAddress", "单位地址", company, 80, 48, 500);
    edtPhone = Edit(this, "edtPhone", "联系电话", company, 80, 76, 200);
    edtTaxNo = Edit(this, "edtTaxNo", "税号", company, 380, 76, 200);
    edtAccount = Edit(this, "edtAccount", "开户银行", company, 80, 104, 200);
    edtFaxNo = Edit(this, "edtFaxNo", "传真号", company, 380, 104, 200);

    auto* options = new TGroupBox(this);
    options->Name = "gbOptions";
    options->Parent = sys;
    options->Caption = "选项";
    options->SetBounds(5, 140, 600, 225);
    cbCostMode = new TComboBox(this);
    cbCostMode->Name = "cbCostMode";
    cbCostMode->Parent = options;
    cbCostMode->Style = csDropDownList;
    // The position in this list is the stored costmode, 0 to 4, so the order must not change and a
    // new method can only go at the end.
    for (const char* s : {"加权平均法", "先进先出法", "后进先出法", "手工指定法", "不使用同一成本算法"})
        cbCostMode->Items->Add(s);
    cbCostMode->SetBounds(160, 20, 150, 21);
    auto* costLabel = new TLabel(this);
    costLabel->Parent = options;
    costLabel->Caption = "是否使用同一成本算法";
    costLabel->SetBounds(10, 22, 150, 17);
    edtBackDays = Edit(this, "edtBackDays", "自动备份天数", options, 160, 48, 60, dtInteger, 100);
    edtBarCodDel = Edit(this, "edtBarCodDel", "条码扫描去尾数", options, 460, 48, 60, dtInteger, 14);
    edtNumDigit = Edit(this, "edtNumDigit", "数量保留小数位数(0..8)", options, 160, 76, 60, dtInteger, 8);
    edtPriceDigit = Edit(this, "edtPriceDigit", "单价保留小数位数(0..8)", options, 460, 76, 60, dtInteger, 8);
    edtAmountDigit = Edit(this, "edtAmountDigit", "金额保留小数位数(0..2)", options, 160, 104, 60, dtInteger, 2);
    edtDefaultAccount = Edit(this, "edtDefaultAccount", "销售单默认收款账户", options, 460, 104, 120);
    edtDefaultAccount->BtnVisible = true;
    // Typing is blocked because Typeid, not the text, is what gets saved. Name and id change
    // together, in the picker below or in LoadData.
    edtDefaultAccount->ReadOnly = true;
    // The picker lists the cash and bank accounts.
    edtDefaultAccount->OnSelectBasic = [this](TObject*, const std::string&, bool& done) {
        done = true;
        TCArray chosen;
        // Cancelling the picker or choosing nothing leaves the present account in place. When
        // several records come back, the first is taken.
        if (karst::forms::Internal::PickBaseRecords(0, "", "", stBankroll, TBaseSelectOptions{}, chosen, ' ') &&
            !chosen.empty()) {
            edtDefaultAccount->Text = chosen.front().FullName;
            edtDefaultAccount->Typeid = chosen.front().ID;
        }
    };
    edtDefaultTax = Edit(this, "edtDefaultTax", "税率统一设置", options, 160, 132, 60, dtInteger);
    cbPayGetKind = new TComboBox(this);
    cbPayGetKind->Name = "cbPayGetKind";
    cbPayGetKind->Parent = options;
    cbPayGetKind->Style = csDropDownList;
    // Stored by position as well: PayGetKind is 0 for the first item and 1 for the second.
    cbPayGetKind->Items->Add("按单结算");
    cbPayGetKind->Items->Add("按金额结算");
    cbPayGetKind->SetBounds(460, 132, 120, 21);
    auto* payLabel = new TLabel(this);
    payLabel->Parent = options;
    payLabel->Caption = "收付款结算方式";
    payLabel->SetBounds(340, 134, 110, 17);
    edtBuyPriceRate = Edit(this, "edtBuyPriceRate", "进货差价报警比例", options, 160, 160, 60, dtInteger);
    chkAutoSum = new TCheckBox(this);
    chkAutoSum->Name = "chkAutoSum";
    chkAutoSum->Parent = options;
    chkAutoSum->Caption = "财务初始数据自动计算平衡";
    chkAutoSum->SetBounds(340, 160, 240, 20);
    chkAutoSum->OnClick = [this](TObject*) { AutoSumClick(); };

    // Grid g shows the d_SystemCon rows of PageId g + 1. The ConId in column 3 is what ties a row
    // to its record when saving.
    for (int g = 0; g < 4; ++g) {
        auto* grid = new TStringKarstGrid(this);
        grid->Name = "sgSwitch" + IntToStr(g + 1);
        grid->Parent = pages[static_cast<std::size_t>(GridPageTab[g])];
        grid->SetBounds(5, 5, 600, 360);
        grid->ColCount = 4;
        grid->RowCount = 2;
        grid->FixedCols = 1;
        grid->FixedRows = 1;
        grid->Cells(0, 0) = "行号";
        grid->Cells(1, 0) = "配置类名";
        grid->Cells(2, 0) = "状态";
        grid->Cells(3, 0) = "ConId";
        grid->SetColWidths(0, 40);
        grid->SetColWidths(1, 280);
        grid->SetColWidths(2, 60);
        grid->SetColWidths(3, -1);
        grid->SetAlignCol(2, static_cast<TMyAlign>(2));
        // g and grid are captured by value, since both are gone when the handler runs. A double
        // click outside the Stats column changes nothing.
        grid->OnDblClick = [this, g, grid](TObject*) {
            if (grid->Col == ColStats)
                ToggleSwitch(g + 1, grid->Row);
        };
        SwitchGrids[static_cast<std::size_t>(g)] = grid;
    }

    TTabSheet* levels = pages[4];
    sgLevels = new TStringKarstGrid(this);
    sgLevels->Name = "sgLevels";
    sgLevels->Parent = levels;
    sgLevels->SetBounds(5, 5, 600, 110);
    sgLevels->ColCount = 13;
    sgLevels->RowCount = 2;
    sgLevels->FixedCols = 1;
    sgLevels->FixedRows = 1;
    sgLevels->SetColWidths(0, 128);
    for (int c = 1; c < 13; ++c)
        sgLevels->SetColWidths(c, 20);
    sgLevels->SetRowHeights(0, 80);
    sgLevels->SetRowHeights(1, 17);
    sgLevels->Cells(0, 0) = "     项目  ";
    sgLevels->Cells(0, 1) = "科目编码级次  ";
    const char* const heads[12] = {"最大级数", "最大长度", "单级最大长度", "第一级", "第二级", "第三级",
                                   "第四级", "第五级", "第六级", "第七级", "第八级", "第九级"};
    for (int c = 1; c < 13; ++c) {
        // Written vertically, one character a line: the grid breaks a
        // cell's lines at carriage returns.
        std::string vertical;
        const std::string head = heads[c - 1];
        // Steps through the UTF-8 text by whole characters: bytes of the form 10xxxxxx continue
        // the character before them. "第一级" is 9 bytes, so n is 3 each time and the result is three
        // characters with two carriage returns between them. Cutting by single bytes would break
        // the characters.
        for (std::size_t i = 0; i < head.size();) {
            std::size_t n = 1;
            while (i + n < head.size() && (static_cast<unsigned char>(head[i + n]) & 0xC0) == 0x80)
                ++n;
            if (!vertical.empty()) vertical += '\r';
            vertical += head.substr(i, n);
            i += n;
        }
        sgLevels->Cells(c, 0) = vertical;
    }
    // The three limits are shown for information: nine levels, 25 characters in all, 5 for one
    // level. Changing these cells does not change the check, as LevelEdited has its own 5.
    sgLevels->Cells(1, 1) = " 9 ";
    sgLevels->Cells(2, 1) = " 25";
    sgLevels->Cells(3, 1) = " 5 ";
    TGridOptions gridOptions = sgLevels->Options;
    gridOptions << goEditing;
    sgLevels->Options = gridOptions;
    // Columns 1 to 3 are the limits and column 4 is the first level, whose length is fixed, so
    // editing starts at column 5.
    for (int c = 1; c <= 4; ++c)
        sgLevels->SetEditCol(c, false);
    sgLevels->OnAfterEdit = [this](TObject*, int col, int row) { LevelEdited(col, row); };

    rgCountType = new TRadioGroup(this);
    rgCountType->Name = "rgCountType";
    rgCountType->Parent = levels;
    rgCountType->Caption = "凭证类型";
    // The item index plus one is the stored counttype: 1, 2 or 3 in this order.
    rgCountType->Items->Add("记");
    rgCountType->Items->Add("收、付、转");
    rgCountType->Items->Add("现收、现付、银收、银付、转");
    rgCountType->SetBounds(5, 125, 300, 100);
    const char* const notes[5] = {
        "说明：", "1.科目编码最多九级，总长度不超过25位；", "2.每一级的编码长度不能超过5位；",
        "3.第一级的长度固定，不能修改；", "4.账套启用后不能再修改科目级长和凭证类型。"};
    for (int i = 0; i < 5; ++i) {
        auto* l = new TLabel(this);
        l->Name = "lblNote" + IntToStr(i + 1);
        l->Parent = levels;
        l->Caption = notes[i];
        l->SetBounds(320, 125 + i * 20, 290, 17);
    }

    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Btntype = tbtOk;
    btnOk->Caption = "确定";
    btnClose = new TSBitbtn(this);
    btnClose->Name = "btnClose";
    btnClose->Parent = BottomPanle;
    btnClose->Caption = "关闭";
    btnClose->ModalResult = mrCancel;
    btnClose->Cancel = true;
    const int right = ClientWidth() - 10;
    btnClose->SetBounds(right - 75, 8, 75, 25);
    btnOk->SetBounds(right - 158, 8, 75, 25);
    // ModalResult is set only after SaveAll succeeds, so a failed or partly refused save leaves
    // the dialog open with the operator's entries.
    btnOk->OnClick = [this](TObject*) {
        if (SaveAll())
            ModalResult = mrOk;
    };
}

// Fills the controls from the stored values, then the switch and level grids, and last sets what
// may be edited. Stored numbers outside a list are brought back to a valid item, so no control is
// given an index past its end.
void TfrmSystemSet::LoadData()
{
    // Setting chkAutoSum below may fire its click handler; with the flag up, AutoSumClick returns
    // without querying or showing a message.
    loading_ = true;
    edtCompanyName->Text = Value("companyname");
    edtCompanyFullName->Text = Value("companyfullname");
    edtAddress->Text = Value("address");
    edtPhone->Text = Value("Phone");
    edtTaxNo->Text = Value("taxno");
    edtAccount->Text = Value("Account");
    edtFaxNo->Text = Value("FaxNo");
    const int cost = StrToIntLoose(Value("costmode"));
    // A stored value above 4 has no item and falls back to the first method, so 7 selects item 0.
    cbCostMode->ItemIndex = cost <= 4 ? cost : 0;
    edtBackDays->Text = Value("BackDays");
    edtBarCodDel->Text = Value("BarCodDel");
    edtNumDigit->Text = Value("NumDigit");
    edtPriceDigit->Text = Value("PriceDigit");
    edtAmountDigit->Text = Value("AmountDigit");
    edtDefaultTax->Text = Value("DefaultTax");
    const int pay = StrToIntLoose(Value("PayGetKind"));
    cbPayGetKind->ItemIndex = pay <= 1 ? pay : 0;
    edtBuyPriceRate->Text = Value("BuyPriceRate");
    chkAutoSum->Checked = Trim(Value("AuToSum")) == "1";
    // The stored kind counts from 1 and the radio group from 0: "2" gives item 1, "0" gives -1 and
    // is raised to item 0, "5" gives 4 and is lowered to item 2.
    const int countType = StrToIntLooseSigned(Value("counttype")) - 1;
    rgCountType->ItemIndex = countType < 0 ? 0 : (countType > 2 ? 2 : countType);
    const std::string account = Value("DefaultAccount");
    TSClientDataSet ds;
    std::string quoted;
    QuotedSQL(account, quoted);
    // the id between quotes, with its quotes doubled
    if (DmOpenSQL(" SELECT *  FROM d_bursary Where ID= " + quoted, &ds)) {
        edtDefaultAccount->Text = ds.FieldByName("FullName")->AsString();
        edtDefaultAccount->Typeid = ds.FieldByName("Id")->AsString();
    }
    loadSwitches();
    loadLevels();
    // Disabled controls still hold their loaded values, and CollectSave sends those along with the
    // rest.
    const bool started = BooksOpened;
    chkAutoSum->Enabled = !started;
    sgLevels->Enabled = !started;
    rgCountType->Enabled = !started;
    // The cost method is fixed with the books: goods costed by layers have
    // layers only from receipts posted under a layered method, so a switch
    // would leave stock that cannot be issued, or layers that no longer
    // match it.
    cbCostMode->Enabled = !started;
    loading_ = false;
}

// One query serves all four grids: the result is walked once per grid and rows of another PageId
// are skipped. Rows keep the query's order within their page, and a PageId outside 1 to 4 appears
// in no grid.
void TfrmSystemSet::loadSwitches()
{
    TSClientDataSet ds;
    DmOpenSQL("select *  FROM d_SystemCon where PageId<>140  and visible=1 order by PageId ", &ds);
    for (int g = 0; g < 4; ++g) {
        TStringKarstGrid* grid = SwitchGrids[static_cast<std::size_t>(g)];
        int row = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (ds.FieldByName("PageId")->AsInteger() != g + 1)
                continue;
            ++row;
            // The row has to exist before its cells are written. The last assignment also leaves
            // the grid at its exact size, dropping rows of an earlier, longer load.
            grid->RowCount = row + 1;
            grid->Cells(0, row) = IntToStr(row);
            grid->Cells(1, row) = ds.FieldByName("Name")->AsString();
            grid->Cells(2, row) = ds.FieldByName("Stats")->AsBoolean() ? Tick : "";
            grid->Cells(3, row) = ds.FieldByName("ConId")->AsString();
        }
        // A page without switches keeps one blank row. Its empty ConId makes ToggleSwitch and
        // CollectSave pass over it.
        if (row == 0) {
            grid->RowCount = 2;
            for (int c = 0; c < 4; ++c)
                grid->Cells(c, 1) = "";
        }
    }
}

void TfrmSystemSet::loadLevels()
{
    // Level i sits in column 3 + i, after the heading and the three limit columns: Length1 in
    // column 4, Length9 in column 12. CollectSave uses the same offset.
    for (int i = 1; i <= 9; ++i)
        sgLevels->Cells(3 + i, 1) = Value("Length" + IntToStr(i));
}

// Flips the mark in the grid cell alone; the database changes when SaveAll runs. The page counts
// from 1, as PageId does, while SwitchGrids counts from 0.
void TfrmSystemSet::ToggleSwitch(int page, int row)
{
    if (page < 1 || page > 4)
        return;
    TStringKarstGrid* grid = SwitchGrids[static_cast<std::size_t>(page - 1)];
    if (row < 1 || row >= grid->RowCount || Trim(grid->Cells(ColConId, row).str()).empty())
        return;
    // An empty cell is off and Tick is on. CollectSave compares with Tick exactly, so no other
    // mark may be used here.
    if (grid->Cells(ColStats, row).str().empty()) {
        grid->Cells(ColStats, row) = Tick;
        return;
    }
    grid->Cells(ColStats, row) = "";
    if (Trim(grid->Cells(ColConId, row).str()) == "103")
        ShowMsgDlg("允许修改进销存生成的凭证可能会造成进销存数据和财务数据不一致!", "提示", mkInformation, {mbOK});
}

void TfrmSystemSet::LevelEdited(int col, int row)
{
    // Row 1 holds the lengths, and columns 5 to 12 are the second to ninth level. Edits elsewhere
    // are ignored.
    if (row != 1 || col < 5 || col > 12)
        return;
    // The entry is replaced before the message appears: 7 becomes 2, while 5 is accepted. The
    // total length is not added up here.
    if (StrToIntLoose(Trim(sgLevels->Cells(col, row).str())) > 5) {
        sgLevels->Cells(col, row) = "  2";
        ShowMsgDlg("任何一级最大级长不能超过5！", "提示", mkInformation, {mbOK});
    }
}

// Automatic balancing may be switched on only while all accounts have zero in the four initial
// amount fields. A true result from the query is taken as at least one account with an amount, and
// the tick is removed again.
void TfrmSystemSet::AutoSumClick()
{
    if (loading_ || !chkAutoSum->Checked)
        return;
    TSClientDataSet ds;
    if (DmOpenSQL("select FullName from  d_Bursary  where  LendYe0<>0  or DebitYe<>0  or  Lend0<>0 or  Debit0<>0",
                  &ds)) {
        ShowMsgDlg("请把所有会计科目初始数据清空后才能进行自动计算！", "提示", mkInformation, {mbOK});
        // The flag keeps this change made by code from being handled as a click by the operator.
        loading_ = true;
        chkAutoSum->Checked = false;
        loading_ = false;
    }
}

// Takes a snapshot of the controls without changing them or the database. Text is trimmed, and a
// list with nothing selected counts as its first item. SaveAll uses the same snapshot for writing
// and for comparing afterwards.
TSystemSetSave TfrmSystemSet::CollectSave() const
{
    TSystemSetSave s;
    s.Values = {
        {"companyname", Trimmed(edtCompanyName)},
        {"companyfullname", Trimmed(edtCompanyFullName)},
        {"address", Trimmed(edtAddress)},
        {"Phone", Trimmed(edtPhone)},
        {"taxno", Trimmed(edtTaxNo)},
        {"Account", Trimmed(edtAccount)},
        {"FaxNo", Trimmed(edtFaxNo)},
        {"costmode", IntToStr(cbCostMode->ItemIndex < 0 ? 0 : int(cbCostMode->ItemIndex))},
        {"BackDays", Trimmed(edtBackDays)},
        {"BarCodDel", Trimmed(edtBarCodDel)},
        {"NumDigit", Trimmed(edtNumDigit)},
        {"PriceDigit", Trimmed(edtPriceDigit)},
        {"AmountDigit", Trimmed(edtAmountDigit)},
        {"DefaultAccount", std::string(edtDefaultAccount->Typeid)},
        {"DefaultTax", Trimmed(edtDefaultTax)},
        {"PayGetKind", IntToStr(cbPayGetKind->ItemIndex < 0 ? 0 : int(cbPayGetKind->ItemIndex))},
        {"counttype", IntToStr((rgCountType->ItemIndex < 0 ? 0 : int(rgCountType->ItemIndex)) + 1)},
        {"BuyPriceRate", Trimmed(edtBuyPriceRate)},
    };
    // Pages are added in grid order, each as pairs of ConId and on/off. Both states are included,
    // so a switch turned off is written too.
    for (int g = 0; g < 4; ++g) {
        TStringKarstGrid* grid = SwitchGrids[static_cast<std::size_t>(g)];
        std::vector<std::pair<int, bool>> page;
        for (int r = 1; r < grid->RowCount; ++r) {
            const std::string id = Trim(grid->Cells(ColConId, r).str());
            if (id.empty())
                continue;
            page.emplace_back(StrToIntDef(id, 0), grid->Cells(ColStats, r).str() == Tick);
        }
        s.Pages.push_back(std::move(page));
    }
    // Kept apart from Values because SystemSetStatements places these after the switch updates and
    // the d_ExecSetSystemCon call.
    for (int i = 1; i <= 9; ++i)
        s.LateValues.emplace_back("Length" + IntToStr(i), Trim(sgLevels->Cells(3 + i, 1).str()));
    s.LateValues.emplace_back("AuToSum", chkAutoSum->Checked ? "1" : "0");
    return s;
}

bool TfrmSystemSet::SaveAll()
{
    // Sends the snapshot as one text, reads the values back, and refreshes the session's settings.
    // When sending raises, it returns at once and the session keeps what it had.
    const TSystemSetSave save = CollectSave();
    try {
        DmExecuteSQL(JoinStatements(SystemSetStatements(save)));
    } catch (const std::exception& e) {
        ShowMsgDlg(std::string("保存失败：") + e.what(), "提示", mkError, {mbOK});
        return false;
    }
    // The server keeps an option as it was where it refuses the value (an
    // option fixed once the books are started, started meanwhile from
    // another workstation; a digit count beyond its limit), and the text
    // goes on: what was not taken is read back and told.
    std::string refused;
    for (const auto* values : {&save.Values, &save.LateValues})
        for (const auto& [name, value] : *values)
            if (!SameOption(name, Value(name), value))
                refused += (refused.empty() ? "" : "、") + OptionCaption(name);
    // The session is refreshed even when some options were refused, since the others have been
    // written and must take effect now.
    LoadSystemSwitches();
    LoadNumberDigits();
    GetSystemData("companyfullname", CompanyName);
    GetSystemData("address", CompanyAddress);
    GetSystemData("Phone", CompanyPhone);
    GetSystemData("taxno", CompanyTaxNo);
    GetSystemData("Account", CompanyAccount);
    GetSystemData("FaxNo", CompanyFax);
    // Returning false keeps the dialog open after a partial save, so the operator can see and
    // correct the options named.
    if (!refused.empty()) {
        ShowMsgDlg("保存失败：以下配置没有被服务器接受，仍为原值：" + refused, "提示", mkError, {mbOK});
        return false;
    }
    return true;
}

void OpenSystemSet()
{
    auto dlg = std::make_unique<TfrmSystemSet>(nullptr);
    // The controls must be filled before ShowModal, as the constructor reads no stored values.
    // ShowModal returns when the dialog closes, and the unique_ptr then frees it.
    dlg->LoadData();
    dlg->pcMain->ActivePageIndex = 0;
    dlg->ShowModal();
}
