// The column, filter and locate dialog of the list grid, and the small
// text input box of its column set.
#include "colDo.h"

#include "DateTime.h"
#include "KarstOther.h"
#include "StrUtils.h"

#include <algorithm>
#include <memory>

namespace {

const char* const AlignTexts[3] = {"左对齐", "右对齐", "居中"};

void hint(const std::string& text) { MessageBox(text, "提示", MB_OK); }

TButton* button(TComponent* owner, TControl* parent, const char* name, const char* caption, int l, int t, int w,
                int h)
{
    auto* b = new TButton(owner);
    b->Name = name;
    b->Parent = parent;
    b->Caption = caption;
    b->SetBounds(l, t, w, h);
    return b;
}

TLabel* label(TComponent* owner, TControl* parent, const char* caption, int l, int t)
{
    auto* lb = new TLabel(owner);
    lb->Parent = parent;
    lb->Caption = caption;
    lb->SetBounds(l, t, 60, 16);
    return lb;
}

TPanel* panel(TComponent* owner, TControl* parent, const char* name, int l, int t, int w, int h)
{
    auto* p = new TPanel(owner);
    p->Name = name;
    if (parent) p->Parent = parent;
    p->SetBounds(l, t, w, h);
    p->BevelOuter = bvNone;
    return p;
}

bool isTextKind(TColKind k) { return k == 0 || k == 4 || k >= 8; }
bool isNumberKind(TColKind k) { return k == 1 || k == 2 || k == 3 || k == 5 || k == 7; }

}  // namespace

