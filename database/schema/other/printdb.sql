-- The report-template store "PrintDB.mdb" of the print library (a file of
-- its own beside the print home, not part of an account set). printqxv
-- holds one row per report with its basic style, printmode the further
-- styles of a report (PID = printqxv.ID, FtypeID = style number).
CREATE TABLE printqxv (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FNames VARCHAR(255) COLLATE CHS NOT NULL,
  FStream BLOB,
  FMemo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  FSetId INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_printqxv_FNames ON printqxv (FNames);
CREATE TABLE printmode (
  Rec INTEGER PRIMARY KEY AUTOINCREMENT,
  PID INTEGER NOT NULL,
  Fnames VARCHAR(255) COLLATE CHS NOT NULL DEFAULT '',
  FtypeID INTEGER NOT NULL,
  FStream BLOB,
  FMemo VARCHAR(255) COLLATE CHS NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX ux_printmode_PidType ON printmode (PID, FtypeID);
