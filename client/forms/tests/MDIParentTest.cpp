// The list-window base and the condition box, end to end against the demo
// account set: editors per condition kind, the OK checks, the saved query
// dates, the condition text, the keys and the event-log lines; and the
// stored query dates that the form root's date conditions start from.
#include "testing/ClientUiFixture.h"

#include "ClientDataSet.h"
#include "colDo.h"
#include "KarstAligrid.h"
#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uDialogParent.h"
#include "uMDIParent.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <map>

using namespace karst::uitest;

namespace {
// The demo account set with the login date and the current period in March
// 2004, and no function name handed on yet.
class MDIParentTest : public karst::testing::ClientUiTest {
protected:
    void SetUp() override
    {
        ClientUiTest::SetUp();
        if (HasFatalFailure())
            return;
        SetLoginDate(2004, 3, 15);
        PeriodStartDate = "2004-03-01";
        PeriodEndDate = "2004-03-31";
        CurrentModuleCaption.clear();
    }
};

template <class T>
std::vector<T*> EditorsOf(TfrmCondBox& box)
{
    std::vector<T*> out;
    for (auto& e : box.Editors)
        if (auto* c = dynamic_cast<T*>(e.Control)) out.push_back(c);
    return out;
}

TfrmCondBox& Box(TForm& f) { return dynamic_cast<TfrmCondBox&>(f); }

std::string Ymd(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }
} // namespace

TEST_F(MDIParentTest, OneEditorPerVisibleConditionByItsEditKind)
{
    TParamsList list;
    list.AddTerm(bRedOld, "红字", "", "1");
    list.SetEditKind(bRedOld, 0);
    list.AddTerm(bDraft, "草稿", "", "0");
    list.SetEditKind(bDraft, 1);
    list.AddTerm(bStype, "仓库", "一号仓", "00001");
    list.SetEditKind(bStype, 2);
    list.AddTerm(bSummary, "摘要", "备用", "备用");
    list.SetEditKind(bSummary, 8);
    list.AddTerm(bDateBegin, "开始时间", "2004-02-01", "");
    list.SetEditKind(bDateBegin, 6);
    list.AddTerm(bGtype, "商品", "", "", false);  // invisible: no editor
    list.SetEditKind(bGtype, 2);
    list.AddTerm(bArea, "地区", "", "");
    list.SetEditKind(bArea, 5);  // no editor of that kind

    Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
        TfrmCondBox& box = Box(f);
        EXPECT_EQ(std::string(f.Caption), "查询条件");
        ASSERT_EQ(box.Editors.size(), 5u);
        EXPECT_EQ(box.Editors[0].Control->ClassName(), "TSRadioButton");
        EXPECT_EQ(box.Editors[1].Control->ClassName(), "TSCheckBox");
        auto edits = EditorsOf<TSLabelBtnEdit>(box);
        ASSERT_EQ(edits.size(), 2u);
        EXPECT_TRUE(edits[0]->BtnVisible);
        EXPECT_FALSE(edits[1]->BtnVisible);
        EXPECT_EQ(std::string(edits[0]->Typeid), "00001");
        EXPECT_EQ(std::string(edits[0]->Caption), "仓库");
        EXPECT_EQ(edits[0]->Left, 135);
        EXPECT_EQ(edits[0]->Width, 150);
        auto* radio = static_cast<TSRadioButton*>(box.Editors[0].Control);
        EXPECT_TRUE(radio->Checked);  // bound on show
        EXPECT_EQ(std::string(radio->Caption), "红字");
        auto dates = EditorsOf<TSLabelDate>(box);
        ASSERT_EQ(dates.size(), 1u);
        EXPECT_EQ(Ymd(dates[0]->Date), "2004-02-01");
        // Editors stand one below the other, 10 pixels apart, from 30.
        EXPECT_EQ(box.Editors[0].Control->Top, 30);
        EXPECT_EQ(box.Editors[1].Control->Top, 30 + box.Editors[0].Control->Height + 10);
        EXPECT_FALSE(box.SCheckBox1->Visible);  // only with both 18 and 19
        EXPECT_FALSE(box.tbtAdvance->Visible);

        static_cast<TSCheckBox*>(box.Editors[1].Control)->Checked = true;
        edits[0]->Text = "二号仓";
        edits[0]->Typeid = "00002";
        edits[1]->Text = "新摘要";
        dates[0]->Date = EncodeDate(2004, 2, 5);
        Click(box.btnOk);
    });
    ASSERT_TRUE(ShowConditionBox("不用", list));
    EXPECT_EQ(list.GetParamValue(bDraft), "1");
    EXPECT_EQ(list.GetParamText(bDraft), "1");
    EXPECT_EQ(list.GetParamValue(bRedOld), "1");
    EXPECT_EQ(list.GetParamText(bStype), "二号仓");
    EXPECT_EQ(list.GetParamValue(bStype), "00002");
    EXPECT_EQ(list.GetParamValue(bSummary), "新摘要");
    EXPECT_EQ(list.GetParamText(bSummary), "新摘要");
    EXPECT_EQ(list.GetParamText(bDateBegin), "2004-02-05");
    EXPECT_EQ(list.GetParamValue(bDateBegin), "2004-02-05");
}