TcolDoFrm::TcolDoFrm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "colDoFrm";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    Font->Name = "宋体";
    Font->Height = -12;
    SetClientWidth(538);
    SetClientHeight(326);

    // Column set.
    PanelCol = panel(this, nullptr, "PanelCol", 0, 0, 538, 326);
    PanelCol->Color = clMenu;
    Gridcol = new TStringKarstGrid(this);
    Gridcol->Name = "Gridcol";
    Gridcol->Parent = PanelCol;
    Gridcol->SetBounds(4, 4, 430, 318);
    Gridcol->DefaultColWidth = 30;
    Gridcol->DefaultRowHeight = 20;
    btnup = button(this, PanelCol, "btnup", "向上", 446, 16, 80, 25);
    btndown = button(this, PanelCol, "btndown", "向下", 446, 50, 80, 25);
    btnchange = button(this, PanelCol, "btnchange", "显示切换", 446, 84, 80, 25);
    BtinInputName = button(this, PanelCol, "BtinInputName", "修改名称", 446, 118, 80, 25);
    btnChangOk = button(this, PanelCol, "btnChangOk", "确定", 446, 250, 80, 25);
    btnChangCancle = button(this, PanelCol, "btnChangCancle", "取消", 446, 284, 80, 25);
    btnChangCancle->Cancel = true;
    btncol = button(this, PanelCol, "btncol", "", 446, 200, 10, 10);
    btncol->Visible = false;
    ComboBox1 = new TComboBox(this);
    ComboBox1->Name = "ComboBox1";
    ComboBox1->Parent = Gridcol;
    ComboBox1->Style = csOwnerDrawFixed;
    for (const char* t : AlignTexts) ComboBox1->Items->Add(t);
    ComboBox1->Visible = false;

    btnup->OnClick = [this](TObject*) { MoveRow(true); };
    btndown->OnClick = [this](TObject*) { MoveRow(false); };
    btnchange->OnClick = [this](TObject*) { ToggleShown(); };
    BtinInputName->OnClick = [this](TObject*) { InputName(); };
    btnChangOk->ModalResult = mrOk;
    btnChangCancle->OnClick = [this](TObject*) {
        ResultMark = "CANCEL";
        ModalResult = mrCancel;
    };
    Gridcol->OnSelectCell = [this](TObject*, int c, int r, bool&) { TableSelectCell(c, r); };
    Gridcol->OnDblClick = [this](TObject*) {
        TableDblClick(Gridcol->Col, Gridcol->Row);
    };
    ComboBox1->OnSelect = [this](TObject*) { AlignmentChosen(); };
    ComboBox1->OnExit = [this](TObject*) { AlignmentChosen(); };

    // Filter.
    PanelFilter = panel(this, nullptr, "PanelFilter", 0, 0, 332, 200);
    label(this, PanelFilter, "选择列名", 12, 14);
    cbxfilter = new TComboBox(this);
    cbxfilter->Name = "cbxfilter";
    cbxfilter->Parent = PanelFilter;
    cbxfilter->Style = csDropDownList;
    cbxfilter->SetBounds(80, 10, 150, 20);
    label(this, PanelFilter, "筛选条件", 12, 44);
    editfilter = new TEdit(this);
    editfilter->Name = "editfilter";
    editfilter->Parent = PanelFilter;
    editfilter->SetBounds(80, 40, 150, 20);
    Panelqty = panel(this, PanelFilter, "Panelqty", 4, 36, 240, 56);
    label(this, Panelqty, "数值>=", 8, 8);
    Editx = new TEdit(this);
    Editx->Name = "Editx";
    Editx->Parent = Panelqty;
    Editx->SetBounds(76, 4, 150, 20);
    label(this, Panelqty, "数据<=", 8, 32);
    editd = new TEdit(this);
    editd->Name = "editd";
    editd->Parent = Panelqty;
    editd->SetBounds(76, 28, 150, 20);
    Panelqty->Visible = false;
    Paneldate = panel(this, PanelFilter, "Paneldate", 4, 36, 240, 56);
    label(this, Paneldate, "时间起", 8, 8);
    Datebegin = new TDateTimePicker(this);
    Datebegin->Name = "Datebegin";
    Datebegin->Parent = Paneldate;
    Datebegin->SetBounds(76, 4, 150, 20);
    label(this, Paneldate, "时间止", 8, 32);
    Dateend = new TDateTimePicker(this);
    Dateend->Name = "Dateend";
    Dateend->Parent = Paneldate;
    Dateend->SetBounds(76, 28, 150, 20);
    rgfilter = new TRadioGroup(this);
    rgfilter->Name = "rgfilter";
    rgfilter->Parent = PanelFilter;
    rgfilter->Caption = "筛选条件";
    rgfilter->Items->Add("从全部筛选");
    rgfilter->Items->Add("从当前筛选");
    rgfilter->ItemIndex = 0;
    rgfilter->SetBounds(12, 96, 220, 64);
    bbfilter = button(this, PanelFilter, "bbfilter", "确定", 244, 10, 75, 25);
    BitBtn5 = button(this, PanelFilter, "BitBtn5", "取  消", 244, 44, 75, 25);
    btnRestore = button(this, PanelFilter, "btnRestore", "恢复", 244, 78, 75, 25);
    bbfilter->ModalResult = mrOk;
    BitBtn5->ModalResult = mrCancel;
    btnRestore->OnClick = [this](TObject*) {
        ResultMark = "Cancle";
        ModalResult = mrOk;
    };
    cbxfilter->OnChange = [this](TObject*) { FilterColumnChanged(); };
    cbxfilter->OnSelect = [this](TObject*) { FilterColumnChanged(); };

    // Locate.
    Panellocate = panel(this, nullptr, "Panellocate", 0, 0, 332, 225);
    label(this, Panellocate, "选择列名", 12, 14);
    cbxlocate = new TComboBox(this);
    cbxlocate->Name = "cbxlocate";
    cbxlocate->Parent = Panellocate;
    cbxlocate->Style = csDropDownList;
    cbxlocate->SetBounds(80, 10, 150, 20);
    label(this, Panellocate, "查找内容", 12, 44);
    editlocate = new TEdit(this);
    editlocate->Name = "editlocate";
    editlocate->Parent = Panellocate;
    editlocate->SetBounds(80, 40, 150, 20);
    rgp1 = new TRadioGroup(this);
    rgp1->Name = "rgp1";
    rgp1->Parent = Panellocate;
    rgp1->Caption = "查找范围";
    rgp1->Items->Add("全部范围");
    rgp1->Items->Add("当前光标向下");
    rgp1->Items->Add("当前光标向上");
    rgp1->ItemIndex = 0;
    rgp1->SetBounds(12, 72, 220, 90);
    bbFind = button(this, Panellocate, "bbFind", "查  找", 244, 10, 75, 25);
    bbAgain = button(this, Panellocate, "bbAgain", "下一个", 244, 44, 75, 25);
    bbCancel = button(this, Panellocate, "bbCancel", "取  消", 244, 78, 75, 25);
    btnlocate = button(this, Panellocate, "btnlocate", "", 244, 150, 10, 10);
    btnlocate->Visible = false;
    // Enter in the text searches, as 查  找 does.
    bbFind->Default = true;
    bbFind->OnClick = [this](TObject*) {
        if (!editlocate->GetText().empty()) ModalResult = mrOk;
    };
    bbAgain->OnClick = [this](TObject*) {
        ResultMark = "NEXT";
        ModalResult = mrOk;
    };
    bbCancel->ModalResult = mrCancel;

    PanelCol->Visible = false;
    PanelFilter->Visible = false;
    Panellocate->Visible = false;
}

