// The base tree list end to end on a fresh demo account set: the menu
// opens it, classes are entered and left, 增加下级 adds through the goods
// dialog, deletion asks first and refuses classes and used records, the
// flat list, the depth limits and the built-in entry of the fixed-asset
// lists.
#include "BaseListFixture.h"

#include "uBaseG.h"
#include "uGDAddDec.h"

#include "KarstLabelCtrls.h"
#include "uInterface.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <string>
#include <vector>

using namespace karst::uitest;
using masterdatatest::BaseListTest;

namespace {

// Checks the child count with EXPECT, since ASSERT cannot be used in a function that returns a
// value. A wrong count, or a child of another form class, gives nullptr, so the caller has to
// assert on the result before using it.
TfrmBaseList* OnlyList(TForm& main)
{
    EXPECT_EQ(main.MDIChildCount(), 1);
    return main.MDIChildCount() == 1 ? dynamic_cast<TfrmBaseList*>(main.MDIChildren(0)) : nullptr;
}

// The statements by which goods of class 00003 come to hold `id` as
// another workstation's text may write them (the goods the record dialog
// adds take an id never held before).
std::vector<std::string> GoodsTakingId(const std::string& id)
{
    // The insert takes the next free Rec from the table itself, and the update counts the new
    // goods in its class; without it SonNum of 00003 would be one short, and the tests that
    // compare SonNum afterwards would fail.
    return {"insert into d_Goods (Id, ParId, Rec, FullName, PersonCode) select '" + id +
                "', '00003', max(Rec) + 1, '新到商品', '0305' from d_Goods",
            "update d_Goods set SonNum = SonNum + 1 where Id = '00003'"};
}

} // namespace

TEST_F(BaseListTest, MenuGoodsOpensTheListAndWalksDownAndUp)
{
    OpenFunctionByCaption(0, 0, "商品");
    TfrmBaseList* list = OnlyList(*Main);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->Caption), "商     品");
    EXPECT_EQ(list->Kind, 'G');
    EXPECT_EQ(list->ModuleCaption, "商品");
    EXPECT_EQ(list->CurrentLevel, "00000");
    // The three classes and the blank row below them.
    EXPECT_EQ(DataRows(list->GrdMain), 3);
    // Row 0 holds the titles, so the rows are 1 title + 3 classes + 1 blank = 5, and the first
    // record is in row 1.
    EXPECT_EQ(list->GrdMain->RowCount, 5);
    EXPECT_FALSE(list->btnReturn->Enabled);
    EXPECT_EQ(std::string(list->lblPath->Caption), "");

    SelectRow(list->GrdMain, "ID", "00002");
    list->GridDblClick();
    EXPECT_EQ(list->CurrentLevel, "00002");
    EXPECT_EQ(DataRows(list->GrdMain), 4);
    EXPECT_EQ(list->GrdMain->Row, 1);   // a class opens at its first row
    EXPECT_EQ(std::string(list->lblPath->Caption), "\\电脑配件\\");
    EXPECT_TRUE(list->btnReturn->Enabled);

    // Enter on a class enters it too; Esc climbs, and the class just left
    // is the current row.
    SelectRow(list->GrdMain, "ID", "0000200003");
    list->ReturnClick();
    SelectRow(list->GrdMain, "ID", "00002");
    char32_t enter = 13, esc = 27;
    list->FormKeyPress(list, enter);
    EXPECT_EQ(list->CurrentLevel, "00002");
    list->FormKeyPress(list, esc);
    EXPECT_EQ(list->CurrentLevel, "00000");
    // Nothing has selected a row since Esc, so this shows that climbing itself puts the cursor on
    // the class just left.
    EXPECT_EQ(Cell(list->GrdMain, "ID", list->GrdMain->Row), "00002");
    EXPECT_EQ(std::string(list->lblPath->Caption), "");
    EXPECT_FALSE(list->btnReturn->Enabled);
}

