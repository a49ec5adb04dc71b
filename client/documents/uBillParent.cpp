#include "uBillParent.h"

#include "KarstCommon.h"
#include "KarstOther.h"
#include "ParamsList.h"
#include "uBillNumberText.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <QApplication>

#include <cmath>

namespace {

void info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }
bool askYesNo(const std::string& text) { return ShowMsgDlg(text, "提示", mkConfirmation, {mbYes, mbNo}) == mrYes; }

std::string amountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}
std::string priceText(double x)
{
    std::string s;
    PriceToStr(s, x);
    return s;
}
std::string floatText(double x)
{
    std::string s;
    FloatToText(s, x);
    return s;
}
std::string shortened(const std::string& name)
{
    std::string s;
    ShortenText(name, s);
    return s;
}
std::string noBlanks(const std::string& text)
{
    std::string s;
    RemoveSpaces(text, s);
    return s;
}
std::string fieldText(TSClientDataSet* ds, const std::string& name)
{
    TField* f = ds->FindField(name);
    return f ? f->AsString() : std::string();
}
bool oneOf(int v, std::initializer_list<int> set)
{
    for (int x : set)
        if (x == v)
            return true;
    return false;
}
// The case-insensitive, global replacement of a summary token.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    return StringReplace(text, from, to, true, true);
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

TKarstTButton* TfrmBillParent::toolButton(const char* name, const char* caption, int tag, TBtnType type)
{
    return AddToolButton(this, name, caption, type, tag);
}

TfrmBillParent::TfrmBillParent(TComponent* AOwner, int ABilType, int) : TfrmMDIParent(AOwner)
{
    ABilType_ = ABilType;
    // Step 1: the module caption came from the session (TfrmMDIParent), its rights now.
    LoadRights();
    nDraft = 3;
    // Esc leaves the bill (退出, with the question about unsaved data) from
    // the header and the grid alike; a cell editor keeps its Esc (it puts
    // the old text back) and an open drop-down or picker keeps its own.
    // Enter is the controls' own: the list window's Enter (open the current
    // row) does not apply to a bill.
    OnKeyPress = [this](TObject*, char32_t& key) {
        if (key != 27) return;
        key = 0;
        Close();
    };
    buildComponents();
}

TfrmBillParent::~TfrmBillParent() = default;

