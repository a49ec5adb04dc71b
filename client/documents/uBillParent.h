// The one window on which every bill-entry window is built. Its header
// fields and line columns are laid out per bill type from d_Biltype and
// d_BilColumn; the derived windows change its behaviour through fifteen
// virtual operations. It checks, gathers and saves a bill (draft, post or
// order), loads stored bills, numbers and navigates them, and takes goods
// into lines.
#pragma once

#include "uBillData.h"
#include "uMDIParent.h"

#include "KarstLabelCtrls.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "KarstVibGridsM.h"
#include "uBillInterfaces.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum TTootBarKind : int {
    KFirst = 0, KNext, KPrev, KLast, KAccountDetail, KProcess, KOver, KRed,
    KCheck, KPrint, KCount, KSaveAs, KSave, KCancel, KNew, KSelAssemble
};

// A set of tool-bar kinds in 16 bits (bit n = kind n).
class TTootBarKinds {
public:
    constexpr TTootBarKinds() = default;
    constexpr explicit TTootBarKinds(std::uint16_t bits) : bits_(bits) {}
    constexpr TTootBarKinds(std::initializer_list<TTootBarKind> kinds)
    {
        for (auto k : kinds)
            bits_ = static_cast<std::uint16_t>(bits_ | (1u << k));
    }
    constexpr bool Contains(TTootBarKind k) const { return (bits_ >> k) & 1u; }
    constexpr std::uint16_t Bits() const { return bits_; }
    TTootBarKinds& operator<<(TTootBarKind k)
    {
        bits_ = static_cast<std::uint16_t>(bits_ | (1u << k));
        return *this;
    }
    TTootBarKinds& operator>>(TTootBarKind k)
    {
        bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << k));
        return *this;
    }
    constexpr bool operator==(const TTootBarKinds&) const = default;

private:
    std::uint16_t bits_ = 0;
};

enum TDispState { dNo, dRed, dOver };

class TParamsList;

// What the source-bill picker ("SelectSourceBill") receives: the data sets it
// fills with the chosen bill's header and lines, the conditions and the
// mode ('S' take the lines of a source bill, 'L' find a bill).
struct TSourceBillRequest {
    TSClientDataSet* Header = nullptr;
    TSClientDataSet* Lines = nullptr;
    TParamsList* Conditions = nullptr;
    char Mode = 'S';
};

class TfrmBillParent : public TfrmMDIParent {
public:
    TfrmBillParent(TComponent* AOwner, int ABilType, int ABilId);
    ~TfrmBillParent() override;

    // ---- components --------------------------------------------------------------
    TKarstTButton *tbtnNew = nullptr, *tbtnCancel = nullptr, *tbtnSave = nullptr, *tbtnSaveAs = nullptr,
                  *tbtSelAssemble = nullptr, *tbtnCount = nullptr, *tbtnPrint = nullptr, *tbtnRed = nullptr,
                  *tbtnOver = nullptr, *tbtnProcess = nullptr, *tbtnAccountDetail = nullptr, *tbtnFirst = nullptr,
                  *tbtnPrev = nullptr, *tbtnNext = nullptr, *tbtnLast = nullptr, *tbtnClose = nullptr;
    TKarstTButton *tbtnLine1 = nullptr, *tbtnLine2 = nullptr, *tbtnLine3 = nullptr, *tbtnLine4 = nullptr;
    TKarstkPanel* PnlMark = nullptr;
    TLabel* lblMark = nullptr;
    TKarstkPanel* pnlBillTitle = nullptr;
    TSLabelBtnEdit* edtTitl[9] = {};
    TKarstkPanel* PnlDateBillNo = nullptr;
    TSLabelDate* dtpBillDate = nullptr;
    TSLabelBtnEdit* edtNumber = nullptr;
    TVibGridsM* GrdMain = nullptr;
    TKarstkPanel* PnlTotal = nullptr;
    TLabel *lblYF = nullptr, *lblNum = nullptr, *lblAmountZQ = nullptr, *lblAmountZF = nullptr;
    TSLabelBtnEdit *edtAccount = nullptr, *edtAmount = nullptr, *edtYF = nullptr;
    TKarstkPanel* PnlCheck = nullptr;
    TSLabelLabel* InputIdLabel[5] = {};   // InputId, InputId1 .. InputId4
    TKarstkPanel* PnlBottom = nullptr;
    TSClientDataSet *cdsBilId = nullptr, *cdsPrice = nullptr, *cdsBillKind = nullptr;
    TPopupMenu* pMAction = nullptr;
    TMenuItem *MselectBil = nullptr, *NSelectBil = nullptr, *MLookBil = nullptr, *MPrintSet = nullptr, *MPrint = nullptr,
              *MPrintPreiew = nullptr;
    TPopupMenu* PopGrd = nullptr;
    TMenuItem *NGoods = nullptr, *NDel = nullptr;
    TPopupMenu* PopMain = nullptr;
    TMenuItem *MenuItem2 = nullptr, *NBase = nullptr, *NUint = nullptr, *NDepartment = nullptr,
              *NEmployee = nullptr, *NStock = nullptr, *NGtype = nullptr, *NextItem = nullptr, *MHelp = nullptr;

