// The corpus: every SQL text the client and the server send, with sample
// values filled in, run through the session against a small account set
// with the tables and columns the texts name. Each row states what the
// original server answered: the number of rows, the rows affected, the new
// identity, and a value of the first row. Every case runs in a transaction
// that is rolled back afterwards, so each one sees the seed data.
#include "SqlFixture.h"

using namespace karst::sql;
using karst::sql::testing::HomeFixture;

namespace {

// Every expectation in the tables below is counted against these rows, so a changed seed changes
// answers elsewhere. One more d_BilType row numbered between 1 and 59 would make r1 S25 return 6
// rows instead of 5, and r1 S34 and S36 change 8 instead of 7. Tables with AUTOINCREMENT get their
// keys from the order of the inserts: three d_Bilndx rows take 1 to 3, which is why r1 S2 expects
// BilId=4. Some rows exist only to be filtered out: in d_GD_Captial, 002, 003 and 004 each fail a
// different condition of r6 T7, leaving 001.
const char* kSchema = R"SQL(
CREATE TABLE cs (id INTEGER PRIMARY KEY, fullname VARCHAR(50) COLLATE CHS);
CREATE TABLE d_SystemCon (ConId INTEGER PRIMARY KEY, Name VARCHAR(100) COLLATE CHS, Stats BIT, PageId INTEGER, visible BIT);
CREATE TABLE d_SystemData (SName VARCHAR(50) COLLATE CHS PRIMARY KEY, SValue VARCHAR(255) COLLATE CHS);
CREATE TABLE d_MonthProc (period INTEGER PRIMARY KEY, StartDate DATE, EndDate DATE);
CREATE TABLE d_BilType (BilType INTEGER PRIMARY KEY, Name VARCHAR(20) COLLATE CHS, FormatStr VARCHAR(200) COLLATE CHS,
  NumberHead VARCHAR(10) COLLATE CHS, SNMax INTEGER, Summary VARCHAR(50) COLLATE CHS, Inputn INTEGER,
  InputName1 VARCHAR(20) COLLATE CHS, InputName2 VARCHAR(20) COLLATE CHS, InputName3 VARCHAR(20) COLLATE CHS,
  InputName4 VARCHAR(20) COLLATE CHS, InputName5 VARCHAR(20) COLLATE CHS);
CREATE TABLE d_billdaynumber (BilType INTEGER, MaxNo INTEGER);
CREATE TABLE d_billmonthnumber (BilType INTEGER, MaxNo INTEGER);
CREATE TABLE d_stockGoods (Gid VARCHAR(25) COLLATE CHS, SId VARCHAR(10) COLLATE CHS, Num FLOAT);
CREATE TABLE d_inistockgoods (Gid VARCHAR(25) COLLATE CHS, Sid VARCHAR(10) COLLATE CHS, Num FLOAT);
CREATE TABLE d_MenuList (ModuleNo INTEGER PRIMARY KEY, ParentNo INTEGER, Caption VARCHAR(50) COLLATE CHS,
  OnClick VARCHAR(50) COLLATE CHS, Help VARCHAR(100) COLLATE CHS);
CREATE TABLE d_MenuDetail (ModuleNo INTEGER, DetailNo INTEGER, Caption VARCHAR(50) COLLATE CHS);
CREATE TABLE d_Group (Id INTEGER PRIMARY KEY, Name VARCHAR(50) COLLATE CHS, SysId VARCHAR(10) COLLATE CHS, Memo VARCHAR(100) COLLATE CHS);
CREATE TABLE d_Right (GroupId INTEGER, ModuleNO INTEGER, Detail VARCHAR(50) COLLATE CHS);
CREATE TABLE d_LoginUser (eid VARCHAR(10) COLLATE CHS PRIMARY KEY, Password VARCHAR(100) COLLATE CHS, Ismanager BIT);
CREATE TABLE d_UserGroup (Eid VARCHAR(10) COLLATE CHS, GroupId INTEGER);
CREATE TABLE d_Bilcheck (Biltype INTEGER, Level INTEGER, Eid VARCHAR(10) COLLATE CHS);
CREATE TABLE d_Employee (Id VARCHAR(10) COLLATE CHS PRIMARY KEY, FullName VARCHAR(50) COLLATE CHS, Did VARCHAR(10) COLLATE CHS);
CREATE TABLE d_DepartMent (id VARCHAR(10) COLLATE CHS PRIMARY KEY, FullName VARCHAR(50) COLLATE CHS,
  PerSonCode VARCHAR(20) COLLATE CHS, sonnum INTEGER);
CREATE TABLE d_bursary (id VARCHAR(25) COLLATE CHS PRIMARY KEY, FullName VARCHAR(50) COLLATE CHS, Name VARCHAR(50) COLLATE CHS,
  sonnum INTEGER, LendYe0 FLOAT, DebitYe FLOAT, Lend0 FLOAT, Debit0 FLOAT, deleted BIT, leveal INTEGER,
  personcode VARCHAR(25) COLLATE CHS);
CREATE TABLE d_cw_ralation (sysid VARCHAR(25) COLLATE CHS, namecn VARCHAR(50) COLLATE CHS);
CREATE TABLE d_Goods (Id VARCHAR(25) COLLATE CHS PRIMARY KEY, FullName VARCHAR(66) COLLATE CHS, PersonCode VARCHAR(26) COLLATE CHS,
  Rec INTEGER, Standard VARCHAR(40) COLLATE CHS, type VARCHAR(40) COLLATE CHS, Area VARCHAR(30) COLLATE CHS,
  Unit1 VARCHAR(8) COLLATE CHS, recSalePrice FLOAT, LowSalePrice FLOAT, RetailPrice FLOAT, recBuyPrice FLOAT,
  Price1 FLOAT, Price2 FLOAT, Price3 FLOAT, Price4 FLOAT, Price5 FLOAT, Price6 FLOAT, Price7 FLOAT, Price8 FLOAT);
CREATE TABLE d_Bilndx (BilId INTEGER PRIMARY KEY AUTOINCREMENT, BilType INTEGER, Date DATE, Number VARCHAR(30) COLLATE CHS,
  Summary VARCHAR(100) COLLATE CHS, Uid VARCHAR(25) COLLATE CHS, Eid VARCHAR(25) COLLATE CHS, Sid VARCHAR(25) COLLATE CHS,
  Sid2 VARCHAR(25) COLLATE CHS, Period INTEGER, SourceBilid INTEGER, SourceBilType INTEGER, Did VARCHAR(25) COLLATE CHS,
  GatheringDate DATE, Custom1 VARCHAR(50) COLLATE CHS, Custom2 VARCHAR(50) COLLATE CHS, Custom3 VARCHAR(50) COLLATE CHS,
  MEMO VARCHAR(100) COLLATE CHS, InputId VARCHAR(10) COLLATE CHS, InputId1 VARCHAR(10) COLLATE CHS,
  InputId2 VARCHAR(10) COLLATE CHS, InputId3 VARCHAR(10) COLLATE CHS, InputId4 VARCHAR(10) COLLATE CHS, BillType INTEGER,
  InvoceAmount FLOAT, Draft INTEGER, amount FLOAT);
CREATE TABLE d_Order (BilId INTEGER PRIMARY KEY AUTOINCREMENT, BilType INTEGER, Date DATE, Number VARCHAR(30) COLLATE CHS,
  summary VARCHAR(100) COLLATE CHS, MEMO VARCHAR(100) COLLATE CHS, Uid VARCHAR(25) COLLATE CHS, Eid VARCHAR(25) COLLATE CHS,
  Sid VARCHAR(25) COLLATE CHS, Sid2 VARCHAR(25) COLLATE CHS, period INTEGER, InputId VARCHAR(10) COLLATE CHS, draft INTEGER,
  orderover BIT, userover BIT, todate DATE, Custom1 VARCHAR(50) COLLATE CHS, Custom2 VARCHAR(50) COLLATE CHS,
  Custom3 VARCHAR(50) COLLATE CHS, Custom4 VARCHAR(50) COLLATE CHS, Custom5 VARCHAR(50) COLLATE CHS,
  Did VARCHAR(25) COLLATE CHS, Amount FLOAT);
CREATE TABLE d_OrderDetail (Id INTEGER PRIMARY KEY AUTOINCREMENT, BilId INTEGER, toNum FLOAT, Bid INTEGER,
  Gid VARCHAR(25) COLLATE CHS, Num FLOAT, Price FLOAT, Custom5 VARCHAR(50) COLLATE CHS);
CREATE TABLE d_BakDly (Id INTEGER PRIMARY KEY AUTOINCREMENT, Bilid INTEGER, BilType INTEGER, Date DATE, Period INTEGER,
  Bid INTEGER, Gid VARCHAR(25) COLLATE CHS, Num FLOAT, Price FLOAT, debit FLOAT, Lend FLOAT);
CREATE TABLE d_File (Rec INTEGER PRIMARY KEY AUTOINCREMENT, Id VARCHAR(25) COLLATE CHS, Kind VARCHAR(20) COLLATE CHS,
  Topic VARCHAR(100) COLLATE CHS, Memo TEXT COLLATE CHS, FileName1 VARCHAR(100) COLLATE CHS, File1 BLOB);
CREATE TABLE d_BilColumn (Biltype INTEGER, ColumnNo INTEGER, columnorder INTEGER, fieldname VARCHAR(30) COLLATE CHS,
  columnname VARCHAR(30) COLLATE CHS, visible BIT, readonly BIT, required BIT, canset BIT, groupno INTEGER, display BIT,
  DispName VARCHAR(30) COLLATE CHS, Istitle BIT, ColWidth INTEGER, IsData BIT, DispTotal BIT, Datatype INTEGER,
  PVisible BIT, SVisible BIT);
CREATE TABLE d_cw_Account (BilId INTEGER, BId VARCHAR(25) COLLATE CHS);
CREATE TABLE d_Utype (Id VARCHAR(25) COLLATE CHS PRIMARY KEY, IsClient INTEGER, FullName VARCHAR(66) COLLATE CHS,
  PerSonCode VARCHAR(26) COLLATE CHS, SonNum INTEGER);
CREATE TABLE d_LinkMan (id INTEGER PRIMARY KEY, Uid VARCHAR(25) COLLATE CHS, Name VARCHAR(20) COLLATE CHS, sex INTEGER);
CREATE TABLE d_Gathering (BilId INTEGER, Amount FLOAT);
CREATE TABLE d_ProductDetail (GId VARCHAR(25) COLLATE CHS, Num FLOAT, Mid INTEGER, Type INTEGER);
CREATE TABLE d_CW_Bilndx (BilId INTEGER PRIMARY KEY AUTOINCREMENT, Biltype INTEGER, Type INTEGER, SourceBilId INTEGER,
  Date DATE, summary VARCHAR(100) COLLATE CHS, counttype INTEGER, No INTEGER, period INTEGER, Red VARCHAR(1) COLLATE CHS,
  RedOld VARCHAR(1) COLLATE CHS, InPutId VARCHAR(10) COLLATE CHS, draft INTEGER, sheet INTEGER, Amount FLOAT,
  RedBilId INTEGER, FlowLock BIT DEFAULT 0, MoneyflowId VARCHAR(10) COLLATE CHS DEFAULT '');
CREATE TABLE d_cw_BakDly (BilId INTEGER, Bid VARCHAR(25) COLLATE CHS, Uid VARCHAR(25) COLLATE CHS, Eid VARCHAR(10) COLLATE CHS,
  Did VARCHAR(10) COLLATE CHS, Biltype INTEGER, DATE DATE, period INTEGER, readonly BIT, debit FLOAT, lend FLOAT,
  memo VARCHAR(100) COLLATE CHS, Amount FLOAT, DebitNum FLOAT, LendNum FLOAT, Kindtype INTEGER);
CREATE TABLE d_cw_CountType (Id INTEGER PRIMARY KEY, FullName VARCHAR(50) COLLATE CHS, Name VARCHAR(10) COLLATE CHS,
  GroupNo INTEGER, MaxNo INTEGER);
CREATE TABLE d_GD_Captial (Id VARCHAR(10) COLLATE CHS, OriAmount FLOAT, AddupAmount FLOAT, kind INTEGER);
CREATE TABLE d_GD_CapitalDisCount (Cid VARCHAR(10) COLLATE CHS, period INTEGER);
CREATE TABLE d_CN_MoneyType (ID INTEGER PRIMARY KEY, PerSonCode VARCHAR(20) COLLATE CHS, Name VARCHAR(50) COLLATE CHS,
  Direction INTEGER);
CREATE TABLE D_cn_MoneyData (TypeID INTEGER, InAmount FLOAT, OutAmount FLOAT, BilId INTEGER);
CREATE TABLE d_CW_ReportDetail (Mid INTEGER, A VARCHAR(100) COLLATE CHS, B VARCHAR(100) COLLATE CHS, C VARCHAR(100) COLLATE CHS,
  D VARCHAR(100) COLLATE CHS, E VARCHAR(100) COLLATE CHS, F VARCHAR(100) COLLATE CHS, G VARCHAR(100) COLLATE CHS,
  H VARCHAR(100) COLLATE CHS);
CREATE TABLE d_cw_ReportMain (Id INTEGER PRIMARY KEY, LockEid VARCHAR(10) COLLATE CHS, FullName VARCHAR(50) COLLATE CHS,
  Memo VARCHAR(100) COLLATE CHS, Period INTEGER, Kind VARCHAR(10) COLLATE CHS);
CREATE TABLE d_stockfenbu (sid VARCHAR(10) COLLATE CHS);
CREATE TABLE d_stock (id VARCHAR(10) COLLATE CHS PRIMARY KEY, fullname VARCHAR(50) COLLATE CHS, sonnum INTEGER,
  personcode VARCHAR(20) COLLATE CHS);
CREATE TABLE d_Price (Gid VARCHAR(25) COLLATE CHS, Uid VARCHAR(25) COLLATE CHS, Price FLOAT, disCount FLOAT);
CREATE TABLE d_CheckCount (Mid INTEGER PRIMARY KEY, Tag BIT, Eid VARCHAR(10) COLLATE CHS, ModiEId VARCHAR(10) COLLATE CHS,
  Sid VARCHAR(10) COLLATE CHS);
CREATE TABLE d_checkCountDetail (Mid INTEGER, Gid VARCHAR(25) COLLATE CHS);
CREATE TABLE d_cn_CashInit (type INTEGER, Bid VARCHAR(25) COLLATE CHS, Debit FLOAT, Lend FLOAT);
CREATE TABLE d_cn_BankAccount (Kind INTEGER, Debit FLOAT, lend FLOAT, Period INTEGER, Bid VARCHAR(25) COLLATE CHS);
CREATE TABLE d_GZ_BaseSalary (Eid INTEGER, PayItemId INTEGER, Date DATE, Amount FLOAT);
CREATE TABLE d_Gz_WorkClass (Id INTEGER PRIMARY KEY, FullName VARCHAR(50) COLLATE CHS, PerSonCode VARCHAR(20) COLLATE CHS,
  memo VARCHAR(100) COLLATE CHS, deleted BIT);
CREATE TABLE d_Gz_WorkOrder (ID INTEGER PRIMARY KEY, Wid INTEGER, PerSonCode VARCHAR(20) COLLATE CHS, name VARCHAR(50) COLLATE CHS,
  Price FLOAT);
CREATE TABLE d_Gz_PayModel (id INTEGER PRIMARY KEY, name VARCHAR(50) COLLATE CHS, Deleted BIT);
CREATE TABLE printqxv (ID INTEGER PRIMARY KEY AUTOINCREMENT, FNames VARCHAR(100) COLLATE CHS, FSetId INTEGER,
  FMemo VARCHAR(100) COLLATE CHS, FStream BLOB);
CREATE TABLE printmode (PID INTEGER, Fnames VARCHAR(100) COLLATE CHS, FtypeID INTEGER, FMemo VARCHAR(100) COLLATE CHS,
  FStream BLOB);
CREATE VIEW d_view_VchBalance AS SELECT BilId, Number, Date, Summary, amount AS Amount, amount AS BalanceAmount, BilType,
  Uid, 0 AS IsFinished FROM d_Bilndx;

INSERT INTO printqxv (FNames, FSetId, FMemo) VALUES ('采购单.KTX', 2, '');
INSERT INTO printmode VALUES (1, '采购单', 1, '入库单格式', NULL), (1, '采购单', 2, '出库单格式', NULL);
INSERT INTO cs VALUES (1, '云杉商贸');
INSERT INTO d_SystemCon VALUES (5, '允许负库存', 0, 1, 1), (6, '单据审核', 1, 2, 1), (13, '显示成本', 0, 140, 0),
  (48, '总账联用', 1, 140, 1), (90, '出纳联用', 0, 3, 0);
INSERT INTO d_SystemData VALUES ('CloseAccountCN', '2024-01-31'), ('Iniover', '1');
INSERT INTO d_MonthProc VALUES (1, '2024-01-01', '2024-01-31'), (2, '2024-02-01', '2024-02-29'), (3, '2024-03-01', '2024-03-31');
INSERT INTO d_BilType (BilType, Name, FormatStr, NumberHead, SNMax, Summary, Inputn) VALUES
  (0, '期初', '', 'QC', 5, '', 0), (1, '进货订单', '', 'JD', 3, '', 0), (2, '进货单', '', 'JH', 7, '进货', 1),
  (11, '销售订单', '', 'XD', 1, '', 0), (12, '销售单', '', 'XS', 9, '', 0), (13, '销售退货单', '', 'XT', 0, '', 0),
  (60, '凭证', '', 'PZ', 0, '', 0);
INSERT INTO d_billdaynumber VALUES (2, 3), (12, 4);
INSERT INTO d_billmonthnumber VALUES (2, 5);
INSERT INTO d_stockGoods VALUES ('0000100001', '00001', 10), ('0000100002', '00001', 5.5);
INSERT INTO d_inistockgoods VALUES ('0000100002', '00001', 3);
INSERT INTO d_MenuList VALUES (1, 1000, '基本资料', '', ''), (2, 1, '商品', 'ShowGoods', 'goods.htm'), (3, 1000, '业务', '', '');
INSERT INTO d_MenuDetail VALUES (2, 1, '增加'), (2, 2, '修改');
INSERT INTO d_Group VALUES (1, '管理员', '', ''), (2, '会计', '', '');
INSERT INTO d_Right VALUES (1, 2, 'TT'), (2, 2, 'TF');
INSERT INTO d_LoginUser VALUES ('00001', 'x', 1), ('00002', 'y', 0);
INSERT INTO d_UserGroup VALUES ('00001', 1), ('00002', 2);
INSERT INTO d_Bilcheck VALUES (2, 1, '00001'), (2, 2, '00002');
INSERT INTO d_Employee VALUES ('00001', '张三', '001'), ('00002', '李四', '002');
INSERT INTO d_DepartMent VALUES ('001', '采购部', '01', 0), ('002', '销售部', '02', 0);
INSERT INTO d_bursary VALUES
  ('00000', '全部', '全部', 2, 0, 0, 0, 0, 0, 0, '0'),
  ('0000100001', '库存现金', '现金', 0, 0, 100, 0, 0, 0, 1, '1001'),
  ('0000100002', '银行存款', '银行', 0, 0, 0, 0, 0, 0, 1, '1002'),
  ('0000200001', '销售优惠', '优惠', 0, 0, 0, 5, 0, 1, 1, '5401');
INSERT INTO d_cw_ralation VALUES ('000020', '销售优惠');
INSERT INTO d_Goods (Id, FullName, PersonCode, Rec, Standard, type, Area, Unit1, recSalePrice, LowSalePrice, RetailPrice,
  recBuyPrice, Price1, Price2) VALUES
  ('0000100001', '联想电脑', '001', 1, 'M1', '台式', '北京', '台', 5200, 4800, 5000, 4000, 4500, 4400),
  ('0000100002', '打印机', '002', 2, 'P1', '激光', '上海', '台', 1200, 1000, 1100, 800, 1050, 1000);
INSERT INTO d_Bilndx (BilType, Date, Number, Uid, Draft, amount) VALUES
  (2, '2024-03-01', 'JH-1', '00002', 2, 100), (12, '2024-03-02', 'XS-1', '00001', 0, 200), (2, '2024-03-03', 'JH-2', '00002', 2, 300);
INSERT INTO d_Order (BilType, Date, Number) VALUES (1, '2024-03-01', 'JD-1');
INSERT INTO d_BakDly (Bilid, BilType, Num) VALUES (3, 2, 1), (3, 2, 2);
INSERT INTO d_File (Id, Kind, Topic) VALUES ('00001', 'Message', 'hello'), ('0000100001', 'd_Goods', 'picture'),
  ('00002', 'Message', 'again');
INSERT INTO d_BilColumn (Biltype, ColumnNo, columnorder, fieldname, columnname, visible, display, Istitle, ColWidth) VALUES
  (2, 1, 1, 'Gid', '商品编号', 1, 1, 1, 80), (2, 2, 2, 'Num', '数量', 1, 1, 0, 60), (2, 7, 3, 'Price', '单价', 0, 0, 0, 60),
  (12, 1, 1, 'Gid', '商品编号', 1, 1, 1, 80);
INSERT INTO d_cw_Account VALUES (7, '0000100001');
INSERT INTO d_Utype VALUES ('00001', 1, '客户甲', '01', 0), ('00002', 0, '供应商乙', '02', 0);
INSERT INTO d_LinkMan VALUES (1, '00001', '王', 0), (2, '00001', '赵', 1);
INSERT INTO d_Gathering VALUES (3, 10);
INSERT INTO d_ProductDetail VALUES ('0000100001', 1, 5, 1);
INSERT INTO d_CW_Bilndx (Biltype, Type, SourceBilId, Date, summary, counttype, No, period, Red, RedOld, InPutId, draft, sheet,
  Amount, RedBilId) VALUES
  (60, 2, -1, '2024-03-05', '收款', 1, 1, 3, 'F', 'F', '00001', 2, 1, 100, 0),
  (60, 2, -2, '2024-03-20', '付款', 2, 2, 3, 'T', 'F', '00001', 2, 1, 50, 0),
  (60, 1, 0, '2024-02-10', '转账', 1, 1, 2, 'F', 'F', '00001', 0, 1, 10, 0);
INSERT INTO d_cw_CountType VALUES (1, '收款凭证', '收', 1, 5), (2, '付款凭证', '付', 1, 3);
INSERT INTO d_GD_Captial VALUES ('001', 1000, 100, 0), ('002', 500, 500, 0), ('003', 800, 0, 1), ('004', 900, 10, 0);
INSERT INTO d_GD_CapitalDisCount VALUES ('004', 3);
INSERT INTO d_CN_MoneyType VALUES (1, '01', '销售收入', 0), (2, '02', '采购支出', 1);
INSERT INTO D_cn_MoneyData VALUES (2, 0, 50, 1), (1, 100, 0, 1);
INSERT INTO d_CW_ReportDetail (Mid, A) VALUES (-100, 'a'), (-100, 'b'), (1, 'c');
INSERT INTO d_cw_ReportMain VALUES (1, '', '资产负债表', '', 0, '1'), (2, '00001', '利润表', '', 3, '1'),
  (3, '', '现金流量表', '', 3, '2');
INSERT INTO d_stockfenbu VALUES ('001');
INSERT INTO d_stock VALUES ('001', '总库', 0, '01'), ('002', '分库', 0, '02'), ('003', '全部', 2, '00');
INSERT INTO d_Price VALUES ('0000100001', '00001', 4800, 1);
INSERT INTO d_CheckCount VALUES (1, 0, '00001', '00002', '001');
INSERT INTO d_checkCountDetail VALUES (1, 'x'), (1, 'y');
INSERT INTO d_cn_CashInit VALUES (0, '0000100002', 0, 0), (1, '0000100002', 10, 0), (2, '0000100002', 0, 5);
INSERT INTO d_cn_BankAccount VALUES (1, 100, NULL, 0, '0000100002'), (1, NULL, 20, 0, '0000100002'),
  (2, 5, 5, 0, '0000100002'), (1, 7, 7, 1, '0000100002');
INSERT INTO d_Gz_WorkClass VALUES (1, '一班', '01', '', 0), (2, '二班', '02', '', 1);
INSERT INTO d_Gz_WorkOrder VALUES (1, 1, '01', '焊接', 1.5), (2, 1, '02', '装配', 2);
INSERT INTO d_Gz_PayModel VALUES (1, '计件', 0), (2, '计时', 1);
)SQL";