void TfrmBillParent::buildComponents()
{
    Name = "frmBillParent";
    edtCondition->Visible = false;
    sbtnFilter->Visible = false;
    sbtnLocate->Visible = false;
    sbtnColumnSet->Visible = false;
    SetBounds(Left, Top, 900, 600);

    tbtnNew = toolButton("tbtnNew", "新增", 0, tbtNew);
    tbtnCancel = toolButton("tbtnCancel", "取消", 0, tbtCancel);
    tbtnSave = toolButton("tbtnSave", "保存", 1, tbtSave);
    tbtnSaveAs = toolButton("tbtnSaveAs", "存为草稿", 1);
    tbtSelAssemble = toolButton("tbtSelAssemble", "调用模板", 0);
    tbtnLine1 = toolButton("tbtnLine1", "", 0);
    tbtnCount = toolButton("tbtnCount", "调阅凭证", 4);
    tbtnPrint = toolButton("tbtnPrint", "打印", 2);
    tbtnRed = toolButton("tbtnRed", "红冲", 3);
    tbtnOver = toolButton("tbtnOver", "终止执行", 0);
    tbtnProcess = toolButton("tbtnProcess", "收款过程", 0);
    tbtnAccountDetail = toolButton("tbtnAccountDetail", "科目详情", 0);
    tbtnAccountDetail->Enabled = false;
    tbtnLine3 = toolButton("tbtnLine3", "", 0);
    tbtnFirst = toolButton("tbtnFirst", "首张", 0);
    tbtnPrev = toolButton("tbtnPrev", "上张", 0);
    tbtnNext = toolButton("tbtnNext", "下张", 0);
    tbtnLast = toolButton("tbtnLast", "末张", 0);
    tbtnLine4 = toolButton("tbtnLine4", "", 0);
    tbtnClose = toolButton("tbtnClose", "关闭", 0, tbtClose);
    tbtnLine2 = tbtnLine1;

    PnlMark = new TKarstkPanel(this);
    PnlMark->Name = "PnlMark";
    PnlMark->Parent = PanleTop;
    PnlMark->Caption = "";
    PnlMark->SetBounds(10, 13, 90, 30);
    PnlMark->Visible = false;
    lblMark = new TLabel(this);
    lblMark->Name = "lblMark";
    lblMark->Parent = PnlMark;
    lblMark->Caption = "执行完毕";
    lblMark->SetBounds(10, 8, 70, 15);

    PnlDateBillNo = new TKarstkPanel(this);
    PnlDateBillNo->Name = "PnlDateBillNo";
    PnlDateBillNo->Parent = PanleTop;
    PnlDateBillNo->Caption = "";
    PnlDateBillNo->SetBounds(560, 4, 300, 50);
    dtpBillDate = new TSLabelDate(this);
    dtpBillDate->Name = "dtpBillDate";
    dtpBillDate->Parent = PnlDateBillNo;
    dtpBillDate->Caption = "录单日期";
    dtpBillDate->SetBounds(70, 2, 120, 20);
    edtNumber = new TSLabelBtnEdit(this);
    edtNumber->Name = "edtNumber";
    edtNumber->Parent = PnlDateBillNo;
    edtNumber->Caption = "单据编号";
    edtNumber->SetBounds(70, 26, 200, 20);
    edtNumber->OnBtnClick = [this](TObject*) { MakeBillNumber(); };
    // A new bill whose date the operator changes is numbered for its new
    // day: the date in the number and the day's or month's counter follow
    // it. A stored draft is, where its number would be another on that day.
    dtpBillDate->OnChange = [this](TObject*) {
        const double day = std::floor(double(dtpBillDate->Date));
        if (nDraft == 2 || day == numberedDay_)
            return;
        if (BilId == 0 ? nDraft == 3 : NumberFollowsDay(numberedDay_, day))
            MakeBillNumber();
    };

    pnlBillTitle = new TKarstkPanel(this);
    pnlBillTitle->Name = "pnlBillTitle";
    pnlBillTitle->Parent = PanelMain;
    pnlBillTitle->Align = alTop;
    pnlBillTitle->Height = 84;
    pnlBillTitle->Caption = "";
    pnlBillTitle->Color = RGB(222, 233, 235);
    static const char* const captions[9] = {"往来单位", "经 手 人", "部    门", "仓    库", "摘    要",
                                            "其他经手人", "自 定 义", "自 定 义", "自 定 义"};
    for (int i = 0; i < 9; ++i) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = "edtTitl" + std::to_string(i + 1);
        e->Parent = pnlBillTitle;
        e->Caption = captions[i];
        e->SetBounds(80 + (i % 3) * 280, 4 + (i / 3) * 26, 190, 20);
        e->Visible = false;
        e->OnChange = [this, e](TObject*) { HeaderEditChange(e); };
        edtTitl[i] = e;
    }

    PnlTotal = new TKarstkPanel(this);
    PnlTotal->Name = "PnlTotal";
    PnlTotal->Parent = PanelMain;
    PnlTotal->Align = alBottom;
    PnlTotal->Height = 56;
    PnlTotal->Caption = "";
    auto label = [this](const char* name, int x, int y) {
        auto* l = new TLabel(this);
        l->Name = name;
        l->Parent = PnlTotal;
        l->Caption = "";
        l->SetBounds(x, y, 160, 15);
        return l;
    };
    lblNum = label("lblNum", 8, 4);
    lblAmountZQ = label("lblAmountZQ", 180, 4);
    lblAmountZF = label("lblAmountZF", 360, 4);
    lblYF = label("lblYF", 540, 4);
    auto edit = [this](const char* name, const char* caption, int x) {
        auto* e = new TSLabelBtnEdit(this);
        e->Name = name;
        e->Parent = PnlTotal;
        e->Caption = caption;
        e->SetBounds(x, 28, 150, 20);
        return e;
    };
    edtAccount = edit("edtAccount", "付款帐户", 70);
    edtAccount->ParaType = bBtype;
    edtAccount->SubjectType = stBankroll;
    edtAmount = edit("edtAmount", "付款金额", 300);
    edtAmount->DataType = dtAmount;
    edtYF = edit("edtYF", "优惠金额", 530);
    edtYF->DataType = dtAmount;
    edtYF->BtnVisible = false;

    PnlCheck = new TKarstkPanel(this);
    PnlCheck->Name = "PnlCheck";
    PnlCheck->Parent = PanelMain;
    PnlCheck->Align = alBottom;
    PnlCheck->Height = 22;
    PnlCheck->Caption = "";
    PnlCheck->Visible = false;
    static const char* const checkCaptions[5] = {"审查人一", "审查人二", "审查人三", "审查人四",
                                                 "审查人五"};
    for (int i = 0; i < 5; ++i) {
        auto* l = new TSLabelLabel(this);
        l->Name = i == 0 ? std::string("InputId") : "InputId" + std::to_string(i);
        l->Parent = PnlCheck;
        l->CaptionName = checkCaptions[i];
        l->Tag = i + 1;
        l->SetBounds(8 + i * 170, 4, 160, 15);
        if (i > 0)
            l->OnClick = [this, i](TObject*) { InputIdClick(i + 1); };
        InputIdLabel[i] = l;
    }

    PnlBottom = new TKarstkPanel(this);
    PnlBottom->Name = "PnlBottom";
    PnlBottom->Parent = PanelMain;
    PnlBottom->Align = alBottom;
    PnlBottom->Height = 30;
    PnlBottom->Caption = "";

    GrdMain = new TVibGridsM(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnKeyPress = [this](TObject*, char32_t& key) {
        if (key == U'\r') {
            GridKeyEnter();
            KeepGridFocus();
        } else if (key == 27) {
            // Esc in the cell editor only cancels what was typed; on the grid,
            // or in an editor with nothing typed into it (the grid opens one
            // on its current cell), it leaves the window (which asks about
            // unsaved data first).
            TInplaceEdit* editor = GrdMain->InplaceEditor();
            if (!editor || !editor->isVisible() || !editor->isModified()) {
                key = 0;
                Close();
            }
        }
    };
    GrdMain->OnDblClick = [this](TObject*) {
        GridDblClick();
        KeepGridFocus();
    };
    GrdMain->OnBeforeEdit = [this](TObject*, int c, int r) { GridBeforeEdit(c, r); };
    GrdMain->OnAfterEdit = [this](TObject*, int c, int r) { GridAfterEdit(c, r); };
    // Tab goes from the lines on to the payment and the discount under them,
    // in the order they stand.
    QWidget::setTabOrder(GrdMain->Handle(), edtAccount->InnerEdit()->Handle());
    QWidget::setTabOrder(edtAccount->InnerEdit()->Handle(), edtAmount->InnerEdit()->Handle());
    QWidget::setTabOrder(edtAmount->InnerEdit()->Handle(), edtYF->InnerEdit()->Handle());

    cdsBilId = new TSClientDataSet();
    cdsPrice = new TSClientDataSet();
    cdsBillKind = new TSClientDataSet();
    owned_.emplace_back(cdsBilId);
    owned_.emplace_back(cdsPrice);
    owned_.emplace_back(cdsBillKind);

    auto item = [](TPopupMenu* menu, const char* name, const char* caption, std::function<void()> action) {
        auto* m = new TMenuItem(menu);
        m->Name = name;
        m->Caption = caption;
        m->OnClick = [action](TObject*) { action(); };
        menu->Items->Add(m);
        return m;
    };
    pMAction = new TPopupMenu(this);
    pMAction->Name = "pMAction";
    MselectBil = item(pMAction, "MselectBil", "选单(&S)", [this] { SelectSource('S'); });
    MLookBil = item(pMAction, "MLookBil", "单据查找(&L)", [this] { SelectSource('L'); });
    MPrintSet = item(pMAction, "MPrintSet", "打印设置", [] {});
    MPrint = item(pMAction, "MPrint", "打印", [this] { tbtnPrintClick(); });
    MPrintPreiew = item(pMAction, "MPrintPreiew", "打印预览", [this] {
        PreviewRequested = true;
        tbtnPrintClick();
    });
    PopGrd = new TPopupMenu(this);
    PopGrd->Name = "PopGrd";
    NGoods = item(PopGrd, "NGoods", "商品", [this] { OpenLineGoods(GrdMain); });
    NDel = item(PopGrd, "NDel", "删除一行", [this] { DeleteCurrentLine(); });
    GrdMain->PopupMenu = PopGrd;
    PopMain = new TPopupMenu(this);
    PopMain->Name = "PopMain";
    MenuItem2 = item(PopMain, "MenuItem2", "保存", [this] {
        if (tbtnSave->Enabled && tbtnSave->OnClick)
            tbtnSave->OnClick(tbtnSave);
    });
    NBase = item(PopMain, "NBase", "基础资料(&G)", [] {});
    NUint = item(PopMain, "NUint", "往来单位", [this] { OpenHeaderRecord(1); });
    NDepartment = item(PopMain, "NDepartment", "部门", [this] { OpenHeaderRecord(2); });
    NEmployee = item(PopMain, "NEmployee", "职员", [this] { OpenHeaderRecord(3); });
    NStock = item(PopMain, "NStock", "仓库", [this] { OpenHeaderRecord(4); });
    NGtype = item(PopMain, "NGtype", "商品", [this] { NGoods->OnClick(NGoods); });
    for (TMenuItem* m : {NBase, NUint, NDepartment, NEmployee, NStock, NGtype})
        m->Visible = false;
    // 选单 is on the window's menu (the one of its tool bar) too.
    NSelectBil = item(PopMain, "NSelectBil", "选单(&S)", [this] {
        if (MselectBil->Visible && MselectBil->Enabled)
            SelectSource('S');
    });
    NextItem = item(PopMain, "Next", "退出", [this] { Close(); });
    MHelp = item(PopMain, "MHelp", "帮助", [this] { ShowModuleHelp(); });

    // The menus' keys act from any control of the window; a right click on
    // the bill's body (header, totals) opens the action menu, elsewhere the
    // window's own menu. Esc stays with the grid (a cell editor's Esc only
    // cancels its edit) and the print set-up item has no key. The save item
    // is shown: a hidden item takes no key here.
    MPrint->ShortCut = ShortCut('P', {ssCtrl});
    MPrintPreiew->ShortCut = ShortCut('Y', {ssCtrl});
    NGoods->ShortCut = ShortCut('G', {ssCtrl});
    NDel->ShortCut = ShortCut(VK_DELETE, {ssCtrl});
    MenuItem2->ShortCut = ShortCut('S', {ssCtrl});
    MenuItem2->Visible = true;
    NUint->ShortCut = ShortCut('B', {ssCtrl});
    NDepartment->ShortCut = ShortCut('D', {ssCtrl});
    NEmployee->ShortCut = ShortCut('E', {ssCtrl});
    NStock->ShortCut = ShortCut('K', {ssCtrl});
    NGtype->ShortCut = ShortCut('G', {ssCtrl});
    MHelp->ShortCut = ShortCut(VK_F1, {});
    MselectBil->ShortCut = ShortCut(VK_F3, {});
    PanelMain->PopupMenu = pMAction;
    PopupMenu = PopMain;

    tbtnNew->OnClick = [this](TObject*) { tbtnNewClick(); };
    tbtnSaveAs->OnClick = [this](TObject*) { tbtnSaveAsClick(); };
    tbtnSave->OnClick = [this](TObject*) { PostCurrentBill(); };
    tbtnRed->OnClick = [this](TObject*) { tbtnRedClick(); };
    tbtnCount->OnClick = [this](TObject*) { tbtnCountClick(); };
    tbtnProcess->OnClick = [this](TObject*) { tbtnProcessClick(); };
    tbtnAccountDetail->OnClick = [this](TObject*) { tbtnAccountDetailClick(); };
    tbtnFirst->OnClick = [this](TObject*) { NavigateBill(0); };
    tbtnPrev->OnClick = [this](TObject*) { NavigateBill(1); };
    tbtnNext->OnClick = [this](TObject*) { NavigateBill(2); };
    tbtnLast->OnClick = [this](TObject*) { NavigateBill(3); };
    tbtnClose->OnClick = [this](TObject*) { Close(); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    // The date and number stay at the right edge when the window is widened
    // (maximised): the title is centred and would slide under them.
    OnResize = [this](TObject* s) {
        FormResize(s);
        PnlDateBillNo->Left = PanleTop->Width - PnlDateBillNo->Width - 10;
    };
}

void TfrmBillParent::Construct(int ABilId)
{
    // Step 2.
    SetBilType(ABilType_);
    Loading = true;
    // Step 3.
    PnlBottom->Visible = BilType == 23;
    PnlDateBillNo->Left = PanleTop->Width - PnlDateBillNo->Width - 10;
    dtpBillDate->Date = LoginDate;
    HeaderEdits.clear();
    PnlCheck->Visible = false;
    GrdMain->Sort = false;
    // Step 4.
    CanEditDraftPrices = CheckRight("允许修改草稿中价格");
    GrdMain->DispTotal = true;
    // Step 5: cost columns masked without the cost-view right.
    if (!oneOf(BilType, {12, 13, 51, 52, 53})) {
        // The tax of a line is its amount times the rate: it gives the
        // amount away as plainly as the amount itself.
        for (const char* c : {"Price", "Amount", "discountprice", "discountamount", "taxprice", "taxamount", "taxtotal"})
            GrdMain->CostColumns.Add(UpperCase(c));
        if (BilType == 51) {
            GrdMain->CostColumns.Add("COSTPRICE");
            GrdMain->CostColumns.Add("COSTAMOUNT");
        }
    }
    // Step 6.
    BuildLayout();
    BindParamControls(0);
    for (TSLabelBtnEdit* e : edtTitl)
        e->OnSelectNextC = [this](TObject*) {
            if (!focusLinesAfterHeader())
                FocusNextControl();
        };
    tbtnPrint->OnClick = [this](TObject*) { tbtnPrintClick(); };
    // The print items follow the print button's right (the button's Tag 2).
    MPrint->Visible = HasRight(tbtnPrint->Tag);
    MPrintPreiew->Visible = HasRight(tbtnPrint->Tag);
    {
        // The tool set chosen by the derived window, now that rights are bound.
        const TTootBarKinds wanted = ToolBtn;
        ToolBtn = TTootBarKinds(static_cast<std::uint16_t>(~wanted.Bits()));
        SetToolBtn(wanted);
    }
    Header.Clear();
    Lines.Clear();
    Ready = true;
    SetupForBillType();
    // Step 7: may the operator see the stored bill?
    if (ABilId > 0 && BilType > 0) {
        const int rc = DmExecuteProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
                                     {Variant(ABilId), Variant("C"), Variant(BilType), Variant(OperatorID)});
        if (rc == -2 || rc == -1) {
            info(rc == -2 ? "你没权限查看他人草稿" : "你没权限查看他人过账单据");
            OpenedOk = false;
            return;
        }
    }
    // Step 8.
    if (ABilId < 1) {
        MakeBillNumber();
        WindowMode = 'A';
    } else {
        WindowMode = 'U';
        BilId = ABilId;
        ReadBill();
    }
    // Step 9.
    Loading = false;
    if (BilType == 3 || BilType == 13)
        NStock->Visible = false;
    if (oneOf(BilType, {21, 22, 23, 27, 28, 29}))
        NUint->Visible = false;
    // Step 10 (a new bill's first header edit takes the keyboard) is done
    // once the window is shown: see FormShow.
    // Step 11: the opening is logged by the MDI base when the window is
    // shown (logging it here too wrote it twice).
    // Step 12.
    if (oneOf(BilType, {2, 3, 43}))
        tbtnProcess->Caption = "付款过程";
    else if (oneOf(BilType, {12, 13, 53}))
        tbtnProcess->Caption = "收款过程";
}

