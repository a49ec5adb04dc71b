-- Stock, cost, receivables/payables and consignment, kept by posting.
-- Each posted goods line writes one or more rows of d_StockMove (one per
-- warehouse touched and, for batch-costed goods, per cost layer taken);
-- d_stockGoods holds the resulting quantity and value per goods and
-- warehouse, d_StockBatch the open cost layers of FIFO, LIFO and specific
-- goods. Invariant: d_stockGoods.Num/Amount = the sums of d_StockMove.

CREATE TABLE d_stockGoods (
  Gid VARCHAR(50) COLLATE CHS NOT NULL,
  SId VARCHAR(50) COLLATE CHS NOT NULL,
  Num FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  Price FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (Gid, SId)
);
CREATE INDEX ix_stockGoods_Sid ON d_stockGoods (SId, Gid);

-- Stock movements. Num and Amount are signed (+ in, - out). BilType 0 and
-- BilId 0 are the opening stock written when the books are started.
-- BalNum/BalAmount are the goods-and-warehouse balance after the row, so
-- that stock at any date is one indexed look-up.
CREATE TABLE d_StockMove (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL DEFAULT 0,
  BilType INTEGER NOT NULL DEFAULT 0,
  DlyRec INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL,
  Period INTEGER NOT NULL DEFAULT 0,
  Gid VARCHAR(50) COLLATE CHS NOT NULL,
  Sid VARCHAR(50) COLLATE CHS NOT NULL,
  Uid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Num FLOAT NOT NULL DEFAULT 0,
  Price FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  BatchRec INTEGER NOT NULL DEFAULT 0,
  Red VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'F',
  BalNum FLOAT NOT NULL DEFAULT 0,
  BalAmount FLOAT NOT NULL DEFAULT 0
);
CREATE INDEX ix_StockMove_GidDate ON d_StockMove (Gid, Date, Rec);
CREATE INDEX ix_StockMove_SidGidDate ON d_StockMove (Sid, Gid, Date, Rec);
CREATE INDEX ix_StockMove_DateType ON d_StockMove (Date, BilType);
CREATE INDEX ix_StockMove_BilId ON d_StockMove (BilId);
CREATE INDEX ix_StockMove_BatchRec ON d_StockMove (BatchRec);

-- Open cost layers (batches) of goods costed FIFO, LIFO or by specific
-- batch; Num is what is left of InNum.
CREATE TABLE d_StockBatch (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Gid VARCHAR(50) COLLATE CHS NOT NULL,
  Sid VARCHAR(50) COLLATE CHS NOT NULL,
  BilId INTEGER NOT NULL DEFAULT 0,
  DlyRec INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL,
  InNum FLOAT NOT NULL DEFAULT 0,
  Num FLOAT NOT NULL DEFAULT 0,
  Price FLOAT NOT NULL DEFAULT 0,
  Block VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  BlockNo INTEGER NOT NULL DEFAULT 0,
  ProDate DATE NOT NULL DEFAULT ''
);
CREATE INDEX ix_StockBatch_GidSid ON d_StockBatch (Gid, Sid, Date, Rec);
-- The open layers alone, which is what a post reads: the layers a stream
-- has used up stay in the table (the history of its receipts) and would
-- otherwise be read again by every post of the goods. A receipt reads only
-- the short ones (it fills those first), which a stream of purchases alone
-- never has, however many layers it keeps open. The conditions are the
-- ones the posting's reads name.
CREATE INDEX ix_StockBatch_Open ON d_StockBatch (Gid, Sid, Date, Rec) WHERE Num > 0.0000001 OR Num < -0.0000001;
CREATE INDEX ix_StockBatch_Short ON d_StockBatch (Gid, Sid, Date, Rec) WHERE Num < -0.0000001;

-- Opening stock entered before the books are started; for batch-costed
-- goods one row per batch.
CREATE TABLE d_inistockgoods (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Gid VARCHAR(50) COLLATE CHS NOT NULL,
  Sid VARCHAR(50) COLLATE CHS NOT NULL,
  num FLOAT NOT NULL DEFAULT 0,
  price FLOAT NOT NULL DEFAULT 0,
  amount FLOAT NOT NULL DEFAULT 0,
  outfactorydate DATE NOT NULL DEFAULT '',
  block VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  blockno INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_inistockgoods_GidSid ON d_inistockgoods (Gid, Sid);

-- Receivable and payable movements: YSAmount changes the client's
-- receivable, YFAmount the supplier's payable (signed). BilType 0 rows are
-- the openings. d_Utype.YSamount/YFamount = the sums.
CREATE TABLE d_ArapMove (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL DEFAULT 0,
  BilType INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL,
  Period INTEGER NOT NULL DEFAULT 0,
  Uid VARCHAR(50) COLLATE CHS NOT NULL,
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Did VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  YSAmount FLOAT NOT NULL DEFAULT 0,
  YFAmount FLOAT NOT NULL DEFAULT 0,
  Red VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'F'
);
CREATE INDEX ix_ArapMove_UidDate ON d_ArapMove (Uid, Date, Rec);
CREATE INDEX ix_ArapMove_BilId ON d_ArapMove (BilId);

-- Consigned goods per partner: Type 1 goods received on consignment
-- (受托, kind 'S'), 2 goods sent on consignment (委托, kind 'W'). Num, Amount
-- (value at the partner's price, tax included) and CostAmount; Ini* are
-- the openings.
CREATE TABLE d_Commission (
  Uid VARCHAR(50) COLLATE CHS NOT NULL,
  Gid VARCHAR(50) COLLATE CHS NOT NULL,
  Type INTEGER NOT NULL,
  Num FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  CostAmount FLOAT NOT NULL DEFAULT 0,
  IniNum FLOAT NOT NULL DEFAULT 0,
  IniAmount FLOAT NOT NULL DEFAULT 0,
  IniCostAmount FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (Type, Uid, Gid)
);

-- Consignment movements, signed like d_StockMove.
CREATE TABLE d_CommissionMove (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  BilId INTEGER NOT NULL DEFAULT 0,
  BilType INTEGER NOT NULL DEFAULT 0,
  Date DATE NOT NULL,
  Period INTEGER NOT NULL DEFAULT 0,
  Type INTEGER NOT NULL,
  Uid VARCHAR(50) COLLATE CHS NOT NULL,
  Gid VARCHAR(50) COLLATE CHS NOT NULL,
  Num FLOAT NOT NULL DEFAULT 0,
  Amount FLOAT NOT NULL DEFAULT 0,
  CostAmount FLOAT NOT NULL DEFAULT 0,
  SettleNum FLOAT NOT NULL DEFAULT 0,
  SettleAmount FLOAT NOT NULL DEFAULT 0
);
CREATE INDEX ix_CommissionMove_UidGid ON d_CommissionMove (Type, Uid, Gid, Date);
CREATE INDEX ix_CommissionMove_BilId ON d_CommissionMove (BilId);
