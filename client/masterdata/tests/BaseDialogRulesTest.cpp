// The frame's rules seen by the operator: input refused before anything is
// sent, the keys and modes, what stays in the form after an add, the lists
// refreshed after a save (the Esc save included), numbers read tolerantly,
// the collection term kept, records never moved by an edit, the pickers and
// the attachment and contact windows called with the record, and the
// fixed-asset way dialog.
#include "BaseDialogsFixture.h"

#include "MasterDataOpeners.h"
#include "uBaseA.h"
#include "uBaseB.h"
#include "uBaseD.h"
#include "uBaseE.h"
#include "uBaseG.h"
#include "uBaseK.h"
#include "uBaseP.h"
#include "uBaseS.h"
#include "uBaseT.h"
#include "uBaseU.h"
#include "uGDAddDec.h"

#include "KarstToolBar.h"
#include "uClientDM.h"

#include "Gbk.h"
#include "platform/core/DateTime.h"

using namespace karst::uitest;
using namespace masterdatatest;

namespace {

using Opener = void (*)(const std::string&, const std::string&, char);

// One row for the tests that walk through all dialogs: the form class the modal script waits for,
// the function that opens it, the table its records are stored in, and the parent id a new record
// is added under.
struct DialogCase {
    const char* dialog;
    Opener open;
    const char* table;
    const char* parent;
};

// OpenBaseU and OpenBaseK share d_Utype and are told apart by the branch, 00001 against 00002. Ids
// grow by five digits a level, so 0000100016 is entry 00016 under 00001.
const DialogCase AllDialogs[] = {
    {"TfrmBaseG", OpenBaseG, "d_Goods", "00002"},       {"TfrmBaseE", OpenBaseE, "d_Employee", "00000"},
    {"TfrmBaseU", OpenBaseU, "d_Utype", "00001"},       {"TfrmBaseK", OpenBaseK, "d_Utype", "00002"},
    {"TfrmuBaseB", OpenBaseB, "d_Bursary", "0000100016"}, {"TfrmuBaseA", OpenBaseA, "d_Area", "00000"},
    {"TfrmBaseD", OpenBaseD, "d_Department", "00000"},  {"TfrmBaseS", OpenBaseS, "d_Stock", "00000"},
    {"TfrmBaseP", OpenBaseP, "d_Brand", "00000"},       {"TfrmBaseT", OpenBaseT, "d_Summary", "00000"},
};

// Looks a box up by its component name in the form the modal script receives. Every use is inside
// such a script, while the dialog is up.
TSLabelBtnEdit* Edit(TForm& f, const char* name) { return f.Find<TSLabelBtnEdit>(name); }

} // namespace

// ---- input the client refuses -------------------------------------------------------

TEST_F(BaseDialogTest, BlankOrOverlongInputIsRefusedBeforeTheServerIsAsked)
{
    // The script is set before d.open, because the dialog runs modally and the call comes back
    // only once the script has closed it. The later tests follow the same order: script, open,
    // verify, then the checks on the tables.
    for (const DialogCase& d : AllDialogs) {
        SCOPED_TRACE(d.dialog);
        // Both the table's fingerprint and the number of save calls are kept. The fingerprint
        // alone could not tell a name stopped in the dialog from one sent and refused by the
        // server, since the table stays the same in both cases.
        const std::string before = Fingerprint(d.table);
        const int calls = SaveCalls();
        Modal.ExpectForm(d.dialog, [&](TForm& f) {
            // Three blanks are refused like an empty name, so the check looks at the trimmed text.
            Put(f, "edtFullName", "   ");
            ExpectMsg("全名不能为空!");
            ClickButton(f, "btnOk");
            // 34 Chinese characters are 68 bytes, over the 66 of the full
            // name (the employee and unit dialogs set no limit)
            std::string longName;
            // 34 is the first count over the limit, as 33 characters make exactly 66 bytes.
            for (int i = 0; i < 34; ++i) longName += "长";
            Edit(f, "edtFullName")->Text = longName;
            const std::string cls = f.ClassName();
            // In these three dialogs the long name is typed but the button is not pressed: nothing
            // would refuse the name there, and a save would raise the call count compared below.
            if (cls != "TfrmBaseE" && cls != "TfrmBaseU" && cls != "TfrmBaseK") {
                ExpectMsg("不能超过66个字节");
                ClickButton(f, "btnOk");
            }
            // A refusal leaves the form open, so the script has to close it or the modal call
            // would not return.
            ClickButton(f, "edtCanCle");
        });
        // An empty id with mode 'A' opens a blank record under the given parent.
        d.open("", d.parent, 'A');
        Modal.Verify();
        EXPECT_EQ(SaveCalls(), calls);
        EXPECT_EQ(Fingerprint(d.table), before);
    }
}

TEST_F(BaseDialogTest, GoodsUnitRelationIsCheckedOnlyWithTwoUnits)
{
    struct Case {
        const char* unit1;
        const char* unit2;
        const char* rate;
        bool refused;
        const char* savedRate;
    };
    // A refused row has both units and a rate that reads as 0, which holds for "0", for an empty
    // box and for "abc" alike. As soon as one unit is missing the rate is not checked, and an
    // empty one is stored as 0.
    const Case cases[] = {
        {"个", "箱", "0", true, ""},   {"个", "箱", "", true, ""},    {"个", "箱", "abc", true, ""},
        {"个", "箱", "12", false, "12"}, {"个", "", "0", false, "0"}, {"", "箱", "", false, "0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit1) + "/" + c.unit2 + "/" + c.rate);
        const std::string before = Fingerprint("d_Goods");
        const int calls = SaveCalls();
        // Fourteen characters and a running number. The number makes each full name unique for the
        // lookups below, and it stands behind the tenth character, so the expected short name is
        // the same in every row.
        const std::string name = "一二三四五六七八九十甲乙丙丁" + std::to_string(++n);
        Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
            // If the two leading blanks were not trimmed first, they would take up two of the ten
            // characters of the short name.
            Put(f, "edtFullName", "  " + name + "  ");
            Put(f, "edtUnit1", c.unit1);
            Put(f, "edtUnit2", c.unit2);
            Put(f, "edtUnitRate1", c.rate);
            if (c.refused) ExpectMsg("单位关系不能为0，请输入单位关系!");
            ClickButton(f, "btnOk");
            if (c.refused) {   // the short name was filled in before the check refused
                EXPECT_EQ(Shown(f, "edtName"), "一二三四五六七八九十");
            }
            // Needed in both outcomes: after a refusal the form is still open, and after a
            // successful add it stays open for the next record.
            ClickButton(f, "edtCanCle");
        });
        OpenBaseG("", "00000", 'A');
        Modal.Verify();
        if (c.refused) {
            EXPECT_EQ(SaveCalls(), calls);
            EXPECT_EQ(Fingerprint("d_Goods"), before);
        } else {
            // stored without the blanks; the short name is cut from the trimmed name
            EXPECT_EQ(Text("select UnitRate1 from d_Goods where FullName = '" + name + "'"), c.savedRate);
            EXPECT_EQ(Text("select Name from d_Goods where FullName = '" + name + "'"), "一二三四五六七八九十");
        }
    }
}

