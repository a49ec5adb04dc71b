/*
 * Enters one piece-rate line of a pay template: employee, work class, work order and number, with
 * price and amount worked out. The mode set by Init decides where the line goes: A and R write it
 * to the server from Check, while M and N only hand it back to the caller through Line. The
 * choices run downwards: a class fills the orders, an order sets the price, and price or number
 * sets the amount. OpenPayDetail serves the first pair of modes, OpenPayDetailLine the second.
 */
#include "uPayDetail.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "PieceRateCommon.h"
#include "uClientDataSet.h"

#include "platform/core/StrUtils.h"

using namespace karst::cashpay;

namespace {

// The value lists in Init and Check follow this order, and the two must stay in step with it.
const TProcNames PayDetailNames = {"@szMode", "@szMID", "@szEID", "@szOID", "@szNum", "@szDelete", "@szMDID"};

// Formats a figure from the server for display by its kind: P as a price, N as a quantity, any
// other letter as an amount.
std::string payDetailNumber(const std::string& text, char kind)
{
    std::string out;
    const double x = StrToFloatLoose(text, "0.00000000");
    if (kind == 'P')
        PriceToStr(out, x);
    else if (kind == 'N')
        QtyToStr(out, x);
    else
        AmountToStr(out, x);
    return out;
}

} // namespace

