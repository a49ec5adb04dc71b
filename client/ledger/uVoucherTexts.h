// The voucher's save texts and the voucher state operations, free of any
// window so that the payroll can build its pay vouchers with them too.
//
// TTitleCount renders the header INSERT into d_CW_Bilndx and runs the state
// procedures (audit, cashier signature, error mark, their cancelling, red
// reversal) for the voucher whose id it holds; TAccounCols owns the lines and
// renders one INSERT into the staging table d_cw_BakDly per line, with
// "#Bilid#" where the server puts the new header id.
#pragma once

#include "uBillInterfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace karst::ledger {

// The value functions of the save texts: a leading comma and the value.
// Text values are quoted with every inner quote doubled, so a summary such
// as "O'Brien" is stored as typed and never ends the literal early.
std::string SqlValueStr(const std::string& text);
std::string SqlValueInt(long long value);
std::string SqlValueFloat(double value);

class TTitleCount : public ::TTitleCount {
public:
    TTitleCount() { Clear(); }

    int BilId = 0;
    std::string Date;
    int Biltype = 0;
    std::string Type;
    std::string summary;
    int counttype = -1;
    int No = 0;
    int period = 0;
    int SourceBilId = 0;
    std::string InPutId;
    int sheet = 0;
    std::string AuditorId;
    std::string CashierId;
    std::string ErrorMarkerId;
    double Amount = 0;
    int RedBilId = 0;
    std::string Red;
    std::string RedOld;
    int draft = 0;

    // Everything back to a fresh header except SourceBilId, which every
    // caller that saves sets itself.
    void Clear();
    void GetStrTitle(std::string& out) const override;

    // "D_CW_Check;1" in modes 1, 2, 7, 8, 11 and 12; a failure shows the
    // server's message (after the prefix for the audit) and returns false.
    bool CashierSign();
    bool CancelCashierSign();
    bool MarkError();
    bool CancelMarkError();
    bool Audit(const std::string& prefix);
    bool CancelAudit(const std::string& prefix);
    // "D_CW_CreateAccountAginRed;1": the reversing voucher of BilId dated Date.
    bool RedReverse();

private:
    bool check(int mode, const std::string& operatorId, const std::string& prefix);
};

struct TAccountDetail {
    int Biltype = 0;
    std::string DATE;
    int period = 0;
    std::string Bid;
    std::string Uid;
    std::string Eid;
    std::string Did;
    double debit = 0;
    double lend = 0;
    std::string memo;
    double Amount = 0;
    double DebitNum = 0;
    double LendNum = 0;
    int Kindtype = 0;
    std::string readonly;
};

class TAccounCols : public ::TAccounCols {
public:
    TAccounCols() = default;
    ~TAccounCols() override { Clear(); }
    TAccounCols(const TAccounCols&) = delete;
    TAccounCols& operator=(const TAccounCols&) = delete;

    // A zero-filled line appended for the caller to fill.
    TAccountDetail& AddRow();
    void Clear() { rows_.clear(); }
    int Count() const { return static_cast<int>(rows_.size()); }
    TAccountDetail& GetRow(int index);                 // std::out_of_range outside
    void GetStrDetail(std::string& out) const override;

private:
    std::vector<std::unique_ptr<TAccountDetail>> rows_;
};

// The text the voucher window shows for a result code of saving a new
// voucher; codes it does not know read "数据操作失败!(错误编码：n)".
std::string SaveCountMessage(int code);

} // namespace karst::ledger