// The rows of kCorpus fill these members by position, so the order here is part of the table. The
// two numbers stand side by side and swapping them still compiles: a write entered as 1, -1
// instead of -1, 1 would demand a result set of one row and leave its count unchecked. The texts
// keep the odd blanks, letter case and missing separators they were sent with, since reading those
// is part of what is tested; tidying them would weaken the case.
struct CorpusCase {
    // Used only in failure messages, through the trace or the streamed text; no code looks a case
    // up by it or checks that it is unique.
    const char* id;         // where the text comes from: reading note and its number
    // Given whole to the session and, in the last test, to the translator. There are no parameters
    // here, so the values must already stand in the text. One text may hold several statements in
    // a row without a separator, as r1 S3 does.
    const char* sql;
    // 0 and -1 are different claims: 0 (r1 S16) wants a result set that is empty, while -1 makes
    // the test fail if a result set comes back at all.
    int rows;               // rows of the result; -1: no result set expected
    // For a text of several statements this is the sum over the batch. r1 S3 deletes the two
    // seeded d_BakDly rows of bill 3 and inserts two more, so it expects 4. A trailing select adds
    // nothing: r7 S9 top deletes one row, inserts one, selects one, and expects 2.
    long long affected;     // rows affected; -1: not checked
    // Split at the first "=", so a non-empty entry must contain one. The value is compared as text
    // in the spelling text() gives it. Where the sql has no ORDER BY, the first row is whichever
    // the database returns first, so a new key or seed row can change it.
    const char* first;      // "Column=value" of the first row ("" for none)
};