// A picker edit's condition is the record picked: a name typed over it (the
// warehouse keeps what is typed) or typed with nothing picked is not what
// the query reads, so the condition keeps the picked record's name or none.
TEST_F(MDIParentTest, PickerConditionsNameTheRecordThatWasPickedNotTypedText)
{
    struct Case {
        const char* what;
        std::string text, id;     // the condition before
        std::string typed;        // typed into the edit, then left
        bool pick;                // then a record picked: 00002 二号仓
        std::string afterText, afterId;
    };
    const Case cases[] = {
        {"typed over a pick", "一号仓", "00001", "二号", false, "一号仓", "00001"},
        {"typed with none picked", "", "", "总仓", false, "", ""},
        {"emptied", "一号仓", "00001", "", false, "", ""},
        {"typed, then picked", "一号仓", "00001", "二", true, "二号仓", "00002"},
        {"untouched", "一号仓", "00001", "一号仓", false, "一号仓", "00001"},
    };
    for (const Case& c : cases) {
        TParamsList list;
        list.AddTerm(bStype, "仓库", c.text, c.id);
        list.SetEditKind(bStype, 2);
        list.AddTerm(bSummary, "摘要", "", "");
        list.SetEditKind(bSummary, 8);
        Modal.ExpectForm("TfrmCondBox", [&c](TForm& f) {
            auto edits = EditorsOf<TSLabelBtnEdit>(Box(f));
            ASSERT_EQ(edits.size(), 2u);
            TSLabelBtnEdit* store = edits[0];
            Focus(store->InnerEdit());
            store->Text = c.typed;
            Focus(edits[1]->InnerEdit());
            if (c.pick) {
                // What the form root's picker handler writes on a choice.
                Focus(store->InnerEdit());
                store->Typeid = "00002";
                store->LastText = "二号仓";
                store->Text = "二号仓";
                Focus(edits[1]->InnerEdit());
            }
            Click(Box(f).btnOk);
        });
        ASSERT_TRUE(ShowConditionBox("", list)) << c.what;
        EXPECT_EQ(list.GetParamText(bStype), c.afterText) << c.what;
        EXPECT_EQ(list.GetParamValue(bStype), c.afterId) << c.what;
    }
}

TEST_F(MDIParentTest, CancelLeavesTheListAndAnEmptyBoxStillClosesWithOk)
{
    TParamsList list;
    list.Title = "销售查询";
    list.AddTerm(bStype, "仓库", "一号仓", "00001", false);
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        EXPECT_EQ(std::string(f.Caption), "销售查询");
        EXPECT_TRUE(Box(f).Editors.empty());
        Click(Box(f).btnOk);
    });
    EXPECT_TRUE(ShowConditionBox("", list));
    EXPECT_EQ(list.GetParamText(bStype), "一号仓");

    list.SetParamVisible(bStype, true);
    list.SetEditKind(bStype, 2);
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        EditorsOf<TSLabelBtnEdit>(Box(f))[0]->Text = "改了";
        Click(Box(f).btCancle);
    });
    EXPECT_FALSE(ShowConditionBox("", list));
    EXPECT_EQ(list.GetParamText(bStype), "一号仓");
}

TEST_F(MDIParentTest, AdvancedConditionsFitTheScreenWithEveryBillType)
{
    // A box of the bill search: eight conditions, and in advanced mode one
    // box per bill type, one a line, which is taller than the screen.
    TParamsList list;
    for (int kind : {bCType, bEType, bPtype, bDType, bStype, bDateBegin, bDateEnd, bCustom01})
        list.AddTerm(kind, "条件" + std::to_string(kind), "", "");
    list.AddTerm(bBilType, "单据类型", "", "");
    list.SetEditKind(bBilType, 9);
    std::string types;
    const int count = Scalar("select count(*) from d_Biltype where Biltype<60").toInt();
    for (int i = 0; i < count; ++i)
        types += (i ? "," : "") +
                 Scalar("select Biltype from d_Biltype where Biltype<60 order by Biltype limit 1 offset " +
                        std::to_string(i))
                     .toString();
    list.FindTerm(bBilType)->ExtraText = types;
    list.FindTerm(bBilType)->Advanced = 1;
    ASSERT_GT(count, 20);
    Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
        TfrmCondBox& box = Box(f);
        ASSERT_NE(box.BillTypeGroup, nullptr);
        Click(box.tbtAdvance);
        ASSERT_TRUE(box.AdvancedMode);
        ASSERT_TRUE(box.BillTypeGroup->Visible);
        EXPECT_LE(box.Height, Screen->WorkAreaHeight() - 30);
        const QRect screen = f.FrameWidget()->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(f.FrameWidget()->frameGeometry()))
            << f.FrameWidget()->frameGeometry().y() << "+" << f.FrameWidget()->frameGeometry().height();
        // Every type keeps its box, inside the group and clear of the others.
        std::vector<TSCheckBox*> boxes;
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* x = dynamic_cast<TSCheckBox*>(f.Components(i)); x && x->Parent == box.BillTypeGroup)
                boxes.push_back(x);
        ASSERT_EQ(int(boxes.size()), count);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const QRect a = boxes[i]->Widget()->geometry();
            EXPECT_TRUE(QRect(QPoint(0, 0), box.BillTypeGroup->Widget()->size()).contains(a)) << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(a.intersects(boxes[j]->Widget()->geometry())) << i << " " << j;
        }
        EXPECT_EQ(ControlsOutside(f), std::vector<std::string>{});
        // Back to the basic mode: the group goes, the box is as the few
        // conditions make it.
        Click(box.tbtAdvance);
        EXPECT_FALSE(box.BillTypeGroup->Visible);
        EXPECT_EQ(box.ClientWidth(), box.MainPanle->Left + 355);
        Click(box.btCancle);
    });
    EXPECT_FALSE(ShowConditionBox("", list));
}

