// Groups, operators and rights end to end, with the two faults that lost
// rights: ticks of an operator written into the group selected before, and
// memberships compared with a number where the id is a text.
#include "testing/ClientUiFixture.h"

#include "uAdminRules.h"
#include "uAdminServer.h"
#include "uRightSet.h"
#include "uSysComn.h"

using namespace karst::testing;
using AdminTest = ClientUiTest;
using namespace karst::uitest;

namespace {

class RightsTest : public AdminTest {
protected:
    TTreeNode* Child(TTreeNode* root, const std::string& text)
    {
        for (int i = 0; i < root->Count(); ++i)
            if (root->Item(i)->Text == text)
                return root->Item(i);
        return nullptr;
    }
    int Row(TfrmRightSet& f, const std::string& caption)
    {
        for (int r = 1; r < f.GrdTop->RowCount; ++r)
            if (f.GrdTop->Cells(TfrmRightSet::ColCaption, r).str() == caption)
                return r;
        return -1;
    }
    // The row of `function` under `module`, shown for `group`.
    int Show(TfrmRightSet& f, const char* group, const char* module, const std::string& function)
    {
        f.TrvLeft->Selected = Child(f.GroupRoot, group);
        f.TrvRight->Selected = Child(f.ModuleRoot, module);
        return Row(f, function);
    }
    int DetailRow(TfrmRightSet& f, int detailNo)
    {
        for (int r = 1; r < f.GrdBottom->RowCount; ++r)
            if (f.GrdBottom->Cells(2, r).str() == std::to_string(detailNo))
                return r;
        return -1;
    }
    std::string Detail(int group, int module)
    {
        const Variant v = Scalar("select Detail from d_Right where GroupId = " + std::to_string(group) +
                                 " and ModuleNO = " + std::to_string(module));
        return v.isEmptyOrNull() ? std::string("<none>") : v.toString();
    }
    int ModuleOf(const std::string& caption)
    {
        return Scalar("select ModuleNo from d_MenuList where Caption = '" + caption + "'").toInt();
    }
    void OpenWith(std::function<void(TfrmRightSet&)> action)
    {
        Modal.ExpectForm("TfrmRightSet", [action](TForm& f) {
            auto& dlg = static_cast<TfrmRightSet&>(f);
            action(dlg);
            Click(dlg.btnExit);
        });
        OpenRightSet();
    }
};

TEST_F(RightsTest, GrantAndDetailsLandOnTheGroupShown)
{
    const int module = ModuleOf("备份");
    ASSERT_EQ(Detail(3, module), "<none>");
    OpenWith([&](TfrmRightSet& f) {
        const int row = Show(f, "业务组", "系统维护", "备份");
        ASSERT_GT(row, 0);
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, row).str(), "");
        f.ToggleFunction(row);
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, row).str(), "√");
        f.LoadDetails(row);
        const int print = DetailRow(f, 10);
        ASSERT_GT(print, 0);
        EXPECT_EQ(f.GrdBottom->Cells(1, print).str(), "√");
        f.ToggleDetail(print);
        f.SaveDetails();
    });
    std::string expected = FullDetailText();
    expected[10] = '0';
    EXPECT_EQ(Detail(3, module), expected);
}

