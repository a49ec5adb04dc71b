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
-- 2 entered as opening data. DepMethod 0 straight line, 1 workload,
-- 2 double declining, 3 sum of years. Life in months; WorkTotal the
-- expected workload in WorkUnit. AddupAmount is the accumulated
-- depreciation, ReduceAmount the impairment provision.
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
  deleted BIT NOT NULL DEFAULT 0
);
CREATE INDEX ix_GD_Captial_Code ON d_GD_Captial (PersonCode);

-- Depreciation of an asset in a period, with the voucher that booked it.
CREATE TABLE d_GD_CapitalDisCount (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Cid INTEGER NOT NULL,
  period INTEGER NOT NULL,
  Amount FLOAT NOT NULL DEFAULT 0,
  Work FLOAT NOT NULL DEFAULT 0,
  BilId INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_GD_CapitalDisCount ON d_GD_CapitalDisCount (Cid, period);

-- Changes of an asset: Kind 'A' increase, 'D' decrease, 'B' change of a
-- card field, 'J' impairment provision.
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
  BilId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_GD_Change_Cid ON d_GD_Change (Cid, Date);

-- Workload of an asset in a period (workload depreciation).
CREATE TABLE d_GD_Work (
  Cid INTEGER NOT NULL,
  period INTEGER NOT NULL,
  Work FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (Cid, period)
);