TEST_F(BaseListTest, AddSonAddsThroughTheGoodsDialogAndTheListShowsTheNewGoods)
{
    TfrmBaseList* list = OpenBaseList('G');
    SelectRow(list->GrdMain, "ID", "00003");
    // The dialog runs inside AddSonClick, so what is to be done in it must be registered before
    // the click. The same order holds for the expected messages and questions in the other tests.
    Modal.ExpectForm("TfrmBaseG", [](TForm& f) {
        auto& g = dynamic_cast<TfrmBaseG&>(f);
        EXPECT_EQ(g.ParentID, "00003");
        g.edtPersonCode->Text = "0309";
        g.edtFullName->Text = "订书机";
        g.edtUnit1->Text = "个";
        Click(g.btnOk);
        // The handler leaves through the cancel button after saving. The list must still count
        // this as an add: it moves into class 00003 below, unlike after the plain cancel at the
        // end of the test.
        Click(g.edtCanCle);
    });
    list->AddSonClick();
    Modal.Verify();
    EXPECT_EQ(list->CurrentLevel, "00003");
    EXPECT_TRUE(list->SavedLevel.empty());
    EXPECT_EQ(std::string(list->lblPath->Caption), "\\办公用品\\");
    // The new goods is looked up by name because the test does not choose its id; of the id it
    // checks just the first five characters, which are those of the class.
    const int row = RowOf(list->GrdMain, "FullName", "订书机");
    ASSERT_GT(row, 0);
    EXPECT_EQ(Cell(list->GrdMain, "ID", row).substr(0, 5), "00003");
    // The demo class 00003 has three goods, and the save through the dialog must count the fourth.
    EXPECT_EQ(Scalar("select SonNum from d_Goods where Id='00003'").toInt(), 4);

    // A cancelled dialog leaves the list where it was.
    list->ReturnClick();
    SelectRow(list->GrdMain, "ID", "00001");
    Modal.ExpectForm("TfrmBaseG", [](TForm& f) { Click(dynamic_cast<TfrmBaseG&>(f).edtCanCle); });
    list->AddSonClick();
    EXPECT_EQ(list->CurrentLevel, "00000");
    EXPECT_TRUE(list->SavedLevel.empty());
    EXPECT_EQ(DataRows(list->GrdMain), 3);
}

// Goes through the outcomes of DeleteClick in one list: a class, an unused goods kept with 否, the
// same goods deleted, and a goods with stock moves. Each time both the messages and the tables are
// checked.
TEST_F(BaseListTest, DeleteAsksFirstRemovesAnUnusedLeafAndRefusesClassesAndUsedGoods)
{
    // Written straight into the table, so nothing counts the record in its class; the update after
    // it raises SonNum to 4, from which the deletion must bring it back to 3.
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName) values"
         " ('0000300009', '00003', 99, 3, 0, '0303', '胶水')");
    Exec("update d_Goods set SonNum = 4 where Id = '00003'");
    TfrmBaseList* list = OpenBaseList('G');

    // A class is refused before anything is asked.
    SelectRow(list->GrdMain, "ID", "00003");
    ExpectMsg("不能对一类资料进行删除！");
    list->DeleteClick();
    Modal.Verify();

    SelectRow(list->GrdMain, "ID", "00003");
    list->GridDblClick();
    // 否 keeps the record.
    SelectRow(list->GrdMain, "ID", "0000300009");
    ExpectMsgDlg("是否要删除此记录？", "No");
    list->DeleteClick();
    EXPECT_EQ(Scalar("select count(*) from d_Goods where Id='0000300009'").toInt(), 1);

    SelectRow(list->GrdMain, "ID", "0000300009");
    ExpectMsgDlg("是否要删除此记录？", "Yes");
    ExpectMsg("删除操作成功！");
    list->DeleteClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Goods where Id='0000300009'").toInt(), 0);
    EXPECT_EQ(Scalar("select SonNum from d_Goods where Id='00003'").toInt(), 3);
    EXPECT_EQ(RowOf(list->GrdMain, "ID", "0000300009"), -1);

    // A goods on bills stays, whole.
    const long long moves = Scalar("select count(*) from d_StockMove where Gid='0000300001'").toInt64();
    ASSERT_GT(moves, 0);
    SelectRow(list->GrdMain, "ID", "0000300001");
    // Unlike a class, a used goods is refused after the question has been answered, and the
    // message begins with its name.
    ExpectMsgDlg("是否要删除此记录？", "Yes");
    ExpectMsg("激光打印机不能被删除！");
    list->DeleteClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Goods where Id='0000300001'").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from d_StockMove where Gid='0000300001'").toInt64(), moves);
    EXPECT_EQ(Scalar("select SonNum from d_Goods where Id='00003'").toInt(), 3);
}

