// The voucher entry window (凭证录入): a form shaped like a printed voucher
// where the operator picks the voucher type, gets a number, enters the date,
// attachments, department, trading unit, employee, summary and the lines in
// the voucher grid, and posts the voucher through the server's SaveCount.
// The same window shows a stored voucher, changes it when allowed, and
// carries the state actions (audit, cashier signature, error mark, red
// reversal, delete), navigation through the period's vouchers, the bills
// behind a voucher, the latest balance and printing.
//
// TfrmCountDialog is the same window as a normal (non-MDI) dialog.
#pragma once

#include "uBaseClass.h"
#include "uJovAccountGrid.h"
#include "uVoucherTexts.h"
#include "KarstVibGrid.h"

#include <string>
#include <vector>

class TKarstToolBar;
class TKarstTButton;

namespace karst::ledger {

// The items the state display switches, one bit each.
enum TVoucherBit : int {
    vbFirst = 1, vbNext = 2, vbPrev = 4, vbLast = 8, vbBalance = 32, vbRed = 64, vbAudit = 128, vbSign = 256,
    vbPrint = 512, vbBill = 1024, vbSave = 2048, vbNew = 4096, vbInsert = 8192, vbDelete = 16384, vbQuery = 32768,
    vbMark = 65536
};

// The bits of the state display for a voucher's state.
struct TVoucherState {
    bool stored = false, marked = false, audited = false, signed_ = false, posted = false, fromBill = false,
         cashBank = false;
    // A reversed voucher or its red reversal: the pair cancels line by
    // line, so neither may change (the server refuses it).
    bool reversed = false;
};
// The enabled bits and the read-only flag the state display derives.
int VoucherStateBits(const TVoucherState& s, bool* readOnly);

// A picker field: the shown name with the record id kept beside it.
struct TPickField {
    TLabel* Label = nullptr;
    TJovBtnEdit* Edit = nullptr;
    std::string Id;
    // The id as the stored voucher was loaded with (that of its first line).
    std::string LoadedId;
    int PickKind = 0;
};

class TfrmBilCount : public TfrmBaseClass {
public:
    TfrmBilCount(TComponent* AOwner, bool dialog);
    ~TfrmBilCount() override;

    // Controls.
    TLabel* lblTitle;
    TLabel* lblType;
    TComboBox* cbType;
    TLabel* lblZi;
    TEdit* edtNo;
    TSpeedButton* btnNo;
    TLabel* lblDate;
    TEdit* edtDate;
    TLabel* lblSheet;
    TEdit* edtSheet;
    TPickField Dept, Unit, Emp;
    TLabel* lblSummary;
    TEdit* edtSummary;
    TJovAccountGrid* Grid;
    TLabel* lblRowCount;
    TLabel* lblCurrentRow;
    TPanel* Stamp;
    TLabel* lblStamp;
    TLabel* lblChief;
    TLabel* lblPoster;
    TLabel* lblAuditor;
    TLabel* lblCashier;
    TLabel* lblMaker;
    TKarstToolBar* ToolBar;
    TKarstTButton *tbtPrint, *tbtBill, *tbtSign, *tbtAudit, *tbtMark, *tbtNew, *tbtSave, *tbtQuery, *tbtInsert,
        *tbtDelete, *tbtBalance, *tbtFlow, *tbtFirst, *tbtPrev, *tbtNext, *tbtLast, *tbtRed, *tbtHelp, *tbtExit;
    TMainMenu* MainMenu;
    TMenuItem *miSave, *miNew, *miDeleteVoucher, *miRed, *miInsert, *miDeleteLine, *miSwap, *miBalance, *miPrint,
        *miPreview, *miLocate;
    TPopupMenu* LineMenu;

    // State.
    int VoucherId = 0;
    int RequestedSourceId = 0;
    int SourceBilId = 0;
    std::string Origin = "1";
    int BillType = 81;
    std::string TypeId;
    std::string MakerId, MakerName, AuditorId, AuditorName, PosterId, PosterName, CashierId, CashierName, MarkerId,
        MarkerName;
    bool CashBank = false;
    bool Reversed = false;
    bool IsReadOnly = false;
    enum TStampKind { skNone, skRed, skMark } StampKind = skNone;
    // The voucher types of the group: FullName shown, Id kept.
    std::vector<std::pair<std::string, std::string>> Types;
    std::vector<int> NavList;
    int NavIndex = -1;
    // The window's content as loaded from a stored voucher (empty for a
    // new one): closing asks to save only when it differs.
    std::string LoadedState;
    std::string ContentState() const;
    int StateBits = 0;

    TTitleCount Title;
    TAccounCols Lines;

    // Opening.
    void OpenVoucher(int voucherId, int sourceBilId, bool withRights);
    void LoadTypes();
    void SelectTypeIndex(int index);
    void SelectTypeById(const std::string& id);
    void ClearWindow();
    void StartNewVoucher();
    std::string GetNumber(int mode, std::string* date2 = nullptr, const std::string& dateArg = "",
                          const std::string& numberIn = "");
    bool LoadVoucher();
    void SetReadOnlyState(bool ro);

    // Saving.
    bool SaveVoucher();
    bool CheckHeader();
    bool CollectLines();
    bool CheckCountTypeRule();

    // Line entry.
    void LineEntry(char key);
    // The mouse moved over the window at height y: over the header it hides
    // the type list.
    void HeaderMouseMove(int y);
    void NextCell();
    void UpdateRowLabels();

    // Actions.
    void RefreshState();
    void ApplyBits(int bits);
    void AuditClick();
    void SignClick();
    void MarkClick();
    void RedClick();
    void DeleteVoucherClick();
    void NewClick();
    bool AskSaveChanges();
    void LoadVoucherList(const std::string& typeId, int number);
    void Navigate(int where);   // 0 first, 1 previous, 2 next, 3 last
    void LocateClick();
    void BillClick();
    void InsertLineClick();
    void DeleteLineClick();
    void FlowClick();
    void BalanceInfoClick();
    // The detail ledger of the current line's account in the current period.
    void DetailLedgerClick();
    void PrintClick(int mode);
    // The print rows (row number, summary, account, debit, credit) by sign.
    std::vector<std::vector<std::string>> FillPrintData() const;
    // The rows and the four hidden conditions (number, attachments,
    // summary, date) of the last print, taken before any save.
    std::vector<std::vector<std::string>> PrintRows;
    // The hidden list grid the print run reads: PrintRows under the columns
    // 行号, 摘要, 会计科目, 借方金额, 贷方金额.
    TVibGrid* GrdPrint = nullptr;
    void LoadPrintGrid();
    void SetPrintConditions();
    void ShowStamp(TStampKind kind);
    std::string TwoDigitPeriod(int period) const;

    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;

private:
    void build();
    TKarstTButton* toolButton(const char* name, const char* caption);
    TMenuItem* menuItem(TMenuItem* parent, const char* caption, std::function<void()> action);
    void info(const std::string& text);
    int currentPeriod() const;
    bool dialog_;
};

class TfrmCountDialog : public TfrmBilCount {
public:
    explicit TfrmCountDialog(TComponent* AOwner) : TfrmBilCount(AOwner, true) {}
};

// The openers: (voucher id, source bill id).
TfrmBilCount* OpenBilCount(int voucherId, int sourceBilId);
TfrmBilCount* OpenCountDialog(int voucherId, int sourceBilId);


} // namespace karst::ledger
