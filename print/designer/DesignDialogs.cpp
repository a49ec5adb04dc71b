// The designer's dialogs.
#include "DesignDialogs.h"
#include "print/C_RPTStream.h"
#include "print/control/CellPainter.h"
#include "print/control/ReportControl.h"
#include "print/core/Expression.h"
#include "print/core/PrintUtils.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/ui/Dialogs.h"

#include <QColorDialog>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace Print {

namespace {

// The form is handed over as owner, so callers keep plain pointers and nothing in this code
// deletes the controls. A null parent puts the control straight on the form; a group box or tab
// sheet as parent makes left and top count from that container.
template <class T>
T* Make(TForm* f, TControl* parent, const char* name, int l, int t, int w, int h)
{
    auto* c = new T(f);
    c->Name = name;
    c->Parent = parent ? parent : f;
    c->SetBounds(l, t, w, h);
    return c;
}

// Labels start at a fixed 120 by 18. A caller with a longer caption sets Width on the returned
// pointer, as the 300 wide hint of the save dialog does.
TLabel* MakeLabel(TForm* f, TControl* parent, const char* name, const std::string& caption, int l, int t)
{
    auto* c = Make<TLabel>(f, parent, name, l, t, 120, 18);
    c->Caption = caption;
    return c;
}

// The default width of 200 suits a box with a line of its own. MakeSide passes 80, so a box at 10
// ends at 90 and leaves room for the width editor at 95.
TCheckBox* MakeCheck(TForm* f, TControl* parent, const char* name, const std::string& caption, int l, int t, int w = 200)
{
    auto* c = Make<TCheckBox>(f, parent, name, l, t, w, 20);
    c->Caption = caption;
    return c;
}

// Both pointers are references to the form's own members, so handlers can be attached to them
// right after this call. Cancel stands 110 to the right of OK: with the default left of 40, OK
// covers 40 to 130 and Cancel starts at 150. The vertical place comes first in the arguments,
// before the horizontal one.
void OkCancel(TForm* f, TBitBtn*& ok, TBitBtn*& cancel, int top, int left = 40, const char* okName = "BtnOk",
              const char* cancelName = "BtnCancel")
{
    ok = Make<TBitBtn>(f, nullptr, okName, left, top, 90, 28);
    ok->Caption = "确定(&O)";
    // The button closes the dialog with mrOk by itself. A form that must refuse the input sets its
    // own ModalResult back to mrNone in the button's OnClick, which keeps the dialog open.
    ok->ModalResult = mrOk;
    ok->Default = true;
    cancel = Make<TBitBtn>(f, nullptr, cancelName, left + 110, top, 90, 28);
    cancel->Caption = "取消(&C)";
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
}

// The size given is that of the client area, so the coordinates passed to Make can be checked
// against w and h without allowing for the frame.
void Dialog(TForm* f, const std::string& caption, int w, int h)
{
    f->Caption = caption;
    f->BorderStyle = bsDialog;
    f->Position = poScreenCenter;
    f->SetClientWidth(w);
    f->SetClientHeight(h);
}

// Leading whole number of a text; 0 when it starts with none.
int LeadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // One sign is taken, plus or minus, and skipped in both cases; only a minus negates the
    // result.
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    // Digits are added only while v is below 100000000, so v ends at 999999999 at most and fits an
    // int. " -3" gives -3, "12ab" gives 12, and "12345678901" stops at 123456789 instead of
    // overflowing.
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000000) v = v * 10 + (text[i++] - '0');
    return static_cast<int>(neg ? -v : v);
}

// Keys a formula box takes from the keyboard: backspace, brackets,
// operators, the point, digits and "^".
bool FormulaKey(char32_t k)
{
    // Blanks, letters and comparison signs are not in the set, so in the field dialog names come
    // from the picker, and "=", "<" or "And" from the operator buttons. The filter judges one key
    // at a time; whether the text as a whole makes sense is checked when it is accepted.
    return k == 8 || k == '(' || k == ')' || k == '*' || k == '+' || k == '-' || k == '.' || k == '/' || k == '^' ||
           (k >= '0' && k <= '9');
}

// The position in this list is the style number kept in the cell, so the order must not change.
// PresetSides limits styles to 0..4, and that limit has to grow along with the list.
const std::vector<std::string> kLineStyles = {"实线", "虚线", "点线", "点划线", "双点划线"};

// Builds one row of border controls: shown, width, style. The prefix gives the names, so "Left"
// makes LeftLine, LeftWidth and LeftStyle. The result holds pointers only; a copy of it works on
// the same controls, which PresetSides relies on.
TSideControls MakeSide(TForm* f, TControl* parent, const char* prefix, const std::string& caption, int top)
{
    TSideControls s;
    const std::string p = prefix;
    s.Shown = MakeCheck(f, parent, (p + "Line").c_str(), caption, 10, top, 80);
    s.Shown->Checked = true;
    s.Width = Make<TSpinEdit>(f, parent, (p + "Width").c_str(), 95, top, 50, 20);
    s.Width->MinValue = 1;
    s.Width->MaxValue = 5;
    s.Width->Value = 1;
    s.Style = Make<TComboBox>(f, parent, (p + "Style").c_str(), 150, top, 90, 20);
    s.Style->Style = csDropDownList;
    for (const auto& st : kLineStyles) s.Style->Items->Add(st);
    // The first style can only be selected once the items are in the list.
    s.Style->ItemIndex = 0;
    return s;
}

// The array must be in the order left, top, right, bottom, the same order in which SetCellLines
// takes its sides.
void PresetSides(TSideControls (&s)[4], const TReportCell& c)
{
    s[0].Shown->Checked = c.LeftLine();
    s[0].Width->Value = c.LeftLineWidth();
    // A stored style outside the list shows as the nearest entry, so 7 selects entry 4 instead of
    // leaving the box without a choice.
    s[0].Style->ItemIndex = std::clamp(c.LeftLineStyle(), 0, 4);
    s[1].Shown->Checked = c.TopLine();
    s[1].Width->Value = c.TopLineWidth();
    s[1].Style->ItemIndex = std::clamp(c.TopLineStyle(), 0, 4);
    s[2].Shown->Checked = c.RightLine();
    s[2].Width->Value = c.RightLineWidth();
    s[2].Style->ItemIndex = std::clamp(c.RightLineStyle(), 0, 4);
    s[3].Shown->Checked = c.BottomLine();
    s[3].Width->Value = c.BottomLineWidth();
    s[3].Style->ItemIndex = std::clamp(c.BottomLineStyle(), 0, 4);
}

// Reads a row back as the value SetCellLines takes. The order there is shown, style, width, while
// the row on screen has the width before the style.
TReportControl::TSide SideOf(const TSideControls& s)
{
    // A list box without a choice has index -1, which counts as style 0, the solid line.
    return {s.Shown->Checked, std::max(0, static_cast<int>(s.Style->ItemIndex)), s.Width->Value};
}

// The cell whose values a dialog shows: the one selected last, or else the last in the selection.
// It is null when nothing is selected, so each caller has to test it before use.
TReportCell* FocusedCell(const TReportControl& c)
{
    const TReportModel& m = c.Model();
    if (m.LastSelectedCell) return m.LastSelectedCell;
    return m.SelectedCells.empty() ? nullptr : m.SelectedCells.back();
}

} // namespace

// ---- saving under a style -------------------------------------------------------

TsaveForm::TsaveForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "saveForm";
    Dialog(this, "保存打印配置", 380, 220);
    RadioGroup1 = Make<TRadioGroup>(this, nullptr, "RadioGroup1", 10, 10, 140, 150);
    RadioGroup1->Caption = "保存为打印样式";
    for (const char* s : {"基本样式", "样式2", "样式3", "样式4", "样式5"}) RadioGroup1->Items->Add(s);
    Lb_caption = MakeLabel(this, nullptr, "Lb_caption", "样式说明", 165, 20);
    Edt_type = Make<TEdit>(this, nullptr, "Edt_type", 165, 45, 200, 22);
    Edt_type->MaxLength = 20;
    Edt_type->Text = "基体样式";
    // Never shown: it only holds the descriptions of the stored styles, one row per style, for
    // ChooseItem to look up by the index of the radio button.
    cmb_memo = Make<TComboBox>(this, nullptr, "cmb_memo", 165, 80, 200, 22);
    cmb_memo->Visible = false;
    MakeLabel(this, nullptr, "LbHint", "请按顺序存储，不要跳号存储。", 10, 165)->Width = 300;
    OkCancel(this, Btnok, BtnCancel, 185, 150, "Btnok", "BtnCancel");
    // Choosing a style refreshes the caption and the description, so the text box goes with the
    // slot that would be written.
    RadioGroup1->OnClick = [this](TObject*) { ChooseItem(); };
    // An empty description must not get through, because ShowSaveStyleDialog reports a cancelled
    // dialog by an empty memo.
    Btnok->OnClick = [this](TObject*) {
        if (IsStarsOrBlank(Edt_type->GetText())) {
            ShowInfoBox("必须输入对应的样式文件说明文字！");
            ModalResult = mrNone;
        }
    };
}