// The row the operator chose was changed at another workstation after the
// list was read: the deletion takes nothing but the record shown, and says
// why it took nothing.
TEST_F(BaseListTest, DeleteTakesOnlyTheRecordTheRowShows)
{
    // Adds through the stored procedure instead of a plain insert, so that the id and the SonNum
    // of the parent are kept by the procedure. The result 0 means success.
    auto addGoods = [](const char* parent, const char* name, const char* code) {
        return DmExecuteProc("d_BAS_insertG;1", {"@kind", "@Parid", "@FullName", "@PersonCode"},
                             {Variant("A"), Variant(parent), Variant(name), Variant(code)});
    };
    auto deleteGoods = [](const std::string& id) {
        return DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"}, {Variant("G"), Variant(id), Variant("")});
    };
    const std::string id = "0000300004";
    // One round of the test: `elsewhere` runs after the list has been read and before the
    // deletion, `message` is the refusal expected, and `fullNameAfter` is the name the id must
    // still have in the table.
    struct Case {
        const char* what;
        std::function<void()> elsewhere;
        const char* message;
        const char* fullNameAfter;   // of the id; empty: no such record
    };
    // Captures by reference, so it has to stay in scope as long as the cases that call it.
    auto takeId = [&] {
        for (const std::string& sql : GoodsTakingId(id))
            Exec(sql);
    };
    // An ASSERT that fails inside one of these lambdas leaves just the lambda; the round goes on
    // and the failure stays on record.
    const Case cases[] = {
        // Deleted, and another goods took its id.
        {"replaced", [&] { ASSERT_EQ(deleteGoods(id), 0); takeId(); }, "该记录已被其他操作员修改或删除", "新到商品"},
        // Another goods added under it made it a class.
        {"made a class", [&] { ASSERT_EQ(addGoods(id.c_str(), "胶水A", "030401"), 0); }, "不能对一类资料进行删除！",
         "胶水"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from the same state. The pattern also takes the goods added under the
        // id, such as 胶水A, the emptied d_RetiredId lets the procedure give the same id again, and
        // SonNum goes back to 3.
        Exec("delete from d_Goods where Id like '" + id + "%'");
        Exec("delete from d_RetiredId");
        Exec("update d_Goods set SonNum = 3 where Id = '00003'");
        ASSERT_EQ(addGoods("00003", "胶水", "0304"), 0);
        // The rest of the round rests on 胶水 having got exactly this id, so stop here if the
        // procedure chose another one.
        ASSERT_EQ(Scalar("select FullName from d_Goods where Id = '" + id + "'").toString(), "胶水");
        TfrmBaseList* list = OpenBaseList('G');
        SelectRow(list->GrdMain, "ID", "00003");
        list->GridDblClick();
        SelectRow(list->GrdMain, "ID", id);
        // Must come after the row is selected: the grid now shows 胶水 as a leaf while the table
        // already says something else.
        c.elsewhere();
        // The question still appears in the second case, because the list knows the record as a
        // leaf; the refusal comes after the answer.
        ExpectMsgDlg("是否要删除此记录？", "Yes");
        ExpectMsg(c.message);
        list->DeleteClick();
        Modal.Verify();
        EXPECT_EQ(Scalar("select FullName from d_Goods where Id = '" + id + "'").toString(), c.fullNameAfter);
        // Both cases end at 4. Replaced: 3, 4 with 胶水, 3 after its deletion, 4 with the goods that
        // took the id. Made a class: 3, then 4, and 胶水A counts under 胶水, not under 00003. A
        // deletion carried out in spite of the refusal would show as 3.
        EXPECT_EQ(Scalar("select SonNum from d_Goods where Id = '00003'").toInt(), 4);
    }
}

// The counterpart of the deletion test for 增加下级: the id of the selected row still exists but
// belongs to another goods, so finding the id is not enough for the list to go on.
TEST_F(BaseListTest, AddSonGoesOnlyUnderTheRecordTheRowShows)
{
    const std::string id = "0000300004";
    auto addGoods = [](const char* name, const char* code) {
        return DmExecuteProc("d_BAS_insertG;1", {"@kind", "@Parid", "@FullName", "@PersonCode"},
                             {Variant("A"), Variant("00003"), Variant(name), Variant(code)});
    };
    ASSERT_EQ(addGoods("胶水", "0304"), 0);
    TfrmBaseList* list = OpenBaseList('G');
    SelectRow(list->GrdMain, "ID", "00003");
    list->GridDblClick();
    SelectRow(list->GrdMain, "ID", id);
    // Elsewhere 胶水 is deleted and another goods takes its id (the goods
    // added next have an id of their own, but a text may write one there).
    ASSERT_EQ(DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"}, {Variant("G"), Variant(id), Variant("")}), 0);
    for (const std::string& sql : GoodsTakingId(id))
        Exec(sql);
    ExpectMsg("该记录已被其他操作员修改或删除");   // and no goods dialog
    list->AddSonClick();
    Modal.Verify();
    // The goods that took the id has stayed a leaf: nothing was added under it.
    EXPECT_EQ(Scalar("select SonNum from d_Goods where Id = '" + id + "'").toInt(), 0);
    EXPECT_EQ(list->CurrentLevel, "00003");
    EXPECT_TRUE(list->SavedLevel.empty());
    // The list was read before this name existed, so finding it shows that the refusal also
    // reloaded the level.
    EXPECT_GT(RowOf(list->GrdMain, "FullName", "新到商品"), 0);
}

TEST_F(BaseListTest, DeletedRecordsShowOnlyWithTheBoxAndWithoutAskingTheServerAgain)
{
    // Class 00001 has three goods; marking one as deleted leaves the two expected below.
    Exec("update d_Goods set deleted = 1 where Id = '0000100002'");
    TfrmBaseList* list = OpenBaseList('G');
    SelectRow(list->GrdMain, "ID", "00001");
    list->GridDblClick();
    EXPECT_EQ(DataRows(list->GrdMain), 2);
    EXPECT_EQ(RowOf(list->GrdMain, "ID", "0000100002"), -1);
    Exec("delete from d_Goods where Id = '0000100003'");   // unseen until the next load
    list->cbDelete->Checked = true;
    list->ApplyDeletedFilter();
    // Three rows include 0000100003, which is already gone from the table. A new query would give
    // two, so this shows that the filter works on the rows loaded before.
    EXPECT_EQ(DataRows(list->GrdMain), 3);
    const int row = RowOf(list->GrdMain, "ID", "0000100002");
    ASSERT_GT(row, 0);
    EXPECT_EQ(Cell(list->GrdMain, "DeletedCN", row), "是");
}

// An id has five characters per level, so 25 characters are level five and 50 are level ten. The
// cases select a record at the limit and try to add one below it.
TEST_F(BaseListTest, DepthLimitsAndTheTopOfTheAccountTree)
{
    struct Case {
        char kind;
        std::string table, id;
        const char* refusal;   // nullptr: the dialog opens
    };
    const std::string goods5 = "0000100001000010000100001";
    const std::string account5 = "0000100001000010000100001";
    const std::string account10 = account5 + "0000100001000010000100001";
    // The goods becomes a class, and the chain under it is filled in by ids of 15, 20 and 25
    // characters, the last being the leaf L5.
    Exec("update d_Goods set SonNum = 1 where Id = '0000100001'");
    Exec("insert into d_Goods (Id, ParId, Rec, SonNum, FullName) values ('000010000100001', '0000100001', 100, 1, 'L3'),"
         " ('00001000010000100001', '000010000100001', 101, 1, 'L4'), ('" + goods5 +
         "', '00001000010000100001', 102, 0, 'L5')");
    // The parent of an account is its id without the last five characters: 20 of 25 for A5, 45 of
    // 50 for A10.
    Exec("insert into d_Bursary (Id, ParId, SonNum, FullName) values ('" + account5 + "', '00001000010000100001', 0, 'A5'),"
         " ('" + account10 + "', '" + account10.substr(0, 45) + "', 0, 'A10')");
    const std::vector<Case> cases{
        {'G', "d_Goods", goods5, "除会计科目外分类不能超过五级！"},
        {'B', "d_Bursary", account5, nullptr},
        {'B', "d_Bursary", account10, "会计科目分类不能超过十级！"},
    };
    Record("OpenBaseB", false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        TfrmBaseList* list = OpenBaseList(c.kind);
        // Goes to the parent level directly instead of through double-clicks. Setting CurrentLevel
        // does not fill the grid by itself here; LoadLevel must follow before a row can be
        // selected.
        list->CurrentLevel = c.id.substr(0, c.id.size() - 5);
        list->LoadLevel();
        SelectRow(list->GrdMain, "ID", c.id);
        // Emptied so that the checks below count just the calls made by this AddSonClick.
        Calls.clear();
        if (c.refusal) {
            ExpectMsg(c.refusal);
            list->AddSonClick();
            EXPECT_TRUE(Calls.empty());
        } else {
            list->AddSonClick();
            ASSERT_EQ(Calls.size(), 1u);
            // For 增加下级 the selected record itself is passed as the parent, so Text2 is the whole
            // id and not the level shown.
            EXPECT_EQ(Calls[0].Text2, c.id);
            EXPECT_EQ(Calls[0].Args.Kind, 'A');
        }
        Modal.Verify();
        EXPECT_EQ(list->CurrentLevel, c.id.substr(0, c.id.size() - 5));
        delete list;
    }
    // No account is added at the top of the chart.
    TfrmBaseList* accounts = OpenBaseList('B');
    // The chart is at its top level here, as just opened, so AddClick would add beside the top
    // accounts; it must be refused before the dialog is called.
    Calls.clear();
    ExpectMsg("不能增加系统会计科目!");
    accounts->AddClick();
    EXPECT_TRUE(Calls.empty());
}

TEST_F(BaseListTest, FlatListOfAClassOrOfTheWholeKindAndBack)
{
    TfrmBaseList* list = OpenBaseList('G');
    // Taken from the table, so that the test does not depend on the number of goods in the demo
    // set. A leaf is a record with SonNum 0.
    const int allLeaves = Scalar("select count(*) from d_Goods where SonNum = 0 and ParId <> ''").toInt();
    // 部分列表 on a class lists its goods.
    SelectRow(list->GrdMain, "ID", "00002");
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
        // The first choice is 部分列表, the second, used further down, lists the whole kind.
        Click(box.Radios[0]);
        Click(box.btnOk);
    });
    list->ListClick();
    EXPECT_EQ(DataRows(list->GrdMain), 4);
    EXPECT_EQ(std::string(list->tbtList->Caption), "分组");
    EXPECT_FALSE(list->tbnAdd->Enabled);
    EXPECT_FALSE(list->tbtAddSon->Enabled);
    EXPECT_FALSE(list->btnReturn->Enabled);
    // With the button reading 分组 the same click leads back to the classes, and no choice is asked
    // for.
    list->ListClick();
    EXPECT_EQ(std::string(list->tbtList->Caption), "列表");
    EXPECT_EQ(DataRows(list->GrdMain), 3);
    EXPECT_TRUE(list->tbnAdd->Enabled);

    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
        Click(box.Radios[1]);
        Click(box.btnOk);
    });
    list->ListClick();
    EXPECT_EQ(DataRows(list->GrdMain), allLeaves);
    list->ListClick();

    // 部分列表 needs a class.
    SelectRow(list->GrdMain, "ID", "00002");
    list->GridDblClick();
    SelectRow(list->GrdMain, "ID", "0000200001");
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
        Click(box.Radios[0]);
        Click(box.btnOk);
    });
    ExpectMsg("只能对一类进行部分列表！");
    list->ListClick();
    // The refusal comes after the choice has been made, and the list must not be left half
    // switched: the button still offers 列表.
    EXPECT_EQ(std::string(list->tbtList->Caption), "列表");
}