// As the operator does it: click the group, the module and the function,
// double-click a detail, leave with 退出; the untick is what is stored.
TEST_F(RightsTest, DetailUntickedWithTheMouseIsStored)
{
    const int module = ModuleOf("销售单");
    ASSERT_EQ(Detail(3, module), FullDetailText());
    int detailNo = 0;
    OpenWith([&](TfrmRightSet& f) {
        const int row = Show(f, "业务组", "业务录入", "销售单");
        ASSERT_GT(row, 0);
        const TRect top = f.GrdTop->CellRect(TfrmRightSet::ColCaption, row);
        ClickAt(f.GrdTop, (top.Left + top.Right) / 2, (top.Top + top.Bottom) / 2);
        ProcessEvents();
        ASSERT_GT(f.GrdBottom->RowCount, 1);
        int save = -1;
        for (int r = 1; r < f.GrdBottom->RowCount; ++r)
            if (f.GrdBottom->Cells(0, r).str() == "保存单据")
                save = r;
        ASSERT_GT(save, 0);
        detailNo = std::atoi(f.GrdBottom->Cells(2, save).str().c_str());
        EXPECT_EQ(f.GrdBottom->Cells(1, save).str(), "√");
        const TRect cell = f.GrdBottom->CellRect(0, save);
        DoubleClick(f.GrdBottom, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        ProcessEvents();
        EXPECT_EQ(f.GrdBottom->Cells(1, save).str(), "");
    });
    ASSERT_GT(detailNo, 0);
    std::string expected = FullDetailText();
    expected[static_cast<std::size_t>(detailNo)] = '0';
    EXPECT_EQ(Detail(3, module), expected);
}

// The administrator who keeps to the keyboard: Enter on a function grants
// it, Space on one of its details unticks it and leaving the details
// stores it, Space on the function again revokes it.
TEST_F(RightsTest, RightsAreGrantedAndTakenFromTheKeyboard)
{
    const int module = ModuleOf("备份");
    ASSERT_EQ(Detail(3, module), "<none>");
    std::string printOff = FullDetailText();
    printOff[10] = '0';
    OpenWith([&](TfrmRightSet& f) {
        const int row = Show(f, "业务组", "系统维护", "备份");
        ASSERT_GT(row, 0);
        Focus(f.GrdTop);
        f.GrdTop->Row = row;
        PressKey(f.GrdTop, VK_RETURN);
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, row).str(), "√");
        EXPECT_EQ(Detail(3, module), FullDetailText());
        const int print = DetailRow(f, 10);
        ASSERT_GT(print, 0);
        Focus(f.GrdBottom);
        f.GrdBottom->Row = print;
        PressKey(f.GrdBottom, VK_SPACE);
        EXPECT_EQ(f.GrdBottom->Cells(1, print).str(), "");
        Focus(f.GrdTop);
        ProcessEvents();
        EXPECT_EQ(Detail(3, module), printOff);
        PressKey(f.GrdTop, VK_SPACE);
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, row).str(), "");
    });
    EXPECT_EQ(Detail(3, module), "<none>");
}

// A function the group does not hold has no details to grant: a double
// click on one of them ticks nothing, and nothing stays ticked when the
// function is shown again, as nothing was stored.
TEST_F(RightsTest, DetailsOfAFunctionNotHeldStayUnticked)
{
    const int module = ModuleOf("备份");
    ASSERT_EQ(Detail(3, module), "<none>");
    OpenWith([&](TfrmRightSet& f) {
        const int row = Show(f, "业务组", "系统维护", "备份");
        ASSERT_GT(row, 0);
        ASSERT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, row).str(), "");
        f.LoadDetails(row);
        const int print = DetailRow(f, 10);
        ASSERT_GT(print, 0);
        f.ToggleDetail(print);
        EXPECT_EQ(f.GrdBottom->Cells(1, print).str(), "");
        f.SaveDetails();
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColDetail, row).str(), "");
        f.LoadDetails(row == 1 ? 2 : 1);
        f.LoadDetails(row);
        EXPECT_EQ(f.GrdBottom->Cells(1, DetailRow(f, 10)).str(), "");
    });
    EXPECT_EQ(Detail(3, module), "<none>");
}

TEST_F(RightsTest, TicksWhileAnOperatorIsShownNeverReachTheGroupSelectedBefore)
{
    const int module = ModuleOf("销售单");
    const std::string before = Detail(3, module);
    ASSERT_EQ(before, FullDetailText());
    OpenWith([&](TfrmRightSet& f) {
        // Group first, then an operator: the group is no longer current.
        f.TrvLeft->Selected = Child(f.GroupRoot, "业务组");
        f.TrvRight->Selected = Child(f.ModuleRoot, "业务录入");
        f.TrvLeft->Selected = Child(f.OperatorRoot, "张伟");
        f.TrvRight->Selected = Child(f.ModuleRoot, "业务录入");
        EXPECT_EQ(f.CurrentGroupId, 0);
        EXPECT_FALSE(f.btnAll->Enabled);
        const int row = Row(f, "销售单");
        ASSERT_GT(row, 0);
        // He holds it through 业务组.
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, row).str(), "√");
        f.LoadDetails(row);
        const int print = DetailRow(f, 10);
        ASSERT_GT(print, 0);
        f.ToggleDetail(print);
        EXPECT_EQ(f.GrdBottom->Cells(1, print).str(), "√");   // not toggled for an operator
        f.GrdBottom->Cells(1, print) = "";
        f.SaveDetails();
        f.ToggleFunction(row);
        f.SelectAll(false);
    });
    EXPECT_EQ(Detail(3, module), before);
}