TEST_F(MDIParentTest, BillTypeGroupJoinsTheCheckedTypes)
{
    const std::string n1 = Scalar("select Name from d_Biltype where Biltype = 1").toString();
    const std::string n3 = Scalar("select Name from d_Biltype where Biltype = 3").toString();
    ASSERT_FALSE(n1.empty());
    TParamsList list;
    list.AddTerm(bBilType, "单据类型", "", "");
    list.SetEditKind(bBilType, 9);
    list.FindTerm(bBilType)->ExtraText = "1,2,3";
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        TfrmCondBox& box = Box(f);
        ASSERT_NE(box.BillTypeGroup, nullptr);
        std::vector<TSCheckBox*> boxes;
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* x = dynamic_cast<TSCheckBox*>(f.Components(i)); x && x->Parent == box.BillTypeGroup)
                boxes.push_back(x);
        ASSERT_EQ(boxes.size(), 3u);
        for (auto* x : boxes) EXPECT_TRUE(x->Checked);
        EXPECT_EQ(std::string(box.BillTypeGroup->Caption), "单据类型");
        EXPECT_EQ(box.BillTypeGroup->Width, 230);   // a few types: one column
        for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->Left, 60) << i;
        boxes[1]->Checked = false;
        Click(box.btnOk);
    });
    ASSERT_TRUE(ShowConditionBox("", list));
    EXPECT_EQ(list.GetParamValue(bBilType), "1,3");
    EXPECT_EQ(list.GetParamText(bBilType), n1 + "," + n3);

    // No bill types: no group at all.
    list.FindTerm(bBilType)->ExtraText = "999";
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        EXPECT_EQ(Box(f).BillTypeGroup, nullptr);
        EXPECT_TRUE(Box(f).Editors.empty());
        Click(Box(f).btCancle);
    });
    EXPECT_FALSE(ShowConditionBox("", list));
}

// Asked again, the bill-type list shows the types the window queries: those
// chosen before stay ticked and the others not, so that 确定 for another
// condition keeps the choice; a condition of no types (every type) ticks
// them all.
TEST_F(MDIParentTest, BillTypeGroupShowsTheTypesChosenBefore)
{
    struct Case {
        std::string value;
        std::vector<bool> ticked;
    };
    const Case cases[] = {
        {"1,3", {true, false, true}}, {"2", {false, true, false}}, {"", {true, true, true}}, {"0", {true, true, true}},
        {"1,2,3", {true, true, true}},
    };
    for (const Case& c : cases) {
        TParamsList list;
        list.AddTerm(bBilType, "单据类型", "", c.value);
        list.SetEditKind(bBilType, 9);
        list.FindTerm(bBilType)->ExtraText = "1,2,3";
        std::vector<bool> shown;
        Modal.ExpectForm("TfrmCondBox", [&shown](TForm& f) {
            for (int i = 0; i < f.ComponentCount(); ++i)
                if (auto* x = dynamic_cast<TSCheckBox*>(f.Components(i)); x && x->Parent == Box(f).BillTypeGroup)
                    shown.push_back(x->Checked);
            Click(Box(f).btnOk);
        });
        ASSERT_TRUE(ShowConditionBox("", list)) << c.value;
        EXPECT_EQ(shown, c.ticked) << c.value;
    }
    // Confirmed untouched, the choice stands.
    TParamsList list;
    list.AddTerm(bBilType, "单据类型", "", "1,3");
    list.SetEditKind(bBilType, 9);
    list.FindTerm(bBilType)->ExtraText = "1,2,3";
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(Box(f).btnOk); });
    ASSERT_TRUE(ShowConditionBox("", list));
    EXPECT_EQ(list.GetParamValue(bBilType), "1,3");
}

