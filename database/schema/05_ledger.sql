-- General ledger: chart of accounts with its balances, vouchers, voucher
-- types, cash-flow items and allocations, statements.
-- A voucher is a header in d_CW_Bilndx (Biltype 81) with its lines. The
-- client writes lines into the staging table d_cw_BakDly; saving
-- (D_CW_CreateAccountAgin / D_CW_ModifyAccount) moves them into
-- d_cw_Account and updates the balance columns of d_Bursary.

-- Chart of accounts (会计科目), a tree of 5-character segments. DC 'D' debit
-- or 'C' credit nature; CashWater 1 = cash or bank account whose movements
-- are allocated to cash-flow items; SysRow 1 = an account of the template
-- that may not be deleted; leveal = tree level (1 for "00001"); AssistKind =
-- the auxiliary books its voucher lines feed: letters U (partner), E
-- (employee), D (department).
-- Balances (kept by voucher posting on every account up the tree):
--   DebitYe0/LendYe0   balance when the books were started (debit or
--                      credit side),
--   Debit0/Lend0       debit and credit totals of the year before the books
--                      were started (so the year's opening balance is
--                      DebitYe0 - LendYe0 - Debit0 + Lend0),
--   DebitLend          profit-and-loss amount of the year before the books
--                      were started (accounts of classes 00003 and 00004),
--   Debit<n>/Lend<n>   debit and credit totals of period n (13 = adjustment),
--   DebitYe<n>/LendYe<n> closing balance at the end of period n,
--   DebitNum<n>/LendNum<n> quantities of period n.
--   DebitYe mirrors the current closing debit balance.
CREATE TABLE d_Bursary (
  Id VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY,
  ParId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '00000',
  SonNum INTEGER NOT NULL DEFAULT 0,
  PersonCode VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  FullName VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Name VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Py VARCHAR(66) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  deleted BIT NOT NULL DEFAULT 0,
  DC VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'D',
  DebitLend FLOAT NOT NULL DEFAULT 0,
  CashWater BIT NOT NULL DEFAULT 0,
  SysRow BIT NOT NULL DEFAULT 0,
  leveal INTEGER NOT NULL DEFAULT 1,
  AssistKind VARCHAR(10) COLLATE CHS NOT NULL DEFAULT '',
  DebitYe0 FLOAT NOT NULL DEFAULT 0,
  LendYe0 FLOAT NOT NULL DEFAULT 0,
  Debit0 FLOAT NOT NULL DEFAULT 0,
  Lend0 FLOAT NOT NULL DEFAULT 0,
  DebitNum0 FLOAT NOT NULL DEFAULT 0,
  LendNum0 FLOAT NOT NULL DEFAULT 0,
  DebitYe FLOAT NOT NULL DEFAULT 0,
  LendYe FLOAT NOT NULL DEFAULT 0,
  DebitYe1 FLOAT NOT NULL DEFAULT 0,
  LendYe1 FLOAT NOT NULL DEFAULT 0,
  Debit1 FLOAT NOT NULL DEFAULT 0,
  Lend1 FLOAT NOT NULL DEFAULT 0,
  DebitNum1 FLOAT NOT NULL DEFAULT 0,
  LendNum1 FLOAT NOT NULL DEFAULT 0,
  DebitYe2 FLOAT NOT NULL DEFAULT 0,
  LendYe2 FLOAT NOT NULL DEFAULT 0,
  Debit2 FLOAT NOT NULL DEFAULT 0,
  Lend2 FLOAT NOT NULL DEFAULT 0,
  DebitNum2 FLOAT NOT NULL DEFAULT 0,
  LendNum2 FLOAT NOT NULL DEFAULT 0,
  DebitYe3 FLOAT NOT NULL DEFAULT 0,
  LendYe3 FLOAT NOT NULL DEFAULT 0,
  Debit3 FLOAT NOT NULL DEFAULT 0,
  Lend3 FLOAT NOT NULL DEFAULT 0,
  DebitNum3 FLOAT NOT NULL DEFAULT 0,
  LendNum3 FLOAT NOT NULL DEFAULT 0,
  DebitYe4 FLOAT NOT NULL DEFAULT 0,
  LendYe4 FLOAT NOT NULL DEFAULT 0,
  Debit4 FLOAT NOT NULL DEFAULT 0,
  Lend4 FLOAT NOT NULL DEFAULT 0,
  DebitNum4 FLOAT NOT NULL DEFAULT 0,
  LendNum4 FLOAT NOT NULL DEFAULT 0,
  DebitYe5 FLOAT NOT NULL DEFAULT 0,
  LendYe5 FLOAT NOT NULL DEFAULT 0,
  Debit5 FLOAT NOT NULL DEFAULT 0,
  Lend5 FLOAT NOT NULL DEFAULT 0,
  DebitNum5 FLOAT NOT NULL DEFAULT 0,
  LendNum5 FLOAT NOT NULL DEFAULT 0,
  DebitYe6 FLOAT NOT NULL DEFAULT 0,
  LendYe6 FLOAT NOT NULL DEFAULT 0,
  Debit6 FLOAT NOT NULL DEFAULT 0,
  Lend6 FLOAT NOT NULL DEFAULT 0,
  DebitNum6 FLOAT NOT NULL DEFAULT 0,
  LendNum6 FLOAT NOT NULL DEFAULT 0,
  DebitYe7 FLOAT NOT NULL DEFAULT 0,
  LendYe7 FLOAT NOT NULL DEFAULT 0,
  Debit7 FLOAT NOT NULL DEFAULT 0,
  Lend7 FLOAT NOT NULL DEFAULT 0,
  DebitNum7 FLOAT NOT NULL DEFAULT 0,
  LendNum7 FLOAT NOT NULL DEFAULT 0,
  DebitYe8 FLOAT NOT NULL DEFAULT 0,
  LendYe8 FLOAT NOT NULL DEFAULT 0,
  Debit8 FLOAT NOT NULL DEFAULT 0,
  Lend8 FLOAT NOT NULL DEFAULT 0,
  DebitNum8 FLOAT NOT NULL DEFAULT 0,
  LendNum8 FLOAT NOT NULL DEFAULT 0,
  DebitYe9 FLOAT NOT NULL DEFAULT 0,
  LendYe9 FLOAT NOT NULL DEFAULT 0,
  Debit9 FLOAT NOT NULL DEFAULT 0,
  Lend9 FLOAT NOT NULL DEFAULT 0,
  DebitNum9 FLOAT NOT NULL DEFAULT 0,
  LendNum9 FLOAT NOT NULL DEFAULT 0,
  DebitYe10 FLOAT NOT NULL DEFAULT 0,
  LendYe10 FLOAT NOT NULL DEFAULT 0,
  Debit10 FLOAT NOT NULL DEFAULT 0,
  Lend10 FLOAT NOT NULL DEFAULT 0,
  DebitNum10 FLOAT NOT NULL DEFAULT 0,
  LendNum10 FLOAT NOT NULL DEFAULT 0,
  DebitYe11 FLOAT NOT NULL DEFAULT 0,
  LendYe11 FLOAT NOT NULL DEFAULT 0,
  Debit11 FLOAT NOT NULL DEFAULT 0,
  Lend11 FLOAT NOT NULL DEFAULT 0,
  DebitNum11 FLOAT NOT NULL DEFAULT 0,
  LendNum11 FLOAT NOT NULL DEFAULT 0,
  DebitYe12 FLOAT NOT NULL DEFAULT 0,
  LendYe12 FLOAT NOT NULL DEFAULT 0,
  Debit12 FLOAT NOT NULL DEFAULT 0,
  Lend12 FLOAT NOT NULL DEFAULT 0,
  DebitNum12 FLOAT NOT NULL DEFAULT 0,
  LendNum12 FLOAT NOT NULL DEFAULT 0,
  DebitYe13 FLOAT NOT NULL DEFAULT 0,
  LendYe13 FLOAT NOT NULL DEFAULT 0,
  Debit13 FLOAT NOT NULL DEFAULT 0,
  Lend13 FLOAT NOT NULL DEFAULT 0,
  DebitNum13 FLOAT NOT NULL DEFAULT 0,
  LendNum13 FLOAT NOT NULL DEFAULT 0
);
CREATE INDEX ix_Bursary_Parent ON d_Bursary (ParId);
CREATE INDEX ix_Bursary_Code ON d_Bursary (PersonCode);

