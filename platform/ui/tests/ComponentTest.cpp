// Class names, the component list in creation order, property syntax and
// the TStrings helpers.
#include "Exceptions.h"
#include "UiTesting.h"
#include <QPointer>

using namespace karst::uitest;

// A later labelled edit: answers its own class name without any code.
class TSLabelBtnEdit : public TEdit {
public:
    using TEdit::TEdit;
};
// Adds a second level of derivation, so that a name taken from the object's own class can be told
// from one inherited from TSLabelBtnEdit.
class TSLabelBtnEditEx : public TSLabelBtnEdit {
public:
    using TSLabelBtnEdit::TSLabelBtnEdit;
};
namespace app {
// The expected name is "TfrmInNamespace", so ClassName() has to leave out the "app::" qualifier.
class TfrmInNamespace : public TForm {
public:
    using TForm::TForm;
};
} // namespace app
class TRenamed : public TPanel {
public:
    using TPanel::TPanel;
    // An override takes precedence over the C++ class name, so a class can answer to a name that
    // differs from its declaration.
    std::string ClassName() const override { return "TKarstPanel"; }
};

class ComponentTest : public UiTest {};

TEST_F(ComponentTest, ClassNameIsTheOwnClassExactly)
{
    auto* form = new TForm(nullptr);
    auto* plain = new TEdit(form);
    auto* sub = new TSLabelBtnEdit(form);
    auto* subsub = new TSLabelBtnEditEx(form);
    auto* ns = new app::TfrmInNamespace(nullptr);
    auto* renamed = new TRenamed(form);
    EXPECT_EQ(form->ClassName(), "TForm");
    EXPECT_EQ(plain->ClassName(), "TEdit");
    EXPECT_EQ(sub->ClassName(), "TSLabelBtnEdit");
    EXPECT_EQ(subsub->ClassName(), "TSLabelBtnEditEx");
    EXPECT_FALSE(subsub->ClassNameIs("TSLabelBtnEdit"));   // a subclass does not match its parent
    EXPECT_EQ(ns->ClassName(), "TfrmInNamespace");
    EXPECT_EQ(renamed->ClassName(), "TKarstPanel");
    EXPECT_EQ((new TTimer(form))->ClassName(), "TTimer");
    EXPECT_EQ((new TMenuItem(form))->ClassName(), "TMenuItem");
    // ns was created with a null owner, so deleting form does not reach it and it needs its own
    // delete.
    delete ns;
    delete form;
}

TEST_F(ComponentTest, ComponentsRegisterInCreationOrderAndLeaveWhenFreed)
{
    auto* form = new TForm(nullptr);
    auto* panel = new TPanel(form);
    panel->Name = "pnlTop";
    auto* edit = new TEdit(form);
    edit->Name = "edtName";
    edit->Parent = panel;   // the parent does not change the owner
    auto* combo = new TComboBox(form);
    combo->Name = "cbKind";
    auto* timer = new TTimer(form);
    timer->Name = "tmrClock";

    // The form does not count itself. The order follows the constructor calls, so giving edit a
    // Parent afterwards leaves it at index 1.
    ASSERT_EQ(form->ComponentCount(), 4);
    EXPECT_EQ(form->Components(0), panel);
    EXPECT_EQ(form->Components(1), edit);
    EXPECT_EQ(form->Components(2), combo);
    EXPECT_EQ(form->Components(3), timer);
    // One past the end gives nullptr here, whereas TStrings throws EListError for a bad index.
    EXPECT_EQ(form->Components(4), nullptr);
    EXPECT_EQ(edit->ComponentIndex(), 1);
    EXPECT_EQ(edit->Owner(), form);
    EXPECT_EQ(edit->GetParent(), panel);
    EXPECT_EQ(form->FindComponent("EDTNAME"), edit);     // names compare without case
    EXPECT_EQ(form->Find<TComboBox>("cbKind"), combo);
    EXPECT_EQ(form->Find<TEdit>("cbKind"), nullptr);      // wrong class
    EXPECT_EQ(form->FindComponent("missing"), nullptr);
    EXPECT_EQ(form->FindComponent(""), nullptr);

    // Deleting a component directly also takes it off its owner's list and closes the gap: timer
    // moves from index 3 to 2.
    delete combo;
    ASSERT_EQ(form->ComponentCount(), 3);
    EXPECT_EQ(form->Components(2), timer);

    // Freeing the panel frees the edit on it (Qt parent) and both leave the list.
    QPointer<QWidget> editAlive(edit);
    delete panel;
    EXPECT_TRUE(editAlive.isNull());
    // The count falls from 3 to 1 because panel and edit have both left, and timer moves to index
    // 0. From here on panel and edit are dangling pointers, which is why the edit is checked
    // through the QPointer.
    ASSERT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Components(0), timer);
    delete form;
}