TfrmPayDetail::TfrmPayDetail(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmPayDetail";
    ModalName = new TLabel(this);
    ModalName->Name = "ModalName";
    ModalName->Parent = MainPanle;
    ModalName->SetBounds(20, 8, 260, 15);
    auto edit = [this](const char* name, const char* caption, int top) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = name;
        e->Parent = MainPanle;
        e->Caption = caption;
        e->BtnVisible = false;
        e->SetBounds(95, top, 180, 21);
        return e;
    };
    btnEName = edit("btnEName", "员工姓名", 30);
    btnEName->BtnVisible = true;
    btnEName->ParaType = bEType;
    btnEName->ReadOnly = true;
    btnEName->OnSelectBasic = [this](TObject* s, const std::string& m, bool& done) { SelectBaseForEdit(s, m, done); };
    auto box = [this](const char* name, const char* caption, int top) {
        auto* b = new TSLabelComboBox(this);
        b->Name = name;
        b->Parent = MainPanle;
        b->Caption = caption;
        b->Style = csDropDownList;
        b->SetBounds(95, top, 180, 22);
        return b;
    };
    boxWorkClass = box("boxWorkClass", "生产工种", 58);
    boxWorkOrder = box("boxWorkOrder", "生产工序", 86);
    btnPrice = edit("btnPrice", "单件工价", 114);
    btnPrice->ReadOnly = true;
    btnNum = edit("btnNum", "计件数量", 142);
    btnNum->DataType = dtNum;
    btnNum->CheckNegative = true;
    // Set before OnChange is assigned below, so this starting value does not run NumChanged while
    // the dialog is still being built.
    btnNum->Text = "1";
    btnAmount = edit("btnAmount", "合计金额", 170);
    btnAmount->Enabled = false;
    boxDeleted = new TSCheckBox(this);
    boxDeleted->Name = "boxDeleted";
    boxDeleted->Parent = MainPanle;
    boxDeleted->Caption = "禁用";
    boxDeleted->SetBounds(95, 198, 80, 20);
    PieceRateOkCancel(this, 120, btnOk, btnCancel);
    SetClientSize(310, 320);
    boxWorkClass->OnChange = [this](TObject*) { ClassChosen(); };
    boxWorkOrder->OnChange = [this](TObject*) { OrderChosen(); };
    btnNum->OnChange = [this](TObject*) { NumChanged(); };
    btnOk->OnClick = [this](TObject*) {
        if (Check())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Prepares the dialog for one mode and must run before it is shown. The line comes from the server
// for R, from the caller for N, and otherwise starts with the first work class.
void TfrmPayDetail::Init(char mode, const std::string& templateId, const std::string& lineId,
                         const TPayDetailLine* line)
{
    Mode = mode;
    TemplateId = Trim(templateId);
    LineId = Trim(lineId);
    FillPieceRateClasses(boxWorkClass);
    switch (mode) {
    case 'R': SetDialogTitle("修改模板明细"); break;
    case 'M': SetDialogTitle("增加模板内容"); break;
    case 'N': SetDialogTitle("修改模板内容"); break;
    default: SetDialogTitle("增加模板明细"); break;
    }
    // The flag is sent only by Check in modes A and R; Line does not carry it, so the box is
    // hidden in the other two.
    boxDeleted->Visible = mode == 'A' || mode == 'R';
    TSClientDataSet ds;
    // The id passes through StrToIntLoose, so the statement gets a number whatever text the caller
    // passed.
    DmOpenSQL("select name from d_GZ_PayModel where id like'" + std::to_string(StrToIntLoose(TemplateId)) + "'", &ds);
    ds.First();
    ModalName->Caption = "模板 : " + PieceRateField(&ds, "name");
    if (mode == 'R' && !LineId.empty()) {
        DmOpenProc("d_Gz_PayModalDetail;1", PayDetailNames,
                   {Variant("S"), Variant(TemplateId), Variant(""), Variant(""), Variant(0), Variant(0), Variant(LineId)},
                   &ds);
        ds.First();
        btnEName->Text = PieceRateField(&ds, "EName");
        btnEName->Typeid = PieceRateField(&ds, "Eid");
        btnEName->PerSonCode = PieceRateField(&ds, "EPerSonCode");
        btnPrice->Text = payDetailNumber(PieceRateField(&ds, "Price"), 'P');
        btnNum->Text = payDetailNumber(PieceRateField(&ds, "Num"), 'N');
        // The class has to be selected first, because the list of orders is filled from it; the
        // stored order can be found only after that.
        if (SelectPieceRateItem(boxWorkClass, PieceRateField(&ds, "WorkClass")) &&
            FillPieceRateOrders(boxWorkClass, boxWorkOrder))
            SelectPieceRateItem(boxWorkOrder, PieceRateField(&ds, "WorkOrder"));
        // Filled in after number and order, so that the stored amount is what remains on show.
        btnAmount->Text = payDetailNumber(PieceRateField(&ds, "Amount"), 'A');
        boxDeleted->Checked = PieceRateField(&ds, "Deleted") == "禁用";
        return;
    }
    if (mode == 'N' && line) {
        btnEName->Text = line->EName;
        btnEName->Typeid = line->Eid;
        btnEName->PerSonCode = line->ECode;
        btnPrice->Text = line->Price;
        btnNum->Text = line->Num;
        if (SelectPieceRateItem(boxWorkClass, line->WorkClass) && FillPieceRateOrders(boxWorkClass, boxWorkOrder))
            SelectPieceRateItem(boxWorkOrder, line->WorkOrder);
        btnAmount->Text = line->Amount;
        return;
    }
    // Reached by a new line, and also by R without a line id or N without a line. Choosing the
    // first class sets order, price and amount as well.
    if (boxWorkClass->Items->Count() > 0) {
        boxWorkClass->ItemIndex = 0;
        ClassChosen();
    }
}

void TfrmPayDetail::ClassChosen()
{
    if (!FillPieceRateOrders(boxWorkClass, boxWorkOrder))
        return;
    // Starts with the first order of the class and calls OrderChosen directly, so that no price of
    // the former class stays behind.
    boxWorkOrder->ItemIndex = 0;
    OrderChosen();
}

void TfrmPayDetail::OrderChosen()
{
    const int i = boxWorkOrder->ItemIndex;
    if (i < 0)
        return;
    // Column 2 of the order list holds the price; Line takes the order's id from column 1.
    btnPrice->Text = payDetailNumber(boxWorkOrder->GetItemValue(2, i), 'P');
    NumChanged();
}

void TfrmPayDetail::NumChanged()
{
    // Worked out from the displayed texts: a number of 12 at a price of 0.5 gives 6. OrderChosen
    // calls this too, so a new price changes the amount without a new number.
    btnAmount->Text =
        PieceRateFigureText('A', StrToQty(std::string(btnNum->Text)) * StrToPrice(std::string(btnPrice->Text)));
}

TPayDetailLine TfrmPayDetail::Line() const
{
    TPayDetailLine l;
    l.Eid = Trim(std::string(btnEName->Typeid));
    l.ECode = btnEName->PerSonCode;
    l.EName = Trim(std::string(btnEName->Text));
    l.WorkClass = boxWorkClass->Text;
    l.WorkOrder = boxWorkOrder->Text;
    const int i = boxWorkOrder->ItemIndex;
    // Without a chosen order the id is empty; Check turns that case away before it calls Line.
    l.Oid = i >= 0 ? boxWorkOrder->GetItemValue(1, i) : std::string();
    l.Price = btnPrice->Text;
    l.Num = Trim(std::string(btnNum->Text));
    l.Amount = btnAmount->Text;
    return l;
}

// Checks the entries and, in modes A and R, also stores the line. True lets the OK handler close
// the dialog.
bool TfrmPayDetail::Check()
{
    if (Trim(std::string(btnEName->Text)).empty()) {
        PieceRateInfo("请选择员工！");
        btnEName->SetFocus();
        return false;
    }
    if (boxWorkOrder->ItemIndex < 0) {
        PieceRateInfo("没有工序信息，请在工序基本信息中增加！");
        // Without any order the dialog cannot be completed, so it closes as cancelled; the false
        // returned keeps the OK handler from replacing that with mrOk.
        ModalResult = mrCancel;
        return false;
    }
    const std::string num = Trim(std::string(btnNum->Text));
    if (num.empty() || num == "0") {
        PieceRateInfo("计件数量不能为零！");
        btnNum->SetFocus();
        return false;
    }
    // Nothing is stored in these modes: the caller gets the line from OpenPayDetailLine.
    if (Mode == 'M' || Mode == 'N')
        return true;
    const TPayDetailLine l = Line();
    // The dialog's mode letter is also the procedure's mode. The line id goes along only for R,
    // since an added line has none yet.
    const int rc = DmExecuteProc("d_Gz_PayModalDetail;1", PayDetailNames,
                                 {Variant(std::string(1, Mode)), Variant(TemplateId), Variant(l.Eid), Variant(l.Oid),
                                  Variant(StrToQty(num)), Variant(boxDeleted->Checked ? 1 : 0),
                                  Variant(Mode == 'R' ? LineId : std::string())});
    return PieceRateReport(rc, {{-101, "数据库操作失败！"},
                                {-7, "该职员已被删除！"},
                                {-6, "该模板内容已被删除！"},
                                {-5, "该工序已被删除！"},
                                {-4, "职员数据录入重复，如果需要改变数值，请选择修改！"},
                                {-3, "该模板已被删除！"}});
}

// Takes the line id before the template id, while Init takes them the other way round. Any mode
// but R is treated as an addition.
bool OpenPayDetail(char mode, const std::string& lineId, const std::string& templateId)
{
    TfrmPayDetail f(Application);
    f.Init(mode == 'R' ? 'R' : 'A', templateId, lineId, nullptr);
    return f.ShowModal() == mrOk;
}

// The line is both input and output: it is read at the start only in mode N, and overwritten only
// after OK, so a cancel leaves it as it was.
bool OpenPayDetailLine(char mode, const std::string& templateId, TPayDetailLine& line)
{
    TfrmPayDetail f(Application);
    f.Init(mode == 'N' ? 'N' : 'M', templateId, "", &line);
    if (f.ShowModal() != mrOk)
        return false;
    line = f.Line();
    return true;
}