void TsaveForm::ChooseItem()
{
    // Without the right to store the basic style, a click on the first entry moves on to the
    // second. The index is read after this line, so the caption and description belong to the
    // corrected choice.
    if (!CanSaveBasic && RadioGroup1->ItemIndex == 0) RadioGroup1->ItemIndex = 1;
    const int index = RadioGroup1->ItemIndex;
    if (index < 0) return;
    // Styles are counted from 0 inside and from 1 on screen: index 1 gives "样式2说明".
    Lb_caption->Caption = "样式" + std::to_string(index + 1) + "说明";
    // A slot not stored yet has no description to show: the operator types
    // a new one.
    if (index < cmb_memo->Items->Count()) Edt_type->Text = cmb_memo->Items->Strings(index);
}

// name goes in as the report's name and comes out as the template file name of the chosen style.
// On Cancel, name and styleIndex stay as they were and memo is emptied; that empty memo is the
// only sign of a cancelled dialog.
void ShowSaveStyleDialog(std::string& name, int& styleIndex, std::string& memo)
{
    auto dlg = std::make_unique<TsaveForm>(nullptr);
    TRptModeFile store;
    const std::string key = MakeTemplateFileName(name, "KTX", 0);
    const int n = store.StyleCount(key);
    std::vector<std::string> items;
    store.GetBriefList(key, items);
    // ChooseItem takes row k as the description of style k, so the rows are added in the order of
    // the brief list, with none left out.
    for (const auto& i : items) dlg->cmb_memo->Items->Add(i);
    // The five fixed entries leave a free slot for up to three stored styles. From four on the
    // list is built again with n + 2 entries: n = 4 gives "基本样式1" and then "打印样式2" to "打印样式6", six
    // in all.
    if (n >= 4) {
        dlg->RadioGroup1->Height = dlg->RadioGroup1->Height + n * 5;
        dlg->RadioGroup1->Items->Clear();
        dlg->RadioGroup1->Items->Add("基本样式1");
        for (int k = 2; k <= n + 2; ++k) dlg->RadioGroup1->Items->Add("打印样式" + std::to_string(k));
    }
    // Set before an entry is selected, since ChooseItem reads this flag to decide whether entry 0
    // may stay selected.
    dlg->CanSaveBasic = GetConfig("CANSAVETO1") == "YES";
    // Without the right to the basic style, the slot after the current one is proposed. Style 1
    // proposes index 2; style 4 of five entries would propose 5 and is held at 4, the last entry.
    dlg->RadioGroup1->ItemIndex = dlg->CanSaveBasic ? 0 : std::clamp(styleIndex + 1, 0, dlg->RadioGroup1->Items->Count() - 1);
    if (dlg->ShowModal() == mrOk) {
        const int chosen = dlg->RadioGroup1->ItemIndex;
        name = MakeTemplateFileName(name, "QXV", chosen);
        styleIndex = chosen;
        memo = dlg->Edt_type->Text;
    } else {
        memo.clear();
    }
}

// ---- the filler character ------------------------------------------------------

Tfrm_RegUnicode::Tfrm_RegUnicode(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frm_RegUnicode";
    Dialog(this, "注册特殊打印字符", 400, 230);
    Memo1 = Make<TMemo>(this, nullptr, "Memo1", 10, 10, 380, 100);
    Memo1->Text = " \n功能说明:\n    在单据套打中,对于金额的大写, 在该值为空的情况下,\n软件内部显示为※,如果你需要其它字符,请用Windows的造\n字功能,造好字符后在这里注册。";
    Memo1->ReadOnly = true;
    MakeLabel(this, nullptr, "Label1", "请输入特殊字符:", 10, 125);
    edt_Code = Make<TEdit>(this, nullptr, "edt_Code", 140, 122, 60, 22);
    edt_Code->MaxLength = 2;
    // The suggestion for the case that nothing is registered yet; ShowFillerDialog replaces it
    // with the stored character when there is one.
    edt_Code->Text = "⊕";
    OkCancel(this, BtnOk, BtnCancel, 180, 170);
}

// OK writes whatever the box holds, so confirming an untouched box registers the suggested
// character. Cancel leaves the registration alone.
void ShowFillerDialog()
{
    auto dlg = std::make_unique<Tfrm_RegUnicode>(nullptr);
    const std::string stored = ReadRegUnicode();
    if (!stored.empty()) dlg->edt_Code->Text = stored;
    if (dlg->ShowModal() == mrOk) WriteRegUnicode(dlg->edt_Code->GetText());
}

// ---- the field picker ---------------------------------------------------------------

const std::vector<std::string>& Tselectfield::SystemItems()
{
    // These words are more than labels: Compose puts the chosen one into its result behind a back
    // quote, for example "`页码". Changing a word here changes the text that the picker returns.
    static const std::vector<std::string> items = {"页码", "时间", "日期", "时间日期", "总页码", "凭证分号", "年", "月",
                                                   "日", "总页", "本页行数", "本页行号", "日期时间", "分单字段", "总行数"};
    return items;
}

// The form keeps its own field lists, moved in from the arguments, and ShowList switches between
// them without asking the caller again.
Tselectfield::Tselectfield(TComponent* AOwner, std::vector<std::string> headerFields, std::vector<std::string> bodyFields)
    : TForm(AOwner), HeaderFields(std::move(headerFields)), BodyFields(std::move(bodyFields))
{
    Name = "selectfield";
    Dialog(this, "请选择字段", 460, 380);
    RadioButton1 = Make<TRadioButton>(this, nullptr, "RadioButton1", 10, 10, 110, 20);
    RadioButton1->Caption = "表头表尾字段";
    RadioButton2 = Make<TRadioButton>(this, nullptr, "RadioButton2", 125, 10, 90, 20);
    RadioButton2->Caption = "表体字段";
    RadioButton3 = Make<TRadioButton>(this, nullptr, "RadioButton3", 220, 10, 90, 20);
    RadioButton3->Caption = "系统信息";
    systemList = Make<TListBox>(this, nullptr, "systemList", 10, 40, 200, 290);
    rbFieldName = Make<TRadioGroup>(this, nullptr, "rbFieldName", 220, 40, 150, 250);
    rbFieldName->Caption = "请选择字段取值方式";
    // The order is fixed by two other places: Compose uses the index to find the prefix, and
    // KindChanged takes 2, 4 and 6 as the kinds in capital figures.
    for (const char* k : {"表体数据(#)", "页小计(!)", "页小计大写(!!)", "总计(^)", "总计大写(~)", "到当前页合计小写(*)",
                          "到当前页合计大写(**)", "分组总计(|)"})
        rbFieldName->Items->Add(k);
    rbFieldName->ItemIndex = 0;
    ListBox_money = Make<TListBox>(this, nullptr, "ListBox_money", 375, 40, 75, 250);
    // The index of a row is the digit position that Compose appends: 分 is 0, 角 is 1, 元 is 2, up to
    // 百万 with 8. The empty last row lets the operator go back to the whole amount.
    for (const char* d : {"分", "角", "元", "拾", "佰", "仟", "万", "十万", "百万", ""}) ListBox_money->Items->Add(d);
    ListBox_money->Visible = false;
    chb_OnlyFiledName = MakeCheck(this, nullptr, "chb_OnlyFiledName", "仅字段名称", 220, 300, 150);
    OkCancel(this, BtOK, BtCacel, 340, 220, "BtOK", "BtCacel");
    // The body fields must be chosen before the closing ShowList call, which fills the list for
    // whichever button is checked.
    RadioButton2->Checked = true;
    auto show = [this](TObject*) { ShowList(); };
    RadioButton1->OnClick = show;
    RadioButton2->OnClick = show;
    RadioButton3->OnClick = show;
    rbFieldName->OnClick = [this](TObject*) { KindChanged(); };
    // A double click on a field closes the dialog as OK would.
    systemList->OnDblClick = [this](TObject*) { ModalResult = mrOk; };
    ShowList();
}

void Tselectfield::ShowList()
{
    // Body fields are what remains when neither the header nor the system button is checked. The
    // reference is bound to one of the existing lists, so nothing is copied.
    const std::vector<std::string>& names = RadioButton1->Checked ? HeaderFields : RadioButton3->Checked ? SystemItems() : BodyFields;
    systemList->Items->Clear();
    for (const auto& n : names) systemList->Items->Add(n);
    if (!names.empty()) systemList->ItemIndex = 0;
    // The way of taking a value applies to body fields only. This visibility has to be set before
    // KindChanged runs, because that method reads it.
    rbFieldName->Visible = RadioButton2->Checked;
    ListBox_money->Visible = false;
    if (RadioButton2->Checked) KindChanged();
}

void Tselectfield::KindChanged()
{
    const int k = rbFieldName->ItemIndex;
    // A digit position has a meaning only for amounts in capital figures, which are entries 2, 4
    // and 6 of the list of kinds.
    ListBox_money->Visible = rbFieldName->Visible && (k == 2 || k == 4 || k == 6);
}

