// Templates on the demo set: kept in their window with the line dialog's
// checks, and entered into a period from the piece-rate list: the working
// copy, its line checks, quantities typed in the grid, and a save in which
// a line fails and stays in the dialog while the others are saved.
#include "PieceRateFixture.h"

#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "uChoicePeriod.h"
#include "uInterface.h"
#include "uPayDetail.h"
#include "uPayTemplet.h"
#include "uPayType.h"
#include "uPieceAddM.h"
#include "uPieceRate.h"

#include "testing/GridTyping.h"

#include <cmath>

using karst::uitest::Click;
using prtest::Num;

namespace {

class PieceRateTemplateTest : public prtest::PieceRateTest {
protected:
    void Plant()
    {
        const long long a = AddClass("C1", "装配"), b = AddClass("C2", "包装");
        Screw = AddOrder("O1", "拧螺丝", a, 0.35);
        Cover = AddOrder("O2", "上盖", a, 1.25);
        Box = AddOrder("O3", "装箱", b, 2.05);
    }
    TfrmPieceRate* OpenList()
    {
        Modal.ExpectForm("TfrmChoicePeriod", [](TForm& f) { Click(dynamic_cast<TfrmChoicePeriod&>(f).btnOk); });
        OpenFunctionByCaption(0, 0, "计件工资");
        return Child<TfrmPieceRate>();
    }
    static int Lines(TVibGridsM* g)
    {
        int n = 0;
        for (int r = 1; r < g->RowCount; ++r)
            if (!Trim(g->GetCellByName("EID", r)).empty())
                ++n;
        return n;
    }
    long long Screw = 0, Cover = 0, Box = 0;
};

TEST_F(PieceRateTemplateTest, TemplatesAndTheirLinesAreKeptWithTheLineChecks)
{
    OpenFunctionByCaption(0, 0, "计件工资模板");
    auto* f = Child<TfrmPayTemplet>();
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("没有模板类型，请先增加模板类型！");
    Click(f->btnAdd);

    Modal.ExpectForm("TfrmPayType", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayType&>(form);
        EXPECT_EQ(d.Caption, "模板类型");
        d.EdtPerSonCode->Text = "01";
        Click(d.btnOk);
        d.EdtName->Text = "白班";
        Click(d.btnOk);
    });
    ExpectMsgDlg("模板名称不能为空！");
    Click(f->btnAddT);
    Modal.ExpectForm("TfrmPayType", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayType&>(form);
        d.EdtPerSonCode->Text = "02";
        d.EdtName->Text = "夜班";
        d.BoxDeleted->Checked = true;
        Click(d.btnOk);
    });
    Click(f->btnAddT);
    ASSERT_EQ(f->GrdMain->GetCellByName("Name", 1), "白班");
    EXPECT_EQ(f->GrdMain->GetCellByName("Deleted", 2), "禁用");

    // Lines need work orders first.
    ExpectMsgDlg("没有工序信息，请在工序基本信息中增加！");
    Click(f->btnAdd);
    Plant();
    struct Line {
        const char* eid;
        const char* name;
        int cls, order;
        const char* num;
        const char* refusal;   // nullptr: saved
    };
    const Line lines[] = {{"00001", "张伟", 0, 0, "10", nullptr},
                          {"00002", "李娜", 0, 1, "4", nullptr},
                          {"00001", "张伟", 0, 0, "3", "职员数据录入重复，如果需要改变数值，请选择修改！"},
                          {"", "", 0, 0, "3", "请选择员工！"},
                          {"00003", "王芳", 1, 0, "0", "计件数量不能为零！"},
                          {"00003", "王芳", 1, 0, "", "计件数量不能为零！"},
                          {"00003", "王芳", 1, 0, "2", nullptr}};
    for (const Line& l : lines) {
        Modal.ExpectForm("TfrmPayDetail", [&](TForm& form) {
            auto& d = dynamic_cast<TfrmPayDetail&>(form);
            EXPECT_EQ(d.Caption, "增加模板明细");
            EXPECT_EQ(d.ModalName->Caption, "模板 : 白班");
            d.btnEName->Typeid = l.eid;
            d.btnEName->Text = l.name;
            karst::uitest::SelectItem(d.boxWorkClass, l.cls);
            karst::uitest::SelectItem(d.boxWorkOrder, l.order);
            d.btnNum->Text = l.num;
            Click(d.btnOk);
            if (l.refusal) {
                EXPECT_EQ(d.ModalResult, mrNone) << l.refusal;
                Click(d.btnCancel);
            }
        });
        if (l.refusal)
            ExpectMsgDlg(l.refusal);
        Click(f->btnAdd);
    }
    TVibGrid* g = f->GrdDetail;
    ASSERT_EQ(g->GetCellByName("EName", 3), "王芳");
    struct Shown {
        int row;
        double price, num;
    };
    for (const Shown& s : {Shown{1, 0.35, 10}, Shown{2, 1.25, 4}, Shown{3, 2.05, 2}}) {
        EXPECT_DOUBLE_EQ(Num(g->GetCellByName("Price", s.row)), s.price);
        EXPECT_DOUBLE_EQ(Num(g->GetCellByName("Amount", s.row)), std::round(s.price * s.num * 100) / 100);
    }

    // A line changed to its own employee and order is kept; disabling it keeps it in the list.
    f->LineRow = 2;
    Modal.ExpectForm("TfrmPayDetail", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayDetail&>(form);
        EXPECT_EQ(d.Caption, "修改模板明细");
        EXPECT_EQ(std::string(d.btnEName->Text), "李娜");
        EXPECT_EQ(d.boxWorkOrder->Text, "上盖");
        d.btnNum->Text = "6";
        d.boxDeleted->Checked = true;
        Click(d.btnOk);
    });
    Click(f->btnEdit);
    EXPECT_EQ(g->GetCellByName("Deleted", 2), "禁用");
    EXPECT_DOUBLE_EQ(Num(g->GetCellByName("Amount", 2)), 7.5);
    // ... and taken back into use by keys alone: Enter from the quantity to
    // 禁用, Space, Enter to 确定, Enter.
    Modal.ExpectForm("TfrmPayDetail", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayDetail&>(form);
        auto key = [](WORD k) { karst::uitest::PressKeyOn(QApplication::focusWidget(), k); };
        karst::uitest::Focus(d.btnNum->InnerEdit());
        key(VK_RETURN);
        ASSERT_TRUE(d.boxDeleted->Focused());
        key(VK_SPACE);
        EXPECT_FALSE(d.boxDeleted->Checked);
        key(VK_RETURN);
        key(VK_RETURN);
        EXPECT_EQ(d.ModalResult, mrOk);
    });
    Click(f->btnEdit);
    EXPECT_EQ(g->GetCellByName("Deleted", 2), "");

    // 修改类型 from the tool bar acts only while the template grid is the
    // active list: the list the keyboard went to last.
    karst::uitest::Focus(g->Grid());
    karst::uitest::ProcessEvents();
    EXPECT_EQ(f->ActiveList, 2);
    Click(f->btnEditT);   // an unexpected dialog would fail the test
    karst::uitest::Focus(f->GrdMain->Grid());
    karst::uitest::ProcessEvents();
    EXPECT_EQ(f->ActiveList, 1);
    Modal.AnswerForm("TfrmPayType", mrCancel);
    Click(f->btnEditT);

    f->LineRow = 3;
    ExpectMsgDlg("是否删除当前模板内容", "Yes");
    Click(f->btnDelete);
    EXPECT_EQ(Count("d_Gz_PayModelDetail"), 2);
    ExpectMsgDlg("是否删除当前模板类型【白班】", "Yes");
    Click(f->btnDeleteT);
    EXPECT_EQ(Count("d_Gz_PayModelDetail"), 0);
    EXPECT_EQ(Count("d_Gz_PayModel"), 1);
}

