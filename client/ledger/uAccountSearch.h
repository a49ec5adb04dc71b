// 凭证查找: voucher lines by date, type, number range, state and records;
// opens the voucher of a line and red-reverses it.
#pragma once

#include "uMDIParent.h"
#include "uVoucherTexts.h"

#include <memory>
#include <string>

class TVibGrid;
class TKarstTButton;
class TParamsList;

namespace karst::ledger {

class TfrmAccountSearch : public TfrmMDIParent {
public:
    TfrmAccountSearch(TComponent* AOwner, char kind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtVoucher = nullptr;
    TKarstTButton* tbtRed = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;
    std::unique_ptr<TTitleCount> RedVoucher;

    // The window's conditions with their defaults (when it has none).
    void AddDefaultConditions();
    bool AskConditions();
    void SetupColumns();
    void LoadVouchers();
    // 红冲 of the current line's voucher; true when one was made (needs
    // right 3 of 凭证录入).
    bool RedReverseCurrent();
    void OpenVoucherOfRow();
};

// The condition codes of the search.
enum : int {
    kSearchBegin = 15, kSearchEnd = 16, kSearchType = 13, kSearchNoFrom = 45, kSearchNoTo = 46,
    kSearchAudit = 42, kSearchPosted = 43, kSearchRed = 44, kSearchAccount = 1, kSearchUnit = 4,
    kSearchEmployee = 8, kSearchDepartment = 10, kSearchMaker = 80, kSearchAuditor = 81, kSearchPoster = 82
};

TfrmAccountSearch* OpenAccountSearch(char kind);
// Every open 凭证查找 reads its vouchers again: a voucher was saved,
// reversed or deleted in another window.
void RefreshVoucherSearchWindows();
void RegisterAccountSearchOpener();

} // namespace karst::ledger