// Builds the text for the cell: "@" and the name for a header field, "`" and the name for a system
// item, or a prefix for the kind of value and the name for a body field. The page subtotal in
// capitals of 金额 is "!!金额"; with 元 picked as the digit it becomes "\\!金额2", with a single
// backslash in the text itself.
std::string Tselectfield::Compose() const
{
    const int sel = systemList->ItemIndex;
    // Without a selected row the name is empty; the result is then the bare prefix.
    const std::string name = sel >= 0 && sel < systemList->Items->Count() ? systemList->Items->Strings(sel) : std::string();
    std::string result;
    if (RadioButton1->Checked) {
        result = "@" + name;
    } else if (RadioButton3->Checked) {
        result = "`" + name;
    } else {
        const int kind = rbFieldName->ItemIndex;
        const int d = ListBox_money->ItemIndex;
        // A digit counts only while its list is visible and a row with text is selected. A row
        // left selected before the kind was changed is therefore ignored.
        const bool digit = ListBox_money->Visible && d >= 0 && d < ListBox_money->Items->Count() &&
                           !ListBox_money->Items->Strings(d).empty();
        // Both tables are indexed by the kind and must stay as long as the list of kinds. They
        // differ at 2, 4 and 6 only, where the digit form replaces the doubled sign or the "~"
        // with a backslash form.
        static const char* plain[] = {"#", "!", "!!", "^", "~", "*", "**", "|"};
        static const char* digits[] = {"#", "!", "\\!", "^", "\\~", "*", "\\*", "|"};
        const std::string prefix = (kind >= 0 && kind < 8) ? (digit ? digits[kind] : plain[kind]) : "#";
        if (sel < 0) result = prefix;
        else result = prefix + name + (digit ? std::to_string(d) : std::string());
    }
    if (chb_OnlyFiledName->Checked && !result.empty()) result.erase(0, 1);
    return result;
}

// One field source for the whole program, created on first use. It must be filled before a picker
// opens: ShowFieldPicker hands its lists to the dialog at that moment, so later changes show up in
// the next dialog.
TFieldSource& PickerFields()
{
    static TFieldSource source;
    return source;
}

// Returns the composed text, or the empty text on Cancel. Mode 2 limits the picker to plain body
// fields and returns them with a leading "#"; callers that want the bare name cut off that first
// character.
std::string ShowFieldPicker(int mode)
{
    auto dlg = std::make_unique<Tselectfield>(nullptr, PickerFields().Header, PickerFields().Body);
    if (mode == 2) {
        dlg->rbFieldName->ItemIndex = 0;
        dlg->rbFieldName->Visible = false;
        dlg->chb_OnlyFiledName->Visible = false;
        dlg->chb_OnlyFiledName->Checked = false;
        // The constructor has already checked the body button, so disabling all three keeps the
        // list on the body fields.
        dlg->RadioButton1->Enabled = false;
        dlg->RadioButton2->Enabled = false;
        dlg->RadioButton3->Enabled = false;
    }
    if (dlg->ShowModal() != mrOk) return {};
    if (mode == 2) {
        // Whatever happened to the controls, mode 2 names a body field.
        const int sel = dlg->systemList->ItemIndex;
        // OK without a selected field yields the bare "#", which differs from the empty text of a
        // cancelled picker.
        if (!dlg->RadioButton2->Checked || sel < 0) return sel < 0 ? std::string("#") : std::string();
        return "#" + dlg->systemList->Items->Strings(sel);
    }
    return dlg->Compose();
}

// ---- report properties -----------------------------------------------------------

TMarginForm::TMarginForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "MarginForm";
    Dialog(this, "报表属性设置", 420, 360);
    PageControl1 = Make<TPageControl>(this, nullptr, "PageControl1", 5, 5, 410, 300);
    // Sheets join the page control in the order of the calls, which makes the report properties
    // page 0. CheckInput goes back to that index when the tables per page are wrong.
    auto page = [&](const char* name, const char* caption) {
        auto* t = new TTabSheet(this);
        t->Name = name;
        t->Caption = caption;
        t->PageControl = PageControl1;
        return t;
    };
    TTabSheet* p1 = page("TabSheet1", "报表属性");
    TTabSheet* p2 = page("TabSheet2", "分单打印");
    TTabSheet* p3 = page("TabSheet3", "分组打印");
    MakeLabel(this, p1, "Label1", "最大数据行", 10, 12);
    LineCountEdit = Make<TSpinEdit>(this, p1, "LineCountEdit", 100, 10, 100, 22);
    LineCountEdit->MinValue = 1;
    // The editor itself allows any positive int; Store brings the value down to the largest one
    // the model takes.
    LineCountEdit->MaxValue = 2147483647;
    MakeLabel(this, p1, "Label2", "每页表数", 10, 42);
    TableCountEdit = Make<TSpinEdit>(this, p1, "TableCountEdit", 100, 40, 100, 22);
    TableCountEdit->MinValue = 1;
    TableCountEdit->MaxValue = 2147483647;
    startpageedit = Make<TEdit>(this, p1, "startpageedit", 300, 10, 60, 22);
    startpageedit->Text = "1";
    // The box is hidden, yet Load fills it and Store reads it back, so the start page of the model
    // goes through the dialog. The hidden check boxes further down work the same way.
    startpageedit->Visible = false;
    Checkfixrow = MakeCheck(this, p1, "Checkfixrow", "固定行数", 10, 75);
    Checkwrap = MakeCheck(this, p1, "Checkwrap", "允许折行", 10, 100);
    NewTableBox = MakeCheck(this, p1, "NewTableBox", "换页加表头", 10, 125);
    NewTableBox->Checked = true;
    Checkonepaper = MakeCheck(this, p1, "Checkonepaper", "连续打印", 10, 150);
    chbEveryAllTotal = MakeCheck(this, p1, "chbEveryAllTotal", "每页都显示总计", 10, 175);
    CheckQuick = MakeCheck(this, p1, "CheckQuick", "立即打印", 220, 75);
    CheckQuick->Visible = false;
    CheckQuick->Enabled = false;
    CheckOneRow = MakeCheck(this, p1, "CheckOneRow", "一页中只显示表格中的一行数据", 220, 100);
    CheckOneRow->Visible = false;
    Checkusepos = MakeCheck(this, p1, "Checkusepos", "使用POS打印", 220, 125);
    Checkusepos->Visible = false;

    cbfendan = MakeCheck(this, p2, "cbfendan", "分单打印", 10, 10);
    MakeLabel(this, p2, "Label3", "分单字段", 10, 40);
    Editfenfield = Make<TEdit>(this, p2, "Editfenfield", 80, 38, 200, 22);
    Editfenfield->ReadOnly = true;
    SpeedButton = Make<TSpeedButton>(this, p2, "SpeedButton", 285, 38, 100, 22);
    SpeedButton->Caption = "选择分单字段";
    RG_FendanMode = Make<TRadioGroup>(this, p2, "RG_FendanMode", 10, 70, 180, 120);
    RG_FendanMode->Caption = "数据字段值匹配条件";
    for (const char* s : {"整个字段", "左边几位", "右边几位", "从第几位到第几位"}) RG_FendanMode->Items->Add(s);
    Labell = MakeLabel(this, p2, "Labell", "从左边第几位", 200, 80);
    Editl = Make<TEdit>(this, p2, "Editl", 300, 78, 60, 22);
    Labelr = MakeLabel(this, p2, "Labelr", "从右边第几位", 200, 110);
    Editr = Make<TEdit>(this, p2, "Editr", 300, 108, 60, 22);
    chbSplitOnePager = MakeCheck(this, p2, "chbSplitOnePager", "分单＋连续打印", 10, 200);
    chbSplitCount = MakeCheck(this, p2, "chbSplitCount", "分单后只打印汇总数据", 10, 225);

    cbGroupPrint = MakeCheck(this, p3, "cbGroupPrint", "分组打印", 10, 10);
    MakeLabel(this, p3, "Label4", "分组字段列表：", 10, 40);
    lstGroupPrint = Make<TListBox>(this, p3, "lstGroupPrint", 10, 60, 200, 150);
    btnSetField = Make<TBitBtn>(this, p3, "btnSetField", 220, 60, 110, 26);
    btnSetField->Caption = "选择分组字段";
    chbGroupOnepage = MakeCheck(this, p3, "chbGroupOnepage", "分组＋连续打印", 10, 220);
    PageControl1->ActivePageIndex = 0;
    OkCancel(this, BtnOk, BitBtn2, 320, 200, "BtnOk", "BitBtn2");

    // Each click empties the split field, also when the box is being switched on. Load therefore
    // fires this handler first and fills in the field afterwards.
    cbfendan->OnClick = [this](TObject*) {
        const bool on = cbfendan->Checked;
        if (!on) {
            chbSplitOnePager->Checked = false;
            chbSplitCount->Checked = false;
        }
        Editfenfield->Text = "";
        RG_FendanMode->Enabled = on;
        SpeedButton->Enabled = on;
        chbSplitOnePager->Enabled = on;
        chbSplitCount->Enabled = on;
    };
    SpeedButton->OnClick = [this](TObject*) {
        Editfenfield->Text = ShowFieldPicker(2);
        // A field needs a way of matching, so the whole field is taken when none is chosen yet. A
        // mode the operator has already picked is kept.
        if (RG_FendanMode->ItemIndex < 0) RG_FendanMode->ItemIndex = 0;
    };
    RG_FendanMode->OnClick = [this](TObject*) { ArrangeMode(); };
    // The list of group fields is emptied on each click, so Load has to add the stored fields
    // after firing this handler.
    cbGroupPrint->OnClick = [this](TObject*) {
        lstGroupPrint->Items->Clear();
        const bool on = cbGroupPrint->Checked;
        btnSetField->Enabled = on;
        lstGroupPrint->Enabled = on;
        chbGroupOnepage->Enabled = on;
    };
    btnSetField->OnClick = [this](TObject*) { AddGroupField(); };
    lstGroupPrint->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_DELETE) DeleteGroupField();
    };
    // Fixed rows, continuous paper and split with continuous paper exclude one another. Each
    // handler clears the other two and acts only when its own box is checked, so a box that is
    // being cleared does not set off another round.
    Checkfixrow->OnClick = [this](TObject*) {
        if (Checkfixrow->Checked) {
            chbSplitOnePager->Checked = false;
            Checkonepaper->Checked = false;
        }
    };
    Checkonepaper->OnClick = [this](TObject*) {
        if (Checkonepaper->Checked) {
            chbSplitOnePager->Checked = false;
            Checkfixrow->Checked = false;
        }
    };
    auto onePager = [this](TObject*) {
        if (chbSplitOnePager->Checked) {
            Checkonepaper->Checked = false;
            Checkfixrow->Checked = false;
        }
    };
    chbSplitOnePager->OnClick = onePager;
    chbGroupOnepage->OnClick = onePager;
    // One row per page means a line count of 1, so the editor is set to 1 and locked until the box
    // is cleared.
    CheckOneRow->OnClick = [this](TObject*) {
        if (CheckOneRow->Checked) LineCountEdit->Value = 1;
        LineCountEdit->Enabled = !CheckOneRow->Checked;
    };
    // A refused input keeps the dialog open with all entries as they were, so the operator can
    // correct them.
    BtnOk->OnClick = [this](TObject*) {
        if (!CheckInput()) ModalResult = mrNone;
    };
}