// ---- properties ----------------------------------------------------------------------------------

void TfrmBillParent::SetBilType(int value)
{
    if (value <= 0)
        return;
    BilType = value;
    BillTypeInfo.BilType = value;
    TSClientDataSet ds;
    if (DmOpenSQL("select Name,numberhead,FormatStr,Summary,Inputn,InputName1,InputName2,InputName3,InputName4,"
                  "InputName5 from d_Biltype  where Biltype=" + std::to_string(value),
                  &ds)) {
        BillTypeInfo.Name = Trim(fieldText(&ds, "Name"));
        BillTypeInfo.numberhead = fieldText(&ds, "numberhead");
        BillTypeInfo.FormatStr = fieldText(&ds, "FormatStr");
        BillTypeInfo.Summary = fieldText(&ds, "Summary");
        BillTypeInfo.Inputn = ds.FieldByName("Inputn")->AsInteger();
        BillTypeInfo.InputName1 = fieldText(&ds, "InputName1");
        BillTypeInfo.InputName2 = fieldText(&ds, "InputName2");
        BillTypeInfo.InputName3 = fieldText(&ds, "InputName3");
        BillTypeInfo.InputName4 = fieldText(&ds, "InputName4");
        BillTypeInfo.InputName5 = fieldText(&ds, "InputName5");
        const std::string* names[5] = {&BillTypeInfo.InputName1, &BillTypeInfo.InputName2, &BillTypeInfo.InputName3,
                                       &BillTypeInfo.InputName4, &BillTypeInfo.InputName5};
        for (int i = 0; i < 5; ++i) {
            InputIdLabel[i]->CaptionName = *names[i];
            InputIdLabel[i]->Visible = SystemSwitch(40) && BillTypeInfo.Inputn >= i + 1;
        }
        ModuleCaption = BillTypeInfo.Name;
        SetTitle(BillTypeInfo.Name);
    }
}

void TfrmBillParent::SetBilId(int value)
{
    if (value == BilId)
        return;
    LoadingStoredBill = value > 0;
    ClearForNewBill();
    LoadingStoredBill = false;
    BilId = value;
    if (BilId > 0)
        ReadBill();
}

std::string TfrmBillParent::GetBillDate() const
{
    std::string s;
    DateToText(s, TDateTime(dtpBillDate->Date));
    return s;
}

void TfrmBillParent::SetBillDate(const std::string& date)
{
    dtpBillDate->Date = StrToDateDefault(date, LoginDate);
}

std::string TfrmBillParent::GetBillNumber() const { return edtNumber->Text; }
void TfrmBillParent::SetBillNumber(const std::string& number) { edtNumber->Text = number; }
std::string TfrmBillParent::GetTitle() const { return lblTitle->Caption; }

void TfrmBillParent::SetTitle(const std::string& title)
{
    TfrmMDIParent::SetTitle(title);
    Caption = title;
}

void TfrmBillParent::SetnDraft(int value)
{
    const bool posted = value == 2;
    tbtnSave->Enabled = !posted;
    tbtnAccountDetail->Enabled = posted;
    SetBillEditable(!posted);
    tbtnProcess->Enabled = posted;
    Ready = !posted;
    NDel->Enabled = !posted;
    PnlCheck->Visible = posted || BilId > 0;
    MselectBil->Enabled = !posted;
    NSelectBil->Enabled = !posted;
    nDraft = value;
}

void TfrmBillParent::SetnBillKind(int value)
{
    if (value == nBillKind)
        return;
    nBillKind = value;
    for (auto* e : edtTitl) {
        e->Visible = false;
        e->FieldName.clear();
    }
    BuildLayout();
}

void TfrmBillParent::SetBillEditable(bool editable)
{
    for (auto* e : HeaderEdits) {
        e->BtnEnabled = editable;
        e->ReadOnly = !editable;
    }
    edtNumber->BtnEnabled = editable;
    dtpBillDate->Enabled = editable;
    edtAccount->BtnEnabled = editable;
    edtAmount->BtnEnabled = editable;
    edtAmount->ReadOnly = !editable;
    edtYF->ReadOnly = !editable;
    GrdMain->Sort = !editable;
    TGridOptions o = GrdMain->GetOptions();
    if (editable)
        o << goEditing;
    else
        o >> goEditing;
    GrdMain->SetOptions(o);
}

void TfrmBillParent::SetToolBtn(TTootBarKinds value)
{
    if (value == ToolBtn)
        return;
    ToolBtn = value;
    auto show = [this, &value](TKarstTButton* b, TTootBarKind k, bool byRight) {
        b->Visible = value.Contains(k) && (!byRight || HasRight(b->Tag));
    };
    tbtnLine3->Visible = value.Contains(KProcess) || value.Contains(KOver) || value.Contains(KRed) ||
                         value.Contains(KCheck) || value.Contains(KAccountDetail);
    show(tbtnFirst, KFirst, true);
    show(tbtnNext, KNext, false);
    show(tbtnPrev, KPrev, false);
    show(tbtnLast, KLast, false);
    tbtnAccountDetail->Visible = false;
    show(tbtnProcess, KProcess, true);
    show(tbtnOver, KOver, true);
    show(tbtnRed, KRed, true);
    show(tbtnPrint, KPrint, true);
    show(tbtnSaveAs, KSaveAs, true);
    show(tbtnSave, KSave, true);
    show(tbtnCount, KCount, true);
    show(tbtSelAssemble, KSelAssemble, true);
    show(tbtnCancel, KCancel, false);
    show(tbtnNew, KNew, false);
}

void TfrmBillParent::SetDispState(TDispState value)
{
    if (value == DispState)
        return;
    DispState = value;
    if (value == dNo) {
        PnlMark->Visible = false;
        return;
    }
    PnlMark->Visible = true;
    if (value == dRed) {
        lblMark->Caption = " 已红冲";
        lblMark->Font->Color = clRed;
    } else {
        lblMark->Caption = "执行完毕";
        lblMark->Font->Color = clWindowText;
    }
}