TEST_F(BaseDialogTest, ReconciliationDayMustBeADayOfTheMonth)
{
    // The text itself is judged, not just its value. Empty, 0 and a leading zero pass, while a
    // sign or a blank on either side fails even when the number would be in range, as " 1" and
    // "+3" show.
    EXPECT_TRUE(TfrmBaseUnit::IsValidCheckDay(""));
    EXPECT_TRUE(TfrmBaseUnit::IsValidCheckDay("0"));
    EXPECT_TRUE(TfrmBaseUnit::IsValidCheckDay("31"));
    EXPECT_TRUE(TfrmBaseUnit::IsValidCheckDay("07"));
    for (const char* bad : {"32", "3a", "-1", " 1", "1 ", "99", "+3"}) EXPECT_FALSE(TfrmBaseUnit::IsValidCheckDay(bad)) << bad;

    struct Case {
        Opener open;
        const char* dialog;
        const char* day;
        const char* saved;   // null: refused
    };
    const Case cases[] = {{OpenBaseK, "TfrmBaseK", "32", nullptr}, {OpenBaseU, "TfrmBaseU", "3a", nullptr},
                          {OpenBaseK, "TfrmBaseK", "-1", nullptr}, {OpenBaseU, "TfrmBaseU", "31", "31"},
                          {OpenBaseK, "TfrmBaseK", "", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.day);
        const int calls = SaveCalls();
        // The record has to match the opener: OpenBaseU edits one from branch 00001, OpenBaseK one
        // from branch 00002.
        const std::string id = c.open == OpenBaseU ? "0000100002" : "0000200002";
        Modal.ExpectForm(c.dialog, [&](TForm& f) {
            Put(f, "cbCheckDay", c.day);
            if (!c.saved) ExpectMsg("对帐日期为无效值！");
            ClickButton(f, "btnOk");
            // A successful edit closes the dialog by itself, unlike an add, so Cancel is pressed
            // only after a refusal.
            if (!c.saved) ClickButton(f, "edtCanCle");
        });
        c.open(id, "", 'E');
        Modal.Verify();
        // An accepted day is looked up in the table, where the empty day of the last row comes out
        // as 0. A refused day is judged by the save count, because it has to be stopped before the
        // server is called.
        if (c.saved)
            EXPECT_EQ(Text("select CheckDay from d_Utype where Id = '" + id + "'"), c.saved);
        else
            EXPECT_EQ(SaveCalls(), calls);
    }
}

TEST_F(BaseDialogTest, UnknownParentAndMissingRecordsAreTold)
{
    // An add under an unknown parent is told twice: once while the dialog loads its template, and
    // again when the save is refused.
    const std::string before = Fingerprint("d_Goods");
    // Announced outside the form script, since this message comes up during loading, before the
    // script gets its turn.
    ExpectMsg("该商品已被删除");   // the template the parent id names is not there
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        // Without a parent to serve as template the name starts empty. The dialog opens all the
        // same, so the operator can still type and press the button.
        EXPECT_EQ(Shown(f, "edtFullName"), "");
        Put(f, "edtFullName", "孤儿商品");
        ExpectMsg("父亲ID号不存在！");
        ClickButton(f, "btnOk");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseG("", "99998", 'A');
    Modal.Verify();
    EXPECT_EQ(Fingerprint("d_Goods"), before);

    // An edit of a record that is gone: the load says so, the save too.
    ExpectMsg("该职员已被删除");
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
        Put(f, "edtFullName", "某人");
        ExpectMsg("该记录已被删除，请检查！");
        ClickButton(f, "btnOk");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseE("09999", "00000", 'E');
    Modal.Verify();
    // Saving under an id that no longer exists must not turn into an insert.
    EXPECT_EQ(Int("select count(*) from d_Employee where FullName = '某人'"), 0);
}

// ---- numbers, kept values, moves ---------------------------------------------------------

TEST_F(BaseDialogTest, NumberBoxesReadTheWayTheTolerantScanDoes)
{
    struct Case {
        const char* typed;
        double pay;
    };
    // Text after a number is dropped, so "12.5x" gives 12.5, and a leading blank is skipped. A
    // broken exponent is not cut back to its digits: "1e-" gives 0 and not 1. No input here is
    // refused, and both dialogs below must read it alike.
    for (const Case c : {Case{".", 0}, Case{"1e-", 0}, Case{"-", 0}, Case{"12.5x", 12.5}, Case{" 7", 7}}) {
        SCOPED_TRACE(c.typed);
        Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
            Put(f, "edtPay", c.typed);
            ClickButton(f, "btnOk");
        });
        // Every round edits the same employee, so a save that was lost would show the pay of the
        // round before, for example 12.5 where 7 is due.
        OpenBaseE("00002", "00000", 'E');
        Modal.Verify();
        EXPECT_DOUBLE_EQ(Scalar("select Pay from d_Employee where Id = '00002'").toDouble(), c.pay);
        Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
            Put(f, "edtPrice1", c.typed);
            ClickButton(f, "btnOk");
        });
        OpenBaseG("0000200004", "00002", 'E');
        Modal.Verify();
        EXPECT_DOUBLE_EQ(Scalar("select Price1 from d_Goods where Id = '0000200004'").toDouble(), c.pay);
    }
}

// A pay no column can hold is refused by the server; the dialog says so
// and stays open, in either mode, and nothing is stored.
TEST_F(BaseDialogTest, APayBeyondWhatTheBooksHoldIsRefusedAloud)
{
    for (const char mode : {'A', 'E'}) {
        SCOPED_TRACE(mode);
        // The sum of all salaries is compared along with the fingerprint, so a changed amount in
        // an existing row is noticed directly.
        const std::string before = Fingerprint("d_Employee") + "/" + Text("select sum(Pay) from d_Employee");
        const int calls = SaveCalls();
        Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
            // An add needs a name here, or the blank-name check would refuse first and the pay
            // would never be looked at. In edit mode the loaded name serves.
            if (mode == 'A') Put(f, "edtFullName", "高薪者");
            Put(f, "edtPay", "99999999999999");
            ExpectMsg("有无效或超出范围的数值，不能保存！");
            ClickButton(f, "btnOk");
            EXPECT_EQ(int(f.ModalResult), mrNone);
            ClickButton(f, "edtCanCle");
        });
        OpenBaseE(mode == 'E' ? "00002" : "", "00000", mode);
        Modal.Verify();
        // Exactly one call more: the amount passes the dialog, unlike a blank name, which is
        // stopped without any call.
        EXPECT_EQ(SaveCalls(), calls + 1);
        EXPECT_EQ(Fingerprint("d_Employee") + "/" + Text("select sum(Pay) from d_Employee"), before);
    }
}

TEST_F(BaseDialogTest, ClientCollectionTermIsShownAndKeptOnEdit)
{
    // The term is written straight into the table, so the dialog has to load a value nobody typed
    // into it. The edit then changes just the telephone; if the save dropped the term or sent it
    // blank, the 45 would be gone at the end.
    Exec("update d_Utype set GatheringDate = 45 where Id = '0000200001'");
    Modal.ExpectForm("TfrmBaseK", [&](TForm& f) {
        EXPECT_EQ(Shown(f, "edtGatheringDate"), "45");
        Put(f, "edtTelephone", "0571-1");
        ClickButton(f, "btnOk");
    });
    OpenBaseK("0000200001", "00002", 'E');
    Modal.Verify();
    EXPECT_EQ(Text("select Telephone from d_Utype where Id = '0000200001'"), "0571-1");
    EXPECT_DOUBLE_EQ(Scalar("select GatheringDate from d_Utype where Id = '0000200001'").toDouble(), 45);
}

// Two employees are added in one session of the dialog, because values can only carry over from
// one to the next while the form stays open.
TEST_F(BaseDialogTest, NewEmployeeDoesNotTakeThePreviousBankAccountAndPay)
{
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
        EXPECT_EQ(Shown(f, "edtOnDutyDate"), FormatDateTime("yyyy-mm-dd", LoginDate));
        Put(f, "edtFullName", "新员工甲");
        Put(f, "edtBankBill", "6222-0001");
        Put(f, "edtPay", "6100");
        Put(f, "edtbirthday", "1991-02-03");
        Put(f, "edtNation", "回");
        // The add leaves the form open and clears it for the next employee. A box that kept its
        // text would be saved with that next record unless the operator noticed.
        ClickButton(f, "btnOk");
        EXPECT_EQ(Shown(f, "edtFullName"), "");
        EXPECT_EQ(Shown(f, "edtBankBill"), "");
        EXPECT_EQ(Shown(f, "edtPay"), "");
        EXPECT_EQ(Shown(f, "edtNation"), "");
        EXPECT_EQ(Shown(f, "edtbirthday"), "1991-02-03");   // kept, as the form always did
        Put(f, "edtFullName", "新员工乙");
        // Here only the name was typed. The bank account is stored empty and the empty pay box as
        // 0, which the queries below confirm.
        ClickButton(f, "btnOk");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseE("", "00000", 'A');
    Modal.Verify();
    EXPECT_EQ(Text("select BankBill from d_Employee where FullName = '新员工甲'"), "6222-0001");
    EXPECT_EQ(Text("select BankBill from d_Employee where FullName = '新员工乙'"), "");
    EXPECT_DOUBLE_EQ(Scalar("select Pay from d_Employee where FullName = '新员工乙'").toDouble(), 0);
    // The date the box kept is 甲's, not picked for 乙.
    EXPECT_EQ(Text("select Birthday from d_Employee where FullName = '新员工乙'"), "");
}