TEST_F(PieceRateTemplateTest, ATemplateOfThreeLinesBecomesThreeRecordsOfTheDay)
{
    Plant();
    const long long mid = Templ("A", 0, "白班");
    ASSERT_GT(Line("A", mid, "00001", Screw, 10), 0);
    ASSERT_GT(Line("A", mid, "00002", Cover, 4), 0);
    ASSERT_GT(Line("A", mid, "00003", Box, 3), 0);
    ASSERT_GT(Line("A", mid, "00004", Box, 9, 1), 0);   // disabled: not offered
    ASSERT_GT(Templ("A", 0, "停用", "", 1), 0);        // disabled template: not offered
    const long long empty = Templ("A", 0, "空模板");

    TfrmPieceRate* f = OpenList();
    ASSERT_NE(f, nullptr);
    const std::string day = Begin.substr(0, 8) + "20";
    Modal.ExpectForm("TfrmPieceAddM", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceAddM&>(form);
        EXPECT_EQ(d.Caption, "计件工资模板");
        EXPECT_EQ(d.LbDate->DateText(), LoginDateText);
        ASSERT_EQ(d.GrdMain->GetCellByName("Name", 1), "白班");
        EXPECT_EQ(d.GrdMain->GetCellByName("Name", 2), "空模板");
        ASSERT_EQ(Lines(d.GrdDetail), 3);

        // Quantities typed in the grid: blank and 0 go back to 1; the amount follows.
        d.GrdDetail->Row = 1;
        d.GrdDetail->Cells(d.GrdDetail->Columns->ColumnIndex("NUM"), 1) = "";   // cleared in the editor
        d.NumEdited();
        EXPECT_EQ(d.GrdDetail->GetCellByName("Num", 1), "1");
        d.GrdDetail->SetCellByName("Num", 1, "0");
        d.NumEdited();
        d.GrdDetail->SetCellByName("Num", 1, "-12");
        d.NumEdited();
        EXPECT_EQ(d.GrdDetail->GetCellByName("Num", 1), "1");
        d.GrdDetail->SetCellByName("Num", 1, "12");
        d.NumEdited();
        EXPECT_DOUBLE_EQ(Num(d.GrdDetail->GetCellByName("Amount", 1)), 4.2);
        // Typed into the cell: each key released is checked at once and the
        // amount follows; the employee and price take no typing.
        const auto type = [&d](const char* field, int row, const std::string& text) {
            return karst::testing::TypeIntoCell(d.GrdDetail, d.GrdDetail->Columns->ColumnIndex(field), row, text);
        };
        ASSERT_TRUE(type("Num", 1, "20"));
        EXPECT_EQ(d.GrdDetail->GetCellByName("Num", 1), "20");
        EXPECT_DOUBLE_EQ(Num(d.GrdDetail->GetCellByName("Amount", 1)), 7);
        // A 0 is refused as its key is released, before Enter (its message
        // is the fourth queued below); whatever the editor holds then, the
        // quantity stands at 1.
        type("Num", 1, "0");
        karst::uitest::ProcessEvents();
        if (TInplaceEdit* e = d.GrdDetail->InplaceEditor(); e && e->isVisible())
            karst::uitest::PressKey(e, VK_RETURN);
        EXPECT_EQ(d.GrdDetail->GetCellByName("Num", 1), "1");
        EXPECT_DOUBLE_EQ(Num(d.GrdDetail->GetCellByName("Amount", 1)), 0.35);
        ASSERT_TRUE(type("Num", 1, "12"));
        EXPECT_DOUBLE_EQ(Num(d.GrdDetail->GetCellByName("Amount", 1)), 4.2);

        // A line of an employee and order already there is refused; a new one is appended.
        d.GrdDetail->Row = 3;
        d.btnAddClick();
        d.btnAddClick();
        EXPECT_EQ(Lines(d.GrdDetail), 4);
        EXPECT_EQ(d.GrdDetail->GetCellByName("FIX", 4), "4");
        // Changing a line to its own employee and order is accepted.
        d.GrdDetail->Row = 4;
        d.btnEditClick();
        EXPECT_EQ(d.GrdDetail->GetCellByName("Num", 4), "5");
        d.btnDeletedClick();
        EXPECT_EQ(Lines(d.GrdDetail), 3);

        // A date outside the period saves nothing.
        d.LbDate->Date = DateTextToDayNumber(Begin.substr(0, 5) + "04-01");
        Click(d.btnOk);
        EXPECT_EQ(Count("d_Gz_PieceRate"), 0);
        d.LbDate->Date = DateTextToDayNumber(day);
        Click(d.btnOk);
    });
    ExpectMsgDlg("计件数量不能为空！");
    ExpectMsgDlg("计件数量不能为零！");
    ExpectMsgDlg("不能录入负数！");
    ExpectMsgDlg("计件数量不能为零！");   // typed
    Modal.ExpectForm("TfrmPayDetail", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayDetail&>(form);
        EXPECT_EQ(d.Caption, "增加模板内容");
        EXPECT_FALSE(d.boxDeleted->Visible);
        d.btnEName->Typeid = "00001";
        d.btnEName->Text = "张伟";
        Click(d.btnOk);   // 装配 / 拧螺丝 as offered first: 张伟 has it already
    });
    ExpectMsgDlg("职员数据录入重复，如果需要改变数值，请选择修改！");
    Modal.ExpectForm("TfrmPayDetail", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayDetail&>(form);
        d.btnEName->Typeid = "00005";
        d.btnEName->Text = "陈静";
        d.btnEName->PerSonCode = "005";
        d.btnNum->Text = "2";
        Click(d.btnOk);
    });
    Modal.ExpectForm("TfrmPayDetail", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayDetail&>(form);
        EXPECT_EQ(d.Caption, "修改模板内容");
        EXPECT_EQ(std::string(d.btnEName->Text), "陈静");
        EXPECT_EQ(d.boxWorkOrder->Text, "拧螺丝");
        d.btnNum->Text = "5";
        Click(d.btnOk);
    });
    ExpectMsgDlg("生产日期应该在本会计期间内");
    Click(f->btnAddM);

    // Three records of the day, each priced at its order.
    const karst::sql::ResultSet r =
        Query("select Eid, Oid, Num, Price, Amount, substr(Date, 1, 10) as d from d_Gz_PieceRate order by Eid");
    ASSERT_EQ(r.rowCount(), 3u);
    struct Want {
        const char* eid;
        long long oid;
        double num, price;
    };
    const Want want[] = {{"00001", Screw, 12, 0.35}, {"00002", Cover, 4, 1.25}, {"00003", Box, 3, 2.05}};
    double total = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.value(i, "Eid").toString(), want[i].eid);
        EXPECT_EQ(r.value(i, "Oid").toInt64(), want[i].oid);
        EXPECT_DOUBLE_EQ(r.value(i, "Num").toDouble(), want[i].num);
        EXPECT_DOUBLE_EQ(r.value(i, "Amount").toDouble(), std::round(want[i].num * want[i].price * 100) / 100);
        EXPECT_EQ(r.value(i, "d").toString(), day);
        total += r.value(i, "Amount").toDouble();
    }
    EXPECT_DOUBLE_EQ(Num(f->GrdMain->GetCellByName("Amount", f->GrdMain->RowCount - 1)), total);

    // The template is untouched; a template without lines shows one placeholder row that the first line fills.
    EXPECT_EQ(Count("d_Gz_PayModelDetail"), 4);
    Modal.ExpectForm("TfrmPieceAddM", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceAddM&>(form);
        d.GrdMain->Row = 2;
        d.TemplateChosen(2);
        ASSERT_EQ(d.SelectedTemplate(), std::to_string(empty));
        EXPECT_EQ(d.GrdDetail->RowCount, 2);
        EXPECT_EQ(Lines(d.GrdDetail), 0);
        // The placeholder row is no line: nothing is saved and the dialog stays.
        Click(d.btnOk);
        EXPECT_EQ(d.ModalResult, mrNone);
        EXPECT_EQ(Count("d_Gz_PieceRate"), 3);
        d.btnAddClick();
        EXPECT_EQ(d.GrdDetail->RowCount, 2);
        EXPECT_EQ(d.GrdDetail->GetCellByName("EName", 1), "王芳");
        Click(d.btnCancel);
    });
    Modal.ExpectForm("TfrmPayDetail", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayDetail&>(form);
        d.btnEName->Typeid = "00003";
        d.btnEName->Text = "王芳";
        Click(d.btnOk);
    });
    Click(f->btnAddM);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 3);
}