void TfrmBillParent::SetRedDisp(bool value)
{
    if (value == RedDisp)
        return;
    RedDisp = value;
    const TColor c = value ? clRed : clBlack;
    for (int i = 0; i < ComponentCount(); ++i) {
        const std::string cls = Components(i)->ClassName();
        if (cls == "TSLabelBtnEdit")
            static_cast<TSLabelBtnEdit*>(Components(i))->Font->Color = c;
        else if (cls == "TSLabelLabel")
            static_cast<TSLabelLabel*>(Components(i))->Font->Color = c;
    }
    for (int r = 1; r < GrdMain->RowCount; ++r)
        GrdMain->SetColorRow(r, c);
}

void TfrmBillParent::SetBhaveData(bool value) { BhaveData = value; }

// ---- layout --------------------------------------------------------------------------------------

void TfrmBillParent::BuildLayout()
{
    DmOpenSQL("select [fieldname],[columnname],[visible],[readonly],IsData,[required],DispTotal,ColWidth,Datatype,"
              "Istitle,PVisible,SVisible FROM  d_BilColumn  where Biltype=" +
                  std::to_string(BilType) + " order by  visible desc ,Istitle,columnorder ",
              cdsBillKind);
    TColumns& cols = *GrdMain->Columns;
    cols.Clear();
    HeaderEdits.clear();
    cols.AddColumn("FIX", "行号", colkind::Text, -1, 40, true);
    auto flag = [this](const char* name) {
        TField* f = cdsBillKind->FindField(name);
        return f && !f->IsNull() && f->AsInteger() != 0;
    };
    if (cdsBillKind->Active())
        for (cdsBillKind->First(); !cdsBillKind->Eof(); cdsBillKind->Next()) {
            const std::string name = UpperCase(Trim(fieldText(cdsBillKind, "columnname")));
            const bool visible = flag(nBillKind == 0 ? "visible" : nBillKind == 1 ? "PVisible" : "SVisible");
            const std::string caption = fieldText(cdsBillKind, "fieldname");
            if (flag("Istitle")) {
                if (visible)
                    addHeaderEdit(name, caption, flag("required"));
                continue;
            }
            auto c = std::make_unique<TGridColumn>();
            c->FieldName = name;
            c->SetCaption(caption);
            c->Title = caption;
            c->Visible = visible;
            c->Width = 40;
            const int w = cdsBillKind->FieldByName("ColWidth")->AsInteger();
            if (w > 1 && w < 300)
                c->Width = w;
            c->SetSum(flag("DispTotal"));
            c->ReadOnly = name == "TAXTOTAL" || name == "RETAILPRICE" || name == "RETAILAMOUNT" ? true : flag("readonly");
            c->InDataSet = flag("IsData");
            c->Required = flag("required");
            const std::string type = Trim(fieldText(cdsBillKind, "Datatype"));
            const char letter = type.empty() ? 'S' : type[0];
            TColKind kind = colkind::Text;
            switch (letter) {
            case 'A': kind = colkind::Amount; break;
            case 'D': kind = colkind::Discount; break;
            case 'N': kind = colkind::Qty; break;
            case 'P': kind = colkind::Price; break;
            case 'T': kind = colkind::TaxRate; break;
            default: kind = colkind::Text;
            }
            if (name == "PRODATE")
                kind = colkind::Date;
            c->SetKind(kind);
            cols.AddGridColumn(std::move(c));
        }
    if (cols.ColumnIndex("LARGESS") > 0) {
        GrdMain->DisplayList.Clear();
        GrdMain->DisplayList.AddItem("否", "False");
        GrdMain->DisplayList.AddItem("是", "True");
    }
    cols.SetReadOnly("FZNUM", true);
    GrdMain->ApplyColumns();
    if (!CanViewCost && oneOf(BilType, {2, 3, 41, 42, 43, 61, 62, 63}) && nDraft == 3)
        SetPriceColumnsEditable(false);
}

void TfrmBillParent::addHeaderEdit(const std::string& field, const std::string& caption, bool required)
{
    const std::size_t n = HeaderEdits.size();
    if (n >= 9)
        return;
    if (field == "SID")
        NStock->Visible = true;
    else if (field == "UID")
        NUint->Visible = true;
    else if (field == "EID")
        NEmployee->Visible = true;
    else if (field == "DID")
        NDepartment->Visible = true;
    TSLabelBtnEdit* e = edtTitl[n];
    e->Caption = caption;
    e->ParaType = static_cast<TPararType>(BillColumnParamType(field, n >= 7 ? 0 : BilType));
    e->FieldName = field;
    e->CheckSpace = required;
    e->Visible = true;
    HeaderEdits.push_back(e);
    if (e->ParaType == 0 && n != 0)
        e->BtnVisible = false;
    // A typed text is checked against its column's width when the bill is
    // saved; only a picker's search text has a fixed limit.
    e->MaxLength = e->BtnVisible ? 50 : 0;
    if (n < 6) {
        if (field == "EID" && SystemSwitch(41)) {
            e->Text = OperatorName;
            e->Typeid = OperatorID;
            e->Enabled = false;
        }
        if (field == "AMOUNT")
            e->DataType = dtAmount;
    }
}

TSLabelBtnEdit* TfrmBillParent::HeaderEdit(const std::string& fieldName) const
{
    const std::string n = UpperCase(fieldName);
    for (auto* e : HeaderEdits)
        if (e->FieldName == n)
            return e;
    return nullptr;
}

std::string TfrmBillParent::GetTitleValue(const std::string& fieldName, bool asText) const
{
    TSLabelBtnEdit* e = HeaderEdit(fieldName);
    if (!e)
        return {};
    return !e->BtnVisible || asText ? std::string(e->Text) : std::string(e->Typeid);
}

void TfrmBillParent::FocusTitleEdit(const std::string& fieldName)
{
    if (TSLabelBtnEdit* e = HeaderEdit(fieldName))
        e->SetFocus();
}

// ---- numbering and navigation ----------------------------------------------------------------------

void TfrmBillParent::MakeBillNumber()
{
    if (!SystemSwitch(13) || LoadingStoredBill) {
        edtNumber->Text = "";
        return;
    }
    std::string number;
    numberedDay_ = std::floor(double(dtpBillDate->Date));
    renumbered_ = BilId > 0;
    const TDateTime when(std::floor(dtpBillDate->Date) + (double(LoginDate) - std::floor(double(LoginDate))));
    FormatBillNumber(BillTypeInfo, number, when);
    // With unique numbers the counter is moved on past every number a bill
    // holds already: after the counters are reset, or the rules changed to a
    // shared or a new counter, it stands on numbers taken long ago, and a
    // number proposed taken would only be refused by the post. A pattern
    // without a counter gives the same number again and is left as it is.
    if (SystemSwitch(48)) {
        std::string previous;
        while (number != previous && BillNumberTaken(BilId, BilType, number)) {
            previous = number;
            if (!AdvanceBillCounter(BilType, GetBillDate()))
                break;
            FormatBillNumber(BillTypeInfo, number, when);
        }
    }
    edtNumber->Text = number;
}

bool TfrmBillParent::NumberFollowsDay(double fromDay, double toDay) const
{
    if (fromDay < 0)
        return true;
    const TDateTime from(fromDay), to(toDay);
    std::string rule;
    GetSystemData("Brule3", rule);
    const std::string period = StrToIntLoose(rule) == 2 ? "yyyy-mm-dd" : StrToIntLoose(rule) == 1 ? "yyyy-mm" : "";
    if (!period.empty() && FormatDateTime(period, from) != FormatDateTime(period, to))
        return true;
    const std::string pattern = StringReplace(BillTypeInfo.FormatStr, "\r", "");
    return ExpandBillNumber(pattern, from, "", "", "", 0) != ExpandBillNumber(pattern, to, "", "", "", 0);
}

bool TfrmBillParent::BillNumberTaken(int bilId, int billType, const std::string& number)
{
    return DmExecuteProc("d_GetBilNumber;1", {"@nWork", "@nBiltype", "@szDate", "@szNumberin", "@szNumber"},
                         {Variant(1), Variant(billType), Variant(std::to_string(bilId)), Variant(number), Variant("")}) !=
           0;
}

bool TfrmBillParent::NavigateBill(int direction)
{
    Loading = true;
    if (!cdsBilId->Active() || cdsBilId->RecordCount() == 0) {
        if (BilType == 1 || BilType == 11)
            DmOpenSQL("SELECT BILID,Number FROM  d_Order  where Biltype=" + std::to_string(BilType) + "   order by Number ",
                      cdsBilId);
        else
            DmOpenSQL("SELECT BILID,Number FROM  d_Bilndx  where Biltype=" + std::to_string(BilType) +
                          "   and  draft=2 order by Number ",
                      cdsBilId);
    }
    bool found = false;
    int id = 0;
    if (cdsBilId->Active() && cdsBilId->RecordCount() > 0) {
        // The neighbours by number, found by reading the ordered list.
        const std::string current = edtNumber->Text;
        std::vector<std::pair<std::string, int>> rows;
        for (cdsBilId->First(); !cdsBilId->Eof(); cdsBilId->Next())
            rows.emplace_back(fieldText(cdsBilId, "Number"), cdsBilId->FieldByName("BILID")->AsInteger());
        if (direction == 0) {
            found = true, id = rows.front().second;
        } else if (direction == 3) {
            found = true, id = rows.back().second;
        } else if (direction == 1) {
            for (const auto& r : rows)
                if (r.first < current)
                    found = true, id = r.second;
        } else {
            for (const auto& r : rows)
                if (r.first > current) {
                    found = true, id = r.second;
                    break;
                }
        }
    }
    if (found)
        SetBilId(id);
    Loading = false;
    return found;
}

