// A small form as the program's forms are built: a labelled edit (a
// subclass made of a label and an edit), a combo box, a grid-like control
// painted with TCanvas and a modal dialog, driven entirely by the harness.
#include "UiTesting.h"
#include <vector>

using namespace karst::uitest;

namespace {
// A labelled edit: the label is placed left of the edit, and the pair moves
// and hides together.
class TDemoLabelEdit : public TEdit {
public:
    // The TEdit base is built before the label, so the edit registers with AOwner first and the
    // label directly after it. Both have the same owner; the edit only keeps a pointer to the
    // label.
    explicit TDemoLabelEdit(TComponent* AOwner) : TEdit(AOwner), label_(new TLabel(AOwner)) {}
    void SetCaption(const std::string& c)
    {
        label_->Caption = c;
        // Placed again after the caption is set, because place() works from the label's width and
        // that can change with the text.
        place();
    }
    void SetBounds(int l, int t, int w, int h) override
    {
        TEdit::SetBounds(l, t, w, h);
        place();
    }
    void SetVisible(const bool& v) override
    {
        TEdit::SetVisible(v);
        label_->Visible = v;
    }
    TLabel* Label() const { return label_; }

private:
    // Puts the label's right edge 4 pixels left of the edit and its top 3 pixels lower. With the
    // edit at (60, 8) and a label 24 wide, the label goes to (32, 11). The parent is copied here
    // because the edit has none yet when the constructor runs; TfrmDemo therefore sets Parent
    // before the caption and bounds.
    void place()
    {
        label_->Parent = GetParent();
        label_->SetBounds(GetLeft() - label_->GetWidth() - 4, GetTop() + 3, label_->GetWidth(), label_->GetHeight());
    }
    TLabel* label_;
};

// A grid painted by hand: rows of cells, a header, the current row.
class TDemoGrid : public TCustomControl {
public:
    explicit TDemoGrid(TComponent* AOwner) : TCustomControl(AOwner)
    {
        OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int y) {
            // The header takes the first band, hence the -1: with a height of 20, y = 25 gives row
            // 0 and y = 5 gives -1. Clicks on the header or below the last row leave Row as it
            // was.
            int r = y / RowHeight - 1;
            if (r >= 0 && r < int(Rows.size())) {
                Row = r;
                update();
            }
        };
    }
    // Paint() reads one cell per entry of ColWidths without a bounds check, so each row needs at
    // least that many cells.
    std::vector<std::vector<std::string>> Rows;
    std::vector<int> ColWidths{120, 60, 60};
    int RowHeight = 20;
    int Row = -1;

protected:
    // Starts at -1 so that the header goes through the same loop as the rows. Row r is drawn at (r
    // + 1) * RowHeight, which the mouse handler inverts; change the two together.
    void Paint() override
    {
        static const char* heads[] = {"名称", "类别", "数量"};
        Canvas->Brush->Color = clWindow;
        Canvas->FillRect(ClientRect());
        for (int r = -1; r < int(Rows.size()); ++r) {
            int x = 0, y = (r + 1) * RowHeight;
            for (size_t c = 0; c < ColWidths.size(); ++c) {
                TRect cell = Rect(x, y, x + ColWidths[c], y + RowHeight);
                Canvas->Brush->Color = r < 0 ? clBtnFace : r == Row ? clHighlight : clWindow;
                Canvas->Font->Color = r == Row ? clHighlightText : clWindowText;
                Canvas->Pen->Color = clGray;
                Canvas->Rectangle(cell);
                std::string text = r < 0 ? heads[c] : Rows[size_t(r)][c];
                // A clear brush lets the text go over the cell just filled; the solid style must
                // be back before the next Rectangle.
                Canvas->Brush->Style = bsClear;
                Canvas->TextRect(cell, text, DT_SINGLELINE | DT_VCENTER | (c == 2 ? DT_RIGHT : DT_LEFT));
                Canvas->Brush->Style = bsSolid;
                x += ColWidths[c];
            }
        }
    }
};

// The buttons carry only a ModalResult and no handler, so the caller has to check for an empty
// quantity itself.
class TfrmDemoQty : public TForm {
public:
    explicit TfrmDemoQty(TComponent* AOwner) : TForm(AOwner)
    {
        Caption = "数量";
        BorderStyle = bsDialog;
        Position = poMainFormCenter;
        SetBounds(0, 0, 220, 100);
        edtQty = new TEdit(this);
        edtQty->Name = "edtQty";
        edtQty->SetBounds(10, 10, 100, 21);
        edtQty->OnKeyPress = [](TObject*, char32_t& k) {
            if (k < '0' || k > '9') k = 0;
        };
        auto* ok = new TButton(this);
        ok->Name = "btnOk";
        ok->Caption = "确定";
        ok->Default = true;
        ok->ModalResult = mrOk;
        ok->SetBounds(10, 40, 75, 25);
        auto* cancel = new TButton(this);
        cancel->Name = "btnCancel";
        cancel->Caption = "取消";
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        cancel->SetBounds(95, 40, 75, 25);
    }
    TEdit* edtQty;
};