void TcolDoFrm::showPanel(TPanel* p)
{
    for (TPanel* q : {PanelCol, PanelFilter, Panellocate}) q->Visible = q == p;
}

// ---------------------------------------------------------------------------
// Column set
// ---------------------------------------------------------------------------
bool TcolDoFrm::rowFixed(int row) const
{
    if (row == 0) return true;   // the title row counts as fixed
    return row > 0 && row < Gridcol->RowCount && Gridcol->GetCells(5, row) == "*";
}

bool TcolDoFrm::rowIsFix(int row) const { return UpperCase(Gridcol->GetCells(7, row)) == "FIX"; }

int TcolDoFrm::rowGroup(int row) const { return StrToIntLooseSigned(Trim(Gridcol->GetCells(9, row))); }

void TcolDoFrm::colourRows()
{
    static const TColor groupColours[3] = {TColor(0xFFFFFF), TColor(0xEDEA63), TColor(0xDEEFF8)};
    for (int r = 1; r < Gridcol->RowCount; ++r) {
        TColor c = TColor(0xFFFFFF);
        if (showGroups_) {
            const int g = rowGroup(r);
            c = g < 0 ? TColor(0xC2DADA) : groupColours[g % 3];
        }
        Gridcol->SetColorRow(r, c);
    }
}

void TcolDoFrm::FillColumnTable(const TColumns& m, bool showGroups)
{
    model_ = &m;
    showGroups_ = showGroups;
    Caption = "列配置";
    Gridcol->ColCount = 15;
    static const struct {
        const char* title;
        int width;
    } heads[15] = {{"", 30},  {"列名", 90}, {"显示名称", 130}, {"", -1}, {"对齐方式", 60}, {"固定", 30},
                   {"", -1},  {"", -1},     {"", -1},          {"", -1}, {"", -1},         {"", -1},
                   {"", -1},  {"", -1},     {"显示", 40}};
    for (int c = 0; c < 15; ++c) {
        Gridcol->SetColWidths(c, heads[c].width);
        Gridcol->SetCells(c, 0, heads[c].title);
    }
    std::vector<const TGridColumn*> listed;
    for (int i = 0; i < m.Count(); ++i)
        if (m.GetGridColumn(i)->Visible) listed.push_back(m.GetGridColumn(i));
    std::stable_sort(listed.begin(), listed.end(),
                     [](const TGridColumn* a, const TGridColumn* b) { return a->Order < b->Order; });
    Gridcol->RowCount = std::max<int>(2, int(listed.size()) + 1);
    auto star = [](bool b) { return std::string(b ? "*" : ""); };
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const TGridColumn& c = *listed[k];
        const int r = int(k) + 1;
        const std::string cells[15] = {std::to_string(c.Order),
                                       c.Caption,
                                       c.Title,
                                       std::to_string(c.Width),
                                       AlignTexts[std::min<int>(c.Alignment, 2)],
                                       star(c.Fixed),
                                       star(c.Visible),
                                       c.FieldName,
                                       std::to_string(c.Order),
                                       showGroups ? std::to_string(c.Group) : std::string("-1"),
                                       std::to_string(int(c.Kind)),
                                       std::to_string(c.GetDecimals()),
                                       star(c.SpareFlag),
                                       star(c.Sum),
                                       star(c.Width >= 0)};
        for (int col = 0; col < 15; ++col) Gridcol->SetCells(col, r, cells[col]);
    }
    colourRows();
    showPanel(PanelCol);
}