TEST_F(MDIParentTest, OkRefusesEmptyRequiredEditsAndAStartAfterTheEnd)
{
    struct Case {
        std::function<void(TParamsList&)> Setup;
        std::string Refusal;
    };
    const Case cases[] = {
        {[](TParamsList& l) {
             l.AddTerm(bStype, "仓库", "一号仓", "");
             l.SetEditKind(bStype, 2);
             l.SetCheckSpace(bStype, true);
         },
         "仓库不能为空，请选择！"},
        {[](TParamsList& l) {
             l.AddTerm(bSummary, "摘要", "", "");
             l.SetEditKind(bSummary, 8);
             l.SetCheckSpace(bSummary, true);
         },
         "摘要不能为空！"},
        {[](TParamsList& l) {
             l.AddTerm(bDateBegin, "开始时间", "2004-02-01", "");
             l.SetEditKind(bDateBegin, 6);
             l.AddTerm(bDateEnd, "结束时间", "2004-01-31", "");
             l.SetEditKind(bDateEnd, 6);
         },
         "\"开始时间\"不能大于\"结束时间\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Refusal);
        TParamsList list;
        c.Setup(list);
        Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
            Modal.ExpectForm("TfrmMessageBox", [&](TForm& m) {
                EXPECT_EQ(std::string(m.Find<TLabel>("Message")->Caption), c.Refusal);
                PressKey(&m, VK_RETURN);
            });
            Click(Box(f).btnOk);
            EXPECT_EQ(f.ModalResult, mrNone);  // stays open
            if (c.Refusal.find("不能大于") != std::string::npos) {
                auto dates = EditorsOf<TSLabelDate>(Box(f));
                QWidget* focus = f.Widget()->window()->focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_TRUE(focus == dates[1]->Widget() || dates[1]->Widget()->isAncestorOf(focus));
            }
            Click(Box(f).btCancle);
        });
        EXPECT_FALSE(ShowConditionBox("", list));
    }
}

TEST_F(MDIParentTest, SavedQueryDatesBecomeTheNextWindowsDefaults)
{
    TParamsList list;
    list.AddTerm(bDateBegin, "开始时间", "2004-02-01", "");
    list.SetEditKind(bDateBegin, 6);
    list.AddTerm(bDateEnd, "结束时间", "2004-02-29", "");
    list.SetEditKind(bDateEnd, 6);
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        EXPECT_TRUE(Box(f).SCheckBox1->Visible);
        Box(f).SCheckBox1->Checked = true;
        Click(Box(f).btnOk);
    });
    ASSERT_TRUE(ShowConditionBox("", list));
    std::string v;
    GetSystemData("bDateBegin", v);
    EXPECT_EQ(v, "2004-02-01");
    GetSystemData("bDateEnd", v);
    EXPECT_EQ(v, "2004-02-29");

    // The next window's conditions and date controls start from them.
    TfrmBaseClass next(nullptr);
    next.AddParamTerms({bDateBegin, bDateEnd, bPeriodEnd});
    EXPECT_EQ(next.Params->GetParamText(bDateBegin), "2004-02-01");
    EXPECT_EQ(next.Params->GetParamText(bDateEnd), "2004-02-29");
    EXPECT_EQ(next.Params->GetParamText(bPeriodEnd), "2004-03-31");
}

TEST_F(MDIParentTest, DateOfKind19StartsFromTheStoredEndDateThenThePeriod)
{
    struct Case {
        const char* Stored;
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {
        {"2004-03-31", "", "2004-03-31"},
        {"  ", "", "2004-03-31"},          // blank stored value: the period's end
        {"2004-01-20", "", "2004-01-20"},
        {"2004-01-20", "2004-02-10", "2004-02-10"},  // the condition's own text wins
        {"", "不是日期", "2004-03-15"},    // unparsable: the login date
    };
    PeriodEndDate = "2004-03-31";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Stored) + "|" + c.Text);
        SetSystemData("bDateEnd", c.Stored);
        TParamsList list;
        list.AddTerm(bDateEnd, "", c.Text, "");
        TfrmBaseClass f(nullptr, 0, &list);
        auto* d = new TSLabelDate(&f);
        d->Paratype = bDateEnd;
        f.BindParamControls(0);
        EXPECT_EQ(Ymd(d->Date), c.Expected);
    }
    // Kind 18 likewise from "bDateBegin".
    SetSystemData("bDateBegin", "2003-12-01");
    TParamsList list;
    list.AddTerm(bDateBegin, "", "", "");
    TfrmBaseClass f(nullptr, 0, &list);
    auto* d = new TSLabelDate(&f);
    d->Paratype = bDateBegin;
    f.BindParamControls(0);
    EXPECT_EQ(Ymd(d->Date), "2003-12-01");
}

