// Panels, the hover image and the check list box with values.
#include "KarstPanels.h"

#include "ClientDataSet.h"
#include "UiTesting.h"

#include <memory>

using namespace karst::uitest;

namespace {
// Exercises panels, a hover image and a check list box against a real form, one fixture per test.
// SetUp() builds the form that owns the controls a test creates with new, so tests never delete
// them. Expected values are exact: pixel colours, rectangles, log entries and return indexes.
class PanelsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override
    {
        // The form goes before UiTest::TearDown(), so its controls are destroyed while the base
        // fixture is still set up.
        form->Hide();
        form.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<TForm> form;
};

// Records the mouse notices a child control sends to its parent, in order and with the child's
// Name, so a test can compare the whole sequence at once.
class NoticePanel : public TPanel, public TMouseNoticeTarget {
public:
    using TPanel::TPanel;
    void ChildMouseEnter(TControl* c) override { log.push_back("enter " + c->Name); }
    void ChildMouseLeave(TControl* c) override { log.push_back("leave " + c->Name); }
    std::vector<std::string> log;
};

QImage solid(QRgb c)
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}
} // namespace

TEST_F(PanelsTest, PanelHasNoBevels)
{
    auto* p = new TKarstkPanel(form.get());
    EXPECT_EQ(p->ClassName(), "TKarstkPanel");
    EXPECT_EQ(p->BevelOuter, bvNone);
    EXPECT_EQ(p->BevelInner, bvNone);
}

TEST_F(PanelsTest, ShadowPanelLayout)
{
    auto* p = new TKarstShadowPanel(form.get());
    EXPECT_EQ(p->FaceColor, TColor(0xF4C664));
    EXPECT_EQ(p->ShadowColor, clBlack);
    EXPECT_EQ(p->Shape, stRectangle);
    EXPECT_EQ(p->ShadowOffset, 2);
    p->SetBounds(10, 10, 100, 40);
    // A 100 by 40 panel with offset 2 leaves 98 by 38 for the face; the shadow has the same size,
    // moved by 2 each way.
    EXPECT_EQ(p->Face()->BoundsRect(), Bounds(0, 0, 98, 38));
    EXPECT_EQ(p->ShadowShape()->BoundsRect(), Bounds(2, 2, 98, 38));
    p->ShadowOffset = 0;
    EXPECT_EQ(p->ShadowShape()->BoundsRect(), p->Face()->BoundsRect());
    p->FaceColor = clRed;
    EXPECT_EQ(p->Face()->Brush->Color, clRed);
    p->ShadowColor = clGray;
    EXPECT_EQ(p->Face()->Pen->Color, clGray);
    EXPECT_EQ(p->ShadowShape()->Brush->Color, clGray);
    p->Shape = stEllipse;
    EXPECT_EQ(p->ShadowShape()->Shape, stEllipse);
    p->ShapeVisible = false;
    EXPECT_FALSE(p->ShapeVisible);
}

TEST_F(PanelsTest, ImageSwapsPicturesAndNotifiesParent)
{
    auto* parent = new NoticePanel(form.get());
    auto* img = new TKarstImage(form.get());
    img->Name = "imgBill";
    img->Parent = parent;
    img->Picture->Bitmap()->SetImage(solid(qRgb(255, 0, 0)));
    TPicture hover;
    hover.Bitmap()->SetImage(solid(qRgb(0, 0, 255)));
    img->SetDynamicPicture(&hover);
    // MouseEnter() and MouseLeave() are called directly, so no real cursor is involved. The pixel
    // at (0, 0) tells which picture is shown: blue while hovering, red again afterwards.
    img->MouseEnter();
    EXPECT_EQ(img->Picture->Graphic()->Image().pixel(0, 0), qRgb(0, 0, 255));
    img->MouseLeave();
    EXPECT_EQ(img->Picture->Graphic()->Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(parent->log, (std::vector<std::string>{"enter imgBill", "leave imgBill"}));

    auto* plain = new TKarstImage(form.get());
    plain->Name = "imgPlain";
    plain->Parent = parent;
    plain->Picture->Bitmap()->SetImage(solid(qRgb(0, 255, 0)));
    plain->MouseEnter();
    plain->MouseLeave();
    EXPECT_EQ(plain->Picture->Graphic()->Image().pixel(0, 0), qRgb(0, 255, 0));
    // Two notices from each image make four: an image without a hover picture still tells its
    // parent.
    EXPECT_EQ(parent->log.size(), 4u);
}

TEST_F(PanelsTest, CheckListValues)
{
    auto* box = new TSCheckListBox(form.get());
    EXPECT_EQ(box->AddItem("甲", "1"), 0);
    EXPECT_EQ(box->AddItem("乙", "2"), 1);
    EXPECT_EQ(box->GetValue(1), "2");
    // An index on either side of the two entries gives an empty text instead of failing.
    EXPECT_EQ(box->GetValue(-1), "");
    EXPECT_EQ(box->GetValue(2), "");
    box->Items->Clear();   // the values are not cleared with the items
    // Two values are still held while the list is empty, so this item is refused with -1 and Items
    // stays at 0.
    EXPECT_EQ(box->AddItem("丙", "3"), -1);
    EXPECT_EQ(box->Items->Count(), 0);
}

TEST_F(PanelsTest, CheckListLoadsFromDataSet)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("Name", TFieldType::ftString, 20);
    ds.FieldDefs().Add("Id", TFieldType::ftString, 10);
    ds.FieldDefs().Add("Sel", TFieldType::ftString, 10);
    ds.CreateDataSet();
    ds.AppendRecord({Variant("张三"), Variant("E1"), Variant("1")});
    ds.AppendRecord({Variant("李四"), Variant("E2"), Variant("0")});
    // The tick text counts with blanks around it and in mixed case, as well as the plain "1"
    // above.
    ds.AppendRecord({Variant("王五"), Variant("E3"), Variant(" True ")});
    ds.First();
    auto* box = new TSCheckListBox(form.get());
    box->LoadFromDataSet(&ds, "Name", "Id", "Sel");
    ASSERT_EQ(box->Items->Count(), 3);
    EXPECT_EQ(box->GetValue(2), "E3");
    EXPECT_TRUE(box->Checked(0));
    EXPECT_FALSE(box->Checked(1));
    EXPECT_TRUE(box->Checked(2));

    ds.First();
    ds.Next();   // from the current record on
    auto* names = new TSCheckListBox(form.get());
    names->LoadFromDataSet(&ds, "Name", "", "Sel");
    // Loading starts at the second of three records, so two items arrive.
    ASSERT_EQ(names->Items->Count(), 2);
    // Without a value field each item carries a single blank as its value, not an empty text.
    EXPECT_EQ(names->GetValue(0), " ");
    EXPECT_FALSE(names->Checked(1));   // no value field: nothing is ticked
}