void TcolDoFrm::MoveRow(bool up)
{
    const int r = Gridcol->Row;
    if (r < 1 || r >= Gridcol->RowCount) return;
    if ((r - 1 >= 1 && rowFixed(r - 1)) || rowIsFix(r)) return;
    const int target = up ? r - 1 : r + 1;
    if (target < 1 || target >= Gridcol->RowCount || rowIsFix(target)) return;
    const int g1 = StrToIntLoose(Gridcol->GetCells(9, r)), g2 = StrToIntLoose(Gridcol->GetCells(9, target));
    if (g1 != g2) return;
    for (int c = 1; c <= 14; ++c) {
        const std::string a = Gridcol->GetCells(c, r);
        Gridcol->SetCells(c, r, Gridcol->GetCells(c, target));
        Gridcol->SetCells(c, target, a);
    }
    colourRows();
    Gridcol->Row = target;
}

void TcolDoFrm::ToggleShown()
{
    const int r = Gridcol->Row;
    if (r < 1 || r >= Gridcol->RowCount || rowIsFix(r)) return;
    if (rowFixed(r)) {
        hint("不能对固定列设置显示");
        return;
    }
    if (!rowShown(r)) {
        Gridcol->SetCells(14, r, "*");
        return;
    }
    const int g = rowGroup(r);
    int others = 0;
    for (int k = 1; k < Gridcol->RowCount; ++k)
        if (k != r && rowShown(k) && (g < 0 || rowGroup(k) == g)) ++others;
    if ((g < 0 && others >= 2) || (g >= 0 && others >= 1)) Gridcol->SetCells(14, r, std::string());
}

void TcolDoFrm::TableDblClick(int ACol, int ARow)
{
    if (ARow < 1 || ARow >= Gridcol->RowCount) return;
    if (Gridcol->Row != ARow) Gridcol->Row = ARow;
    if (ACol != 5) {
        if (rowFixed(ARow)) hint("不能对固定列设置显示");
        else ToggleShown();
        return;
    }
    if (Trim(Gridcol->GetCells(9, ARow)) != "-1") {
        hint("不能对组设置列固定");
        return;
    }
    if (!rowFixed(ARow)) {
        if (!rowFixed(ARow - 1)) hint("列固定必须连续");
        else if (rowShown(ARow)) Gridcol->SetCells(5, ARow, "*");
        return;
    }
    if (ARow + 1 < Gridcol->RowCount && rowFixed(ARow + 1)) hint("列固定必须连续");
    else Gridcol->SetCells(5, ARow, std::string());
}

void TcolDoFrm::InputName()
{
    const int r = Gridcol->Row;
    if (r < 1 || r >= Gridcol->RowCount) return;
    std::string text = Gridcol->GetCells(2, r);
    if (InputText("输入", "请输入名称      ", text)) Gridcol->SetCells(2, r, text);
}