// Shows the number boxes the mode needs: none for the whole field (0), the left one for 1, the
// right one for 2, both for 3. Both texts are emptied each time, so numbers have to be filled in
// after this call, as Load does.
void TMarginForm::ArrangeMode()
{
    const int mode = RG_FendanMode->ItemIndex;
    Editl->Text = "";
    Editr->Text = "";
    Labell->Visible = Editl->Visible = (mode == 1 || mode == 3);
    Labelr->Visible = Editr->Visible = (mode == 2 || mode == 3);
    if (mode == 1) Labell->Caption = "左边几位";
    // In mode 3 the left box is a start position and the right one an end position; in modes 1 and
    // 2 each is a number of characters. The captions change to say so.
    if (mode == 3) Labell->Caption = "从左边第几位";
    if (mode == 2) Labelr->Caption = "右边几位";
    if (mode == 3) Labelr->Caption = "到第几位";
}

// At most three group fields, each once. The entries keep the "#" of the picker, and their order
// in the list is the order in which Store joins them.
void TMarginForm::AddGroupField()
{
    if (lstGroupPrint->Items->Count() >= 3) {
        ShowInfoBox("分组条件不能大于3个。");
        return;
    }
    const std::string f = ShowFieldPicker(2);
    // An empty text means that the picker was cancelled.
    if (f.empty()) return;
    if (lstGroupPrint->Items->IndexOf(f) >= 0) {
        ShowInfoBox("该字段【" + f + "】已存在于列表中!");
        return;
    }
    lstGroupPrint->Items->Add(f);
}

void TMarginForm::DeleteGroupField()
{
    const int i = lstGroupPrint->ItemIndex;
    // The delete key also arrives with no row selected; nothing is asked then.
    if (i < 0) return;
    if (AskOkCancel("你确定要删除选中的分组字段？")) lstGroupPrint->Items->Delete(i);
}

// The order matters here: the handlers for splitting and grouping empty the fields they govern,
// and ArrangeMode empties the two numbers. Each of them has to run before the stored values are
// put in.
void TMarginForm::Load(const TReportModel& m)
{
    NewTableBox->Checked = m.NewPageHeader;
    LineCountEdit->Value = m.MaxDataLines;
    TableCountEdit->Value = m.TablesPerPage;
    Checkfixrow->Checked = m.FixRow;
    Checkusepos->Checked = m.UsePos;
    // The model counts pages from 0 and the box from 1; Store takes the 1 off again.
    startpageedit->Text = std::to_string(m.StartPage + 1);
    CheckQuick->Checked = m.QuickPrint;
    Checkwrap->Checked = m.Wrap;
    CheckOneRow->Checked = m.OneRowPerPage == 1;
    Checkonepaper->Checked = m.ContinuousPaper;
    chbEveryAllTotal->Checked = m.EveryAllTotal;
    chbSplitOnePager->Checked = m.FendanAndOnePager;
    chbSplitCount->Checked = m.SplitTotalsOnly();
    const bool split = m.FenDan == 1;
    cbfendan->Checked = split;
    // The click is fired by hand so that the dependent controls are enabled or disabled whatever
    // the box showed before. With splitting off it also clears the two split options set just
    // above.
    karst::ui::Fire(cbfendan->OnClick, cbfendan);
    // FenField has two uses: with group printing it is a list such as "#a;#b", otherwise the
    // single field to split by. The flag decides which control receives it.
    if (m.GroupPrint()) {
        cbGroupPrint->Checked = true;
        karst::ui::Fire(cbGroupPrint->OnClick, cbGroupPrint);
        for (const auto& f : SplitString(m.FenField, ';'))
            if (!f.empty()) lstGroupPrint->Items->Add(f);
    } else {
        cbGroupPrint->Checked = false;
        karst::ui::Fire(cbGroupPrint->OnClick, cbGroupPrint);
        Editfenfield->Text = m.FenField;
    }
    chbGroupOnepage->Checked = m.GroupOnePage();
    // The model counts modes from 1, so a stored 0 becomes -1 and leaves the radio group without a
    // choice.
    RG_FendanMode->ItemIndex = m.FenMode - 1;
    ArrangeMode();
    Editl->Text = std::to_string(m.FenBegin);
    Editr->Text = std::to_string(m.FenEnd);
}

// Expects input that CheckInput has accepted. Splitting and grouping share FenField, and
// CheckInput refuses the two together.
void TMarginForm::Store(TReportModel& m) const
{
    // The limits are applied here because the editors accept far larger numbers: 200 tables per
    // page are stored as 50.
    m.MaxDataLines = std::min(LineCountEdit->GetValue(), TReportModel::kMostDataLines);
    m.TablesPerPage = std::min(TableCountEdit->GetValue(), 50);
    // Back to counting from 0 and limited to 1000 pages: "5" is stored as 4, "2000" as 999.
    m.StartPage = std::min(LeadingNumber(startpageedit->GetText()), 1000) - 1;
    m.FixRow = Checkfixrow->Checked;
    m.Wrap = Checkwrap->Checked;
    m.NewPageHeader = NewTableBox->Checked;
    m.ContinuousPaper = Checkonepaper->Checked;
    m.EveryAllTotal = chbEveryAllTotal->Checked;
    m.QuickPrint = CheckQuick->Checked;
    m.OneRowPerPage = CheckOneRow->Checked ? 1 : 0;
    m.UsePos = Checkusepos->Checked;
    m.FenMode = RG_FendanMode->ItemIndex + 1;
    m.FenBegin = LeadingNumber(Editl->GetText());
    m.FenEnd = LeadingNumber(Editr->GetText());
    m.FendanAndOnePager = chbSplitOnePager->Checked;
    m.SetSplitTotalsOnly(chbSplitCount->Checked);
    m.SetGroupPrint(cbGroupPrint->Checked);
    m.SetGroupOnePage(chbGroupOnepage->Checked);
    // With splitting on, the field box is stored; otherwise FenField gets the group fields, or the
    // empty text when grouping is off, so no old field stays behind.
    if (cbfendan->Checked) {
        m.FenDan = 1;
        m.FenField = Editfenfield->Text;
    } else {
        m.FenDan = 0;
        // Joined with ";" between the entries and none at the end, which is the form Load splits
        // again: "#a" and "#b" give "#a;#b".
        std::string joined;
        if (cbGroupPrint->Checked)
            for (int i = 0; i < lstGroupPrint->Items->Count(); ++i) joined += (i ? ";" : "") + lstGroupPrint->Items->Strings(i);
        m.FenField = joined;
    }
}

// The first checks, on the split field and its numbers, only note a failure and go on, so more
// than one message can appear. The later ones, on options that exclude each other, stop at the
// first conflict. Nothing is written to the model here.
bool TMarginForm::CheckInput()
{
    auto settings = [](const std::string& t) { ShowInfoBox(t + "你的设置有错，请修改！"); };
    // Brings up the page with the tables per page before giving that editor the focus, since the
    // conflict may have been caused on another page.
    auto toFirstPage = [this] {
        PageControl1->ActivePageIndex = 0;
        ActiveControl = TableCountEdit;
    };
    bool ok = true;
    if (cbfendan->Checked && Trim(Editfenfield->GetText()).empty()) {
        ShowInfoBox("分单字段名称不能为空");
        ok = false;
    }
    if (cbfendan->Checked) {
        const int mode = RG_FendanMode->ItemIndex;
        // An empty or non-numeric box reads as 0 and is refused by the tests below wherever its
        // mode needs the number.
        const int l = LeadingNumber(Editl->GetText()), r = LeadingNumber(Editr->GetText());
        if (mode == 1 && l < 1) {
            ShowInfoBox("左边几位不能为0!");
            ok = false;
        } else if (mode == 2 && r < 1) {
            ShowInfoBox("右边几位不能为0!");
            ok = false;
        } else if (mode == 3 && (l < 1 || r < 1)) {
            ShowInfoBox("从左边第几位和到第几位必须都大于0!");
            ok = false;
        }
    }
    // The split options below all demand one table per page, so the value is read once for all of
    // them.
    const int tables = TableCountEdit->Value;
    if (chbSplitCount->Checked && tables > 1) {
        settings("你选择了【分单后只打印汇总数据】，每页表数必须为1。");
        toFirstPage();
        return false;
    }
    if (Checkonepaper->Checked && chbSplitCount->Checked) {
        settings("【连续打印】和【分单后只打印汇总数据】不能同时使用。");
        return false;
    }
    if (chbSplitOnePager->Checked && tables > 1) {
        settings("你选择了【分单＋连续打印】，每页表数必须为1。");
        toFirstPage();
        return false;
    }
    if (cbfendan->Checked && tables > 1) {
        settings("你选择了【分单打印】，每页表数必须为1。");
        toFirstPage();
        return false;
    }
    if (cbfendan->Checked && Checkonepaper->Checked) {
        settings("你选择了【分单打印】，则不能再选择【连续打印】。");
        return false;
    }
    if (cbGroupPrint->Checked && cbfendan->Checked) {
        ShowInfoBox("你已经选择了【分组打印】和【分单打印】，你必须取消一个才能继续。");
        return false;
    }
    if (cbGroupPrint->Checked && lstGroupPrint->Items->Count() == 0) {
        ShowInfoBox("你已经选择了【分组打印】，你必须设定一个分组条件才能继续。");
        return false;
    }
    return ok;
}

