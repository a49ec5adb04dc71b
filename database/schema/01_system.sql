-- System tables of an account set: options, switches, periods, menu and
-- rights, operators, numbering, layouts of the bill windows, event log,
-- short messages and attached files.
-- Every text column carries the Chinese collation CHS; dates are texts
-- "yyyy-mm-dd" (date and time "yyyy-mm-dd hh:nn:ss"); Booleans are BIT 0/1.

-- Named options of the account set ("Iniover", "Period", "NumDigit", ...).
CREATE TABLE d_SystemData (
  SName VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY,
  SValue VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(100) COLLATE CHS NOT NULL DEFAULT ''
);

-- The 200 numbered switches; PageId is the page of the options dialog
-- (1 entry, 2 queries, 3 other, 4 finance; 140 = not shown).
CREATE TABLE d_SystemCon (
  ConId INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  Stats BIT NOT NULL DEFAULT 0,
  PageId INTEGER NOT NULL DEFAULT 140,
  visible BIT NOT NULL DEFAULT 0
);

-- Accounting periods of the current year; period 13 is the adjustment
-- period after the year's last day.
CREATE TABLE d_MonthProc (
  period INTEGER NOT NULL PRIMARY KEY,
  StartDate DATE NOT NULL,
  EndDate DATE NOT NULL,
  Closed BIT NOT NULL DEFAULT 0
);

-- The function tree: modules (ParentNo 1000) and the functions under them.
-- OnClick is the function name the dispatcher opens; Help its help topic.
-- ShowMode: 0 always in the menu, 1 only once the books are started,
-- 2 only before; Visible 0 = a right that is not a menu item ("成本查看").
CREATE TABLE d_MenuList (
  ModuleNo INTEGER NOT NULL PRIMARY KEY,
  ParentNo INTEGER NOT NULL DEFAULT 1000,
  Caption VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  OnClick VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Help VARCHAR(100) COLLATE CHS NOT NULL DEFAULT '',
  ShowOrder INTEGER NOT NULL DEFAULT 0,
  ShowMode INTEGER NOT NULL DEFAULT 0,
  Visible BIT NOT NULL DEFAULT 1
);
CREATE INDEX ix_MenuList_Parent ON d_MenuList (ParentNo, ShowOrder);
CREATE INDEX ix_MenuList_OnClick ON d_MenuList (OnClick);

-- Detail rights (1..50) inside a function; DetailNo k is character k+1 of
-- the rights text.
CREATE TABLE d_MenuDetail (
  ModuleNo INTEGER NOT NULL,
  DetailNo INTEGER NOT NULL,
  Caption VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  PRIMARY KEY (ModuleNo, DetailNo)
);

