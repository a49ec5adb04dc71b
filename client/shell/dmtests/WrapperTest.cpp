// The data module's wrappers and session services against the real server
// on a fresh demo account set.
#include "testing/ClientFixture.h"

#include "SystemMessage.h"
#include "uClientDataSet.h"
#include "uOpeners.h"
#include "uSysComn.h"
#include "KarstOther.h"

#include "platform/core/Format.h"
#include "database/TemplateBuilder.h"

using DmTest = karst::testing::ClientTest<>;

namespace {

// Bill header and lines rendering fixed SQL texts.
class TestTitle : public TTitleData {
public:
    // Returned whatever the mode character is, so a draft and a posting send the same statement.
    std::string sql;
    void GetStrTitle(char, std::string& out) const override { out = sql; }
};
class TestLines : public TBilColumns {
public:
    std::string sql;
    void GetStrDetail(char, std::string& out) const override { out = sql; }
};

// Records message texts for as long as it lives and puts the previous handler back at the end. The
// installed lambda holds this object's address, so a recorder must stay where it was built, and
// nested ones must end in reverse order. Captions and icons are not kept.
struct MessageRecorder {
    std::vector<std::string> texts;
    karst::shell::SystemMessageHandler old;
    MessageRecorder()
    {
        old = karst::shell::SetSystemMessageHandler(
            [this](const karst::shell::SystemMessage& m) { texts.push_back(m.Text); });
    }
    ~MessageRecorder() { karst::shell::SetSystemMessageHandler(old); }
};

} // namespace

TEST(ParamPacket, NoParametersIsNullTrimmedToo)
{
    EXPECT_TRUE(BuildParamPacket({"@@"}, {Variant(0)}).isNull());
    EXPECT_TRUE(BuildParamPacket({" @@ "}, {Variant(0)}).isNull());
    // Each parameter becomes an array of its own: name, value, then a field type derived from the
    // value. The 5 gives ftInteger and the "x" gives ftString.
    const Variant p = BuildParamPacket({"@a", "@b"}, {Variant(5), Variant("x")});
    ASSERT_TRUE(p.isArray());
    ASSERT_EQ(p.count(), 2);
    EXPECT_EQ(p[0][0], Variant("@a"));
    EXPECT_EQ(p[0][1], Variant(5));
    EXPECT_EQ(p[0][2].toInt(), static_cast<int>(TFieldType::ftInteger));
    EXPECT_EQ(p[1][2].toInt(), static_cast<int>(TFieldType::ftString));
    EXPECT_EQ(p[1][3].toInt(), 0);
}

TEST_F(DmTest, OpenSqlAndExecuteSql)
{
    TSClientDataSet ds;
    // No row has period 99. The wrapper answers false but leaves the data set open, so false here
    // means an empty result and not a failed statement.
    EXPECT_FALSE(DmOpenSQL("select * from d_MonthProc where period = 99", &ds));
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(DmOpenSQL("select * from d_MonthProc", &ds));
    EXPECT_EQ(ds.RecordCount(), 13);
    // The result is the number of rows changed, one for each of the two ids.
    EXPECT_EQ(DmExecuteSQL("update d_SystemCon set stats = 1 where conid in (13, 48)"), 2);
}

TEST_F(DmTest, ExecuteProcOutListRules)
{
    TParams outs;
    // Seeded with a name no procedure returns, so a replaced list can be told from one that was
    // merely added to.
    outs.CreateParam(TFieldType::ftString, "@keep", TParamType::ptOutput).SetValue(Variant("old"));
    // An output packet replaces the list.
    DmExecuteProc("d_Get_Systemdata;1", {"@prm_Name", "@prm_Return"}, {Variant("Period"), Variant("")}, &outs);
    EXPECT_EQ(outs.FindParam("@keep"), nullptr);
    ASSERT_NE(outs.FindParam("@prm_Return"), nullptr);
    EXPECT_EQ(outs.ParamByName("@prm_Return").AsString(), "3");
    // A procedure without outputs sends back Null: the list stays as it was.
    DmExecuteProc("d_Set_Systemdata;1", {"@szName", "@szValue"}, {Variant("X"), Variant("1")}, &outs);
    EXPECT_NE(outs.FindParam("@prm_Return"), nullptr);
    // Here 3 is the procedure's return value; its single row is not an output parameter and does
    // not touch the list.
    EXPECT_EQ(DmExecuteProcNoParams("t_NoInput", &outs), 3);
    EXPECT_NE(outs.FindParam("@prm_Return"), nullptr);
    // A return value comes back as the result.
    EXPECT_EQ(DmExecuteProc("d_CheckRight;1", {"@Caption", "@EID"}, {Variant("进货单"), Variant("00000")}), 1);
}