// clang-format off
const CorpusCase kCorpus[] = {
    // --- client shell, data module, system switches ---------------------------------
    {"r1 S1", "Insert InTo  d_Order(BilType, Date, Number, summary) Values(1,'2024-03-05','JD-2','') Select  @@identity as BilId", 1, 1, "BilId=2"},
    {"r1 S2", "Insert  d_Bilndx  (BilType,Date,Number,Summary,Period,Draft,amount)Values(2,'2024-03-05','JH-3','',3,2,12.5) Select  @@identity as BilId", 1, 1, "BilId=4"},
    {"r1 S2 draft", "UPDATE  d_Bilndx  Set  Period= 3, Date='2024-03-06' Where BilId=1", -1, 1, ""},
    {"r1 S3", "Delete FROM  d_BakDly  where BilId=3  Insert  d_BakDly ( Bilid,BilType,Num)Values(3,2,5)  Insert  d_BakDly ( Bilid,BilType,Num)Values(3,2,6)", -1, 4, ""},
    {"r1 S4", " INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary, counttype, No, period, Red, RedOld,  InPutId, draft, sheet, Amount, RedBilId)VALUES(60,2,0,'2024-03-08','提现',1,3,3,'F','F','00001',2,1,100,0) Select  @@identity as BilId", 1, 1, "BilId=4"},
    {"r1 S5", " INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did, Biltype, DATE, period, readonly, debit, lend, memo, Amount, DebitNum, LendNum, Kindtype)VALUES(4,'0000100001','','00001','',60,'2024-03-08',3,0,100,0,'',100,0,0,0) INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did, Biltype, DATE, period, readonly, debit, lend, memo, Amount, DebitNum, LendNum, Kindtype)VALUES(4,'0000100002','','00001','',60,'2024-03-08',3,0,0,100,'',100,0,0,0)", -1, 2, ""},
    {"r1 S6", "update cs set fullname='云杉新名' where [id] =1", -1, 1, ""},
    {"r1 S7", "select conid, stats from d_SystemCon", 5, -1, "conid=5"},
    {"r1 S8", "select * from d_MonthProc where period=3", 1, -1, "StartDate=2024-03-01"},
    {"r1 S9", "select period from d_MonthProc  where StartDate<='2024-03-05'And  EndDate>='2024-03-05'", 1, -1, "period=3"},
    {"r1 S10", "select Name from  d_Biltype  where  Biltype=2", 1, -1, "Name=进货单"},
    {"r1 S11", " select Num from d_stockGoods where Gid='0000100001' and SId='00001'", 1, -1, "Num=10"},
    {"r1 S12", "select Help from d_menulist  where OnClick='ShowGoods'", 1, -1, "Help=goods.htm"},
    {"r1 S12 case", "select Help from d_menulist  where OnClick='showgoods '", 1, -1, "Help=goods.htm"},
    {"r1 S13", "select top 1[id]from d_bursary where id like(select sysid from d_cw_ralation where namecn = '销售优惠')+'%' and sonnum = 0", 1, -1, "id=0000200001"},
    {"r1 S14", "select  Biltype  FROM  d_Bilndx  Where  BilId=2", 1, -1, "Biltype=12"},
    {"r1 S15", "select * from  d_File  where  Rec=1 and  Kind='Message'", 1, -1, "Topic=hello"},
    {"r1 S16", "select Id,Kind,Topic,Rec,Memo,[FileName1],[File1] from  d_File  where rec=0 ", 0, -1, ""},
    {"r1 S17", "select Rec from d_File order by Rec desc", 3, -1, "Rec=3"},
    {"r1 S18", "SELECT Name,Biltype  FROM  d_Biltype  where Biltype in (12,13)", 2, -1, "Name=销售单"},
    {"r1 S19", " SELECT *  FROM d_bursary Where ID= '0000100001'", 1, -1, "FullName=库存现金"},
    {"r1 S20", "select *  FROM d_SystemCon where PageId<>140  and visible=1 order by PageId ", 2, -1, "ConId=5"},
    {"r1 S21", "select FullName from  d_Bursary  where  LendYe0<>0  or DebitYe<>0  or  Lend0<>0 or  Debit0<>0", 2, -1, "FullName=库存现金"},
    {"r1 S22", "  Update d_SystemCon SET Stats=1  where ConId=5  Update d_SystemCon SET Stats=0  where ConId=6", -1, 2, ""},
    {"r1 S23", " EXEC d_ExecSetSystemCon", -1, 1, ""},
    {"r1 S24", "select [Biltype],[columnno],[columnorder],[fieldname], \t[columnname],[visible],[readonly],[required],[canset],[groupno], \t[display],[DispName],Istitle,[ColWidth] FROM d_BilColumn where display=1 order by Biltype ,columnorder,Istitle desc", 3, -1, "fieldname=Gid"},
    {"r1 S25", "select * from  D_Biltype   where Biltype<60 and Biltype<>0  order by  Biltype", 5, -1, "BilType=1"},
    {"r1 S26", "update d_BilColumn set visible = 1 where Biltype = 2 and ColumnNo = 7", -1, 1, ""},
    {"r1 S27", "update d_BilColumn set fieldname = 'Qty' where Biltype = 2 and ColumnNo = 2", -1, 1, ""},
    {"r1 S28", "update d_BilColumn set columnorder = '4' where Biltype = 2 and ColumnNo = 2", -1, 1, ""},
    {"r1 S29", "update d_bilColumn set colWidth = '80'where biltype= '2'and columnno='2'", -1, 1, ""},
    {"r1 S30", "select [name],[stats] from d_SystemCon where conid in (13,48,90)", 3, -1, "name=显示成本"},
    {"r1 S31", "Select FormatStr,Name from d_BilType where BilType=2", 1, -1, "Name=进货单"},
    {"r1 S32", "SELECT NumberHead FROM d_Biltype WHERE BilType = 2", 1, -1, "NumberHead=JH"},
    {"r1 S33", "update d_SystemCon  set [stats] = 1 where conid = 13", -1, 1, ""},
    {"r1 S33b", "update d_SystemCon  set [stats] = 0 where conid =90", -1, 1, ""},
    {"r1 S34", "Update d_BilType Set FormatStr = 'a\rb\rc'", -1, 7, ""},
    {"r1 S35", "Update d_BilType Set FormatStr ='a\rb' where Biltype=2", -1, 1, ""},
    {"r1 S36", "Update d_BilType Set SNMax = 0", -1, 7, ""},
    {"r1 S37", "Update d_billdaynumber Set MaxNo = 0", -1, 2, ""},
    {"r1 S38", "Update d_billmonthnumber Set MaxNo = 0", -1, 1, ""},
    // --- administration and server ---------------------------------------------------
    {"r2 T1", "select Id,Name,SysId,Memo from  d_Group", 2, -1, "Name=管理员"},
    {"r2 T2", "select ModuleNo, ParentNo, Caption from d_MenuList where ParentNo = 1000 ", 2, -1, "Caption=基本资料"},
    {"r2 T3", "select DetailNo,Caption from d_MenuDetail  where ModuleNo=2", 2, -1, "Caption=增加"},
    {"r2 T4", "UPDATE d_Right SET  Detail='TTT' WHERE  GroupId=1 And ModuleNO=2", -1, 1, ""},
    {"r2 T5", "UPDATE d_LoginUser  SET Password=null  where eid='00002'", -1, 1, ""},
    {"r2 T6", "select Name,Id , case when u.Eid  Is Null then  0 else 1 end as sel from d_Group as g Left Join (select * from d_UserGroup where Eid=00001) as u on g.Id = u.GroupId ", 2, -1, "sel=1"},
    {"r2 T7", "Delete from d_UserGroup  where Eid= '00001' Insert Into d_UserGroup(Eid,GroupId) values('00001',1) Insert Into d_UserGroup(Eid,GroupId) values('00001',2)", -1, 3, ""},
    {"r2 T8", "select * from  D_Biltype   where Biltype<60 and Biltype<>0  and Biltype<>1 and Biltype<>11 order by  Biltype", 3, -1, "Name=进货单"},
    {"r2 T9", "select e.FullName,e.Id,b.Level from  d_Bilcheck b, d_Employee e  where e.Id=b.Eid and b.Biltype=2", 2, -1, "FullName=张三"},
    {"r2 T10", "Update d_Biltype set Inputn=2,Inputname1='甲',Inputname2='乙',Inputname3='',Inputname4='',Inputname5='' where Biltype=2", -1, 1, ""},
    {"r2 T11", "select e.FullName,e.Id from  d_Bilcheck b, d_Employee e  where e.Id=b.Eid and b.Biltype=2 and  b.level=2", 1, -1, "FullName=李四"},
    {"r2 T12", "Delete from  d_Bilcheck  where level=1  and Biltype=2 Insert Into d_Bilcheck  (Biltype,Level,Eid) values(2,1,'00002')", -1, 2, ""},
    {"r2 T14", "Delete  FROM  d_Bakdly  where BilID=3", -1, 2, ""},
    {"r2 T15", "select * from  d_goods", 2, -1, "FullName=联想电脑"},
    // --- components and master data --------------------------------------------------
    {"r3 1", "SELECT Name,Biltype  FROM  d_Biltype  where Biltype in (12,13)", 2, -1, "Biltype=12"},
    {"r3 2", "select BilId from d_cw_Account where BId = '0000100001'", 1, -1, "BilId=7"},
    {"r3 3", "select IsClient from  d_Utype  where IsClient=1  and Id='00001'", 1, -1, "IsClient=1"},
    {"r3 4", "select * from  d_File  where  Id='0000100001'  and Kind='d_Goods'", 1, -1, "Topic=picture"},
    {"r3 5", "select Id,Kind,Topic,Memo,[FileName1],[File1] from  d_File  where rec=0 ", 0, -1, ""},
    {"r3 6", "delete from d_file where rec='2'", -1, 1, ""},
    {"r3 7", "select *, case sex  when 0 then '男' when 1 then '女' end as KindName  FROM    d_linkMan  where  Uid='00001'", 2, -1, "KindName=男"},
    {"r3 8", "delete from d_LinkMan where id='1'", -1, 1, ""},
    {"r3 9", "select * from  d_LinkMan  where  Id='2' ", 1, -1, "Name=赵"},
    {"r3 10", "select * from d_inistockgoods where Gid= 0000100002 and Sid = 00001", 1, -1, "Num=3"},
    {"r3 11", "update d_goods set price1 = 100 , price2 =  90 , LowSalePrice =  80 where id = '0000100001'", -1, 1, ""},
    {"r3 12", "update d_goods set RetailPrice = 12.50 * 1.1 where id = '0000100001'", -1, 1, ""},
    {"r3 12 blank", "update d_goods set price1 =  + 5 where id = '0000100002'", -1, 1, ""},
    // --- business documents -------------------------------------------------------------
    {"r4 S4", "Insert InTo  d_Order([BilType], [Date], [Number],  [summary],   [MEMO], [Uid], [Eid], [Sid], [Sid2],   [period],  [InputId], [draft], [orderover], [userover], [todate], [Custom1], [Custom2], [Custom3], [Custom4], [Custom5], [Did], [Amount]) Values(1,'2024-03-05','JD-2','','','00001','00001','001','',3,'00001',2,0,0,'2024-03-10','','','','','','001',1000) Select  @@identity as BilId", 1, 1, "BilId=2"},
    {"r4 S5", "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,Did,GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,InvoceAmount,Draft,amount)Values(2,'2024-03-05','JH-3','','00002','00001','001','',3,0,0,'001','','','','00001','','','','','','',0,0,2,1234.5) Select  @@identity as BilId", 1, 1, "BilId=4"},
    {"r4 S7", " INSERT INTO [d_OrderDetail]([toNum],[Bid],[Gid],[Num],[Price],[Custom5],BilId)VALUES(0,1,'0000100001',2,4500,'',1) INSERT INTO [d_OrderDetail]([toNum],[Bid],[Gid],[Num],[Price],[Custom5],BilId)VALUES(0,2,'0000100002',1,1050,'',1)", -1, 2, ""},
    {"r4 S9+S8", "Delete FROM  d_BakDly  where BilId=3  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Gid,Num,Price,debit,Lend)Values(3,2,'2024-03-03',3,1,'0000100001',1,4500,4500,0)", -1, 3, ""},
    {"r4 S10", "select Name,numberhead,FormatStr,Summary,Inputn,InputName1,InputName2,InputName3,InputName4,InputName5 from d_Biltype  where Biltype=2", 1, -1, "Summary=进货"},
    {"r4 S11", "select [fieldname],[columnname],[visible],[readonly],IsData,[required],DispTotal,ColWidth,Datatype,Istitle,PVisible,SVisible FROM  d_BilColumn  where Biltype=2 order by  visible desc ,Istitle,columnorder ", 3, -1, "fieldname=Num"},
    {"r4 S12", "SELECT BILID,Number FROM  d_Order  where Biltype=1   order by Number ", 1, -1, "Number=JD-1"},
    {"r4 S13", "SELECT BILID,Number FROM  d_Bilndx  where Biltype=2   and  draft=2 order by Number ", 2, -1, "Number=JH-1"},
    {"r4 S14", "select recSalePrice,LowSalePrice,RetailPrice,recBuyPrice from  d_Goods where ID='0000100001'", 1, -1, "RetailPrice=5000"},
    {"r4 S15", "Delete  FROM  d_BilNdx  where BilID=3  Delete  FROM  d_Bakdly  where BilID=3", -1, 3, ""},
    {"r4 S16", "select * from d_DepartMent where id=(select Did from d_Employee where id='00001')", 1, -1, "FullName=采购部"},
    {"r4 S17", "select NUMBER,Date,'    ' as Memo,summary,Amount,BalanceAmount, 0 as GatherAmount,BilId,Biltype  FROM  d_view_VchBalance  Where  Uid='00001'and IsFinished=0  order by BilId", 1, -1, "Number=XS-1"},
    {"r4 S18", "delete d_Gathering  where BilId=3", -1, 1, ""},
    {"r4 S19", "select Price1,price2,price3,price4,price5,price6,price7,price8,RetailPrice,LowSalePrice from  d_Goods where Id='0000100001'", 1, -1, "Price1=4500"},
    {"r4 S20", "Delete d_ProductDetail   WHERE MID=5  Insert InTo d_ProductDetail(GId,Num,Mid,Type)Values('0000100001',2,5,1)    Insert InTo d_ProductDetail(GId,Num,Mid,Type)Values('0000100002',1,5,2)  ", -1, 3, ""},
    {"r4 S21", "select biltype from d_biltype where name = '进货单'", 1, -1, "biltype=2"},
    // --- general ledger ------------------------------------------------------------------
    {"r6 T4", "select FullName,ID from  d_loginuser l,d_employee  e where l.eid=e.Id  and  l.Ismanager=1", 1, -1, "FullName=张三"},
    {"r6 T5", "select Id,FullName,Name,GroupNo,MaxNo from d_cw_CountType  where GroupNo=1", 2, -1, "Name=收"},
    {"r6 T6", "select BilId from  d_Cw_Bilndx  where  draft=2 and period=3 and No=1 and counttype=1  order by No", 1, -1, "BilId=1"},
    {"r6 T7", " select  Id  from  d_GD_Captial   where  OriAmount>AddupAmount  and kind<>1  and Id not in(select Cid  from  d_GD_CapitalDisCount  where period=3)", 1, -1, "Id=001"},
    {"r6 T8", "select StartDate,EndDate,Period from d_MonthProc  order by period ", 3, -1, "EndDate=2024-01-31"},
    {"r6 T9", "select Id,Name from  d_cw_CountType order by Id", 2, -1, "Id=1"},
    {"r6 T10", "select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", 2, -1, "personcode=1001"},
    {"r6 T11", "select * from d_Bursary  where  leveal>0  order by personcode", 3, -1, "personcode=1001"},
    {"r6 T12", "select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", 2, -1, "sonnum=0"},
    {"r6 T13", " DELETE FROM  d_CW_ReportDetail  WHERE Mid=-100", -1, 2, ""},
    {"r6 T14", "INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(-100,'a','b','c','d','e','f','g','h')", -1, 1, ""},
    {"r6 T15", "select LockEid from  d_cw_ReportMain Where Id=2", 1, -1, "LockEid=00001"},
    {"r6 T16", "UPDATE d_cw_ReportMain  Set LockEid = '00002'Where Id=1", -1, 1, ""},
    {"r6 T17", "SELECT ID, FullName, Memo FROM d_CW_ReportMain  where Period<>0 and Kind= '1'", 1, -1, "FullName=利润表"},
    {"r6 T18", "select PerSonCode,Name,Direction from d_cn_MoneyType where ID like 2", 1, -1, "Name=采购支出"},
    {"r6 T19", "SELECT ct.PerSonCode as MPerSonCode, ct.Name as MName, cd.InAmount, cd.OutAmount, cd.BilId  FROM d_cn_MoneyType ct, D_cn_MoneyData cd  WHERE cd.TypeID = ct.ID and cd.BilId = '1' order by MPerSonCode", 2, -1, "MPerSonCode=01"},
    {"r6 T20", "update d_cw_Bilndx set FlowLock = 0, MoneyflowId = ' 'where BilId like '1'", -1, 1, ""},
    {"r6 T21", "update d_cw_Bilndx set FlowLock = 1, MoneyflowId = '00001'where BilId like '2'", -1, 1, ""},
    {"r6 T22", "SELECT * from  d_bursary  where Id<>'00000' order by PersonCode", 3, -1, "Name=现金"},
    {"r6 T23", "select count(Red) as Num from d_CW_Bilndx where Date >= '2024-03-01' and Date <= '2024-03-31' and Red ='F'", 1, -1, "Num=1"},
    {"r6 T24", "delete from d_CW_Bilndx where BilId = 3", -1, 1, ""},
    // --- trade and stock books -----------------------------------------------------------
    {"r7 S6", "select * from  d_Goods  order by Rec,PersonCode", 2, -1, "Id=0000100001"},
    {"r7 S7", "select T1.sid,T2.fullname from  d_stockfenbu T1 left join d_stock T2 on T1.sid = T2.id", 1, -1, "fullname=总库"},
    {"r7 S8", "select count(*)  as number from d_stockfenbu", 1, -1, "number=1"},
    {"r7 S9", "insert d_stockfenbu select top 20 id from d_stock where sonnum = 0 order by personcode", -1, 2, ""},
    {"r7 S9 top", "delete d_stockfenbu insert d_stockfenbu select top 1 id from d_stock where sonnum = 0 order by personcode desc select sid from d_stockfenbu", 1, 2, "sid=002"},
    {"r7 S10", "select T1.[id] as sid ,T1.fullname, case when exists (select sid from d_stockfenbu where sid=T1.id ) then 1  else 0 end  as selected  from d_stock T1  where T1.sonnum=0", 2, -1, "selected=1"},
    {"r7 S11", "delete d_stockfenbu", -1, 1, ""},
    {"r7 S12", "insert into d_stockfenbu (sid)  values ( '002')", -1, 1, ""},
    {"r7 S13", "select IsClient,FullName,PerSonCode,Id from  d_Utype WHERE SonNum=0 order by Id", 2, -1, "FullName=客户甲"},
    {"r7 S14", "select p.*,u.FullName uFullName,u.PersonCode as uPerSonCode,G.FullName GFullName,G.PerSonCode GPerSonCode,Standard, type, Area, Unit1 from d_Price p, d_Utype U, d_Goods G WHERE p.Gid = G.Id and U.Id = p.Uid  and p.Uid='00001' Order by GId ", 1, -1, "GFullName=联想电脑"},
    {"r7 S15", "delete  FROM d_Price  where GId='0000100001' and Uid='00001'", -1, 1, ""},
    {"r7 S16", "INSERT INTO d_Price(Gid,Uid,Price,disCount)Values('0000100002','00001',900,1)", -1, 1, ""},
    {"r7 S17", "select period,StartDate,EndDate, Datediff(day,StartDate,EndDate)+1  as Days from d_MonthProc order by period", 3, -1, "Days=31"},
    {"r7 S18", "select c.*, e.FullName as eName,m.Fullname as mName,s.FullName sFullName from d_CheckCount  c Left Join d_Employee e  on c.Eid=e.Id  Left Join d_Employee  m On  m.Id=c.ModiEId Left Join d_Stock s  ON C.Sid=s.Id", 1, -1, "mName=李四"},
    {"r7 S19", "UPDATE d_CheckCount SET Tag=1 WHERE [Mid]=1", -1, 1, ""},
    {"r7 S20", "delete from  d_checkCountDetail  where Mid=1", -1, 2, ""},
    {"r7 S21", "select Name,numberhead,FormatStr,Summary,Inputn,InputName1 from d_Biltype  where Biltype=2", 1, -1, "numberhead=JH"},
    {"r7 S22", "UPDATE d_CheckCount SET Tag=0 WHERE [Mid]=1", -1, 1, ""},
    {"r7 S23", "update d_bilndx set GatheringDate =  '' where BilID =  '2'", -1, 1, ""},
    // --- cash, assets, payroll --------------------------------------------------------------
    {"r8 T1", "select  Type,Bid,Debit,Lend  from  d_cn_CashInit  where Type<>0  and Bid='0000100002'", 2, -1, "Debit=10"},
    {"r8 T2", "select  Kind,sum(Isnull(Debit,0))  as Debit,sum(Isnull(lend,0)) as Lend from  d_cn_BankAccount where Period = 0 and Bid='0000100002' Group by Kind", 2, -1, "Lend=20"},
    {"r8 T3", "Delete  from  d_cn_CashInit where type<>0  and  Bid='0000100002' Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(1,'0000100002',100,0) Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(2,'0000100002',50,0)", -1, 4, ""},
    {"r8 T4", "update d_SystemData set SValue='2024-03-31' where SName='CloseAccountCN'", -1, 1, ""},
    {"r8 T5", "select BilId from d_cw_BilNdx where type=2 and SourceBilId = -1 and [Date] >='2024-03-01' and [Date] <= '2024-03-31'", 1, -1, "BilId=1"},
    {"r8 T6", "insert into d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) values(-1, -1, '2024-03-31','1234.5')", -1, 1, ""},
    {"r8 T7", "select BilId from d_cw_BilNdx where type=2 and SourceBilId = -2 and [Date] >='2024-03-01' and [Date] <= '2024-03-31'order by BilId desc", 1, -1, "BilId=2"},
    {"r8 T8", "select * from d_Gz_WorkClass where Id in(select Wid from d_Gz_WorkOrder)", 1, -1, "Id=1"},
    {"r8 T9", "select * from d_Gz_WorkClass where Id in(select Wid from d_Gz_WorkOrder) order by PerSonCode", 1, -1, "FullName=一班"},
    {"r8 T10", "select id from d_Gz_PayModel where Deleted = 0", 1, -1, "id=1"},
    {"r8 T11", "select * from d_Gz_WorkOrder where Wid = 1 order by PerSonCode", 2, -1, "name=焊接"},
    {"r8 T13", "select FullName,id from d_Gz_WorkClass where deleted = 0 order by PerSonCode", 1, -1, "FullName=一班"},
    {"r8 T14", "select FullName, PerSonCode,memo from d_Gz_WorkClass where ID like '1'", 1, -1, "PerSonCode=01"},
    {"r8 T15", "select PerSonCode,WId,name,Price from d_GZ_WorkOrder where ID like '2'", 1, -1, "Price=2"},
    {"r8 T16", "select FullName from d_Gz_WorkClass where ID like '2'", 1, -1, "FullName=二班"},
    {"r8 T17", "select name from d_GZ_PayModel where id like'1'", 1, -1, "name=计件"},
    {"r8 T18", "select id,PerSonCode,FullName from d_Department where sonnum = 0", 2, -1, "FullName=采购部"},
    {"r8 0.1", "select * from d_MonthProc where period=1", 1, -1, "EndDate=2024-01-31"},
};
// clang-format on