// The date box of a new employee shows a date before anyone picks one
// (today's, or the one left from the employee added before): a birthday is
// recorded only when the operator picks it.
TEST_F(BaseDialogTest, ANewEmployeeHasNoBirthdayUntilOneIsPicked)
{
    // The order of the rows matters. The one with a picked date stands between two without, so the
    // first meets the box with its starting date and the last meets it with a date left over from
    // a real pick.
    const struct {
        const char* name;
        const char* picked;   // a date picked in 出生日期, or none
        const char* stored;
    } cases[] = {
        {"新员工丙", nullptr, ""},              // the box shows today
        {"新员工丁", "1992-06-07", "1992-06-07"},
        {"新员工戊", nullptr, ""},              // the box still shows 丁's
    };
    // One form for all three rows: opening it anew for each would lose the leftover date that the
    // last row depends on.
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
        for (const auto& c : cases) {
            Put(f, "edtFullName", c.name);
            if (c.picked) Put(f, "edtbirthday", c.picked);
            ClickButton(f, "btnOk");
        }
        // The box still shows the date picked two adds ago, so the empty birthday stored for the
        // last row cannot come from a cleared box.
        EXPECT_EQ(Shown(f, "edtbirthday"), "1992-06-07");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseE("", "00000", 'A');
    Modal.Verify();
    // An aggregate returns a row even when nobody matches, and coalesce then turns its NULL into
    // 'none'. An employee who was never added is thus told apart from one stored with an empty
    // birthday, and a NULL birthday would fail as well.
    for (const auto& c : cases)
        EXPECT_EQ(Text(std::string("select coalesce(max(Birthday), 'none') from d_Employee where FullName = '") +
                       c.name + "'"),
                  c.stored)
            << c.name;
}

// An employee whose birthday is not recorded: an edit of another field
// leaves it unrecorded (the date box shows a date all the same); a date the
// operator picks is stored.
TEST_F(BaseDialogTest, EditingAnEmployeeWithoutBirthdayKeepsItUnrecorded)
{
    // Asserted first, because the loop proves something only if this employee really starts
    // without a birthday.
    ASSERT_EQ(Text("select Birthday from d_Employee where Id = '00001'"), "");
    struct Case {
        const char* mobile;
        const char* picked;   // a date picked in 出生日期, or none
        const char* stored;
    } cases[] = {
        {"13911112222", nullptr, ""},
        {"13933334444", "1988-04-05", "1988-04-05"},
    };
    // Both rows edit the same employee in turn. The first must leave the birthday empty, so the
    // second starts from there and shows that a picked date is still taken.
    for (const Case& c : cases) {
        Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
            auto* mobile = f.Find<TSLabelBtnEdit>("edtMobile");
            ASSERT_NE(mobile, nullptr);
            // The box is emptied and focused so that the number can be typed key by key, the way
            // an operator changes just this field.
            mobile->Text = "";
            karst::uitest::Focus(mobile);
            karst::uitest::TypeText(&f, c.mobile);
            if (c.picked) Put(f, "edtbirthday", c.picked);
            ClickButton(f, "btnOk");
        });
        OpenBaseE("00001", "00000", 'E');
        Modal.Verify();
        EXPECT_EQ(Text("select Mobile from d_Employee where Id = '00001'"), c.mobile);
        EXPECT_EQ(Text("select Birthday from d_Employee where Id = '00001'"), c.stored);
    }
}

// A class and its child are added first, so that the edited area sits one level below the root and
// a move would be visible.
TEST_F(BaseDialogTest, EditingAnAreaNeverMovesIt)
{
    // a class with one child, made through the dialog
    Modal.ExpectForm("TfrmuBaseA", [&](TForm& f) {
        Put(f, "edtFullName", "华中");
        ClickButton(f, "btnOk");
        ClickButton(f, "edtCanCle");
    });
    // The new class is expected to get the id 00004, and its first child 0000400001. The calls and
    // queries below name both ids outright.
    OpenBaseA("", "00000", 'A');
    Modal.ExpectForm("TfrmuBaseA", [&](TForm& f) {
        EXPECT_EQ(Shown(f, "edtFullName"), "华中");   // the class is the template
        Put(f, "edtFullName", "武汉");
        ClickButton(f, "btnOk");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseA("", "00004", 'A');
    Modal.Verify();
    // Asserted and not just expected: if the child were not under its class to begin with, the
    // checks after the edit would say nothing.
    ASSERT_EQ(Text("select ParId from d_Area where FullName = '武汉'"), "00004");
    // Counted after the class was added, so it is already included. A child moved to the root by
    // the edit would raise this number by one, and the SonNum of 00004 would no longer have to be
    // 1.
    const long long roots = Int("select count(*) from d_Area where ParId = '00000'");
    // the edit sends the root as parent; the record stays where it is
    Modal.ExpectForm("TfrmuBaseA", [&](TForm& f) {
        Put(f, "edtFullName", "武汉市");
        ClickButton(f, "btnOk");
    });
    OpenBaseA("0000400001", "00004", 'E');
    Modal.Verify();
    EXPECT_EQ(Text("select ParId from d_Area where Id = '0000400001'"), "00004");
    EXPECT_EQ(Text("select FullName from d_Area where Id = '0000400001'"), "武汉市");
    EXPECT_EQ(Int("select SonNum from d_Area where Id = '00004'"), 1);
    EXPECT_EQ(Int("select count(*) from d_Area where ParId = '00000'"), roots);
}

// ---- keys, modes and refreshes ---------------------------------------------------------------

TEST_F(BaseDialogTest, SavesRefreshTheListsOfTheirKindAlsoOnTheWayOutWithEsc)
{
    // The lists have to be open before anything is saved, since their reloads are what is counted.
    // A goods save raises 'G' and not 'U'; a client save raises 'C' and again not 'U', although
    // OpenBaseU writes to the same table.
    OpenLists("GUCE");
    // Esc answered with OK saves, refreshes and closes.
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        Put(f, "edtMemo", "Esc保存");
        // The answer is prepared before the key is pressed, because the question comes up while
        // PressKey is still running.
        ExpectMsgDlg("是否保存才编辑的基本信息？请按[确定]按钮进行保存操作；按[取消]按钮退出本模块！", "OK");
        PressKey(&f, VK_ESCAPE);
        // Any result other than mrNone ends a modal form, so this is the sign that the dialog is
        // closing.
        EXPECT_NE(int(f.ModalResult), mrNone);
    });
    OpenBaseG("0000200001", "00002", 'E');
    Modal.Verify();
    EXPECT_EQ(Text("select Memo from d_Goods where Id = '0000200001'"), "Esc保存");
    EXPECT_EQ(Reloads('G'), 1);
    EXPECT_EQ(Reloads('U'), 0);
    // Esc answered with Cancel closes without saving.
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        Put(f, "edtMemo", "不保存");
        ExpectMsgDlg("是否保存才编辑的基本信息", "Cancel");
        PressKey(&f, VK_ESCAPE);
    });
    OpenBaseG("0000200001", "00002", 'E');
    Modal.Verify();
    EXPECT_EQ(Text("select Memo from d_Goods where Id = '0000200001'"), "Esc保存");
    // Still 1 from the first save: leaving with Cancel must not reload anything.
    EXPECT_EQ(Reloads('G'), 1);
    // Esc with OK on a refused save keeps the dialog open.
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
        Put(f, "edtFullName", "");
        // Two windows follow each other here, the question and then the refusal of the empty name.
        // The employee dialog words its question slightly differently from the goods dialog.
        ExpectMsgDlg("你是否保存才编辑的基本信息", "OK");
        ExpectMsg("全名不能为空!");
        PressKey(&f, VK_ESCAPE);
        EXPECT_EQ(int(f.ModalResult), mrNone);
        ClickButton(f, "edtCanCle");
    });
    OpenBaseE("00002", "00000", 'E');
    Modal.Verify();
    // Each add refreshes at once; clients refresh the client lists.
    Modal.ExpectForm("TfrmBaseK", [&](TForm& f) {
        Put(f, "edtFullName", "客户一");
        Put(f, "edtPersonCode", "");
        ClickButton(f, "btnOk");
        Put(f, "edtFullName", "客户二");
        Put(f, "edtPersonCode", "");
        // The second client is saved by key instead of button. It must go the same way, with its
        // own insert and its own reload, which makes the two reloads of 'C' below.
        PressKey(&f, 'S', TShiftState(ssCtrl));
        ClickButton(f, "edtCanCle");
    });
    OpenBaseK("", "00002", 'A');
    Modal.Verify();
    EXPECT_EQ(Reloads('C'), 2);
    EXPECT_EQ(Reloads('U'), 0);
    EXPECT_EQ(Int("select count(*) from d_Utype where FullName in ('客户一', '客户二') and IsClient = 1"), 2);
}

