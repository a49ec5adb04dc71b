/*
 * Drives one accounting voucher at a time through entry, checking, saving, audit, signing and
 * printing. OpenVoucher, Navigate and LocateClick empty the window with ClearWindow, set VoucherId
 * and let LoadVoucher fill the header boxes and Grid from the database. The maker, auditor,
 * cashier, poster and marker Ids read there are the shared state from which RefreshState derives
 * the enabled buttons and the read-only flag. SaveVoucher runs CheckHeader before CollectLines,
 * because the lines copy date and period from the Title it fills, and then hands both texts to
 * DmSaveCount. New, navigation, locate and close ask AskSaveChanges first.
 */
#include "uBilCount.h"
#include "uAccountSearch.h"
#include "uCashData.h"

#include "KarstCommon.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSelectBaseDlg.h"
#include "uLedgerDialogs.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include "platform/data/ClientDataSet.h"
#include "ParamsList.h"

#include <QApplication>
#include <QCursor>

#include <cmath>

namespace karst::ledger {
namespace {

// The ten-character beginnings by which an account id counts as cash or bank. LoadVoucher tests
// them as a prefix, while CheckCountTypeRule compares them with substr(0, 10), so a prefix of
// another length would never match there.
constexpr const char* kCashPrefix = "0000100003";
constexpr const char* kBankPrefix = "0000100004";
// Grid store columns that keep, for a line loaded from the stored voucher,
// the department, partner and employee it carries: the pickers show those of
// the first line only, and a voucher made from several bills names each
// bill's partner on its own line. kLineLoaded marks such a line.
constexpr int kLineLoaded = 16, kLineDid = 17, kLineUid = 18, kLineEid = 19;
// The quantities a stored line carries (an imported voucher brings them),
// with the account they were loaded with: the line keeps them while it
// keeps that account.
constexpr int kLineNumBid = 13, kLineDebitNum = 14, kLineLendNum = 15;

// Takes exactly "YYYY-MM-DD" and a day that exists in that month. A date left half typed in the
// mask fails the length or the digit test, and "2023-02-29" fails the last line because 2023 gives
// February 28 days.
bool voucherDateValid(const std::string& d)
{
    // The length is tested first, so the fixed positions read here and in the loop lie inside the
    // string.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-')
        return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (d[i] < '0' || d[i] > '9')
            return false;
    // std::stoi throws on text that does not begin with a number; the digit loop above rules that
    // out for all three parts.
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || day < 1)
        return false;
    // By the Gregorian rule 2024 and 2000 are leap years and 1900 is not, so February ends on the
    // 29th, the 29th and the 28th.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return day <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The cell editor of the lines left: its summary goes into the line; an
// account emptied there empties the line's account and amounts.
void lineEditorExit(TJovAccountGrid& g)
{
    const int r = g.Row();
    // A row outside the grid or a locked line takes nothing from the editor, so leaving a cell of
    // a read-only voucher changes no data.
    if (r < 1 || r > g.RowCount() || !g.RowEditable(r))
        return;
    if (g.Col() == 1) {
        g.SetCells_Abstract(r, g.EditText());
    } else if (g.Col() == 2 && Trim(g.EditText()).empty()) {
        g.SetCells_Subject(r, "");
        g.SetCells_SubjectCode(r, "");
        g.SetCells_Dept(r, "");
        // The row data holds the account id, and an empty one makes CollectLines and ContentState
        // pass over the line. The amounts go with it, since FillPrintData prints amounts whether
        // or not the row has an account.
        g.SetRowData(r, "");
        g.SetCells_Lend(r, 0);
        g.SetCells_Debit(r, 0);
    }
}

// The summary in the open cell editor taken into its line, the editor left
// open: the tool buttons, Ctrl+S and closing the window leave the keyboard
// where it is, and a summary still being typed belongs to the voucher.
void commitLineSummary(TJovAccountGrid& g)
{
    // Just the summary column is taken over here. Text typed in the account column means nothing
    // until LineEntry has picked a record, and running the exit there with an empty editor would
    // wipe the line.
    if (g.Editor()->Visible && g.Col() == 1)
        lineEditorExit(g);
}

// A column absent from the result set reads as empty text instead of failing, so callers treat
// empty as "not set": an empty auditor Id, for example, means the voucher is not audited.
std::string fieldText(TClientDataSet& ds, const char* name)
{
    TField* f = ds.FindField(name);
    return f ? f->AsString() : std::string();
}

} // namespace

// Turns the voucher's state into the mask of allowed actions. The tests run from weakest to
// strongest and each replaces the mask of the one before, so their order matters: a voucher that
// is stored and then posted starts with the stored mask and ends with 40527. The reversal test
// comes last and removes flags instead of replacing the mask.
int VoucherStateBits(const TVoucherState& s, bool* readOnly)
{
    int bits = 0;
    // The caller's flag is the starting value and survives where no branch decides, as with a
    // state that has nothing but marked set. A null pointer is allowed and counts as false.
    bool ro = readOnly ? *readOnly : false;
    if (s.stored) {
        ro = false;
        bits = s.fromBill ? 106415 : 130991;
    }
    if (s.marked)
        bits = s.fromBill ? 105999 : 130575;
    if (s.audited || s.signed_) {
        ro = true;
        bits = s.cashBank ? 40847 : 40591;
    }
    if (s.posted)
        bits = 40527;
    // Nothing set at all means a voucher still being typed: it is editable whatever the flag was
    // before.
    if (!s.stored && !s.marked && !s.audited && !s.signed_ && !s.posted) {
        ro = false;
        bits = 64041;
    }
    // Applied after the other masks, so that none of them can give the four actions back to a
    // voucher that has been reversed.
    if (s.reversed && s.stored) {
        ro = true;
        bits &= ~(vbSave | vbInsert | vbDelete | vbRed);
    }
    if (readOnly)
        *readOnly = ro;
    return bits;
}

// ---- building ----------------------------------------------------------------------

TfrmBilCount::TfrmBilCount(TComponent* AOwner, bool dialog) : TfrmBaseClass(AOwner), dialog_(dialog)
{
    // build reads dialog_ for the window's name and form style, so the member is initialised
    // before this call.
    build();
}

TfrmBilCount::~TfrmBilCount() = default;

// The button is placed on ToolBar, which build therefore creates before its first call of this
// method.
TKarstTButton* TfrmBilCount::toolButton(const char* name, const char* caption)
{
    auto* b = new TKarstTButton(this);
    b->Name = name;
    b->Parent = ToolBar;
    b->DefaultCaption = false;
    b->Caption = caption;
    return b;
}

// With a null action the item gets no click handler; build uses that for the top-level menus,
// which just hold the items added under the returned pointer.
TMenuItem* TfrmBilCount::menuItem(TMenuItem* parent, const char* caption, std::function<void()> action)
{
    auto* m = new TMenuItem(this);
    m->Caption = caption;
    if (action)
        m->OnClick = [action](TObject*) { action(); };
    parent->Add(m);
    return m;
}

// The print's signature fields (kinds no condition uses).
constexpr int kPrintChief = 200, kPrintPoster = 201, kPrintAuditor = 202, kPrintCashier = 203, kPrintMaker = 204;

void TfrmBilCount::info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

// Asked of the system data at each call and not kept in the window. The value can go past 12,
// which SaveVoucher takes as a year still waiting to be closed.
int TfrmBilCount::currentPeriod() const
{
    std::string p;
    GetSystemData("Period", p);
    return StrToIntLoose(p);
}

// Gives 3 as "03" and 12 as "12", the form CheckHeader puts into the date argument of GetNumber.
std::string TfrmBilCount::TwoDigitPeriod(int period) const
{
    return (period < 10 ? "0" : "") + std::to_string(period);
}

// Creates the controls and wires them. The handlers capture this and read the control pointers
// when they run, so they may name controls created further down. What is captured by value, such
// as the buttons behind the menu items, has to exist before the handler is made.
void TfrmBilCount::build()
{
    Name = dialog_ ? "frmCountDialog" : "frmBilCount";
    ModuleCaption = "凭证录入";
    Caption = "凭证录入";
    // Esc leaves a cell being edited first, then the window (asking to save
    // a changed voucher as closing always does).
    KeyPreview = true;
    // Installed before Grid is created, hence the test of the pointer. Setting the key to 0 keeps
    // the Esc from also reaching the control that has the keyboard.
    OnKeyPress = [this](TObject*, char32_t& key) {
        if (key != 27)
            return;
        key = 0;
        if (Grid && Grid->Editor() && Grid->Editor()->Visible && Grid->Editor()->Edit->Focused()) {
            Grid->SetFocus();
            return;
        }
        Close();
    };
    // The dialog variant stays an ordinary window, which OpenCountDialog can centre and make
    // modal.
    if (!dialog_)
        FormStyle = fsMDIChild;
    SetBounds(0, 0, 760, 560);

    ToolBar = new TKarstToolBar(this);
    ToolBar->Parent = this;
    ToolBar->Align = alTop;
    tbtPrint = toolButton("tbtPrint", "打印");
    tbtBill = toolButton("tbtBill", "调阅单据");
    tbtSign = toolButton("tbtSign", "签字");
    tbtAudit = toolButton("tbtAudit", "审核");
    tbtMark = toolButton("tbtMark", "标错");
    tbtNew = toolButton("tbtNew", "新增");
    tbtSave = toolButton("tbtSave", "保存");
    tbtQuery = toolButton("tbtQuery", "查询");
    tbtQuery->Visible = false;
    tbtInsert = toolButton("tbtInsert", "插分");
    tbtDelete = toolButton("tbtDelete", "删分");
    tbtBalance = toolButton("tbtBalance", "找平");
    tbtFlow = toolButton("tbtFlow", "流量");
    tbtFirst = toolButton("tbtFirst", "首张");
    tbtPrev = toolButton("tbtPrev", "上张");
    tbtNext = toolButton("tbtNext", "下张");
    tbtLast = toolButton("tbtLast", "末张");
    tbtRed = toolButton("tbtRed", "红冲");
    tbtHelp = toolButton("tbtHelp", "帮助");
    tbtExit = toolButton("tbtExit", "退出");
    tbtPrint->OnClick = [this](TObject*) { PrintClick(0); };
    tbtBill->OnClick = [this](TObject*) { BillClick(); };
    tbtSign->OnClick = [this](TObject*) { SignClick(); };
    tbtAudit->OnClick = [this](TObject*) { AuditClick(); };
    tbtMark->OnClick = [this](TObject*) { MarkClick(); };
    tbtNew->OnClick = [this](TObject*) { NewClick(); };
    // SaveVoucher leaves an emptied window without a number; StartNewVoucher then fetches one and
    // sets the buttons. After a refused save neither happens, and the entry stays for correction.
    tbtSave->OnClick = [this](TObject*) {
        if (SaveVoucher())
            StartNewVoucher();
    };
    tbtInsert->OnClick = [this](TObject*) { InsertLineClick(); };
    tbtDelete->OnClick = [this](TObject*) { DeleteLineClick(); };
    tbtBalance->OnClick = [this](TObject*) { Grid->AutoBalance(); };
    tbtFlow->OnClick = [this](TObject*) { FlowClick(); };
    tbtFirst->OnClick = [this](TObject*) { Navigate(0); };
    tbtPrev->OnClick = [this](TObject*) { Navigate(1); };
    tbtNext->OnClick = [this](TObject*) { Navigate(2); };
    tbtLast->OnClick = [this](TObject*) { Navigate(3); };
    tbtRed->OnClick = [this](TObject*) { RedClick(); };
    tbtHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    tbtExit->OnClick = [this](TObject*) { Close(); };

    MainMenu = new TMainMenu(this);
    auto* file = menuItem(MainMenu->Items, "文件(&F)", nullptr);
    miPrint = menuItem(file, "打印", [this] { PrintClick(0); });
    miPreview = menuItem(file, "打印预览", [this] { PrintClick(10); });
    auto* make = menuItem(MainMenu->Items, "制单(&Z)", nullptr);
    // Menu items and the Ctrl+S shortcut go through the button, so a button disabled by ApplyBits
    // or hidden for lack of a right also stops its menu entry.
    auto whenEnabled = [](TKarstTButton* b) {
        return [b] {
            if (b->Enabled && b->Visible)
                b->Click();
        };
    };
    miSave = menuItem(make, "保存", whenEnabled(tbtSave));
    miSave->ShortCut = ShortCut('S', TShiftState{ssCtrl});
    miNew = menuItem(make, "新增(&N)", whenEnabled(tbtNew));
    miDeleteVoucher = menuItem(make, "删除(&D)", [this] { DeleteVoucherClick(); });
    miRed = menuItem(make, "红冲凭证(&R)", whenEnabled(tbtRed));
    miInsert = menuItem(make, "插入分录(&I)", whenEnabled(tbtInsert));
    miDeleteLine = menuItem(make, "删除分录(&D)", whenEnabled(tbtDelete));
    // This entry has no button behind it and ApplyBits does not touch it, so it looks at the three
    // signatures itself before moving an amount.
    miSwap = menuItem(make, "切换分录(&C)", [this] {
        if (AuditorId.empty() && CashierId.empty() && PosterId.empty())
            Grid->SwapEntry();
    });
    miBalance = menuItem(make, "自动找平(&A)", whenEnabled(tbtBalance));
    auto* view = menuItem(MainMenu->Items, "查看 (&L)", nullptr);
    miLocate = menuItem(view, "调阅凭证(&S)", [this] { LocateClick(); });
    menuItem(view, "首张凭证(&F)", [this] { Navigate(0); });
    menuItem(view, "上张凭证(&P)", [this] { Navigate(1); });
    menuItem(view, "下张凭证(&N)", [this] { Navigate(2); });
    menuItem(view, "末张凭证(&E)", [this] { Navigate(3); });
    menuItem(view, "部门信息(&D)", [this] {
        if (!Dept.Id.empty())
            OpenBaseRecord(Dept.PickKind, Dept.Id, "00000", 'R');
    });
    menuItem(view, "往来单位信息(&P)", [this] {
        if (!Unit.Id.empty())
            OpenBaseRecord(Unit.PickKind, Unit.Id, "00000", 'R');
    });
    menuItem(view, "职员信息(&E)", [this] {
        if (!Emp.Id.empty())
            OpenBaseRecord(Emp.PickKind, Emp.Id, "00000", 'R');
    });
    auto* tools = menuItem(MainMenu->Items, "工具 (&T)", nullptr);
    menuItem(tools, "计算器", [] { RunCalculator(); });
    menuItem(tools, "会计期间", [] { OpenFunctionByCaption(0, 0, "会计期间"); });
    menuItem(tools, "帮助", [this] { ShowModuleHelp(); });
    Menu = MainMenu;

    LineMenu = new TPopupMenu(this);
    menuItem(LineMenu->Items, "插入分录(&I)", [this] { InsertLineClick(); });
    menuItem(LineMenu->Items, "删除分录(&D)", [this] { DeleteLineClick(); });
    menuItem(LineMenu->Items, "流量(&L)", [this] { FlowClick(); });
    menuItem(LineMenu->Items, "当前余额(&B)", [this] { BalanceInfoClick(); });
    menuItem(LineMenu->Items, "联查明细账(&T)", [this] { DetailLedgerClick(); });

    const int top = 40;
    lblTitle = new TLabel(this);
    lblTitle->Parent = this;
    lblTitle->Font->Height = -20;
    lblTitle->Font->Style = TFontStyles(fsBold);
    lblTitle->SetBounds(280, top, 240, 28);
    lblTitle->Alignment = taCenter;
    lblType = new TLabel(this);
    lblType->Parent = this;
    lblType->SetBounds(20, top + 36, 40, 20);
    lblType->OnClick = [this](TObject*) {
        cbType->Visible = true;
        cbType->SetFocus();
    };
    cbType = new TComboBox(this);
    cbType->Parent = this;
    cbType->Style = csDropDownList;
    // The open list spans x 20 to 160 and lies over the type label, the 字 label and most of the
    // number box. It is therefore shown on a click and hidden again after a choice, on leaving it
    // or on a mouse move over the header.
    cbType->SetBounds(20, top + 34, 140, 22);
    cbType->Visible = false;
    cbType->OnChange = [this](TObject*) {
        // The type is switched first because GetNumber sends TypeId to the procedure. The
        // navigation list is dropped, as it holds vouchers of the previous type.
        SelectTypeIndex(cbType->ItemIndex);
        NavList.clear();
        NavIndex = -1;
        if (SystemSwitch(100))
            edtNo->Text = GetNumber(2);
        cbType->Visible = false;
    };
    cbType->OnExit = [this](TObject*) { cbType->Visible = false; };
    // The list goes away again once the mouse moves over the header.
    setMouseTracking(true);
    OnMouseMove = [this](TObject*, TShiftState, int, int y) { HeaderMouseMove(y); };
    lblZi = new TLabel(this);
    lblZi->Parent = this;
    lblZi->Caption = "字";
    lblZi->SetBounds(64, top + 36, 16, 20);
    edtNo = new TEdit(this);
    edtNo->Parent = this;
    edtNo->MaxLength = 9;
    edtNo->SetBounds(84, top + 34, 60, 22);
    btnNo = new TSpeedButton(this);
    btnNo->Parent = this;
    btnNo->Caption = "号";
    btnNo->SetBounds(146, top + 34, 22, 22);
    // Mode 2 numbers for the date standing in the date box, so changing the date and pressing this
    // button again may give another number.
    btnNo->OnClick = [this](TObject*) { edtNo->Text = GetNumber(2); };
    lblDate = new TLabel(this);
    lblDate->Parent = this;
    lblDate->Caption = "制单日期";
    lblDate->SetBounds(270, top + 36, 60, 20);
    // The date is typed into a mask: digits only, the separators stand.
    edtDate = new TEdit(this);
    edtDate->Parent = this;
    edtDate->setInputMask(QStringLiteral("9999-99-99;_"));
    edtDate->SetBounds(334, top + 34, 100, 22);
    lblSheet = new TLabel(this);
    lblSheet->Parent = this;
    lblSheet->Caption = "附件张数：";
    lblSheet->SetBounds(560, top + 36, 70, 20);
    edtSheet = new TEdit(this);
    edtSheet->Parent = this;
    edtSheet->MaxLength = 10;
    edtSheet->SetBounds(634, top + 34, 60, 22);

    // One entry for each picker: the member it fills, its caption, the record kind given to
    // SelectBase and OpenBaseRecord, and the x position of the label. The box starts 58 to the
    // right of that.
    struct PickDef {
        TPickField* field;
        const char* caption;
        int kind;
        int left;
    };
    const PickDef picks[] = {{&Dept, "部门", 7, 20}, {&Unit, "往来单位", 2, 250}, {&Emp, "职员", 6, 520}};
    for (size_t i = 0; i < std::size(picks); ++i) {
        const PickDef& p = picks[i];
        TPickField* f = p.field;
        f->PickKind = p.kind;
        f->Label = new TLabel(this);
        f->Label->Parent = this;
        f->Label->Caption = p.caption;
        f->Label->SetBounds(p.left, top + 66, 56, 20);
        f->Edit = new TJovBtnEdit(this);
        f->Edit->Parent = this;
        f->Edit->Edit->ReadOnly = true;
        f->Edit->SetBounds(p.left + 58, top + 62, 150, 22);
        // Opens the record list and takes the first record chosen. The Id is what gets saved, the
        // full name is just shown. It returns false when the voucher is read-only or nothing was
        // chosen, and the Enter handler then leaves the keyboard where it is.
        auto pick = [this, f]() {
            // SetReadOnlyState disables the picker's button, but Enter in the box arrives here
            // without it, so the flag is tested again.
            if (IsReadOnly)
                return false;
            TCArray chosen;
            if (!SelectBase(f->PickKind, ' ', "", "", "", "", stAll, {}, chosen, ' ') || chosen.empty())
                return false;
            f->Id = chosen[0].ID;
            f->Edit->SetText(chosen[0].FullName);
            return true;
        };
        f->Edit->OnButtonClick = [pick](TObject*) { pick(); };
        // The picker's box takes no typing: Enter opens its list, as the
        // button does, and a record taken moves the keyboard on to the next
        // box (the summary after the employee), so a voucher's department,
        // partner and employee are chosen without the mouse.
        TPickField* next = i + 1 < std::size(picks) ? picks[i + 1].field : nullptr;
        // f and next point to members of the form and not to loop variables, so the stored
        // handlers can use them after build ends. edtSummary is created further down and is looked
        // up when the key is pressed.
        f->Edit->OnEditKeyDown = [this, pick, next](TObject*, WORD& key, TShiftState) {
            if (key != VK_RETURN)
                return;
            key = 0;
            if (!pick())
                return;
            if (next)
                next->Edit->Edit->SetFocus();
            else
                edtSummary->SetFocus();
        };
    }
    lblSummary = new TLabel(this);
    lblSummary->Parent = this;
    lblSummary->Caption = "摘要";
    lblSummary->SetBounds(20, top + 94, 56, 20);
    edtSummary = new TEdit(this);
    edtSummary->Parent = this;
    edtSummary->SetBounds(78, top + 90, 616, 22);

    // A hidden grid that holds the voucher as text for printing. Its five columns stand in the
    // order of the values FillPrintData puts in each row, so a change here needs the same change
    // there.
    GrdPrint = new TVibGrid(this);
    GrdPrint->Parent = this;
    GrdPrint->Name = "GrdPrint";
    GrdPrint->Visible = false;
    {
        TColumns& c = *GrdPrint->Columns;
        c.Clear();
        c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
        c.AddColumn("Summary", "摘要", colkind::Text, 0, 0, true);
        c.AddColumn("Bursary", "会计科目", colkind::Text, 0, 0, true);
        c.AddColumn("Debit", "借方金额", colkind::Text, 0, 0, true);
        c.AddColumn("Lend", "贷方金额", colkind::Text, 0, 0, true);
        GrdPrint->ApplyColumns();
    }

    Grid = new TJovAccountGrid(this);
    Grid->Parent = this;
    Grid->SetDefaultRowHeight(42);
    Grid->SetColumnWidths(113, 241, 110);
    Grid->Left = std::max(0, (Width - Grid->Width) / 2);
    Grid->Top = top + 120;
    // Both events lead to LineEntry, and the letter tells it how: 'B' for the cell's button, 'E'
    // for Enter, which brings the typed text along.
    Grid->OnButtonClick = [this](TObject*) { LineEntry('B'); };
    Grid->OnEnterKeyDown = [this](TObject*) { LineEntry('E'); };
    Grid->OnSelectCells = [this](TObject*, int, int) { UpdateRowLabels(); };
    Grid->OnButtonEditExit = [this](TObject*) { lineEditorExit(*Grid); };
    // The line menu opens on a right click in a line, but not on the heading row 0 or in the
    // summary column.
    Grid->OnMouseDownEvent = [this](TObject*, TMouseButton b, int col, int row) {
        if (b == mbRight && row > 0 && col != 1)
            LineMenu->Popup(QCursor::pos().x(), QCursor::pos().y());
    };
    // The labels under the lines are placed from the grid's final height, so its row height,
    // widths and top are set before this.
    const int below = Grid->Top + Grid->Height + 4;
    lblRowCount = new TLabel(this);
    lblRowCount->Parent = this;
    lblRowCount->SetBounds(20, below, 200, 18);
    lblCurrentRow = new TLabel(this);
    lblCurrentRow->Parent = this;
    lblCurrentRow->SetBounds(240, below, 200, 18);
    // Captions and label pointers are paired by index and must keep the same order. RefreshState
    // later rewrites four of the captions, and OpenVoucher fills in the chief's.
    const char* footer[] = {"会计主管 : ", "记账 : ", "审核 : ", "出纳 : ", "制单 : "};
    TLabel** footLabels[] = {&lblChief, &lblPoster, &lblAuditor, &lblCashier, &lblMaker};
    for (int i = 0; i < 5; ++i) {
        *footLabels[i] = new TLabel(this);
        (*footLabels[i])->Parent = this;
        (*footLabels[i])->Caption = footer[i];
        (*footLabels[i])->SetBounds(20 + i * 145, below + 22, 140, 18);
    }
    Stamp = new TPanel(this);
    Stamp->Parent = this;
    Stamp->BevelOuter = bvNone;
    Stamp->SetBounds(560, top + 4, 120, 30);
    lblStamp = new TLabel(this);
    lblStamp->Parent = Stamp;
    lblStamp->Font->Color = clRed;
    lblStamp->Font->Height = -16;
    lblStamp->Font->Style = TFontStyles(fsBold);
    lblStamp->SetBounds(4, 4, 112, 22);
    ShowStamp(skNone);
    // The signature labels start at below + 22 and are 18 high, so they end at below + 40 and 10
    // remain beneath them.
    Height = below + 50;
}

void TfrmBilCount::FormShow(TObject* Sender)
{
    TfrmBaseClass::FormShow(Sender);
}

void TfrmBilCount::FormClose(TObject* Sender, TCloseAction& Action)
{
    // AskSaveChanges is false when the operator cancels and also when the save is refused; in both
    // cases the window stays open with its content.
    if (!AskSaveChanges()) {
        Action = caNone;
        return;
    }
    TfrmBaseClass::FormClose(Sender, Action);
    // Set after the base class has run, so that this choice stands: the form is freed once closed,
    // and pointers handed out by the openers end with it.
    Action = caFree;
}

// ---- opening, types, numbers ----------------------------------------------------------

void TfrmBilCount::OpenVoucher(int voucherId, int sourceBilId, bool withRights)
{
    // The types come first because GetNumber needs TypeId. ClearWindow sets VoucherId and
    // RequestedSourceId to 0, so both arguments are stored after it.
    LoadTypes();
    SetReadOnlyState(false);
    ClearWindow();
    if (SystemSwitch(100))
        edtNo->Text = GetNumber(2);
    VoucherId = voucherId;
    if (VoucherId > 0)
        LoadVoucher();
    // A voucher can also be asked for by the bill it was made from. LoadVoucher sends both ids and
    // takes the real voucher id from the record it gets back.
    RequestedSourceId = sourceBilId;
    if (RequestedSourceId > 0)
        LoadVoucher();
    // These are the four kinds SetPrintConditions later fills with number, sheet count, summary
    // and date.
    AddParamTerms({3, 46, 47, 17});
    TClientDataSet chief;
    // The first employee flagged as manager is shown. SetPrintConditions cuts the name back out of
    // this caption, so the " : " before it has to stay.
    if (DmOpenSQL("select FullName,ID from  d_loginuser l,d_employee  e where l.eid=e.Id  and  l.Ismanager=1", &chief) &&
        chief.RecordCount() > 0) {
        chief.First();
        lblChief->Caption = "会计主管 : " + fieldText(chief, "FullName");
    }
    // Rights change Visible while ApplyBits changes Enabled, so on these buttons neither undoes
    // the other: a button hidden for lack of a right stays hidden in every voucher state.
    if (withRights) {
        LoadRights();
        tbtPrint->Visible = HasRight(10);
        miPrint->Visible = HasRight(10);
        miPreview->Visible = HasRight(10);
        tbtSave->Visible = HasRight(1);
        miSave->Visible = HasRight(1);
        tbtRed->Visible = HasRight(3);
        miRed->Visible = HasRight(3);
        miDeleteVoucher->Visible = HasRight(2);
        tbtAudit->Visible = CheckRight("审核");
        tbtSign->Visible = CheckRight("出纳签字");
    }
    // A loaded voucher has its state refreshed inside LoadVoucher; a new one gets its buttons
    // here.
    if (VoucherId <= 0 && RequestedSourceId <= 0)
        RefreshState();
}

// Reads the voucher types of the configured group; a group that is missing or outside 1 to 9 falls
// back to 1. Types and the combo box are filled in step, so that one index serves both, which
// SelectTypeIndex relies on.
void TfrmBilCount::LoadTypes()
{
    std::string g;
    GetSystemData("counttype", g);
    int group = StrToIntLoose(g);
    if (group < 1 || group > 9)
        group = 1;
    Types.clear();
    cbType->Items->Clear();
    TClientDataSet ds;
    if (DmOpenSQL("select Id,FullName,Name,GroupNo,MaxNo from d_cw_CountType  where GroupNo=" + std::to_string(group), &ds)) {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            Types.emplace_back(fieldText(ds, "FullName"), fieldText(ds, "Id"));
            cbType->Items->Add(Types.back().first);
        }
    }
    if (!Types.empty())
        SelectTypeIndex(0);
}