void TcolDoFrm::TableSelectCell(int ACol, int ARow)
{
    if (ACol != 4 || ARow < 1) {
        ComboBox1->Visible = false;
        return;
    }
    const TRect r = Gridcol->CellRect(ACol, ARow);
    ComboBox1->SetBounds(r.Left + 1, r.Top + 1, r.Width() + 1, r.Height() + 1);
    const std::string text = Gridcol->GetCells(ACol, ARow);
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (text == AlignTexts[i]) index = i;
    ComboBox1->ItemIndex = index;
    ComboBox1->Visible = true;
}

void TcolDoFrm::AlignmentChosen()
{
    if (!ComboBox1->Visible) return;
    const int r = Gridcol->Row;
    if (r >= 1 && r < Gridcol->RowCount && ComboBox1->ItemIndex >= 0) Gridcol->SetCells(4, r, ComboBox1->GetText());
    ComboBox1->Visible = false;
}

void TcolDoFrm::RebuildModel(TColumns& m) const
{
    TColumns old;
    old.AssignColumns(m);
    // AssignColumns leaves these behind; the rebuilt columns take them from
    // the model as it was.
    std::vector<std::pair<bool, std::string>> kept;
    for (int i = 0; i < m.Count(); ++i)
        kept.emplace_back(m.GetGridColumn(i)->RedColumn, m.GetGridColumn(i)->BoolText);
    m.Clear();
    auto append = [&](int r, bool shown) {
        auto c = std::make_unique<TGridColumn>();
        c->FieldName = Gridcol->GetCells(7, r);
        c->SetCaption(Gridcol->GetCells(1, r));
        c->Title = Gridcol->GetCells(2, r);
        c->Order = r;
        c->Group = StrToIntLooseSigned(Trim(Gridcol->GetCells(9, r)));
        c->Decimals = StrToIntLooseSigned(Trim(Gridcol->GetCells(11, r)));
        c->Visible = true;
        const int o = old.ColumnIndex(c->FieldName);
        if (o >= 0) {
            const TGridColumn& oc = *old.GetGridColumn(o);
            c->RedColumn = kept[std::size_t(o)].first;
            c->SetKind(oc.Kind);
            c->SetSum(oc.Sum);
            c->BoolText = kept[std::size_t(o)].second;
        }
        if (shown) {
            c->Width = StrToIntLooseSigned(Gridcol->GetCells(3, r));
            if (c->Width < 1) c->Width = 60;
        } else {
            c->Width = -1;
        }
        const std::string align = Trim(Gridcol->GetCells(4, r));
        c->Alignment = 0;
        for (int k = 0; k < 3; ++k)
            if (align == AlignTexts[k]) c->Alignment = std::uint8_t(k);
        c->Fixed = Gridcol->GetCells(5, r) == "*";
        // Appended as it is: the order is the table's.
        m.AppendColumn(std::move(c));
    };
    for (int r = 1; r < Gridcol->RowCount; ++r)
        if (!Gridcol->GetCells(7, r).empty() && rowShown(r)) append(r, true);
    for (int r = 1; r < Gridcol->RowCount; ++r)
        if (!Gridcol->GetCells(7, r).empty() && !rowShown(r)) append(r, false);
    for (int i = 0; i < old.Count(); ++i)
        if (!old.GetGridColumn(i)->Visible) {
            auto c = std::make_unique<TGridColumn>();
            c->Assign(*old.GetGridColumn(i));
            m.AppendColumn(std::move(c));
        }
}

