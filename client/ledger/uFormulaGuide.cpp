#include "uFormulaGuide.h"

#include "KarstAligrid.h"
#include "uMsgDlg.h"

#include "platform/core/StrUtils.h"
#include "platform/data/ClientDataSet.h"

namespace karst::ledger {

std::string ComposeGuideFormula(const std::vector<TGuideRow>& rows)
{
    std::string out;
    for (const TGuideRow& r : rows) {
        const std::string code = Trim(r.code), word = Trim(r.word);
        if (code.empty())
            continue;
        out += Trim(r.op);
        out += word.empty() ? code : "(" + code + "," + word + ")";
    }
    return out;
}

int GuideTreeLevel(const std::string& id, char kind)
{
    if (kind == 'C')
        return 0;
    return static_cast<int>(Trim(id).size()) / 5 - 1;
}

TfrmFormulaGuide::TfrmFormulaGuide(TComponent* AOwner, char kind, TClientDataSet* accounts, const std::string& formula,
                                   const std::string& lineName)
    : TfrmDialogParent(AOwner), Kind(kind)
{
    Name = "frmFormulaGuide";
    SetDialogTitle("公式向导");
    SetBounds(0, 0, 620, 460);
    lblLine = new TLabel(this);
    lblLine->Parent = MainPanle;
    lblLine->Caption = "设置" + Trim(lineName);
    lblLine->SetBounds(8, 4, 400, 18);
    Tree = new TTreeView(this);
    Tree->Name = "Tree";
    Tree->Parent = MainPanle;
    Tree->SetBounds(8, 26, 250, 330);
    Grid = new TStringKarstGrid(this);
    Grid->Name = "Grid";
    Grid->Parent = MainPanle;
    Grid->SetBounds(266, 26, 340, 300);
    Grid->ColCount = 5;
    Grid->RowCount = 18;
    const char* caps[] = {"序号", "运算符", "科目代码", "计算类型", "金额类型"};
    for (int c = 0; c < 5; ++c)
        Grid->SetCells(c, 0, caps[c]);
    for (int r = 1; r < Grid->RowCount; ++r)
        Grid->SetCells(0, r, std::to_string(r));
    auto* l = new TLabel(this);
    l->Parent = MainPanle;
    l->Caption = "公式结果：";
    l->SetBounds(266, 334, 70, 18);
    edtResult = new TEdit(this);
    edtResult->Name = "edtResult";
    edtResult->Parent = MainPanle;
    edtResult->SetBounds(336, 330, 270, 22);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(420, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->SetBounds(505, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) {
        std::string msg;
        if (Confirm(msg))
            ModalResult = mrOk;
        else
            ShowMsgDlg(msg, "提示", mkInformation, {mbOK});
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };

    Sum.StatementKind = kind;
    Sum.Balances = accounts;
    Sum.ResultGrid = Grid;
    // The tree: a record of level L under the last node of level L - 1.
    if (accounts) {
        std::vector<TTreeNode*> last(10, nullptr);
        for (accounts->First(); !accounts->Eof(); accounts->Next()) {
            TField* code = accounts->FindField("PerSonCode");
            TField* name = accounts->FindField("FullName");
            TField* id = accounts->FindField("ID");
            const int level = GuideTreeLevel(id ? id->AsString() : std::string(), kind);
            if (level < 0 || level > 9 || (level > 0 && !last[size_t(level - 1)]))
                break;
            const std::string text = (code ? code->AsString() : "") + "(" + (name ? name->AsString() : "") + ")";
            last[size_t(level)] = level == 0 ? Tree->Items->Add(nullptr, text) : Tree->Items->AddChild(last[size_t(level - 1)], text);
        }
    }
    Sum.SplitFormulaToGuide(formula);
    Compose();
}

std::vector<TGuideRow> TfrmFormulaGuide::Rows() const
{
    std::vector<TGuideRow> rows;
    for (int r = 1; r < Grid->RowCount; ++r)
        rows.push_back({Grid->GetCells(1, r), Grid->GetCells(2, r), Grid->GetCells(4, r)});
    return rows;
}

void TfrmFormulaGuide::Compose() { edtResult->Text = ComposeGuideFormula(Rows()); }

void TfrmFormulaGuide::PutCode(int row, const std::string& code)
{
    if (row < 1)
        return;
    if (row >= Grid->RowCount) {
        Grid->RowCount = row + 1;
        Grid->SetCells(0, row, std::to_string(row));
    }
    Grid->SetCells(2, row, code);
    if (Trim(Grid->GetCells(1, row)).empty())
        Grid->SetCells(1, row, row == 1 ? "=" : "+");
    Compose();
}

void TfrmFormulaGuide::DeleteRow(int row)
{
    if (row < 1 || row >= Grid->RowCount)
        return;
    for (int r = row; r + 1 < Grid->RowCount; ++r)
        for (int c = 1; c < 5; ++c)
            Grid->SetCells(c, r, Grid->GetCells(c, r + 1));
    if (Grid->RowCount > 18)
        Grid->RowCount = Grid->RowCount - 1;
    else
        for (int c = 1; c < 5; ++c)
            Grid->SetCells(c, Grid->RowCount - 1, "");
    for (int r = 1; r < Grid->RowCount; ++r)
        Grid->SetCells(0, r, std::to_string(r));
    Compose();
}

bool TfrmFormulaGuide::Confirm(std::string& message)
{
    return Sum.CheckCellFormula(Trim(std::string(edtResult->Text)), message);
}

bool ShowFormulaGuide(char kind, TClientDataSet* accounts, std::string& formula, const std::string& lineName)
{
    TfrmFormulaGuide f(Application, kind, accounts, formula, lineName);
    if (f.ShowModal() != mrOk)
        return false;
    formula = Trim(std::string(f.edtResult->Text));
    return true;
}

} // namespace karst::ledger