// Makes one type current for title, caption, short label and TypeId. An index outside the list,
// such as the -1 of a combo box with nothing selected, changes nothing.
void TfrmBilCount::SelectTypeIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(Types.size()))
        return;
    cbType->ItemIndex = index;
    TypeId = Types[static_cast<size_t>(index)].second;
    const std::string& name = Types[static_cast<size_t>(index)].first;
    lblTitle->Caption = name;
    Caption = name;
    // The short label is cut by GBK bytes, where a Chinese character takes two. A name with 现 or 银
    // keeps two characters, so "现金凭证" gives "现金", while "转账凭证" keeps one and gives "转".
    const bool cashOrBank = name.find("现") != std::string::npos || name.find("银") != std::string::npos;
    lblType->Caption = gbk::leftBytes(name, cashOrBank ? 4 : 2);
}

// TypeId is set before the search, so a voucher whose type is not in the loaded group still keeps
// that type when saved. Title and combo box then stay as they were.
void TfrmBilCount::SelectTypeById(const std::string& id)
{
    TypeId = id;
    for (size_t i = 0; i < Types.size(); ++i)
        if (Types[i].second == id)
            SelectTypeIndex(static_cast<int>(i));
}

// One procedure answers three questions, chosen by mode. Mode 2 gives a number for the date in the
// window, mode 1 answers "yes" when the number is already used, and mode 3 returns the date of the
// voucher before and puts the date of the one after into date2. An output that does not come back
// reads as empty text.
std::string TfrmBilCount::GetNumber(int mode, std::string* date2, const std::string& dateArg, const std::string& numberIn)
{
    TParams out;
    // Mode 2 ignores dateArg and takes the date box, so the box must be filled before a number is
    // asked for.
    const std::string date = mode == 2 ? std::string(edtDate->Text) : dateArg;
    DmExecuteProc("D_CW_GetBilNumber;1",
                  {"@nWork", "@nBilType", "@szDate", "@szNumberin", "@vtid", "@szNumber", "@szDate2"},
                  {Variant(mode), Variant(BillType), Variant(date), Variant(numberIn), Variant(TypeId), Variant(0),
                   Variant("")},
                  &out);
    const TParam* n = out.FindParam("@szNumber");
    const TParam* d2 = out.FindParam("@szDate2");
    if (date2)
        *date2 = d2 ? d2->AsString() : std::string();
    return n ? n->AsString() : std::string();
}

