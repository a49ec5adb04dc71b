// The SQL texts the client and the server send, as they send them, run on a
// copy of the demo set through the engine's session (translator included):
// the schema must carry every table and column they name, with types that
// make their comparisons work. Each case is one text and the least number
// of rows its last SELECT must return (-1: no rows expected or not checked).
#include "TemplateFixture.h"

#include "platform/sql/Session.h"

#include <gtest/gtest.h>

using namespace karst::database;
using namespace karst::database::test;

namespace {

// One case, an aggregate so the table can fill it with plain braces. Copying it for the test
// parameters copies only a pointer and an int; the pointer stays good because each text in the
// table is a string literal, which lives as long as the program.
struct TextCase {
    // The whole string goes to the session in a single call, so it may hold several statements,
    // such as an Insert followed by Select @@identity, or a Delete followed by an Insert. Odd
    // spacing, mixed case and joined tokens like '2026-03-05'And are part of what is tested;
    // tidying them would test a different text.
    const char* text;
    // A lower bound, not an exact count: with 200, a result of 200 or 250 rows passes and 199
    // fails. Zero would differ from -1: it would still demand a result set, but accept an empty
    // one.
    int minRows;
};

// Order matters, since the cases share one database and see each other's writes. The select on
// d_GZ_BaseSalary for Eid -1 reads back what the insert just before it wrote, and the line put
// into d_BakDly under bill 999 is removed by a later delete. Put a new text that changes rows
// after the selects that count on them. Some minimums are tied together: the bill types below 60
// without 0 must number 24, and the same select without 1 and 11 must give 24 - 2 = 22.
const TextCase Texts[] = {
    // shell: switches, periods, lookups, menu, options, layouts, numbering
    {"select conid, stats from d_SystemCon", 200},
    {"select * from d_MonthProc where period=3", 1},
    {"select period from d_MonthProc  where StartDate<='2026-03-05'And  EndDate>='2026-03-05'", 1},
    {"select Name from  d_Biltype  where  Biltype=12", 1},
    {" select Num from d_stockGoods where Gid='0000100001' and SId='00001'", 1},
    {"select Help from d_menulist  where OnClick='库存状况表'", 1},
    {"select top 1[id]from d_bursary where id like(select sysid from d_cw_ralation where namecn = '应收账款')+'%' and sonnum = 0", 1},
    {"select  Biltype  FROM  d_Bilndx  Where  BilId=1", 1},
    {"select * from  d_File  where  Rec=1 and  Kind='Message'", -1},
    {"select Id,Kind,Topic,Rec,Memo,[FileName1],[File1] from  d_File  where rec=0 ", -1},
    {"select Rec from d_File order by Rec desc", -1},
    {"SELECT Name,Biltype  FROM  d_Biltype  where Biltype in (2,12)", 2},
    {" SELECT *  FROM d_bursary Where ID= '0000100003'", 1},
    {"select *  FROM d_SystemCon where PageId<>140  and visible=1 order by PageId ", 30},
    {"select FullName from  d_Bursary  where  LendYe0<>0  or DebitYe<>0  or  Lend0<>0 or  Debit0<>0", 1},
    {"  Update d_SystemCon SET Stats=1  where ConId=5  Update d_SystemCon SET Stats=0  where ConId=9", -1},
    {"select [Biltype],[columnno],[columnorder],[fieldname], \t[columnname],[visible],[readonly],[required],[canset],"
     "[groupno], \t[display],[DispName],Istitle,[ColWidth] FROM d_BilColumn where display=1 order by Biltype ,columnorder,"
     "Istitle desc",
     500},
    {"select * from  D_Biltype   where Biltype<60 and Biltype<>0  order by  Biltype", 24},
    {"update d_BilColumn set visible = 0 where Biltype = 2 and ColumnNo = 7", -1},
    {"update d_BilColumn set fieldname = '摘要说明' where Biltype = 2 and ColumnNo = 5", -1},
    {"update d_BilColumn set columnorder = '12' where Biltype = 2 and ColumnNo = 13", -1},
    {"update d_bilColumn set colWidth = '80'where biltype= '2'and columnno='14'", -1},
    {"select [name],[stats] from d_SystemCon where conid in (13,48,90)", 3},
    {"Select FormatStr,Name from d_BilType where BilType=2", 1},
    {"SELECT NumberHead FROM d_Biltype WHERE BilType = 2", 1},
    {"update d_SystemCon  set [stats] = 1 where conid = 13", -1},
    {"Update d_BilType Set SNMax = 0", -1},
    {"Update d_billdaynumber Set MaxNo = 0", -1},
    {"Update d_billmonthnumber Set MaxNo = 0", -1},
    // rights and approvals
    {"select Id,Name,SysId,Memo from  d_Group", 3},
    {"select ModuleNo, ParentNo, Caption from d_MenuList where ParentNo = 1000 ", 9},
    {"select DetailNo,Caption from d_MenuDetail  where ModuleNo=40010", -1},
    {"UPDATE d_Right SET  Detail='011' WHERE  GroupId=3 And ModuleNO=40010", -1},
    {"UPDATE d_LoginUser  SET Password=null  where eid='00002'", -1},
    {"select Name,Id , case when u.Eid  Is Null then  0 else 1 end as sel from d_Group as g Left Join (select * from "
     "d_UserGroup where Eid='00001') as u on g.Id = u.GroupId ",
     3},
    {"select * from d_UserGroup where Eid=00001", 1},
    {"Delete from d_UserGroup  where Eid= '00001' Insert Into d_UserGroup(Eid,GroupId) values('00001',3)", -1},
    {"select * from  D_Biltype   where Biltype<60 and Biltype<>0  and Biltype<>1 and Biltype<>11 order by  Biltype", 22},
    {"select e.FullName,e.Id,b.Level from  d_Bilcheck b, d_Employee e  where e.Id=b.Eid and b.Biltype=2", -1},
    {"Update d_Biltype set Inputn=2,Inputname1='制单',Inputname2='审核',Inputname3='',Inputname4='',Inputname5='' where "
     "Biltype=2",
     -1},
    {"Delete from  d_Bilcheck  where level=2  and Biltype=2 Insert Into d_Bilcheck  (Biltype,Level,Eid) values(2,2,'00003')",
     -1},
    // master data
    {"select BilId from d_cw_Account where BId = '0000100003'", 1},
    {"select IsClient from  d_Utype  where IsClient=1  and Id='0000200001'", 1},
    {"select * from  d_File  where  Id='00001' and Kind='d_Employee'", -1},
    {"select *, case sex  when 0 then '男' else '女' end as KindName FROM d_linkMan where Uid='0000200001'", -1},
    {"select * from d_inistockgoods where Gid= '0000100002' and Sid = '00001'", 1},
    // ids pasted without quotes are compared as the original server compared them
    {"select * from d_inistockgoods where Gid= 0000100002 and Sid = 00001", 1},
    {"update d_goods set price1 = 4000 where id = '0000100001'", -1},
    {"select recSalePrice,LowSalePrice,RetailPrice,recBuyPrice from  d_Goods where ID='0000100001'", 1},
    {"select Price1,price2,price3,price4,price5,price6,price7,price8,RetailPrice,LowSalePrice from  d_Goods where "
     "Id='0000100001'",
     1},
    {"select * from d_DepartMent where id=(select Did from d_Employee where id='00001')", 1},
    // bills
    {"Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,Did,"
     "GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,InvoceAmount,"
     "Draft,amount)Values(2,'2026-03-27','JH-2026-00099','进货','0000100001','00002','00001','',3,0,0,'00003','','','',"
     "'00002','','','','','','',0,0,3,1130) Select  @@identity as BilId",
     1},
    {"  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,Block,"
     "BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, CostAmount, "
     "CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,largess,taxtotal,"
     "debit,Lend)Values(999,2,'2026-03-27',3,'0000100001','0000100001','00002','00001','','0000100001','','00003','',"
     "'','','',0,'',0,0,1,1000,1000,1,1000,1000,0,0,13,1130,1130,0,'',1,'','',0,0,130,0,0)",
     -1},
    {"UPDATE  d_Bilndx  Set  Period= 3, Date='2026-03-27',Number='JH-2026-00099',Summary='进货',Uid='0000100001',"
     "Eid='00002',Sid='00001',Sid2='',Did='00003',GatheringDate='',Custom1='',Custom2 = '',Custom3='',amount=1130 "
     ",BilAmount=0,InvoceAmount=0,InputId='00002', InputId1='', InputId2='', InputId3 ='', InputId4='', "
     "SourceBilid=0 Where BilId=1",
     -1},
    {"Insert InTo  d_Order([BilType], [Date], [Number],  [summary],   [MEMO], [Uid], [Eid], [Sid], [Sid2],   [period],  "
     "[InputId], [draft], [orderover], [userover], [todate], [Custom1], [Custom2], [Custom3], [Custom4], [Custom5], "
     "[Did], [Amount]) Values(11,'2026-03-27','XD-2026-00099','','','0000200001','00001','00001','',3,'00001','2','0',"
     "'0','2026-04-10','','','','','','00004',452) Select  @@identity as BilId",
     1},
    {" INSERT INTO [d_OrderDetail]([toNum],[Bid], [Uid], [Eid], [Sid2], [Sid], [Gid], [Num], [discount], "
     "[DiscountPrice], [costAmount], [costprice], [Blockno], [Block], [price], [Amount], [ProDate], [TaxPrice], "
     "[TaxAmount], [Memo], [date], [Kind], [period], [tax], [discountAmount], [Biltype], [Did], [costkind], [red],  "
     "[unit],taxtotal,  [Custom1], [Custom2], [Custom3], [Custom4], [Custom5],BilId)VALUES(0,'','0000200001','00001',"
     "'','00001','0000200004',3,1,150,0,0,0,'',150,450,'',169.5,508.5,'','2026-03-27',1,3,13,450,11,'00004',0,'',0,"
     "58.5,'','','','','',3)",
     -1},
    {"SELECT BILID,Number FROM  d_Order  where Biltype=1   order by Number ", 1},
    {"SELECT BILID,Number FROM  d_Bilndx  where Biltype=12   and  draft=2 order by Number ", 5},
    {"select NUMBER,Date,'    ' as Memo,summary,Amount,BalanceAmount, 0 as GatherAmount,BilId,Biltype  FROM  "
     "d_view_VchBalance  Where  Uid='0000200003'and IsFinished=0  order by BilId",
     1},
    {"Delete d_ProductDetail   WHERE MID=1  Insert InTo d_ProductDetail(GId,Num,Mid,Type)Values('0000100001',1,1,0)  ",
     -1},
    {"select biltype from d_biltype where name = '销售单'", 1},
    {"delete d_Gathering  where BilId=999", -1},
    {"Delete  FROM  d_Bakdly  where BilID=999", -1},
    // ledger
    {" INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary, counttype, No, period, Red, RedOld,  InPutId, "
     "draft, sheet, Amount, RedBilId)VALUES(81,'1',0,'2026-03-27','提现',1,30,3,'F','F','00003',3,1,100,0) Select  "
     "@@identity as BilId",
     1},
    {" INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did, Biltype, DATE, period, readonly, debit, lend, memo, Amount, "
     "DebitNum, LendNum, Kindtype)VALUES(999,'0000100003','','','',81,'2026-03-27',3,0,100,0,'提现',100,0,0,0)",
     -1},
    {"select FullName,ID from  d_loginuser l,d_employee  e where l.eid=e.Id  and  l.Ismanager=1", 1},
    {"select Id,FullName,Name,GroupNo,MaxNo from d_cw_CountType  where GroupNo=1", 1},
    {"select BilId from  d_Cw_Bilndx  where  draft=2 and period=3 and counttype=1  order by No", 5},
    {" select  Id  from  d_GD_Captial   where  OriAmount>AddupAmount  and kind<>1  and Id not in(select Cid  from  "
     "d_GD_CapitalDisCount  where period=3)",
     2},
    {"select StartDate,EndDate,Period from d_MonthProc  order by period ", 13},
    {"select Id,Name from  d_cw_CountType order by Id", 9},
    {"select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", 60},
    {"select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", 20},
    {" DELETE FROM  d_CW_ReportDetail  WHERE Mid=-100", -1},
    {"INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(-100,'货币资金','1','=(1001,期初借方)','','','','','')",
     -1},
    {"select LockEid from  d_cw_ReportMain Where Id=1", 1},
    {"UPDATE d_cw_ReportMain  Set LockEid = '00003'Where Id=1", -1},
    {"SELECT ID, FullName, Memo FROM d_CW_ReportMain  where Period<>0 and Kind= 'B'", -1},
    {"select PerSonCode,Name,Direction from d_cn_MoneyType where ID like 1", 1},
    {"SELECT ct.PerSonCode as MPerSonCode, ct.Name as MName, cd.InAmount, cd.OutAmount, cd.BilId  FROM d_cn_MoneyType ct, "
     "D_cn_MoneyData cd  WHERE cd.TypeID = ct.ID and cd.BilId = '5' order by MPerSonCode",
     -1},
    {"update d_cw_Bilndx set FlowLock = 1, MoneyflowId = '00003'where BilId like '5'", -1},
    {"update d_cw_Bilndx set FlowLock = 0, MoneyflowId = ' 'where BilId like '5'", -1},
    {"SELECT * from  d_bursary  where Id<>'00000' order by PersonCode", 60},
    {"select count(Red) as Num from d_CW_Bilndx where Date >= '2026-01-01' and Date <= '2026-03-31' and Red ='F'", 1},
    // trade books
    {"select * from  d_Goods  order by Rec,PersonCode", 13},
    {"select count(*)  as number from d_stockfenbu", 1},
    {"select T1.sid,T2.fullname from  d_stockfenbu T1 left join d_stock T2 on T1.sid = T2.id", 2},
    {"select c.*, e.FullName as eName,m.Fullname as mName,s.FullName sFullName from d_CheckCount  c Left Join d_Employee "
     "e  on c.Eid=e.Id  Left Join d_Employee  m On  m.Id=c.ModiEId Left Join d_Stock s  ON C.Sid=s.Id",
     -1},
    {"select period,StartDate,EndDate, Datediff(day,StartDate,EndDate)+1  as Days from d_MonthProc order by period", 13},
    {"update d_bilndx set GatheringDate =  '' where BilID =  '2'", -1},
    // cashier, payroll
    {"select  Type,Bid,Debit,Lend  from  d_cn_CashInit  where Type<>0  and Bid='0000100004'", -1},
    {"select  Kind,sum(Isnull(Debit,0))  as Debit,sum(Isnull(lend,0)) as Lend from  d_cn_BankAccount where Period = 0 "
     "and Bid='0000100004' Group by Kind",
     -1},
    {"Delete  from  d_cn_CashInit where type<>0  and  Bid='0000100004' Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)"
     "Values(1,'0000100004',1000,0)",
     -1},
    {"update d_SystemData set SValue='2026-03-31' where SName='CloseAccountCN'", -1},
    {"select BilId from d_cw_BilNdx where type=2 and SourceBilId = -1 and [Date] >='2026-01-01' and [Date] <= '2026-01-31'",
     1},
    {"insert into d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) values(-1, -1, '2026-03-01','1000')", -1},
    {"select Amount from d_GZ_BaseSalary where Eid = -1 and PayItemId = -1 and [Date] = '2026-03-01'", 1},
    {"select id from d_Gz_PayModel where Deleted = 0", -1},
    {"select * from d_Gz_WorkClass where Id in(select Wid from d_Gz_WorkOrder) order by PerSonCode", -1},
    {"select FullName,id from d_Gz_WorkClass where deleted = 0 order by PerSonCode", -1},
    {"select id,PerSonCode,FullName from d_Department where sonnum = 0", 5},
};

// The fixture's state is static because gtest builds a new fixture object for each parameter,
// while the database copy and its session have to last through the whole table. Nothing is rolled
// back or reset between cases.
class ClientTexts : public ::testing::TestWithParam<TextCase> {
protected:
    // Runs once, before the first case of the suite. The steps depend on each other: the path must
    // be set before the copy, and the copy must exist before the session opens it.
    static void SetUpTestSuite()
    {
        // A fixed name, so each run works on the same path and a leftover from an earlier run has
        // to be replaced by the copy below.
        file_ = TempDir() / "texts.db";
        // The texts update, insert and delete, so they must work on a copy and leave the template
        // as it was. Without overwrite_existing the copy would throw when the file from a previous
        // run is still there; with it, each run starts again from the template's rows.
        std::filesystem::copy_file(DemoTemplate(), file_, std::filesystem::copy_options::overwrite_existing);
        // release() gives up the smart pointer's ownership, so from here on the raw static pointer
        // owns the session and TearDownTestSuite has to delete it.
        session_ = karst::sql::Session::openFile(file_).release();
    }
    // Runs once, after the last case. It ends the session but does not remove texts.db, so the
    // state the cases left behind can still be looked at after a failure.
    static void TearDownTestSuite()
    {
        delete session_;
        // Cleared so that no dangling pointer remains in the static, should the suite be set up
        // again in the same process, as happens when gtest repeats its tests.
        session_ = nullptr;
    }
    static std::filesystem::path file_;
    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite, and used by the
    // cases in between without any check for null.
    static karst::sql::Session* session_;
};
// Static members need a definition outside the class. The path is empty until SetUpTestSuite
// assigns it.
std::filesystem::path ClientTexts::file_;
// Null until the set-up has opened the database. Deleting a null pointer does nothing, so the
// tear-down also copes when no session was ever stored.
karst::sql::Session* ClientTexts::session_ = nullptr;

// The body runs once per entry of the table. A case with -1 passes as soon as its text runs
// without an exception; how many rows an Update or Delete touched is not looked at, so one that
// matches nothing passes too.
TEST_P(ClientTexts, RunsOnTheTemplate)
{
    const TextCase& c = GetParam();
    // Declared outside the try block because the row checks after it still need the result.
    karst::sql::ExecResult r;
    // Catching here, rather than leaving the exception to gtest, lets the failure message carry
    // the SQL text as well as the engine's message. The test's own name holds only a number.
    try {
        r = session_->execute(c.text);
    } catch (const std::exception& e) {
        // FAIL() also returns from the test body, so the checks below never see a result that was
        // not filled in.
        FAIL() << e.what() << "\n  in: " << c.text;
    }
    // Negative minimums skip both checks. They are used for statements that return nothing and for
    // selects whose rows may be missing from the demo set, such as those on d_File.
    if (c.minRows >= 0) {
        // ASSERT stops the case here, so the row count is read only when there is a result set.
        // For a batch such as Insert followed by Select @@identity, this also shows that the
        // select's result came through and not just the insert's.
        ASSERT_TRUE(r.hasResultSet) << c.text;
        // The cast keeps the comparison between two signed ints. For a text like select count(*)
        // the minimum of 1 says only that the query gave its single row; the number inside that
        // row is not checked.
        EXPECT_GE(static_cast<int>(r.resultSet.rowCount()), c.minRows) << c.text;
    }
}

// Cases are named by their position from 0, so the first is Texts/ClientTexts.RunsOnTheTemplate/0.
// Gtest wants unique names of letters, digits and underscores, which SQL text could not give. An
// entry added in the middle of the table shifts the numbers of all that follow, so a filter or
// note that uses a number has to be adjusted. A filter that picks a single case also leaves out
// the writes of the cases before it.
INSTANTIATE_TEST_SUITE_P(Texts, ClientTexts, ::testing::ValuesIn(Texts),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::to_string(info.index); });

} // namespace
