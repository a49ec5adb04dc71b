// Bill approval levels end to end: the number and names of the levels and
// the approvers of one level.
#include "testing/ClientUiFixture.h"

#include "uAdminServer.h"
#include "uBilCheckSet.h"

using namespace karst::testing;
using AdminTest = ClientUiTest;
using namespace karst::uitest;

namespace {

class BilCheckTest : public AdminTest {};

// The handlers are nested in the order the windows open: the level dialog is expected from inside
// the approval window, and its message boxes from inside the level dialog. Everything runs within
// OpenBilCheckSet, and the table is read once it has returned.
TEST_F(BilCheckTest, BillTypesOfferedAndLevelsSavedWithTheirNames)
{
    Modal.ExpectForm("TfrmBilCheckSet", [this](TForm& f) {
        auto& dlg = static_cast<TfrmBilCheckSet&>(f);
        // Orders and types from 60 on are not offered.
        std::vector<std::string> names;
        for (int i = 0; i < dlg.tvBilType->Items->Count(); ++i)
            names.push_back(dlg.tvBilType->Items->Item(i)->Text);
        EXPECT_EQ(std::find(names.begin(), names.end(), "进货订单"), names.end());
        EXPECT_EQ(std::find(names.begin(), names.end(), "销售订单"), names.end());
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0], "进货单");
        EXPECT_EQ(dlg.CurrentBilType(), 2);
        // One level: the fields of levels 2 to 5 are disabled.
        EXPECT_FALSE(dlg.edtLevel[0]->Enabled);

        Modal.ExpectForm("TfrmSetLevel", [this](TForm& lf) {
            auto& lv = static_cast<TfrmSetLevel&>(lf);
            EXPECT_EQ(lv.cbLevels->ItemIndex, 0);
            // ItemIndex is the number of levels less one, and edtName counts from 0 as well: index
            // 2 means three levels, so edtName[2] is the last name in use and edtName[3] stays
            // disabled.
            SelectItem(lv.cbLevels, 2);   // three levels
            EXPECT_TRUE(lv.edtName[2]->Enabled);
            EXPECT_FALSE(lv.edtName[3]->Enabled);
            lv.edtName[2]->Text = "";
            ExpectMsgDlg("级别名称三不能为空！");
            Click(lv.btnOk);
            // The refused save must leave the dialog open, since the second click on btnOk below
            // uses the same window.
            EXPECT_EQ(lv.ModalResult, mrNone);
            lv.edtName[1]->Text = "O'Neil审核";   // an apostrophe is kept as typed
            lv.edtName[2]->Text = "经理";
            ExpectMsgDlg("保存成功！");
            Click(lv.btnOk);
        });
        Click(dlg.btnLevels);
        // edtLevel and lblLevel start at level 2. With three levels, indexes 0 and 1 are enabled
        // and index 2, level 4, is not. The name typed into edtName[1] therefore appears in
        // lblLevel[0] and is stored as InputName2.
        EXPECT_TRUE(dlg.edtLevel[0]->Enabled);
        EXPECT_TRUE(dlg.edtLevel[1]->Enabled);
        EXPECT_FALSE(dlg.edtLevel[2]->Enabled);
        EXPECT_EQ(std::string(dlg.lblLevel[0]->Caption), "O'Neil审核");
        Click(dlg.btnClose);
    });
    OpenBilCheckSet();
    EXPECT_EQ(Scalar("select Inputn from d_Biltype where Biltype = 2").toInt(), 3);
    EXPECT_EQ(Scalar("select InputName2 from d_Biltype where Biltype = 2").toString(), "O'Neil审核");
}

TEST_F(BilCheckTest, ApproversOfALevelListedOnceAndJoinedByAComma)
{
    Modal.ExpectForm("TfrmSetEmployee", [this](TForm& f) {
        auto& dlg = static_cast<TfrmSetEmployee&>(f);
        dlg.AddEmployee("张伟", "00001");
        dlg.AddEmployee("李娜", "00002");
        dlg.AddEmployee("张伟", "00001");   // chosen twice
        dlg.AddEmployee("刘洋", "00004");
        // The repeated 张伟 adds no line, so row 3 is 刘洋 and deleting it leaves two approvers. Had
        // the repeat been added, three lines would remain and the count below would fail.
        dlg.grdEmployee->Row = 3;
        dlg.DeleteLine();
        Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { Click(m.Find<TSBitbtn>("OK")); });
        Click(dlg.btnOk);
    });
    EXPECT_TRUE(OpenSetEmployee(2, 12));
    EXPECT_EQ(Scalar("select count(*) from d_Bilcheck where Biltype = 12 and Level = 2").toInt(), 2);

    // Two levels are set directly in the table, so that level 2 of type 12 is in use when the
    // window opens.
    DmExecuteSQL("update d_Biltype set Inputn = 2 where Biltype = 12");
    Modal.ExpectForm("TfrmBilCheckSet", [](TForm& f) {
        auto& dlg = static_cast<TfrmBilCheckSet&>(f);
        for (int i = 0; i < dlg.tvBilType->Items->Count(); ++i)
            if (dlg.tvBilType->Items->Item(i)->Text == "销售单")
                dlg.tvBilType->Selected = dlg.tvBilType->Items->Item(i);
        // Confirms that the loop found 销售单; without a match the selection would still be on
        // another type.
        EXPECT_EQ(dlg.CurrentBilType(), 12);
        EXPECT_EQ(std::string(dlg.edtLevel[0]->Text), "张伟,李娜");
        Click(dlg.btnClose);
    });
    OpenBilCheckSet();
}

} // namespace