TEST_F(RightsTest, MembershipsOfAnOperatorWithATextIdAreShownAndKept)
{
    // 张伟 ("00001") belongs to 业务组 (3); adding 会计组 keeps that.
    Modal.ExpectForm("TfrmSetGroup", [](TForm& f) {
        auto& dlg = static_cast<TfrmSetGroup&>(f);
        int business = -1, accounting = -1;
        for (int i = 0; i < dlg.lstGroups->Items->Count(); ++i) {
            if (dlg.lstGroups->Items->Strings(i) == "业务组")
                business = i;
            if (dlg.lstGroups->Items->Strings(i) == "会计组")
                accounting = i;
        }
        ASSERT_GE(business, 0);
        ASSERT_GE(accounting, 0);
        EXPECT_TRUE(dlg.lstGroups->Checked(business));
        EXPECT_FALSE(dlg.lstGroups->Checked(accounting));
        dlg.lstGroups->SetChecked(accounting, true);
        Click(dlg.btnOk);
    });
    EXPECT_TRUE(OpenSetGroup("00001", 0));
    EXPECT_EQ(Scalar("select count(*) from d_UserGroup where Eid = '00001' and GroupId in (2, 3)").toInt(), 2);
    // The rights shown for him are now the union of both groups.
    EXPECT_EQ(DmExecuteProc("d_DispRight;1", {"@IsGroup", "@szId"}, {Variant(false), Variant("00001")}), 0);
    // The chief accountant's system-group membership cannot be unticked.
    DmExecuteSQL("insert into d_UserGroup (Eid, GroupId) values ('00003', 1)");
    Modal.ExpectForm("TfrmSetGroup", [](TForm& f) {
        auto& dlg = static_cast<TfrmSetGroup&>(f);
        ASSERT_GE(dlg.LockedItem, 0);
        dlg.lstGroups->SetChecked(dlg.LockedItem, false);
        if (dlg.lstGroups->OnClickCheck)
            dlg.lstGroups->OnClickCheck(dlg.lstGroups);
        EXPECT_TRUE(dlg.lstGroups->Checked(dlg.LockedItem));
        Click(dlg.btnCancel);
    });
    EXPECT_FALSE(OpenSetGroup("00003", 1));
    // Nor ticked when he is not in it: a click on another group ticked the
    // system group as well, and 确定 made him a system operator, who makes,
    // deletes and restores account sets.
    DmExecuteSQL("delete from d_UserGroup where Eid = '00003' and GroupId = 1");
    Modal.ExpectForm("TfrmSetGroup", [](TForm& f) {
        auto& dlg = static_cast<TfrmSetGroup&>(f);
        ASSERT_GE(dlg.LockedItem, 0);
        EXPECT_FALSE(dlg.lstGroups->Checked(dlg.LockedItem));
        for (int i = 0; i < dlg.lstGroups->Items->Count(); ++i)
            if (dlg.lstGroups->Items->Strings(i) == "业务组") {
                dlg.lstGroups->SetChecked(i, true);
                if (dlg.lstGroups->OnClickCheck)
                    dlg.lstGroups->OnClickCheck(dlg.lstGroups);
            }
        dlg.lstGroups->SetChecked(dlg.LockedItem, true);
        if (dlg.lstGroups->OnClickCheck)
            dlg.lstGroups->OnClickCheck(dlg.lstGroups);
        EXPECT_FALSE(dlg.lstGroups->Checked(dlg.LockedItem));
        Click(dlg.btnOk);
    });
    EXPECT_TRUE(OpenSetGroup("00003", 1));
    EXPECT_EQ(Scalar("select count(*) from d_UserGroup where Eid = '00003' and GroupId = 1").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from d_UserGroup where Eid = '00003' and GroupId = 3").toInt(), 1);
}

TEST_F(RightsTest, SystemGroupAndChiefAccountantHoldEverything)
{
    OpenWith([&](TfrmRightSet& f) {
        f.TrvLeft->Selected = Child(f.GroupRoot, "系统组");
        f.TrvRight->Selected = Child(f.ModuleRoot, "系统维护");
        EXPECT_FALSE(f.btnAll->Enabled);
        for (int r = 1; r < f.GrdTop->RowCount; ++r) {
            EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, r).str(), "√");
            EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColDetail, r).str(), FullDetailText());
        }
        // Chief accountant shown with his mark; the administrator not listed.
        EXPECT_NE(Child(f.OperatorRoot, "王芳(会计主管)"), nullptr);
        for (int i = 0; i < f.OperatorRoot->Count(); ++i)
            EXPECT_NE(static_cast<TPtreeRec*>(f.OperatorRoot->Item(i)->Data)->Id, "00000");
        f.TrvLeft->Selected = Child(f.OperatorRoot, "王芳(会计主管)");
        f.TrvRight->Selected = Child(f.ModuleRoot, "系统维护");
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, 1).str(), "√");
    });
}