// The report store's texts: values go in through markers (":name") or are
// formatted into the text.
struct MarkedCase {
    // Like the id of CorpusCase, it only labels failures.
    const char* id;
    // Markers are written as a colon and a name. A text without markers goes through the same
    // calls with an empty list.
    const char* sql;
    // One value per marker, in the order the markers appear in the text; the names are not given
    // here, so position is all that ties them. r5 code 1 passes 1 for :ID and 2 for :ModeID and
    // finds one row; with the two exchanged it would ask for PID 2, which no seeded row has.
    std::vector<Variant> params;
    // Also chooses the call: 0 or more sends the text through query(), -1 through exec().
    int rows;               // -1: a statement without rows
    // Looked at only when rows is -1; for a query the number here has no effect.
    long long affected;     // -1: not checked
};

// The counts rest on two small seeds: one printqxv row and two printmode rows, both with PID 1 and
// with FtypeID 1 and 2. So a filter on PID alone gives 2 and one on both columns gives 1. r5 65225
// binds the name ending in "ktx" while the seed ends in "KTX": its expected 1 row holds only if a
// bound value is compared under the column's CHS collation, which has to ignore letter case, just
// as a literal in the text is.
const MarkedCase kMarked[] = {
    {"r5 65225", "SELECT * FROM printqxv WHERE FNames= :FNames", {Variant("采购单.ktx")}, 1, -1},
    {"r5 65226", "SELECT id,Fnames,FSetId FROM printqxv WHERE FNames='采购单.KTX'", {}, 1, -1},
    {"r5 65227", "Update printqxv set Fsetid=3 where FNames ='采购单.KTX'", {}, -1, 1},
    {"r5 65228", "SELECT FNames FROM Printmode WHERE PID=1", {}, 2, -1},
    {"r5 65230", "SELECT * FROM printmode WHERE PID=:ID ", {Variant(1)}, 2, -1},
    {"r5 code 1", "SELECT * FROM printmode WHERE PID=:ID AND FtypeID=:ModeID", {Variant(1), Variant(2)}, 1, -1},
    {"r5 code 2", "SELECT * FROM printmode WHERE PID=1 ORDER BY FtypeID", {}, 2, -1},
    {"r5 code 3", "SELECT * FROM printmode WHERE PID=:ID ORDER BY FtypeID", {Variant(1)}, 2, -1},
};