// ---- loading -------------------------------------------------------------------------------------------

void TfrmBillParent::ReadBill()
{
    TSClientDataSet* ds = Loaded();
    const int rc = DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
                              {Variant(BilId), Variant("T"), Variant(BilType), Variant(OperatorID)}, ds);
    if (rc == -2) {
        info("你没权限查看他人草稿");
        return;
    }
    if (rc == -1) {
        info("你没权限查看他人过账单据");
        return;
    }
    const bool red = Trim(fieldText(ds, "Red")) == "T" && Trim(fieldText(ds, "RedOld")) == "T";
    if (BilType != 1 && BilType != 11 && ds->Active() && ds->RecordCount() > 0)
        SetnBillKind(StrToIntLoose(fieldText(ds, "BillType")));
    if (ShowBillTitle())
        ShowBillRows();
    SetRedDisp(red);
    Header.BilId = BilId;
    // The loaded texts are the ones a picker-only edit keeps when the focus
    // leaves it: an edit that had the focus while the bill was loaded would
    // otherwise put back the text it had before (often none) and lose the id.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* e = dynamic_cast<TSCustomLabelBtnEdit*>(Components(i)))
            e->LastText = std::string(e->Text);
    if (GrdMain->Visible && GrdMain->CanFocus())
        GrdMain->SetFocus();
}

bool TfrmBillParent::ShowBillTitle()
{
    TSClientDataSet* ds = Loaded();
    if (!ds->Active() || ds->RecordCount() == 0)
        return false;
    for (auto* e : HeaderEdits) {
        const std::string f = e->FieldName;
        if (!ds->FindField(f))
            continue;
        if (f == "UID" || f == "SID" || f == "SID2" || f == "DID" || f == "EID") {
            const std::string letter = f.substr(0, 1);
            e->Typeid = Trim(fieldText(ds, f));
            e->PerSonCode = Trim(fieldText(ds, letter + "PersonCode"));
            e->Text = Trim(fieldText(ds, f == "SID2" ? std::string("sFullName2") : letter + "FullName"));
        } else {
            e->Text = fieldText(ds, f);
        }
    }
    // The stored number was made for the stored day.
    numberedDay_ = std::floor(double(StrToDateDefault(Trim(fieldText(ds, "Date")), LoginDate)));
    SetBillDate(Trim(fieldText(ds, "Date")));
    edtNumber->Text = Trim(fieldText(ds, "Number"));
    SetnDraft(StrToIntLoose(fieldText(ds, "draft")));
    if (BilType != 1 && BilType != 11) {
        const char* ids[5] = {"InputId", "InputId1", "InputId2", "InputId3", "InputId4"};
        for (int i = 0; i < 5; ++i) {
            InputIdLabel[i]->CaptionValue = shortened(Trim(fieldText(ds, "InputName" + std::to_string(i + 1))));
            InputIdLabel[i]->Typeid = Trim(fieldText(ds, ids[i]));
        }
        // A draft made from an order or a bill keeps what it was made from
        // when posted from here: its lines' sources are order lines or
        // bill lines by that type.
        SourceBilid = StrToIntLoose(fieldText(ds, "SourceBilid"));
        SourceBilType = StrToIntLoose(fieldText(ds, "SourceBilType"));
        if (Trim(fieldText(ds, "Red")) == "F" && Trim(fieldText(ds, "RedOld")) == "T")
            SetDispState(dRed);
    }
    if (nDraft == 3)
        SetToolBtn(TTootBarKinds(ToolBtn) >> KFirst >> KNext >> KPrev >> KLast);
    return true;
}

void TfrmBillParent::ShowBillRows()
{
    TSClientDataSet lines;
    lines.CalcExprList.Add("FZNUM;Num/UnitRate1");
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(BilId), Variant("D"), Variant(BilType), Variant(OperatorID)}, &lines);
    if (lines.Active() && lines.RecordCount() > 0) {
        lines.First();
        GrdMain->LoadFromDataSet(&lines);
        GrdMain->CalcTotals();
        ShowBillTotals();
        if (nDraft == 3) {
            GrdMain->InsertRow(GrdMain->RowCount - 1);
            GrdMain->ResetRow(GrdMain->RowCount - 2);
        }
    }
    if (oneOf(BilType, {43, 53, 91, 92})) {
        TSClientDataSet acc;
        DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
                   {Variant(BilId), Variant("A"), Variant(BilType), Variant(OperatorID)}, &acc);
        if (acc.Active() && acc.RecordCount() > 0) {
            acc.First();
            edtAccount->Typeid = Trim(fieldText(&acc, "Bid"));
            edtAccount->Text = Trim(fieldText(&acc, "BFullName"));
            edtAmount->Text = amountText(std::fabs(acc.FieldByName("Amount")->AsFloat()));
        }
        return;
    }
    if (BilType == 1 || BilType == 11) {
        bool all = lines.Active() && lines.RecordCount() > 0;
        if (all)
            for (lines.First(); !lines.Eof(); lines.Next())
                if (lines.FieldByName("ToNum")->AsFloat() < lines.FieldByName("NUM")->AsFloat())
                    all = false;
        if (all)
            SetDispState(dOver);
    }
    if (!CanEditDraftPrices && nDraft == 3 && BilId > 0)
        SetPriceColumnsEditable(false);
    if (oneOf(BilType, {21, 24, 25, 27, 28, 61, 62, 71, 72}) && nDraft != 2)
        RefreshCostPrices();
}

void TfrmBillParent::ShowBillTotals()
{
    lblNum->Caption = "数量合计 : " + floatText(GrdMain->Num);
    double zf = GrdMain->Amount;
    if (GrdMain->DicCountAmount > 0)
        zf = GrdMain->DicCountAmount;
    if (GrdMain->TaxAmount > 0)
        zf = GrdMain->TaxAmount;
    std::string zq = floatText(GrdMain->Amount), zfText = floatText(zf);
    if (TotalsMasked())
        zq = zfText = "***";
    lblAmountZQ->Caption = "折前金额合计 : " + zq;
    lblAmountZF->Caption = "折后金额合计 : " + zfText;
    AmountZF = zf;
}

bool TfrmBillParent::TotalsMasked() const { return !CanViewCost && !oneOf(BilType, {12, 13, 22}); }

bool TfrmBillParent::RowHasKey(int row) const
{
    return !Trim(GrdMain->GetCellByName("GID", row)).empty() || !Trim(GrdMain->GetCellByName("BID", row)).empty();
}

int TfrmBillParent::LastDataRow() const { return GrdMain->RowCount - 2; }

bool TfrmBillParent::BillHasRows()
{
    if (!GrdMain->EnterPressed && GrdMain->Row > 0)
        RecalcPendingEdit();
    for (int r = 1; r <= LastDataRow(); ++r)
        if (RowHasKey(r))
            return true;
    return false;
}

void TfrmBillParent::ClearForNewBill()
{
    BilId = 0;
    editStarts_.clear();
    for (int r = 1; r < GrdMain->RowCount; ++r)
        for (int c = 1; c < GrdMain->ColCount; ++c)
            GrdMain->SetCells(c, r, "");
    // The next bill's lines start at the first cell of the first line, not
    // in the column where the last bill's entry ended (a goods code typed
    // there went into its price).
    if (GrdMain->RowCount > 1) {
        for (int c = 1; c < GrdMain->ColCount; ++c)
            if (GrdMain->Columns->GetVisibleAt(c)) {
                GrdMain->Col = c;
                break;
            }
        GrdMain->Row = 1;
    }
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        const std::string cls = c->ClassName();
        if (cls == "TSLabelBtnEdit") {
            auto* e = static_cast<TSLabelBtnEdit*>(c);
            const std::string f = e->FieldName;
            if (f == "EID" && SystemSwitch(41)) {
                e->Text = OperatorName;
                e->Typeid = OperatorID;
                continue;
            }
            if ((f == "EID" || f == "SID" || f == "SID2") && SystemSwitch(18))
                continue;
            e->Text = "";
            e->Typeid = "";
            e->PerSonCode = "";
        } else if (cls == "TSLabelLabel") {
            static_cast<TSLabelLabel*>(c)->CaptionValue = "";
        }
    }
    // The new bill is dated the login date and numbered for it.
    dtpBillDate->Date = LoginDate;
    MakeBillNumber();
    renumbered_ = false;
    SetDispState(dNo);
    Ready = true;
    Lines.Clear();
    SetnDraft(3);
    FromSourceBill = false;
    SetRedDisp(false);
    SetToolBtn(TTootBarKinds(ToolBtn) << KFirst << KNext << KPrev << KLast);
    for (auto* l : InputIdLabel) {
        l->Typeid = "";
        l->CaptionValue = "";
    }
    SourceBilid = SourceBilType = 0;
    if (SystemSwitch(15) && (BilType == 2 || BilType == 12))
        SetPriceColumnsEditable(true);
    // The totals under the grid are those of the emptied lines, not of the
    // bill just saved.
    GrdMain->CalcTotals();
    ShowBillTotals();
}