// The model is written only after OK, and OK passes CheckInput first. On Cancel it is left
// untouched and the result is false.
bool ShowMarginDialog(TReportModel& m)
{
    auto dlg = std::make_unique<TMarginForm>(nullptr);
    dlg->Load(m);
    if (dlg->ShowModal() != mrOk) return false;
    dlg->Store(m);
    return true;
}

// ---- cell properties ----------------------------------------------------------------

// A cell's formula is written after the cell's figure and read with it as
// one expression, so it must go on from a figure: "*32/56" does, while
// "2" would make 12 read 122, and "(1+0.13)" would start an expression of
// its own and print 1.13 for every figure. It is checked after a figure in
// brackets, which nothing typed can run on from. A formula that cannot be
// worked out on a figure ("/0") is refused too: the cell would print its
// figures as if it had none.
bool CellFormulaValid(const std::string& formula)
{
    // A blank formula means that the cell has none, which is allowed.
    if (Trim(formula).empty()) return true;
    try {
        if (!IsWholeExpression("(9)" + formula)) return false;
        // Computed for the error it may raise; the value itself is not used. With "*32/56" the
        // text worked out is "(9)*32/56".
        CreateExpression("(9)" + formula)->AsFloat();
        return true;
    } catch (...) {
        return false;
    }
}

// Checks the form of the expression, not the names in it: each name stands for the number 9, so
// "数量*单价" is read as 9*9. An unknown field name is not noticed here, and any exception counts as
// invalid.
bool UserExpressionValid(const std::string& expression)
{
    try {
        // A field takes no arguments: the body refuses "数量(单价)" when it
        // computes the field, so the dialog does too.
        return IsWholeExpression(expression, [](const std::string&, TgpParameterListPtr args) -> TgpExpressionPtr {
            if (args) return nullptr;
            return std::make_unique<TgpIntegerLiteral>(9);
        });
    } catch (...) {
        return false;
    }
}

TPropertyForm::TPropertyForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "PropertyForm";
    Dialog(this, "单元格属性设置", 560, 440);
    auto* borders = Make<TGroupBox>(this, nullptr, "GroupBox1", 10, 10, 260, 130);
    borders->Caption = "边框线";
    Left = MakeSide(this, borders, "Left", "左边线", 20);
    Top = MakeSide(this, borders, "Top", "上边线", 45);
    Right = MakeSide(this, borders, "Right", "右边线", 70);
    Bottom = MakeSide(this, borders, "Bottom", "下边线", 95);
    auto* diag = Make<TGroupBox>(this, nullptr, "GroupBox2", 280, 10, 270, 80);
    diag->Caption = "斜线";
    const char* names[6] = {"chbLeft1", "chbLeft2", "chbLeft3", "chbRight1", "chbRight2", "chbRight3"};
    // Three left diagonals in the first row and three right ones in the second. Index 4 is "右斜线2"
    // at 95 across and 45 down. Preset and Apply use the same index for their bit tables, so the
    // order must be kept in all three places.
    for (int i = 0; i < 6; ++i)
        Diag[i] = MakeCheck(this, diag, names[i], (i < 3 ? "左斜线" : "右斜线") + std::to_string(i % 3 + 1), 10 + (i % 3) * 85,
                            20 + (i / 3) * 25, 80);
    auto* fmt = Make<TGroupBox>(this, nullptr, "GroupBox3", 10, 145, 260, 150);
    fmt->Caption = "格式化属性";
    MakeLabel(this, fmt, "Label1", "保留小数位", 10, 22);
    decimal = Make<TSpinEdit>(this, fmt, "decimal", 100, 20, 60, 22);
    // The decimals share one stored code with the other formats. -2, -3 and -4 stand for capitals
    // and the Chinese date, so this editor must not go below -1.
    decimal->MinValue = -1;
    decimal->MaxValue = 8;
    decimal->Value = -1;
    accounttotal = MakeCheck(this, fmt, "accounttotal", "将单元格数据以会计方式进行显示", 10, 50, 240);
    chb_chinaData = MakeCheck(this, fmt, "chb_chinaData", "中文日期格式", 10, 75);
    MakeLabel(this, fmt, "Label2", "字符间距", 10, 102);
    spe_CharacterExtra = Make<TSpinEdit>(this, fmt, "spe_CharacterExtra", 100, 100, 60, 22);
    spe_CharacterExtra->MinValue = -100;
    spe_CharacterExtra->MaxValue = 100;
    Chb_CellWrap = MakeCheck(this, fmt, "Chb_CellWrap", "允许折行", 170, 100, 80);
    Rgb_Big = Make<TRadioGroup>(this, nullptr, "Rgb_Big", 280, 95, 270, 100);
    Rgb_Big->Caption = "转化大写方式";
    for (const char* s : {"不要转化", "金额格式", "数量格式"}) Rgb_Big->Items->Add(s);
    Rgb_Big->ItemIndex = 0;
    HorzAlign = Make<TRadioGroup>(this, nullptr, "HorzAlign", 280, 200, 130, 95);
    HorzAlign->Caption = "横向对齐";
    for (const char* s : {"左对齐", "横向居中", "右对齐"}) HorzAlign->Items->Add(s);
    VertAlign = Make<TRadioGroup>(this, nullptr, "VertAlign", 420, 200, 130, 95);
    VertAlign->Caption = "纵向对齐";
    for (const char* s : {"上对齐", "纵向居中", "下对齐"}) VertAlign->Items->Add(s);
    MakeLabel(this, nullptr, "Label3", "图片名称", 10, 310);
    bmppath = Make<TEdit>(this, nullptr, "bmppath", 90, 308, 380, 22);
    btnPicture = Make<TButton>(this, nullptr, "btnPicture", 475, 308, 30, 22);
    btnPicture->Caption = "...";
    MakeLabel(this, nullptr, "Label4", "表达式", 10, 338);
    Edt_Express = Make<TEdit>(this, nullptr, "Edt_Express", 90, 336, 380, 22);
    Edt_Express->Hint = "主要是单元格的计算公式问题\n比如 将单元格的内容 ×32/56";
    MakeLabel(this, nullptr, "Label5", "添加符号", 10, 366);
    Edit_moneyFlag = Make<TEdit>(this, nullptr, "Edit_moneyFlag", 90, 364, 80, 22);
    Edit_moneyFlag->Text = "￥";
    OkCancel(this, BtnOk, BtnCancel, 400, 340);

    // The accounting display takes no number of decimals of its own, so checking the box sets them
    // back to -1.
    accounttotal->OnClick = [this](TObject*) {
        if (accounttotal->Checked) decimal->Value = -1;
    };
    // Setting the key to 0 swallows it, so the character does not reach the text.
    Edt_Express->OnKeyPress = [](TObject*, char32_t& k) {
        if (!FormulaKey(k)) k = 0;
    };
    // Takes a picture over into the library folder and keeps just its file name, because the cell
    // looks for it there. If the operator declines to overwrite or the copy fails, the path box
    // stays as it was.
    btnPicture->OnClick = [this](TObject*) {
        TOpenDialog dlg(nullptr);
        dlg.InitialDir = ModuleDir().string();
        dlg.Filter = "All (*.bmp;*.png;*.ico;*.jpg;*.gif)|*.bmp;*.png;*.ico;*.jpg;*.gif|Bitmaps (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg|"
                     "Portable Network Graphics (*.png)|*.png|图标文件 (*.ico)|*.ico|Gif文件 (*.GIF)|*.gif";
        if (!dlg.Execute()) return;
        const std::filesystem::path from = dlg.FileName;
        const std::filesystem::path to = ModuleDir() / from.filename();
        std::error_code ec;
        // A picture picked from the library folder itself is already in place and must not be
        // copied onto itself. The test is also false when the target does not exist yet, and the
        // copy then goes ahead; copy_file sets ec anew, so an error from this test does not
        // linger.
        if (!std::filesystem::equivalent(from, to, ec)) {
            // Another picture of that name in the library folder is only
            // replaced when the operator agrees.
            if (std::filesystem::exists(to) && !AskOkCancel("文件" + to.string() + "已存在，是否覆盖？")) return;
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                ShowInfoBox("复制图片文件出错：" + ec.message());
                return;
            }
        }
        bmppath->Text = from.filename().string();
    };
    // An invalid formula keeps the dialog open. A missing picture only brings a warning and the
    // properties are still taken, so the file can be supplied later.
    BtnOk->OnClick = [this](TObject*) {
        if (!CellFormulaValid(Edt_Express->GetText())) {
            ShowInfoBox("表达式内容不合法！请检查你的输入");
            ModalResult = mrNone;
            return;
        }
        // The warning stands for every name the cell will not draw: also one
        // that reaches out of the library folder, whose file is never read.
        const std::string pic = Trim(bmppath->GetText());
        const std::filesystem::path file = LibraryPicturePath(bmppath->GetText());
        std::error_code ec;
        if (!pic.empty() && (file.empty() || !std::filesystem::is_regular_file(file, ec)))
            ShowInfoBox("找不到文件\"" + ModuleDir().string() + "\\" + pic + "，文件必\n须存放在与当前打印程序相同的目录下");
    };
}

