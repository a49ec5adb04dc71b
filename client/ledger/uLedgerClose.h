// The dialogs that post vouchers and close the books: the posting wizard
// (记账, 撤销记账, 撤销审核), the profit-and-loss carry-forward (结转损益) and
// the month close and its undo (期末结账, 撤销结账), with their openers.
#pragma once

#include "uDialogParent.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TCheckBox;
class TEdit;
class TComboBox;
class TButton;
class TLabel;
class TPanel;
class TDateTimePicker;
class TVibGrid;
class TClientDataSet;

namespace karst::ledger {

class TfrmJZSY : public TfrmDialogParent {
public:
    explicit TfrmJZSY(TComponent* AOwner);
    TCheckBox* SCheckBox1;
    TButton* btnOK;
    TButton* BtnCancel;
    // The voucher made by the last successful run.
    long long NewBilID = 0;
    // Runs the carry-forward; true when it was made (the dialog then
    // closes and its opener shows the voucher).
    bool Run();
};

class TfrmSetMonthOver : public TfrmDialogParent {
public:
    TfrmSetMonthOver(TComponent* AOwner, char kind);
    std::string Mode; // "C" close, "U" undo
    int ShownPeriod = 0; // the period the dialog shows and acts on
    TLabel* Label2;
    TButton* btnOK;
    TButton* BtnCancel;
    bool Run();
};

class TfrmAccounter : public TfrmDialogParent {
public:
    TfrmAccounter(TComponent* AOwner, char kind);
    int Page = 1;
    bool ListLoaded = false;
    std::vector<std::pair<std::string, std::string>> VoucherTypes; // text, id
    // One panel per page; only the current page's panel is shown.
    TPanel* Panel1;
    TPanel* Panel2;
    TPanel* Panel3;
    TPanel* Panel4;
    // Page 1: what the operation does.
    TLabel* RecordLabel1;
    TLabel* RecordLabel2;
    TLabel* RecordLabel3;
    TLabel* RecordLabel4;
    TLabel* RecordLabel5;
    // Page 2: the period's vouchers.
    TVibGrid* GrdMain;
    // Page 3: the selection.
    TDateTimePicker* StartDate_Edit;
    TDateTimePicker* EndDate_Edit;
    TEdit* StartNumber_Edit;
    TEdit* EndNumber_Edit;
    TComboBox* cbCountType;
    TLabel* Info_Label1;
    TLabel* Info_Label2;
    // Page 4: the result.
    TLabel* Return_Label1;
    TLabel* Return_Label2;
    TButton* Load_Button;
    TButton* Up_Button;
    TButton* Next_Button;
    TButton* Cancel_Button;
    // Vouchers listed on page 2 (rows with a voucher id).
    int ListedVouchers() const;
    void PrepareForKind();
    void LoadVoucherTypes();
    void NextPage();
    void PreviousPage();
    // Opens the voucher of page 2's current row as a dialog.
    void OpenCurrentVoucher();
    // Runs the operation over the page-3 selection; true on success.
    bool RunOperation();

private:
    void ShowPage(int page);
    void FillVoucherList(TClientDataSet& ds);
};

class TfrmYearClose : public TfrmDialogParent {
public:
    explicit TfrmYearClose(TComponent* AOwner);
    TCheckBox* GCheckBox1;
    TButton* GBitbtn1;
    TButton* GBitbtn2;
    // Backs up the open account set under the name; the server's answer.
    // Replaceable (the server call by default).
    std::function<int(const std::string& ztName, const std::string& backupName)> BackUp;
    bool Run();
};

// "JC_" + database + login date + "@hh-mm-ss" of `now` ("yyyy-mm-dd hh:mm:ss").
std::string YearCloseBackupName(const std::string& dbName, const std::string& loginDate, const std::string& now);

// The message of a year close result.
std::string YearCloseMessage(int result);

// The opener registration of these dialogs (called by RegisterLedgerOpeners).
void RegisterLedgerCloseOpeners();

} // namespace karst::ledger