void TfrmBillParent::FormShow(TObject* Sender)
{
    TfrmMDIParent::FormShow(Sender);
    // The header edits keep their places: in a narrower area the window is
    // scrolled to rather than squeezed until they are cut off.
    int right = 0;
    for (TSLabelBtnEdit* e : HeaderEdits)
        if (e->Visible)
            right = std::max(right, static_cast<int>(e->Left) + static_cast<int>(e->Width));
    if (right > 0) {
        setMinimumWidth(right + 16);
        // The MDI frame around the window, maximised too, is held as wide.
        if (QWidget* frame = FrameWidget(); frame != this) {
            const QMargins border = frame->contentsMargins();
            frame->setMinimumWidth(right + 16 + border.left() + border.right());
        }
    }
    if (BilId < 1 && edtTitl[0] && edtTitl[0]->Visible && edtTitl[0]->Enabled)
        edtTitl[0]->SetFocus();
}

bool TfrmBillParent::focusLinesAfterHeader()
{
    if (HeaderEdits.empty() || !GrdMain->Visible || !GrdMain->Enabled)
        return false;
    QWidget* last = HeaderEdits.back()->Handle();
    QWidget* current = QApplication::focusWidget();
    if (!current || !isAncestorOf(current))
        current = focusWidget();   // a picker opened by the same Enter has just closed
    if (!current || (current != last && !last->isAncestorOf(current)))
        return false;
    GrdMain->SetFocus();
    return true;
}

bool TfrmBillParent::focusNextPrevChild(bool next)
{
    if (next && focusLinesAfterHeader())
        return true;
    return TfrmMDIParent::focusNextPrevChild(next);
}

void TfrmBillParent::SetPriceColumnsEditable(bool editable)
{
    for (const char* c : {"PRICE", "DISCOUNTPRICE", "TAXPRICE", "AMOUNT", "DISCOUNTAMOUNT", "TAXAMOUNT"}) {
        const int i = GrdMain->Columns->ColumnIndex(c);
        if (i > 0)
            GrdMain->SetEditCol(i, editable);
    }
}

void TfrmBillParent::RefreshCostPrices()
{
    if (nDraft == 2 || ((BilType == 24 || BilType == 27) && SystemSwitch(40)))
        return;
    for (int r = 1; r <= LastDataRow(); ++r) {
        const std::string gid = Trim(GrdMain->GetCellByName("GID", r));
        if (gid.empty())
            continue;
        const std::string stock = GetTitleValue(BilType == 72 ? "UID" : "SID", false);
        if (stock.empty())
            continue;
        GrdMain->SetCellByName("PRICE", r, priceText(std::fabs(GetCostPrice(gid, stock, 0, 1))));
        RecalcLineFrom(GrdMain->Columns->ColumnIndex("PRICE"), r);
    }
    if (BilType != 23) {
        GrdMain->CalcTotals();
        ShowBillTotals();
    }
}

bool TfrmBillParent::CheckPickedGoods(const std::string&, const std::string&, const std::string&, char) { return false; }

void TfrmBillParent::PickGoods(char caller)
{
    if (!Ready)
        return;
    const int colIndex = GrdMain->Col;
    TGridColumn* column = GrdMain->Columns->GetGridColumn(colIndex);
    const std::string col = column ? column->FieldName : std::string();
    TSLabelBtnEdit* sidEdit = HeaderEdit("SID");
    std::string w = sidEdit ? std::string(sidEdit->Typeid) : std::string();
    if (w.empty() && BilType == 29) {
        info("调价单要选仓库再选商品!");
        return;
    }
    if (BilType == 43)
        w = "9999999996";
    else if (BilType == 53)
        w = "9999999997";
    else if (BilType == 63)
        w = "9999999998";
    else if (BilType == 73)
        w = "9999999999";
    std::string p = w;
    if (Kind == 'I' || Kind == 'O' || Kind == 'S' || Kind == 'W')
        p = GetTitleValue("UID", false);
    if (col != "GPERSONCODE" && col != "GFULLNAME")
        return;
    const std::string search = caller == 'K' ? GrdMain->GetCells(colIndex, GrdMain->Row) : std::string();
    TCArray chosen;
    TBaseSelectOptions options;
    options << pMultiSelect << pInsert;
    if (!karst::forms::Internal::PickBaseRecords(1, search, p, stAll, options, chosen, Kind == 0 ? ' ' : Kind))
        return;
    pickStock_ = w;
    PlaceGoods(chosen);
}

void TfrmBillParent::PlaceGoods(const TCArray& chosen)
{
    const std::string w = pickStock_.empty() ? GetTitleValue("SID", false) : pickStock_;
    TSLabelBtnEdit* sidEdit = HeaderEdit("SID");
    bool placed = false;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const TCRecord& rec = chosen[i];
        int row = GrdMain->Row;
        if (row < 1)
            row = GrdMain->Row = 1;
        if (row >= LastDataRow()) {
            GrdMain->InsertRow(GrdMain->RowCount - 1);
            GrdMain->ResetRow(GrdMain->RowCount - 2);
        }
        const std::string id = rec.ID, name = rec.FullName;
        if (CheckPickedGoods(id, w, name, 'G'))
            continue;
        GoodsJustPicked = true;
        std::string stockQty;
        if (BilType == 29) {
            if (GrdMain->FindRow("GID", id) > 0) {
                info("商品:\"" + name + "\"已经录入不能重复录入!");
                GrdMain->Row = row + 1;
                continue;
            }
            GetStockQty(id, w, stockQty);
            if (!(StrToQty(stockQty) > 0)) {
                info("商品:\"" + name + "\"数量小于等于零，不能调价!");
                continue;
            }
        }
        if (placed && RowHasKey(row)) {
            // The first goods placed takes the picked line; the others go to
            // lines of their own: a line entered below it is not written over.
            GrdMain->InsertRow(row);
            for (int r = row; r <= LastDataRow(); ++r)
                GrdMain->SetCellByName("FIX", r, std::to_string(r));
        }
        if (BilType == 29)
            GrdMain->SetCellByName("NUM", row, stockQty);
        if (Trim(GrdMain->GetCellByName("SID", row)).empty()) {
            GrdMain->SetCellByName("SPERSONCODE", row, sidEdit ? std::string(sidEdit->PerSonCode) : std::string());
            GrdMain->SetCellByName("SFULLNAME", row, sidEdit ? std::string(sidEdit->Text) : std::string());
            GrdMain->SetCellByName("SID", row, w);
        }
        // A line taken over from an order or a bill (选单) is made from its
        // source line only while it holds the same goods.
        if (Trim(GrdMain->GetCellByName("GID", row)) != id)
            GrdMain->SetCellByName("SOURCEBILCODE", row, "");
        GrdMain->SetCellByName("GID", row, id);
        GrdMain->SetCellByName("GPERSONCODE", row, rec.PersonCode);
        GrdMain->SetCellByName("GFULLNAME", row, name);
        GrdMain->SetCellByName("STANDARD", row, rec.Standard);
        GrdMain->SetCellByName("TYPE", row, rec.Type);
        GrdMain->SetCellByName("BARCODE", row, rec.BarCode);
        GrdMain->SetCellByName("AREA", row, rec.Area);
        GrdMain->SetCellByName("UNIT1", row, rec.Unit1);
        GrdMain->SetCellByName("UNIT2", row, rec.Unit2);
        GrdMain->SetCellByName("UNITRATE1", row, floatText(rec.UnitRate1));
        GrdMain->SetCellByName("COSTKIND", row, std::to_string(rec.costKind));
        GrdMain->SetCellByName("LARGESS", row, "否");
        std::string price, discount;
        GetPartnerPrice(w, id, GetTitleValue("UID", false), discount, price);
        GrdMain->FillDefaultDiscount();
        GrdMain->FillDefaultTax();
        if (BilType == 22 && !CanViewCost)
            price = "0";
        GrdMain->SetCellByName("PRICE", row, price);
        if (GrdMain->Columns->GetVisible("DISCOUNT"))
            GrdMain->SetCellByName("DISCOUNT", row, discount);
        RecalcLineFrom(GrdMain->Columns->ColumnIndex("PRICE"), row);
        placed = true;
        if (i + 1 < chosen.size())
            GrdMain->Row = row + 1;
    }
    pickStock_.clear();
    GrdMain->CalcTotals();
    ShowBillTotals();
    if (placed)
        LinesTaken();
}