// Brings the window back to an empty, editable, unsaved voucher. The cells are emptied while
// RowCount still covers them, before it is set to 0. TypeId is left alone, so the next voucher
// keeps the type and callers can still list by it afterwards.
void TfrmBilCount::ClearWindow()
{
    cbType->Visible = false;
    // The login date, unless its period is closed: then the first day of
    // the current period.
    {
        // The texts are in year-month-day order, so comparing them as strings compares the dates.
        // Logged in on 2024-02-28 with a period starting 2024-03-01, the box shows 2024-03-01; a
        // login date after the start is left as it is.
        std::string start, end, date = LoginDateText.substr(0, 10);
        GetPeriodDates(currentPeriod(), start, end);
        if (!start.empty() && date < start.substr(0, 10))
            date = start.substr(0, 10);
        edtDate->Text = date;
    }
    edtNo->Text = "";
    edtSheet->Text = "";
    edtSummary->Text = "";
    // The origin and bill type a voucher typed here is saved with. LoadVoucher replaces both with
    // the stored ones.
    Origin = "1";
    BillType = 81;
    for (int r = 1; r <= Grid->RowCount(); ++r) {
        Grid->SetCells_Abstract(r, "");
        Grid->SetCells_Subject(r, "");
        Grid->SetCells_SubjectCode(r, "");
        Grid->SetCells_Dept(r, "");
        Grid->SetRowData(r, "");
        Grid->SetCells_Debit(r, 0);
        Grid->SetCells_Lend(r, 0);
        // A "1" left in kLineLoaded would make CollectLines give a newly typed line the
        // department, partner and employee of the voucher that stood here before.
        for (int c : {kLineLoaded, kLineDid, kLineUid, kLineEid, kLineNumBid, kLineDebitNum, kLineLendNum})
            Grid->SetCells(c, r, "");
        Grid->SetRowEditable(r, true);
    }
    // An id of 0 makes the next save create a voucher, so callers that load one set the id after
    // this method.
    VoucherId = 0;
    LoadedState.clear();
    Grid->SetRowCount(0);
    Grid->SetTopRow(1);
    RequestedSourceId = 0;
    for (TPickField* f : {&Dept, &Unit, &Emp}) {
        f->Id.clear();
        f->LoadedId.clear();
        f->Edit->SetText("");
    }
    MakerId.clear(), MakerName.clear(), AuditorId.clear(), AuditorName.clear(), PosterId.clear(), PosterName.clear();
    CashierId.clear(), CashierName.clear(), MarkerId.clear(), MarkerName.clear();
    CashBank = false;
    Reversed = false;
    SourceBilId = 0;
    tbtMark->Enabled = false;
    tbtSign->Enabled = false;
    tbtAudit->Enabled = false;
    tbtRed->Enabled = false;
    ShowStamp(skNone);
    // Called after the source bill, the signers and the reversal flag are reset, because
    // SetReadOnlyState reads all of these to decide about the header boxes.
    SetReadOnlyState(false);
    UpdateRowLabels();
}