TEST_F(BaseDialogTest, EnterGoesOnFromTheFullNameInEveryDialog)
{
    // Each dialog opens in its full name; Enter there goes on to the next
    // box, as in every other box of the dialog.
    for (const DialogCase& d : AllDialogs) {
        SCOPED_TRACE(d.dialog);
        Modal.ExpectForm(d.dialog, [&](TForm& f) {
            TSLabelBtnEdit* full = Edit(f, "edtFullName");
            ASSERT_NE(full, nullptr);
            karst::uitest::Focus(full);
            // The focus sits on the inner edit widget and not on the labelled box around it, so
            // that widget is the one to compare. Asserted, since Enter would otherwise be tried
            // from some other control.
            ASSERT_EQ(QApplication::focusWidget(), full->InnerEdit()->Widget());
            karst::uitest::PressKey(&f, VK_RETURN);
            // Pending events are handled first, so that a focus change still in the queue has
            // happened before the checks.
            karst::uitest::ProcessEvents();
            // Enter has to leave the box, stay within the dialog and not act as the OK button. The
            // unchanged ModalResult stands for the last of these.
            EXPECT_NE(QApplication::focusWidget(), full->InnerEdit()->Widget());
            EXPECT_TRUE(f.isAncestorOf(QApplication::focusWidget()));
            EXPECT_EQ(int(f.ModalResult), mrNone);
            ClickButton(f, "edtCanCle");
        });
        d.open("", d.parent, 'A');
        Modal.Verify();
    }
}

TEST_F(BaseDialogTest, ASubAccountIsTypedFromTheKeyboardAlone)
{
    // 无形资产 (1801) is used nowhere: the operator adds 专利权 under it with
    // the keys only, Enter from box to box, Ctrl+S to save.
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        // The order of this list is the order the focus must follow: full name, code, short name,
        // Py. A changed tab order in the dialog makes this test fail.
        struct Box {
            const char* name;
            const char* typed;
        } boxes[] = {{"edtFullName", "专利权"}, {"edtPersonCode", "180103"}, {"edtName", "专利"}, {"edtPy", "ZLQ"}};
        // A new record can start with values taken from its parent, and typed characters would
        // then mix with them, so the boxes are emptied first.
        for (const Box& b : boxes) Put(f, b.name, "");
        karst::uitest::Focus(Edit(f, "edtFullName"));
        for (const Box& b : boxes) {
            SCOPED_TRACE(b.name);
            // Asserted before every box is typed, because after one wrong stop all the texts that
            // follow would land in the wrong boxes.
            ASSERT_EQ(QApplication::focusWidget(), Edit(f, b.name)->InnerEdit()->Widget());
            karst::uitest::TypeText(&f, b.typed);
            karst::uitest::PressKey(&f, VK_RETURN);
            karst::uitest::ProcessEvents();
        }
        PressKey(&f, 'S', TShiftState(ssCtrl));
        ClickButton(f, "edtCanCle");
    });
    OpenBaseB("", "0000100016", 'A');
    Modal.Verify();
    // The fields are joined so that one comparison covers the whole row. The D at the end was
    // never typed; the new account gets its DC without the operator.
    EXPECT_EQ(Text("select FullName || '/' || PersonCode || '/' || Name || '/' || Py || '/' || DC from d_Bursary"
                   " where ParId = '0000100016'"),
              "专利权/180103/专利/ZLQ/D");
}

TEST_F(BaseDialogTest, CtrlSInABoxSavesWhatLeavingTheBoxWouldLeaveInIt)
{
    // Ctrl+S (and Esc answered with OK) pressed while still in a box saves
    // the box as 确定 does after the box was left: a credit limit typed
    // negative is held at 0 by its box, whichever key saves.
    struct Case {
        const char* how;
        // Each key has a record of its own, so the stored 0 of one round cannot be the work of the
        // other.
        const char* id;
    } cases[] = {{"ctrl+s", "0000100002"}, {"esc", "0000100003"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Modal.ExpectForm("TfrmBaseU", [&](TForm& f) {
            TSLabelBtnEdit* limit = Edit(f, "edtYFlimit");
            ASSERT_NE(limit, nullptr);
            limit->Text = "";
            karst::uitest::Focus(limit);
            // The focus stays in the box, so the correction it makes on being left has not
            // happened yet when the save key arrives. The save has to bring it about before
            // reading the form, or -500 would be sent.
            karst::uitest::TypeText(&f, "-500");
            if (std::string(c.how) == "esc") {
                ExpectMsgDlg("是否保存才编辑的基本信息", "OK");
                PressKey(&f, VK_ESCAPE);
            } else {
                PressKey(&f, 'S', TShiftState(ssCtrl));
            }
            // The box is checked as well as the table: its text must already have been corrected,
            // not just the stored value.
            EXPECT_EQ(std::string(limit->Text), "0");
            EXPECT_NE(int(f.ModalResult), mrNone);
        });
        OpenBaseU(c.id, "00001", 'E');
        Modal.Verify();
        // The limit is read back as text, so the comparison is with exactly "0".
        EXPECT_EQ(Text(std::string("select YFlimit from d_Utype where Id = '") + c.id + "'"), "0");
    }
}

TEST_F(BaseDialogTest, ViewModeSavesNothing)
{
    // One count is taken for both dialogs below, since neither the supplier nor the goods record
    // may lead to a save call.
    const int calls = SaveCalls();
    Modal.ExpectForm("TfrmBaseU", [&](TForm& f) {
        // The OK button is greyed out, while the contacts of the record can still be reached in
        // view mode.
        EXPECT_FALSE(f.Find<TSBitbtn>("btnOk")->Enabled);
        EXPECT_TRUE(f.Find<TSBitbtn>("btnLinkMan")->Visible);
        // Gives the form a change that could be saved, so that Ctrl+S closing it without a call
        // means something.
        Put(f, "edtFullName", "改了也不存");
        PressKey(&f, 'S', TShiftState(ssCtrl));   // closes
        EXPECT_NE(int(f.ModalResult), mrNone);
    });
    OpenBaseU("0000100001", "00001", 'R');
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        PressKey(&f, VK_ESCAPE);   // no question in view mode
        EXPECT_NE(int(f.ModalResult), mrNone);
    });
    OpenBaseG("0000100001", "00001", 'R');
    Modal.Verify();
    EXPECT_EQ(SaveCalls(), calls);
    EXPECT_EQ(Text("select FullName from d_Utype where Id = '0000100001'"), "华东电子科技有限公司");
}