void TfrmBillParent::GetPartnerPrice(const std::string& stockId, const std::string& goodsId,
                                     const std::string& partnerId, std::string& discount, std::string& price)
{
    price = "0";
    TParams out;
    DmExecuteProc("D_bilgoodsprice;1", {"@biltype", "@Sid", "@Uid", "@GID", "@price"},
                  {Variant(BilType), Variant(stockId), Variant(partnerId), Variant(goodsId), Variant(0)}, &out);
    if (out.Count() > 0) {
        if (TParam* p = out.FindParam("@Price"))
            price = floatText(p->AsFloat());
        TParam* d = out.FindParam("@DisCount");
        discount = d && d->AsFloat() != 0 ? floatText(d->AsFloat()) : std::string("1");
    }
}

void TfrmBillParent::GridKeyEnter()
{
    if (GrdMain->Row < GrdMain->RowCount - 1)
        PickGoods('K');
}

void TfrmBillParent::KeepGridFocus()
{
    // A picker or message opened from a cell closes with the cell's editor
    // gone; the focus would then fall to another window of the frame, which
    // comes up over the bill. It stays with the grid.
    TInplaceEdit* editor = GrdMain->InplaceEditor();
    if ((!editor || !editor->isVisible()) && GrdMain->Visible && GrdMain->CanFocus())
        GrdMain->SetFocus();
}

void TfrmBillParent::GridDblClick()
{
    if (GrdMain->Row < 1 || GrdMain->Row >= GrdMain->RowCount - 1)
        return;
    if (CanEditDraftPrices || BilId < 1 || nDraft != 3)
        PickGoods('D');
}

// The text a cell had when its editing began is also the grid's measure of
// a change: a cell left as it was is no new figure to work the line out from
// (working it back from a rounded figure moves the others by cents).
void TfrmBillParent::GridBeforeEdit(int col, int row)
{
    const std::string text = Trim(GrdMain->GetCells(col, row));
    editStarts_[{col, row}] = text;
    GrdMain->EditStartText = text;
}

void TfrmBillParent::GridAfterEdit(int col, int row)
{
    if (col < 1 || col >= GrdMain->ColCount - 1 + 1 || row < 1)
        return;
    TGridColumn* c = GrdMain->Columns->GetGridColumn(col);
    const std::string name = c ? c->FieldName : std::string();
    // The text this cell began with: the next cell's editing begins before
    // this one's ends, so the text is the one kept for this cell.
    const auto start = editStarts_.find({col, row});
    if (name == "GFULLNAME" || name == "SFULLNAME" || name == "GPERSONCODE" || name == "SPERSONCODE") {
        const std::string remembered = start != editStarts_.end() ? start->second : std::string();
        if (!remembered.empty()) {
            if (name == "GFULLNAME" && Trim(GrdMain->GetCells(col, row)).empty())
                GrdMain->ClearRow(row);
            else if (!GoodsJustPicked)
                GrdMain->SetCells(col, row, remembered);
        }
        // A pick made in this edit counts for this edit alone.
        GoodsJustPicked = false;
    }
    GrdMain->FillDefaultDiscount();
    // Measured against the text this cell began with (none known: worked
    // out); the edit is then over.
    GrdMain->EditStartText = start != editStarts_.end() ? start->second : std::string();
    if (start != editStarts_.end())
        editStarts_.erase(start);
    GrdMain->CalcRow(col, row);
    GrdMain->EditStartText.clear();
}

void TfrmBillParent::RecalcPendingEdit()
{
    const int col = GrdMain->Col, row = GrdMain->Row;
    const auto start = editStarts_.find({col, row});
    if (row < 1 || start == editStarts_.end())
        return;
    GrdMain->EditStartText = start->second;
    GrdMain->CalcRow(col, row);
    GrdMain->EditStartText.clear();
}

void TfrmBillParent::RecalcLineFrom(int col, int row)
{
    GrdMain->EditStartText.clear();
    GrdMain->CalcRow(col, row);
}

void TfrmBillParent::DeleteCurrentLine()
{
    const int r = GrdMain->Row;
    if (r < 1 || r > LastDataRow())
        return;
    // A cell being typed in ends first, as leaving it would: its editor
    // would otherwise stay over the emptied line and put the figure typed
    // (a quantity) back into it when it closes, where the next goods picked
    // on the line took it up.
    if (TInplaceEdit* editor = GrdMain->InplaceEditor(); editor && editor->isVisible())
        GrdMain->EndEdit(false);
    for (int c = 1; c < GrdMain->ColCount; ++c)
        GrdMain->SetCells(c, r, "");
    GrdMain->CalcTotals();
    ShowBillTotals();
}

void TfrmBillParent::OpenLineGoods(TVibGridsM* grid)
{
    std::string id = Trim(grid->GetCellByName("GID", grid->Row)), parent = "00000";
    if (id.empty())
        return;
    TOpenerArgs a;
    a.Kind = 'R';
    a.Text1 = &id;
    a.Text2 = &parent;
    TOpenerTable::Instance().Open("OpenBaseG", a);
}

void TfrmBillParent::HeaderEditChange(TSLabelBtnEdit* e)
{
    if (Loading || e->ReadOnly)
        return;
    const std::string f = e->FieldName;
    const std::string id = e->Typeid;
    // The goods of a settlement lie with the partner: their lines keep the
    // settlement warehouse whatever warehouse the header names.
    if (f == "SID" && !id.empty() && !oneOf(BilType, {43, 53, 63, 73})) {
        const bool keepOwn = SystemSwitch(5) && oneOf(BilType, {2, 3, 12, 13});
        for (int r = 1; r <= LastDataRow(); ++r) {
            if (Trim(GrdMain->GetCellByName("GID", r)).empty())
                continue;
            if (!Trim(GrdMain->GetCellByName("SID", r)).empty() && keepOwn)
                continue;
            GrdMain->SetCellByName("SID", r, id);
            GrdMain->SetCellByName("SPERSONCODE", r, e->PerSonCode);
            GrdMain->SetCellByName("SFULLNAME", r, e->Text);
        }
    } else if (f == "EID" && !id.empty()) {
        if (TSLabelBtnEdit* d = HeaderEdit("DID")) {
            std::string q;
            QuotedSQL(id, q);
            TSClientDataSet ds;
            if (DmOpenSQL("select * from d_DepartMent where id=(select Did from d_Employee where id=" + q + ")", &ds)) {
                d->Typeid = Trim(fieldText(&ds, "ID"));
                d->Text = Trim(fieldText(&ds, "FullName"));
            }
        }
    }
}

void TfrmBillParent::SelectSource(char mode)
{
    FromSourceBill = false;
    TParamsList list;
    if (TSLabelBtnEdit* u = HeaderEdit("UID"))
        list.AddTerm(bUtype, "往来单位", u->Text, u->Typeid, true);
    if (TSLabelBtnEdit* e = HeaderEdit("EID"))
        list.AddTerm(bEType, e->Caption, e->Text, e->Typeid, true);
    if (mode == 'L') {
        if (TSLabelBtnEdit* s = HeaderEdit("SID"))
            list.AddTerm(bStype, s->Caption, s->Text, s->Typeid, true);
        list.AddTerm(bBilType, GetTitle(), std::to_string(BilType), std::to_string(BilType), true);
    } else {
        list.AddTerm(bStype, "仓库", "全部仓库", "00000", true);
        // The lines taken come into the grid, which has the keyboard when
        // the picker closes.
        GrdMain->SetFocus();
        list.AddTerm(bBilType, GetTitle(), std::to_string(BilType - 1), std::to_string(BilType - 1), true);
    }
    TSClientDataSet head, lines;
    lines.CalcExprList.Add("SourceBilCode;BilCode");
    lines.CalcExprList.Add("Num;dNum");
    lines.CalcExprList.Add("FZNUM;Num/UnitRate1");
    // The amounts of what is left of each line, as the source worked them.
    lines.CalcExprList.Add("Amount;dAmount");
    lines.CalcExprList.Add("DiscountAmount;dDiscountAmount");
    lines.CalcExprList.Add("TaxAmount;dTaxAmount");
    TSourceBillRequest request{&head, &lines, &list, mode};
    TOpenerArgs args;
    args.Kind = mode;
    args.BilType = BilType;
    args.Params = &request;
    if (!TOpenerTable::Instance().Open("SelectSourceBill", args))
        return;
    if (mode == 'L') {
        if (head.Active() && head.RecordCount() > 0) {
            head.First();
            const int found = head.FieldByName("BilId")->AsInteger();
            // A bill another window shows is taken up there: two windows of
            // one draft would each save over the other's change.
            if (found != BilId)
                if (TfrmBillParent* shown = WindowShowingBill(found, BilType, this)) {
                    shown->BringToFront();
                    return;
                }
            // The bill found takes the window: lines keyed and not saved
            // are dropped only when the clerk says so (or saved first).
            if (found != BilId && !ConfirmUnsavedBill())
                return;
            SetBilId(found);
        }
        return;
    }
    head.First();
    CopySourceHeader(&head);
    SetnDraft(3);
    lines.First();
    GrdMain->LoadFromDataSet(&lines);
    FillHiddenPriceColumns();
    // The lines keep the source's amounts: worked again from the quantity at
    // the rounded prices, a line at a tax-included price of 0.97 taken whole
    // came to 971.80 against the 970.00 it stands at.
    for (int r = 1; r <= LastDataRow(); ++r)
        if (RowHasKey(r))
            GrdMain->SetCellByName("TAXTOTAL", r,
                                   FloatToStr(StrToAmount(GrdMain->GetCellByName("TAXAMOUNT", r)) -
                                              StrToAmount(GrdMain->GetCellByName("DISCOUNTAMOUNT", r))));
    GrdMain->CalcTotals();
    ShowBillTotals();
    if (SystemSwitch(15) && (BilType == 2 || BilType == 12))
        SetPriceColumnsEditable(false);
    FromSourceBill = true;
    LinesTaken();
}

