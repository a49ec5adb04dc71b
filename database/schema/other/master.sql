-- The catalog of account sets ("master"): one row per company with its
-- full name and database (file) name.
CREATE TABLE cs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fullname VARCHAR(100) COLLATE CHS NOT NULL,
  dbname VARCHAR(100) COLLATE CHS NOT NULL
);
CREATE UNIQUE INDEX ux_cs_dbname ON cs (dbname);