    // ---- properties ----------------------------------------------------------------
    int BilType = 0;
    int BilId = 0;
    int SourceBilid = 0;
    int SourceBilType = 0;
    int nDraft = 3;
    int nBillKind = 0;
    bool BhaveData = false;
    bool RedDisp = false;
    TTootBarKinds ToolBtn;
    TDispState DispState = dNo;

    void SetBilType(int value);
    void SetBilId(int value);
    std::string GetBillDate() const;
    void SetBillDate(const std::string& date);
    std::string GetBillNumber() const;
    void SetBillNumber(const std::string& number);
    std::string GetTitle() const;
    void SetTitle(const std::string& title);
    void SetnDraft(int value);
    void SetnBillKind(int value);
    void SetRedDisp(bool value);
    void SetToolBtn(TTootBarKinds value);
    void SetDispState(TDispState value);

    // ---- further state ---------------------------------------------------------------
    TBills BillTypeInfo;
    std::vector<TSLabelBtnEdit*> HeaderEdits;   // layout order; field names upper-case
    karst::documents::TTitleData Header;
    karst::documents::TBilColumns Lines;
    char WindowMode = 'A';
    bool Ready = false, Loading = false, Silent = false, GoodsJustPicked = false, FromSourceBill = false;
    bool PrintRequested = false, PreviewRequested = false, CanEditDraftPrices = false;
    std::string GatheringDateText;
    int ClosePostResult = 0;
    // The bill id of the last post (set by SaveCurrentBill from the server).
    int LastPostedBilId = 0;
    // False when the constructor refused the operator the stored bill; the
    // opener then frees the window.
    bool OpenedOk = true;

    // ---- the fifteen operations, in slot order ---------------------------------------
    virtual int SaveCurrentBill(char mode);
    virtual bool GatherTitle();
    virtual void GatherRows();
    virtual bool CheckPickedGoods(const std::string& goodsId, const std::string& stockId, const std::string& name,
                                  char caller);
    virtual void ClearForNewBill();
    virtual bool BillHasRows();
    virtual void SetBhaveData(bool value);
    virtual void SetBillEditable(bool editable);
    virtual void ReadBill();
    virtual bool ShowBillTitle();
    virtual void ShowBillRows();
    virtual void ShowBillTotals();
    // The bill's totals are costs the operator may not see.
    bool TotalsMasked() const;
    virtual void SetupForBillType();
    virtual void AfterPosting(int newBilId);
    virtual bool PostCurrentBill();

    // ---- header ----------------------------------------------------------------------
    TSLabelBtnEdit* HeaderEdit(const std::string& fieldName) const;
    std::string GetTitleValue(const std::string& fieldName, bool asText) const;
    void FocusTitleEdit(const std::string& fieldName);
    void BuildLayout();

    // ---- numbering and navigation ---------------------------------------------------------
    void MakeBillNumber();
    // Set while a stored bill replaces the one shown: the stored bill brings
    // its own number, so none is drawn (nor the counter moved past it).
    bool LoadingStoredBill = false;
    bool BillNumberTaken(int bilId, int billType, const std::string& number);
    bool NavigateBill(int direction);

    // ---- checks and saving -----------------------------------------------------------------
    bool CheckBill();
    bool CheckBillHeader();
    bool CheckHeaderTexts();
    bool CheckBillRows();
    bool CheckCostChange(int row);
    bool CheckSaleCost(int row);
    bool CheckSalePrice(int row);
    bool CheckPurchasePrice(int row);
    double GetCostPrice(const std::string& goodsId, const std::string& stockId, int costMode, double qty);
    std::string MakeSummary();
    bool ConfirmUnsavedBill();
    // False when the server refused the record (the operator has been told).
    bool SaveGathering(const std::string& partnerId, const std::string& memo, int bilId, int gatheringBilId,
                       int billType, double amount);
    // The record type (1 payable, 2 receivable) and the sign of a settlement.
    static void GatheringRule(int windowBilType, int billType, int gatheringBilId, double& amount, int& type);
    void InputIdClick(int level);
    // The message of a save result (empty for 0 and 1..1000).
    static std::string ResultMessage(int result, int billType, const std::string& prefix);

