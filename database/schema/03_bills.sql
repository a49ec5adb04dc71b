-- Business bills. A bill is a header in d_Bilndx (orders: d_Order) and its
-- lines. The client writes the lines of drafts and of a bill being posted
-- into the staging table d_BakDly; posting (D_createbill) moves them into
-- d_BilDetail, writes the stock, receivable/payable and consignment
-- movements and deletes the staging rows.
-- Draft: 3 draft, 2 posted. Red 'T' on a red-reversal bill, RedOld 'T' on
-- the bill it cancelled ('F' otherwise). BillType is the invoice kind of
-- the window (0 none, 1 tax invoice, 2 receipt).

CREATE TABLE d_Bilndx (
  BilId INTEGER PRIMARY KEY AUTOINCREMENT,
  BilType INTEGER NOT NULL,
  Date DATE NOT NULL DEFAULT '',
  Number VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Summary VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Period INTEGER NOT NULL DEFAULT 0,
  SourceBilid INTEGER NOT NULL DEFAULT 0,
  SourceBilType INTEGER NOT NULL DEFAULT 0,
  GatheringDate DATE NOT NULL DEFAULT '',
  Custom1 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom3 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom4 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom5 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  MEMO VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  InputId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  InputId1 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  InputId2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  InputId3 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  InputId4 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BillType INTEGER NOT NULL DEFAULT 0,
  InvoceAmount FLOAT NOT NULL DEFAULT 0,
  Draft INTEGER NOT NULL DEFAULT 3,
  Amount FLOAT NOT NULL DEFAULT 0,
  BilAmount FLOAT NOT NULL DEFAULT 0,
  Red VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'F',
  RedOld VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'F',
  RedBilId INTEGER NOT NULL DEFAULT 0,
  PostTime DATETIME NOT NULL DEFAULT '',
  VchBilId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_Bilndx_TypeDraftNumber ON d_Bilndx (BilType, Draft, Number);
CREATE INDEX ix_Bilndx_DraftDate ON d_Bilndx (Draft, Date);
CREATE INDEX ix_Bilndx_UidDate ON d_Bilndx (Uid, Date);
CREATE INDEX ix_Bilndx_EidDate ON d_Bilndx (Eid, Date);
CREATE INDEX ix_Bilndx_Period ON d_Bilndx (Period);
CREATE INDEX ix_Bilndx_Source ON d_Bilndx (SourceBilid);

-- The line columns shared by the staging and the posted lines. Kind 1 a
-- goods line, 2 an in-goods line of the assembly bill or an account line
-- (Bid = account, Amount) of payment and settlement bills. Num is positive
-- as entered; the direction comes from the bill type.
CREATE TABLE d_BakDly (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Bilid INTEGER NOT NULL,
  BilType INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL DEFAULT '',
  Period INTEGER NOT NULL DEFAULT 0,
  Bid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Gid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Red VARCHAR(1) COLLATE CHS NOT NULL DEFAULT '',
  DID VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom1 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom3 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom4 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom5 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Block VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BlockNo INTEGER NOT NULL DEFAULT 0,
  ProDate DATE NOT NULL DEFAULT '',
  CostKind INTEGER NOT NULL DEFAULT 0,
  unit INTEGER NOT NULL DEFAULT 0,
  Num FLOAT NOT NULL DEFAULT 0,
  Price FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  Discount FLOAT NOT NULL DEFAULT 1,
  DiscountPrice FLOAT NOT NULL DEFAULT 0,
  DiscountAmount FLOAT NOT NULL DEFAULT 0,
  CostAmount FLOAT NOT NULL DEFAULT 0,
  CostPrice FLOAT NOT NULL DEFAULT 0,
  Tax FLOAT NOT NULL DEFAULT 0,
  TaxPrice FLOAT NOT NULL DEFAULT 0,
  TaxAmount FLOAT NOT NULL DEFAULT 0,
  InvoceAmount FLOAT NOT NULL DEFAULT 0,
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Kind INTEGER NOT NULL DEFAULT 1,
  SourceBilCode INTEGER NOT NULL DEFAULT 0,
  largess INTEGER NOT NULL DEFAULT 0,
  taxtotal FLOAT NOT NULL DEFAULT 0,
  debit FLOAT NOT NULL DEFAULT 0,
  Lend FLOAT NOT NULL DEFAULT 0
);
CREATE INDEX ix_BakDly_Bilid ON d_BakDly (Bilid);

-- Posted bill lines: the staging columns plus ToNum (quantity returned or
-- executed against this line later) and EntryCostPrice (the cost price
-- typed on the line, kept because posting overwrites CostPrice with the
-- cost it works out; a backdated bill that replays this line needs the
-- typed one). The trade books read these.
CREATE TABLE d_BilDetail (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Bilid INTEGER NOT NULL,
  BilType INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL DEFAULT '',
  Period INTEGER NOT NULL DEFAULT 0,
  Bid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Gid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Red VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'F',
  DID VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom1 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom3 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom4 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom5 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Block VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BlockNo INTEGER NOT NULL DEFAULT 0,
  ProDate DATE NOT NULL DEFAULT '',
  CostKind INTEGER NOT NULL DEFAULT 0,
  unit INTEGER NOT NULL DEFAULT 0,
  Num FLOAT NOT NULL DEFAULT 0,
  Price FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  Discount FLOAT NOT NULL DEFAULT 1,
  DiscountPrice FLOAT NOT NULL DEFAULT 0,
  DiscountAmount FLOAT NOT NULL DEFAULT 0,
  CostAmount FLOAT NOT NULL DEFAULT 0,
  CostPrice FLOAT NOT NULL DEFAULT 0,
  Tax FLOAT NOT NULL DEFAULT 0,
  TaxPrice FLOAT NOT NULL DEFAULT 0,
  TaxAmount FLOAT NOT NULL DEFAULT 0,
  InvoceAmount FLOAT NOT NULL DEFAULT 0,
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Kind INTEGER NOT NULL DEFAULT 1,
  SourceBilCode INTEGER NOT NULL DEFAULT 0,
  largess INTEGER NOT NULL DEFAULT 0,
  taxtotal FLOAT NOT NULL DEFAULT 0,
  debit FLOAT NOT NULL DEFAULT 0,
  Lend FLOAT NOT NULL DEFAULT 0,
  ToNum FLOAT NOT NULL DEFAULT 0,
  EntryCostPrice FLOAT NOT NULL DEFAULT 0
);
-- (Kind, Num) let a bill's goods quantity be summed from the index alone.
CREATE INDEX ix_BilDetail_Bilid ON d_BilDetail (Bilid, Kind, Num);
CREATE INDEX ix_BilDetail_GidDate ON d_BilDetail (Gid, Date);
CREATE INDEX ix_BilDetail_TypeDate ON d_BilDetail (BilType, Date);
-- By partner and date; it also covers the summaries by partner, which read
-- the lines from it alone and already in partner order (no sorting). Within
-- a partner's day and type the lines stand in posting order (Rec), so a post
-- adds its lines at one place of the index, not at one place per goods.
CREATE INDEX ix_BilDetail_UidDate ON d_BilDetail (Uid, Date, BilType, Kind, Rec, Gid, Eid, Sid, DID, Num, Amount,
  DiscountAmount, TaxAmount, CostAmount, taxtotal);
CREATE INDEX ix_BilDetail_EidDate ON d_BilDetail (Eid, Date);
CREATE INDEX ix_BilDetail_SidDate ON d_BilDetail (Sid, Date);
CREATE INDEX ix_BilDetail_DidDate ON d_BilDetail (DID, Date);
-- Covers the purchase and sales summaries: the lines of the summed types
-- are read from the index alone, without a row fetch per line, and in
-- goods order, so totals by goods need no sorting. Within a goods' day the
-- lines stand in posting order (Rec), so a post adds each line at the end
-- of its goods' day, not amid it by the line's partner and figures.
CREATE INDEX ix_BilDetail_TypeGoodsSums ON d_BilDetail (BilType, Kind, Gid, Date, Rec, Uid, Eid, Sid, DID, Num, Amount,
  DiscountAmount, TaxAmount, CostAmount, taxtotal);

-- Purchase (1) and sales (11) orders. orderover 1 = ended by hand
-- (终止执行) or fully executed; userover 1 = ended by the operator.
CREATE TABLE d_Order (
  BilId INTEGER PRIMARY KEY AUTOINCREMENT,
  BilType INTEGER NOT NULL,
  Date DATE NOT NULL DEFAULT '',
  Number VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  summary VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  MEMO VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  period INTEGER NOT NULL DEFAULT 0,
  InputId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  draft INTEGER NOT NULL DEFAULT 2,
  orderover BIT NOT NULL DEFAULT 0,
  userover BIT NOT NULL DEFAULT 0,
  todate DATE NOT NULL DEFAULT '',
  Custom1 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom3 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom4 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom5 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0
);
CREATE INDEX ix_Order_TypeNumber ON d_Order (BilType, Number);
CREATE INDEX ix_Order_UidDate ON d_Order (Uid, Date);
CREATE INDEX ix_Order_Date ON d_Order (Date);

-- Order lines; toNum is the quantity already delivered (or received) by
-- bills made from the order.
CREATE TABLE d_OrderDetail (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL,
  Biltype INTEGER NOT NULL DEFAULT 0,
  date DATE NOT NULL DEFAULT '',
  period INTEGER NOT NULL DEFAULT 0,
  Bid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Sid2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Gid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  red VARCHAR(1) COLLATE CHS NOT NULL DEFAULT '',
  Custom1 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom2 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom3 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom4 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Custom5 VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Block VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Blockno INTEGER NOT NULL DEFAULT 0,
  ProDate DATE NOT NULL DEFAULT '',
  costkind INTEGER NOT NULL DEFAULT 0,
  unit INTEGER NOT NULL DEFAULT 0,
  Num FLOAT NOT NULL DEFAULT 0,
  toNum FLOAT NOT NULL DEFAULT 0,
  price FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  discount FLOAT NOT NULL DEFAULT 1,
  DiscountPrice FLOAT NOT NULL DEFAULT 0,
  discountAmount FLOAT NOT NULL DEFAULT 0,
  costAmount FLOAT NOT NULL DEFAULT 0,
  costprice FLOAT NOT NULL DEFAULT 0,
  tax FLOAT NOT NULL DEFAULT 0,
  TaxPrice FLOAT NOT NULL DEFAULT 0,
  TaxAmount FLOAT NOT NULL DEFAULT 0,
  taxtotal FLOAT NOT NULL DEFAULT 0,
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Kind INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX ix_OrderDetail_BilId ON d_OrderDetail (BilId);
CREATE INDEX ix_OrderDetail_Gid ON d_OrderDetail (Gid);

-- Settlements: a payment or receipt bill (BilId, or a purchase/sale bill
-- paid on posting) settling an amount of a bill with a balance
-- (GatherBilId). Type 1 payable, 2 receivable; Amount in the settled
-- bill's own sense (what d_view_VchBalance subtracts).
CREATE TABLE d_Gathering (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL,
  GatherBilId INTEGER NOT NULL,
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Date DATE NOT NULL DEFAULT '',
  Type INTEGER NOT NULL DEFAULT 1,
  Amount FLOAT NOT NULL DEFAULT 0,
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_Gathering_BilId ON d_Gathering (BilId);
CREATE INDEX ix_Gathering_Gather ON d_Gathering (GatherBilId);

-- Bills of a partner that carry a receivable or payable, with what is left
-- to settle: purchases 2/3, sales 12/13, consignment settlements 43/53.
-- Returns (3, 13) count against the partner's balance, so their Amount is
-- negative here, and so are the settlements recorded against them. Bills
-- cancelled by a red reversal (and the reversals) are left out.
CREATE VIEW d_view_VchBalance AS
SELECT BilId, Biltype, NUMBER, Date, summary, Uid, Amount,
       Amount - Settled AS BalanceAmount,
       CASE WHEN ABS(Amount - Settled) < 0.005 THEN 1 ELSE 0 END AS IsFinished
FROM (SELECT b.BilId AS BilId, b.BilType AS Biltype, b.Number AS NUMBER, b.Date AS Date,
             b.Summary AS summary, b.Uid AS Uid,
             CASE WHEN b.BilType IN (3, 13) THEN -b.Amount ELSE b.Amount END AS Amount,
             COALESCE((SELECT SUM(g.Amount) FROM d_Gathering g WHERE g.GatherBilId = b.BilId), 0) AS Settled
      FROM d_Bilndx b
      WHERE b.Draft = 2 AND b.BilType IN (2, 3, 12, 13, 43, 53) AND b.Red = 'F' AND b.RedOld = 'F') v;

-- Invoices recorded against posted bills (per bill, or per line when
-- DlyRec is set).
CREATE TABLE d_Invoice (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL,
  DlyRec INTEGER NOT NULL DEFAULT 0,
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  InvNumber VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  InvDate DATE NOT NULL DEFAULT '',
  Amount FLOAT NOT NULL DEFAULT 0,
  TaxAmount FLOAT NOT NULL DEFAULT 0,
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_Invoice_BilId ON d_Invoice (BilId);

-- Stock counts (盘点): Tag 1 while a count dialog holds the count.
CREATE TABLE d_CheckCount (
  Mid INTEGER PRIMARY KEY AUTOINCREMENT,
  FullName VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Sid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Date DATE NOT NULL DEFAULT '',
  EId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  ModiDate DATE NOT NULL DEFAULT '',
  ModiEId VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(256) COLLATE CHS NOT NULL DEFAULT '',
  Tag INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE d_checkCountDetail (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Mid INTEGER NOT NULL,
  Gid VARCHAR(50) COLLATE CHS NOT NULL,
  Block VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BlockNo INTEGER NOT NULL DEFAULT 0,
  Num FLOAT NOT NULL DEFAULT 0,
  CNum FLOAT NOT NULL DEFAULT 0,
  Price FLOAT NOT NULL DEFAULT 0,
  CostKind INTEGER NOT NULL DEFAULT 0,
  OutDate DATE NOT NULL DEFAULT '',
  Date DATE NOT NULL DEFAULT ''
);
CREATE INDEX ix_checkCountDetail_Mid ON d_checkCountDetail (Mid);
