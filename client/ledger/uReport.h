// The financial statements window (资产负债表 'B', 利润表 'G', 现金流量表 'C'):
// the statement computed from the formulas of its lines, the formula grid
// (row 1 the captions, lines from row 2), checking, saving, locking and
// restoring the formulas, archiving a computed statement and opening an
// archive, and the formula check's lists.
#pragma once
#include "uMDIParent.h"
#include "uReportSum.h"

#include <memory>
#include <map>
#include <string>
#include <vector>

class TStringKarstGrid;
class TVibGrid;
class TVibGridsM;
class TRadioButton;
class TPageControl;
class TTabSheet;
class TSpeedButton;
class TPanel;
class TLabel;
class TEdit;

namespace karst::ledger {

// The message of the period dialog for a month after the current period;
// empty when the choice is allowed (0 = the year).
std::string CheckReportMonth(int month, int currentPeriod);
// Formula set number of a kind: 1 'B', 2 'G', 3 'C'.
int ReportSetOfKind(char kind);

class TfrmReport : public TfrmMDIParent {
public:
    TfrmReport(TComponent* AOwner, char kind);
    ~TfrmReport() override;

    char Kind;
    TReportSum Sum;
    // Page 0 the statement, page 1 the formulas.
    TPageControl* TabSet1 = nullptr;
    TTabSheet* tsReport = nullptr;
    TTabSheet* tsFormula = nullptr;
    TLabel* lblUnit = nullptr;
    TLabel* lblDate = nullptr;
    // Cash-flow statement: what the statement leaves out because nobody
    // allocated it, and the way to the allocation.
    TLabel* lblUnallotted = nullptr;
    int UnallottedVouchers = 0;
    double UnallottedAmount = 0;
    void CheckUnallotted();
    TKarstTButton* btnAllot = nullptr;
    void btnAllotClick();
    TVibGridsM* StatementGrid = nullptr;
    TVibGridsM* FormulaGrid = nullptr;
    // The formula page's edit switch, the current cell's name and formula.
    TSpeedButton* btnEdit = nullptr;
    TPanel* pnlCell = nullptr;
    TEdit* edtFormat = nullptr;
    // The formula of the cell being edited, before the edit.
    std::string OldFormula;
    // The fixed cells shown highlighted for the current formula cell.
    int MarkedCol = -1, MarkedRow = -1;
    // The formula edit lost the focus to another window (a message box, a
    // dialog): it is still the window's own edit, and getting the focus back
    // is no entering.
    bool FormatFocusAway = false;
    TStringKarstGrid* TraceGrid = nullptr;
    TSClientDataSet* cdsBursary = nullptr;
    TSClientDataSet* cdsAllBrusary = nullptr;
    bool FormulasEditable = false;
    int LineCount = 0;