    // ---- line entry --------------------------------------------------------------------------
    void PickGoods(char caller);
    // Places chosen goods records from the current row on.
    void PlaceGoods(const TCArray& chosen);
    void GetPartnerPrice(const std::string& stockId, const std::string& goodsId, const std::string& partnerId,
                         std::string& discount, std::string& price);
    void SetPriceColumnsEditable(bool editable);
    void RefreshCostPrices();
    void SelectSource(char mode);
    void CopySourceHeader(TSClientDataSet* src);
    void FillHiddenPriceColumns();
    // The last data row (the one before the totals row).
    int LastDataRow() const;
    bool RowHasKey(int row) const;
    virtual void GridKeyEnter();
    virtual void GridDblClick();
    // Gives the focus back to the grid after a cell's picker or message.
    void KeepGridFocus();
    void GridBeforeEdit(int col, int row);
    virtual void GridAfterEdit(int col, int row);
    // Works a line out from a cell the window itself has just set (goods
    // placed, a price chosen, a cost taken): that is a new figure whatever
    // the text of a cell being edited began with.
    void RecalcLineFrom(int col, int row);
    // Before a save: works the line out from the current cell when its
    // editing has not ended yet and its text changed (an ended edit has
    // been worked out already).
    void RecalcPendingEdit();
    void HeaderEditChange(TSLabelBtnEdit* edit);
    virtual void DeleteCurrentLine();
    // Lines have come into the grid from a picker (goods picked, or the
    // lines of a source bill taken by 选单), their totals shown.
    virtual void LinesTaken() {}
    // 商品 of the grid menu: the record of the goods of the grid's current
    // line, for viewing; a line without goods opens nothing.
    void OpenLineGoods(TVibGridsM* grid);

    // ---- actions ---------------------------------------------------------------------------------
    virtual void tbtnNewClick();
    void tbtnSaveAsClick();
    void tbtnRedClick();
    // Reads the stored bill shown again, as it now stands.
    void ShowStoredBillAgain();
    void tbtnCountClick();
    void tbtnProcessClick();
    void tbtnAccountDetailClick();
    void tbtnPrintClick();
    void OpenHeaderRecord(int tag);

    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // The base showing, then a new bill's first header edit takes the
    // keyboard (a focus set while the window is still hidden does not hold).
    void FormShow(TObject* Sender) override;
    // Enter or Tab in the last header edit goes on to the lines, as the
    // operator fills the header first and the goods next.
    bool focusNextPrevChild(bool next) override;

    // The value shown in lblAmountZF (折后金额合计).
    double AmountZF = 0;

protected:
    std::vector<std::unique_ptr<TSClientDataSet>> owned_;
    std::string pickStock_;
    // Runs the construction steps after the derived window has set its tool set.
    void Construct(int ABilId);
    // The window's data set of the loaded bill.
    TSClientDataSet* Loaded() const { return cdsGetRecordSet; }
    // The text each cell being edited began with, by (column, row): the
    // grid reports the end of one cell's editing after the start of the
    // next, so the starts are kept per cell until their ends.
    std::map<std::pair<int, int>, std::string> editStarts_;
    int ABilType_ = 0;
    // The day the shown number was made for.
    double numberedDay_ = -1;
    // A stored bill given a new number in the window: its save counts the
    // number, which the saves of stored bills do not otherwise.
    bool renumbered_ = false;
    // Whether a stored bill's number made on `fromDay` would be another on
    // `toDay`: the day or month of its counter, or the date in the number.
    bool NumberFollowsDay(double fromDay, double toDay) const;

private:
    bool focusLinesAfterHeader();
    void buildComponents();
    void addHeaderEdit(const std::string& field, const std::string& caption, bool required);
    TKarstTButton* toolButton(const char* name, const char* caption, int tag, TBtnType type = tbtNone);
};

// The window other than `except` that shows the stored bill of the type, or
// null: a stored bill has one window.
TfrmBillParent* WindowShowingBill(int bilId, int billType, const TForm* except = nullptr);

// A stored bill reversed from a list: the window that shows it, if one
// does, shows it again with its "已红冲" mark.
void ShowReversedBill(int bilId, int billType);

// The window of a bill type opened by the dispatcher, or none when it was
// refused. A stored bill has one window: one already open on it comes to
// the front instead of a second.
template <class T>
T* OpenBillWindow(int billType, int bilId)
{
    if (bilId > 0)
        for (int i = 0; i < Screen->FormCount(); ++i) {
            auto* open = dynamic_cast<T*>(Screen->Forms(i));
            if (open && open->BilId == bilId && open->Visible) {
                open->BringToFront();
                return open;
            }
        }
    auto* f = new T(Application, billType, bilId);
    if (!f->OpenedOk) {
        delete f;
        return nullptr;
    }
    f->Show();
    return f;
}