// A line that fails does not vanish: the lines saved leave the working
// copy, the refused one stays with the dialog open.
TEST_F(PieceRateTemplateTest, AFailedLineStaysInTheDialogAndTheOthersAreSaved)
{
    Plant();
    const long long mid = Templ("A", 0, "白班");
    ASSERT_GT(Line("A", mid, "00001", Screw, 10), 0);
    ASSERT_GT(Line("A", mid, "00002", Cover, 4), 0);
    ASSERT_GT(Line("A", mid, "00003", Box, 3), 0);
    TfrmPieceRate* f = OpenList();
    ASSERT_NE(f, nullptr);
    Modal.ExpectForm("TfrmPieceAddM", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceAddM&>(form);
        ASSERT_EQ(Lines(d.GrdDetail), 3);
        // The second line's order goes while the dialog is open.
        Exec("delete from d_Gz_WorkOrder where id = " + std::to_string(Cover));
        Click(d.btnOk);
        EXPECT_EQ(d.ModalResult, mrNone);
        ASSERT_EQ(Lines(d.GrdDetail), 1);
        EXPECT_EQ(d.GrdDetail->GetCellByName("EName", 1), "李娜");
        EXPECT_EQ(d.GrdDetail->GetCellByName("FIX", 1), "1");
        EXPECT_EQ(Count("d_Gz_PieceRate"), 2);
        // Trying again saves nothing more: the line is still refused.
        Click(d.btnOk);
        EXPECT_EQ(Count("d_Gz_PieceRate"), 2);
        Click(d.btnCancel);
    });
    ExpectMsgDlg("工序上盖已被删除！");
    ExpectMsgDlg("工序上盖已被删除！");
    Click(f->btnAddM);
    EXPECT_EQ(Id("select count(*) from d_Gz_PieceRate where Eid = '00002'"), 0);
}

} // namespace

