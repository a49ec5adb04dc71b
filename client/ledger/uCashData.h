// 现金流量数据准备: the cash and bank lines of the stored vouchers of a range
// of periods, the allocation of the current voucher, and its lock while one
// operator allocates it.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

class TVibGrid;

namespace karst::ledger {

struct TCashLockButtons {
    bool showsLocked = false;
    bool lockEnabled = true;
    bool allotEnabled = true;
};
// The buttons for a row's lock: unlocked; locked by another operator
// (nothing enabled); locked by this operator (only unlocking).
TCashLockButtons CashLockButtons(const std::string& flowLock, const std::string& holder, const std::string& operatorId);

class TfrmCashData : public TfrmMDIParent {
public:
    explicit TfrmCashData(TComponent* AOwner);
    ~TfrmCashData() override;
    TVibGrid* Grid = nullptr;
    TVibGrid* AllotGrid = nullptr;
    TKarstTButton* btnShowBill = nullptr;
    TKarstTButton* btnAllot = nullptr;
    TKarstTButton* btnLock = nullptr;
    TKarstTButton* btnClose = nullptr;
    // The legend of the row colours: unfinished and finished vouchers.
    TPanel* pnlUndone = nullptr;
    TPanel* pnlDone = nullptr;
    int PeriodBegin = 1, PeriodEnd = 1;
    bool IncludeDone = false;
    int CurrentRow = 1;
    TCashLockButtons Buttons;

    void RefreshData();
    void SelectRow(int row);
    std::string RowBilId(int row) const;
    // Locks an unlocked voucher or unlocks this operator's; the message
    // shown when another operator took it first (empty when done).
    std::string ToggleLock();
    void QueryClick();
    void AllotCurrent();
    // 调阅凭证: the current row's voucher in the voucher window; false (and
    // nothing opened) when the row has no voucher.
    bool OpenVoucher();
};

// The condition box: year, the range of months (a start after the end
// moves the end along and the other way round) and whether finished
// vouchers are included.
class TfrmCashQuery : public TfrmDialogParent {
public:
    TfrmCashQuery(TComponent* AOwner, int from, int to, bool includeDone);
    TComboBox* cbFrom = nullptr;
    TComboBox* cbTo = nullptr;
    TSCheckBox* cbDone = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    void FromChanged();
    void ToChanged();
};
bool ShowCashQuery(int& from, int& to, bool& includeDone);

TfrmCashData* OpenCashData();
// The window on periods `from` to `to` without the condition box; `done`
// includes the vouchers whose allocation is finished.
TfrmCashData* ShowCashData(int from, int to, bool done);
void RefreshCashDataWindows();

} // namespace karst::ledger