void TfrmBillParent::CopySourceHeader(TSClientDataSet* src)
{
    if (!src->Active() || src->RecordCount() == 0)
        return;
    for (auto* e : HeaderEdits) {
        const std::string f = e->FieldName;
        if (!src->FindField(f))
            continue;
        if (f == "UID" || f == "SID" || f == "DID" || f == "EID") {
            const std::string letter = f.substr(0, 1);
            e->Typeid = Trim(fieldText(src, f));
            e->PerSonCode = Trim(fieldText(src, letter + "PersonCode"));
            e->Text = Trim(fieldText(src, letter + "FullName"));
        } else if (f == "SUMMARY" || f == "MEMO" || f == "CUSTOM1" || f == "CUSTOM2") {
            const std::string v = fieldText(src, f);
            if (f == "SUMMARY" && v.find(':') != std::string::npos)
                continue;
            e->Text = v;
            e->Typeid = v;
        } else {
            e->Text = fieldText(src, f);
        }
    }
    SourceBilid = src->FindField("BilID") ? src->FieldByName("BilID")->AsInteger() : 0;
    SourceBilType = src->FindField("BilType") ? src->FieldByName("BilType")->AsInteger() : 0;
}

void TfrmBillParent::FillHiddenPriceColumns()
{
    for (int r = 1; r <= LastDataRow(); ++r) {
        if (Trim(GrdMain->GetCellByName("GID", r)).empty())
            continue;
        if (!GrdMain->Columns->GetVisible("DISCOUNTPRICE")) {
            GrdMain->SetCellByName("DISCOUNTPRICE", r, GrdMain->GetCellByName("PRICE", r));
            GrdMain->SetCellByName("DISCOUNT", r, "1");
            GrdMain->SetCellByName("DISCOUNTAMOUNT", r, GrdMain->GetCellByName("AMOUNT", r));
        }
        if (!GrdMain->Columns->GetVisible("TAXPRICE")) {
            GrdMain->SetCellByName("TAXPRICE", r, GrdMain->GetCellByName("DISCOUNTPRICE", r));
            GrdMain->SetCellByName("TAX", r, "0");
            GrdMain->SetCellByName("TAXAMOUNT", r, GrdMain->GetCellByName("DISCOUNTAMOUNT", r));
            GrdMain->SetCellByName("TAXTOTAL", r, "0");
        }
    }
}

// ---- actions -------------------------------------------------------------------------------------------

void TfrmBillParent::tbtnNewClick()
{
    if (!ConfirmUnsavedBill())
        return;
    // The grid takes the new bill's size before it is emptied: emptied
    // first, the shown bill's totals row kept its zeros among the new
    // lines and the new totals row stayed blank.
    GrdMain->RowCount = 20;
    ClearForNewBill();
    SetBhaveData(false);
    SetnDraft(3);
    tbtnSave->Enabled = true;
    BilId = 0;
    GrdMain->ApplyColumns();
    if (edtTitl[0]->Visible && edtTitl[0]->Enabled)
        edtTitl[0]->SetFocus();
}

void TfrmBillParent::tbtnRedClick()
{
    if (BilId > 0 && RedReverseBill(BilId)) {
        ShowStoredBillAgain();
        NotifyBillsChanged();
    }
}

void TfrmBillParent::ShowStoredBillAgain()
{
    // The bill is shown again as it now stands, with its "已红冲" mark.
    const int id = BilId;
    ClearForNewBill();
    BilId = id;
    ReadBill();
}

void TfrmBillParent::tbtnCountClick()
{
    if (BilId <= 0 || nDraft != 2 || BilType == 1 || BilType == 11) {
        info("请保存后再调阅凭证");
        return;
    }
    TOpenerArgs a;
    a.BilId = BilId;
    TOpenerTable::Instance().Open("OpenBilCount", a);
}

void TfrmBillParent::tbtnProcessClick()
{
    if (BilId == 0)
        return;
    TOpenerArgs a;
    a.BilId = BilId;
    a.BilType = BilType;
    TOpenerTable::Instance().Open("OpenMoneyProcess", a);
}

void TfrmBillParent::tbtnAccountDetailClick()
{
    TSClientDataSet ds;
    DmOpenProc("d_AccountDetati;1", {"@BilId"}, {Variant(BilId)}, &ds);
    std::string text;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next())
            text += Trim(fieldText(&ds, "FullName")) + ":" + floatText(ds.FieldByName("Amount")->AsFloat()) + "\r\n";
    info(text);
}

void TfrmBillParent::tbtnPrintClick()
{
    PrintRequested = true;
    if (nDraft != 3 || !SystemSwitch(46)) {
        PrintForm(PreviewRequested ? 10 : 0);
    } else if (ShowMsgDlg(" 是否保存当前单据的数据", "提示", mkCustom, {mbOK, mbCancel}) == mrOk) {
        // Saved as the window's own 保存 saves it, checks first: an order
        // is saved as an order (a bill draft's save would store it
        // unchecked and check it as some other bill), any other bill posted.
        PostCurrentBill();
    }
    PrintRequested = false;
    PreviewRequested = false;
}

void TfrmBillParent::OpenHeaderRecord(int tag)
{
    static const char* const fields[5] = {"", "UID", "DID", "EID", "SID"};
    static const char* const openers[5] = {"", "OpenBaseU", "OpenBaseD", "OpenBaseE", "OpenBaseS"};
    if (tag < 1 || tag > 4)
        return;
    TSLabelBtnEdit* e = HeaderEdit(fields[tag]);
    if (!e || std::string(e->Typeid).empty())
        return;
    std::string id = e->Typeid, parent = "00000";
    TOpenerArgs a;
    a.Kind = 'R';
    a.Text1 = &id;
    a.Text2 = &parent;
    TOpenerTable::Instance().Open(openers[tag], a);
}

void TfrmBillParent::FormCloseQuery(TObject*, bool& CanClose) { CanClose = ConfirmUnsavedBill(); }

void TfrmBillParent::SetupForBillType()
{
    MselectBil->Visible = oneOf(BilType, {2, 3, 12, 13});
    NSelectBil->Visible = MselectBil->Visible;
    if (BilType >= 42 && BilType <= 44)
        Kind = 'S';
    else if (BilType >= 52 && BilType <= 54)
        Kind = 'W';
    else if (BilType == 62 || BilType == 63)
        Kind = 'I';
    else if (BilType == 72 || BilType == 73)
        Kind = 'O';
    else
        Kind = ' ';
}

TfrmBillParent* WindowShowingBill(int bilId, int billType, const TForm* except)
{
    if (bilId <= 0)
        return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        auto* open = dynamic_cast<TfrmBillParent*>(Screen->Forms(i));
        if (open && open != except && open->Visible && open->BilId == bilId && open->BilType == billType)
            return open;
    }
    return nullptr;
}

void ShowReversedBill(int bilId, int billType)
{
    // Only a posted bill is reversed, and a posted bill is not being keyed:
    // reading it again loses nothing.
    TfrmBillParent* shown = WindowShowingBill(bilId, billType);
    if (shown && shown->nDraft == 2)
        shown->ShowStoredBillAgain();
}