TEST_F(ComponentTest, PropertiesReadAndWriteThroughTheControl)
{
    TForm form(nullptr);
    auto* e = new TEdit(&form);
    e->Text = "甲乙";
    std::string s = e->Text;
    EXPECT_EQ(s, "甲乙");
    EXPECT_TRUE(e->Text == "甲乙");
    EXPECT_EQ(e->Text + "丙", "甲乙丙");
    EXPECT_EQ(e->text(), QString::fromUtf8("甲乙"));

    e->SetBounds(10, 20, 100, 21);
    e->Left = 15;
    e->Width += 5;
    EXPECT_EQ(e->Left, 15);
    EXPECT_EQ(e->Top, 20);
    EXPECT_EQ(e->Width, 105);
    // Rect takes edges, not sizes: right is 15 + 105 = 120 and bottom is 20 + 21 = 41. Changing
    // Left moved the control without altering its width.
    EXPECT_EQ(e->BoundsRect(), Rect(15, 20, 120, 41));
    e->Enabled = false;
    EXPECT_FALSE(e->Enabled);
    e->Visible = false;
    EXPECT_FALSE(e->Visible);
    e->Tag = 7;
    EXPECT_EQ(e->Tag, 7);
    e->Text = e->Text;   // copying one property to another copies the value
    EXPECT_EQ(e->Text(), "甲乙");
}

TEST_F(ComponentTest, StringsHelpers)
{
    TForm form(nullptr);
    auto* cb = new TComboBox(&form);
    // Mixes a CRLF, a bare LF and a last line with no ending; these must still give exactly three
    // items.
    cb->Items->SetText("一\r\n二\n三");
    ASSERT_EQ(cb->Items->Count(), 3);
    EXPECT_EQ(cb->Items->Strings(1), "二");
    // Reading back ends every line with "\n", the last one too, so Text() need not return the
    // string given to SetText().
    EXPECT_EQ(cb->Items->Text(), "一\n二\n三\n");
    EXPECT_EQ(cb->Items->IndexOf("三"), 2);
    EXPECT_EQ(cb->Items->IndexOf("四"), -1);
    cb->Items->AddObject("四", 44);
    EXPECT_EQ(cb->Items->Objects(3), 44);
    EXPECT_EQ(cb->Items->IndexOfObject(44), 3);
    // Four items are present, so the valid indexes are 0 to 3; both 9 and -1 lie outside and must
    // throw.
    EXPECT_THROW(cb->Items->Strings(9), EListError);
    EXPECT_THROW(cb->Items->Delete(-1), EListError);
    std::vector<std::string> src = {"x", "y"};
    // Src is unrelated to TStrings and offers just Count() and operator[], which shows that
    // Assign() accepts any list with that shape.
    struct Src {
        std::vector<std::string> v;
        int Count() const { return int(v.size()); }
        const std::string& operator[](int i) const { return v[size_t(i)]; }
    };
    cb->Items->Assign(Src{src});
    // Assign() replaces the content: the four earlier items are gone and only "x" and "y" remain.
    EXPECT_EQ(cb->Items->ToVector(), src);
}