TEST_F(DmTest, OpenProcResultAndOutputsOnly)
{
    TSClientDataSet ds;
    TParams outs;
    outs.CreateParam(TFieldType::ftString, "@old", TParamType::ptOutput);
    // Three results come back by separate ways: the return value 7, four rows in the data set and
    // the outputs in the list.
    const int rc = DmOpenProc("t_RowsAndOut", {"@in", "@io"}, {Variant(4), Variant("a")}, &ds, &outs);
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(ds.RecordCount(), 4);
    ASSERT_EQ(outs.Count(), 2);   // @in is left out, the old content replaced
    // The outputs follow the order in which the procedure declares its parameters.
    EXPECT_EQ(outs[0].Name(), "@io");
    EXPECT_EQ(outs[0].AsString(), "a!");
    EXPECT_EQ(outs[1].Name(), "@out");
    EXPECT_EQ(outs[1].AsString(), "4 rows");
    // "@@" sends a Null packet: a procedure without inputs runs, one with
    // inputs refuses it.
    EXPECT_EQ(DmOpenProcNoParams("t_NoInput", &ds), 3);
    // The second open replaces the four rows of the first; nothing is appended.
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(DmOpenProc("t_NoInput", {" @@ "}, {Variant(0)}, &ds), 3);
    EXPECT_THROW(DmOpenProcNoParams("t_RowsAndOut", &ds), Exception);
}

TEST_F(DmTest, SystemDataRoundTripWithQuote)
{
    // The quote stands in both the name and the value, so writing and reading must each carry it
    // through.
    SetSystemData("Company'X", "O'Brien");
    std::string v;
    GetSystemData("Company'X", v);
    EXPECT_EQ(v, "O'Brien");
    // An unknown name clears the argument, so v does not keep the value read before.
    GetSystemData("NoSuchName", v);
    EXPECT_EQ(v, "");
    // Quoted look-ups reach the database with the quote intact.
    DmExecuteSQL("update d_MenuList set Help = 'obrien' where ModuleNo = 10005");
    // The doubled quote belongs to the SQL literal; the stored text is O'Brien, which the look-up
    // below passes undoubled.
    DmExecuteSQL("update d_MenuList set OnClick = 'O''Brien' where ModuleNo = 10005");
    std::string topic;
    GetHelpTopic("O'Brien", topic);
    EXPECT_EQ(topic, "obrien");
    std::string qty = "x";
    // Without a stock row the answer is "0", written over the old content.
    GetStockQty("O'Brien", "00001", qty);
    EXPECT_EQ(qty, "0");
    std::string period = "unchanged";
    // The whole text counts as one date value. It matches no period, and the argument is then left
    // as it was, unlike the cleared value of GetSystemData.
    PeriodOfDate("x' or '1'='1", period);
    EXPECT_EQ(period, "unchanged");
}

TEST_F(DmTest, PeriodsSwitchesAndDigits)
{
    EXPECT_EQ(GetCurrentPeriod(), 3);
    // Besides its answer, the call fills the global start and end dates, here the first and last
    // day of March.
    EXPECT_TRUE(LoadCurrentPeriod());
    EXPECT_EQ(PeriodStartDate, "2026-03-01");
    EXPECT_EQ(PeriodEndDate, "2026-03-31");
    std::string s = "a", e = "b";
    // A period that does not exist leaves both arguments alone.
    GetPeriodDates(99, s, e);
    EXPECT_EQ(s, "a");
    // February 2026 has 28 days, so the end date is the 28th.
    GetPeriodDates(2, s, e);
    EXPECT_EQ(e, "2026-02-28");
    std::string p;
    PeriodOfDate("2026-02-10", p);
    EXPECT_EQ(p, "2");
    std::string year;
    GetCurrentYear(year);
    EXPECT_EQ(year, "2026");
    EXPECT_EQ(LoginYear(), 2026);

    DmExecuteSQL("update d_SystemCon set stats = 1 where conid = 14");
    DmExecuteSQL("update d_SystemCon set stats = 0 where conid = 15");
    // Set to true beforehand, so the false found later proves that loading overwrites an old value
    // and does not only switch entries on.
    SystemSwitches[15] = true;
    LoadSystemSwitches();
    EXPECT_TRUE(SystemSwitch(14));
    EXPECT_FALSE(SystemSwitch(15));

    SetSystemData("AmountDigit", "1");
    // One digit gives one decimal place, hence "0.0".
    LoadNumberDigits();
    EXPECT_EQ(AmountFormat, "0.0");
    // The formats are process-wide and outlive this test's account set, so they go back to two
    // digits for the tests that follow.
    SetNumberDigits(2, 2, 2, 2, 2);
}