-- Named account relations: the account (or account class) behind a role
-- that bills, vouchers from bills and the client look up by name.
CREATE TABLE d_cw_ralation (
  namecn VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY,
  sysid VARCHAR(50) COLLATE CHS NOT NULL
);

-- Voucher types in groups 1..9 (system value "counttype" picks the group);
-- Name is the short word printed before the voucher number; MaxNo the
-- last number handed out.
CREATE TABLE d_cw_CountType (
  Id INTEGER NOT NULL PRIMARY KEY,
  FullName VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Name VARCHAR(10) COLLATE CHS NOT NULL DEFAULT '',
  GroupNo INTEGER NOT NULL DEFAULT 1,
  MaxNo INTEGER NOT NULL DEFAULT 0
);

-- Voucher headers. Type (one character) is the origin: '0' made from
-- bills, '1' entered in the voucher window (also the carry-forward),
-- '2' made by the payroll, '3' made by the fixed-asset register. draft 3 = just
-- saved by the client, 2 = stored. Checke (auditor), Accounter (poster),
-- Casher (cashier's signature) and CheckError (error marker) hold
-- operator ids, empty when not done; FlowLock 1 while the operator in
-- MoneyflowId allocates the voucher to cash-flow items. SourceBilId is
-- the bill a voucher was made from (payroll: -1 allocation, -2 payment).
CREATE TABLE d_CW_Bilndx (
  BilId INTEGER PRIMARY KEY AUTOINCREMENT,
  Biltype INTEGER NOT NULL DEFAULT 81,
  Type VARCHAR(1) COLLATE CHS NOT NULL DEFAULT '1',
  SourceBilId INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL DEFAULT '',
  summary VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  counttype INTEGER NOT NULL DEFAULT 1,
  No INTEGER NOT NULL DEFAULT 0,
  period INTEGER NOT NULL DEFAULT 0,
  Red VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'F',
  RedOld VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'F',
  RedBilId INTEGER NOT NULL DEFAULT 0,
  InPutId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  draft INTEGER NOT NULL DEFAULT 3,
  sheet INTEGER NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  FlowLock BIT NOT NULL DEFAULT 0,
  MoneyflowId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Checke VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Accounter VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Casher VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  CheckError VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  ErrorText VARCHAR(256) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_CW_Bilndx_PeriodNo ON d_CW_Bilndx (period, counttype, No);
CREATE INDEX ix_CW_Bilndx_Date ON d_CW_Bilndx (Date);
CREATE INDEX ix_CW_Bilndx_Source ON d_CW_Bilndx (Type, SourceBilId);

-- Voucher lines being saved (staging), keyed by the voucher id.
CREATE TABLE d_cw_BakDly (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL,
  Bid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Biltype INTEGER NOT NULL DEFAULT 81,
  DATE DATE NOT NULL DEFAULT '',
  period INTEGER NOT NULL DEFAULT 0,
  readonly BIT NOT NULL DEFAULT 0,
  debit FLOAT NOT NULL DEFAULT 0,
  lend FLOAT NOT NULL DEFAULT 0,
  memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0,
  DebitNum FLOAT NOT NULL DEFAULT 0,
  LendNum FLOAT NOT NULL DEFAULT 0,
  Kindtype INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_cw_BakDly_BilId ON d_cw_BakDly (BilId);

-- Stored voucher lines: one account (BId) per line with its debit or
-- credit, optional partner, employee and department for the auxiliary
-- books. The ledgers read these.
CREATE TABLE d_cw_Account (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL,
  LineNo INTEGER NOT NULL DEFAULT 0,
  BId VARCHAR(50) COLLATE CHS NOT NULL,
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Biltype INTEGER NOT NULL DEFAULT 81,
  Date DATE NOT NULL DEFAULT '',
  period INTEGER NOT NULL DEFAULT 0,
  readonly BIT NOT NULL DEFAULT 0,
  debit FLOAT NOT NULL DEFAULT 0,
  lend FLOAT NOT NULL DEFAULT 0,
  memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0,
  DebitNum FLOAT NOT NULL DEFAULT 0,
  LendNum FLOAT NOT NULL DEFAULT 0,
  Kindtype INTEGER NOT NULL DEFAULT 0
);
-- The voucher index also carries each line's account and amounts: the
-- detail ledger reads a voucher's counter lines from the index alone.
CREATE INDEX ix_cw_Account_BilId ON d_cw_Account (BilId, LineNo, BId, debit, lend);
-- The account index also carries the voucher, line number and amounts: the
-- books read an account's lines from the index without the table.
CREATE INDEX ix_cw_Account_BIdPeriod ON d_cw_Account (BId, period, Date, BilId, LineNo, debit, lend);
CREATE INDEX ix_cw_Account_UidBId ON d_cw_Account (Uid, BId, period);
CREATE INDEX ix_cw_Account_EidBId ON d_cw_Account (Eid, BId, period);
CREATE INDEX ix_cw_Account_DidBId ON d_cw_Account (Did, BId, period);

-- Openings of the auxiliary books: balance of an account per partner,
-- employee or department when the books are started.
CREATE TABLE d_cw_AssistIni (
  BId VARCHAR(50) COLLATE CHS NOT NULL,
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  DebitYe0 FLOAT NOT NULL DEFAULT 0,
  LendYe0 FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (BId, Uid, Eid, Did)
);

-- Cash-flow items: code of an even number of digits, name, direction '+'
-- inflow or '-' outflow; InAmount<n>/OutAmount<n> are the period sums
-- computed by the cash-flow summing, InAmount/OutAmount the year's.
CREATE TABLE d_CN_MoneyType (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PerSonCode VARCHAR(20) COLLATE CHS NOT NULL,
  Name VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Direction VARCHAR(1) COLLATE CHS NOT NULL DEFAULT '+',
  IniAmount FLOAT NOT NULL DEFAULT 0,
  InAmount1 FLOAT NOT NULL DEFAULT 0,
  OutAmount1 FLOAT NOT NULL DEFAULT 0,
  InAmount2 FLOAT NOT NULL DEFAULT 0,
  OutAmount2 FLOAT NOT NULL DEFAULT 0,
  InAmount3 FLOAT NOT NULL DEFAULT 0,
  OutAmount3 FLOAT NOT NULL DEFAULT 0,
  InAmount4 FLOAT NOT NULL DEFAULT 0,
  OutAmount4 FLOAT NOT NULL DEFAULT 0,
  InAmount5 FLOAT NOT NULL DEFAULT 0,
  OutAmount5 FLOAT NOT NULL DEFAULT 0,
  InAmount6 FLOAT NOT NULL DEFAULT 0,
  OutAmount6 FLOAT NOT NULL DEFAULT 0,
  InAmount7 FLOAT NOT NULL DEFAULT 0,
  OutAmount7 FLOAT NOT NULL DEFAULT 0,
  InAmount8 FLOAT NOT NULL DEFAULT 0,
  OutAmount8 FLOAT NOT NULL DEFAULT 0,
  InAmount9 FLOAT NOT NULL DEFAULT 0,
  OutAmount9 FLOAT NOT NULL DEFAULT 0,
  InAmount10 FLOAT NOT NULL DEFAULT 0,
  OutAmount10 FLOAT NOT NULL DEFAULT 0,
  InAmount11 FLOAT NOT NULL DEFAULT 0,
  OutAmount11 FLOAT NOT NULL DEFAULT 0,
  InAmount12 FLOAT NOT NULL DEFAULT 0,
  OutAmount12 FLOAT NOT NULL DEFAULT 0,
  InAmount FLOAT NOT NULL DEFAULT 0,
  OutAmount FLOAT NOT NULL DEFAULT 0,
  deleted BIT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_CN_MoneyType_Code ON d_CN_MoneyType (PerSonCode);

-- Allocation of a voucher's cash and bank movements to cash-flow items.
CREATE TABLE D_cn_MoneyData (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeID INTEGER NOT NULL,
  BilId INTEGER NOT NULL,
  period INTEGER NOT NULL DEFAULT 0,
  InAmount FLOAT NOT NULL DEFAULT 0,
  OutAmount FLOAT NOT NULL DEFAULT 0
);
CREATE INDEX ix_cn_MoneyData_BilId ON D_cn_MoneyData (BilId);
CREATE INDEX ix_cn_MoneyData_Type ON D_cn_MoneyData (TypeID, period);

-- Statements: Id 1/2/3 are the formula sets of the balance sheet, the
-- income statement and the cash-flow statement (LockEid = operator editing
-- them); rows with Period <> 0 are archived statements of a Kind.
CREATE TABLE d_CW_ReportMain (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  LockEid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  FullName VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  Period INTEGER NOT NULL DEFAULT 0,
  Kind VARCHAR(1) COLLATE CHS NOT NULL DEFAULT ''
);

-- Statement lines: cells A..H of row RowNo of statement Mid (formula sets
-- 1/2/3, save areas -100/-200/-300, archives by id).
CREATE TABLE d_CW_ReportDetail (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Mid INTEGER NOT NULL,
  RowNo INTEGER NOT NULL DEFAULT 0,
  A VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  B VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  C VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  D VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  E VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  F VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  G VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  H VARCHAR(255) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_CW_ReportDetail_Mid ON d_CW_ReportDetail (Mid, RowNo);

-- Column sets of the multi-column ledger (多栏账): one row per column.
CREATE TABLE d_cw_MultiBook (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BId VARCHAR(50) COLLATE CHS NOT NULL,
  ColBId VARCHAR(50) COLLATE CHS NOT NULL,
  ColOrder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_cw_MultiBook_BId ON d_cw_MultiBook (BId);

-- Cash-flow opening data: inflow and outflow of an item in a month before
-- the books were started (those months have no vouchers to allocate).
CREATE TABLE d_CN_MoneyInit (
  TypeID INTEGER NOT NULL,
  period INTEGER NOT NULL,
  InAmount FLOAT NOT NULL DEFAULT 0,
  OutAmount FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (TypeID, period)
);