TEST_F(MDIParentTest, AdvancedConditionsShowOnlyInAdvancedMode)
{
    TParamsList list;
    list.AddTerm(bStype, "仓库", "", "");
    list.SetEditKind(bStype, 2);
    list.AddTerm(bSummary, "摘要", "", "");
    list.SetEditKind(bSummary, 8);
    list.FindTerm(bSummary)->Advanced = 1;
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        TfrmCondBox& box = Box(f);
        ASSERT_EQ(box.Editors.size(), 2u);
        EXPECT_TRUE(box.tbtAdvance->Visible);
        EXPECT_EQ(std::string(box.tbtAdvance->Caption), "高级");
        EXPECT_TRUE(box.Editors[0].Control->Visible);
        EXPECT_FALSE(box.Editors[1].Control->Visible);
        const int basicHeight = f.ClientHeight();
        Click(box.tbtAdvance);
        EXPECT_EQ(std::string(box.tbtAdvance->Caption), "返回");
        EXPECT_TRUE(box.Editors[1].Control->Visible);
        EXPECT_GT(f.ClientHeight(), basicHeight);
        Click(box.tbtAdvance);
        EXPECT_EQ(std::string(box.tbtAdvance->Caption), "高级");
        EXPECT_FALSE(box.Editors[1].Control->Visible);
        Click(box.btCancle);
    });
    EXPECT_FALSE(ShowConditionBox("", list));
}

TEST_F(MDIParentTest, ListWindowTakesTheModuleAndShowsTheConditionText)
{
    CurrentModuleCaption = "库存状况表";
    TParamsList list;
    list.AddTerm(bPtype, "供应商", "甲", "00001");
    list.AddTerm(bStype, "仓库", "  ", "");
    list.AddTerm(bEType, "职员", "乙", "");
    auto* f = new TfrmMDIParent("库存状况表", nullptr, 'S', &list);
    EXPECT_EQ(f->ModuleCaption, "库存状况表");
    EXPECT_EQ(CurrentModuleCaption, "");  // consumed
    EXPECT_EQ(f->Kind, 'S');
    EXPECT_EQ(std::string(f->Caption), "库存状况表");
    EXPECT_EQ(std::string(f->lblTitle->Caption), "库存状况表");
    EXPECT_EQ(f->ShadowPanel->Width, f->lblTitle->Left + f->lblTitle->Width + 8);
    EXPECT_FALSE(f->RightString.empty());  // loaded for the module
    f->ShowConditionText();
    EXPECT_EQ(std::string(f->edtCondition->Text), "供应商:甲  职员:乙  ");
    EXPECT_EQ(std::string(f->sbStatus->SimpleText), "供应商:甲  职员:乙  ");

    // Only the first condition: "供应商:甲" and two blanks.
    list.Remove(bEType);
    f->Params->Assign(list);
    f->ShowConditionText();
    EXPECT_EQ(std::string(f->edtCondition->Text), "供应商:甲  ");

    // The condition line reaches to the grid's buttons at every width of
    // the window, and no further.
    for (int width : {723, 1200, 400}) {
        SCOPED_TRACE(width);
        f->Width = width;
        f->OnResize(f);   // what a shown window gets
        EXPECT_EQ(f->sbtnColumnSet->Left + f->sbtnColumnSet->Width, width - 10);
        EXPECT_EQ(f->edtCondition->Left, 20);
        EXPECT_EQ(f->edtCondition->Left + f->edtCondition->Width, f->sbtnLocate->Left - 8);
    }

    Modal.ExpectForm("TfrmCondBox", [](TForm& b) { Click(Box(b).btCancle); });
    EXPECT_FALSE(f->ShowConditionDialog());
    EXPECT_FALSE(f->ConditionAccepted);
    Modal.ExpectForm("TfrmCondBox", [](TForm& b) { Click(Box(b).btnOk); });
    EXPECT_TRUE(f->ShowConditionDialog());
    EXPECT_TRUE(f->ConditionAccepted);
    delete f;
}

TEST_F(MDIParentTest, OpeningAndClosingWriteTheEventLog)
{
    CurrentModuleCaption = "库存状况表";
    QPointer<TfrmMDIParent> f = new TfrmMDIParent("frmStock", nullptr);
    f->Show();
    ProcessEvents();
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Event = '进入[库存状况表模块]' and Mode = 'I'").toInt(), 1);
    f->Close();
    ProcessEvents();
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Event = '退出[frmStock模块]' and Mode = 'I'").toInt(), 1);
    EXPECT_TRUE(f.isNull());  // freed when closed

    // A plain window writes nothing.
    const int before = Scalar("select count(*) from d_EventLog").toInt();
    {
        TfrmBaseClass plain(nullptr);
        plain.Caption = "普通";
        plain.Show();
        plain.Close();
        ProcessEvents();
    }
    EXPECT_EQ(Scalar("select count(*) from d_EventLog").toInt(), before);
}