TEST(DayCount, Table)
{
    // The later date comes first and both ends count: the 1st to the 5th is 5 days, not 4.
    EXPECT_EQ(DayCountBetween("2024-03-05", "2024-03-01"), 5);
    EXPECT_EQ(DayCountBetween("2024-03-01", "2024-03-05"), 0);
    // Equal dates give 0 and not 1, so the inclusive count starts only when the first date is
    // later.
    EXPECT_EQ(DayCountBetween("2024-03-01", "2024-03-01"), 0);
    EXPECT_EQ(DayCountBetween("", "2024-03-01"), 0);
    // There is no month 13; a date that cannot be read gives 0, as the empty one above does.
    EXPECT_EQ(DayCountBetween("2024-03-01", "2024-13-01"), 0);
    EXPECT_EQ(DayCountBetween("2024-03-01", "2024-02-28"), 3);   // leap year
}

TEST(ParentTree, Table)
{
    std::string p = "x";
    // An id is made of five-digit groups, and the parent is the id without its last group: 00001
    // 00002 gives 00001.
    ParentTreeId("0000100002", p);
    EXPECT_EQ(p, "00001");
    // The spaces are trimmed first. A single group has no group left to drop, so its parent is the
    // root 00000.
    ParentTreeId(" 00001 ", p);
    EXPECT_EQ(p, "00000");
    // Less than one full group has no parent, and the earlier result is cleared.
    ParentTreeId("0001", p);
    EXPECT_EQ(p, "");
    ParentTreeId("000010000200003", p);
    EXPECT_EQ(p, "0000100002");
}

TEST_F(DmTest, RightsAdministratorAndGroupUnion)
{
    OperatorID = "00000";
    EXPECT_TRUE(CheckRight("进货单"));
    std::string rights;
    GetRightString("进货单", rights);
    // One character for each of the 101 detail positions, all granted to the administrator.
    EXPECT_EQ(rights, std::string(101, '1'));

    // Operator 00001 is in group 3 only; give him a second group with a
    // different detail text for the same function.
    DmExecuteSQL("insert into d_Group (Id, Name, SysId) values (7, '测试组', 0)");
    DmExecuteSQL("insert into d_UserGroup (Eid, GroupId) values ('00001', 7)");
    // The group's existing entry goes first, so the result depends only on the two detail texts
    // inserted next.
    DmExecuteSQL("delete from d_Right where GroupId = 3 and ModuleNO = (select ModuleNo from d_MenuList where OnClick = '进货单')");
    DmExecuteSQL("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNo, '10' from d_MenuList where OnClick = '进货单'");
    DmExecuteSQL("insert into d_Right (GroupId, ModuleNO, Detail) select 7, ModuleNo, '01' from d_MenuList where OnClick = '进货单'");
    // The right functions take no operator argument; they follow this global.
    OperatorID = "00001";
    rights = "";
    GetRightString("进货单", rights);
    // The groups are joined position by position: "10" and "01" make "11". The short texts count
    // as zeros beyond their end, which fills the remaining 99 of the 101 places.
    EXPECT_EQ(rights, "11" + std::string(99, '0'));
    EXPECT_TRUE(CheckRight("进货单"));
    EXPECT_FALSE(CheckRight("科目余额表"));
    // The chief accountant holds every right.
    OperatorID = "00003";
    EXPECT_TRUE(CheckRight("科目余额表"));
}