void TPropertyForm::Preset(const TReportCell& c)
{
    // The copies hold the same control pointers, so setting them sets the rows on the form.
    TSideControls sides[4] = {Left, Top, Right, Bottom};
    PresetSides(sides, c);
    // The accounting box first: setting it runs its click, which clears the
    // decimals, and the cell's own decimals must be what stays shown.
    accounttotal->Checked = c.AccountFormat;
    // One code covers several controls: -4 is the Chinese date, -3 the quantity format, -2 the
    // amount format, and the rest is a number of decimals. For the first three the decimals show
    // -1. FormatCode turns the controls back into this code.
    if (c.DisplayFormat == -4) {
        chb_chinaData->Checked = true;
        decimal->Value = -1;
    } else if (c.DisplayFormat == -3 || c.DisplayFormat == -2) {
        Rgb_Big->ItemIndex = c.DisplayFormat == -2 ? 1 : 2;
        decimal->Value = -1;
    } else {
        Rgb_Big->ItemIndex = 0;
        decimal->Value = c.DisplayFormat;
    }
    bmppath->Text = c.PictureFile;
    Edit_moneyFlag->Text = c.MoneyFlag;
    spe_CharacterExtra->Value = c.CharacterExtra;
    Chb_CellWrap->Checked = c.CellWrap;
    // Left diagonals use the low bits, right ones start at 0x100. A value of 0x201 checks the
    // first left and the second right diagonal.
    const int bits[6] = {1, 2, 4, 0x100, 0x200, 0x400};
    for (int i = 0; i < 6; ++i) Diag[i]->Checked = (c.Diagonals & bits[i]) != 0;
    HorzAlign->ItemIndex = c.HorzAlign;
    VertAlign->ItemIndex = c.VertAlign;
    Edt_Express->Text = c.CellExpression;
}

// Only one format can be stored, so the order decides: capitals go before the Chinese date, and
// the date before the decimals. With the amount format chosen and 2 decimals set, the result is
// -2.
int TPropertyForm::FormatCode() const
{
    if (Rgb_Big->ItemIndex == 1) return -2;
    if (Rgb_Big->ItemIndex == 2) return -3;
    if (chb_chinaData->Checked) return -4;
    return decimal->Value;
}

// Lines, format, diagonals and alignment go through the control's setters. Picture, currency sign,
// wrapping, spacing and formula are written to the focused cell directly, so other selected cells
// keep theirs.
void TPropertyForm::Apply(TReportControl& ctl) const
{
    ctl.SetCellLines(SideOf(Left), SideOf(Top), SideOf(Right), SideOf(Bottom));
    ctl.SetCellFormat(FormatCode(), accounttotal->Checked);
    if (TReportCell* f = FocusedCell(ctl)) {
        f->PictureFile = bmppath->Text;
        f->MoneyFlag = Trim(Edit_moneyFlag->GetText());
        f->CellWrap = Chb_CellWrap->Checked;
        f->CharacterExtra = spe_CharacterExtra->Value;
        f->CellExpression = Edt_Express->Text;
        // Called after the fields are set, so the height is worked out with the new wrapping and
        // character spacing.
        f->CalcHeight();
    }
    const int bits[6] = {1, 2, 4, 0x100, 0x200, 0x400};
    // Starts from 0, so diagonals that are no longer checked are removed.
    int diag = 0;
    for (int i = 0; i < 6; ++i)
        if (Diag[i]->Checked) diag |= bits[i];
    ctl.SetCellDiagonal(diag);
    ctl.SetCellAlign(HorzAlign->ItemIndex, VertAlign->ItemIndex);
}

// Without a focused cell there is nothing to show, and the dialog does not open. The result is
// true only when the properties were applied.
bool ShowCellProperties(TReportControl& c)
{
    TReportCell* f = FocusedCell(c);
    if (!f) return false;
    auto dlg = std::make_unique<TPropertyForm>(nullptr);
    dlg->Preset(*f);
    if (dlg->ShowModal() != mrOk) return false;
    if (dlg->Rgb_Big->ItemIndex == 0 && !dlg->chb_chinaData->Checked) dlg->Rgb_Big->ItemIndex = 0;
    dlg->Apply(c);
    return true;
}

// ---- borders, colours, alignment ---------------------------------------------------

TBorderForm::TBorderForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "BorderForm";
    Dialog(this, "边框线", 280, 210);
    Left = MakeSide(this, nullptr, "Left", "左边线", 10);
    Top = MakeSide(this, nullptr, "Top", "上边线", 35);
    Right = MakeSide(this, nullptr, "Right", "右边线", 60);
    Bottom = MakeSide(this, nullptr, "Bottom", "下边线", 85);
    btnNone = Make<TButton>(this, nullptr, "btnNone", 10, 120, 100, 24);
    btnNone->Caption = "全部取消";
    btnAll = Make<TButton>(this, nullptr, "btnAll", 120, 120, 100, 24);
    btnAll->Caption = "全部选取";
    // Holds nothing but the form pointer and is copied into both click handlers, so they can go on
    // using it after the constructor has ended.
    auto all = [this](bool on) {
        for (TSideControls* s : {&Left, &Top, &Right, &Bottom}) s->Shown->Checked = on;
    };
    btnNone->OnClick = [all](TObject*) { all(false); };
    btnAll->OnClick = [all](TObject*) { all(true); };
    OkCancel(this, BtnOk, BtnCancel, 170, 40);
}

// Opens without a focused cell too; the rows then keep the settings of MakeSide, all sides shown,
// solid and 1 wide.
bool ShowBorderDialog(TReportControl& c)
{
    TReportCell* f = FocusedCell(c);
    auto dlg = std::make_unique<TBorderForm>(nullptr);
    if (f) {
        TSideControls sides[4] = {dlg->Left, dlg->Top, dlg->Right, dlg->Bottom};
        PresetSides(sides, *f);
    }
    if (dlg->ShowModal() != mrOk) return false;
    c.SetCellLines(SideOf(dlg->Left), SideOf(dlg->Top), SideOf(dlg->Right), SideOf(dlg->Bottom));
    return true;
}

// Returned by reference, so the picker can be replaced for all callers by assigning another
// function. A picker returns false and leaves the colour alone when the operator cancels.
std::function<bool(TColor&)>& ColorChooser()
{
    static std::function<bool(TColor&)> chooser = [](TColor& c) {
        // A TColor keeps red in the lowest byte, then green, then blue, so the parts are taken out
        // one by one: 0x0000FF is pure red. The result is packed in the same order.
        const QColor start(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        const QColor got = QColorDialog::getColor(start);
        if (!got.isValid()) return false;
        c = static_cast<TColor>(got.red() | (got.green() << 8) | (got.blue() << 16));
        return true;
    };
    return chooser;
}

TColorForm::TColorForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "ColorForm";
    Dialog(this, "颜色设置", 300, 170);
    Panelcolor = Make<TPanel>(this, nullptr, "Panelcolor", 10, 10, 280, 70);
    Panelcolor->Caption = "颜色设置";
    btnText = Make<TButton>(this, nullptr, "btnText", 10, 90, 100, 24);
    btnText->Caption = "文字颜色";
    btnBack = Make<TButton>(this, nullptr, "btnBack", 120, 90, 100, 24);
    btnBack->Caption = "背景色";
    btnText->OnClick = [this](TObject*) {
        // The picker works on a copy, and the form's colour changes only when it reports a choice.
        TColor c = TextColor;
        if (ColorChooser()(c)) TextColor = c;
        ShowColors();
    };
    btnBack->OnClick = [this](TObject*) {
        TColor c = BackColor;
        if (ColorChooser()(c)) BackColor = c;
        ShowColors();
    };
    OkCancel(this, BtnOk, BtnCancel, 130, 60);
}

// Shows both colours on the sample panel. It has to be called after each change of TextColor or
// BackColor, also after they are preset from outside the form.
void TColorForm::ShowColors()
{
    Panelcolor->Color = BackColor;
    Panelcolor->Font->Color = TextColor;
}

bool ShowColorDialog(TReportControl& c)
{
    TReportCell* f = FocusedCell(c);
    auto dlg = std::make_unique<TColorForm>(nullptr);
    if (f) {
        dlg->TextColor = f->TextColor;
        dlg->BackColor = f->BackColor;
    }
    dlg->ShowColors();
    if (dlg->ShowModal() != mrOk) return false;
    c.SetCellColor(dlg->TextColor, dlg->BackColor);
    return true;
}