// A deletion or a record's save while the 列表 is shown reloads the list,
// not the tree: the operator stays in the list he works through.
TEST_F(BaseListTest, TheFlatListStaysAfterADeletionAndAReload)
{
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName) values"
         " ('0000300009', '00003', 99, 3, 0, '0303', '胶水')");
    Exec("update d_Goods set SonNum = 4 where Id = '00003'");
    TfrmBaseList* list = OpenBaseList('G');
    // Counted after the insert, so 胶水 is included and its deletion must leave exactly one row
    // less.
    const int allLeaves = Scalar("select count(*) from d_Goods where SonNum = 0 and ParId <> ''").toInt();
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
        Click(box.Radios[1]);
        Click(box.btnOk);
    });
    list->ListClick();
    ASSERT_EQ(DataRows(list->GrdMain), allLeaves);
    SelectRow(list->GrdMain, "ID", "0000300009");
    ExpectMsgDlg("是否要删除此记录？", "Yes");
    ExpectMsg("删除操作成功！");
    list->DeleteClick();
    Modal.Verify();
    EXPECT_EQ(DataRows(list->GrdMain), allLeaves - 1);
    EXPECT_EQ(RowOf(list->GrdMain, "ID", "0000300009"), -1);
    // A goods of another class is still there, so the reload kept the list of the whole kind and
    // did not fall back to the class of the deleted goods.
    EXPECT_GT(RowOf(list->GrdMain, "ID", "0000100001"), 0);
    EXPECT_EQ(std::string(list->tbtList->Caption), "分组");
    EXPECT_FALSE(list->tbnAdd->Enabled);
    EXPECT_FALSE(list->tbtAddSon->Enabled);
    EXPECT_FALSE(list->btnReturn->Enabled);
    // A record dialog's save refreshes the open lists the same way.
    list->ReloadCurrentLevel();
    EXPECT_EQ(DataRows(list->GrdMain), allLeaves - 1);
    // 分组 returns to the tree.
    list->ListClick();
    EXPECT_EQ(std::string(list->tbtList->Caption), "列表");
    EXPECT_EQ(DataRows(list->GrdMain), 3);
    // Back in the tree, a reload must give the three classes again; a flat state left behind would
    // bring back the leaves.
    list->ReloadCurrentLevel();
    EXPECT_EQ(DataRows(list->GrdMain), 3);
}