// Two adds in one session, the first with the copy box ticked and the second without, show both
// ways the form can go on after a save.
TEST_F(BaseDialogTest, CopyToNextRecordKeepsTheEnteredValues)
{
    Modal.ExpectForm("TfrmBaseS", [&](TForm& f) {
        Put(f, "chkCopyNext", "1");
        Put(f, "edtFullName", "  一号配送中心仓库北区大仓  ");
        Put(f, "edtMemo", "同一批");
        ClickButton(f, "btnOk");
        // With the box ticked the form keeps the text as typed, blanks included. The short name is
        // still made from the trimmed name: of its twelve characters the first ten remain.
        EXPECT_EQ(Shown(f, "edtFullName"), "  一号配送中心仓库北区大仓  ");
        EXPECT_EQ(Shown(f, "edtName"), "一号配送中心仓库北区");
        EXPECT_EQ(Shown(f, "edtMemo"), "同一批");
        Put(f, "chkCopyNext", "0");
        Put(f, "edtFullName", "二号仓");
        // The short name of the first warehouse is still in its box and would stay. Emptied, it is
        // filled from the new full name, which is short enough to be taken whole.
        Put(f, "edtName", "");
        ClickButton(f, "btnOk");
        // The untick takes effect with this add: the form is cleared afterwards. The memo saved
        // with the second record is nevertheless the one kept from the first, as the last query
        // shows.
        EXPECT_EQ(Shown(f, "edtFullName"), "");
        EXPECT_EQ(Shown(f, "edtMemo"), "");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseS("", "00000", 'A');
    Modal.Verify();
    EXPECT_EQ(Text("select Name from d_Stock where FullName = '二号仓'"), "二号仓");
    EXPECT_EQ(Text("select Memo from d_Stock where FullName = '二号仓'"), "同一批");
}

TEST_F(BaseDialogTest, AccountCodePatternFollowsTheLevelLengths)
{
    // Five characters of the id stand for one level, and each level gives one group of stars, so
    // 15 characters make three groups. Only the length of the id counts. Fifty characters would be
    // ten levels but give nine groups, the limit. Two blanks end every pattern.
    EXPECT_EQ(TfrmuBaseB::CodePattern("00000"), "****  ");
    EXPECT_EQ(TfrmuBaseB::CodePattern("00002"), "****  ");
    EXPECT_EQ(TfrmuBaseB::CodePattern("000020000700001"), "****-**-**  ");
    EXPECT_EQ(TfrmuBaseB::CodePattern(std::string(50, '0')), "****-**-**-**-**-**-**-**-**  ");
    // Length3 and Length4 set the number of stars in the third and fourth group. An empty or
    // non-numeric setting counts as 0: the group vanishes but its hyphens stay, so 25 characters
    // give four stars, two stars, two empty groups and two stars.
    Exec("update d_SystemData set SValue = '' where SName = 'Length3'");
    Exec("update d_SystemData set SValue = 'x' where SName = 'Length4'");
    EXPECT_EQ(TfrmuBaseB::CodePattern(std::string(25, '0')), "****-**---**  ");
}

TEST_F(BaseDialogTest, SystemAccountCodesCannotBeEdited)
{
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        // The code stays visible in its box and is merely locked against typing.
        EXPECT_TRUE(Edit(f, "edtPersonCode")->ReadOnly);
        EXPECT_FALSE(f.Find<TSBitbtn>("btnPrint")->Visible);
        ClickButton(f, "edtCanCle");
    });
    OpenBaseB("0000100004", "00001", 'E');
    // an account added by the operator keeps an editable code
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        Put(f, "edtFullName", "商标权");
        Put(f, "edtPersonCode", "180102");
        ClickButton(f, "btnOk");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseB("", "0000100016", 'A');
    Modal.ExpectForm("TfrmuBaseB", [&](TForm& f) {
        EXPECT_FALSE(Edit(f, "edtPersonCode")->ReadOnly);
        ClickButton(f, "edtCanCle");
    });
    // This is the id the account added above is expected to get, the first child under 0000100016.
    // The call depends on that parent having had no children before.
    OpenBaseB("000010001600001", "0000100016", 'E');
    Modal.Verify();
}

// ---- pickers, attachments, contacts ---------------------------------------------------------

TEST_F(BaseDialogTest, PickerEditsAskThePickerOfTheirKind)
{
    TCRecord supplier;
    supplier.ID = "0000100003";
    supplier.FullName = "北方存储器材厂";
    // The picker window is replaced for the test: it answers with these records and notes the kind
    // and the filter it was asked for.
    PickerAnswer = {supplier};
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        Click(Edit(f, "edtUId")->Button());
        // The box holds the name together with the id, shown here as name|id. Just the id goes
        // into the goods record, as the query below confirms.
        EXPECT_EQ(Shown(f, "edtUId"), "北方存储器材厂|0000100003");
        ClickButton(f, "btnOk");
    });
    OpenBaseG("0000300002", "00003", 'E');
    Modal.Verify();
    ASSERT_EQ(PickerKinds.size(), 1u);
    EXPECT_EQ(PickerKinds[0], 4);
    EXPECT_EQ(Text("select Uid from d_Goods where Id = '0000300002'"), "0000100003");

    // the payable account of a supplier, the receivable account of a client
    TCRecord account;
    account.ID = "0000200001";
    account.FullName = "应付账款";
    PickerAnswer = {account};
    struct PickCase {
        Opener open;
        const char* dialog;
        TSubjectType filter;
    };
    for (const PickCase& c : {PickCase{OpenBaseU, "TfrmBaseU", stYf}, PickCase{OpenBaseK, "TfrmBaseK", stYs}}) {
        const Opener open = c.open;
        const char* dialog = c.dialog;
        const TSubjectType filter = c.filter;
        // Cleared for each row so that the size check counts this row's single call. PickerKinds
        // keeps growing, which is why the last entry is read from it below.
        PickerFilters.clear();
        Modal.ExpectForm(dialog, [&](TForm& f) {
            Click(Edit(f, "edtBid")->Button());
            ClickButton(f, "edtCanCle");
        });
        open("", "00000", 'A');
        Modal.Verify();
        ASSERT_EQ(PickerFilters.size(), 1u);
        // Both dialogs ask for the same kind, 0, and differ just in the filter: stYf for OpenBaseU
        // and stYs for OpenBaseK.
        EXPECT_EQ(PickerFilters[0], filter);
        EXPECT_EQ(PickerKinds.back(), 0);
    }
}

TEST_F(BaseDialogTest, AttachmentsAndContactsOpenForTheLoadedRecord)
{
    Modal.ExpectForm("TfrmBaseU", [&](TForm& f) {
        ClickButton(f, "btnAnnex");
        ClickButton(f, "btnLinkMan");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseU("0000100001", "00001", 'E');
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) { ClickButton(f, "btnannex"); ClickButton(f, "edtCanCle"); });
    OpenBaseE("00003", "00000", 'R');
    Modal.ExpectForm("TfrmBaseD", [&](TForm& f) { ClickButton(f, "btnAnnex"); ClickButton(f, "edtCanCle"); });
    OpenBaseD("00004", "00000", 'E');
    // not for a record being added
    Modal.ExpectForm("TfrmBaseK", [&](TForm& f) {
        // A record still being added has no id that attachments or contacts could be kept under.
        EXPECT_FALSE(f.Find<TSBitbtn>("btnAnnex")->Visible);
        EXPECT_FALSE(f.Find<TSBitbtn>("btnLinkMan")->Visible);
        ClickButton(f, "edtCanCle");
    });
    OpenBaseK("", "00002", 'A');
    Modal.Verify();
    // The calls in the order of the clicks, each with table, id, name and mode. A record of
    // d_Utype opened with OpenBaseU is passed on as d_Supplier, and the mode of the dialog goes
    // along, so the employee opened for viewing hands on "R".
    const std::vector<std::vector<std::string>> expected{
        {"OpenAttachments", "d_Supplier", "0000100001", "华东电子科技有限公司", "E"},
        {"OpenContacts", "d_Supplier", "0000100001", "华东电子科技有限公司", "E"},
        {"OpenAttachments", "d_Employee", "00003", "王芳", "R"},
        {"OpenAttachments", "d_Department", "00004", "销售部", "E"}};
    EXPECT_EQ(FileCalls, expected);
}