// The number is fetched after ClearWindow, which empties the number box and sets the date the
// number depends on. With the Ids empty, RefreshState then gives the buttons of a new voucher.
void TfrmBilCount::StartNewVoucher()
{
    ClearWindow();
    if (SystemSwitch(100))
        edtNo->Text = GetNumber(2);
    RefreshState();
    // The cell that had the keyboard may have gone with the old voucher's
    // lines (the window would give it back to that cell once a message
    // closes): the keyboard comes back where a newly opened window has it,
    // so that the next voucher can be typed straight on.
    if (edtNo->Enabled)
        edtNo->SetFocus();
}

// Loads the voucher named by VoucherId or RequestedSourceId in two calls of one procedure, "T" for
// the header and "D" for the lines. It returns false and leaves the window untouched when there is
// no header record.
bool TfrmBilCount::LoadVoucher()
{
    TClientDataSet head;
    DmOpenProc("d_cw_LoadCount;1", {"@BilId", "@SourceBiLid", "@cKind"},
               {Variant(VoucherId), Variant(RequestedSourceId), Variant("T")}, &head);
    if (head.RecordCount() == 0)
        return false;
    head.First();
    edtNo->Text = fieldText(head, "No");
    edtDate->Text = fieldText(head, "Date");
    edtSummary->Text = fieldText(head, "summary");
    edtSheet->Text = fieldText(head, "sheet");
    SelectTypeById(fieldText(head, "countType"));
    MakerId = fieldText(head, "InPutId");
    AuditorId = fieldText(head, "checke");
    PosterId = fieldText(head, "accounter");
    MarkerId = fieldText(head, "CheckError");
    CashierId = fieldText(head, "casher");
    MakerName = fieldText(head, "InPutIdName");
    AuditorName = fieldText(head, "checkeName");
    PosterName = fieldText(head, "AccounterName");
    CashierName = fieldText(head, "casherName");
    MarkerName = fieldText(head, "CheckErrowName");
    // Payroll vouchers carry a negative source (-1 allocation, -2 payment),
    // which a save of the voucher must keep.
    SourceBilId = StrToIntLooseSigned(fieldText(head, "SourceBilId"));
    // Loading by source bill begins with VoucherId 0; the real id is known from here on, and the
    // call for the lines below needs it.
    VoucherId = StrToIntLoose(fieldText(head, "BilId"));
    const std::string type = fieldText(head, "Type");
    // An empty type counts as "1", and of a longer one the first character decides. SaveVoucher
    // refuses "3" outright.
    Origin = type.empty() ? std::string("1") : type.substr(0, 1);
    BillType = StrToIntLoose(fieldText(head, "Biltype"));
    // The mark stamp is set first and the reversal stamp after it, so a voucher that is both shows
    // the reversal. MarkerName is already filled, as the stamp's caption contains it.
    if (!MarkerId.empty())
        ShowStamp(skMark);
    const std::string red = fieldText(head, "Red"), redOld = fieldText(head, "RedOld");
    Reversed = redOld == "T";
    if (Reversed)
        ShowStamp(skRed);
    (void)red;

    TClientDataSet lines;
    DmOpenProc("d_cw_LoadCount;1", {"@BilId", "@SourceBiLid", "@cKind"},
               {Variant(VoucherId), Variant(0), Variant("D")}, &lines);
    if (lines.RecordCount() > 0) {
        // Switched off while the lines go in; after the loop it is switched on again and the
        // totals are calculated once.
        Grid->SetAutoCalcTotal(false);
        Grid->SetRowCount(lines.RecordCount());
        lines.First();
        // Department and employee shown are those of the first line. The values of each line are
        // kept in its own columns, as vouchers may differ from line to line.
        Dept.Edit->SetText(fieldText(lines, "dFullName"));
        Dept.Id = fieldText(lines, "Did");
        Emp.Edit->SetText(fieldText(lines, "eFullName"));
        Emp.Id = fieldText(lines, "Eid");
        // The partner is the one of the first line that names one: a voucher
        // cited from a bill names it on its receivable or payable line only.
        Unit.Edit->SetText("");
        Unit.Id.clear();
        int r = 0;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            ++r;
            if (Unit.Id.empty() && !Trim(fieldText(lines, "Uid")).empty()) {
                Unit.Edit->SetText(fieldText(lines, "UFullName"));
                Unit.Id = fieldText(lines, "Uid");
            }
            const std::string bid = fieldText(lines, "Bid");
            Grid->SetRowData(r, bid);
            Grid->SetCells_Subject(r, fieldText(lines, "BFullName"));
            Grid->SetCells_SubjectCode(r, fieldText(lines, "bPersoncode"));
            Grid->SetCells_Lend(r, lines.FieldByName("lend")->AsFloat());
            Grid->SetCells_Debit(r, lines.FieldByName("debit")->AsFloat());
            Grid->SetCells_Abstract(r, fieldText(lines, "Memo"));
            // Kept as text; FlowClick adds up the lines where this column reads "True".
            Grid->SetCells(20, r, fieldText(lines, "CashWater"));
            Grid->SetCells(kLineLoaded, r, "1");
            Grid->SetCells(kLineDid, r, fieldText(lines, "Did"));
            Grid->SetCells(kLineUid, r, fieldText(lines, "Uid"));
            Grid->SetCells(kLineEid, r, fieldText(lines, "Eid"));
            // The account as loaded is remembered next to the quantities. CollectLines compares it
            // with the line's present account and drops the quantities when another one was
            // picked.
            Grid->SetCells(kLineNumBid, r, bid);
            for (const auto& [column, field] : {std::pair{kLineDebitNum, "DebitNum"}, std::pair{kLineLendNum, "LendNum"}}) {
                std::string num;
                FloatToText(num, lines.FieldByName(field)->AsFloat());
                Grid->SetCells(column, r, num);
            }
            // rfind with position 0 is a starts-with test. One such line is enough to make the
            // voucher a cash or bank voucher, which gives it a different mask once it is audited
            // or signed.
            if (bid.rfind(kCashPrefix, 0) == 0 || bid.rfind(kBankPrefix, 0) == 0)
                CashBank = true;
        }
        Grid->SetAutoCalcTotal(true);
        Grid->prcCalcTotal();
    }
    // Remembers what the pickers showed after loading, so that CollectLines can tell a picker left
    // alone from one the operator changed.
    for (TPickField* f : {&Dept, &Unit, &Emp})
        f->LoadedId = f->Id;
    RefreshState();
    // Follows RefreshState because that sets the read-only flag itself and would undo the lock.
    // Origin "3" is locked in every case, origin "0" just when switch 103 is on.
    if (Origin == "3" || (Origin == "0" && SystemSwitch(103)))
        SetReadOnlyState(true);
    UpdateRowLabels();
    // Taken last, when every box and line has its loaded value; AskSaveChanges compares against
    // it.
    LoadedState = ContentState();
    return true;
}

