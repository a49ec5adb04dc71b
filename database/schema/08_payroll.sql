-- Payroll: pay items, monthly pay amounts, income-tax brackets, cost
-- allocation settings and piece rates.

-- Pay items in column order (ShowOrder). ID "0000" is 个人所得税; 基本工资
-- and 计件工资 are the other system items (SysItem 1). kind 'I' addition,
-- 'D' deduction; tax 1 = part of the amount subject to income tax; bid =
-- allocation account; deleted 1 = paused.
CREATE TABLE d_GZ_PayItem (
  ID VARCHAR(10) COLLATE CHS NOT NULL PRIMARY KEY,
  name VARCHAR(50) COLLATE CHS NOT NULL,
  kind VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'I',
  deleted BIT NOT NULL DEFAULT 0,
  tax BIT NOT NULL DEFAULT 1,
  bid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  ShowOrder INTEGER NOT NULL DEFAULT 0,
  SysItem BIT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_GZ_PayItem_Name ON d_GZ_PayItem (name);

-- Pay amounts per employee, pay item and month (Date = first day of the
-- month). Marks: Eid '-1', PayItemId '-1' = the month has been allocated
-- (Amount = total); Eid '-4', PayItemId = minus the payment voucher id =
-- an amount paid out.
CREATE TABLE d_GZ_BaseSalary (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Eid VARCHAR(50) COLLATE CHS NOT NULL,
  PayItemId VARCHAR(20) COLLATE CHS NOT NULL,
  Date DATE NOT NULL,
  Amount FLOAT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_GZ_BaseSalary ON d_GZ_BaseSalary (Date, Eid, PayItemId);
CREATE INDEX ix_GZ_BaseSalary_Eid ON d_GZ_BaseSalary (Eid, Date);
-- The sums over a range of months per employee and item read this index
-- in its order, without sorting the rows.
CREATE INDEX ix_GZ_BaseSalary_Sums ON d_GZ_BaseSalary (Eid, PayItemId, Date, Amount);

-- Income-tax brackets in order: the part of the taxable amount between
-- min and max is taxed at rate (percent); tax is the quick deduction.
CREATE TABLE d_GZ_TaxRate (
  ID INTEGER NOT NULL PRIMARY KEY,
  min FLOAT NOT NULL DEFAULT 0,
  max FLOAT NOT NULL DEFAULT 0,
  rate FLOAT NOT NULL DEFAULT 0,
  tax FLOAT NOT NULL DEFAULT 0
);

-- Allocation of pay costs: the items of a department go to BId.
CREATE TABLE d_GZ_FeeSet (
  Did VARCHAR(50) COLLATE CHS NOT NULL,
  PayItemId VARCHAR(20) COLLATE CHS NOT NULL,
  BId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  PRIMARY KEY (Did, PayItemId)
);

-- Allocation of pay costs by employee (按员工分配): each employee's
-- additions go to the cost or expense account BId.
CREATE TABLE d_GZ_EmployeeFee (
  Eid VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY,
  BId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT ''
);

-- Piece rates: work classes (工种), their work orders (工序) with a unit
-- price, templates and the piece-rate records.
CREATE TABLE d_Gz_WorkClass (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  PerSonCode VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  FullName VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  deleted BIT NOT NULL DEFAULT 0
);
CREATE TABLE d_Gz_WorkOrder (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Wid INTEGER NOT NULL,
  PerSonCode VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  name VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Price FLOAT NOT NULL DEFAULT 0,
  memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  deleted BIT NOT NULL DEFAULT 0
);
CREATE INDEX ix_Gz_WorkOrder_Wid ON d_Gz_WorkOrder (Wid);
CREATE TABLE d_Gz_PayModel (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  PerSonCode VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  name VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  Deleted BIT NOT NULL DEFAULT 0
);
-- A template line: an employee, a work order and the quantity; price and
-- amount are the order's present ones. Deleted 1 = disabled (禁用).
CREATE TABLE d_Gz_PayModelDetail (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Mid INTEGER NOT NULL,
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Oid INTEGER NOT NULL,
  Num FLOAT NOT NULL DEFAULT 0,
  Deleted BIT NOT NULL DEFAULT 0
);
CREATE INDEX ix_Gz_PayModelDetail_Mid ON d_Gz_PayModelDetail (Mid);
CREATE TABLE d_Gz_PieceRate (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Eid VARCHAR(50) COLLATE CHS NOT NULL,
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Date DATE NOT NULL,
  period INTEGER NOT NULL DEFAULT 0,
  Wid INTEGER NOT NULL DEFAULT 0,
  Oid INTEGER NOT NULL,
  Mid INTEGER NOT NULL DEFAULT 0,
  Num FLOAT NOT NULL DEFAULT 0,
  Price FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_Gz_PieceRate_EidDate ON d_Gz_PieceRate (Eid, Date);
CREATE INDEX ix_Gz_PieceRate_Date ON d_Gz_PieceRate (Date);
CREATE INDEX ix_Gz_PieceRate_Oid ON d_Gz_PieceRate (Oid);