TEST_F(BaseListTest, FixedAssetListsAddEditAndViewThroughTheirEntry)
{
    // Counts the whole table, which also holds the entries of kind '2', so it serves for
    // comparison with `before` and not as the number of rows in the grid.
    const auto count = [this] { return Scalar("select count(*) from d_GD_FixKind").toInt(); };
    TfrmBaseList* kinds = OpenBaseList('1');
    EXPECT_FALSE(kinds->tbtAddSon->Visible);
    EXPECT_FALSE(kinds->tbtList->Visible);
    EXPECT_FALSE(kinds->cbDelete->Visible);
    const int before = count();

    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmInputBox&>(f);
        TypeText(box.edtInput, "办公家具");
        Click(box.btnOk);
    });
    ExpectMsg("保存成功！");
    kinds->AddClick();
    EXPECT_EQ(count(), before + 1);
    ASSERT_GT(RowOf(kinds->GrdMain, "FullName", "办公家具"), 0);

    // A name already there.
    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmInputBox&>(f);
        TypeText(box.edtInput, "机器设备");
        Click(box.btnOk);
    });
    ExpectMsg("全名重复，保存失败！");
    kinds->AddClick();
    EXPECT_EQ(count(), before + 1);

    // The view shows the entry, read only, and saves nothing; also the
    // leaf double-click of the second build goes there.
    BaseListSecondBuild = true;
    SelectRow(kinds->GrdMain, "FullName", "办公家具");
    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmInputBox&>(f);
        EXPECT_EQ(std::string(box.edtInput->Text), "办公家具");
        EXPECT_TRUE(box.edtInput->ReadOnly);
        // OK is pressed even in the view, but no 保存成功！ is expected: closing it this way must not
        // save.
        Click(box.btnOk);
    });
    kinds->GridDblClick();
    BaseListSecondBuild = false;
    Modal.Verify();
    EXPECT_EQ(count(), before + 1);

    // The first build edits on a double-click.
    SelectRow(kinds->GrdMain, "FullName", "办公家具");
    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmInputBox&>(f);
        box.edtInput->Text = "办公家具类";
        Click(box.btnOk);
    });
    ExpectMsg("保存成功！");
    kinds->GridDblClick();
    // The edit renames the row in place, so the count stays at before + 1.
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(Scalar("select count(*) from d_GD_FixKind where FullName='办公家具类' and Mode='1'").toInt(), 1);
}

