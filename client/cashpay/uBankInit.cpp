/*
 * Keeps the opening balances of one bank account, in the company's journal and in the bank's
 * statement, and adjusts each by the items that the other side has booked and this one has not.
 * Choosing an account runs LoadAccount, which reads the openings from d_cn_CashInit and the sums
 * of the items from d_cn_BankAccount. The figures live only in the text of the fields, from which
 * ComputeAdjusted and Save read them back. Saving is possible until the books are started.
 */
#include "uBankInit.h"

#include "CashierForms.h"
#include "KarstOther.h"
#include "uCashBankDaily.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace cashier;

namespace {
// Makes an SQL text literal by doubling each quote: A'1 becomes 'A''1'. Without that a quote in
// the value would end the literal early.
std::string biQuoted(const std::string& s)
{
    std::string out = "'";
    for (char ch : s) {
        out += ch;
        if (ch == '\'')
            out += '\'';
    }
    return out + "'";
}

// Writes two decimals and no thousands separators, 1234.5 as 1234.50, so the number can stand in a
// list of SQL values.
std::string biNumber(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", x);
    return buf;
}
} // namespace

TfrmBankInit::TfrmBankInit(TComponent* AOwner) : TfrmMDIParent("银行存款期初录入", AOwner)
{
    Name = "frmBankInit";
    SetClientSize(523, 347);
    btnCompany = ToolButton(this, "btnCompany", "企业未达账");
    btnBank = ToolButton(this, "btnBank", "银行未达账");
    btnHelp = ToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnSave = ToolButton(this, "btnSave", "保存", tbtSave);
    btnClose = ToolButton(this, "btnClose", "退出", tbtClose);
    // Without an account there is nothing to open or save; LoadAccount switches the buttons on.
    btnCompany->Enabled = btnBank->Enabled = btnSave->Enabled = false;
    edtAccount = AccountEdit(this, PanelMain, "edtAccount", "银行存款科目", stBank, 110, 10);
    edtAccount->OnChange = [this](TObject*) { LoadAccount(); };
    Label(this, PanelMain, "银行流水账", 20, 45);
    Label(this, PanelMain, "银行对账单", 270, 45);
    const char* left[] = {"期初余额", "加：银收企未收", "减：银付企未付", "调整和余额"};
    const char* right[] = {"期初余额", "加：企收银未收", "减：企付银未付", "调整和余额"};
    // The arrays hold addresses of the member pointers, so that one loop builds both columns.
    // Captions, names and pointers must keep the same order.
    TEdit** l[] = {&edtJournalOpen, &edtJournalPlus, &edtJournalMinus, &edtJournalAdjusted};
    TEdit** r[] = {&edtBankOpen, &edtBankPlus, &edtBankMinus, &edtBankAdjusted};
    const char* ln[] = {"edtJournalOpen", "edtJournalPlus", "edtJournalMinus", "edtJournalAdjusted"};
    const char* rn[] = {"edtBankOpen", "edtBankPlus", "edtBankMinus", "edtBankAdjusted"};
    for (int i = 0; i < 4; ++i) {
        Label(this, PanelMain, left[i], 20, 75 + 30 * i, 100);
        *l[i] = AmountEdit(this, PanelMain, ln[i], 125, 75 + 30 * i, 110);
        Label(this, PanelMain, right[i], 270, 75 + 30 * i, 100);
        *r[i] = AmountEdit(this, PanelMain, rn[i], 375, 75 + 30 * i, 110);
        // Only the opening balance in row 0 is typed; the rows below it are sums or results.
        if (i > 0) {
            (*l[i])->ReadOnly = true;
            (*r[i])->ReadOnly = true;
        }
    }
    edtJournalOpen->OnChange = [this](TObject*) { ComputeAdjusted(); };
    edtBankOpen->OnChange = [this](TObject*) { ComputeAdjusted(); };
    // Items that the company has not booked stand on the bank's statement, so 企业未达账 opens book
    // 'D'. 银行未达账 opens the journal 'B' for the reverse reason.
    btnCompany->OnClick = [this](TObject*) { OpenCashBankDailyFrom('D', edtAccount->Typeid, edtAccount->Text); };
    btnBank->OnClick = [this](TObject*) { OpenCashBankDailyFrom('B', edtAccount->Typeid, edtAccount->Text); };
    btnSave->OnClick = [this](TObject*) { Save(); };
    btnClose->OnClick = [this](TObject*) { Close(); };
}