    int CurrentPage() const;
    void ShowPage(int page);
    // The caption of the statement page for a month 1..12, else the year's.
    static std::string PeriodCaption(int month);
    void TabSet1Change();
    // Whether typing changes formulas: the formulas are not locked and the
    // edit switch is down. Applies it to edtFormat and the formula grid.
    bool FormulaTyping() const;
    void ApplyEditSwitch();
    void btnEditClick();
    // A formula cell became current: its name and text shown, the fixed
    // cells of its row and column highlighted.
    void SelectFormulaCell(int col, int row);
    void FormulaBeforeEdit(int col, int row);
    // After a grid edit: a formula that fails the check is told and the
    // old text put back.
    void FormulaAfterEdit(int col, int row);
    // edtFormat entered or left: its text checked and, when valid, stored
    // in the current cell; false when the check refused it.
    bool CommitFormatEdit();
    bool IsAmountColumn(int col) const;
    // The amount columns of the kind, as grid columns (3 C, 4 D, 7 G, 8 H).
    std::vector<int> AmountColumns() const;
    void LoadAccounts();
    // The code of each account (or cash-flow item) by id, as the formulas
    // on the formula page name them.
    std::map<std::string, std::string> FormulaCodes;
    std::map<std::string, std::string> AccountCodes() const;
    // Accounts read again: a code changed elsewhere since the formulas were
    // loaded is followed in every formula, or computing and 保存公式 would
    // take the old code for the account now holding it, or for none.
    void FollowChangedCodes();
    // Lines of the formula set into both grids, converted to codes; the
    // messages of formulas that could not be converted.
    std::vector<std::string> LoadStatement();
    // The last formula-grid row holding any text, and at least the last
    // loaded line's: a formula typed below the lines makes new lines.
    int LastFormulaRow() const;
    // The statement grid takes the formula grid's lines (new ones with
    // their names); then every formula is computed.
    void Compute();
    // Every formula; false with the first message and its formula-grid cell.
    bool CheckAll(std::string& message, int& col, int& row) const;
    // Month 1..12, or 0 for the year.
    void SumFor(int month);
    // What the period dialog last gave (0 the year), proposed by the next
    // 计算: the year's balance sheet reads month 12, which is no choice of
    // a month while the books are in an earlier one.
    int ChosenMonth = 0;
    // The message shown ("保存成功！" when saved).
    std::string SaveFormulas();
    bool RestoreDefaults();
    // A typed formula for a cell of the formula grid: stored when editable
    // and it passes the check; otherwise the cell keeps its text and the
    // message is returned.
    std::string EditFormula(int col, int row, const std::string& text);
    void ReadLock();
    // Locks or unlocks; false when another operator locked it meanwhile.
    bool ToggleLock();
    // New archive id (> 0) with the computed lines, or 0.
    int Archive(const std::string& name, const std::string& memo);
    void OpenArchive(int id);
    TKarstTButton* btnOpen = nullptr;
    TKarstTButton* btnCheck = nullptr;
    TKarstTButton* btnGuide = nullptr;
    TKarstTButton* btnCheckFormal = nullptr;
    TKarstTButton* btnSave = nullptr;
    TKarstTButton* btnSum = nullptr;
    TKarstTButton* btnInner = nullptr;
    TKarstTButton* btnLock = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnClose = nullptr;
    void btnSumClick();
    void btnSaveClick();
    void btnInnerClick();
    void btnLockClick();
    void btnCheckClick();
    void btnOpenClick();
    void btnGuideClick();
    void btnCheckFormalClick();
    // Prints the current page (1 the statement, 2 the formulas).
    void btnPrintClick();
    // The formula check: the three lists of codes (with sub-accounts, not
    // found, referred to other than once).
    void FormalCheck(std::vector<std::string>& parents, std::vector<std::string>& missing,
                     std::vector<std::string>& uneven);
    // The same lists as rows of the trace grid.
    void FormalCheckRows(std::vector<int>& parents, std::vector<int>& missing, std::vector<int>& uneven);
};

// 公式检测结果: the three lists of the formula check, each row with its
// number, code, name, the counters of the kind's amount types and the
// cells that refer to it.
class TfrmFormalCheck : public TfrmMDIParent {
public:
    TfrmFormalCheck(TComponent* AOwner, char kind, const TStringKarstGrid& trace, const std::vector<int>& parents,
                    const std::vector<int>& missing, const std::vector<int>& uneven);
    TStringKarstGrid* gdParents = nullptr;
    TStringKarstGrid* gdMissing = nullptr;
    TStringKarstGrid* gdUneven = nullptr;
    // Column of the cell names in each list.
    static constexpr int CellsColumn = 7;
};

// 选择报表日期: "本年度" or a month; a month after the current period is
// refused. A negative start value disables the year. Result: 0 the year.
class TfrmSelecTime : public TfrmDialogParent {
public:
    TfrmSelecTime(TComponent* AOwner, int month);
    TRadioButton* rbYear = nullptr;
    TRadioButton* rbMonth = nullptr;
    TComboBox* cbMonth = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    int Result = 0;
    // The OK rule: false (with the message shown) for a month after the
    // current period.
    bool Accept();
};
bool SelectReportPeriod(int& month);

// 报表列表 (list mode: choose an archive) or 报表名称 (name mode: name and memo).
class TfrmReportForm : public TfrmDialogParent {
public:
    TfrmReportForm(TComponent* AOwner, char kind, bool nameMode, const std::string& name, const std::string& memo);
    bool NameMode;
    TVibGrid* Grid = nullptr;
    TEdit* edtName = nullptr;
    TEdit* edtMemo = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    int ChosenId = 0;
    bool Accept();
};
bool ChooseArchivedStatement(char kind, int& id, std::string& name, std::string& memo, bool nameMode);

TfrmReport* OpenReport(char kind);

} // namespace karst::ledger
