/*
 * Shows the selling prices of the goods in a list and changes them in two ways: a dialog for one
 * goods item, and a generator that computes prices for the whole list from formulas. Both turn
 * their result into one text of id, column and value lines and hand it to savePrices in a single
 * call. Neither writes to the grid, so the list is loaded again after each dialog closes. The
 * generator takes its source prices from the grid itself, which therefore has to be filled and to
 * outlive the dialog. The columns must be declared before the first load, since cells are read by
 * column name.
 */
#include "uSetGoodsPrice.h"

#include "Format.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <cstdio>

namespace {

void info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

TSBitbtn* button(TfrmDialogParent* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 8, 68, 25);
    return b;
}

TSLabelBtnEdit* priceEdit(TfrmDialogParent* f, const std::string& name, const char* caption, int left, int top)
{
    auto* e = new TSLabelBtnEdit(f);
    e->Name = name;
    e->Parent = f->MainPanle;
    e->Caption = caption;
    e->BtnVisible = false;
    e->RunSelectBasic = false;
    e->DataType = dtPrice;
    e->SetBounds(left, top, 120, 21);
    return e;
}

// A price as the server reads it back to the same double; the server
// rounds it to the set's price digits (ten digits cut a price of eight
// places from 100 up, and one of four from a million up).
std::string numberText(double x)
{
    // The longest "%.17g" text of a double has 24 characters (sign, 17 digits, point, four-digit
    // exponent part with its sign), so 64 cannot cut it. Example: 0.1 becomes 0.10000000000000001.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// A price as the dialog shows it: to the eight places a price may keep
// (four cut every price of the goods item the dialog writes back), in
// plain digits.
std::string currencyText(double x) { return FormatFloat("0.########", RoundWithFormat("0.00000000", x)); }

// Writes the prices (one "id TAB column TAB value" line each); the number
// written, or a negative code when nothing was.
int savePrices(const std::string& lines)
{
    // The same procedure serves the list: mode 1 in LoadList reads, mode 2 here writes.
    return DmExecuteProc("D_SetGoodsPrice;1", {"@nMode", "@szPrices"}, {Variant(2), Variant(lines)});
}

// Indexed by the generator's source combo box, so the order must match its items; index 0 is "无公式"
// and is never looked up, because such rows are skipped before.
const char* const SourceColumns[] = {"", "recBuyPrice", "AveragePrice", "RetailPrice", "Price1"};
// Shared by both dialogs: entry i belongs to RowCaptions[i] in the generator and to edits[i] in
// the single-item dialog. Changing the order in one place alone would write prices into the wrong
// column, e.g. index 5 is the retail price in all three.
const char* const TargetColumns[] = {"price1", "price2", "price3", "price4", "price5", "RetailPrice", "LowSalePrice"};
const char* const RowCaptions[] = {"一级批发价 = ", "二级批发价 = ", "三级批发价 = ", "四级批发价 = ",
                                   "五级批发价 = ", "参考零售价 = ", "最低 售 价 = "};

} // namespace

