-- The demo company (a small computer dealer): departments, employees,
-- operators, areas, warehouses, brands, goods, suppliers and clients, with
-- the opening stock and balances of the books started on 1 January.

INSERT INTO d_Department (Id, ParId, SonNum, PersonCode, FullName) VALUES
  ('00001', '00000', 0, '01', '总经理室'),
  ('00002', '00000', 0, '02', '财务部'),
  ('00003', '00000', 0, '03', '采购部'),
  ('00004', '00000', 0, '04', '销售部'),
  ('00005', '00000', 0, '05', '仓储部');
INSERT INTO d_Employee (Id, ParId, SonNum, PersonCode, FullName, Did, Sex, Pay, Mobile, OnDutyDate) VALUES
  ('00001', '00000', 0, '001', '张伟', '00004', '0', 6000.0, '13800000001', '2020-03-01'),
  ('00002', '00000', 0, '002', '李娜', '00003', '1', 5500.0, '13800000002', '2020-03-01'),
  ('00003', '00000', 0, '003', '王芳', '00002', '1', 7000.0, '13800000003', '2020-03-01'),
  ('00004', '00000', 0, '004', '刘洋', '00005', '0', 4800.0, '13800000004', '2020-03-01'),
  ('00005', '00000', 0, '005', '陈静', '00004', '1', 5200.0, '13800000005', '2020-03-01'),
  ('00006', '00000', 0, '006', '赵刚', '00001', '0', 9000.0, '13800000006', '2020-03-01');
INSERT INTO d_LoginUser (eid, Password, IsManager, eUserCode, ECOMMENT) VALUES
  ('00001', NULL, 0, '001', '销售'),
  ('00002', NULL, 0, '002', '采购'),
  ('00003', NULL, 1, '003', '会计主管');
INSERT INTO d_UserGroup (Eid, GroupId) VALUES
  ('00001', 3),
  ('00002', 3),
  ('00003', 2);
INSERT INTO d_Area (Id, ParId, SonNum, PersonCode, FullName) VALUES
  ('00001', '00000', 0, '01', '华东'),
  ('00002', '00000', 0, '02', '华南'),
  ('00003', '00000', 0, '03', '华北');
INSERT INTO d_Stock (Id, ParId, SonNum, PersonCode, FullName, Name) VALUES
  ('00001', '00000', 0, '01', '总仓', '总仓'),
  ('00002', '00000', 0, '02', '门市部仓库', '门市');
INSERT INTO d_Brand (Id, ParId, SonNum, PersonCode, FullName) VALUES
  ('00001', '00000', 0, '01', '云杉'),
  ('00002', '00000', 0, '02', '启明');
INSERT INTO d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Standard, Unit1, CostKind, Price1, Price2, RetailPrice, recBuyPrice, recSalePrice, BrandId) VALUES
  ('00001', '00000', 1, 0, 3, '01', '电脑整机', '', '', 0, 0.0, 0.0, 0.0, 0.0, 0.0, ''),
  ('00002', '00000', 2, 0, 4, '02', '电脑配件', '', '', 0, 0.0, 0.0, 0.0, 0.0, 0.0, ''),
  ('00003', '00000', 3, 0, 3, '03', '办公用品', '', '', 0, 0.0, 0.0, 0.0, 0.0, 0.0, ''),
  ('0000100001', '00001', 4, 1, 0, '0101', '云杉商用台式机', 'Y300', '台', 0, 3900.0, 3705.0, 4200.0, 3050.0, 4200.0, '00001'),
  ('0000100002', '00001', 5, 1, 0, '0102', '云杉笔记本电脑', 'N14', '台', 0, 5200.0, 4940.0, 5600.0, 4350.0, 5200.0, '00001'),
  ('0000100003', '00001', 6, 1, 0, '0103', '启明一体机', 'Q24', '台', 0, 4500.0, 4275.0, 4800.0, 3650.0, 4500.0, '00002'),
  ('0000200001', '00002', 7, 2, 0, '0201', '液晶显示器', '24寸', '台', 0, 980.0, 931.0, 1100.0, 750.0, 990.0, '00002'),
  ('0000200002', '00002', 8, 2, 0, '0202', '固态硬盘', '1TB', '块', 1, 560.0, 532.0, 620.0, 470.0, 560.0, '00002'),
  ('0000200003', '00002', 9, 2, 0, '0203', '内存条', '16GB', '条', 1, 340.0, 323.0, 380.0, 270.0, 340.0, '00002'),
  ('0000200004', '00002', 10, 2, 0, '0204', '无线键鼠套装', 'K2', '套', 0, 128.0, 121.6, 150.0, 0.0, 150.0, '00001'),
  ('0000300001', '00003', 11, 3, 0, '0301', '激光打印机', 'P200', '台', 2, 1450.0, 1377.5, 1600.0, 1180.0, 1450.0, '00002'),
  ('0000300002', '00003', 12, 3, 0, '0302', '复印纸', 'A4 70g', '箱', 0, 135.0, 128.25, 160.0, 108.0, 160.0, '00001'),
  ('0000300003', '00003', 13, 3, 0, '0303', '硒鼓', 'P200专用', '个', 0, 380.0, 361.0, 420.0, 310.0, 380.0, '00002');
