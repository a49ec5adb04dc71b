-- Fixed assets: kinds, cards, changes, work done and depreciation.

-- Kinds of the three small trees: Mode '1' asset categories, '2' ways of
-- increase (Kind 0) and decrease (Kind 1), '3' usage states. BId is the
-- account a category depreciates to, or the opposite account of a way.
CREATE TABLE d_GD_FixKind (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Mode VARCHAR(1) COLLATE CHS NOT NULL,
  FullName VARCHAR(100) COLLATE CHS NOT NULL,
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  Kind INTEGER NOT NULL DEFAULT 0,
  BId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  DepMethod INTEGER NOT NULL DEFAULT 0,
  deleted BIT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_GD_FixKind_Name ON d_GD_FixKind (Mode, FullName);

-- Asset cards. kind 0 in use, 1 decreased (taken out of the books),
-- 2 entered as opening data. DisKind is the depreciation method's name
-- (平均年限法, 工作量法, 双倍余额递减法, 年数总和法); DepMethod its position
-- in that list. Life is the life in months, UsedMonths the months
-- depreciated; for 工作量法 Life is the expected workload and UsedMonths
-- the workload done so far (WorkTotal and WorkAddup the same as amounts).
-- AddupAmount is the accumulated depreciation, ReduceAmount the
-- impairment provision, RemainRate and PreValue the expected residual rate
-- (percent) and value. MonthRate and MonthAmount are the monthly rate and
-- amount of the last computation. IsList 0 leaves the card out of the
-- depreciation run. Period is the period the card was entered in (0 for an
-- opening card), BilId the voucher of its addition.
CREATE TABLE d_GD_Captial (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  PersonCode VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  FullName VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Standard VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  KindId INTEGER NOT NULL DEFAULT 0,
  WayId INTEGER NOT NULL DEFAULT 0,
  StateId INTEGER NOT NULL DEFAULT 0,
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Place VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  StartDate DATE NOT NULL DEFAULT '',
  InDate DATE NOT NULL DEFAULT '',
  Life INTEGER NOT NULL DEFAULT 0,
  UsedMonths INTEGER NOT NULL DEFAULT 0,
  DepMethod INTEGER NOT NULL DEFAULT 0,
  OriAmount FLOAT NOT NULL DEFAULT 0,
  AddupAmount FLOAT NOT NULL DEFAULT 0,
  ReduceAmount FLOAT NOT NULL DEFAULT 0,
  RemainRate FLOAT NOT NULL DEFAULT 0,
  WorkTotal FLOAT NOT NULL DEFAULT 0,
  WorkAddup FLOAT NOT NULL DEFAULT 0,
  WorkUnit VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  BId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  kind INTEGER NOT NULL DEFAULT 0,
  OutDate DATE NOT NULL DEFAULT '',
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  deleted BIT NOT NULL DEFAULT 0,
  DisKind VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '平均年限法',
  PreValue FLOAT NOT NULL DEFAULT 0,
  MonthRate FLOAT NOT NULL DEFAULT 0,
  MonthAmount FLOAT NOT NULL DEFAULT 0,
  IsList INTEGER NOT NULL DEFAULT 1,
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Period INTEGER NOT NULL DEFAULT 0,
  BilId INTEGER NOT NULL DEFAULT 0,
  InputId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_GD_Captial_Code ON d_GD_Captial (PersonCode);

-- Depreciation of an asset in a period, with the voucher that booked it.
-- Rate is the monthly rate (percent) of the run; OldRate and OldAmount the
-- card's monthly rate and amount before it, put back when the run is
-- reversed.
CREATE TABLE d_GD_CapitalDisCount (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Cid INTEGER NOT NULL,
  period INTEGER NOT NULL,
  Amount FLOAT NOT NULL DEFAULT 0,
  Work FLOAT NOT NULL DEFAULT 0,
  BilId INTEGER NOT NULL DEFAULT 0,
  Rate FLOAT NOT NULL DEFAULT 0,
  OldRate FLOAT NOT NULL DEFAULT 0,
  OldAmount FLOAT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_GD_CapitalDisCount ON d_GD_CapitalDisCount (Cid, period);
CREATE INDEX ix_GD_CapitalDisCount_Period ON d_GD_CapitalDisCount (period);

-- Changes of an asset: Kind 'A' increase, 'D' decrease, 'B' change of a
-- card field, 'J' impairment provision. BilId is the voucher the change
-- booked (0 when it moved no amount). A change record keeps the card as it
-- was before in d_GD_ChangeSnap; a decrease keeps the card's kind before
-- it in OldKind.
CREATE TABLE d_GD_Change (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Cid INTEGER NOT NULL,
  Kind VARCHAR(1) COLLATE CHS NOT NULL,
  Date DATE NOT NULL DEFAULT '',
  period INTEGER NOT NULL DEFAULT 0,
  WayId INTEGER NOT NULL DEFAULT 0,
  FieldName VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  OldValue VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  NewValue VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0,
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  BilId INTEGER NOT NULL DEFAULT 0,
  OldKind INTEGER NOT NULL DEFAULT 0,
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_GD_Change_Cid ON d_GD_Change (Cid, Date);

-- Workload of an asset in a period (workload depreciation).
CREATE TABLE d_GD_Work (
  Cid INTEGER NOT NULL,
  period INTEGER NOT NULL,
  Work FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (Cid, period)
);

-- The card as it was before a change or impairment record (Rec of
-- d_GD_Change); deleting the record puts these values back.
CREATE TABLE d_GD_ChangeSnap (
  Rec INTEGER PRIMARY KEY,
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  StateId INTEGER NOT NULL DEFAULT 0,
  OriAmount FLOAT NOT NULL DEFAULT 0,
  RemainRate FLOAT NOT NULL DEFAULT 0,
  PreValue FLOAT NOT NULL DEFAULT 0,
  DisKind VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  DepMethod INTEGER NOT NULL DEFAULT 0,
  Life INTEGER NOT NULL DEFAULT 0,
  WorkTotal FLOAT NOT NULL DEFAULT 0,
  MonthRate FLOAT NOT NULL DEFAULT 0,
  MonthAmount FLOAT NOT NULL DEFAULT 0,
  BId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  IsList INTEGER NOT NULL DEFAULT 1,
  ReduceAmount FLOAT NOT NULL DEFAULT 0,
  Place VARCHAR(100) COLLATE CHS NOT NULL DEFAULT ''
);

-- Accessory equipment of a card; a name is used once per card.
CREATE TABLE d_GD_FixRelate (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Cid INTEGER NOT NULL,
  FullName VARCHAR(100) COLLATE CHS NOT NULL,
  Stand VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Unit VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  Num FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  UserDate VARCHAR(30) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX ux_GD_FixRelate ON d_GD_FixRelate (Cid, FullName);
