/*
 * Starts the books, undoes that start and rebuilds the system, through two modal dialogs laid out
 * in code. In both, a button handler calls a stored procedure, and a result of 0 is what changes
 * BooksOpened and closes the dialog with mrOk; after other results the dialog stays open.
 * OpenStartBooks and OpenSystemRebuild turn that modal result into their return value. A
 * successful start also moves the login date into the opening period when it lies outside.
 */
#include "uIniOver.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/data/Params.h"

namespace {

void info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

TSBitbtn* button(TfrmDialogParent* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 8, 75, 25);
    return b;
}

TLabel* label(TfrmDialogParent* f, TControl* parent, const char* name, const char* caption, int left, int top)
{
    auto* l = new TLabel(f);
    l->Name = name;
    l->Parent = parent;
    l->Caption = caption;
    l->SetBounds(left, top, 330, 16);
    return l;
}

TCheckBox* check(TfrmDialogParent* f, TControl* parent, const char* name, const char* caption, int left, int top)
{
    auto* c = new TCheckBox(f);
    c->Name = name;
    c->Parent = parent;
    c->Caption = caption;
    c->Checked = false;
    c->SetBounds(left, top, 180, 20);
    return c;
}

} // namespace

Tfrminiover::Tfrminiover(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frminiover";
    Caption = "启用账套";
    SetClientSize(380, 200);
    Label1 = label(this, MainPanle, "Label1", "在您完成了期初建账以后，必须要先进", 24, 12);
    Label2 = label(this, MainPanle, "Label2", "行开账处理，然后才能进行业务录入，开账", 24, 32);
    Label3 = label(this, MainPanle, "Label3", "之后还可以进行反开账回到期初状态，但是", 24, 52);
    Label4 = label(this, MainPanle, "Label4", "已经有过账单据之后就不能再反开账。", 24, 72);
    btnKz = button(this, "btnKz", "开账", 110);
    btnFKz = button(this, "btnFKz", "反开账", 195);
    SBitbtn3 = button(this, "SBitbtn3", "关闭", 280);
    btnKz->OnClick = [this](TObject* s) { btnKzClick(s); };
    btnFKz->OnClick = [this](TObject* s) { btnFKzClick(s); };
    SBitbtn3->Cancel = true;
    SBitbtn3->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // One of the two buttons is enabled, chosen by BooksOpened as it stood when the dialog was
    // built. The procedure still makes its own check, and run tells the operator when it refuses.
    btnKz->Enabled = !BooksOpened;
    btnFKz->Enabled = BooksOpened;
}

// Takes 1 to start and 0 to undo. Results -3, -2 and -1 are told to the operator here, so the
// handlers need to test for 0 and nothing else. msg is changed only when the procedure hands back
// a non-null "@Msg"; it is the text shown for -1.
int Tfrminiover::run(int over, std::string& msg)
{
    TParams outs;
    LastResult = DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(over), Variant(std::string("a"))}, &outs);
    if (const TParam* p = outs.FindParam("@Msg"); p && !p->IsNull())
        msg = p->AsString();
    switch (LastResult) {
    case -3: info("已经过帐了，不能反开帐！"); break;
    case -2: info("已经开账了，不能再开账！"); break;
    case -1: info(msg); break;
    default: break;
    }
    return LastResult;
}

bool MoveLoginDateIntoOpeningPeriod()
{
    std::string value;
    GetSystemData("OpenPeriod", value);
    int period = StrToIntLoose(value);
    // A stored period of 0 or -3 becomes 1.
    if (period < 1)
        period = 1;
    std::string first, last;
    GetPeriodDates(period, first, last);
    // No first day for the period leaves the login date alone. The dates are compared as texts,
    // which is right as long as all three share a form whose text order is date order, such as
    // yyyy-mm-dd. Both ends belong to the period.
    if (first.empty() || (LoginDateText >= first && LoginDateText <= last))
        return false;
    // The same day is kept as text and as a day number, so the two must change together.
    LoginDateText = first;
    LoginDate = TDateTime(DateTextToDayNumber(first));
    info("登陆时间不在开账期间(" + std::to_string(period) + ")内，系统将自动将登陆时间调整到开账期间的第一天（" + first +
         "）！");
    return true;
}

void Tfrminiover::btnKzClick(TObject*)
{
    std::string msg;
    if (run(1, msg) != 0)
        return;
    BooksOpened = true;
    info("开账已经完成，可以开始业务过账了！");
    MoveLoginDateIntoOpeningPeriod();
    ModalResult = mrOk;
}