// Gives a cell the spelling the "first" entries use, so the test can compare plain strings
// whatever type the column has. Null is tested before the type is looked at, and dates and
// booleans are taken out before the general toString(). Changing a spelling here means changing
// the entries of that type in kCorpus.
std::string text(const Variant& v)
{
    // A null gets a word of its own, so it cannot pass for an empty string: "Memo=NULL" and
    // "Memo=" would be two different expectations.
    if (v.isNull())
        return "NULL";
    // Dates need their own formatting because the entries write them as a day without a time, such
    // as StartDate=2024-03-01 in r1 S8.
    if (v.type() == VarType::Date)
        return DateTimeToStr(v.toDate());
    // A bit is written as the SQL texts write it, so an entry for such a column says 1 or 0, not
    // true or false.
    if (v.type() == VarType::Boolean)
        return v.asBool() ? "1" : "0";
    // Numbers end up here too, and the entries count on a whole FLOAT being written without
    // decimals: the 10 in d_stockGoods.Num has to read "10" for r1 S11, not "10.0".
    return v.toString();
}

// Builds a registry for this test alone instead of adding to the global one, so the stand-alone
// procedure is not visible to other tests in the same program. It is returned by value, and the
// caller has to keep it alive for as long as a session points to it.
ProcedureRegistry corpusProcedures()
{
    ProcedureRegistry r;
    // The name has to match the one r1 S23 calls with EXEC. The procedure writes through the
    // session the call hands it, not one of its own, which is what lets the rollback after the
    // case take its change back.
    r.add({"d_ExecSetSystemCon", {}, {}, [](ProcCall& c) {
               // Flips the switch: 1 - 0 gives 1 and 1 - 1 gives 0. ConId is the primary key, so
               // exactly one seeded row matches, and that is the 1 affected row r1 S23 expects.
               c.session().exec("update d_SystemCon set Stats = 1 - Stats where ConId = 90");
               // The procedure's return value, not a row count; the 1 that r1 S23 expects does not
               // come from here.
               return 0;
           }});
    return r;
}

