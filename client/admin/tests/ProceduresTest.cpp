// The administration procedures on the demo account set, called as the
// client calls them.
#include "testing/ClientUiFixture.h"

#include "uClientDM.h"

#include "platform/data/ClientDataSet.h"

using namespace karst::testing;
using AdminTest = ClientUiTest;

namespace {

class ProceduresTest : public AdminTest {
protected:
    int Call(const std::string& proc, const TProcNames& names, const TProcValues& values)
    {
        return DmExecuteProc(proc, names, values);
    }
    std::string Detail(int group, int module)
    {
        const Variant v = Scalar("select Detail from d_Right where GroupId = " + std::to_string(group) +
                                 " and ModuleNO = " + std::to_string(module));
        return v.isEmptyOrNull() ? std::string("<none>") : v.toString();
    }
};

// The cases run in order on the same set, each starting from what the one before left. A repeated
// grant or revoke must answer 0 again and change nothing. The last case uses a valid group and
// function, so that the unknown kind alone is the reason for the refusal.
TEST_F(ProceduresTest, GrantAndRevokeAreIdempotentAndRefuseUnknownTargets)
{
    const TProcNames names{"@GroupId", "@ModuleNo", "@cKind"};
    struct Case {
        int group, module;
        const char* kind;
        int result;
        const char* detail;   // d_Right afterwards; "<none>" for no row
    } cases[] = {
        {3, 10013, "A", 0, "111111111111111111111111111111111111111111111111111"},
        {3, 10013, "A", 0, "111111111111111111111111111111111111111111111111111"},
        {3, 10013, "D", 0, "<none>"},
        {3, 10013, "D", 0, "<none>"},
        {3, 99999999, "A", -1, "<none>"},   // no such function
        {999, 10013, "A", -1, "<none>"},    // no such group
        {3, 10013, "X", -1, "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call("d_AddRight;1", names, {Variant(c.group), Variant(c.module), Variant(c.kind)}), c.result)
            << c.group << " " << c.module << " " << c.kind;
        EXPECT_EQ(Detail(c.group, c.module), c.detail) << c.group << " " << c.module << " " << c.kind;
    }
}

TEST_F(ProceduresTest, RightsOfAnOperatorAreUnitedOverHisGroups)
{
    // 张伟 is in 业务组 (3); give 会计组 (2) a function with one detail off
    // and another that 业务组 holds with another detail off.
    DmExecuteSQL("insert into d_UserGroup (Eid, GroupId) values ('00001', 2)");
    // Each string has one detail off, at a different position: 10 in group 3 and 3 in group 2.
    // Since the other group grants the missing one, the union must be 51 ones.
    std::string a(51, '1'), b(51, '1');
    a[10] = '0';
    b[3] = '0';
    DmExecuteSQL("update d_Right set Detail = '" + a + "' where GroupId = 3 and ModuleNO = 40004");
    DmExecuteSQL("insert into d_Right (GroupId, ModuleNO, Detail) values (2, 40004, '" + b + "')");
    TClientDataSet ds;
    EXPECT_EQ(DmOpenProc("d_DispRight;1", {"@IsGroup", "@szId"}, {Variant(false), Variant("00001")}, &ds), 0);
    int rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.FieldByName("ModuleNo")->AsInteger() == 40004) {
            // Counting the rows shows that the two groups are merged into one row for the
            // function, not listed once each.
            ++rows;
            EXPECT_EQ(ds.FieldByName("Detail")->AsString(), std::string(51, '1'));
        }
    EXPECT_EQ(rows, 1);
    // Full-right holders answer 1: the system group, a chief accountant.
    EXPECT_EQ(DmOpenProc("d_DispRight;1", {"@IsGroup", "@szId"}, {Variant(true), Variant("1")}, &ds), 1);
    EXPECT_EQ(DmOpenProc("d_DispRight;1", {"@IsGroup", "@szId"}, {Variant(false), Variant("00003")}, &ds), 1);
    // An ordinary group answers 0 and gets its rights as rows, unlike the full-right holders
    // above.
    EXPECT_EQ(DmOpenProc("d_DispRight;1", {"@IsGroup", "@szId"}, {Variant(true), Variant("3")}, &ds), 0);
    EXPECT_GT(ds.RecordCount(), 0);
}

TEST_F(ProceduresTest, FunctionsOfAModuleLeaveOutSeparatorsAndSubMenus)
{
    TClientDataSet ds;
    DmOpenProc("d_GetMenuListClass;1", {"@ParentNo", "@kind"}, {Variant(400), Variant("M")}, &ds);
    // Stops the test on a short or empty result, with which the loop below would pass without
    // checking much.
    ASSERT_GT(ds.RecordCount(), 5);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        EXPECT_NE(ds.FieldByName("Caption")->AsString(), "-");
        EXPECT_FALSE(ds.FieldByName("Caption")->AsString().empty());
    }
    // The loop has left the data set at its end, so it must go back before the first function is
    // read.
    ds.First();
    EXPECT_EQ(ds.FieldByName("ModuleNo")->AsInteger(), 40001);
}

// Mode A makes an employee an operator, D removes one and S sets IsManager. The calls build on
// each other: 00004 must have been added before its code, its empty password and the S call can be
// checked.
TEST_F(ProceduresTest, OperatorsAreKeptByMode)
{
    const TProcNames names{"@cMode", "@szID"};
    EXPECT_EQ(Call("d_AddLoginUser;1", names, {Variant("A"), Variant("00004")}), 0);
    EXPECT_EQ(Call("d_AddLoginUser;1", names, {Variant("A"), Variant("00004")}), -1);   // already one
    EXPECT_EQ(Call("d_AddLoginUser;1", names, {Variant("A"), Variant("99999")}), -1);   // no such employee
    EXPECT_EQ(Scalar("select eUserCode from d_LoginUser where eid = '00004'").toString(), "004");
    EXPECT_TRUE(Scalar("select Password from d_LoginUser where eid = '00004'").isEmptyOrNull());
    EXPECT_EQ(Call("d_AddLoginUser;1", names, {Variant("D"), Variant("00003")}), -1);   // chief accountant
    EXPECT_EQ(Call("d_AddLoginUser;1", names, {Variant("D"), Variant("00000")}), -1);   // administrator
    EXPECT_EQ(Call("d_AddLoginUser;1", names, {Variant("S"), Variant("00004")}), 0);
    EXPECT_TRUE(Scalar("select IsManager from d_LoginUser where eid = '00004'").toBool());
    // 00001 is neither the administrator nor a chief accountant, so the removal is accepted, and
    // it must take his group memberships with it.
    EXPECT_EQ(Call("d_AddLoginUser;1", names, {Variant("D"), Variant("00001")}), 0);
    EXPECT_EQ(Scalar("select count(*) from d_UserGroup where Eid = '00001'").toInt(), 0);
}

} // namespace
