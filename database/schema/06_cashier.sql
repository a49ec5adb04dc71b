-- Cashier: openings, the cash and bank journals, the bank statement and
-- its reconciliation, bank notes and cheques.

-- Openings: Type 0 cash journal opening, 1 bank journal opening, 2 bank
-- statement opening of the account Bid (amounts on the debit side).
CREATE TABLE d_cn_CashInit (
  Type INTEGER NOT NULL,
  Bid VARCHAR(50) COLLATE CHS NOT NULL,
  Debit FLOAT NOT NULL DEFAULT 0,
  Lend FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (Type, Bid)
);

-- Journal entries: Kind 0 bank journal, 1 bank statement, 2 cash journal.
-- Period 0 marks the opening items keyed while the cashier books are set
-- up (CNStart 0): they are listed with the journals of empty date ranges
-- and are never counted in a balance. No numbers the entries of one
-- account, book and day from 1. BilId is the voucher an entry was taken
-- from and BilCode the voucher line (d_cw_Account.Rec). FootType is the
-- settlement way (d_FootKind.Id), FootNo its number. IsCheck 1 once
-- reconciled: Checked holds the mark (手动 or 自动), CheckDate the day of
-- the reconciliation and CheckGroup the group of entries paired together.
CREATE TABLE d_cn_BankAccount (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Kind INTEGER NOT NULL DEFAULT 0,
  Bid VARCHAR(50) COLLATE CHS NOT NULL,
  Date DATE NOT NULL DEFAULT '',
  Period INTEGER NOT NULL DEFAULT 0,
  No INTEGER NOT NULL DEFAULT 0,
  Summary VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Debit FLOAT NOT NULL DEFAULT 0,
  Lend FLOAT NOT NULL DEFAULT 0,
  OtherBid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BilId INTEGER NOT NULL DEFAULT 0,
  BilCode INTEGER NOT NULL DEFAULT 0,
  FootType VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  FootNo VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  IsCheck BIT NOT NULL DEFAULT 0,
  Checked VARCHAR(10) COLLATE CHS NOT NULL DEFAULT '',
  CheckDate DATE NOT NULL DEFAULT '',
  CheckGroup INTEGER NOT NULL DEFAULT 0
);
-- A book of one account in its order (day, number, entry) carries every
-- column the book's list shows or filters on, so that a year's list reads
-- the index alone.
CREATE INDEX ix_cn_BankAccount_KindBid ON d_cn_BankAccount (Kind, Bid, Date, No, Id, Period, Summary, Debit, Lend, OtherBid,
  Eid, BilId, BilCode, FootType, FootNo, IsCheck, Checked);
CREATE INDEX ix_cn_BankAccount_Period ON d_cn_BankAccount (Period);
CREATE INDEX ix_cn_BankAccount_BilId ON d_cn_BankAccount (BilId);
CREATE INDEX ix_cn_BankAccount_BilCode ON d_cn_BankAccount (BilCode);
CREATE INDEX ix_cn_BankAccount_Group ON d_cn_BankAccount (CheckGroup);

-- Bank notes (银行票据): the number is unique; the trading unit is kept by
-- name (UName); Finish 1 once settled. DueDate is the due date.
CREATE TABLE d_cn_BankBill (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BillNo VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  UName VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  DueDate DATE NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0,
  Finish BIT NOT NULL DEFAULT 0,
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Bid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX ix_cn_BankBill_No ON d_cn_BankBill (BillNo);

-- Cheques (支票) of the bank account Bid: Kind 0 现金支票, 1 转账支票;
-- Status 0 未使用, 1 领用, 2 核销, 3 作废. Buyer and BuyDate the purchase;
-- UserName, UseDate, UseLimit, Amount, Gather (payee) and Purpose the issue;
-- Closer and CloseDate the write-off or void. Numbers are unique per
-- account and kept as typed (up to 20 digits).
CREATE TABLE d_cn_Cheque (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Bid VARCHAR(50) COLLATE CHS NOT NULL,
  ChequeNo VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Kind INTEGER NOT NULL DEFAULT 0,
  Buyer VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BuyDate DATE NOT NULL DEFAULT '',
  Status INTEGER NOT NULL DEFAULT 0,
  UserName VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  UseDate DATE NOT NULL DEFAULT '',
  UseLimit FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  Gather VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Purpose VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Closer VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  CloseDate DATE NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  deleted BIT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ix_cn_Cheque_No ON d_cn_Cheque (Bid, ChequeNo);