// Puts the content of the voucher into one text, so that two states can be compared. Control
// characters part the fields and lines; without them "ab" followed by "c" would equal "a" followed
// by "bc". Rows without an account are left out, as CollectLines leaves them out of a save.
std::string TfrmBilCount::ContentState() const
{
    std::string s = TypeId + '\x1f' + std::string(edtNo->Text) + '\x1f' + std::string(edtDate->Text) + '\x1f' +
                    std::string(edtSheet->Text) + '\x1f' + std::string(edtSummary->Text) + '\x1f' + Dept.Id + '\x1f' +
                    Unit.Id + '\x1f' + Emp.Id;
    for (int r = 1; r <= Grid->RowCount(); ++r) {
        if (Grid->RowData(r).empty())
            continue;
        std::string debit, lend;
        FloatToText(debit, Grid->Cells_Debit(r));
        FloatToText(lend, Grid->Cells_Lend(r));
        s += '\x1e' + Grid->RowData(r) + '\x1f' + Grid->Cells_Abstract(r) + '\x1f' + debit + '\x1f' + lend;
    }
    return s;
}

void TfrmBilCount::SetReadOnlyState(bool ro)
{
    // Lines, pickers and boxes are touched just when the flag really changes. The block after it
    // runs on each call, because its own conditions may have changed meanwhile.
    if (ro != IsReadOnly) {
        IsReadOnly = ro;
        for (int r = 1; r <= Grid->RowCount(); ++r)
            Grid->SetRowEditable(r, !ro);
        for (TPickField* f : {&Dept, &Unit, &Emp})
            f->Edit->Button->Enabled = !ro;
        edtSummary->ReadOnly = ro;
        btnNo->Enabled = !ro;
        edtDate->Enabled = !ro;
        edtSheet->Enabled = !ro;
        Grid->SetReadOnly(ro);
    }
    // A voucher made from a bill keeps summary, number button, date and sheet count open even with
    // its lines locked, until it is audited, signed or reversed. Payroll vouchers with their
    // negative source do not qualify.
    if (SourceBilId >= 1 && AuditorId.empty() && CashierId.empty() && !Reversed) {
        edtSummary->ReadOnly = false;
        btnNo->Enabled = true;
        edtDate->Enabled = true;
        edtSheet->Enabled = true;
    }
}

// ---- saving ----------------------------------------------------------------------------

bool TfrmBilCount::CheckHeader()
{
    // Checks the header and fills Title. Each step rests on the one before: a valid date gives the
    // period, and the period is needed to look up the number and its neighbours. The first failure
    // ends it with a message, so Title is complete only on true.
    Title.Clear();
    const std::string date = Trim(std::string(edtDate->Text));
    if (!voucherDateValid(date)) {
        QApplication::beep();
        info("输入日期错误！");
        edtDate->SetFocus();
        return false;
    }
    std::string periodText;
    PeriodOfDate(date, periodText);
    const int period = StrToIntLoose(periodText);
    // Period 0 means that the date, though it exists in the calendar, belongs to no accounting
    // period.
    if (period == 0) {
        info("请输入正确的会计日期！");
        edtDate->SetFocus();
        return false;
    }
    const std::string number = Trim(std::string(edtNo->Text));
    if (SystemSwitch(100) && number.empty()) {
        info("请选择或输入凭证号！");
        return false;
    }
    // Period and number travel together in the date argument, as "03-15" for number 15 in period
    // 3, and the voucher's own id takes the place of the number.
    if (GetNumber(1, nullptr, TwoDigitPeriod(period) + "-" + number, std::to_string(VoucherId)) == "yes") {
        info("在已过账的凭证中已经有此凭证编号！");
        return false;
    }
    // Keeps dates rising with the numbers. With neighbours dated 2024-03-10 and 2024-03-20, the
    // 15th passes, the 21st is refused, and a date equal to a neighbour's is accepted. An empty
    // answer means there is no neighbour on that side.
    if (SystemSwitch(102)) {
        std::string next;
        const std::string prev = GetNumber(3, &next, TwoDigitPeriod(period), number);
        if (!prev.empty() && prev > date) {
            info("凭证日期不能小于上张凭证的日期！");
            return false;
        }
        if (!next.empty() && next < date) {
            info("凭证日期不能大于下张凭证的日期！");
            return false;
        }
    }
    Title.Date = date;
    Title.No = StrToIntLoose(number);
    Title.summary = edtSummary->Text;
    // The length is counted in GBK bytes, so 256 allows 128 Chinese characters.
    if (gbk::byteLength(Title.summary) > 256) {
        info("摘要太长,超过256个字符,不能保存！");
        return false;
    }
    Title.counttype = StrToIntLoose(TypeId);
    Title.sheet = StrToIntLoose(std::string(edtSheet->Text));
    Title.Type = Origin;
    Title.period = period;
    // The saving operator becomes the maker, also of a voucher someone else made when switch 105
    // lets him change it.
    Title.InPutId = OperatorID;
    Title.draft = 3;
    Title.Biltype = BillType;
    Title.SourceBilId = SourceBilId;
    return true;
}

// Builds Lines from the rows that have an account; rows without one are skipped. CheckHeader must
// have run, as each line copies period, date and bill type from Title. It returns false with a
// message when a line or the balance is not acceptable.
bool TfrmBilCount::CollectLines()
{
    Lines.Clear();
    bool tooLong = false;
    for (int r = 1; r <= Grid->RowCount(); ++r) {
        const std::string id = Grid->RowData(r);
        if (id.empty())
            continue;
        const double d = Grid->Cells_Debit(r), l = Grid->Cells_Lend(r);
        // The absolute values are compared because negative amounts are allowed. A row with an
        // account but no amount stops the save, and the cursor is put in its debit cell.
        if (std::fabs(d) < 0.00001 && std::fabs(l) < 0.00001) {
            info("第" + std::to_string(r) + "行借贷方均无数据，凭证不能保存。");
            Grid->SetRow(r);
            Grid->SetCol(3);
            return false;
        }
        TAccountDetail& line = Lines.AddRow();
        line.Bid = id;
        line.debit = d;
        line.lend = l;
        line.period = Title.period;
        line.DATE = Title.Date;
        line.Biltype = Title.Biltype;
        line.memo = Grid->Cells_Abstract(r);
        // A line loaded from the stored voucher keeps its own department,
        // partner and employee unless the operator picked another one; a new
        // line takes the pickers'.
        const bool loaded = Grid->Cells(kLineLoaded, r) == "1";
        auto dimension = [&](const TPickField& f, int column) {
            return loaded && f.Id == f.LoadedId ? Grid->Cells(column, r) : f.Id;
        };
        line.Uid = dimension(Unit, kLineUid);
        line.Eid = dimension(Emp, kLineEid);
        line.Did = dimension(Dept, kLineDid);
        if (Grid->Cells(kLineNumBid, r) == id) {
            // A line loaded with debit 100 and quantity 5 and now standing as 100 on the credit
            // side has dn 5 and ln 0; the swap gives 0 and 5, so the quantity follows the amount.
            double dn = StrToFloatDef(Grid->Cells(kLineDebitNum, r), 0), ln = StrToFloatDef(Grid->Cells(kLineLendNum, r), 0);
            // Moved to the other side (space), the amount takes its quantity along.
            if ((d != 0 && dn == 0 && ln != 0) || (l != 0 && ln == 0 && dn != 0))
                std::swap(dn, ln);
            line.DebitNum = dn;
            line.LendNum = ln;
        }
        // 160 GBK bytes are 80 Chinese characters. The loop goes on after a message, so each
        // summary that is too long is reported before the save is refused.
        if (gbk::byteLength(line.memo) > 160) {
            info("第" + std::to_string(r) + "行摘要太长超过160个字符,凭证不能保存。");
            tooLong = true;
        }
    }
    if (tooLong)
        return false;
    if (Lines.Count() == 0) {
        info("表格无有效数据,不能保存。");
        return false;
    }
    double debit = 0, lend = 0;
    for (int i = 0; i < Lines.Count(); ++i) {
        debit += Lines.GetRow(i).debit;
        lend += Lines.GetRow(i).lend;
    }
    // The sums are tested here, not the lines: debits of 100 and -100 add up to 0 and are refused
    // even though both lines have amounts.
    if (std::fabs(debit) < 0.00001 || std::fabs(lend) < 0.00001) {
        info("借贷方必须都要有金额才能保存。");
        return false;
    }
    // Sums of doubles are rarely exact: 0.1 + 0.2 differs from 0.3 in the last digits. Equality is
    // therefore judged with a small tolerance.
    if (std::fabs(debit - lend) > 0.00001) {
        info("借贷方不等，不能保存。");
        return false;
    }
    return true;
}

// Checks that the cash and bank accounts stand on the side the voucher type demands. It first
// notes which of the two occur on each side, then tests the rules of the type in order and reports
// the first one broken. An amount counts for its side when it is above zero.
bool TfrmBilCount::CheckCountTypeRule()
{
    bool dCash = false, dBank = false, lCash = false, lBank = false;
    for (int r = 1; r <= Grid->RowCount(); ++r) {
        const std::string p = Grid->RowData(r).substr(0, 10);
        const bool cash = p == kCashPrefix, bank = p == kBankPrefix;
        if (Grid->Cells_Debit(r) > 0) {
            dCash = dCash || cash;
            dBank = dBank || bank;
        }
        if (Grid->Cells_Lend(r) > 0) {
            lCash = lCash || cash;
            lBank = lBank || bank;
        }
    }
    const bool dAny = dCash || dBank, lAny = lCash || lBank;
    struct Rule {
        bool ok;
        const char* message;
    };
    std::vector<Rule> rules;
    switch (StrToIntLoose(TypeId)) {
    case 1: return true;
    // Type 2 with cash on the debit side and another account on the credit side passes, as dAny is
    // true and lAny false. A bank account on the credit side instead would break the second rule.
    case 2: rules = {{dAny, "借方必须含现金银行科目！"}, {!lAny, "贷方不能有现金银行科目！"}}; break;
    case 3: rules = {{lAny, " 贷方必须含现金银行科目！"}}; break;
    case 4:
    case 9: rules = {{!lAny, "贷方不能有现金银行科目！"}, {!dAny, "借方不能有现金银行科目！"}}; break;
    case 5: rules = {{dCash, "借方必须含现金科目！"}, {!lAny, "贷方不能有现金银行科目！"}}; break;
    case 6: rules = {{lAny, "贷方含现金科目！"}}; break;
    case 7:
        rules = {{dBank, "借方必须含银行科目！"}, {!dCash, "借方不含现金科目！"}, {!lAny, "贷方不能有现金银行科目！"}};
        break;
    case 8: rules = {{lBank, "贷方必须含银行科目！"}, {!lCash, "贷方不含现金科目！"}}; break;
    default: return false;
    }
    for (const Rule& rule : rules)
        if (!rule.ok) {
            info(rule.message);
            return false;
        }
    return true;
}