INSERT INTO d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient, AId, YSamount00, YFamount00, YSamount, YFamount) VALUES
  ('00001', '00000', 3, '01', '供应商', 0, '', 0.0, 0.0, 0.0, 0.0),
  ('00002', '00000', 4, '02', '客户', 1, '', 0.0, 0.0, 0.0, 0.0),
  ('0000100001', '00001', 0, '01001', '华东电子科技有限公司', 0, '00001', 0.0, 30000.0, 0.0, 64071.0),
  ('0000100002', '00001', 0, '01002', '南方办公设备公司', 0, '00002', 0.0, 12000.0, 0.0, 33628.2),
  ('0000100003', '00001', 0, '01003', '北方存储器材厂', 0, '00003', 0.0, 0.0, 0.0, 13277.5),
  ('0000200001', '00002', 0, '02001', '明远贸易有限公司', 1, '00001', 25000.0, 0.0, 12486.5, 0.0),
  ('0000200002', '00002', 0, '02002', '新城中学', 1, '00003', 0.0, 0.0, 16746.6, 0.0),
  ('0000200003', '00002', 0, '02003', '海岸网络科技公司', 1, '00002', 18000.0, 0.0, 130977.4, 0.0),
  ('0000200004', '00002', 0, '02004', '零售客户', 1, '00001', 0.0, 0.0, 6102.0, 0.0);
INSERT INTO d_inistockgoods (Gid, Sid, num, price, amount) VALUES
  ('0000100001', '00001', 20.0, 3100.0, 62000.0),
  ('0000100002', '00001', 10.0, 4300.0, 43000.0),
  ('0000100003', '00001', 8.0, 3600.0, 28800.0),
  ('0000200001', '00001', 30.0, 760.0, 22800.0),
  ('0000200002', '00001', 40.0, 430.0, 17200.0),
  ('0000200003', '00001', 60.0, 260.0, 15600.0),
  ('0000200004', '00002', 50.0, 95.0, 4750.0),
  ('0000300001', '00001', 12.0, 1150.0, 13800.0),
  ('0000300002', '00002', 100.0, 105.0, 10500.0),
  ('0000300003', '00001', 25.0, 300.0, 7500.0);
-- The demo company pays its fixed assets from the bank.
UPDATE d_GD_FixKind SET BId = '0000100004' WHERE ID = 5;
INSERT INTO d_GD_Captial (PersonCode, FullName, KindId, WayId, StateId, Did, StartDate, InDate, Life, UsedMonths, DepMethod, OriAmount, AddupAmount, BId, kind, DisKind, PreValue, RemainRate, MonthRate, MonthAmount, IsList, Period) VALUES
  ('GD001', '厢式货车', 3, 5, 13, '00004', '2024-01-01', '2026-01-01', 72, 26, 0, 60000.0, 14000.0, '0000400006', 2, '平均年限法', 0.0, 0.0, 1.6667, 1000.0, 1, 0),
  ('GD002', '服务器', 4, 5, 13, '00002', '2024-01-01', '2026-01-01', 60, 16, 3, 40000.0, 10222.22, '0000400007', 2, '年数总和法', 888.92, 2.2223, 2.7778, 1111.11, 1, 0);
INSERT INTO d_GD_CapitalDisCount (Cid, period, Amount, BilId, Rate, OldRate, OldAmount) VALUES
  (1, 1, 1000.0, 28, 1.6667, 1.6667, 1000.0),
  (1, 2, 1000.0, 31, 1.6667, 1.6667, 1000.0),
  (2, 1, 1111.11, 28, 2.7778, 2.7778, 1111.11),
  (2, 2, 1111.11, 31, 2.7778, 2.7778, 1111.11);
INSERT INTO d_Price (Gid, Uid, Price, disCount) VALUES
  ('0000100001', '0000100001', 3050.0, 1.0),
  ('0000100001', '0000200001', 3900.0, 1.0),
  ('0000100001', '0000200002', 3950.0, 1.0),
  ('0000100001', '0000200004', 4200.0, 1.0),
  ('0000100002', '0000100001', 4350.0, 1.0),
  ('0000100002', '0000200003', 5200.0, 1.0),
  ('0000100003', '0000100001', 3650.0, 1.0),
  ('0000100003', '0000200002', 4500.0, 1.0),
  ('0000100003', '0000200003', 4500.0, 1.0),
  ('0000200001', '0000100001', 750.0, 1.0),
  ('0000200001', '0000200001', 980.0, 1.0),
  ('0000200001', '0000200002', 990.0, 1.0),
  ('0000200002', '0000100003', 470.0, 1.0),
  ('0000200002', '0000200003', 560.0, 1.0),
  ('0000200003', '0000100003', 270.0, 1.0),
  ('0000200003', '0000200003', 340.0, 1.0),
  ('0000200004', '0000200004', 150.0, 1.0),
  ('0000300001', '0000100002', 1180.0, 1.0),
  ('0000300001', '0000200001', 1450.0, 1.0),
  ('0000300001', '0000200002', 1450.0, 1.0),
  ('0000300002', '0000100002', 108.0, 1.0),
  ('0000300002', '0000200004', 160.0, 1.0),
  ('0000300003', '0000100002', 310.0, 1.0),
  ('0000300003', '0000200001', 380.0, 1.0);