TEST_F(BaseDialogTest, OpenerTableOpensTheDialogs)
{
    // Registers the whole master-data group; the loop then looks up the record dialogs by the
    // names they were registered under.
    RegisterMasterDataOpeners();
    for (const char* name : {"OpenBaseG", "OpenBaseA", "OpenBaseD", "OpenBaseE", "OpenBaseU", "OpenBaseK", "OpenBaseB",
                             "OpenBaseS", "OpenBaseP", "OpenBaseT"})
        EXPECT_TRUE(TOpenerTable::Instance().Built(name)) << name;
    std::string id = "00003", parent = "00000";
    TOpenerArgs args;
    // The arguments hold pointers to these two strings, so both must live until Open has returned.
    args.Text1 = &id;
    args.Text2 = &parent;
    args.Kind = 'R';
    Modal.ExpectForm("TfrmuBaseA", [&](TForm& f) {
        EXPECT_EQ(Shown(f, "edtFullName"), "华北");
        EXPECT_EQ(std::string(f.Find<TLabel>("lblTitle")->Caption), "地区");
        // The greyed button shows that Kind reached the dialog as view mode, just as the name
        // shows that Text1 did.
        EXPECT_FALSE(f.Find<TSBitbtn>("btnOk")->Enabled);
        ClickButton(f, "edtCanCle");
    });
    TOpenerTable::Instance().Open("OpenBaseA", args);
    Modal.Verify();
}

// ---- the fixed-asset way dialog ---------------------------------------------------------------

TEST_F(BaseDialogTest, FixedAssetWayDialogChecksAndReturnsWhatWasEntered)
{
    // Increase without an account: refused; then a decrease needs none, and
    // the name is returned untrimmed.
    std::string name = "购入", accountId = "";
    // The way is the index in the radio group: 0 for an increase, 1 for a decrease.
    int way = 0;
    Modal.ExpectForm("TfrmGDAddDec", [&](TForm& f) {
        // A cast to a reference throws if some other form came up, where a pointer cast would give
        // null.
        auto& d = dynamic_cast<TfrmGDAddDec&>(f);
        EXPECT_TRUE(d.edtBtype->Visible);
        ExpectMsg("增减科目不能为空！");
        ClickButton(f, "BtnOk");
        d.SRadioGroup1->ItemIndex = 1;
        // The test sets the index and then calls the click handler itself, so it does not depend
        // on the assignment raising the event.
        d.SRadioGroup1Click(nullptr);
        EXPECT_FALSE(d.edtBtype->Visible);
        // With the account hidden and no longer required, the name is the next thing to be
        // checked, and blanks alone do not count as one.
        d.edtFullName->Text = "   ";
        ExpectMsg("增减方式名称不能为空！");
        ClickButton(f, "BtnOk");
        d.edtFullName->Text = " 报废 ";
        ClickButton(f, "BtnOk");
    });
    // Name, account id and way go in as starting values and are written back when the dialog ends
    // with OK.
    EXPECT_TRUE(OpenGDAddDec(name, "", accountId, way));
    Modal.Verify();
    EXPECT_EQ(name, " 报废 ");
    EXPECT_EQ(way, 1);

    // Switching back shows the account it held; cancelling changes nothing.
    name = "投资转入";
    accountId = "0000500001";
    way = 0;
    Modal.ExpectForm("TfrmGDAddDec", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmGDAddDec&>(f);
        EXPECT_EQ(std::string(d.edtBtype->Text), "实收资本");
        d.SRadioGroup1->ItemIndex = 1;
        d.SRadioGroup1Click(nullptr);
        d.SRadioGroup1->ItemIndex = 0;
        d.SRadioGroup1Click(nullptr);
        EXPECT_TRUE(d.edtBtype->Visible);
        // Hiding the account for a decrease does not clear it, so going from 0 to 1 and back to 0
        // brings up the same id again.
        EXPECT_EQ(std::string(d.edtBtype->Typeid), "0000500001");
        // A changed name gives Cancel something to discard; the caller's three variables must keep
        // their values.
        d.edtFullName->Text = "别的";
        ClickButton(f, "BtnCanCle");
    });
    EXPECT_FALSE(OpenGDAddDec(name, "实收资本", accountId, way));
    Modal.Verify();
    EXPECT_EQ(name, "投资转入");
    EXPECT_EQ(accountId, "0000500001");
    EXPECT_EQ(way, 0);
}

// ---- print right, the employee's second group ---------------------------------------------------

TEST_F(BaseDialogTest, PrintIsOfferedUnderThePrintRightOfTheModule)
{
    LoginAs("00001");   // a member of group 3 only
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        // A right is a string of 51 flags. The one at index 10, counted from 0, decides about
        // printing; all others stay at 1, so the two rounds differ in nothing else.
        std::string detail(51, '1');
        detail[10] = right ? '1' : '0';
        Exec("update d_Right set Detail = '" + detail + "' where GroupId = 3 and ModuleNO = 20008");
        Modal.ExpectForm("TfrmBaseD", [&](TForm& f) {
            EXPECT_EQ(bool(f.Find<TSBitbtn>("btnPrint")->Visible), right);
            ClickButton(f, "edtCanCle");
        });
        // The user is not logged in again between the rounds, so the changed right has to show the
        // next time the dialog is opened.
        OpenBaseD("00004", "00000", 'E');
        Modal.Verify();
    }
}

TEST_F(BaseDialogTest, EmployeeFoldsItsPersonnelDetailsOutAndBack)
{
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
        auto& d = dynamic_cast<TfrmBaseE&>(f);
        // Folded, the form is 338 high, and with the personnel details 537. Height, group,
        // ExtraShown and the button's caption belong together and must change as one, and the
        // second click has to restore all of them.
        EXPECT_EQ(d.ClientHeight(), 338);
        EXPECT_FALSE(d.gbExtra->Visible);
        ClickButton(f, "btnAddHeight");
        EXPECT_EQ(d.ClientHeight(), 537);
        EXPECT_TRUE(d.ExtraShown);
        EXPECT_EQ(std::string(d.btnAddHeight->Caption), "返回");
        ClickButton(f, "btnAddHeight");
        EXPECT_EQ(d.ClientHeight(), 338);
        EXPECT_FALSE(d.gbExtra->Visible);
        EXPECT_FALSE(d.ExtraShown);
        EXPECT_EQ(std::string(d.btnAddHeight->Caption), "附加信息");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseE("00001", "00000", 'E');
    Modal.Verify();
}

TEST_F(BaseDialogTest, AnEditThatWouldCopyAnotherRecordIsRefusedAloud)
{
    // Name and code are read as one text before and after, so a refused save that had written just
    // one of them would be noticed.
    const std::string before = Text("select FullName || '/' || PersonCode from d_Goods where Id = '0000200002'");
    Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
        // Name and code are both set to values another goods record already has.
        Put(f, "edtFullName", "液晶显示器");
        Put(f, "edtPersonCode", "0201");
        ExpectMsg("数据库中已经有相同的记录！");
        ClickButton(f, "btnOk");
        EXPECT_EQ(int(f.ModalResult), mrNone);
        ClickButton(f, "edtCanCle");
    });
    OpenBaseG("0000200002", "00002", 'E');
    Modal.Verify();
    EXPECT_EQ(Text("select FullName || '/' || PersonCode from d_Goods where Id = '0000200002'"), before);
}