TEST_F(DmTest, EventLogWritesOneEntry)
{
    WriteEventLog('I', "进入[O'Brien模块]");
    // The condition covers the operator's name and id too, which the call does not receive and
    // which come from the login state. The quote is doubled only for this SQL literal.
    EXPECT_EQ(Scalar("select count(*) from d_EventLog where Event = '进入[O''Brien模块]' and Employee = '系统管理员'"
                     " and Mode = 'I' and Eid = '00000'").toInt(),
              1);
    const std::string date = Scalar("select max(LogDate) from d_EventLog").toString();
    // Nineteen characters is the length of a date and time such as 2026-03-05 10:20:30, so the
    // time must be there as well.
    EXPECT_EQ(date.size(), 19u);
    EXPECT_EQ(date[4], '-');
}

TEST_F(DmTest, BillNumbers)
{
    DmExecuteSQL("update d_Biltype set SNMax = 7, NumberHead = 'JH' where Biltype = 2");
    TBills b;
    b.BilType = 2;
    b.numberhead = "JH";
    // The parts are separated by carriage returns. The quoted part is replaced by the number head
    // JH, the date mask gives 20240305, the dash stands for itself, and [000] is the stored
    // maximum plus one in three digits: 7 + 1 is 008.
    b.FormatStr = "\"单据前缀\"\ryyyymmdd\r-\r[000]";
    std::string number;
    FormatBillNumber(b, number, EncodeDate(2024, 3, 5));
    EXPECT_EQ(number, "JH20240305-008");

    // A format with only the counter shows the same step without head or date: 41 + 1 is 042.
    DmExecuteSQL("update d_Biltype set SNMax = 41 where Biltype = 2");
    b.FormatStr = "[000]";
    FormatBillNumber(b, number, EncodeDate(2024, 3, 5));
    EXPECT_EQ(number, "042");
    b.FormatStr = "]x[000";   // no pair: stays as it is
    FormatBillNumber(b, number, EncodeDate(2024, 3, 5));
    EXPECT_EQ(number, "]x[000");

    // Day counters, and "every number counts" advancing on each request.
    SetSystemData("Brule3", "2");
    std::string c;
    // The first request of a day finds no count yet and answers 0.
    EXPECT_TRUE(GetBillCounter(2, "2026-03-05", c));
    EXPECT_EQ(c, "0");
    SetSystemData("Brule2", "1");
    // The request made before the switch was set did not advance the counter, so two requests
    // after it end on 1 and not on 2.
    GetBillCounter(2, "2026-03-05", c);
    GetBillCounter(2, "2026-03-05", c);
    EXPECT_EQ(c, "1");
    // Another day has a counter of its own, which starts from 0 again.
    GetBillCounter(2, "2026-03-06", c);
    EXPECT_EQ(c, "0");
    // Shared counter.
    SetSystemData("Brule1", "1");
    SetSystemData("Brule2", "0");
    SetSystemData("Brule3", "0");
    SetSystemData("SNMax", "12");
    // Bill type 3 now reads the one number kept in the system data, not the count per day or the
    // maximum of its type.
    GetBillCounter(3, "2026-03-05", c);
    EXPECT_EQ(c, "12");
}

TEST_F(DmTest, VoucherNumbers)
{
    const int last = Scalar("select max(No) from d_CW_Bilndx where period = 3 and counttype = 1").toInt();
    std::string number, date2 = "keep";
    // Kind 2 asks for the next free number in the period of the given date, one above the highest
    // in use.
    GetVoucherNumber(2, "2026-03-05", "", number, date2);
    EXPECT_EQ(number, std::to_string(last + 1));
    // The checks on an existing number run only when the period has a voucher.
    if (last > 0) {
        // Kind 1 asks whether a number is taken, written as period and number: "yes" if so, an
        // empty text if not.
        GetVoucherNumber(1, "03-" + std::to_string(last), "0", number, date2);
        EXPECT_EQ(number, "yes");
    }
    GetVoucherNumber(1, "03-9999", "0", number, date2);
    EXPECT_EQ(number, "");
    // Neighbour dates around a number: none after the last one.
    if (last > 1) {
        // Kind 3 puts the date before the number into the first result and the date after it into
        // the second.
        GetVoucherNumber(3, "03", std::to_string(last), number, date2);
        EXPECT_EQ(number.substr(0, 7), "2026-03");
        EXPECT_EQ(date2, "");
    }
}