// Runs all cases over one session and one database, each between begin() and rollback(), and
// compares the parts of ExecResult with the case. The checks are EXPECT, not ASSERT, so a wrong
// answer is reported and the remaining texts still run; one run shows every text that differs.
// Because each case starts from the seed, the order of the table does not matter and a row can be
// added anywhere.
TEST(Corpus, EveryTextGivesTheOriginalServersResult)
{
    // Declared before the session that receives its address, so it is destroyed after it. Moving
    // it below would leave the session with a pointer to a dead object while it is torn down.
    ProcedureRegistry procs = corpusProcedures();
    // The schema and seed are set up once for the whole loop, not per case; the rollback is what
    // stands in for a fresh database.
    HomeFixture fx{kSchema};
    // The options carry the address of the local registry, which is how the EXEC in r1 S23 finds
    // its procedure. The marker test below calls none and takes a plain session.
    auto s = fx.session("Demo", SessionOptions{1000, &procs});
    // Counts the cases that came to their end without an exception, whether or not their checks
    // held.
    int ran = 0;
    for (const auto& c : kCorpus) {
        // The trace lasts until the end of the loop body, so it also names the case for a failure
        // added in the catch block.
        SCOPED_TRACE(std::string(c.id) + ": " + c.sql);
        // Stands outside the try on purpose: if no transaction can be opened, the exception ends
        // the test, instead of letting later cases run on data that nothing would restore.
        s->begin();
        try {
            // The whole text is one call, even when it holds several statements, and one
            // ExecResult answers for all of them. For r1 S1 that is the select's one row, the
            // insert's 1 affected row and the new identity 2.
            ExecResult r = s->execute(c.sql);
            // A count of 0 belongs in this branch: r1 S16 must still deliver a result set, only
            // without rows.
            if (c.rows >= 0) {
                EXPECT_TRUE(r.hasResultSet);
                EXPECT_EQ(static_cast<int>(r.resultSet.rowCount()), c.rows);
            } else {
                // A write that suddenly returned a result set would be a different answer to the
                // client, so its absence is checked as well.
                EXPECT_FALSE(r.hasResultSet);
            }
            // Plain selects are entered with -1 and skip this. For a batch the sum is compared: r4
            // S15 removes one header and its two detail rows and must report 3.
            if (c.affected >= 0) {
                EXPECT_EQ(r.rowsAffected, c.affected);
            }
            std::string first = c.first;
            // Row 0 may be read only if there is one. When rows were expected but none came, the
            // row count check above has already failed, so nothing is lost by skipping the value.
            if (!first.empty() && r.resultSet.rowCount() > 0) {
                // The first "=" separates name and value, so the value may contain others. Without
                // any, find() gives npos and both pieces below become the entire string, which
                // would then be looked up as a column name.
                auto eq = first.find('=');
                // "StartDate=2024-03-01" has its "=" at position 9, giving col "StartDate" and
                // want "2024-03-01".
                std::string col = first.substr(0, eq), want = first.substr(eq + 1);
                // The column is found by name in the first row, so the entry does not depend on
                // the order of the select list. Letter case need not agree with the text: r4 S17
                // selects NUMBER and is checked under Number. Both sides are strings, so "5000"
                // and "5000.0" would differ although the numbers are equal.
                EXPECT_EQ(text(r.resultSet.value(0, col)), want) << col;
                // A text that asks for @@identity is checked twice: the value its select returned
                // and the one the session reports beside the result must both equal the entry. The
                // search is case-sensitive, so a new case has to write @@identity in small letters
                // to get the second check.
                if (std::string_view(c.sql).find("@@identity") != std::string_view::npos) {
                    EXPECT_EQ(std::to_string(r.lastIdentity), want);   // the new identity
                }
            }
            // Reached only when nothing above threw; a failed EXPECT does not prevent it.
            ++ran;
        } catch (const std::exception& e) {
            // Turns the exception of one text into a failure of that case and lets control go on
            // to the rollback, so that a text the session cannot run does not hide the ones after
            // it.
            ADD_FAILURE() << e.what();
        }
        // After the catch, so it runs for a case that threw as well as for one that finished. r1
        // S2 and r4 S5 show why it matters: both insert into d_Bilndx and both expect BilId=4.
        // Without the rollback the second would get 5 or more, and r4 S13 would count the added
        // bill too. The counter behind AUTOINCREMENT is kept in a table of the database and goes
        // back with the transaction.
        s->rollback();
    }
    // Sums up the loop: it differs from the table's size by the number of cases that ended in an
    // exception, each already reported by itself.
    EXPECT_EQ(ran, static_cast<int>(std::size(kCorpus)));
}