// Another workstation changes the record while this one has it open: the
// edit must not be written over what the record's id now holds.
TEST_F(BaseDialogTest, AnEditIsNotWrittenOverARecordChangedElsewhereMeanwhile)
{
    // Adds goods through the stored procedure and past any dialog, the way another workstation
    // would reach the server. It returns the procedure's result code, where 0 means success.
    auto addGoods = [](const char* name, const char* code) {
        return DmExecuteProc("d_BAS_insertG;1", {"@kind", "@Parid", "@FullName", "@PersonCode", "@Unit1"},
                             {Variant("A"), Variant("00003"), Variant(name), Variant(code), Variant("个")});
    };
    const std::string changed = "该记录已被其他操作员修改或删除，请重新打开后再修改！";
    struct Case {
        const char* what;
        std::function<void(const std::string& id)> elsewhere;
        const char* fullName;   // what the id holds afterwards
        const char* message;
        // Tells who notices the conflict. A record that changed is caught by the dialog before it
        // sends anything; one that is gone is reported by the server, at the cost of one save
        // call.
        bool serverAsked;
    };
    const Case cases[] = {
        // The record is deleted and another takes its id (the one added
        // next has an id of its own, but a text may write one there).
        {"replaced",
         [&](const std::string& id) {
             ASSERT_EQ(DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"}, {Variant("G"), Variant(id), Variant("")}), 0);
             ASSERT_EQ(addGoods("新到商品", "0392"), 0);
             ASSERT_NE(Text("select Id from d_Goods where FullName = '新到商品'"), id);
             Exec("update d_Goods set Id = '" + id + "' where FullName = '新到商品'");
         },
         "新到商品", changed.c_str(), false},
        {"renamed",
         [&](const std::string& id) {
             // The new name is written under the old code 0391, so the record differs from what
             // the dialog loaded while its id and code stay the same.
             ASSERT_EQ(DmExecuteProc("d_BAS_insertG;1", {"@kind", "@ID", "@FullName", "@PersonCode", "@Unit1"},
                                     {Variant("E"), Variant(id), Variant("改名商品"), Variant("0391"), Variant("个")}),
                       0);
         },
         "改名商品", changed.c_str(), false},
        {"deleted",
         [&](const std::string& id) {
             ASSERT_EQ(DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"}, {Variant("G"), Variant(id), Variant("")}), 0);
         },
         "", "该记录已被删除，请检查！", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(addGoods("待改商品", "0391"), 0);
        const std::string id = Text("select Id from d_Goods where FullName = '待改商品'");
        ASSERT_FALSE(id.empty());
        Modal.ExpectForm("TfrmBaseG", [&](TForm& f) {
            // Run inside the script, when the dialog has already read the record. Done before
            // opening, the dialog would simply load the new state and there would be no conflict.
            c.elsewhere(id);
            // Counted after the other workstation's work, so that nothing it did is mistaken for a
            // save by this dialog.
            const int calls = SaveCalls();
            Put(f, "edtPrice1", "88");
            ExpectMsg(c.message);
            ClickButton(f, "btnOk");
            EXPECT_EQ(int(f.ModalResult), mrNone);
            EXPECT_EQ(SaveCalls(), calls + (c.serverAsked ? 1 : 0));
            ClickButton(f, "edtCanCle");
        });
        OpenBaseG(id, "00003", 'E');
        Modal.Verify();
        EXPECT_EQ(Text("select FullName from d_Goods where Id = '" + id + "'"), c.fullName);
        // The price typed here must not be found in any goods record, whichever id it might have
        // been written to.
        EXPECT_EQ(Int("select count(*) from d_Goods where Price1 = 88"), 0);
        Exec("delete from d_Goods where Id = '" + id + "'");
        // The delete above goes past the procedures, so the parent's number of children is counted
        // anew. Otherwise it would be wrong for the next round, which adds under 00003 again.
        Exec("update d_Goods set SonNum = (select count(*) from d_Goods c where c.ParId = '00003') where Id = '00003'");
    }
}

// Two workstations edit the same record: the one saving second must not
// write back what it read over the other's change; what posting changes
// meanwhile (balances, latest prices) does not stand in its way.
TEST_F(BaseDialogTest, AnEditDoesNotUndoAnotherWorkstationsSaveOfTheSameRecord)
{
    // The cash account is found by its code, and its parent id is its own id without the last five
    // characters.
    const std::string cash = Text("select Id from d_Bursary where PersonCode = '1001'");
    ASSERT_FALSE(cash.empty());
    struct Case {
        const char* dialog;
        Opener open;
        const char* table;
        std::string id;
        std::string parent;
        // These texts become part of the SQL: this one is the SET list of an update, and the kept
        // column is a select expression, which is why a cast can stand there.
        const char* elsewhere;   // what the other workstation saved (or posting wrote)
        const char* kept;        // a column of that change and what it holds afterwards
        const char* keptValue;
        bool refused;
    };
    // Some rows use the same record again and find the changes of earlier rows in it. That does no
    // harm, since each dialog loads the current state first and only what changes while it is open
    // counts as a conflict.
    const Case cases[] = {
        {"TfrmBaseG", OpenBaseG, "d_Goods", "0000100001", "00001", "Price1 = 3850", "Price1", "3850", true},
        {"TfrmBaseG", OpenBaseG, "d_Goods", "0000100001", "00001", "Unit2 = '箱', UnitRate1 = 10", "UnitRate1", "10", true},
        {"TfrmBaseK", OpenBaseK, "d_Utype", "0000200001", "00002", "Telephone = '0571-8'", "Telephone", "0571-8", true},
        {"TfrmBaseU", OpenBaseU, "d_Utype", "0000100001", "00001", "AId = '00002'", "AId", "00002", true},
        {"TfrmBaseE", OpenBaseE, "d_Employee", "00002", "00000", "Did = '00004'", "Did", "00004", true},
        {"TfrmBaseS", OpenBaseS, "d_Stock", "00001", "00000", "Name = '一号仓'", "Name", "一号仓", true},
        {"TfrmuBaseB", OpenBaseB, "d_Bursary", cash, cash.substr(0, cash.size() - 5), "Name = '备用现金'", "Name", "备用现金", true},
        {"TfrmBaseD", OpenBaseD, "d_Department", "00004", "00000", "deleted = 1", "cast(deleted as integer)", "1", true},
        // posting, not an edit: the dialog's save goes through
        {"TfrmBaseG", OpenBaseG, "d_Goods", "0000100001", "00001", "recBuyPrice = 3111", "recBuyPrice", "3111", false},
        {"TfrmBaseK", OpenBaseK, "d_Utype", "0000200001", "00002", "YSamount = 999", "YSamount", "999", false},
        {"TfrmuBaseB", OpenBaseB, "d_Bursary", cash, cash.substr(0, cash.size() - 5), "DebitYe = 5", "DebitYe", "5", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.elsewhere);
        const std::string where = std::string(" from ") + c.table + " where Id = '" + c.id + "'";
        // The running number makes each memo unique, so one stored by an earlier row cannot pass
        // for this row's.
        const std::string memo = "本机改备注" + std::to_string(++n);
        Modal.ExpectForm(c.dialog, [&](TForm& f) {
            Exec(std::string("update ") + c.table + " set " + c.elsewhere + " where Id = '" + c.id + "'");
            Put(f, "edtMemo", memo);
            if (c.refused) {
                ExpectMsg("该记录已被其他操作员修改或删除，请重新打开后再修改！");
                ClickButton(f, "btnOk");
                EXPECT_EQ(int(f.ModalResult), mrNone);
                ClickButton(f, "edtCanCle");
            } else {
                ClickButton(f, "btnOk");
            }
        });
        c.open(c.id, c.parent, 'E');
        Modal.Verify();
        // The other side's value has to survive in both outcomes. A save that goes through must
        // not write back the balance or price it loaded before the posting.
        EXPECT_EQ(Text(std::string("select ") + c.kept + where), c.keptValue);
        if (c.refused)
            EXPECT_NE(Text("select Memo" + where), memo);
        else
            EXPECT_EQ(Text("select Memo" + where), memo);
    }
}

// ---- the messages of the result codes ------------------------------------------------------------

TEST_F(BaseDialogTest, ResultCodesAreToldByModeAndKind)
{
    const std::string dup = "此记录的编号和全名与其它记录相同，与你的配置不符！\r请更改记录或在基本信息设置模块更改配置！";
    struct Case {
        const char* dialog;
        Opener open;
        char mode;
        int code;
        const char* message;   // null: no message
    };
    // The same code can mean different things. -5 says that a class cannot be divided when goods
    // or an account are added, but that the record was deleted when goods are edited or OpenBaseT
    // adds one. -3 has a message when adding and none when editing.
    const Case cases[] = {
        {"TfrmBaseG", OpenBaseG, 'A', -9, dup.c_str()},
        {"TfrmBaseG", OpenBaseG, 'E', -9, dup.c_str()},
        {"TfrmBaseG", OpenBaseG, 'A', -5, "某类不能被分类！"},
        {"TfrmBaseG", OpenBaseG, 'E', -5, "该记录已被删除，请检查！"},
        {"TfrmBaseG", OpenBaseG, 'A', -4, "数据库中已经有相同的记录！"},
        {"TfrmBaseG", OpenBaseG, 'A', -3, "父亲ID号不存在！"},
        {"TfrmBaseG", OpenBaseG, 'E', -3, nullptr},
        {"TfrmBaseG", OpenBaseG, 'A', -7, nullptr},
        {"TfrmuBaseB", OpenBaseB, 'E', -1003, "会计科目的编码不符合用户配置里科目级长设置不能保存！"},
        {"TfrmuBaseB", OpenBaseB, 'A', -6, "某类"},
        {"TfrmuBaseB", OpenBaseB, 'A', -5, "某类不能被分类！"},
        {"TfrmBaseT", OpenBaseT, 'A', -8, "此记录已经过账，不能再分类！"},
        {"TfrmBaseT", OpenBaseT, 'E', -2, "此记录还有库存数量！"},
        {"TfrmBaseT", OpenBaseT, 'A', -5, "该记录已被删除，请检查！"},
        {"TfrmBaseT", OpenBaseT, 'E', -9, dup.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.mode + " " + std::to_string(c.code));
        // An edit needs an existing record and an add an existing parent. For OpenBaseB the one id
        // 0000100016 serves as both.
        const std::string id = c.open == OpenBaseG ? "0000200001" : c.open == OpenBaseB ? "0000100016" : "00001";
        const std::string parent = c.open == OpenBaseG ? "00002" : c.open == OpenBaseB ? "0000100016" : "00000";
        const int calls = SaveCalls();
        Modal.ExpectForm(c.dialog, [&](TForm& f) {
            // The code travels in the full name, and that is the only place the test hands it
            // over: -9 is asked for with 返回码-9.
            Put(f, "edtFullName", "返回码" + std::to_string(c.code));
            if (c.message) ExpectMsg(c.message);
            ClickButton(f, "btnOk");
            EXPECT_EQ(int(f.ModalResult), mrNone);   // any refusal keeps the dialog open
            ClickButton(f, "edtCanCle");
        });
        c.open(c.mode == 'E' ? id : std::string(), parent, c.mode);
        Modal.Verify();
        // Every row costs exactly one call, including those without a message, so the result was
        // the server's and not a check in the dialog.
        EXPECT_EQ(SaveCalls(), calls + 1);
    }
}

TEST_F(BaseDialogTest, NewUnitUnderAClassTakesItsAccountAreaPriceKindAndLimitOnly)
{
    // The class gets values of both sorts: some that a new client takes over and some that it must
    // not, such as CheckDay 15 and CheckBill 1. Each differs from the blank state, so either
    // behaviour can be seen.
    Exec("update d_Utype set BId = '0000100005', AId = '00003', PriceKind = 2, YSlimit = 9000, CheckDay = '15',"
         " CheckBill = 1, Gather = '周五', Telephone = '0571-9' where Id = '00002'");
    Modal.ExpectForm("TfrmBaseK", [&](TForm& f) {
        // Account, area, price kind, limit and telephone come over from the class, the first two
        // shown as name|id. The reconciliation day and bill flag go back to 0, and the collection
        // text and opening total are empty.
        const std::map<std::string, std::string> expected{
            {"edtBid", "应收账款|0000100005"}, {"edtAId", "华北|00003"}, {"cobpricekind", "2"},
            {"edtYSlimit", "9000"},           {"edtTelephone", "0571-9"}, {"cbCheckDay", "0"},
            {"cbCheckBill", "0"},             {"edtGather", ""},          {"edtYSTotal00", ""}};
        for (const auto& [control, value] : expected) EXPECT_EQ(Shown(f, control), value) << control;
        ClickButton(f, "edtCanCle");
    });
    OpenBaseK("", "00002", 'A');
    Modal.Verify();
}

// A voucher clerk viewing an employee (the voucher window's 职员信息 opens
// the record to view) sees the record with 基本工资 empty, the server
// giving the salary only to who keeps the employees or the payroll; the
// keeper of the employees sees it and keeps it on his save.
TEST_F(BaseDialogTest, AVoucherClerkViewsAnEmployeeWithoutHisBaseSalary)
{
    // Employee 00004 gets a login without the manager flag and a single new group, 60, so his
    // rights can be set by changing that group's rows.
    Exec("insert into d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) values ('00004', NULL, 0, '004', '')");
    Exec("insert into d_Group (Id, Name, SysId, Memo) values (60, '账务', 0, '')");
    Exec("insert into d_UserGroup (Eid, GroupId) values ('00004', 60)");
    // Replaces all rights of the group with one: the module whose menu entry calls the given
    // function, with all 51 flags set. The module number is looked up in the menu table; a
    // function not found there would leave the group without any right.
    const auto grant = [this](const char* function) {
        Exec("delete from d_Right where GroupId = 60");
        Exec(std::string("insert into d_Right (GroupId, ModuleNO, Detail) select 60, ModuleNo, '") + std::string(51, '1') +
             "' from d_MenuList where OnClick = '" + function + "'");
    };
    grant("凭证录入");
    LoginAs("00004");
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
        EXPECT_EQ(Shown(f, "edtFullName"), "王芳");
        // Empty and not 0, so that a withheld salary does not look like a salary of nothing.
        EXPECT_EQ(Shown(f, "edtPay"), "");
        ClickButton(f, "edtCanCle");
    });
    OpenBaseE("00003", "00000", 'R');
    Modal.Verify();

    grant("职员");
    // The group's rights changed while 00004 was logged in. Going over to another user and back
    // gives him a fresh login under the new right.
    LoginAs("00000");
    LoginAs("00004");
    Modal.ExpectForm("TfrmBaseE", [&](TForm& f) {
        EXPECT_EQ(Shown(f, "edtPay"), "7000");
        // Just the mobile number is changed. The save must send back the salary it loaded, so 7000
        // is checked again at the end.
        Put(f, "edtMobile", "13900000003");
        ClickButton(f, "btnOk");
    });
    OpenBaseE("00003", "00000", 'E');
    Modal.Verify();
    EXPECT_EQ(Text("select Mobile from d_Employee where Id = '00003'"), "13900000003");
    EXPECT_DOUBLE_EQ(Scalar("select Pay from d_Employee where Id = '00003'").toDouble(), 7000);
}