TEST_F(DmTest, SaveBilModesAndCodes)
{
    TestTitle t;
    TestLines l;
    t.sql = "insert into d_Bilndx (BilType, Date, Number, Draft) values (2, '2026-03-05', 'O''Brien-1', 3)";
    // #Bilid# stands for the id of the header row, which is not known until the header has been
    // inserted.
    l.sql = "insert into d_BakDly (Bilid, BilType, Gid) values (#Bilid#, 2, 'G')";
    std::string g = "g", u = "u", b = "b", s = "s";
    int id = -7;
    // Mode D stores a draft. Success is a positive result, and the id argument stays untouched, as
    // the -7 shows.
    EXPECT_GT(DmSaveBil(t, l, g, u, b, s, id, 'D'), 0);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'O''Brien-1'").toInt(), 1);

    // Mode S posts as well. Success is now 0, and the new id comes back through the argument.
    EXPECT_EQ(DmSaveBil(t, l, g, u, b, s, id, 'S'), 0);
    EXPECT_GT(id, 0);
    // The header was inserted with Draft 3; reading 2 proves that the posting procedure ran on
    // this bill.
    EXPECT_EQ(Scalar("select Draft from d_Bilndx where BilId = " + std::to_string(id)).toInt(), 2);

    // The failing posts carry a number of their own: the posted bill holds
    // the first one, and the server refuses a posted number twice.
    t.sql = "insert into d_Bilndx (BilType, Date, Number, Draft) values (2, '2026-03-05', 'O''Brien-2', 3)";
    l.sql = "insert into d_BakDly (Bilid, BilType, Gid) values (#Bilid#, 2, 'BAD1')";
    id = -7;
    // The posting did set a goods id, yet with -1 the wrapper leaves the caller's four texts as
    // they were. Only -13 copies them out, as the next save shows.
    EXPECT_EQ(DmSaveBil(t, l, g, u, b, s, id, 'S'), -1);
    EXPECT_EQ(g, "g");
    EXPECT_EQ(s, "s");

    l.sql = "insert into d_BakDly (Bilid, BilType, Gid) values (#Bilid#, 2, 'BAD13')";
    EXPECT_EQ(DmSaveBil(t, l, g, u, b, s, id, 'S'), -13);
    EXPECT_EQ(g, "G13");
    EXPECT_EQ(u, "U13");
    EXPECT_EQ(b, "B13");
    EXPECT_EQ(s, "S13");

    // A posted bill saved again as new sends bill id 0: a new row.
    t.sql = "insert into d_Bilndx (BilType, Date, Number, Draft) values (2, '2026-03-05', 'O''Brien-1', 3)";
    // An id that would name an existing bill; the copy flag must override it.
    t.BilId = 999999;
    t.CopyFlag = true;
    l.sql = "insert into d_BakDly (Bilid, BilType, Gid) values (#Bilid#, 2, 'G')";
    EXPECT_GT(DmSaveBilSimple(t, l, 'D'), 0);
    // The draft, the posted bill and this copy make three. The refused postings used the other
    // number and do not count.
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'O''Brien-1'").toInt(), 3);
}

TEST_F(DmTest, SaveCountErrorTextOnlyForStoredVoucher)
{
    const std::string head =
        " INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary, counttype, No, period, Red, RedOld,"
        "  InPutId, draft, sheet, Amount, RedBilId)VALUES(81,'1',0,'2026-03-05','O''Brien',1,99,3,'F','F','00000',3,0,0,0)";
    // A single line with 10 on the debit side and 0 on the other.
    const std::string lines = " INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did, Biltype, DATE, period, readonly, debit, lend,"
                              " memo, Amount, DebitNum, LendNum, Kindtype)VALUES(#Bilid#,'0000100003','','','',81,"
                              "'2026-03-05',3,0,10,0,'',0,0,0,0)";
    std::string err = "keep";
    // Id 0 stands for a new voucher, and the error text is left alone. With the id 123456 of the
    // second call the text is replaced; the starting value "keep" makes the two cases
    // distinguishable.
    DmSaveCount(head, lines, 0, err);
    EXPECT_EQ(err, "keep");
    DmSaveCount(head, lines, 123456, err);
    EXPECT_NE(err, "keep");
}