namespace {

// Disabled rows are painted in two colours counted over both grids: the
// template grid first, then the lines of the selected template.
TEST_F(PieceRateTemplateTest, DisabledRowsAlternateTheirColourAcrossBothGrids)
{
    Plant();
    const long long t1 = Templ("A", 0, "甲", "01", 1);
    const long long t2 = Templ("A", 0, "乙", "02");
    ASSERT_GT(Templ("A", 0, "丙", "03", 1), 0);
    ASSERT_GT(t2, 0);
    ASSERT_GT(Line("A", t1, "00001", Screw, 1, 1), 0);
    ASSERT_GT(Line("A", t1, "00002", Screw, 1, 0), 0);
    ASSERT_GT(Line("A", t1, "00003", Screw, 1, 1), 0);
    OpenFunctionByCaption(0, 0, "计件工资模板");
    auto* f = Child<TfrmPayTemplet>();
    ASSERT_NE(f, nullptr);
    const TColor odd = TColor(0xDFE6FD), even = TColor(0xDAE0FD);   // RGB(253,230,223), RGB(253,224,218)
    struct Painted {
        TVibGrid* grid;
        int row;
        TColor colour;
    };
    for (const Painted& p : {Painted{f->GrdMain, 1, odd}, Painted{f->GrdMain, 3, even}, Painted{f->GrdDetail, 1, odd},
                             Painted{f->GrdDetail, 3, even}})
        EXPECT_EQ(p.grid->Grid()->GetColorRow(p.row), p.colour) << p.grid->Name << " " << p.row;
    EXPECT_NE(f->GrdMain->Grid()->GetColorRow(2), odd);
    EXPECT_NE(f->GrdMain->Grid()->GetColorRow(2), even);
    EXPECT_NE(f->GrdDetail->Grid()->GetColorRow(2), odd);
    EXPECT_NE(f->GrdDetail->Grid()->GetColorRow(2), even);
    // 乙 has no lines: its line grid is empty.
    f->TemplateRow = 2;
    f->TemplateClicked(2);
    EXPECT_TRUE(Trim(f->GrdDetail->GetCellByName("ID", 1)).empty());
}

} // namespace