// Accepts blanks around an optional sign, digits and at most one point: "12.5", ".5", "5." and
// "-3" pass, while "1e5", "1,000", "." and "-" fail. A negative number is a valid result here, so
// callers that can't use one have to test for it themselves.
bool ParsePriceText(const std::string& raw, double& value)
{
    const std::string text = Trim(raw);
    value = 0;
    // Empty text counts as price 0, so a cleared field in the single-item dialog saves 0. The
    // generator tests for empty text before it calls this.
    if (text.empty())
        return true;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+')
        ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9')
            digits = true;
        else if (ch == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    // The loop above has let through plain decimal characters only, so strtod never sees an
    // exponent, "inf" or "nan". A digit string too long for a double still turns into infinity,
    // which the next line refuses.
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

// op is the index in the operator combo box: 0 adds, 1 subtracts, 2 multiplies, 3 divides. Source
// 10 with op 2 and operand 1.2 gives 12; source 3 with op 1 and operand 5 gives -2 and returns
// false. On false the caller must not use result, which may already hold the refused value.
bool GeneratedPrice(double source, int op, double operand, double& result)
{
    // A source this close to 0 counts as no price, and multiplying or dividing it would replace
    // the target price with practically 0. Adding is still allowed: source 0 plus 5 gives 5.
    if ((op == 2 || op == 3) && std::fabs(source) < 0.00005)
        return false;
    switch (op) {
    case 0: result = source + operand; break;
    case 1: result = source - operand; break;
    case 2: result = source * operand; break;
    case 3:
        if (operand == 0)
            return false;
        result = source / operand;
        break;
    default: return false;
    }
    // A price below 0 would be refused as typed; the goods item keeps its
    // old one.
    return result >= 0;
}

// ---- the list -----------------------------------------------------------------------------------

TfrmSetGoodsPrice::TfrmSetGoodsPrice(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frmSetGoodsPrice";
    SetTitle("设置商品价格");
    edtCondition->Visible = false;
    btnPriceGenerate = AddToolButton(this, "btnPriceGenerate", "物价生成", TBtnType::tbtEdit);
    btnModifyPrice = AddToolButton(this, "btnModifyPrice", "修改售价", TBtnType::tbtEdit);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnExit = AddToolButton(this, "btnExit", "退出", TBtnType::tbtClose);
    btnPriceGenerate->OnClick = [this](TObject*) { PriceGenerateClick(); };
    btnModifyPrice->OnClick = [this](TObject*) { ModifyPriceClick(); };
    btnExit->OnClick = [this](TObject*) { Close(); };
    // The grid has no columns or rows yet; OpenSetGoodsPrice calls DeclareColumns and LoadList
    // before the window is shown.
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { ModifyPriceClick(); };
}

// The names are keys as well as headings' partners: RowCell, SourceColumns and the generator look
// cells up by them, so renaming one here means renaming it there. ID stays hidden but must exist,
// because both ways of changing prices identify the goods item by it.
void TfrmSetGoodsPrice::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto text = [&c](const char* n, const char* cap, bool visible = true) {
        c.AddColumn(n, cap, colkind::Text, -1, 0, visible);
    };
    auto price = [&c](const char* n, const char* cap) { c.AddColumn(n, cap, colkind::Price, PriceDecimals, 0, true); };
    text("FIX", "行号");
    text("PersonCode", "商品编号");
    text("FullName", "商品全名");
    text("Standard", "规格");
    text("Type", "型号");
    text("Area", "产地");
    text("Unit1", "单位");
    text("BarCode", "条码");
    price("Price1", "一级批发价");
    price("Price2", "二级批发价");
    price("Price3", "三级批发价");
    price("Price4", "四级批发价");
    price("Price5", "五级批发价");
    price("LowSalePrice", "最低售价");
    price("RetailPrice", "参考零售价");
    price("recBuyPrice", "最近进价");
    text("Num", "库存数量");
    price("AveragePrice", "成本均价");
    text("Amount", "库存金额");
    text("Memo", "备    注");
    text("ID", "Id", false);
    text("ParId", "ParId", false);
    text("SONNUM", "SonNum", false);
    c.SetFixed("FIX", true);
    // These three columns show purchase cost, and their display follows the user's right in
    // CanViewCost.
    GrdMain->CostColumns.Clear();
    GrdMain->CostColumns.Add("recBuyPrice");
    GrdMain->CostColumns.Add("AveragePrice");
    GrdMain->CostColumns.Add("Amount");
    GrdMain->ShowCost = CanViewCost;
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

// Row 0 is the heading, so a current row below 1 gives an empty string, which ModifyPriceClick
// takes as "no goods item".
std::string TfrmSetGoodsPrice::RowCell(const char* field) const
{
    const int row = GrdMain->Row;
    if (row < 1)
        return {};
    return Trim(GrdMain->GetCellByName(field, row));
}

void TfrmSetGoodsPrice::LoadList()
{
    // On a negative code the grid is left untouched and keeps the rows of the last successful
    // load.
    if (DmOpenProc("D_SetGoodsPrice;1", {"@nMode"}, {Variant(1)}, cdsGetRecordSet) >= 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmSetGoodsPrice::ModifyPriceClick()
{
    const std::string id = RowCell("ID");
    if (id.empty())
        return;
    // Remembered before the dialog because LoadList fills the grid anew. The row is restored by
    // position, not by goods id, and only if the new list is still long enough.
    const int row = GrdMain->Row;
    OpenModifyGoodsPrice(StrToPrice(RowCell("Price1")), StrToPrice(RowCell("Price2")), StrToPrice(RowCell("Price3")),
                         StrToPrice(RowCell("Price4")), StrToPrice(RowCell("Price5")),
                         StrToPrice(RowCell("RetailPrice")), StrToPrice(RowCell("LowSalePrice")), id,
                         RowCell("FullName"));
    LoadList();
    if (row < GrdMain->RowCount)
        GrdMain->Row = row;
}

void TfrmSetGoodsPrice::PriceGenerateClick()
{
    // The generator reports nothing back, so the list is reloaded even when it was cancelled.
    OpenPriceGenerator(GrdMain);
    LoadList();
}

TfrmSetGoodsPrice* OpenSetGoodsPrice()
{
    // Owned by Application rather than by a local variable, since Show returns at once while the
    // window stays open. The two dialogs are modal and can live on the stack.
    auto* f = new TfrmSetGoodsPrice(Application);
    f->DeclareColumns();
    f->LoadList();
    // Two of the generator's sources, the last purchase price and the average cost, are cost
    // columns, so its button depends on the same right as they do.
    f->btnPriceGenerate->Visible = CanViewCost;
    f->Show();
    return f;
}

// ---- one goods item ---------------------------------------------------------------------------

TfrmModifyGoodsPrice::TfrmModifyGoodsPrice(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmModifyGoodsPrice";
    Caption = "设置商品预设售价";
    SetClientSize(420, 220);
    LabelLabel1 = new TLabel(this);
    LabelLabel1->Name = "LabelLabel1";
    LabelLabel1->Parent = MainPanle;
    LabelLabel1->Caption = "商品名称";
    LabelLabel1->SetBounds(20, 8, 380, 16);
    edtPrice1 = priceEdit(this, "edtPrice1", "一级批发价", 90, 34);
    edtPrice2 = priceEdit(this, "edtPrice2", "二级批发价", 290, 34);
    edtPrice3 = priceEdit(this, "edtPrice3", "三级批发价", 90, 64);
    edtPrice4 = priceEdit(this, "edtPrice4", "四级批发价", 290, 64);
    edtPrice5 = priceEdit(this, "edtPrice5", "五级批发价", 90, 94);
    edtRetailPrice = priceEdit(this, "edtRetailPrice", "零  售  价", 290, 94);
    edtLowSalePrice = priceEdit(this, "edtLowSalePrice", "最 低 售价", 90, 124);
    btnOK = button(this, "btnOK", "确定", 260);
    btnCancel = button(this, "btnCancel", "取消", 336);
    btnCancel->Cancel = true;
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    for (TSLabelBtnEdit* e : {edtPrice1, edtPrice2, edtPrice3, edtPrice4, edtPrice5, edtRetailPrice, edtLowSalePrice})
        e->OnChange = [this](TObject*) { btnOK->Enabled = true; };
}

// All seven prices are checked first and then sent together, including those the user left alone.
// One unreadable field therefore stops the whole save, and the dialog stays open for correction.
void TfrmModifyGoodsPrice::btnOKClick(TObject*)
{
    const TSLabelBtnEdit* edits[] = {edtPrice1, edtPrice2, edtPrice3, edtPrice4, edtPrice5, edtRetailPrice,
                                     edtLowSalePrice};
    // Gives negative input its own message. It looks at the raw first character, so "-0" is
    // refused too, while a minus behind leading blanks is caught by the value test after parsing.
    for (const TSLabelBtnEdit* e : edits)
        if (std::string(e->Text).starts_with("-")) {
            info("批发价或出售价不能是负数！");
            return;
        }
    std::string lines;
    for (int i = 0; i < 7; ++i) {
        double value = 0;
        if (!ParsePriceText(std::string(edits[i]->Text), value) || value < 0) {
            info("修改价格失败!");
            return;
        }
        lines += GoodsId + "\t" + TargetColumns[i] + "\t" + numberText(value) + "\n";
    }
    if (savePrices(lines) <= 0) {
        info("修改价格失败!");
        return;
    }
    info("修改价格成功!");
    ModalResult = mrOk;
}

bool OpenModifyGoodsPrice(double price1, double price2, double price3, double price4, double price5,
                          double retailPrice, double lowestPrice, const std::string& goodsId,
                          const std::string& goodsName)
{
    TfrmModifyGoodsPrice dlg(nullptr);
    dlg.SetDialogTitle("设置商品预设售价");
    dlg.GoodsId = goodsId;
    dlg.LabelLabel1->Caption = "商品名称：" + goodsName;
    dlg.edtPrice1->Text = currencyText(price1);
    dlg.edtPrice2->Text = currencyText(price2);
    dlg.edtPrice3->Text = currencyText(price3);
    dlg.edtPrice4->Text = currencyText(price4);
    dlg.edtPrice5->Text = currencyText(price5);
    dlg.edtRetailPrice->Text = currencyText(retailPrice);
    dlg.edtLowSalePrice->Text = currencyText(lowestPrice);
    dlg.btnOK->Enabled = true;
    return dlg.ShowModal() == mrOk;
}

// ---- the generator -------------------------------------------------------------------------------

TfrmPriceGenerate::TfrmPriceGenerate(TComponent* AOwner, TVibGrid* list) : TfrmDialogParent(AOwner), list_(list)
{
    Name = "frmPriceGenerate";
    Caption = "物价生成器";
    SetClientSize(460, 300);
    for (int i = 0; i < 7; ++i) {
        const std::string n = std::to_string(i + 1);
        const int top = 10 + i * 30;
        auto* src = new TSLabelComboBox(this);
        src->Name = "LabelPrice" + n;
        src->Parent = MainPanle;
        src->Caption = RowCaptions[i];
        src->Style = csDropDownList;
        for (const char* item : {"无公式", "最近进价", "成本均价", "参考零售价", "一级批发价"})
            src->Items->Add(item);
        src->SetBounds(110, top, 110, 21);
        // The row index is captured by value, as the loop variable is gone when the event fires.
        src->OnChange = [this, i](TObject*) { SourceChange(i); };
        auto* op = new TSLabelComboBox(this);
        op->Name = "LabelPrice" + n + "Plus";
        op->Parent = MainPanle;
        op->Caption = "";
        op->Style = csDropDownList;
        for (const char* item : {"＋", "－", "×", "÷"})
            op->Items->Add(item);
        op->SetBounds(230, top, 60, 21);
        op->Enabled = false;
        auto* operand = priceEdit(this, "edtPrice" + n, "", 300, top);
        operand->Enabled = false;
        Sources[static_cast<std::size_t>(i)] = src;
        Operators[static_cast<std::size_t>(i)] = op;
        Operands[static_cast<std::size_t>(i)] = operand;
        // Item 0, "无公式", leaves the row out, so a freshly opened dialog changes nothing until a
        // source is picked.
        if (std::string(src->Text).empty())
            src->ItemIndex = 0;
    }
    btnOK = button(this, "btnOK", "确定", 300);
    btnCancel = button(this, "btnCancel", "取消", 376);
    btnCancel->Cancel = true;
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Going back to "无公式" only disables the operator and operand and keeps what they hold; btnOKClick
// ignores them because it looks at the source first.
void TfrmPriceGenerate::SourceChange(int row)
{
    const auto i = static_cast<std::size_t>(row);
    const bool on = Sources[i]->ItemIndex > 0;
    Operators[i]->Enabled = on;
    Operands[i]->Enabled = on;
}

void TfrmPriceGenerate::btnOKClick(TObject*)
{
    struct Formula {
        int row, source, op;
        double operand;
    };
    // Every formula is checked before anything is written.
    std::vector<Formula> formulas;
    for (int i = 0; i < 7; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int source = Sources[k]->ItemIndex;
        if (source <= 0)
            continue;
        const std::string operandText = Trim(std::string(Operands[k]->Text));
        double operand = 0;
        const int op = Operators[k]->ItemIndex;
        // An operator index below 0 means none was picked. Operand 0 is refused for all four
        // operators, so the division in GeneratedPrice gets no zero from here. A negative operand
        // is allowed: "＋" with -2 lowers the price by 2.
        if (operandText.empty() || operandText == "0" || op < 0 || !ParsePriceText(operandText, operand) ||
            operand == 0) {
            info(std::string(RowCaptions[i]) + (i < 5 ? "公式设置错误,请重新设置公式！" : "公式设置错误,请重新设置公式！！"));
            return;
        }
        formulas.push_back({i, source, op, operand});
    }
    // The sources are the prices as the list shows them.
    std::string lines;
    // Each formula works on the grid's values, never on the result of an earlier one. If row 1
    // raises Price1 from 10 to 12 and row 2 sets price2 to Price1 × 0.9, price2 becomes 9, not
    // 10.8.
    for (const Formula& f : formulas) {
        for (int r = 1; r < list_->RowCount; ++r) {
            const std::string id = Trim(list_->GetCellByName("ID", r));
            if (id.empty())
                continue;
            const double source = StrToFloatLoose(list_->GetCellByName(SourceColumns[f.source], r), "0.00000000");
            double result = 0;
            // A pair without a usable result adds no line, so that goods item keeps its old price
            // while the others are still written.
            if (!GeneratedPrice(source, f.op, f.operand, result))
                continue;
            lines += id + "\t" + TargetColumns[f.row] + "\t" + numberText(result) + "\n";
        }
    }
    // With no formula set, or no usable result, nothing is sent, no message appears, and the
    // dialog closes as if confirmed.
    if (!lines.empty()) {
        if (savePrices(lines) < 0) {
            info(std::string(RowCaptions[formulas.front().row]) + "修改失败！");
            return;
        }
        Applied = true;
        info("修改价格成功！");
    }
    ModalResult = mrOk;
}

void OpenPriceGenerator(TVibGrid* list)
{
    TfrmPriceGenerate dlg(nullptr, list);
    dlg.SetDialogTitle("物价生成器");
    dlg.ShowModal();
}