// ---------------------------------------------------------------------------
// Filter and locate
// ---------------------------------------------------------------------------
void TcolDoFrm::FillFilter(const TColumns& m)
{
    model_ = &m;
    SetBounds(GetLeft(), GetTop(), 332, 200);
    Caption = "筛选";
    showPanel(PanelFilter);
    cbxfilter->Clear();
    FilterColumns.clear();
    int chosen = -1;
    for (int i = 0; i < m.Count(); ++i) {
        const TGridColumn& c = *m.GetGridColumn(i);
        if (!c.Visible || c.Width <= 0 || c.Title == "行号") continue;
        if (!m.FilterField.empty() && SameText(c.FieldName, m.FilterField) && chosen < 0)
            chosen = int(FilterColumns.size());
        cbxfilter->Items->Add(c.Title);
        FilterColumns.push_back(i);
    }
    if (chosen < 0 && !FilterColumns.empty()) chosen = 0;
    cbxfilter->ItemIndex = chosen;
    if (const TGridColumn* f = m.ByName(m.FilterField)) {
        if (isNumberKind(f->Kind)) {
            Editx->Text = m.FilterFrom;
            editd->Text = m.FilterTo;
        } else if (f->Kind == colkind::Date) {
            Datebegin->Date = StrToDateDefault(m.FilterFrom, 0);
            Dateend->Date = StrToDateDefault(m.FilterTo, 0);
        } else {
            editfilter->Text = m.FilterFrom;
        }
    }
    rgfilter->ItemIndex = m.FilterScope;
    btnRestore->Visible = true;
    filterFilled_ = true;
    FilterColumnChanged();
}

void TcolDoFrm::FilterColumnChanged()
{
    if (!filterFilled_ || !model_) return;
    const int e = cbxfilter->ItemIndex;
    if (e < 0 || e >= int(FilterColumns.size())) return;
    const TColKind k = model_->GetGridColumn(FilterColumns[std::size_t(e)])->Kind;
    editfilter->Visible = isTextKind(k);
    Paneldate->Visible = k == colkind::Date;
    Panelqty->Visible = isNumberKind(k);
}

bool TcolDoFrm::TakeFilter(TColumns& m) const
{
    const int e = cbxfilter->ItemIndex;
    if (e < 0 || e >= int(FilterColumns.size())) return false;
    const TGridColumn& c = *m.GetGridColumn(FilterColumns[std::size_t(e)]);
    m.FilterField = c.FieldName;
    m.FilterScope = rgfilter->ItemIndex;
    if (ResultMark == "Cancle") m.FilterRestore = true;
    if (c.Kind == colkind::Date) {
        m.FilterFrom = FormatDateTime("yyyy-mm-dd", Datebegin->Date);
        m.FilterTo = FormatDateTime("yyyy-mm-dd", Dateend->Date);
    } else if (isNumberKind(c.Kind)) {
        m.FilterFrom = Editx->GetText();
        m.FilterTo = editd->GetText();
    } else {
        // A text is matched alone: a bound left by a number or date filter
        // would make an empty text a filter that keeps no row.
        m.FilterFrom = editfilter->GetText();
        m.FilterTo.clear();
    }
    return true;
}

void TcolDoFrm::FillLocate(const TColumns& m)
{
    model_ = &m;
    SetBounds(GetLeft(), GetTop(), 332, 225);
    Caption = "定位";
    showPanel(Panellocate);
    cbxlocate->Clear();
    LocateColumns.clear();
    int chosen = -1;
    for (int i = 0; i < m.Count(); ++i) {
        const TGridColumn& c = *m.GetGridColumn(i);
        if (!c.Visible || c.Width <= 0 || c.Title == "行号") continue;
        if (!m.LocateField.empty() && SameText(c.FieldName, m.LocateField) && chosen < 0)
            chosen = int(LocateColumns.size());
        cbxlocate->Items->Add(c.Title);
        LocateColumns.push_back(i);
    }
    cbxlocate->ItemIndex = chosen;
    if (!Trim(m.LocateText).empty() && !m.LocateField.empty()) editlocate->Text = m.LocateText;
}