// Saves the voucher, new or changed, and returns true once it is stored and the window emptied.
// The summary being typed is taken over first, so that it is checked and saved as well. Nothing is
// sent before every check has passed, so a refusal leaves the entry as it was.
bool TfrmBilCount::SaveVoucher()
{
    commitLineSummary(*Grid);
    if (Origin == "3") {
        info("固定资产生成的凭证不能被修改！");
        return false;
    }
    if (currentPeriod() > 12) {
        info("请年结存后再做凭证！");
        return false;
    }
    // With switch 105 off, a voucher can be changed by its maker alone. A new voucher has no maker
    // yet and passes.
    if (!SystemSwitch(105) && !MakerId.empty() && MakerId != OperatorID) {
        info("不允许修改其他人制作的凭证");
        return false;
    }
    // A change saved by another operator meanwhile stores the voucher anew
    // (or it was deleted): this window's copy is out of date.
    if (VoucherId > 0) {
        TClientDataSet still;
        if (DmOpenSQL("select count(*) as Stored from d_CW_Bilndx where draft = 2 and BilId = " + std::to_string(VoucherId),
                      &still) &&
            StrToIntLoose(fieldText(still, "Stored")) == 0) {
            info("该凭证已被其他操作员修改或删除，请重新调出后再修改！");
            return false;
        }
    }
    // The order counts: CollectLines copies from the Title that CheckHeader fills, and a failure
    // stops the later checks, so the operator sees one problem at a time.
    if (!CheckHeader() || !CollectLines() || !CheckCountTypeRule())
        return false;
    std::string title, detail, error;
    Title.GetStrTitle(title);
    Lines.GetStrDetail(detail);
    const int rc = DmSaveCount(title, detail, VoucherId, error);
    // The cash-flow data lists the vouchers as stored now: a changed one
    // under its new id with its new amount to allocate.
    if (rc == 0) {
        RefreshCashDataWindows();
        RefreshVoucherSearchWindows();
    }
    // Tested before ClearWindow, which sets the id to 0. A changed voucher reports the procedure's
    // own error text, a new one the message belonging to the return code.
    if (VoucherId > 0) {
        if (rc == 0) {
            info("保存成功!");
            ClearWindow();
            // The list is read again because a changed voucher is stored under a new id and the
            // old one would lead nowhere.
            LoadVoucherList(TypeId, 0);
            return true;
        }
        info(error);
        return false;
    }
    info(SaveCountMessage(rc));
    if (rc != 0)
        return false;
    ClearWindow();
    return true;
}

// ---- line entry -----------------------------------------------------------------------------

void TfrmBilCount::UpdateRowLabels()
{
    lblRowCount->Caption = "凭证分录共有 " + std::to_string(Grid->RowCount()) + " 行";
    lblCurrentRow->Caption = "当前光标在第 " + std::to_string(Grid->Row()) + " 行";
}

// Handles the button ('B') and Enter ('E') in the current cell, by column: 1 summary, 2 account, 3
// debit, 4 credit. A path that ends in NextCell moves the keyboard on; one that breaks off
// earlier, after a cancelled account choice for instance, leaves it in the cell.
void TfrmBilCount::LineEntry(char key)
{
    if (IsReadOnly)
        return;
    const int row = Grid->Row();
    switch (Grid->Col()) {
    case 1: {
        TCArray chosen;
        if (key == 'B' && SelectBase(11, ' ', "", "", "", "", stAll, {pInsert}, chosen, ' ') && !chosen.empty())
            Grid->SetCells_Abstract(row, chosen[0].FullName);
        if (key == 'E')
            Grid->SetCells_Abstract(row, Grid->EditText());
        NextCell();
        break;
    }
    case 2: {
        if (!Grid->RowEditable(row))
            break;
        TCArray chosen;
        // Enter searches for the text typed in the cell; the button opens the list without a
        // search text.
        if (!SelectBase(0, ' ', key == 'E' ? Grid->EditText() : std::string(), "", "", "", stAll, {pInsert}, chosen, ' ') ||
            chosen.empty())
            break;
        const TCRecord& a = chosen[0];
        const std::string p = a.ID.substr(0, 10);
        // Accounts are compared by the first ten characters, so accounts below the stock account
        // are caught as well. An empty StockAccountId turns the test off. Switch 104 forbids these
        // accounts, otherwise the operator is asked; for payables and receivables he is just
        // asked.
        if (!StockAccountId.empty() && p == StockAccountId.substr(0, 10)) {
            if (SystemSwitch(104)) {
                info("根据你的配置，存货科目在此不能使用");
                break;
            }
            if (ShowMsgDlg("建议你到进销存模块对此科目进行处理，否则将导致业务数据和\r账务数据不平。是否继续？", "",
                           mkConfirmation, {mbYes, mbNo}) != mrYes)
                break;
        } else if ((!PayableAccountId.empty() && p == PayableAccountId.substr(0, 10)) ||
                   (!ReceivableAccountId.empty() && p == ReceivableAccountId.substr(0, 10))) {
            if (ShowMsgDlg("本系统有“收（付）款单”来处理收（付）款该业务，建议\r你到进销存部分处理该业务，否则将导致业务报表和财\r务报表数据出现差异账务数据不平。是否继续？",
                           "", mkConfirmation, {mbYes, mbNo}) != mrYes)
                break;
        }
        // The code goes into the editor before the line is filled. An editor still empty on
        // leaving the account column would make lineEditorExit wipe the account just chosen.
        Grid->SetEditText(a.PersonCode);
        Grid->SetCells_Subject(row, a.FullName);
        Grid->SetCells_SubjectCode(row, a.PersonCode);
        Grid->SetRowData(row, a.ID);
        NextCell();
        break;
    }
    case 3: NextCell(); break;
    case 4: {
        if (!Grid->RowEditable(row))
            break;
        const double lend = Grid->Cells_Lend(row), debit = Grid->Cells_Debit(row);
        // Enter on a line without amounts asks AutoBalance to balance it and stays in the cell, so
        // the result can be seen. The first line is left out, as no line above it needs a
        // counterpart.
        if (lend == 0 && debit == 0 && row != 1) {
            Grid->AutoBalance();
            break;
        }
        // Once debit and credit agree and the voucher has 1000 rows, Enter on a credit amount adds
        // no further row.
        if (lend != 0 && row != 1 && std::fabs(Grid->DebitTotal() - Grid->LendTotal()) < 0.00001 &&
            Grid->RowCount() >= 1000) {
            info("当前凭证的行数已达到最大行数1000行，不能再增加行数。");
            break;
        }
        NextCell();
        break;
    }
    }
    UpdateRowLabels();
}

void TfrmBilCount::HeaderMouseMove(int y)
{
    if (cbType->Visible && y < Grid->Top)
        cbType->Visible = false;
}

// Moves right through the four columns, then to the next row, adding one when the current row is
// the last. A last row that is not valid keeps the keyboard, so unfinished rows do not pile up.
void TfrmBilCount::NextCell()
{
    const int col = Grid->Col();
    if (col < 4) {
        Grid->SetCol(col + 1);
        return;
    }
    if (Grid->Row() == Grid->RowCount()) {
        if (!Grid->CurrentRowValid())
            return;
        Grid->SetRowCount(Grid->RowCount() + 1);
    }
    const int r = Grid->Row();
    // Read before the row changes, as the next line needs the summary of the one being left.
    const std::string above = Grid->Cells_Abstract(r);
    Grid->SetRow(r + 1);
    // With a summary to carry down, the keyboard starts in the account column; without one it
    // starts in the summary.
    Grid->SetCol(above.empty() ? 1 : 2);
    // The summary is carried down into a line that has none; a line with a
    // summary of its own keeps it (Enter walks through a stored voucher's
    // lines without rewriting them).
    if (Grid->Cells_Abstract(r + 1).empty())
        Grid->SetCells_Abstract(r + 1, above);
    // The editor is already open on the new row's summary. Its text is made equal to the cell's,
    // since lineEditorExit writes the editor's text into the line.
    if (Grid->Col() == 1)
        Grid->SetEditText(Grid->Cells_Abstract(r + 1));
}

// ---- state display and actions -----------------------------------------------------------------

void TfrmBilCount::ShowStamp(TStampKind kind)
{
    // Remembered for FlowClick, which refuses stamped vouchers. For a mark, MarkerName must be set
    // before this call, as the caption is built from it here.
    StampKind = kind;
    Stamp->Visible = kind != skNone;
    lblStamp->Caption = kind == skRed ? std::string("红  冲")
                        : kind == skMark ? "标错:" + MarkerName
                                         : std::string();
}