// The same frame as the test above, a transaction per case that is always rolled back, but through
// query() and exec(), which take the values apart from the text. Only the number of rows or of
// affected rows is compared, not the contents.
TEST(Corpus, ReportStoreTextsWithMarkers)
{
    // A database of its own, so neither test depends on the other having run.
    HomeFixture fx{kSchema};
    auto s = fx.session();
    for (const auto& c : kMarked) {
        SCOPED_TRACE(std::string(c.id) + ": " + c.sql);
        // r5 65227 changes the one printqxv row; the transaction keeps that from reaching any
        // later case.
        s->begin();
        try {
            // The sign of rows picks the call, since query() hands back rows and exec() a count.
            if (c.rows >= 0) {
                EXPECT_EQ(static_cast<int>(s->query(c.sql, c.params).rowCount()), c.rows);
            } else {
                // Run even when affected is -1: the text must still be accepted, only its count is
                // then left out.
                long long n = s->exec(c.sql, c.params);
                if (c.affected >= 0) {
                    EXPECT_EQ(n, c.affected);
                }
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // Outside the try, as above, so a text that throws also leaves the seed as it was.
        s->rollback();
    }
}

// The same texts once more through the translator's cache: a second run of
// every text gives the same statements.
TEST(Corpus, TranslationsAreStableThroughTheCache)
{
    // One translator serves the whole loop, so what it keeps for one text is there when the next
    // is asked for. r3 1 repeats the text of r1 S18 letter for letter and so asks for something
    // this translator has already been given. No session or database is needed, since nothing is
    // executed.
    Translator t;
    for (const auto& c : kCorpus) {
        // The answer by way of the cache, held through a pointer, while the next line works the
        // same text out afresh; the two have to agree for every case.
        auto a = t.translate(c.sql);
        auto b = t.translateUncached(c.sql);
        // An ASSERT here, because the loop below indexes both lists by the length of one; with
        // fewer statements in the other it would read past the end. A difference ends the test at
        // that case.
        ASSERT_EQ(a->statements.size(), b.statements.size()) << c.id;
        // Compared position by position, since order is part of the meaning: in r1 S3 the delete
        // has to come before the inserts, or it would remove the rows just written.
        for (std::size_t i = 0; i < b.statements.size(); ++i)
            EXPECT_EQ(a->statements[i].sql, b.statements[i].sql) << c.id;
    }
}

} // namespace