TAlignForm::TAlignForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "AlignForm";
    Dialog(this, "对齐方式设置", 300, 170);
    RgHorz = Make<TRadioGroup>(this, nullptr, "RgHorz", 10, 10, 135, 110);
    RgHorz->Caption = "横向对齐";
    // The index is stored as the cell's alignment: 0 left, 1 centred, 2 right. The vertical list
    // follows the same pattern from top to bottom.
    for (const char* s : {"左对齐", "横向居中", "右对齐"}) RgHorz->Items->Add(s);
    RgVert = Make<TRadioGroup>(this, nullptr, "RgVert", 155, 10, 135, 110);
    RgVert->Caption = "纵向对齐";
    for (const char* s : {"上对齐", "纵向居中", "下对齐"}) RgVert->Items->Add(s);
    OkCancel(this, BtnOk, BtnCancel, 130, 50);
}

bool ShowAlignDialog(TReportControl& c)
{
    TReportCell* f = FocusedCell(c);
    auto dlg = std::make_unique<TAlignForm>(nullptr);
    // Without a focused cell the dialog proposes left and vertically centred.
    dlg->RgHorz->ItemIndex = f ? f->HorzAlign : 0;
    dlg->RgVert->ItemIndex = f ? f->VertAlign : 1;
    if (dlg->ShowModal() != mrOk) return false;
    c.SetCellAlign(dlg->RgHorz->ItemIndex, dlg->RgVert->ItemIndex);
    return true;
}

// ---- split count, table size, row height ---------------------------------------------

TVSplitForm::TVSplitForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "VSplitForm";
    Dialog(this, "纵向拆分单元单元格", 280, 120);
    auto* g = Make<TGroupBox>(this, nullptr, "GroupBox1", 10, 10, 260, 60);
    g->Caption = "需要将现有的单元格拆分成";
    VSplitCount = Make<TSpinEdit>(this, g, "VSplitCount", 20, 25, 60, 22);
    // A split into fewer than two cells would change nothing, so 1 is left free as the result of a
    // cancelled dialog.
    VSplitCount->MinValue = 2;
    VSplitCount->MaxValue = 50;
    VSplitCount->Value = 2;
    MakeLabel(this, g, "Label1", "个单元格", 90, 28);
    OkCancel(this, BtnOk, BtnCancel, 80, 40);
}

// Returns the number of parts, or 1 on Cancel, which means no split. The kind only changes the
// title: 1 is vertical, anything else horizontal.
int ShowSplitDialog(int kind)
{
    auto dlg = std::make_unique<TVSplitForm>(nullptr);
    dlg->Caption = kind == 1 ? "纵向拆分单元单元格" : "横向拆分单元单元格";
    if (dlg->ShowModal() != mrOk) return 1;
    return dlg->VSplitCount->Value;
}

TfrmNewTable::TfrmNewTable(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frmNewTable";
    Dialog(this, "请输入表格的行列的数目", 260, 120);
    Label1 = MakeLabel(this, nullptr, "Label1", "行：", 10, 15);
    Edit1 = Make<TEdit>(this, nullptr, "Edit1", 50, 12, 60, 22);
    Edit1->Text = "10";
    Label2 = MakeLabel(this, nullptr, "Label2", "列：", 130, 15);
    Edit2 = Make<TEdit>(this, nullptr, "Edit2", 170, 12, 60, 22);
    Edit2->Text = "6";
    auto digits = [](TObject*, char32_t& k) {
        // Besides digits, backspace (8) and Enter (13) get through; other keys are swallowed.
        if (!((k >= '0' && k <= '9') || k == 8 || k == 13)) k = 0;
    };
    Edit1->OnKeyPress = digits;
    Edit2->OnKeyPress = digits;
    OkCancel(this, BtnOk, BtnCancel, 80, 30);
}

// Both numbers are written whichever button closed the dialog, so the caller must go by the result
// before using them.
bool ShowTableSizeDialog(int& rows, int& cols)
{
    auto dlg = std::make_unique<TfrmNewTable>(nullptr);
    const bool ok = dlg->ShowModal() == mrOk;
    rows = StrToInt(dlg->Edit1->GetText());
    cols = StrToInt(dlg->Edit2->GetText());
    return ok;
}

// Uses the table size form with its second box hidden. As there, height is written on Cancel as
// well, and only the result tells whether the operator agreed.
bool ShowRowHeightDialog(int& height)
{
    auto dlg = std::make_unique<TfrmNewTable>(nullptr);
    dlg->Caption = "请输入行高";
    dlg->Label1->Caption = "行高";
    dlg->Label2->Visible = false;
    dlg->Edit2->Visible = false;
    dlg->Edit1->Text = std::to_string(height);
    const bool ok = dlg->ShowModal() == mrOk;
    height = StrToInt(dlg->Edit1->GetText());
    return ok;
}

// ---- progress ------------------------------------------------------------------------

TfmProgressBar::TfmProgressBar(TComponent* AOwner) : TForm(AOwner)
{
    Name = "fmProgressBar";
    BorderStyle = bsNone;
    Position = poScreenCenter;
    SetClientWidth(320);
    SetClientHeight(90);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Label1 = MakeLabel(this, nullptr, "Label1", "正在执行数据处理，请稍等", 50, 12);
    Label1->Width = 220;
    Label1->Font->Color = clNavy;
    Label1->Font->Style = TFontStyles(fsBold);
    LbDots = MakeLabel(this, nullptr, "LbDots", "", 270, 12);
    ProgressBar1 = Make<TProgressBar>(this, nullptr, "ProgressBar1", 10, 50, 300, 18);
    // The bar starts from the form's own counters, which StepIt and Tick move on and copy back to
    // the bar.
    ProgressBar1->Max = BarMax;
    ProgressBar1->Position = BarPosition;
    Timer1 = new TTimer(this);
    Timer1->Interval = 100;
    Timer1->OnTimer = [this](TObject*) { Tick(); };
}

// Moves the bar on by one step for a caller that counts its own work. BarMax is passed on each
// time, so the caller may change it along the way. A position past the maximum starts again: with
// a maximum of 100 and a step of 1, 101 goes back to 1 and shows 2.
void TfmProgressBar::StepIt()
{
    ProgressBar1->Max = BarMax;
    if (BarPosition > BarMax) BarPosition = 1;
    BarPosition += BarStep;
    ProgressBar1->Position = BarPosition;
}

// Runs every 100 milliseconds from the timer and moves the same position as StepIt, so the two add
// up when both are in use. It starts again after 99, whatever BarMax is.
void TfmProgressBar::Tick()
{
    if (BarPosition > 99) BarPosition = 1;
    BarPosition += BarStep;
    ProgressBar1->Position = BarPosition;
    // The counter runs from 0 to 4, which shows one to five dots and then begins with one again.
    LbDots->Caption = std::string(static_cast<std::size_t>(DotCounter + 1), '.');
    DotCounter = (DotCounter + 1) % 5;
}

// ---- user-defined fields ---------------------------------------------------------------

int Tfrm_define::TypeCode(int index)
{
    // Turns the row of the type box into the stored type code: Char 1, Int 3, Double 6, Bool 5.
    // The order must match the items of the type box. An index out of range gives -1.
    static const int codes[4] = {1, 3, 6, 5};
    return index >= 0 && index < 4 ? codes[index] : -1;
}