TEST_F(MDIParentTest, EscClicksAnEnabledReturnButtonElseClosesTheWindow)
{
    struct Case {
        bool HasReturn;
        bool Enabled;
        bool Closes;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, true}, Case{true, true, false}}) {
        SCOPED_TRACE(std::to_string(c.HasReturn) + std::to_string(c.Enabled));
        QPointer<TfrmMDIParent> f = new TfrmMDIParent("列表", nullptr);
        bool clicked = false;
        if (c.HasReturn) {
            auto* b = new TKarstTButton(f);
            b->Parent = f->ToolBar;
            b->BtnType = tbtReturn;
            b->Enabled = c.Enabled;
            b->OnClick = [&](TObject*) { clicked = true; };
        }
        f->Show();
        ProcessEvents();
        EXPECT_EQ(f->ReturnButton != nullptr, c.HasReturn);
        char32_t key = 27;
        f->FormKeyPress(f, key);
        ProcessEvents();
        EXPECT_EQ(f.isNull(), c.Closes);
        EXPECT_EQ(clicked, !c.Closes);
        delete f.data();
    }
}

TEST_F(MDIParentTest, ControlsAddedByTheDescendantAreBoundOnFirstShow)
{
    TParamsList list;
    list.AddTerm(bGtype, "货品", "钢笔", "00001");
    QPointer<TfrmMDIParent> f = new TfrmMDIParent("列表", nullptr, 0, &list);
    auto* edit = new TSLabelBtnEdit(f);
    edit->Parent = f->PanelMain;
    edit->ParaType = bGtype;
    EXPECT_EQ(std::string(edit->Text), "");
    f->Show();
    ProcessEvents();
    EXPECT_EQ(std::string(edit->Text), "钢笔");
    EXPECT_EQ(std::string(edit->Caption), "货品");
    f->Params->SetParamText(bGtype, "铅笔");
    f->Hide();
    f->Show();  // a second show binds nothing again
    ProcessEvents();
    EXPECT_EQ(std::string(edit->Text), "钢笔");
    delete f.data();
}

TEST_F(MDIParentTest, EnterRunsTheDefaultGridsDoubleClickAndShowStylesTheGrids)
{
    CurrentModuleCaption = "商品库存";
    QPointer<TfrmMDIParent> f = new TfrmMDIParent("库存状况表", nullptr);
    auto* first = new TVibGrid(f);
    first->Parent = f->PanelMain;
    auto* grid = new TVibGrid(f);
    grid->Parent = f->PanelMain;
    grid->Name = "grdList";
    TObject* sender = nullptr;
    grid->OnDblClick = [&](TObject* s) { sender = s; };
    f->Show();
    ProcessEvents();
    EXPECT_EQ(f->DefaultGrid, grid);
    EXPECT_EQ(f->ListGrid, grid);
    EXPECT_EQ(grid->Columns->LayoutKey, "grdList库存状况表商品库存");
    char32_t key = 13;
    f->FormKeyPress(f, key);
    EXPECT_EQ(sender, grid);
    delete f.data();
}

namespace {
// A list window with a grid of three rows (row numbers and names) whose
// double click counts, and optionally an enabled 上一级 button.
struct KeyListWindow {
    QPointer<TfrmMDIParent> Form;
    TVibGrid* Grid = nullptr;
    int Opened = 0;
    int Returned = 0;

    // The clicks of the tool buttons made from `buttons`, by caption.
    std::map<std::string, int> Clicked;
    std::map<std::string, TKarstTButton*> Buttons;

    explicit KeyListWindow(bool withReturn, std::vector<const char*> buttons = {})
    {
        Form = new TfrmMDIParent("列表", nullptr);
        for (const char* caption : buttons) {
            TKarstTButton* b = AddToolButton(Form, ("btn" + std::to_string(Buttons.size())).c_str(), caption);
            Buttons[caption] = b;
            b->OnClick = [this, caption](TObject*) { ++Clicked[caption]; };
        }
        if (withReturn) {
            auto* b = new TKarstTButton(Form);
            b->Parent = Form->ToolBar;
            b->BtnType = tbtReturn;
            b->OnClick = [this](TObject*) { ++Returned; };
        }
        Grid = new TVibGrid(Form);
        Grid->Name = "grdList";
        Grid->Parent = Form->PanelMain;
        Grid->Align = alClient;
        Grid->Columns->AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
        Grid->Columns->AddColumn("Name", "名称", colkind::Text, -1, 100, true);
        Grid->DispTotal = false;
        Grid->ApplyColumns();
        TClientDataSet ds;
        ds.FieldDefs().Add("Name", TFieldType::ftString, 20);
        ds.CreateDataSet();
        for (const char* n : {"甲", "乙", "丙"})
            ds.AppendRecord({Variant(n)});
        Grid->LoadFromDataSet(&ds);
        Grid->OnDblClick = [this](TObject*) { ++Opened; };
        Form->Show();
        ProcessEvents();
        Focus(Grid->Grid());
    }
    ~KeyListWindow() { delete Form.data(); }
    // The key goes where the keyboard would send it: the focused widget.
    void Press(WORD key)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || !Form->isAncestorOf(target))
            target = Grid->Grid();
        PressKeyOn(target, key);
        ProcessEvents();
    }
};
} // namespace