class TfrmDemo : public TForm {
public:
    explicit TfrmDemo(TComponent* AOwner) : TForm(AOwner)
    {
        Caption = "演示";
        SetBounds(0, 0, 420, 260);
        // Without the preview, F2 pressed in the name edit would not reach the form's OnKeyDown.
        KeyPreview = true;
        auto* top = new TPanel(this);
        top->Name = "pnlTop";
        top->Height = 70;
        top->Align = alTop;
        edtName = new TDemoLabelEdit(this);
        edtName->Name = "edtName";
        edtName->Parent = top;
        edtName->SetCaption("名称");
        edtName->SetBounds(60, 8, 150, 21);
        cbKind = new TComboBox(this);
        cbKind->Name = "cbKind";
        cbKind->Parent = top;
        cbKind->Style = csDropDownList;
        cbKind->Items->SetText("原料\n成品\n包装");
        cbKind->ItemIndex = 0;
        cbKind->SetBounds(60, 38, 150, 21);
        auto* add = new TButton(this);
        add->Name = "btnAdd";
        add->Caption = "添加(F2)";
        add->Parent = top;
        add->SetBounds(230, 8, 90, 25);
        add->OnClick = [this](TObject*) { AddLine(); };
        grid = new TDemoGrid(this);
        grid->Name = "grdLines";
        grid->Align = alClient;
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
            if (key == VK_F2) {
                // Spent before AddLine opens a window, so the focused control does not get F2 as
                // well.
                key = 0;
                AddLine();
            }
        };
    }
    // Shared by the button and F2. A cancelled dialog or an empty quantity leaves both the grid
    // and the typed name untouched.
    void AddLine()
    {
        if (edtName->Text().empty()) {
            Application->MessageBox("请输入名称", "提示", MB_OK | MB_ICONWARNING);
            edtName->SetFocus();
            return;
        }
        // Lives on the stack, so the quantity must be copied into the grid before this method
        // returns.
        TfrmDemoQty dlg(this);
        if (dlg.ShowModal() != mrOk || dlg.edtQty->Text().empty()) return;
        grid->Rows.push_back({edtName->Text, cbKind->Text, dlg.edtQty->Text});
        grid->Row = int(grid->Rows.size()) - 1;
        // Rows and Row are plain fields; changing them repaints nothing by itself.
        grid->update();
        edtName->Clear();
    }
    TDemoLabelEdit* edtName;
    TComboBox* cbKind;
    TDemoGrid* grid;
};
} // namespace

class DemoFormTest : public UiTest {};

TEST_F(DemoFormTest, AddLinesThroughTheDialog)
{
    TfrmDemo form(nullptr);
    form.Show();

    // The walk over the components sees the subclass by its own name.
    std::vector<std::string> classes;
    for (int i = 0; i < form.ComponentCount(); ++i) classes.push_back(form.Components(i)->ClassName());
    EXPECT_EQ(classes, (std::vector<std::string>{"TPanel", "TDemoLabelEdit", "TLabel", "TComboBox", "TButton", "TDemoGrid"}));
    EXPECT_EQ(form.edtName->Label()->GetLeft() + form.edtName->Label()->GetWidth() + 4, form.edtName->GetLeft());

    // Empty name: a message, no dialog.
    Modal.ExpectMessage("请输入名称");
    // The expected message is queued first, because the box runs and is answered inside this
    // click.
    Click(form.Find<TButton>("btnAdd"));
    Modal.Verify();

    TypeText(form.edtName, "螺丝");
    SelectItem(form.cbKind, 1);
    Modal.ExpectForm("TfrmDemoQty", [](TForm& dlg) {
        TypeText(dlg.Find<TEdit>("edtQty"), "1x2");   // the letter is refused
        PressKey(dlg.Find<TEdit>("edtQty"), VK_RETURN);
    });
    Click(form.Find<TButton>("btnAdd"));
    ASSERT_EQ(form.grid->Rows.size(), 1u);
    EXPECT_EQ(form.grid->Rows[0], (std::vector<std::string>{"螺丝", "成品", "12"}));
    EXPECT_EQ(form.edtName->Text(), "");

    // F2 through key preview; the dialog is cancelled with Esc: no line.
    TypeText(form.edtName, "螺母");
    Modal.ExpectForm("TfrmDemoQty", [](TForm& dlg) { PressKey(dlg.Find<TEdit>("edtQty"), VK_ESCAPE); });
    PressKey(form.edtName, VK_F2);
    EXPECT_EQ(form.grid->Rows.size(), 1u);

    // The name typed before the cancelled dialog is still in the edit, so this F2 gets past the
    // empty-name check.
    Modal.AnswerForm("TfrmDemoQty", mrOk, [](TForm& dlg) { TypeText(dlg.Find<TEdit>("edtQty"), "3"); });
    PressKey(form.edtName, VK_F2);
    ASSERT_EQ(form.grid->Rows.size(), 2u);

    // Clicking the first line selects it; the painted grid shows both lines.
    ClickAt(form.grid, 10, form.grid->RowHeight + 5);
    // Adding the second line had made Row 1; the click at y = 25 moves it back to 0.
    EXPECT_EQ(form.grid->Row, 0);
    QImage img = form.grid->PaintToImage();
    // Row 0 spans y 20 to 39 and its first cell x 0 to 119, so (60, 22) lies inside the grey
    // border, on the highlighted background.
    EXPECT_EQ(img.pixelColor(60, form.grid->RowHeight + 2), karst::ui::ColorToQColor(clHighlight));
    EXPECT_FALSE(SaveSnapshot(&form, "demo_form").empty());
}
