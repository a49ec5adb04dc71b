/*
 * Turns payroll records into grid rows and supplies the columns, buttons, messages and voucher
 * parts that payroll windows share. PivotPayRows starts the rows and FillPayTotals then finds them
 * by key, so the totals must come second. Both read from the data set's current position to its
 * end and never rewind, which leaves the positioning to the caller. For vouchers, PayVoucherHeader
 * has to fill the title before PayVoucherLine copies from it.
 */
#include "PayGrid.h"

#include "IncomeTax.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSysComn.h"
#include "uVoucherTexts.h"

#include "platform/core/StrUtils.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

std::string payGridText(TClientDataSet* ds, const std::string& name)
{
    TField* f = ds->FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
}

// Blank text counts as 0 and never reaches the parser, so absent amounts can go straight into the
// sums.
double payGridNumber(const std::string& text)
{
    const std::string t = Trim(text);
    return t.empty() ? 0.0 : StrToFloatLoose(t, "0.0000");
}

std::string payGridAmount(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

} // namespace

// Starting from row count 2, the first key goes into row 1 and the count becomes 3; a second
// record of that key finds row 3 - 2 = 1 and joins it; the next key takes row 2. Only the last row
// started is compared, so a key that comes back after another one starts a further row. Records
// must therefore arrive grouped by key to give one row each.
void PivotPayRows(const std::string& keyField, const std::string& nameField, const std::string& valueField,
                  TClientDataSet* data, const std::vector<std::string>& extraFields, TVibGrid* grid)
{
    for (; !data->Eof(); data->Next()) {
        const std::string key = payGridText(data, keyField);
        if (key == "%")
            continue;
        const std::string column = payGridText(data, nameField);
        const std::string value = payGridText(data, valueField);
        // The last row, rows - 1, is the empty one and rows - 2 is the last one started. Below a
        // count of 3 no row has been started, and row 0 must not be taken for one.
        const int rows = grid->RowCount;
        // A record of the key of the last row started goes into that row,
        // an empty key (the staff of no department) as well: the rows are
        // told by how many were started, not by the first one's key.
        if (rows >= 3 && grid->GetCellByName(keyField, rows - 2) == key) {
            // The value is set, not added: a second record with the same key and column replaces
            // the first. The extra fields are not written again, so they show the run's first
            // record.
            grid->SetCellByName(column, rows - 2, value);
            continue;
        }
        const int row = rows - 1;
        for (const std::string& f : extraFields)
            grid->SetCellByName(f, row, payGridText(data, f));
        grid->SetCellByName(column, row, value);
        // Growing the grid only after the row is filled keeps exactly one empty row at the end,
        // which the next key or the totals take.
        grid->RowCount = rows + 1;
    }
}

void FillPayTotals(const std::string& keyField, TClientDataSet* data, TVibGrid* grid, bool computeTax,
                   const std::string& taxColumn, const std::string& period)
{
    // The brackets and the start amount are read once for the whole load.
    std::vector<TTaxBracket> brackets;
    double start = 0;
    if (computeTax) {
        brackets = LoadTaxBrackets();
        std::string startText;
        GetSystemData("StartAmount", startText);
        start = payGridNumber(startText);
    }
    // The grid's rows by key, found once: a key may own several rows.
    std::unordered_map<std::string, std::vector<int>> rowsOf;
    // Leaves out the heading row 0 and the empty last row. With row count 5 the data rows are 1 to
    // 3.
    for (int row = 1; row <= grid->RowCount - 2; ++row)
        rowsOf[grid->GetCellByName(keyField, row)].push_back(row);
    std::string taxes;
    for (; !data->Eof(); data->Next()) {
        const std::string key = payGridText(data, keyField);
        if (key == "%")
            continue;
        const std::string yf = payGridText(data, "YFamount");
        const std::string yk = payGridText(data, "YKamount");
        // Holds the stored tax or, with computeTax, first the taxable amount and then the tax
        // computed from it; the sums below use it as the tax in both cases.
        std::string tax = payGridText(data, "Amount1");
        if (computeTax) {
            // No amount above the start amount: no tax, stored as 0.
            tax = Trim(tax).empty() ? std::string() : CalcIncomeTax(start, tax, brackets).Result;
            // One line per record, key and tax parted by a tab. It is added before the grid
            // lookup, so the tax of a key without a grid row is stored as well.
            taxes += key + "\t" + (tax.empty() ? std::string("0") : tax) + "\n";
        }
        // Payable 8000, deductions 500 and tax 190 give 690 in YKtotal, 7310 in SFtotal and 7500
        // in HStotal, which leaves the tax in. An empty tax counts as 0.
        const double deductions = payGridNumber(yk) + payGridNumber(tax);
        const std::string ykTotal = payGridAmount(deductions);
        const std::string sfTotal = payGridAmount(payGridNumber(yf) - deductions);
        const std::string hsTotal = payGridAmount(payGridNumber(yf) - payGridNumber(yk));
        const auto found = rowsOf.find(key);
        if (found == rowsOf.end())
            continue;
        for (const int row : found->second) {
            grid->SetCellByName("YFtotal", row, yf);
            grid->SetCellByName("YKtotal", row, ykTotal);
            grid->SetCellByName("SFtotal", row, sfTotal);
            grid->SetCellByName("HStotal", row, hsTotal);
            if (computeTax)
                grid->SetCellByName(taxColumn, row, tax);
        }
    }
    // The changed taxes of the whole load in one call, so in one transaction.
    if (computeTax && !taxes.empty())
        DmExecuteProc("D_GZ_PayData;1", {"@cMode", "@eid", "@payid", "@amount", "@Period"},
                      {Variant("X"), Variant(taxes), Variant("0000"), Variant(0.0), Variant(period)});
}

