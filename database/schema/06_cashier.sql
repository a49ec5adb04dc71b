-- Cashier: openings, the cash and bank journals, the bank statement and
-- its reconciliation, bank notes and cheques.

-- Openings: Type 0 cash journal opening, 1 bank journal opening, 2 bank
-- statement opening of the bank account Bid (amounts on the debit side).
CREATE TABLE d_cn_CashInit (
  Type INTEGER NOT NULL,
  Bid VARCHAR(50) COLLATE CHS NOT NULL,
  Debit FLOAT NOT NULL DEFAULT 0,
  Lend FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (Type, Bid)
);

-- Journal entries: Kind 0 bank journal, 1 bank statement, 2 cash journal.
-- Period 0 marks the unreconciled opening items keyed while the cashier
-- books are set up. Checked 1 = reconciled (CheckRec pairs a journal entry
-- with a statement entry); BilId is the voucher the entry came from.
CREATE TABLE d_cn_BankAccount (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Kind INTEGER NOT NULL DEFAULT 0,
  Bid VARCHAR(50) COLLATE CHS NOT NULL,
  Date DATE NOT NULL DEFAULT '',
  Period INTEGER NOT NULL DEFAULT 0,
  No VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Summary VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Debit FLOAT NOT NULL DEFAULT 0,
  Lend FLOAT NOT NULL DEFAULT 0,
  OtherBid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BilId INTEGER NOT NULL DEFAULT 0,
  SettleKind VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  SettleNo VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  IsCheck BIT NOT NULL DEFAULT 0,
  Checked BIT NOT NULL DEFAULT 0,
  CheckDate DATE NOT NULL DEFAULT '',
  CheckRec INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_cn_BankAccount_KindBid ON d_cn_BankAccount (Kind, Bid, Date, Rec);
CREATE INDEX ix_cn_BankAccount_Period ON d_cn_BankAccount (Period);
CREATE INDEX ix_cn_BankAccount_BilId ON d_cn_BankAccount (BilId);

-- Bank notes (银行票据): Kind 0 received, 1 issued; Status 0 held,
-- 1 settled, 2 endorsed, 3 discounted.
CREATE TABLE d_cn_BankBill (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Kind INTEGER NOT NULL DEFAULT 0,
  BillNo VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BillKind VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Date DATE NOT NULL DEFAULT '',
  DueDate DATE NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0,
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Bid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Status INTEGER NOT NULL DEFAULT 0,
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT ''
);

-- Cheques (支票): Status 0 unused, 1 issued, 2 cancelled, 3 returned.
CREATE TABLE d_cn_Cheque (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Bid VARCHAR(50) COLLATE CHS NOT NULL,
  ChequeNo VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Kind INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0,
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Purpose VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Status INTEGER NOT NULL DEFAULT 0,
  ReturnDate DATE NOT NULL DEFAULT '',
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_cn_Cheque_Bid ON d_cn_Cheque (Bid, ChequeNo);