TEST_F(BaseListTest, WayEditReadsTheSelectedRowAlsoAfterASort)
{
    TfrmBaseList* ways = OpenBaseList('2');
    ASSERT_GE(DataRows(ways->GrdMain), 3);
    // Reverse the rows by name, then take the one shown first.
    ways->GrdMain->Sort(ways->GrdMain->Columns->ColumnIndex("FullName"), 1, 1);
    ways->GrdMain->Row = 1;
    const std::string id = Cell(ways->GrdMain, "ID", 1);
    // Makes sure the sort really moved the rows. If the first row were still the one with the
    // lowest ID, an edit that took its record by the unsorted position would pass unnoticed.
    EXPECT_NE(id, Scalar("select min(ID) from d_GD_FixKind where Mode = '2'").toString());
    // The expected values come from the table by the id shown in the grid, independently of how
    // the list finds its record.
    const auto row = Query("select FullName, BId, Kind from d_GD_FixKind where ID = " + id);
    ASSERT_EQ(row.rowCount(), 1u);
    Modal.ExpectForm("TfrmGDAddDec", [&row](TForm& f) {
        auto& d = dynamic_cast<TfrmGDAddDec&>(f);
        EXPECT_EQ(std::string(d.edtFullName->Text), row.value(0, "FullName").toString());
        EXPECT_EQ(std::string(d.edtBtype->Typeid), row.value(0, "BId").toString());
        EXPECT_EQ(d.SRadioGroup1->ItemIndex, row.value(0, "Kind").toInt());
        d.edtFullName->Text = row.value(0, "FullName").toString() + "(改)";
        Click(d.BtnOk);
    });
    ExpectMsg("保存成功！");
    ways->EditClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select FullName from d_GD_FixKind where ID = " + id).toString(),
              row.value(0, "FullName").toString() + "(改)");
    // Just the name was changed in the dialog, so the save must write BId back as it was.
    EXPECT_EQ(Scalar("select BId from d_GD_FixKind where ID = " + id).toString(), row.value(0, "BId").toString());
}

