// The audit list (凭证审核) and the cashier list (出纳签字) over the voucher lines of one period: audit a
// voucher, cancel its audit, audit every listed voucher; with its period
// condition box and opener.
#pragma once

#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TKarstTButton;

namespace karst::ledger {

class TfrmChecke : public TfrmMDIParent {
public:
    explicit TfrmChecke(TComponent* AOwner);
    bool IncludeDone = false;
    std::string PeriodStart, PeriodEnd;
    bool ConditionOk = false;
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtAudit = nullptr;
    TKarstTButton* tbtCancel = nullptr;
    TKarstTButton* tbtBatch = nullptr;
    TKarstTButton* tbtClose = nullptr;
    void SetupColumns();
    void LoadVouchers();
    // Audits (or cancels the audit of) the voucher of a row; true on success.
    bool AuditRow(int row, bool audit);
    // The first line of the voucher of the current row, 0 when none.
    int FirstLineOf(int row) const;
    void AuditCurrent(bool audit);
    void AuditAll();
};

// The cashier's list (出纳签字) of the vouchers that move cash or bank.
class TfrmChasher : public TfrmMDIParent {
public:
    explicit TfrmChasher(TComponent* AOwner);
    bool IncludeDone = false;
    std::string PeriodStart, PeriodEnd;
    bool ConditionOk = false;
    TVibGrid* GrdMain = nullptr;
    void SetupColumns();
    void LoadVouchers();
    // Signs (or cancels the signature of) the voucher of a row.
    bool SignRow(int row, bool sign);
    void SignAll();
};

// The period condition: kind '0' audit, '1' cashier; true with OK.
bool ShowCheckQuery(char kind, bool& include, std::string& startDate, std::string& endDate);

void RegisterLedgerCheckeOpeners();

} // namespace karst::ledger