Tfrm_define::Tfrm_define(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frm_define";
    Dialog(this, "自定义字段定义", 600, 420);
    // Without a close button in the title bar, the dialog is meant to be left through OK or
    // Cancel.
    setWindowFlags(windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    auto* g1 = Make<TGroupBox>(this, nullptr, "GroupBox1", 10, 10, 180, 360);
    g1->Caption = "自定义字段列表";
    lsb_FieldlLst = Make<TListBox>(this, g1, "lsb_FieldlLst", 10, 20, 160, 290);
    btnDelete = Make<TButton>(this, g1, "btnDelete", 10, 320, 75, 26);
    btnDelete->Caption = "删除(&D)";
    btnDeleteAll = Make<TButton>(this, g1, "btnDeleteAll", 95, 320, 75, 26);
    btnDeleteAll->Caption = "全部删除(&L)";
    auto* g2 = Make<TGroupBox>(this, nullptr, "GroupBox2", 200, 10, 390, 90);
    g2->Caption = "字段属性";
    MakeLabel(this, g2, "Label1", "字段名称:", 10, 22);
    edt_fieldname = Make<TEdit>(this, g2, "edt_fieldname", 80, 20, 140, 22);
    edt_fieldname->MaxLength = 31;
    MakeLabel(this, g2, "Label2", "字段类型:", 10, 55);
    cmb_FieldType = Make<TComboBox>(this, g2, "cmb_FieldType", 80, 52, 140, 22);
    cmb_FieldType->Style = csDropDownList;
    for (const char* t : {"字符数据 (Char)", "整型数据 (Int)", "浮点数据 (Double)", "逻辑数据 (Bool)"}) cmb_FieldType->Items->Add(t);
    cmb_FieldType->ItemIndex = 0;
    btnAdd = Make<TButton>(this, g2, "btnAdd", 240, 20, 70, 26);
    btnAdd->Caption = "添加(&A)";
    btnModify = Make<TButton>(this, g2, "btnModify", 240, 52, 70, 26);
    btnModify->Caption = "修改(&M)";
    auto* g3 = Make<TGroupBox>(this, nullptr, "GroupBox3", 200, 105, 390, 130);
    g3->Caption = "字段表达式";
    Mm_express = Make<TMemo>(this, g3, "Mm_express", 10, 20, 370, 100);
    auto* g4 = Make<TGroupBox>(this, nullptr, "GroupBox4", 200, 240, 390, 130);
    g4->Caption = "插入内容";
    btnField = Make<TButton>(this, g4, "btnField", 10, 20, 90, 26);
    btnField->Caption = "数据字段(&S)";
    int i = 0;
    for (const char* op : {"+", "-", "*", "/", "=", "<", ">", "<>", "<=", ">=", "(", ")", "Not", "Or", "And"}) {
        // Eight buttons to a row: number 9, ">=", lands in the second row at 56 across and 87
        // down.
        auto* b = Make<TButton>(this, g4, ("btnOp" + std::to_string(i)).c_str(), 10 + (i % 8) * 46, 55 + (i / 8) * 32, 42, 26);
        b->Caption = op;
        // Each handler captures its own copy of the text, so a button goes on inserting its own
        // operator after the loop has moved on.
        const std::string text = op;
        b->OnClick = [this, text](TObject*) { InsertOperator(text); };
        OperatorButtons.push_back(b);
        ++i;
    }
    btnClear = Make<TButton>(this, g4, "btnClear", 110, 20, 80, 26);
    btnClear->Caption = "清除所有";
    BtnOk = Make<TBitBtn>(this, nullptr, "BtnOk", 300, 380, 90, 28);
    BtnOk->Caption = "确定(&OK)";
    BtnOk->ModalResult = mrOk;
    BtnOk->Default = true;
    BtnCancel = Make<TBitBtn>(this, nullptr, "BtnCancel", 400, 380, 90, 28);
    BtnCancel->Caption = "取消(&C)";
    BtnCancel->ModalResult = mrCancel;
    BtnCancel->Cancel = true;
    btnHelp = Make<TButton>(this, nullptr, "btnHelp", 500, 380, 90, 28);
    btnHelp->Caption = "帮助(&H)";

    lsb_FieldlLst->OnClick = [this](TObject*) { PickEntry(); };
    btnAdd->OnClick = [this](TObject*) { Add(); };
    btnModify->OnClick = [this](TObject*) { Modify(); };
    btnDelete->OnClick = [this](TObject*) { Delete(); };
    btnDeleteAll->OnClick = [this](TObject*) { DeleteAll(); };
    btnClear->OnClick = [this](TObject*) { Mm_express->Clear(); };
    btnField->OnClick = [this](TObject*) {
        const std::string f = ShowFieldPicker(2);
        // A cancelled picker returns an empty text, on which substr(1) would throw. Otherwise the
        // text begins with "#", which is cut off: "#金额" is added as "金额".
        if (f.empty()) return;
        Mm_express->Text = Mm_express->Text + f.substr(1);
        // The caret follows the field, so that the next operator goes after it.
        Mm_express->moveCursor(QTextCursor::End);
    };
    Mm_express->OnKeyPress = [](TObject*, char32_t& k) {
        if (!FormulaKey(k)) k = 0;
    };
    btnHelp->OnClick = [](TObject*) { ShowHelp("Expressions"); };
    // Lets the form see the keys before the focused control does, so F1 opens the help from every
    // field; setting the key to 0 ends its handling.
    KeyPreview = true;
    OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        if (key == VK_F1) {
            ShowHelp("Expressions");
            key = 0;
        }
    };
}

// Row i of the list must be entry i of Fields, because the other methods use the row as an index.
// The selection is lost here, so a caller that wants to keep it sets it again.
void Tfrm_define::Fill()
{
    lsb_FieldlLst->Items->Clear();
    for (const auto& f : Fields) lsb_FieldlLst->Items->Add(f.FieldName);
}

void Tfrm_define::PickEntry()
{
    const int i = lsb_FieldlLst->ItemIndex;
    if (i < 0 || i >= static_cast<int>(Fields.size())) return;
    const TExpressInfo& f = Fields[static_cast<std::size_t>(i)];
    edt_fieldname->Text = f.FieldName;
    Mm_express->Text = f.Expression;
    // Finds the row whose code matches, the reverse of TypeCode. A code that is not in the table
    // leaves the type box as it was.
    for (int k = 0; k < 4; ++k)
        if (TypeCode(k) == f.FieldType) cmb_FieldType->ItemIndex = k;
}

// Shared by Add and Modify. A name already in the list is refused only when adding, since a
// changed entry normally keeps its own name.
bool Tfrm_define::CheckInput(bool adding)
{
    const std::string name = edt_fieldname->Text;
    if (TrimLeft(name).empty() || TrimRight(name).empty()) {
        ShowInfoBox("字段名称不能为空！请输入");
        return false;
    }
    const std::string expr = Mm_express->Text;
    if (TrimLeft(expr).empty() || TrimRight(expr).empty()) {
        ShowInfoBox("表达式内容不能为空！请输入");
        return false;
    }
    if (!UserExpressionValid(expr)) {
        ShowInfoBox("表达式内容不合法！请检查你的输入");
        return false;
    }
    // Makes sure that TypeCode gets a valid row, so -1 is not stored as a type.
    if (cmb_FieldType->ItemIndex < 0) {
        ShowInfoBox("请选择字段类型");
        return false;
    }
    // The name is stored without its blanks, so it is that name which
    // must not be in the list yet: " 金额" would give a second 金额.
    if (adding && lsb_FieldlLst->Items->IndexOf(Trim(name)) >= 0) {
        ShowInfoBox("相同名称的字段名已存在！");
        return false;
    }
    return true;
}

void Tfrm_define::Add()
{
    if (!CheckInput(true)) return;
    // The order is name, expression, type. The new entry goes to the end of both Fields and the
    // list, which keeps the rows matched without a call to Fill.
    TExpressInfo f{Trim(edt_fieldname->GetText()), Mm_express->GetText(), TypeCode(cmb_FieldType->ItemIndex)};
    Fields.push_back(f);
    lsb_FieldlLst->Items->Add(f.FieldName);
}

void Tfrm_define::Modify()
{
    const int i = lsb_FieldlLst->ItemIndex;
    if (!CheckInput(false)) return;
    // Covers the case that no row is selected, where the index is -1.
    if (i < 0 || i >= static_cast<int>(Fields.size())) {
        ShowInfoBox("修改失败!");
        return;
    }
    TExpressInfo& f = Fields[static_cast<std::size_t>(i)];
    f.FieldName = Trim(edt_fieldname->GetText());
    f.Expression = Mm_express->Text;
    f.FieldType = TypeCode(cmb_FieldType->ItemIndex);
    // The name may have changed, so the list is built again, and then the row is selected once
    // more because Fill clears it.
    Fill();
    lsb_FieldlLst->ItemIndex = i;
}

void Tfrm_define::Delete()
{
    const int i = lsb_FieldlLst->ItemIndex;
    if (!AskOkCancel("该操作将删除这个自定义字段，你确定吗？")) return;
    if (i < 0 || i >= static_cast<int>(Fields.size())) {
        ShowInfoBox("删除自定义列表出错。");
        return;
    }
    // Later entries move up by one, so the list has to be filled again at once to match the rows.
    Fields.erase(Fields.begin() + i);
    Fill();
}

void Tfrm_define::DeleteAll()
{
    if (!AskOkCancel("该操作将删除所有的自定义字段，你确定吗？")) return;
    Fields.clear();
    Fill();
}

// Inserts at the caret and replaces a selection, unlike a picked field, which goes to the end. The
// blanks keep words apart from names: "a And b", not "aAndb".
void Tfrm_define::InsertOperator(const std::string& op)
{
    QPlainTextEdit* m = Mm_express;
    // textCursor returns a copy, so moving it has no effect on the box until setTextCursor hands
    // it back.
    QTextCursor cur = m->textCursor();
    cur.insertText(QString::fromStdString(" " + op + " "));
    cur.movePosition(QTextCursor::End);
    m->setTextCursor(cur);
}

// The dialog edits a copy of the list. Additions, changes and deletions reach the caller only with
// OK; on Cancel they are all dropped.
bool ShowUserFieldsDialog(std::vector<TExpressInfo>& fields)
{
    auto dlg = std::make_unique<Tfrm_define>(nullptr);
    dlg->Fields = fields;
    dlg->Fill();
    if (dlg->ShowModal() != mrOk) return false;
    fields = dlg->Fields;
    return true;
}

// ---- help ------------------------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& HelpPages();

void ShowHelp(const std::string& topic)
{
    // The pages travel inside the library and are written into its home
    // folder when missing or out of date.
    const std::filesystem::path folder = ModuleDir() / "help";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, text] : HelpPages()) {
        const auto file = folder / name;
        // Read in binary mode so that line ends are compared byte for byte. A page that does not
        // exist reads as empty and therefore differs from its text, which gets it written below.
        std::ifstream in(file, std::ios::binary);
        const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (have != text) std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // Called after the pages have been brought up to date, so the topic opens on the current text.
    karst::ui::ShowHelpTopic(folder.string(), topic);
}

} // namespace Print