void TcolDoFrm::TakeLocate(TColumns& m) const
{
    m.LocateText = Trim(editlocate->GetText());
    const int e = cbxlocate->ItemIndex;
    m.LocateField = (e >= 0 && e < int(LocateColumns.size()))
                        ? m.GetGridColumn(LocateColumns[std::size_t(e)])->FieldName
                        : std::string();
    m.LocateFirst = true;
    m.LocateScope = rgp1->ItemIndex;
}

// ---------------------------------------------------------------------------
// The functions
// ---------------------------------------------------------------------------
bool ShowColumnDialog(TColumns& model, bool ShowGroups)
{
    auto frm = std::make_unique<TcolDoFrm>(nullptr);
    frm->FillColumnTable(model, ShowGroups);
    if (frm->ShowModal() != mrOk) return false;
    frm->RebuildModel(model);
    return true;
}

bool ShowFilterDialog(TColumns& model)
{
    auto frm = std::make_unique<TcolDoFrm>(nullptr);
    frm->FillFilter(model);
    if (frm->ShowModal() != mrOk) return false;
    return frm->TakeFilter(model);
}

bool ShowLocateDialog(TColumns& model)
{
    bool next = false;
    {
        auto frm = std::make_unique<TcolDoFrm>(nullptr);
        frm->FillLocate(model);
        if (frm->ShowModal() != mrOk) return false;
        frm->TakeLocate(model);
        next = frm->ResultMark == "NEXT";
    }
    model.LocateNext(next);
    return true;
}

namespace {
class TInputTextForm : public TForm {
public:
    explicit TInputTextForm(TComponent* AOwner) : TForm(AOwner) {}
    TLabel* Prompt = nullptr;
    TEdit* Edit = nullptr;
    TButton* OkButton = nullptr;
    TButton* CancelButton = nullptr;
};
}  // namespace

bool InputText(const std::string& caption, const std::string& prompt, std::string& text)
{
    auto frm = std::make_unique<TInputTextForm>(nullptr);
    frm->Name = "InputTextForm";
    frm->BorderStyle = bsDialog;
    frm->Position = poScreenCenter;
    frm->Caption = caption;
    frm->Font->Name = "宋体";
    frm->Font->Size = 9;
    // Dialog units from the font's average character width and height.
    TCanvas* cv = frm->Canvas;
    cv->Font->Assign(*frm->Font);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int avgW = std::max(1, (cv->TextWidth(letters) / 26 + 1) / 2);
    const int h = std::max(1, cv->TextHeight("A"));
    auto dx = [&](int u) { return u * avgW / 4; };
    auto dy = [&](int u) { return u * h / 8; };
    frm->SetClientWidth(dx(180));
    frm->SetClientHeight(dy(63));
    frm->Prompt = new TLabel(frm.get());
    frm->Prompt->Caption = prompt;
    frm->Prompt->SetBounds(dx(8), dy(8), dx(164), dy(10));
    frm->Edit = new TEdit(frm.get());
    frm->Edit->Name = "Edit";
    frm->Edit->SetBounds(dx(8), dy(19), dx(164), dy(12));
    frm->Edit->MaxLength = 255;
    frm->Edit->Text = text;
    frm->Edit->SelectAll();
    frm->OkButton = new TButton(frm.get());
    frm->OkButton->Name = "OkButton";
    frm->OkButton->Caption = "确定";
    frm->OkButton->ModalResult = mrOk;
    frm->OkButton->Default = true;
    frm->OkButton->SetBounds(dx(38), dy(41), dx(50), dy(14));
    frm->CancelButton = new TButton(frm.get());
    frm->CancelButton->Name = "CancelButton";
    frm->CancelButton->Caption = "取消";
    frm->CancelButton->ModalResult = mrCancel;
    frm->CancelButton->Cancel = true;
    frm->CancelButton->SetBounds(dx(92), dy(41), dx(50), dy(14));
    if (frm->ShowModal() != mrOk) return false;
    text = frm->Edit->GetText();
    return true;
}