// Sets the buttons and the menu entries for the same actions from one mask, so the two agree.
// tbtBill is the exception: its flag shows or hides it, and RefreshState decides whether it is
// enabled.
void TfrmBilCount::ApplyBits(int bits)
{
    StateBits = bits;
    const std::pair<TKarstTButton*, int> buttons[] = {
        {tbtFirst, vbFirst},   {tbtNext, vbNext}, {tbtPrev, vbPrev},     {tbtLast, vbLast},
        {tbtBalance, vbBalance}, {tbtRed, vbRed}, {tbtAudit, vbAudit},   {tbtSign, vbSign},
        {tbtPrint, vbPrint},   {tbtSave, vbSave}, {tbtNew, vbNew},       {tbtInsert, vbInsert},
        {tbtDelete, vbDelete}, {tbtQuery, vbQuery}, {tbtMark, vbMark}};
    for (const auto& [b, bit] : buttons)
        b->Enabled = (bits & bit) != 0;
    tbtBill->Visible = (bits & vbBill) != 0;
    miBalance->Enabled = (bits & vbBalance) != 0;
    miRed->Enabled = (bits & vbRed) != 0;
    miSave->Enabled = (bits & vbSave) != 0;
    miNew->Enabled = (bits & vbNew) != 0;
    miInsert->Enabled = (bits & vbInsert) != 0;
    miDeleteLine->Enabled = (bits & vbDelete) != 0;
}

// Derives labels, read-only flag and buttons from the Ids and flags of the loaded voucher. Any
// code that changes one of these has to call it afterwards, as the audit, sign and mark actions
// do.
void TfrmBilCount::RefreshState()
{
    lblMaker->Caption = "制单 : " + MakerName;
    lblPoster->Caption = "记账 : " + PosterName;
    lblAuditor->Caption = "审核 : " + AuditorName;
    lblCashier->Caption = "出纳 : " + CashierName;
    TVoucherState s;
    s.stored = !MakerId.empty();
    s.marked = !MarkerId.empty();
    s.audited = !AuditorId.empty();
    s.signed_ = !CashierId.empty();
    s.posted = !PosterId.empty();
    // Payroll vouchers with their negative source count as made from a bill here. The test at the
    // end asks for a source above 0, since only then is there a bill to open.
    s.fromBill = SourceBilId != 0;
    s.cashBank = CashBank;
    s.reversed = Reversed;
    bool ro = IsReadOnly;
    const int bits = VoucherStateBits(s, &ro);
    SetReadOnlyState(ro);
    ApplyBits(bits);
    tbtBill->Enabled = SourceBilId > 0;
}

// Works as a switch: an audited voucher has its audit cancelled, another is audited. Title is
// reused just to carry the request, and SaveVoucher fills it afresh. Auditor Id and name change
// only after success, so the window keeps showing what is stored.
void TfrmBilCount::AuditClick()
{
    Title.Clear();
    Title.AuditorId = OperatorID;
    Title.Date = LoginDateText;
    Title.BilId = VoucherId;
    const std::string prefix = "凭证号为：\"" + std::string(lblType->Caption) + "_" + std::string(edtNo->Text) + "\"";
    if (!AuditorId.empty()) {
        if (Title.CancelAudit(prefix)) {
            AuditorId.clear();
            AuditorName.clear();
        }
    } else if (Title.Audit(prefix)) {
        AuditorId = OperatorID;
        AuditorName = OperatorName;
    }
    RefreshState();
}

// The same switch for the cashier's signature: the Id decides the direction, and the fields follow
// after success.
void TfrmBilCount::SignClick()
{
    Title.Clear();
    Title.CashierId = OperatorID;
    Title.Date = LoginDateText;
    Title.BilId = VoucherId;
    if (!CashierId.empty()) {
        if (Title.CancelCashierSign()) {
            CashierId.clear();
            CashierName.clear();
        }
    } else if (Title.CashierSign()) {
        CashierId = OperatorID;
        CashierName = OperatorName;
    }
    RefreshState();
}

void TfrmBilCount::MarkClick()
{
    Title.Clear();
    Title.ErrorMarkerId = OperatorID;
    Title.Date = LoginDateText;
    Title.BilId = VoucherId;
    if (!MarkerId.empty()) {
        if (Title.CancelMarkError()) {
            MarkerId.clear();
            MarkerName.clear();
            ShowStamp(skNone);
        }
    } else if (Title.MarkError()) {
        // Id and name are set before ShowStamp, which puts the name into the stamp.
        MarkerId = OperatorID;
        MarkerName = OperatorName;
        ShowStamp(skMark);
    }
    RefreshState();
}

// Reverses the stored voucher in the current period under the operator's name. The other open
// windows are refreshed after success, and the last voucher of this type is then shown.
void TfrmBilCount::RedClick()
{
    if (VoucherId <= 0)
        return;
    Title.Clear();
    Title.BilId = VoucherId;
    Title.Date = LoginDateText;
    Title.period = currentPeriod();
    Title.InPutId = OperatorID;
    if (Title.RedReverse()) {
        RefreshCashDataWindows();
        RefreshVoucherSearchWindows();
        LoadVoucherList(TypeId, 0);
        Navigate(3);
    }
}

void TfrmBilCount::DeleteVoucherClick()
{
    if (VoucherId <= 0)
        return;
    if (ShowMsgDlg("是否确认删除当前凭证，删除后将不能恢复！", "", mkConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    TParams out;
    const int rc = DmExecuteProc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {Variant(VoucherId), Variant("")}, &out);
    // A negative return code means the voucher was not deleted; the reason comes in the
    // procedure's @Msg output, and the window keeps the voucher.
    if (rc < 0) {
        const TParam* m = out.FindParam("@Msg");
        info(m ? m->AsString() : std::string());
        return;
    }
    RefreshCashDataWindows();
    RefreshVoucherSearchWindows();
    // Lets go of the deleted id, so that the next save creates a voucher. TypeId survives this,
    // and the list can be read for the same type.
    StartNewVoucher();
    LoadVoucherList(TypeId, 0);
}

void TfrmBilCount::NewClick()
{
    if (AskSaveChanges())
        StartNewVoucher();
}

// Returns true when the caller may replace or close the voucher. That covers nothing to save, a
// successful save and the answer No; Cancel and a refused save return false, and the caller must
// then leave everything as it is.
bool TfrmBilCount::AskSaveChanges()
{
    commitLineSummary(*Grid);
    bool filled = false;
    for (int r = 1; r < Grid->RowCount(); ++r)
        if (!Grid->RowData(r).empty())
            filled = true;
    // Audited, marked and signed vouchers are not asked about.
    if (!filled || !AuditorId.empty() || !MarkerId.empty() || !CashierId.empty())
        return true;
    // A stored voucher only looked at has nothing to save.
    if (VoucherId > 0 && !LoadedState.empty() && ContentState() == LoadedState)
        return true;
    const int answer = ShowMsgDlg("凭证已经发生改变，是否存盘？按[取消]键将不做任何处理返回到录入窗口", "", mkConfirmation,
                                  {mbSave, mbNo, mbCancel});
    if (answer == mrCancel)
        return false;
    // After a successful save the window is empty and VoucherId is 0, so callers cannot count on
    // the old voucher still being there.
    if (answer == mrSave)
        return SaveVoucher();
    return true;
}

// Fills NavList with the ids of one type in the current period, ordered by number, and sets
// NavIndex to -1. A number of 0 takes every voucher of the type; a number above 0 narrows the list
// to it.
void TfrmBilCount::LoadVoucherList(const std::string& typeId, int number)
{
    std::string sql = "select BilId from  d_Cw_Bilndx  where  draft=2 and period=" + std::to_string(currentPeriod());
    if (number > 0)
        sql += " and No=" + std::to_string(number);
    sql += " and counttype=" + std::to_string(StrToIntLoose(typeId)) + "  order by No";
    NavList.clear();
    NavIndex = -1;
    TClientDataSet ds;
    if (DmOpenSQL(sql, &ds))
        for (ds.First(); !ds.Eof(); ds.Next())
            NavList.push_back(StrToIntLoose(fieldText(ds, "BilId")));
    // The type looked in becomes the window's only with a voucher found
    // there: the voucher shown stays in its own type (a save would move it).
    if (number > 0 && !NavList.empty())
        SelectTypeById(typeId);
}

// Shows another voucher of the current type: 0 first, 1 previous, 2 next, any other value last. It
// does nothing when the operator cancels or no voucher is found.
void TfrmBilCount::Navigate(int where)
{
    // A voucher being typed or changed is not dropped for another unasked.
    if (!AskSaveChanges())
        return;
    // The list is read afresh each time, so that vouchers saved since (by
    // anyone) are within reach; the voucher shown is the place 上张 and 下张
    // move from.
    const int was = NavIndex;
    LoadVoucherList(TypeId, 0);
    if (NavList.empty())
        return;
    // The place is found again by id, because vouchers added or removed since may have shifted the
    // positions.
    for (std::size_t i = 0; i < NavList.size(); ++i)
        if (VoucherId > 0 && NavList[i] == VoucherId)
            NavIndex = static_cast<int>(i);
    // A voucher no longer listed leaves its old position as the starting point, limited to the
    // list's end: from position 4 in a list now four long, the start is 3.
    if (NavIndex < 0 && VoucherId > 0 && was >= 0)
        NavIndex = std::min(was, static_cast<int>(NavList.size()) - 1);
    const int last = static_cast<int>(NavList.size()) - 1;
    switch (where) {
    case 0: NavIndex = 0; break;
    // Example with ids 11, 15 and 18 and 15 shown at position 1: previous gives 11, next gives 18,
    // and a further next stays on 18. With no position yet, both start at the first voucher.
    case 1: NavIndex = NavIndex < 0 ? 0 : std::max(0, NavIndex - 1); break;
    case 2: NavIndex = NavIndex < 0 ? 0 : std::min(last, NavIndex + 1); break;
    default: NavIndex = last; break;
    }
    const auto list = NavList;
    const int index = NavIndex;
    RequestedSourceId = 0;
    ClearWindow();
    NavList = list;
    NavIndex = index;
    // Set after ClearWindow, which had reset it. With RequestedSourceId at 0, LoadVoucher looks by
    // this id alone.
    VoucherId = NavList[static_cast<size_t>(NavIndex)];
    LoadVoucher();
}

void TfrmBilCount::LocateClick()
{
    std::string typeId;
    int number = 0;
    if (!ShowVoucherLocate(typeId, number) || !AskSaveChanges())
        return;
    LoadVoucherList(typeId, number);
    // The voucher shown stays when nothing is found. The emptied list does no harm to later steps,
    // as Navigate reads it again.
    if (NavList.empty()) {
        info("没找到对应的凭证！");
        return;
    }
    const auto list = NavList;
    ClearWindow();
    NavList = list;
    // Several vouchers may match; the first is shown and the list keeps the others.
    NavIndex = 0;
    VoucherId = NavList[0];
    LoadVoucher();
}

void TfrmBilCount::BillClick() { OpenLoadCiteBil(VoucherId); }

void TfrmBilCount::InsertLineClick()
{
    const int r = Grid->Row();
    // The line menu calls this method without looking at the button's state, so the lock of the
    // line is tested here.
    if (!Grid->RowEditable(r)) {
        info("只读分录不能进行插分！");
        return;
    }
    Grid->prcInsertRow(r);
    UpdateRowLabels();
}

void TfrmBilCount::DeleteLineClick()
{
    const int r = Grid->Row();
    if (!Grid->RowEditable(r)) {
        info("只读分录不能进行删分！");
        return;
    }
    Grid->SetCells_Subject(r, "");
    Grid->SetCells_SubjectCode(r, "");
    Grid->SetCells_Abstract(r, "");
    Grid->SetRowData(r, "");
    Grid->prcDeleteRow(r);
    // Deleting row 5 of 5 leaves four rows, so the cursor goes to row 4; deleting a middle row
    // leaves it on the row that moved up.
    Grid->SetRow(std::min(r, Grid->RowCount()));
    // The keyboard goes back to the current cell, also when the row number
    // stayed (the last or the first line deleted) and its old cell is gone.
    Grid->SelectCell(Grid->FocusedSlot(), Grid->Col());
    UpdateRowLabels();
}

// Opens the cash-flow allocation for a stored voucher that is neither reversed nor marked. The
// amount to allocate is the net of its cash lines.
void TfrmBilCount::FlowClick()
{
    if (VoucherId <= 0)
        return;
    if (StampKind != skNone) {
        info("红冲，标错作废的凭证不能进行现金流量分配!");
        return;
    }
    double d = 0;
    // Cash in of 500 and out of 200 leaves 300 to allocate. A transfer of 500 between two such
    // accounts leaves 0 and needs no allocation, which the test below reports.
    for (int r = 1; r <= Grid->RowCount(); ++r)
        if (Grid->Cells(20, r) == "True")
            d += Grid->Cells_Debit(r) - Grid->Cells_Lend(r);
    if (std::fabs(d) <= 0.01) {
        info("该凭证用于核算现金科目借贷平衡，不用再进行分配!");
        return;
    }
    // Another operator allocating this voucher holds it.
    TClientDataSet lock;
    if (DmOpenSQL("select FlowLock, MoneyflowId from d_CW_Bilndx where BilId=" + std::to_string(VoucherId), &lock) &&
        lock.RecordCount() > 0) {
        lock.First();
        const std::string holder = Trim(fieldText(lock, "MoneyflowId"));
        if (lock.FieldByName("FlowLock")->AsInteger() != 0 && !holder.empty() && holder != OperatorID) {
            info("该凭证正在被其他操作员进行现金流量分配，不能同时分配!");
            return;
        }
    }
    // The arguments carry pointers to these two strings, so both must live until Open returns.
    std::string date = edtDate->Text, amount = FloatToStr(d);
    TOpenerArgs args;
    args.BilId = VoucherId;
    args.Text1 = &date;
    args.Text2 = &amount;
    TOpenerTable::Instance().Open("ShowCashAllot", args);
}

void TfrmBilCount::DetailLedgerClick()
{
    const int r = Grid->Row();
    if (r < 1 || r > Grid->RowCount())
        return;
    const std::string id = Grid->RowData(r);
    if (id.empty())
        return;
    // The ledger opens for the dates of the current period, which may differ from the period of
    // the voucher shown.
    std::string start, end;
    GetPeriodDates(currentPeriod(), start, end);
    TParamsList list;
    list.AddTerm(15, "开始时间", start, start);
    list.AddTerm(16, "结束时间", end, end);
    list.AddTerm(85, "会计科目", Grid->Cells_Subject(r), id);
    list.AddTerm(42, "包括未记账凭证", "1", "1");
    list.AddTerm(45, "bCustom04", "1", "1", false);
    OpenFunctionByCaption(0, 0, "明细分类账", &list);
}

void TfrmBilCount::BalanceInfoClick()
{
    const int r = Grid->Row();
    if (r >= 1 && r <= Grid->RowCount() && !Grid->RowData(r).empty())
        ShowLatestBalance(Grid->RowData(r));
}

// Gives one row per grid line with the five texts in GrdPrint's column order. A negative amount is
// printed as a positive one on the other side: a debit of -50 appears as 50 under credit. Zero
// stays blank.
std::vector<std::vector<std::string>> TfrmBilCount::FillPrintData() const
{
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= Grid->RowCount(); ++r) {
        const double d = Grid->Cells_Debit(r), l = Grid->Cells_Lend(r);
        std::string debit, lend;
        if (l > 0)
            lend = AmountFixedText(l);
        else if (l < 0)
            debit = AmountFixedText(-l);
        if (d > 0)
            debit = AmountFixedText(d);
        else if (d < 0)
            lend = AmountFixedText(-d);
        rows.push_back({std::to_string(r), Grid->Cells_Abstract(r), Grid->Cells_Subject(r), debit, lend});
    }
    return rows;
}