TEST_F(DmTest, RedReverseMessages)
{
    // The outcome is shown through ShowSystemMessage, success included, so the recorder captures
    // the text and its error number.
    MessageRecorder rec;
    EXPECT_FALSE(RedReverseBill(987654));
    ASSERT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.texts[0], "单据不存在(错误号：-2)");

    // A posted bill of the demo company is reversed once; a second time it
    // is refused as already reversed.
    const std::string open = "select min(BilId) from d_Bilndx where Draft = 2 and Red = 'F' and RedOld = 'F'";
    // The smallest posted bill that neither is a reversal nor has been reversed; the same query
    // later passes over the bill used here.
    const int posted = Scalar(open).toInt();
    ASSERT_GT(posted, 0);
    EXPECT_TRUE(RedReverseBill(posted));
    EXPECT_EQ(rec.texts.back(), "红冲成功！");
    EXPECT_FALSE(RedReverseBill(posted));
    EXPECT_EQ(rec.texts.back(), "单据已经红冲(错误号：-4)");
    // A date in a closed period is refused.
    const int other = Scalar(open).toInt();
    ASSERT_GT(other, 0);
    // The login date serves as the date of the reversal. January lies before the current period 3.
    LoginDate = EncodeDate(karst::database::DemoYear, 1, 15);
    EXPECT_FALSE(RedReverseBill(other));
    EXPECT_EQ(rec.texts.back(), "红冲日期不在未结账的会计期间内(错误号：-12)");
}

TEST_F(DmTest, LookUps)
{
    std::string name;
    GetBillTypeName(2, name);
    EXPECT_EQ(name, "进货单");
    std::string id;
    GetRelationAccountId("库存商品", id);
    // Only the start is compared, so an account below 0000100001 passes as well.
    EXPECT_EQ(id.rfind("0000100001", 0), 0u) << id;
    // (stock is the postings'; the test puts a row straight into the file)
    Exec("insert into d_stockGoods (Gid, SId, Num) values ('O''Brien', '00001', 12.5)");
    std::string qty;
    // The quantity comes back as text without padding, "12.5".
    GetStockQty("O'Brien", "00001", qty);
    EXPECT_EQ(qty, "12.5");
}

TEST(Openers, NotBuiltAnswersWithMessage)
{
    MessageRecorder rec;
    TOpenerTable& t = TOpenerTable::Instance();
    EXPECT_TRUE(t.Known("OpenBilBuySale"));
    EXPECT_TRUE(t.Known("OpenBursaryCheck"));
    // A name can be known to the table without having a function behind it; only a registered
    // function makes it built.
    EXPECT_FALSE(t.Built("OpenGoodsStatus"));
    EXPECT_FALSE(t.Open("OpenGoodsStatus"));
    EXPECT_FALSE(t.Open("NoSuchOpener"));
    // Both refused calls report by message, the known but unbuilt name and the unknown one alike.
    ASSERT_EQ(rec.texts.size(), 2u);
    EXPECT_EQ(rec.texts[0], "该功能正在开发中...");
    int seen = 0;
    // The function refers to a local variable, while the table is a single instance that outlives
    // the test. It has to be unregistered before the test ends.
    t.Register("OpenGoodsStatus", [&](const TOpenerArgs& a) {
        seen = a.BilId;
        return true;
    });
    TOpenerArgs args;
    args.BilId = 5;
    EXPECT_TRUE(t.Open("OpenGoodsStatus", args));
    EXPECT_EQ(seen, 5);
    t.Unregister("OpenGoodsStatus");
    EXPECT_FALSE(t.Built("OpenGoodsStatus"));
}

TEST(ShellProcedures, InTheGlobalRegistryOfEveryProgram)
{
    // Programs that link the account-set library (the server among them)
    // find the procedures without registering them themselves.
    const auto& g = karst::sql::ProcedureRegistry::global();
    // Some names carry the ";1" suffix and some do not. d_CheckRight is called with it in an
    // earlier test and looked up without it here, so the registry must accept both forms.
    for (const char* name : {"d_Get_Systemdata;1", "d_Set_Systemdata", "d_CheckRight", "d_GetRightDetail",
                             "d_GetEventLog", "d_GetBilNumber", "D_CW_GetBilNumber", "D_CreateRedBil"})
        EXPECT_NE(g.find(name), nullptr) << name;
}