// Esc and Enter typed on a list window reach its key handling through the
// window layer: Esc goes up a level or leaves, Enter opens the current row,
// each once. A cell being edited keeps both keys: Esc puts its text back.
TEST_F(MDIParentTest, EscAndEnterTypedOnTheListWindow)
{
    {
        SCOPED_TRACE("esc on the grid closes the window");
        KeyListWindow w(false);
        w.Press(VK_ESCAPE);
        EXPECT_TRUE(w.Form.isNull());
        EXPECT_EQ(w.Opened, 0);
    }
    {
        SCOPED_TRACE("esc with an enabled 上一级 clicks it once");
        KeyListWindow w(true);
        w.Press(VK_ESCAPE);
        ASSERT_FALSE(w.Form.isNull());
        EXPECT_EQ(w.Returned, 1);
        EXPECT_TRUE(w.Form->isVisible());
    }
    {
        SCOPED_TRACE("enter on the grid opens the current row once");
        KeyListWindow w(false);
        w.Grid->Row = 2;
        w.Press(VK_RETURN);
        ASSERT_FALSE(w.Form.isNull());
        EXPECT_EQ(w.Opened, 1);
        EXPECT_EQ(int(w.Grid->Row), 2);
    }
    {
        SCOPED_TRACE("the cell editor keeps esc and enter");
        KeyListWindow w(true);
        TStringKarstGrid* g = w.Grid->Grid();
        // An editable grid of cells, as on the price and setting windows.
        g->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing};
        Focus(g);
        g->Col = 1;
        g->Row = 2;
        g->ShowEditor();
        ProcessEvents();
        TInplaceEdit* editor = g->InplaceEditor();
        ASSERT_TRUE(editor && editor->isVisible());
        Focus(editor);
        TypeText(editor, "丁");
        EXPECT_EQ(g->GetCells(1, 2), "丁");
        w.Press(VK_ESCAPE);
        ASSERT_FALSE(w.Form.isNull());
        EXPECT_EQ(g->GetCells(1, 2), "乙");   // the old text is back
        EXPECT_EQ(w.Returned, 0);
        g->ShowEditor();
        ProcessEvents();
        ASSERT_TRUE(editor->isVisible());
        Focus(editor);
        w.Press(VK_RETURN);
        ASSERT_FALSE(w.Form.isNull());
        EXPECT_EQ(w.Opened, 0);
        EXPECT_EQ(w.Returned, 0);
    }
}

// A list window worked from the keyboard alone: Tab goes from the grid
// round its tool buttons and 定位, 筛选, 列配置 (a hidden button is passed
// over) and back; Enter and Space press the button that holds the keyboard,
// Enter opening no row then. A click still leaves the keyboard in the grid.
TEST_F(MDIParentTest, TabReachesTheToolButtonsWhereEnterAndSpacePressThem)
{
    KeyListWindow w(false, {"新增", "删除", "过账", "关闭"});
    w.Buttons["过账"]->Visible = false;
    std::vector<std::string> reached;
    for (int i = 0; i < 12 && reached.size() < 12; ++i) {
        w.Press(VK_TAB);
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at && w.Form->isAncestorOf(at));
        if (at == w.Grid->Grid())
            break;
        if (auto* b = qobject_cast<QToolButton*>(at))
            reached.push_back(b->text().toStdString());
    }
    EXPECT_EQ(reached, (std::vector<std::string>{"定位", "筛选", "列配置", "新增", "删除", "关闭"}));
    EXPECT_TRUE(w.Grid->Grid()->hasFocus());

    w.Grid->Row = 2;
    TKarstTButton* del = w.Buttons["删除"];
    Focus(del);
    w.Press(VK_RETURN);
    w.Press(VK_SPACE);
    EXPECT_EQ(w.Clicked["删除"], 2);
    EXPECT_EQ(w.Opened, 0);
    EXPECT_EQ(int(w.Grid->Row), 2);

    Focus(w.Grid->Grid());
    TKarstTButton* add = w.Buttons["新增"];
    ClickAt(add, add->Width / 2, add->Height / 2);
    ProcessEvents();
    EXPECT_EQ(w.Clicked["新增"], 1);
    EXPECT_TRUE(w.Grid->Grid()->hasFocus());

    // 筛选 by Enter opens the grid's filter.
    bool filterShown = false;
    Modal.ExpectForm("TcolDoFrm", [&](TForm& f) {
        filterShown = true;
        f.ModalResult = mrCancel;
    });
    Focus(w.Form->sbtnFilter);
    w.Press(VK_RETURN);
    Modal.Verify();
    EXPECT_TRUE(filterShown);
    EXPECT_EQ(w.Opened, 0);

    // 定位 by Enter finds the row, and the grid takes the keys back: the
    // next Enter opens the row found.
    Modal.ExpectForm("TcolDoFrm", [](TForm& f) {
        auto& frm = static_cast<TcolDoFrm&>(f);
        SelectItem(frm.cbxlocate, 0);
        Focus(frm.editlocate);
        TypeText(frm.editlocate, "丙");
        PressKey(frm.editlocate, VK_RETURN);
    });
    w.Grid->Row = 1;
    Focus(w.Form->sbtnLocate);
    w.Press(VK_RETURN);
    Modal.Verify();
    EXPECT_EQ(int(w.Grid->Row), 3);
    EXPECT_TRUE(w.Grid->Grid()->hasFocus());
    w.Press(VK_RETURN);
    EXPECT_EQ(w.Opened, 1);
}