void Tfrminiover::btnFKzClick(TObject*)
{
    std::string msg;
    if (run(0, msg) != 0)
        return;
    BooksOpened = false;
    info("反开账已经完成，可以开始修改期初了！");
    ModalResult = mrOk;
}

bool OpenStartBooks()
{
    Tfrminiover dlg(nullptr);
    dlg.SetDialogTitle("启用账套");
    return dlg.ShowModal() == mrOk;
}

TfrminiReBuild::TfrminiReBuild(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frminiReBuild";
    Caption = "系统重建";
    SetClientSize(440, 360);
    GroupBox1 = new TGroupBox(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Parent = MainPanle;
    GroupBox1->Caption = "重建提示";
    GroupBox1->SetBounds(10, 6, 420, 128);
    const char* lines[] = {"系统重建是非常重要的操作，请用户根据需要选择重建选项", "1、所有明细账和单据将不再存在！",
                           "2、重建后不能查询以前的明细账和往来账！", "3、在做系统重建前，请先做数据备份！",
                           "4、在重建期请不要使用机器和账套，不要按动键盘"};
    // The five tips stand at 20, 40, 60, 80 and 100 in a box 128 high. A sixth would start at 120
    // and be cut off, so another line needs a taller box.
    int top = 20;
    int n = 1;
    for (const char* line : lines) {
        const std::string name = "lblTip" + std::to_string(n++);
        auto* l = label(this, GroupBox1, name.c_str(), line, 12, top);
        l->Width = 400;
        top += 20;
    }
    GroupBox2 = new TGroupBox(this);
    GroupBox2->Name = "GroupBox2";
    GroupBox2->Parent = MainPanle;
    GroupBox2->Caption = "重建选项";
    GroupBox2->SetBounds(10, 140, 420, 130);
    ckbDelebase = check(this, GroupBox2, "ckbDelebase", "清除已删除的基本信息", 12, 22);
    ckbDeleOrder = check(this, GroupBox2, "ckbDeleOrder", "清除所有订单", 220, 22);
    ckbDeleGoods = check(this, GroupBox2, "ckbDeleGoods", "清除库存商品和会计科目的期初值", 12, 50);
    ckbDeleGoods->Width = 220;
    ckbDeleDraft = check(this, GroupBox2, "ckbDeleDraft", "清除草稿库", 240, 50);
    cobCN = new TSLabelComboBox(this);
    cobCN->Name = "cobCN";
    cobCN->Parent = GroupBox2;
    cobCN->Caption = "系统重建出纳管理选项";
    cobCN->Style = csDropDownList;
    // The position in this list is what sbtOKClick sends as "@DelCn": 0 keeps the cashier data, 1
    // clears the current data, 2 clears the opening data too. Reordering the items changes what
    // the rebuild deletes.
    cobCN->Items->Add("保留出纳管理");
    cobCN->Items->Add("清除当前出纳管理");
    cobCN->Items->Add("清除期初及当前出纳管理");
    cobCN->SetBounds(150, 88, 200, 21);
    cobCN->ItemIndex = 0;
    sbtOK = button(this, "sbtOK", "确定", 270);
    sbtClose = button(this, "sbtClose", "关闭", 355);
    sbtOK->OnClick = [this](TObject* s) { sbtOKClick(s); };
    sbtClose->Cancel = true;
    sbtClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrminiReBuild::sbtOKClick(TObject*)
{
    // The last stop before data is deleted: an answer other than mrOk returns with nothing done.
    if (ShowMsgDlg("  请再次确认系统重建！请按[确定]进行系统重建；按[取消]返回！", "", mkInformation, {mbOK, mbCancel}) !=
        mrOk)
        return;
    // Names and values pair by position, and their order is not that of the boxes on the screen.
    const int rc = DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                                 {Variant(ckbDelebase->Checked ? 1 : 0), Variant(ckbDeleGoods->Checked ? 1 : 0),
                                  Variant(ckbDeleDraft->Checked ? 1 : 0), Variant(ckbDeleOrder->Checked ? 1 : 0),
                                  Variant(static_cast<int>(cobCN->ItemIndex))});
    // After a rebuild the books count as not started, so the start dialog offers 开账 again. With -1
    // the operator is told and the dialog stays open with its choices.
    if (rc == 0) {
        BooksOpened = false;
        info("系统重建成功，系统回到期初！");
        ModalResult = mrOk;
    } else if (rc == -1) {
        info("数据库操作失败，系统重建未完成！");
    }
}

bool OpenSystemRebuild()
{
    TfrminiReBuild dlg(nullptr);
    dlg.SetDialogTitle("系统重建");
    dlg.cobCN->ItemIndex = 0;
    return dlg.ShowModal() == mrOk;
}