// Checks what the list hands to the record dialogs, using recorded calls in place of the dialogs.
// The levels differ between the cases, so that the top level and a class are both covered.
TEST_F(BaseListTest, RecordDialogsOpenWithTheRowAndTheLevel)
{
    struct Case {
        char kind;
        const char* opener;
        const char* level;
        const char* id;
    };
    const std::vector<Case> cases{
        {'A', "OpenBaseA", "00000", "00002"},
        {'C', "OpenBaseK", "00002", "0000200003"},
        {'U', "OpenBaseU", "00001", "0000100002"},
        {'E', "OpenBaseE", "00000", "00004"},
        {'T', "OpenBaseT", "00000", "00001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        Record(c.opener);
        TfrmBaseList* list = OpenBaseList(c.kind);
        list->CurrentLevel = c.level;
        list->LoadLevel();
        SelectRow(list->GrdMain, "ID", c.id);
        Calls.clear();
        // The order of the clicks fixes the order in Calls: edit 'E', view 'R', add 'A'.
        list->EditClick();
        list->LookClick();
        list->AddClick();
        ASSERT_EQ(Calls.size(), 3u);
        EXPECT_EQ(Calls[0].Args.Kind, 'E');
        EXPECT_EQ(Calls[1].Args.Kind, 'R');
        EXPECT_EQ(Calls[2].Args.Kind, 'A');
        for (const auto& call : Calls) {
            // AddClick also passes the selected row and, as Text2, the level shown, because it
            // adds beside the row. For the clients that is 0000200003 and 00002.
            EXPECT_EQ(call.Text1, c.id);
            EXPECT_EQ(call.Text2, c.level);
        }
        delete list;
    }
}

TEST_F(BaseListTest, SuppliersAndClientsListApartAndRefreshAfterARecordSave)
{
    // Both lists stay open together, so each must keep to its own top class: 00001 for the
    // suppliers, 00002 for the clients.
    TfrmBaseList* suppliers = OpenBaseList('U');
    TfrmBaseList* clients = OpenBaseList('C');
    EXPECT_GT(RowOf(suppliers->GrdMain, "ID", "00001"), 0);
    EXPECT_EQ(RowOf(suppliers->GrdMain, "ID", "00002"), -1);
    EXPECT_GT(RowOf(clients->GrdMain, "ID", "00002"), 0);
    EXPECT_EQ(RowOf(clients->GrdMain, "ID", "00001"), -1);
    Exec("update d_Utype set FullName = '客户类' where Id = '00002'");
    // The name was changed directly in the table, so the open list can show it just by being read
    // again.
    RefreshBaseLists('C');
    EXPECT_GT(RowOf(clients->GrdMain, "FullName", "客户类"), 0);
}

TEST_F(BaseListTest, ToolButtonsFollowTheOperatorsRightsAndTheDoubleClickShowsWithoutEditRight)
{
    const int module = Scalar("select ModuleNo from d_MenuList where OnClick = '商品'").toInt();
    // The number goes into the rights statements below; without a menu entry they would be written
    // for module 0 and the checks would mean nothing.
    ASSERT_GT(module, 0);
    // Rights 1 增加同级 and 4 增加下级, not 2 修改 and 3 删除.
    Exec("delete from d_Right where GroupId = 3 and ModuleNO = " + std::to_string(module));
    // Right n is the character at position n counted from 0: in '11001' positions 1 and 4 are set,
    // 2 and 3 are not.
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, " + std::to_string(module) + ", '11001')");
    LoginAs("00001");
    Record("OpenBaseG");
    // The list is opened here without the menu, so the caption by which its module is known has to
    // be set first.
    CurrentModuleCaption = "商品";
    TfrmBaseList* list = OpenBaseList('G');
    EXPECT_TRUE(list->tbnAdd->Visible);
    EXPECT_FALSE(list->tbtEdit->Visible);
    EXPECT_FALSE(list->tbtDel->Visible);
    EXPECT_TRUE(list->tbtAddSon->Visible);
    EXPECT_TRUE(list->tbtLook->Visible);
    SelectRow(list->GrdMain, "ID", "00001");
    // The first double-click enters the class and opens no dialog, which is why a single call is
    // expected after the second one.
    list->GridDblClick();
    SelectRow(list->GrdMain, "ID", "0000100002");
    list->GridDblClick();
    ASSERT_EQ(Calls.size(), 1u);
    // Without the right 修改 the double-click on a leaf opens the view 'R' where it would otherwise
    // edit.
    EXPECT_EQ(Calls[0].Args.Kind, 'R');
    EXPECT_EQ(Calls[0].Text1, "0000100002");
}