// The system group holds every function without rows of its own: a double
// click on one of them neither empties its check nor writes a row, and a
// copy of it holds what it showed, so that a member of the copy may open
// every window.
TEST_F(RightsTest, SystemGroupKeepsItsChecksAndItsCopyHoldsEveryRight)
{
    const int rows = Scalar("select count(*) from d_Right").toInt();
    std::string copied;
    OpenWith([&](TfrmRightSet& f) {
        const int row = Show(f, "系统组", "系统维护", "备份");
        ASSERT_GT(row, 0);
        f.ToggleFunction(row);
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, row).str(), "√");
        EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColDetail, row).str(), FullDetailText());

        Modal.ExpectForm("TfrmAddGroup", [](TForm& g) {
            auto& dlg = static_cast<TfrmAddGroup&>(g);
            dlg.edtName->Text = "系统二组";
            Click(dlg.btnOk);
        });
        Click(f.miCopyGroup);
        TTreeNode* copy = Child(f.GroupRoot, "系统二组");
        ASSERT_NE(copy, nullptr);
        copied = static_cast<TPtreeRec*>(copy->Data)->Id;
        f.TrvLeft->Selected = copy;
        for (const std::string module : {"系统维护", "业务录入"}) {
            f.TrvRight->Selected = Child(f.ModuleRoot, module);
            ASSERT_GT(f.GrdTop->RowCount, 1);
            for (int r = 1; r < f.GrdTop->RowCount; ++r) {
                EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColCheck, r).str(), "√")
                    << module << " " << f.GrdTop->Cells(TfrmRightSet::ColCaption, r).str();
                EXPECT_EQ(f.GrdTop->Cells(TfrmRightSet::ColDetail, r).str(), FullDetailText());
            }
        }
    });
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(Scalar("select count(*) from d_Right where GroupId <> " + copied).toInt(), rows);
    // A member of the copy (and of no other group) holds the functions and
    // rights that are no menu item, as the server checks them.
    Exec("delete from d_UserGroup where Eid = '00004'");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', " + copied + ")");
    for (const char* function : {"备份", "销售单", "成本查看"})
        EXPECT_EQ(DmExecuteProc("d_CheckRight;1", {"@Caption", "@EID"}, {Variant(function), Variant("00004")}), 1)
            << function;
}

TEST_F(RightsTest, GroupsAreKeptButTheTwoSystemGroupsStay)
{
    auto addGroup = [](const std::string& name, int id, const std::string& kind) {
        return DmExecuteProc("d_AddGroup;1", {"@Name", "@Id", "@Memo", "@Kind"},
                             {Variant(name), Variant(id), Variant("备注"), Variant(kind)});
    };
    EXPECT_EQ(addGroup("仓库组", 0, ""), 0);
    EXPECT_EQ(addGroup("仓库组", 0, ""), -2);   // the name is taken
    EXPECT_EQ(addGroup("业务二组", 3, "C"), 0);
    const int copy = Scalar("select Id from d_Group where Name = '业务二组'").toInt();
    EXPECT_EQ(Scalar("select count(*) from d_Right where GroupId = " + std::to_string(copy)).toInt(),
              Scalar("select count(*) from d_Right where GroupId = 3").toInt());
    EXPECT_EQ(addGroup("改名", 2, "E"), -1);    // 会计组
    EXPECT_EQ(addGroup("", 1, "D"), -1);        // 系统组
    EXPECT_EQ(addGroup("", copy, "D"), 0);
    EXPECT_EQ(Scalar("select count(*) from d_Right where GroupId = " + std::to_string(copy)).toInt(), 0);

    // The dialog refuses to change the two system groups itself.
    OpenWith([&](TfrmRightSet& f) {
        f.TrvLeft->Selected = Child(f.GroupRoot, "会计组");
        EXPECT_FALSE(f.btnClear->Enabled);
        Modal.ExpectForm("TfrmMessageBox", [](TForm& m) {
            EXPECT_EQ(std::string(m.Find<TLabel>("Message")->Caption), "系统组和会计组不能被修改！");
            Click(m.Find<TSBitbtn>("OK"));
        });
        Click(f.miEditGroup);
    });
}