// A dialog with OK and cancel buttons and an editable grid: Enter and Esc
// in a cell being edited end or undo the edit; on the grid itself they
// press the dialog's buttons as before.
TEST_F(MDIParentTest, DialogButtonsTakeEnterAndEscExceptInACellBeingEdited)
{
    struct Case {
        const char* name;
        WORD key;
        int result;
        const char* cellAfterFirstKey;
    };
    for (const Case c : {Case{"esc", VK_ESCAPE, mrCancel, "乙"}, Case{"enter", VK_RETURN, mrOk, "丁"}}) {
        SCOPED_TRACE(c.name);
        TfrmDialogParent dlg(nullptr);
        auto* ok = new TButton(&dlg);
        ok->Parent = dlg.BottomPanle;
        ok->Default = true;
        ok->ModalResult = mrOk;
        auto* cancel = new TButton(&dlg);
        cancel->Parent = dlg.BottomPanle;
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        auto* g = new TStringKarstGrid(&dlg);
        g->Parent = dlg.MainPanle;
        g->Align = alClient;
        g->ColCount = 3;
        g->RowCount = 3;
        g->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing};
        g->SetCells(1, 2, "乙");
        Modal.ExpectForm("TfrmDialogParent", [&](TForm&) {
            Focus(g);
            g->Col = 1;
            g->Row = 2;
            g->ShowEditor();
            ProcessEvents();
            TInplaceEdit* editor = g->InplaceEditor();
            ASSERT_TRUE(editor && editor->isVisible());
            Focus(editor);
            TypeText(editor, "丁");
            PressKeyOn(QApplication::focusWidget(), c.key);
            ProcessEvents();
            EXPECT_EQ(dlg.ModalResult(), mrNone);   // the dialog stays open
            EXPECT_EQ(g->GetCells(1, 2), c.cellAfterFirstKey);
            Focus(g);
            PressKeyOn(QApplication::focusWidget(), c.key);
        });
        EXPECT_EQ(dlg.ShowModal(), c.result);
    }
}

// The shared builders of the list windows: tool buttons keep their own
// captions over their kind's standard one, carry their right number and are
// found by the window's keys; the main grid fills the main panel and is the
// grid Enter opens rows of.
TEST_F(MDIParentTest, ToolButtonsAndTheMainGridBuiltForAListWindow)
{
    QPointer<TfrmMDIParent> f = new TfrmMDIParent("列表", nullptr);
    TKarstTButton* plain = AddToolButton(f, "btnPlain", "查询条件");
    TKarstTButton* ret = AddToolButton(f, "btnReturn", "返回上级", TBtnType::tbtReturn, 7);
    TVibGrid* grid = AddMainGrid(f);
    EXPECT_EQ(plain->Owner(), f.data());
    EXPECT_EQ(plain->GetParent(), f->ToolBar);
    EXPECT_EQ(plain->GetBtnType(), tbtNone);
    EXPECT_EQ(std::string(plain->Caption), "查询条件");
    EXPECT_EQ(ret->GetBtnType(), tbtReturn);
    EXPECT_EQ(std::string(ret->Caption), "返回上级");
    EXPECT_EQ(int(ret->Tag), 7);
    EXPECT_EQ(std::string(grid->Name), "GrdMain");
    EXPECT_EQ(grid->GetParent(), f->PanelMain);
    EXPECT_EQ(grid->Align, alClient);
    f->Show();
    ProcessEvents();
    EXPECT_EQ(f->ReturnButton, ret);
    EXPECT_EQ(f->DefaultGrid, grid);
    EXPECT_EQ(grid->Width, f->PanelMain->Width);

    // On a dialog's sub tool bar the dialog owns the button.
    TfrmDialogParent dlg(nullptr);
    dlg.ShowSubToolBar = true;
    TKarstTButton* sub = AddToolButton(&dlg, dlg.SubToolBar, "btnHelp", "帮助", TBtnType::tbtHelp);
    EXPECT_EQ(sub->Owner(), &dlg);
    EXPECT_EQ(sub->GetParent(), dlg.SubToolBar);
    delete f.data();
}