void TfrmBilCount::LoadPrintGrid()
{
    // Row 0 holds the headings, so there is one row more than there are lines and the data starts
    // in row 1.
    GrdPrint->RowCount = static_cast<int>(PrintRows.size()) + 1;
    for (std::size_t r = 0; r < PrintRows.size(); ++r)
        for (std::size_t c = 0; c < PrintRows[r].size() && c < 5; ++c)
            GrdPrint->SetCellAt(static_cast<int>(c), static_cast<int>(r) + 1, PrintRows[r][c]);
}

// Puts the header values and signatures into Params for the print, hidden as conditions. It reads
// the window, so it must run before a save empties it.
void TfrmBilCount::SetPrintConditions()
{
    if (!Params)
        return;
    const struct {
        int kind;
        const char* caption;
        std::string value;
    } conditions[] = {{3, "凭证号", std::string(lblType->Caption) + "字" + std::string(edtNo->Text)},
                      {46, "附件张数", edtSheet->Text},
                      {47, "摘要", edtSummary->Text},
                      {17, "制单日期", edtDate->Text}};
    for (const auto& c : conditions) {
        // The template's header fields are named by these captions.
        if (ToneTerm* t = Params->FindTerm(c.kind))
            t->Caption = c.caption;
        Params->SetParamValue(c.kind, c.value);
        Params->SetParamText(c.kind, c.value);
        Params->SetParamVisible(c.kind, false);
    }
    // The signatures under the voucher, as the window shows them; a voucher
    // not stored yet is made by the operator.
    const std::string chief = lblChief->Caption;
    // The chief's name is kept nowhere but in the label. The separator is three characters long,
    // so the name starts at colon + 3; without a chief the rest is empty.
    const std::size_t colon = chief.find(" : ");
    const struct {
        int kind;
        const char* caption;
        std::string name;
    } signatures[] = {{kPrintChief, "会计主管", colon == std::string::npos ? std::string() : Trim(chief.substr(colon + 3))},
                      {kPrintPoster, "记账", PosterName},
                      {kPrintAuditor, "审核", AuditorName},
                      {kPrintCashier, "出纳", CashierName},
                      {kPrintMaker, "制单", VoucherId > 0 ? MakerName : OperatorName}};
    for (const auto& sgn : signatures) {
        Params->AddTerm(sgn.kind, sgn.caption, sgn.name, sgn.name, false);
        Params->SetParamText(sgn.kind, sgn.name);
        Params->SetParamValue(sgn.kind, sgn.name);
    }
}

// Mode 0 prints and mode 10 shows the preview. With switch 46 on, printing an unsaved voucher
// saves it first, and a cancelled question or a refused save prints nothing. The preview skips
// this question.
void TfrmBilCount::PrintClick(int mode)
{
    // The print data is taken before a save clears the window, so that the
    // voucher just saved is the one printed.
    commitLineSummary(*Grid);
    PrintRows = FillPrintData();
    LoadPrintGrid();
    SetPrintConditions();
    if (mode == 0 && VoucherId <= 0 && SystemSwitch(46)) {
        if (ShowMsgDlg(" 是否保存当前单据的数据", "", mkConfirmation, {mbOK, mbCancel}) != mrOk)
            return;
        if (!SaveVoucher())
            return;
        // SaveVoucher has emptied the window, but PrintRows, the print grid and the conditions
        // still hold the voucher. The new voucher is started after the print has used them.
        PrintForm(mode);
        StartNewVoucher();
        return;
    }
    PrintForm(mode);
}

// ---- openers --------------------------------------------------------------------------------

TfrmBilCount* OpenBilCount(int voucherId, int sourceBilId)
{
    // The form frees itself when closed, so the caller must neither delete the returned pointer
    // nor use it after that.
    auto* f = new TfrmBilCount(Application->MainForm(), false);
    f->Show();
    f->OpenVoucher(voucherId, sourceBilId, true);
    return f;
}

TfrmBilCount* OpenCountDialog(int voucherId, int sourceBilId)
{
    auto* f = new TfrmCountDialog(Application->MainForm());
    // In the middle of the main window, never with its title bar off the
    // screen.
    if (TForm* main = Application->MainForm(); main && main != f)
        f->SetBounds(std::max(0, main->Left + (main->Width - f->Width) / 2),
                     std::max(0, main->Top + (main->Height - f->Height) / 2), f->Width, f->Height);
    // Opened from a modal window (the posting wizard, the pay payment, the
    // cashier's voucher picker), the dialog takes the input itself until it
    // closes: the modal window would otherwise block it.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i) != f && Screen->Forms(i)->Modal()) {
            // Qt applies a changed modality when a window is shown, so this is set before Show.
            f->setWindowModality(Qt::ApplicationModal);
            break;
        }
    f->Show();
    // Without the rights check, the buttons keep the visibility build gave them and the voucher's
    // state alone enables or disables them.
    f->OpenVoucher(voucherId, sourceBilId, false);
    return f;
}

} // namespace karst::ledger