-- Operator groups; SysId 1 = system group holding every right.
CREATE TABLE d_Group (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name VARCHAR(50) COLLATE CHS NOT NULL,
  SysId BIT NOT NULL DEFAULT 0,
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX ux_Group_Name ON d_Group (Name);

CREATE TABLE d_UserGroup (
  Eid VARCHAR(50) COLLATE CHS NOT NULL,
  GroupId INTEGER NOT NULL,
  PRIMARY KEY (Eid, GroupId)
);
CREATE INDEX ix_UserGroup_Group ON d_UserGroup (GroupId);

-- Function rights of a group: one row per function with the 51-character
-- detail-rights text.
CREATE TABLE d_Right (
  GroupId INTEGER NOT NULL,
  ModuleNO INTEGER NOT NULL,
  Detail VARCHAR(101) COLLATE CHS NOT NULL DEFAULT '',
  PRIMARY KEY (GroupId, ModuleNO)
);

-- Operators: employees who may log in. Password holds an Argon2id hash
-- (libsodium's crypto_pwhash_str text); NULL means no password at all.
-- eid "00000" is the built-in system administrator.
CREATE TABLE d_LoginUser (
  eid VARCHAR(50) COLLATE CHS NOT NULL PRIMARY KEY,
  Password VARCHAR(255) COLLATE CHS,
  IsManager BIT NOT NULL DEFAULT 0,
  eUserCode VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  ECOMMENT VARCHAR(255) COLLATE CHS NOT NULL DEFAULT ''
);

-- Approvers of bills: employee Eid may sign bills of Biltype at Level 2..5.
CREATE TABLE d_Bilcheck (
  Biltype INTEGER NOT NULL,
  Level INTEGER NOT NULL,
  Eid VARCHAR(50) COLLATE CHS NOT NULL,
  PRIMARY KEY (Biltype, Level, Eid)
);

-- Duplicate rules of the base records (sNo 0..6: 会计科目, 往来单位, 职员,
-- 仓库, 部门, 地区, 商品; Kind 0 nothing repeats, 1 codes repeat, 2 names repeat).
CREATE TABLE d_BasicConfig (
  sNo INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Kind INTEGER NOT NULL DEFAULT 0
);

-- Bill types: name, number prefix and pattern, summary template, review
-- levels; SNMax is the year counter of the bill numbers. DD is the row's id
-- in the bill-type picker.
CREATE TABLE d_Biltype (
  Biltype INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  NumberHead VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  FormatStr VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  Summary VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  SNMax INTEGER NOT NULL DEFAULT 0,
  Inputn INTEGER NOT NULL DEFAULT 0,
  InputName1 VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  InputName2 VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  InputName3 VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  InputName4 VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  InputName5 VARCHAR(20) COLLATE CHS NOT NULL DEFAULT '',
  Kind VARCHAR(1) COLLATE CHS NOT NULL DEFAULT '',
  DD VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  SonNum INTEGER NOT NULL DEFAULT 0,
  CreateVoucher BIT NOT NULL DEFAULT 1
);

-- Layout of each bill window: header fields (Istitle 1) and line columns.
-- fieldname is the caption shown, columnname the data column; visible,
-- PVisible, SVisible per invoice kind 0/1/2; IsData = saved with the line;
-- Datatype letter A amount, D discount, N quantity, P price, S text, T tax.
CREATE TABLE d_BilColumn (
  Biltype INTEGER NOT NULL,
  ColumnNo INTEGER NOT NULL,
  columnorder INTEGER NOT NULL DEFAULT 0,
  fieldname VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  columnname VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  DispName VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  visible BIT NOT NULL DEFAULT 1,
  PVisible BIT NOT NULL DEFAULT 1,
  SVisible BIT NOT NULL DEFAULT 1,
  readonly BIT NOT NULL DEFAULT 0,
  required BIT NOT NULL DEFAULT 0,
  canset BIT NOT NULL DEFAULT 1,
  groupno INTEGER NOT NULL DEFAULT 0,
  display BIT NOT NULL DEFAULT 1,
  Istitle BIT NOT NULL DEFAULT 0,
  IsData BIT NOT NULL DEFAULT 1,
  DispTotal BIT NOT NULL DEFAULT 0,
  ColWidth INTEGER NOT NULL DEFAULT 80,
  Datatype VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'S',
  PRIMARY KEY (Biltype, ColumnNo)
);

-- Bill-number counters that restart every day or every month (the year
-- counter is d_Biltype.SNMax; BilType 0 is the shared counter of rule
-- "all bills count together").
CREATE TABLE d_billdaynumber (
  BilType INTEGER NOT NULL,
  NumDate DATE NOT NULL,
  MaxNo INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (BilType, NumDate)
);
CREATE TABLE d_billmonthnumber (
  BilType INTEGER NOT NULL,
  NumMonth VARCHAR(7) COLLATE CHS NOT NULL,
  MaxNo INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (BilType, NumMonth)
);

-- Database event log written by d_GetEventLog.
CREATE TABLE d_EventLog (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Mode VARCHAR(1) COLLATE CHS NOT NULL DEFAULT 'I',
  LogDate DATETIME NOT NULL,
  Computer VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Eid VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Event VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  Employee VARCHAR(50) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE INDEX ix_EventLog_Date ON d_EventLog (LogDate);

-- Short messages between operators; Status 0 unread, 1 read; a message
-- deleted by one side keeps its row for the other.
CREATE TABLE d_ShortMessage (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  PEid VARCHAR(50) COLLATE CHS NOT NULL,
  REid VARCHAR(50) COLLATE CHS NOT NULL,
  SendTime DATETIME NOT NULL,
  Data VARCHAR(2000) COLLATE CHS NOT NULL DEFAULT '',
  Kind VARCHAR(1) COLLATE CHS NOT NULL DEFAULT '',
  Status INTEGER NOT NULL DEFAULT 0,
  FileId INTEGER NOT NULL DEFAULT 0,
  PDeleted BIT NOT NULL DEFAULT 0,
  RDeleted BIT NOT NULL DEFAULT 0
);
CREATE INDEX ix_ShortMessage_R ON d_ShortMessage (REid, Status);
CREATE INDEX ix_ShortMessage_P ON d_ShortMessage (PEid);

-- Attached files: Kind is the owner ("Message", "d_Employee", "d_Client",
-- ...), Id the owner's id. No file is larger than 2 MB (2,097,152 bytes),
-- whichever way it is written.
CREATE TABLE d_File (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  Id VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Kind VARCHAR(50) COLLATE CHS NOT NULL DEFAULT '',
  Topic VARCHAR(512) COLLATE CHS NOT NULL DEFAULT '',
  Memo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  FileName1 VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  File1 BLOB CHECK (File1 IS NULL OR length(File1) <= 2097152)
);
CREATE INDEX ix_File_Owner ON d_File (Kind, Id);