// ---- helpers of the payroll windows ----------------------------------------------

#include "KarstToolBar.h"
#include "uMDIParent.h"
#include "uMsgDlg.h"

// With tbtNone the button type is not assigned and keeps the control's own default.
TKarstTButton* PayToolButton(TfrmMDIParent* form, const char* name, const char* caption, int tag, TBtnType type)
{
    auto* b = new TKarstTButton(form);
    b->Name = name;
    b->Parent = form->ToolBar;
    if (type != tbtNone)
        b->BtnType = type;
    b->DefaultCaption = false;
    b->Caption = caption;
    b->Tag = tag;
    return b;
}

TKarstTButton* PayToolButton(TfrmMDIParent* form, const char* name, const char* caption, int tag)
{
    return PayToolButton(form, name, caption, tag, tbtNone);
}

// Accepts a null data set as well, unlike payGridText above.
std::string PayFieldText(TClientDataSet* ds, const char* name)
{
    TField* f = ds ? ds->FindField(name) : nullptr;
    return f && !f->IsNull() ? f->AsString() : std::string();
}

void PayInform(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

std::string PayAmountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

#include "uVoucherTexts.h"
#include "KarstLabelCtrls.h"
#include "ParamsList.h"

#include <memory>

namespace {
// The condition kind the period of a pay window is kept under.
constexpr int PayPeriodTerm = 14;
} // namespace

// Two result codes, -1041 and -1042, get a title of their own; the others pass an empty one. The
// icon is the information one even for failures.
void PayShowSaveResult(int rc)
{
    ShowMsgDlg(karst::ledger::SaveCountMessage(rc), rc == -1041 || rc == -1042 ? "信息" : "", mkInformation, {mbOK});
}

void PayShowPeriod(TfrmMDIParent* form, const std::string& period)
{
    // The list is created on first use. After that an existing term has its text replaced and is
    // not added again, so showing one period after another keeps a single condition.
    if (!form->Params)
        form->Params = std::make_unique<TParamsList>();
    if (form->Params->FindTerm(PayPeriodTerm))
        form->Params->SetParamText(PayPeriodTerm, period);
    else
        form->Params->AddTerm(PayPeriodTerm, "会计期间", period, period, false);
    form->Params->SetParamValue(PayPeriodTerm, period);
    // A window may have no condition line; the period is then kept among the conditions only.
    if (form->edtCondition)
        form->edtCondition->Text = "会计期间：" + period;
}

std::string PayCurrentYear()
{
    std::string y;
    GetCurrentYear(y);
    return Trim(y);
}

// The period and the operator are taken from the session at the time of the call, not from `date`,
// which only sets the voucher's date and number.
void PayVoucherHeader(karst::ledger::TTitleCount& title, const std::string& date, const std::string& summary,
                      int sourceBilId)
{
    std::string number, second;
    GetVoucherNumber(2, date, "", number, second);
    title.Date = date;
    title.No = StrToIntLoose(number);
    title.summary = summary;
    title.counttype = 1;
    title.sheet = 0;
    title.Type = "2";
    title.period = CurrentPeriod;
    title.InPutId = OperatorID;
    title.draft = 3;
    title.Biltype = 81;
    title.SourceBilId = sourceBilId;
}

// Date, period and summary are copied when the line is added, so later changes to the title do not
// reach it. Debit and credit are taken as given, without a check that the voucher balances.
void PayVoucherLine(const karst::ledger::TTitleCount& title, karst::ledger::TAccounCols& lines, const std::string& bid,
                    double debit, double lend, const std::string& eid)
{
    karst::ledger::TAccountDetail& l = lines.AddRow();
    l.Bid = bid;
    l.debit = debit;
    l.lend = lend;
    l.Biltype = 81;
    l.DATE = title.Date;
    l.period = title.period;
    l.memo = title.summary;
    l.Eid = eid;
}

// Appends to the columns already there and does not clear them. Any view other than 'D' gets the
// employee columns.
void PayLeadColumns(TVibGrid* grid, char view)
{
    TColumns& c = *grid->Columns;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    if (view == 'D') {
        c.AddColumn("personcode", "部门编号", colkind::Text, 0, 0, true);
        c.AddColumn("fullname", "部门名称", colkind::Text, 0, 0, true);
    } else {
        for (auto [f, cap] : {std::pair{"Dname", "部门"}, {"personcode", "职员编码"}, {"ename", "职员姓名"},
                              {"bankbill", "银行账号"}})
            c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    }
}

void PayItemColumns(TVibGrid* grid, TClientDataSet* items, std::vector<std::string>& ids)
{
    TColumns& c = *grid->Columns;
    for (items->First(); !items->Eof(); items->Next()) {
        const std::string id = Trim(PayFieldText(items, "id"));
        // `ids` is also the list of what was seen: an id already in it on entry gets no column,
        // and neither does a blank one.
        if (id.empty() || std::find(ids.begin(), ids.end(), id) != ids.end())
            continue;
        // The id serves as the column's name, so cells of this column are addressed by id, not by
        // the heading.
        c.AddColumn(id, PayFieldText(items, "name"), colkind::Amount, 0, 0, true);
        c.SetSum(id, true);
        ids.push_back(id);
    }
    // These names are the ones FillPayTotals writes to; renaming one means changing both places.
    for (auto [f, cap] : {std::pair{"YFtotal", "应发合计"}, {"YKtotal", "应扣合计"}, {"HStotal", "含税合计"},
                          {"SFtotal", "实发合计"}}) {
        c.AddColumn(f, cap, colkind::Amount, 0, 0, true);
        c.SetSum(f, true);
        // Converted to a string so that the text is compared and not the pointers.
        if (std::string(f) != "HStotal")
            grid->CostColumns.Add(f);
    }
}