void TfrmBankInit::LoadAccount(bool keepTypedOpenings)
{
    const std::string id = Trim(edtAccount->Typeid());
    if (id.empty())
        return;
    // Taken before the loop below blanks the fields.
    const std::string journalTyped = edtJournalOpen->Text(), bankTyped = edtBankOpen->Text();
    btnCompany->Enabled = btnBank->Enabled = true;
    btnSave->Enabled = !CashierStarted();
    for (TEdit* e : {edtJournalOpen, edtJournalPlus, edtJournalMinus, edtJournalAdjusted, edtBankOpen, edtBankPlus, edtBankMinus,
                     edtBankAdjusted})
        e->Text = "";
    TSClientDataSet ds;
    DmOpenSQL("select  Type,Bid,Debit,Lend  from  d_cn_CashInit  where Type<>0  and Bid=" + biQuoted(id), &ds);
    // Type 1 is the journal's opening and the other one the statement's, as Save writes them with
    // 1 and 2.
    for (ds.First(); !ds.Eof(); ds.Next())
        (ds.FieldByName("Type")->AsInteger() == 1 ? edtJournalOpen : edtBankOpen)->Text = AmountText(ds.FieldByName("Debit")->AsFloat());
    // A refresh after a bank entry was saved must not lose openings that are typed but not stored
    // yet.
    if (keepTypedOpenings) {
        edtJournalOpen->Text = journalTyped;
        edtBankOpen->Text = bankTyped;
    }
    // A Kind without items gives no row, and its two fields stay blank.
    DmOpenSQL("select  Kind,sum(Isnull(Debit,0))  as Debit,sum(Isnull(lend,0)) as Lend from  d_cn_BankAccount where Period = 0 and Bid=" +
                  biQuoted(id) + " Group by Kind",
              &ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const double d = ds.FieldByName("Debit")->AsFloat(), l = ds.FieldByName("Lend")->AsFloat();
        // Statement items adjust the journal: the bank's credit is money received, so it is added,
        // and its debit is taken off. An opening of 1000 with a credit of 200 and a debit of 50
        // gives 1150. Journal items adjust the statement the other way round, debit added and
        // credit taken off.
        if (ds.FieldByName("Kind")->AsInteger() != 0) {
            edtJournalPlus->Text = AmountText(l);
            edtJournalMinus->Text = AmountText(d);
        } else {
            edtBankPlus->Text = AmountText(d);
            edtBankMinus->Text = AmountText(l);
        }
    }
    // Needed although a change of an opening computes too: the plus and minus fields have no such
    // handler and are filled last.
    ComputeAdjusted();
}

void TfrmBankInit::ComputeAdjusted()
{
    edtJournalAdjusted->Text =
        AmountText(StrToAmount(edtJournalOpen->Text()) + StrToAmount(edtJournalPlus->Text()) - StrToAmount(edtJournalMinus->Text()));
    edtBankAdjusted->Text = AmountText(StrToAmount(edtBankOpen->Text()) + StrToAmount(edtBankPlus->Text()) - StrToAmount(edtBankMinus->Text()));
}

// Replaces both opening rows of the account, so a first save and a later one take the same path.
// The balance goes into Debit, and Lend is written as 0.
void TfrmBankInit::Save()
{
    ComputeAdjusted();
    const std::string id = Trim(edtAccount->Typeid());
    if (id.empty()) {
        Info("请选择银行帐号！");
        return;
    }
    // Another workstation may have started the books since the account was
    // chosen: the openings the start was checked on stay as they are.
    if (CashierStarted()) {
        btnSave->Enabled = false;
        Info("出纳账已启用，期初数据不能再修改！");
        return;
    }
    // One text of three statements, which the server runs as one write.
    DmExecuteSQL("Delete  from  d_cn_CashInit where type<>0  and  Bid=" + biQuoted(id) +
                 " Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(1," + biQuoted(id) + "," +
                 biNumber(StrToAmount(edtJournalOpen->Text())) + "," + biNumber(0) + ")" +
                 " Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(2," + biQuoted(id) + "," +
                 biNumber(StrToAmount(edtBankOpen->Text())) + "," + biNumber(0) + ")");
    Info("保存成功!");
}

TfrmBankInit* OpenBankInit()
{
    auto* f = new TfrmBankInit(Application);
    f->Show();
    return f;
}