INSERT INTO d_stockfenbu (sid, ShowOrder) VALUES
  ('00001', 1),
  ('00002', 2);
INSERT INTO d_StockWarn (Gid, Sid, UpLimit, DownLimit) VALUES
  ('0000300001', '00001', 30.0, 10.0),
  ('0000300002', '00002', 150.0, 20.0),
  ('0000100001', '00001', 40.0, 5.0);
INSERT INTO d_ShortMessage (PEid, REid, SendTime, Data, Kind, Status, FileId) VALUES
  ('00003', '00001', '2026-03-25 09:30:00', '请在月底前催收明远贸易的货款。', '', 0, 0);
UPDATE d_SystemData SET SValue = '1' WHERE SName = 'Iniover';
UPDATE d_SystemData SET SValue = '4' WHERE SName = 'costmode';
UPDATE d_SystemData SET SValue = '3' WHERE SName = 'Period';
UPDATE d_SystemData SET SValue = '2026-02-28' WHERE SName = 'CloseDate';
UPDATE d_SystemData SET SValue = '云杉电脑' WHERE SName = 'companyname';
UPDATE d_SystemData SET SValue = '云杉电脑销售有限公司' WHERE SName = 'companyfullname';
UPDATE d_SystemData SET SValue = '杭州市西湖区文三路100号' WHERE SName = 'address';
UPDATE d_SystemData SET SValue = '0571-88880000' WHERE SName = 'Phone';
UPDATE d_SystemData SET SValue = '913301000000000000' WHERE SName = 'taxno';
UPDATE d_SystemData SET SValue = '工商银行文三路支行 1202000000000000000' WHERE SName = 'Account';
UPDATE d_SystemData SET SValue = '0571-88880001' WHERE SName = 'FaxNo';
UPDATE d_MonthProc SET Closed = 1 WHERE period IN (1, 2);
-- The quick codes (助记码): the pinyin initials of the names, as the
-- record windows make them, so that the pickers find records by them.
UPDATE d_Department SET Py = CASE Id WHEN '00001' THEN 'ZJLS' WHEN '00002' THEN 'CWB' WHEN '00003' THEN 'CGB'
  WHEN '00004' THEN 'XSB' WHEN '00005' THEN 'CCB' ELSE Py END;
UPDATE d_Employee SET Py = CASE Id WHEN '00001' THEN 'ZW' WHEN '00002' THEN 'LN' WHEN '00003' THEN 'WF'
  WHEN '00004' THEN 'LY' WHEN '00005' THEN 'CJ' WHEN '00006' THEN 'ZG' ELSE Py END;
UPDATE d_Area SET Py = CASE Id WHEN '00001' THEN 'HD' WHEN '00002' THEN 'HN' WHEN '00003' THEN 'HB' ELSE Py END;
UPDATE d_Stock SET Py = CASE Id WHEN '00001' THEN 'ZC' WHEN '00002' THEN 'MSBCK' ELSE Py END;
UPDATE d_Goods SET Py = CASE Id WHEN '00001' THEN 'DNZJ' WHEN '00002' THEN 'DNPJ' WHEN '00003' THEN 'BGYP'
  WHEN '0000100001' THEN 'YSSYTSJ' WHEN '0000100002' THEN 'YSBJBDN' WHEN '0000100003' THEN 'QMYTJ'
  WHEN '0000200001' THEN 'YJXSQ' WHEN '0000200002' THEN 'GTYP' WHEN '0000200003' THEN 'NCT'
  WHEN '0000200004' THEN 'WXJSTZ' WHEN '0000300001' THEN 'JGDYJ' WHEN '0000300002' THEN 'FYZ'
  WHEN '0000300003' THEN 'XG' ELSE Py END;
UPDATE d_Utype SET Py = CASE Id WHEN '00001' THEN 'GYS' WHEN '00002' THEN 'KH' WHEN '0000100001' THEN 'HDDZKJYXGS'
  WHEN '0000100002' THEN 'NFBGSBGS' WHEN '0000100003' THEN 'BFCCQCC' WHEN '0000200001' THEN 'MYMYYXGS'
  WHEN '0000200002' THEN 'XCZX' WHEN '0000200003' THEN 'HAWLKJGS' WHEN '0000200004' THEN 'LSKH' ELSE Py END;