// A group named as another one is not made, and the window says so: the
// copy offered under the copied group's name, confirmed as it stood, made
// nothing without a word, and the operator went on as if it had.
TEST_F(RightsTest, AGroupNameTakenIsSaid)
{
    auto groups = [this] {
        std::string all;
        for (const auto& row : Query("select Id, Name, coalesce(Memo, '') from d_Group order by Id").rows)
            all += row[0].toString() + "," + row[1].toString() + "," + row[2].toString() + "|";
        return all;
    };
    const std::string before = groups();
    struct Case {
        const char* what;
        const char* selected;
        TMenuItem* TfrmRightSet::*item;
        const char* typed;   // null: confirmed as offered
    };
    const Case cases[] = {
        {"新增组 named as a group", "业务组", &TfrmRightSet::miAddGroup, "业务组"},
        {"复制新增组 under the name offered", "业务组", &TfrmRightSet::miCopyGroup, nullptr},
        {"修改组 to another group's name", "业务组", &TfrmRightSet::miEditGroup, "会计组"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWith([&](TfrmRightSet& f) {
            f.TrvLeft->Selected = Child(f.GroupRoot, c.selected);
            Modal.ExpectForm("TfrmAddGroup", [&](TForm& g) {
                auto& dlg = static_cast<TfrmAddGroup&>(g);
                if (c.typed)
                    dlg.edtName->Text = c.typed;
                Click(dlg.btnOk);
            });
            const std::string name = c.typed ? c.typed : c.selected;
            ExpectMsgDlg("组名【" + name + "】已经存在，请换一个组名！");
            Click(f.*c.item);
            EXPECT_EQ(f.GroupRoot->Count(), 3);
        });
    }
    EXPECT_EQ(groups(), before);
}

// 清空用户密码 clears the operator's password and says so; an operator
// deleted on another workstation meanwhile is no success: the window says
// the record is gone and lists the operators as they are.
TEST_F(RightsTest, ClearingThePasswordOfAnOperatorGoneMeanwhileIsNoSuccess)
{
    Exec("update d_LoginUser set Password = 'x' where eid in ('00001', '00002')");
    OpenWith([&](TfrmRightSet& f) {
        f.TrvLeft->Selected = Child(f.OperatorRoot, "张伟");
        ExpectMsgDlg("清除密码成功！");
        Click(f.miClearPassword);
        Modal.Verify();
        EXPECT_TRUE(Scalar("select Password from d_LoginUser where eid = '00001'").isEmptyOrNull());

        f.TrvLeft->Selected = Child(f.OperatorRoot, "李娜");
        Exec("delete from d_LoginUser where eid = '00002'");
        ExpectMsgDlg("没有找到该条记录，可能已被其他用户删除！");
        Click(f.miClearPassword);
        Modal.Verify();
        EXPECT_EQ(Child(f.OperatorRoot, "李娜"), nullptr);
    });
}

TEST_F(RightsTest, OperatorsComeFromEmployeesOnce)
{
    karst::admin::Hooks().SelectEmployees = [](bool multi, TCArray& chosen) {
        EXPECT_TRUE(multi);
        TCRecord a, b, c;
        a.ID = "00004";
        a.FullName = "刘洋";
        b.ID = "00001";
        b.FullName = "张伟";
        c.ID = "00005";
        c.FullName = "陈静";
        chosen = {a, b, c};
        return true;
    };
    OpenWith([&](TfrmRightSet& f) {
        Modal.ExpectForm("TfrmMessageBox", [](TForm& m) {
            EXPECT_EQ(std::string(m.Find<TLabel>("Message")->Caption), "用户[张伟]已经存在。");
            Click(m.Find<TSBitbtn>("OK"));
        });
        Click(f.tbAddOperator);
        EXPECT_NE(Child(f.OperatorRoot, "刘洋"), nullptr);
        EXPECT_EQ(Child(f.OperatorRoot, "陈静"), nullptr);   // after the one already there
        // A chief accountant cannot be deleted.
        f.TrvLeft->Selected = Child(f.OperatorRoot, "王芳(会计主管)");
        Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { Click(m.Find<TSBitbtn>("OK")); });
        Click(f.miDeleteOperator);
        f.TrvLeft->Selected = Child(f.OperatorRoot, "刘洋");
        Click(f.miDeleteOperator);
        EXPECT_EQ(Child(f.OperatorRoot, "刘洋"), nullptr);
    });
    karst::admin::Hooks().SelectEmployees = nullptr;
    EXPECT_EQ(Scalar("select count(*) from d_LoginUser where eid = '00003'").toInt(), 1);
}

} // namespace
