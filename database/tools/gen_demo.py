#!/usr/bin/env python3
"""Writes database/seed/demo/*.sql, the demo company of the demo account set.

The demo is a small computer dealer whose books were started on 1 January
of DemoYear. The script plays its first quarter through the same rules the
posting procedures follow (see database/README.md): every posted bill moves
stock at its cost (moving average, FIFO or LIFO per goods), receivables and
payables, and becomes a voucher; the balance columns of the chart of
accounts are the sums of the vouchers. So the demo set is consistent by
construction, and the tests check that it is.

Run it after changing the model or the data, and commit the SQL it writes.
"""
import os
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(__file__))
from sqlgen import header, insert  # noqa: E402
import gen_seed  # noqa: E402

YEAR = 2026
OUT = os.path.join(os.path.dirname(__file__), "..", "seed", "demo")
TAX = 13.0


def r2(x):
    """Round half away from zero to 2 decimals."""
    from decimal import Decimal, ROUND_HALF_UP
    return float(Decimal(repr(x)).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def d(m, day):
    return "%d-%02d-%02d" % (YEAR, m, day)


# ---------------------------------------------------------------- base data
DEPARTMENTS = [("00001", "01", "总经理室"), ("00002", "02", "财务部"), ("00003", "03", "采购部"),
               ("00004", "04", "销售部"), ("00005", "05", "仓储部")]
# id, code, name, department, monthly base pay, allowance, sex
EMPLOYEES = [("00001", "001", "张伟", "00004", 6000, 800, "0"), ("00002", "002", "李娜", "00003", 5500, 600, "1"),
             ("00003", "003", "王芳", "00002", 7000, 1000, "1"), ("00004", "004", "刘洋", "00005", 4800, 400, "0"),
             ("00005", "005", "陈静", "00004", 5200, 600, "1"), ("00006", "006", "赵刚", "00001", 9000, 2000, "0")]
# the payroll's handler (经办人) of the demo's allocation and payment vouchers
PAY_HANDLER = ("00003", "王芳")
AREAS = [("00001", "01", "华东"), ("00002", "02", "华南"), ("00003", "03", "华北")]
STOCKS = [("00001", "01", "总仓", "总仓"), ("00002", "02", "门市部仓库", "门市")]
BRANDS = [("00001", "01", "云杉"), ("00002", "02", "启明")]
# goods: id, code, name, standard, unit, cost kind, retail, price1, brand
GOODS_CLASSES = [("00001", "01", "电脑整机"), ("00002", "02", "电脑配件"), ("00003", "03", "办公用品")]
GOODS = [
    ("0000100001", "0101", "云杉商用台式机", "Y300", "台", 0, 4200.0, 3900.0, "00001"),
    ("0000100002", "0102", "云杉笔记本电脑", "N14", "台", 0, 5600.0, 5200.0, "00001"),
    ("0000100003", "0103", "启明一体机", "Q24", "台", 0, 4800.0, 4500.0, "00002"),
    ("0000200001", "0201", "液晶显示器", "24寸", "台", 0, 1100.0, 980.0, "00002"),
    ("0000200002", "0202", "固态硬盘", "1TB", "块", 1, 620.0, 560.0, "00002"),
    ("0000200003", "0203", "内存条", "16GB", "条", 1, 380.0, 340.0, "00002"),
    ("0000200004", "0204", "无线键鼠套装", "K2", "套", 0, 150.0, 128.0, "00001"),
    ("0000300001", "0301", "激光打印机", "P200", "台", 2, 1600.0, 1450.0, "00002"),
    ("0000300002", "0302", "复印纸", "A4 70g", "箱", 0, 160.0, 135.0, "00001"),
    ("0000300003", "0303", "硒鼓", "P200专用", "个", 0, 420.0, 380.0, "00002"),
]
SUPPLIERS = [("0000100001", "01001", "华东电子科技有限公司", "00001", 30000.0),
             ("0000100002", "01002", "南方办公设备公司", "00002", 12000.0),
             ("0000100003", "01003", "北方存储器材厂", "00003", 0.0)]
CLIENTS = [("0000200001", "02001", "明远贸易有限公司", "00001", 25000.0),
           ("0000200002", "02002", "新城中学", "00003", 0.0),
           ("0000200003", "02003", "海岸网络科技公司", "00002", 18000.0),
           ("0000200004", "02004", "零售客户", "00001", 0.0)]
# opening stock: goods, warehouse, quantity, unit cost
OPENING_STOCK = [("0000100001", "00001", 20, 3100.0), ("0000100002", "00001", 10, 4300.0),
                 ("0000100003", "00001", 8, 3600.0), ("0000200001", "00001", 30, 760.0),
                 ("0000200002", "00001", 40, 430.0), ("0000200003", "00001", 60, 260.0),
                 ("0000200004", "00002", 50, 95.0), ("0000300001", "00001", 12, 1150.0),
                 ("0000300002", "00002", 100, 105.0), ("0000300003", "00001", 25, 300.0)]
OPENING_CASH = 20000.0
OPENING_BANK = 350000.0
FIXED_ASSETS = [  # code, name, kind id, department, original value, accumulated, life months, account
    ("GD001", "厢式货车", 3, "00004", 60000.0, 12000.0, 72, "0000400006"),
    ("GD002", "服务器", 4, "00002", 40000.0, 8000.0, 60, "0000400007")]
# the cards' depreciation: method, months used at the start of the year, residual value
ASSET_METHODS = [("平均年限法", 24, 0.0), ("年数总和法", 14, 888.92)]


def asset_month(method, ori, acc, residual, life, used):
    """The monthly depreciation of a card, by the rule of the asset procedures."""
    net = ori - acc
    m = life - used
    if method == "平均年限法" or (method == "年数总和法" and life == 12):
        return r2((net - residual) / m)
    q, r = divmod(m, 12)
    if q >= 1 and r == 0:
        q, r = q - 1, 12
    return r2((net - residual) / (6 * q + r))


def asset_run(months):
    """Per card and month: (amount, rate, accumulated after the month)."""
    out = []
    for (_c, _n, _k, _d, ori, acc, life, _a), (method, used, residual) in zip(FIXED_ASSETS, ASSET_METHODS):
        rows = []
        for k in range(months):
            amount = asset_month(method, ori, acc, residual, life, used + k)
            rows.append((amount, round(amount / ori * 100, 4)))
            acc = r2(acc + amount)
        out.append(rows)
    return out

BANK = "0000100004"
CASH = "0000100003"
STOCK_ACC = "0000100001"
AR = "0000100005"
AP = "0000200001"
VAT_IN = "000020000700001"
VAT_OUT = "000020000700002"
INCOME = "0000300001"
COST = "0000400001"
LOSS = "0000100018"
ADMIN = "0000400007"
SELLING = "0000400006"
PAY = "0000200005"
IIT = "000020000700004"
OTHER_PAY = "0000200009"
DEPR = "0000100012"
FIXED = "0000100011"
CAPITAL = "0000500001"
PROFIT = "0000500004"

GOODS_BY_ID = {g[0]: g for g in GOODS}


class Book:
    """The quarter as the posting procedures would write it."""

    def __init__(self):
        self.asset_vouchers = {}  # period -> BilId of the depreciation voucher
        self.bills = []          # d_Bilndx rows (dicts)
        self.lines = []          # d_BilDetail rows
        self.moves = []          # d_StockMove rows
        self.batches = []        # d_StockBatch rows
        self.arap = []           # d_ArapMove rows
        self.gathering = []      # d_Gathering rows
        self.orders = []
        self.order_lines = []
        self.vouchers = []       # d_CW_Bilndx rows
        self.vlines = []         # d_cw_Account rows
        self.flows = []          # D_cn_MoneyData rows
        self.stock = defaultdict(lambda: [0.0, 0.0])     # (gid, sid) -> [num, amount]
        self.open_batches = defaultdict(list)            # (gid, sid) -> [batch dicts]
        self.ys = defaultdict(float)
        self.yf = defaultdict(float)
        self.counter = defaultdict(int)
        self.vno = defaultdict(int)
        self.last_price = {}
        self.rec_buy = {}
        self.rec_sale = {}
        self.bil_id = 0
        self.vch_id = 0
        self.order_id = 0
        self.line_rec = 0

    # --- stock ---------------------------------------------------------
    def _move(self, bil, gid, sid, num, amount, price, batch=0, date=None, btype=None, dly=0):
        s = self.stock[(gid, sid)]
        s[0] = round(s[0] + num, 6)
        s[1] = r2(s[1] + amount)
        self.moves.append(dict(BilId=bil["BilId"] if bil else 0, BilType=btype if btype is not None else bil["BilType"],
                               DlyRec=dly, Date=date or bil["Date"], Period=int((date or bil["Date"])[5:7]),
                               Gid=gid, Sid=sid, Uid=bil["Uid"] if bil else "", Eid=bil["Eid"] if bil else "",
                               Did=bil["Did"] if bil else "", Num=num, Price=price, Amount=amount, BatchRec=batch,
                               BalNum=s[0], BalAmount=s[1]))

    def stock_in(self, bil, gid, sid, num, amount, dly=0, date=None, btype=None):
        kind = GOODS_BY_ID[gid][5]
        price = amount / num
        batch = 0
        if kind in (1, 2):
            b = dict(Rec=len(self.batches) + 1, Gid=gid, Sid=sid, BilId=bil["BilId"] if bil else 0, DlyRec=dly,
                     Date=date or bil["Date"], InNum=num, Num=num, Price=price)
            self.batches.append(b)
            self.open_batches[(gid, sid)].append(b)
            batch = b["Rec"]
        self._move(bil, gid, sid, num, amount, price, batch, date, btype, dly)

    def stock_out(self, bil, gid, sid, num, dly=0):
        """Takes num out at cost; returns the cost amount."""
        kind = GOODS_BY_ID[gid][5]
        s = self.stock[(gid, sid)]
        assert s[0] + 1e-9 >= num, (gid, sid, num, s)
        if kind == 0:
            cost = s[1] if abs(s[0] - num) < 1e-9 else r2(num * s[1] / s[0])
            self._move(bil, gid, sid, -num, -cost, cost / num, dly=dly)
            return cost
        layers = self.open_batches[(gid, sid)]
        order = layers if kind == 1 else list(reversed(layers))
        left, total = num, 0.0
        for b in order:
            if left <= 1e-9:
                break
            take = min(left, b["Num"])
            amt = r2(take * b["Price"])
            b["Num"] = round(b["Num"] - take, 6)
            left -= take
            total = r2(total + amt)
            self._move(bil, gid, sid, -take, -amt, b["Price"], b["Rec"], dly=dly)
        self.open_batches[(gid, sid)] = [b for b in layers if b["Num"] > 1e-9]
        return total

    # --- bills ---------------------------------------------------------
    def new_bill(self, btype, date, uid="", eid="", did="", sid="", sid2="", summary="", source=0, stype=0):
        self.bil_id += 1
        self.counter[btype] += 1
        head = [t for t in gen_seed.BILL_TYPES if t[0] == btype][0]
        bill = dict(BilId=self.bil_id, BilType=btype, Date=date, Number="%s-%d-%05d" % (head[2], YEAR, self.counter[btype]),
                    Summary=summary, Uid=uid, Eid=eid, Sid=sid, Sid2=sid2, Did=did, Period=int(date[5:7]),
                    SourceBilid=source, SourceBilType=stype, InputId=eid, Draft=2, Amount=0.0,
                    PostTime=date + " 10:00:00", VchBilId=0)
        self.bills.append(bill)
        return bill

    def add_line(self, bill, **kw):
        self.line_rec += 1
        row = dict(Rec=self.line_rec, Bilid=bill["BilId"], BilType=bill["BilType"], Date=bill["Date"],
                   Period=bill["Period"], Uid=bill["Uid"], Eid=bill["Eid"], DID=bill["Did"], Kind=1)
        row.update(kw)
        self.lines.append(row)
        return row

    def source_line(self, bill, gid, num):
        """The line of the source bill that a return line names (SourceBilCode); its ToNum grows."""
        if not bill["SourceBilid"]:
            return 0
        src = [x for x in self.lines if x["Bilid"] == bill["SourceBilid"] and x.get("Gid") == gid][0]
        src["ToNum"] = src.get("ToNum", 0.0) + num
        return src["Rec"]

    def trade_line(self, bill, gid, sid, num, price, tax=TAX):
        amount = r2(num * price)
        taxtotal = r2(amount * tax / 100)
        return self.add_line(bill, Gid=gid, Sid=sid, Num=num, Price=price, Amount=amount, Discount=1.0,
                             DiscountPrice=price, DiscountAmount=amount, Tax=tax,
                             TaxPrice=r2(price * (1 + tax / 100)), TaxAmount=r2(amount + taxtotal),
                             taxtotal=taxtotal, CostKind=GOODS_BY_ID[gid][5],
                             SourceBilCode=self.source_line(bill, gid, num) if bill["BilType"] in (3, 13) else 0)

    def purchase(self, date, uid, eid, items, sign=1, source=0):
        """Purchase (2) or purchase return (3): items = [(gid, sid, num, price)]."""
        bill = self.new_bill(2 if sign > 0 else 3, date, uid, eid, "00003", items[0][1],
                             summary="进货" if sign > 0 else "进货退货", source=source, stype=1 if source else 0)
        net = tax = 0.0
        for gid, sid, num, price in items:
            ln = self.trade_line(bill, gid, sid, num, price)
            if sign > 0:
                self.stock_in(bill, gid, sid, num, ln["Amount"], ln["Rec"])
                ln.update(CostPrice=price, CostAmount=ln["Amount"])
                self.rec_buy[gid] = price
            else:
                cost = self.stock_out(bill, gid, sid, num, ln["Rec"])
                ln.update(CostAmount=cost, CostPrice=r2(cost / num))
            self.last_price[(gid, uid)] = price
            net = r2(net + ln["Amount"])
            tax = r2(tax + ln["taxtotal"])
        total = r2(net + tax)
        bill["Amount"] = total
        self.yf[uid] = r2(self.yf[uid] + sign * total)
        self.arap.append(dict(BilId=bill["BilId"], BilType=bill["BilType"], Date=date, Period=bill["Period"],
                              Uid=uid, Eid=eid, Did=bill["Did"], YSAmount=0.0, YFAmount=sign * total))
        if sign > 0:
            self.voucher(bill, [(STOCK_ACC, net, 0, ""), (VAT_IN, tax, 0, ""), (AP, 0, total, uid)], "进货")
        else:
            # the goods leave at their cost; a difference to the return price stays in the stock account's
            # counterpart 待处理财产损溢 (none in the demo, returns go back at cost)
            cost = sum(x["CostAmount"] for x in self.lines if x["Bilid"] == bill["BilId"])
            diff = r2(net - cost)
            rows = [(AP, total, 0, uid), (STOCK_ACC, 0, cost, ""), (VAT_IN, 0, tax, "")]
            if abs(diff) > 0.001:
                rows.append((LOSS, 0, diff, ""))
            self.voucher(bill, rows, "进货退货")
        return bill

    def sale(self, date, uid, eid, items, sign=1, source=0):
        """Sale (12) or sale return (13): items = [(gid, sid, num, price[, cost price of a return])]."""
        bill = self.new_bill(12 if sign > 0 else 13, date, uid, eid, "00004", items[0][1],
                             summary="销售" if sign > 0 else "销售退货", source=source, stype=12 if source else 0)
        net = tax = cost = 0.0
        for it in items:
            gid, sid, num, price = it[:4]
            ln = self.trade_line(bill, gid, sid, num, price)
            if sign > 0:
                c = self.stock_out(bill, gid, sid, num, ln["Rec"])
                self.rec_sale[gid] = price
            else:
                c = r2(num * it[4])
                self.stock_in(bill, gid, sid, num, c, ln["Rec"])
            ln.update(CostAmount=c, CostPrice=r2(c / num))
            self.last_price[(gid, uid)] = price
            net = r2(net + ln["Amount"])
            tax = r2(tax + ln["taxtotal"])
            cost = r2(cost + c)
        total = r2(net + tax)
        bill["Amount"] = total
        self.ys[uid] = r2(self.ys[uid] + sign * total)
        self.arap.append(dict(BilId=bill["BilId"], BilType=bill["BilType"], Date=date, Period=bill["Period"],
                              Uid=uid, Eid=eid, Did=bill["Did"], YSAmount=sign * total, YFAmount=0.0))
        s = sign
        self.voucher(bill, [(AR, s * total, 0, uid), (INCOME, 0, s * net, ""), (VAT_OUT, 0, s * tax, ""),
                            (COST, s * cost, 0, ""), (STOCK_ACC, 0, s * cost, "")], "销售" if s > 0 else "销售退货")
        return bill

    def money(self, date, uid, eid, amount, settles, receipt):
        """Receipt (14) or payment (4) through the bank, settling bills."""
        bill = self.new_bill(14 if receipt else 4, date, uid, eid, "00002", summary="收款" if receipt else "付款")
        bill["Amount"] = amount
        self.add_line(bill, Kind=2, Bid=BANK, Amount=amount)
        for sb, amt in settles:
            self.gathering.append(dict(BilId=bill["BilId"], GatherBilId=sb["BilId"], Uid=uid, Date=date,
                                       Type=2 if receipt else 1, Amount=amt))
        if receipt:
            self.ys[uid] = r2(self.ys[uid] - amount)
            self.arap.append(dict(BilId=bill["BilId"], BilType=14, Date=date, Period=bill["Period"], Uid=uid,
                                  Eid=eid, Did="00002", YSAmount=-amount, YFAmount=0.0))
            self.voucher(bill, [(BANK, amount, 0, ""), (AR, 0, amount, uid)], "收款", flow=("01", amount, 0))
        else:
            self.yf[uid] = r2(self.yf[uid] - amount)
            self.arap.append(dict(BilId=bill["BilId"], BilType=4, Date=date, Period=bill["Period"], Uid=uid,
                                  Eid=eid, Did="00002", YSAmount=0.0, YFAmount=-amount))
            self.voucher(bill, [(AP, amount, 0, uid), (BANK, 0, amount, "")], "付款", flow=("04", 0, amount))
        return bill

    def transfer(self, date, eid, sid, sid2, items):
        bill = self.new_bill(21, date, "", eid, "00005", sid, sid2, summary="调拨")
        for gid, num in items:
            ln = self.add_line(bill, Gid=gid, Sid=sid, Sid2=sid2, Num=num, CostKind=GOODS_BY_ID[gid][5])
            cost = self.stock_out(bill, gid, sid, num, ln["Rec"])
            self.stock_in(bill, gid, sid2, num, cost, ln["Rec"])
            ln.update(Price=r2(cost / num), Amount=cost, CostPrice=r2(cost / num), CostAmount=cost,
                      DiscountPrice=r2(cost / num), DiscountAmount=cost)
            bill["Amount"] = r2(bill["Amount"] + cost)
        return bill   # the stock account does not change: no voucher

    def loss(self, date, eid, sid, items):
        bill = self.new_bill(28, date, "", eid, "00005", sid, summary="报损")
        total = 0.0
        for gid, num in items:
            ln = self.add_line(bill, Gid=gid, Sid=sid, Num=num, CostKind=GOODS_BY_ID[gid][5])
            cost = self.stock_out(bill, gid, sid, num, ln["Rec"])
            ln.update(Price=r2(cost / num), Amount=cost, CostPrice=r2(cost / num), CostAmount=cost,
                      DiscountPrice=r2(cost / num), DiscountAmount=cost)
            total = r2(total + cost)
        bill["Amount"] = total
        self.voucher(bill, [(LOSS, total, 0, ""), (STOCK_ACC, 0, total, "")], "报损")
        return bill

    def order(self, btype, date, uid, eid, items, executed):
        self.order_id += 1
        self.counter[btype] += 1
        head = [t for t in gen_seed.BILL_TYPES if t[0] == btype][0]
        o = dict(BilId=self.order_id, BilType=btype, Date=date, Number="%s-%d-%05d" % (head[2], YEAR, self.counter[btype]),
                 summary="订货", Uid=uid, Eid=eid, Sid="00001", Did="00003" if btype == 1 else "00004",
                 period=int(date[5:7]), InputId=eid, draft=2, orderover=1 if executed else 0, todate=date, Amount=0.0)
        for gid, num, price in items:
            amount = r2(num * price)
            taxtotal = r2(amount * TAX / 100)
            self.order_lines.append(dict(BilId=o["BilId"], Biltype=btype, date=date, period=o["period"], Uid=uid,
                                         Eid=eid, Sid="00001", Gid=gid, Did=o["Did"], Num=num,
                                         toNum=num if executed else 0, price=price, Amount=amount, discount=1.0,
                                         DiscountPrice=price, discountAmount=amount, tax=TAX,
                                         TaxPrice=r2(price * 1.13), TaxAmount=r2(amount + taxtotal),
                                         taxtotal=taxtotal, costkind=GOODS_BY_ID[gid][5]))
            o["Amount"] = r2(o["Amount"] + amount + taxtotal)
        self.orders.append(o)
        return o

    # --- vouchers ------------------------------------------------------
    def voucher(self, bill, rows, summary, vtype="0", date=None, flow=None, source=None, checked=True):
        date = date or bill["Date"]
        period = int(date[5:7])
        self.vch_id += 1
        self.vno[period] += 1
        rows = [r for r in rows if abs(r[1]) > 0.001 or abs(r[2]) > 0.001]
        debit = r2(sum(r[1] for r in rows))
        credit = r2(sum(r[2] for r in rows))
        assert abs(debit - credit) < 0.005, (summary, rows)
        v = dict(BilId=self.vch_id, Biltype=81, Type=vtype,
                 SourceBilId=bill["BilId"] if bill else (source or 0), Date=date, summary=summary,
                 counttype=1, No=self.vno[period], period=period, InPutId="00003", draft=2, sheet=1,
                 Amount=debit, Checke="00006" if period < 3 else "", Accounter="00003" if period < 3 else "")
        self.vouchers.append(v)
        if bill:
            bill["VchBilId"] = v["BilId"]
        for i, (acc, dr, cr, uid) in enumerate(rows, start=1):
            self.vlines.append(dict(BilId=v["BilId"], LineNo=i, BId=acc, Uid=uid, Biltype=81, Date=date,
                                    period=period, debit=dr, lend=cr, memo=summary, Amount=dr if dr else cr))
        if flow:
            item, inn, out = flow
            self.flows.append(dict(TypeID=int(item), BilId=v["BilId"], period=period, InAmount=inn, OutAmount=out))
        return v


def play():
    b = Book()
    # opening stock (BilId 0, BilType 0, the start date)
    for gid, sid, num, price in OPENING_STOCK:
        b.stock_in(None, gid, sid, num, r2(num * price), date=d(1, 1), btype=0)
    for uid, _c, _n, _a, amount in CLIENTS:
        b.ys[uid] = amount
        if amount:
            b.arap.append(dict(BilId=0, BilType=0, Date=d(1, 1), Period=1, Uid=uid, Eid="", Did="",
                               YSAmount=amount, YFAmount=0.0))
    for uid, _c, _n, _a, amount in SUPPLIERS:
        b.yf[uid] = amount
        if amount:
            b.arap.append(dict(BilId=0, BilType=0, Date=d(1, 1), Period=1, Uid=uid, Eid="", Did="",
                               YSAmount=0.0, YFAmount=amount))

    S1, S2, S3 = (s[0] for s in SUPPLIERS)
    C1, C2, C3, C4 = (c[0] for c in CLIENTS)
    o1 = b.order(1, d(1, 3), S1, "00002", [("0000100001", 10, 3050.0), ("0000200001", 20, 750.0)], True)
    # January
    p1 = b.purchase(d(1, 5), S1, "00002", [("0000100001", "00001", 10, 3050.0), ("0000200001", "00001", 20, 750.0)],
                    source=o1["BilId"])
    b.voucher(None, [(CASH, 5000.0, 0, ""), (BANK, 0, 5000.0, "")], "提取现金", vtype="1", date=d(1, 8))
    s1 = b.sale(d(1, 12), C1, "00001", [("0000100001", "00001", 8, 3900.0), ("0000200001", "00001", 8, 980.0)])
    s2 = b.sale(d(1, 15), C2, "00005", [("0000100003", "00001", 4, 4500.0), ("0000300001", "00001", 3, 1450.0)])
    p2 = b.purchase(d(1, 18), S3, "00002", [("0000200002", "00001", 30, 450.0), ("0000200003", "00001", 40, 270.0)])
    b.money(d(1, 20), C1, "00001", 25000.0, [], True)
    b.money(d(1, 25), S1, "00002", 30000.0, [], False)
    s3 = b.sale(d(1, 28), C4, "00001", [("0000200004", "00002", 12, 150.0), ("0000300002", "00002", 20, 160.0)])
    b.money(d(1, 28), C4, "00001", s3["Amount"], [(s3, s3["Amount"])], True)
    # February
    b.transfer(d(2, 3), "00004", "00001", "00002", [("0000100001", 4), ("0000200001", 6)])
    s4 = b.sale(d(2, 6), C3, "00005", [("0000100002", "00001", 5, 5200.0), ("0000200002", "00001", 20, 560.0),
                                      ("0000200003", "00001", 30, 340.0)])
    p3 = b.purchase(d(2, 10), S2, "00002", [("0000300001", "00001", 6, 1180.0), ("0000300003", "00001", 20, 310.0),
                                           ("0000300002", "00002", 60, 108.0)])
    b.purchase(d(2, 14), S2, "00002", [("0000300003", "00001", 2, 310.0)], sign=-1, source=p3["BilId"])
    s5 = b.sale(d(2, 18), C2, "00005", [("0000100001", "00002", 3, 3950.0), ("0000200001", "00002", 3, 990.0)])
    b.money(d(2, 20), C2, "00005", s2["Amount"], [(s2, s2["Amount"])], True)
    b.money(d(2, 22), S3, "00002", p2["Amount"], [(p2, p2["Amount"])], False)
    s6 = b.sale(d(2, 26), C1, "00001", [("0000300001", "00001", 5, 1450.0), ("0000300003", "00001", 10, 380.0)])
    # March
    p4 = b.purchase(d(3, 2), S1, "00002", [("0000100002", "00001", 8, 4350.0), ("0000100003", "00001", 6, 3650.0)])
    b.purchase(d(3, 4), S3, "00002", [("0000200002", "00001", 25, 470.0)])
    s7 = b.sale(d(3, 9), C3, "00005", [("0000100002", "00001", 6, 5200.0), ("0000100003", "00001", 5, 4500.0)])
    cost_s4_ssd = [ln for ln in b.lines if ln["Bilid"] == s4["BilId"] and ln["Gid"] == "0000200002"][0]["CostPrice"]
    b.sale(d(3, 12), C3, "00005", [("0000200002", "00001", 2, 560.0, cost_s4_ssd)], sign=-1, source=s4["BilId"])
    b.loss(d(3, 15), "00004", "00002", [("0000300002", 2)])
    b.money(d(3, 18), C1, "00001", s1["Amount"], [(s1, s1["Amount"])], True)
    b.money(d(3, 20), S1, "00002", p1["Amount"], [(p1, p1["Amount"])], False)
    b.sale(d(3, 25), C4, "00001", [("0000200004", "00002", 8, 150.0), ("0000100001", "00002", 1, 4200.0)])
    b.order(11, d(3, 26), C2, "00005", [("0000100003", 10, 4450.0)], False)
    _ = (s5, s6, s7, p4)

    # office costs paid in cash, depreciation and payroll of the closed months
    for m in (1, 2, 3):
        b.voucher(None, [(ADMIN, 1200.0, 0, ""), (CASH, 0, 1200.0, "")], "支付办公费", vtype="1", date=d(m, 10),
                  flow=("07", 0, 1200.0))
    payroll = {}
    runs = asset_run(2)
    for m in (1, 2):
        dep = [(a[7], runs[i][m - 1][0]) for i, a in enumerate(FIXED_ASSETS)]
        v = b.voucher(None, [(dep[0][0], dep[0][1], 0, ""), (dep[1][0], dep[1][1], 0, ""),
                             (DEPR, 0, r2(dep[0][1] + dep[1][1]), "")], "计提折旧", vtype="3",
                      date=d(m, 28 if m == 2 else 31))
        b.asset_vouchers[m] = v["BilId"]
        rows, gross_total, pens_total, tax_total = [], 0.0, 0.0, 0.0
        per = {}
        for eid, _c, _n, did, base, allow, _s in EMPLOYEES:
            gross = base + allow
            pens = r2(base * 0.08)
            tax = income_tax(gross - pens)
            per[eid] = (base, allow, pens, tax)
            gross_total += gross
            pens_total += pens
            tax_total += tax
        # As the allocation window makes it (by employee): credit row 1 the
        # wages payable with the net pay, then the deductions' accounts in
        # column order; the debits per cost account of the employees; row
        # 1's account is credited the total and debited the deductions.
        sell = sum(e[4] + e[5] for e in EMPLOYEES if e[3] == "00004")
        net = r2(gross_total - pens_total - tax_total)
        day = d(m, 28 if m == 2 else 31)
        summary = "%d年%d月工资费用分配%s" % (YEAR, m, PAY_HANDLER[1])
        alloc = b.voucher(None, [(PAY, 0, r2(net + pens_total + tax_total), ""), (OTHER_PAY, 0, pens_total, ""),
                                 (IIT, 0, tax_total, ""), (SELLING, sell, 0, ""), (ADMIN, r2(gross_total - sell), 0, ""),
                                 (PAY, r2(pens_total + tax_total), 0, "")],
                          summary, vtype="2", date=day, source=-1)
        # The wages paid out in one payment from the bank.
        summary = "%d年%02d月支付工资%s" % (YEAR, m, PAY_HANDLER[1])
        paid = b.voucher(None, [(PAY, net, 0, ""), (BANK, 0, net, "")], summary, vtype="2", date=day,
                         flow=("05", 0, net), source=-2)
        payroll[m] = (per, net, alloc["BilId"], paid["BilId"])
    # carry-forward of profit and loss at the end of the closed months
    for m in (1, 2):
        close_month(b, m)
    return b, payroll


def income_tax(amount):
    taxable = amount - 5000.0
    if taxable <= 0:
        return 0.0
    for _i, lo, hi, rate, quick in gen_seed.TAX_BRACKETS:
        if taxable <= hi:
            return r2(taxable * rate / 100 - quick)
    return 0.0


def leaf_net(b, period):
    net = defaultdict(float)
    for ln in b.vlines:
        if ln["period"] == period:
            net[ln["BId"]] += ln["debit"] - ln["lend"]
    return net


def close_month(b, m):
    net = leaf_net(b, m)
    rows = []
    total = 0.0
    for acc, value in sorted(net.items()):
        if acc.startswith("00003") or acc.startswith("00004"):
            v = r2(value)
            if abs(v) < 0.005:
                continue
            rows.append((acc, -v if v < 0 else 0, v if v > 0 else 0, ""))
            total = r2(total + v)
    # profit (credit) when the income side outweighs the costs
    rows.append((PROFIT, total if total > 0 else 0, -total if total < 0 else 0, ""))
    b.voucher(None, rows, "结转损益", vtype="1", date=d(m, 28 if m == 2 else 31))


def opening_balances(b):
    """Opening balance (debit positive) of every leaf account."""
    stock = r2(sum(r2(n * p) for _g, _s, n, p in OPENING_STOCK))
    ar = r2(sum(c[4] for c in CLIENTS))
    ap = r2(sum(s[4] for s in SUPPLIERS))
    fixed = r2(sum(a[4] for a in FIXED_ASSETS))
    depr = r2(sum(a[5] for a in FIXED_ASSETS))
    bal = {CASH: OPENING_CASH, BANK: OPENING_BANK, STOCK_ACC: stock, AR: ar, FIXED: fixed, DEPR: -depr, AP: -ap}
    bal[CAPITAL] = -r2(sum(bal.values()))
    return bal


def bursary_rows(b, opening):
    accounts = {a[0]: a for a in gen_seed.ACCOUNTS}
    ids = sorted(accounts)
    per = {i: defaultdict(lambda: [0.0, 0.0]) for i in ids}
    for ln in b.vlines:
        acc = ln["BId"]
        while True:
            per[acc][ln["period"]][0] += ln["debit"]
            per[acc][ln["period"]][1] += ln["lend"]
            if len(acc) == 5:
                break
            acc = acc[:-5]
    open_net = defaultdict(float)
    for acc, v in opening.items():
        a = acc
        while True:
            open_net[a] += v
            if len(a) == 5:
                break
            a = a[:-5]
    rows = []
    for i in ids:
        dc = accounts[i][2]
        net = r2(open_net[i])
        row = {"Id": i}
        row["DebitYe0"], row["LendYe0"] = (net, 0.0) if dc == "D" else (0.0, r2(-net))
        for n in range(1, 14):
            dr, cr = r2(per[i][n][0]), r2(per[i][n][1])
            net = r2(net + dr - cr)
            row["Debit%d" % n], row["Lend%d" % n] = dr, cr
            row["DebitYe%d" % n], row["LendYe%d" % n] = (net, 0.0) if dc == "D" else (0.0, r2(-net))
        row["DebitYe"], row["LendYe"] = row["DebitYe3"], row["LendYe3"]
        rows.append(row)
    return rows


def write(name, text):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def dict_insert(table, rows):
    rows = list(rows)
    if not rows:
        return ""
    cols = list(rows[0].keys())
    for r in rows:
        for k in r:
            if k not in cols:
                cols.append(k)
    values = [[r.get(c) for c in cols] for r in rows]
    for v in values:
        assert None not in v, (table, dict(zip(cols, v)))
    return insert(table, cols, values)


def fill(rows, defaults):
    out = []
    for r in rows:
        x = dict(defaults)
        x.update(r)
        out.append(x)
    return out


def gen():
    b, payroll = play()
    base = header("""The demo company (a small computer dealer): departments, employees,
operators, areas, warehouses, brands, goods, suppliers and clients, with
the opening stock and balances of the books started on 1 January.""")
    base += insert("d_Department", ["Id", "ParId", "SonNum", "PersonCode", "FullName"],
                   [(i, "00000", 0, c, n) for i, c, n in DEPARTMENTS])
    base += insert("d_Employee", ["Id", "ParId", "SonNum", "PersonCode", "FullName", "Did", "Sex", "Pay",
                                  "Mobile", "OnDutyDate"],
                   [(i, "00000", 0, c, n, dp, sx, float(pay), "1380000%04d" % k, "2020-03-01")
                    for k, (i, c, n, dp, pay, _a, sx) in enumerate(EMPLOYEES, start=1)])
    base += insert("d_LoginUser", ["eid", "Password", "IsManager", "eUserCode", "ECOMMENT"],
                   [("00001", None, 0, "001", "销售"), ("00002", None, 0, "002", "采购"),
                    ("00003", None, 1, "003", "会计主管")])
    base += insert("d_UserGroup", ["Eid", "GroupId"], [("00001", 3), ("00002", 3), ("00003", 2)])
    base += insert("d_Area", ["Id", "ParId", "SonNum", "PersonCode", "FullName"],
                   [(i, "00000", 0, c, n) for i, c, n in AREAS])
    base += insert("d_Stock", ["Id", "ParId", "SonNum", "PersonCode", "FullName", "Name"],
                   [(i, "00000", 0, c, n, s) for i, c, n, s in STOCKS])
    base += insert("d_Brand", ["Id", "ParId", "SonNum", "PersonCode", "FullName"],
                   [(i, "00000", 0, c, n) for i, c, n in BRANDS])
    goods = []
    rec = 0
    recs = {}
    for cid, code, name in GOODS_CLASSES:
        rec += 1
        recs[cid] = rec
        goods.append((cid, "00000", rec, 0, sum(1 for g in GOODS if g[0].startswith(cid)), code, name, "", "", 0,
                      0.0, 0.0, 0.0, 0.0, 0.0, ""))
    for gid, code, name, std, unit, kind, retail, p1, brand in GOODS:
        rec += 1
        goods.append((gid, gid[:5], rec, recs[gid[:5]], 0, code, name, std, unit, kind, p1, r2(p1 * 0.95),
                      retail, b.rec_buy.get(gid, 0.0), b.rec_sale.get(gid, 0.0), brand))
    base += insert("d_Goods", ["Id", "ParId", "Rec", "ParRec", "SonNum", "PersonCode", "FullName", "Standard",
                               "Unit1", "CostKind", "Price1", "Price2", "RetailPrice", "recBuyPrice",
                               "recSalePrice", "BrandId"], goods)
    units = [("00001", "00000", 3, "01", "供应商", 0, "", 0.0, 0.0, 0.0, 0.0),
             ("00002", "00000", 4, "02", "客户", 1, "", 0.0, 0.0, 0.0, 0.0)]
    for uid, code, name, area, amount in SUPPLIERS:
        units.append((uid, "00001", 0, code, name, 0, area, 0.0, amount, 0.0, b.yf[uid]))
    for uid, code, name, area, amount in CLIENTS:
        units.append((uid, "00002", 0, code, name, 1, area, amount, 0.0, b.ys[uid], 0.0))
    base += insert("d_Utype", ["Id", "ParId", "SonNum", "PersonCode", "FullName", "IsClient", "AId", "YSamount00",
                               "YFamount00", "YSamount", "YFamount"], units)
    base += insert("d_inistockgoods", ["Gid", "Sid", "num", "price", "amount"],
                   [(g, s, float(n), p, r2(n * p)) for g, s, n, p in OPENING_STOCK])
    runs = asset_run(2)
    base += "-- The demo company pays its fixed assets from the bank.\n"
    base += "UPDATE d_GD_FixKind SET BId = '0000100004' WHERE ID = 5;\n"
    base += insert("d_GD_Captial", ["PersonCode", "FullName", "KindId", "WayId", "StateId", "Did", "StartDate",
                                    "InDate", "Life", "UsedMonths", "DepMethod", "OriAmount", "AddupAmount", "BId",
                                    "kind", "DisKind", "PreValue", "RemainRate", "MonthRate", "MonthAmount", "IsList",
                                    "Period"],
                   [(c, n, k, 5, 13, dp, "%d-01-01" % (YEAR - 2), "%d-01-01" % YEAR, life, used + 2,
                     {"平均年限法": 0, "年数总和法": 3}[method], ori, r2(acc + sum(x[0] for x in run)), bid, 2, method,
                     residual, round(residual * 100 / ori, 4), run[-1][1], run[-1][0], 1, 0)
                    for (c, n, k, dp, ori, acc, life, bid), (method, used, residual), run
                    in zip(FIXED_ASSETS, ASSET_METHODS, runs)])
    # Each row keeps the card's monthly rate and amount before its run (the
    # figures the card's save computes for the first month).
    base += insert("d_GD_CapitalDisCount", ["Cid", "period", "Amount", "BilId", "Rate", "OldRate", "OldAmount"],
                   [(i + 1, m, runs[i][m - 1][0], b.asset_vouchers[m], runs[i][m - 1][1],
                     runs[i][max(m - 2, 0)][1], runs[i][max(m - 2, 0)][0])
                    for i in range(len(FIXED_ASSETS)) for m in (1, 2)])
    base += insert("d_Price", ["Gid", "Uid", "Price", "disCount"],
                   [(g, u, p, 1.0) for (g, u), p in sorted(b.last_price.items())])
    base += insert("d_stockfenbu", ["sid", "ShowOrder"], [(s[0], i) for i, s in enumerate(STOCKS, start=1)])
    base += insert("d_StockWarn", ["Gid", "Sid", "UpLimit", "DownLimit"],
                   [("0000300001", "00001", 30.0, 10.0), ("0000300002", "00002", 150.0, 20.0),
                    ("0000100001", "00001", 40.0, 5.0)])
    base += insert("d_ShortMessage", ["PEid", "REid", "SendTime", "Data", "Kind", "Status", "FileId"],
                   [("00003", "00001", d(3, 25) + " 09:30:00", "请在月底前催收明远贸易的货款。", "", 0, 0)])
    base += "UPDATE d_SystemData SET SValue = '1' WHERE SName = 'Iniover';\n"
    base += "UPDATE d_SystemData SET SValue = '4' WHERE SName = 'costmode';\n"   # each goods' own method
    base += "UPDATE d_SystemData SET SValue = '3' WHERE SName = 'Period';\n"
    base += "UPDATE d_SystemData SET SValue = '%d-02-28' WHERE SName = 'CloseDate';\n" % YEAR
    for k, v in [("companyname", "云杉电脑"), ("companyfullname", "云杉电脑销售有限公司"),
                 ("address", "杭州市西湖区文三路100号"), ("Phone", "0571-88880000"), ("taxno", "913301000000000000"),
                 ("Account", "工商银行文三路支行 1202000000000000000"), ("FaxNo", "0571-88880001")]:
        base += "UPDATE d_SystemData SET SValue = '%s' WHERE SName = '%s';\n" % (v, k)
    base += "UPDATE d_MonthProc SET Closed = 1 WHERE period IN (1, 2);\n"
    base += (
        "-- The quick codes (助记码): the pinyin initials of the names, as the\n"
        "-- record windows make them, so that the pickers find records by them.\n"
        "UPDATE d_Department SET Py = CASE Id WHEN '00001' THEN 'ZJLS' WHEN '00002' THEN 'CWB' WHEN '00003' THEN 'CGB'\n"
        "  WHEN '00004' THEN 'XSB' WHEN '00005' THEN 'CCB' ELSE Py END;\n"
        "UPDATE d_Employee SET Py = CASE Id WHEN '00001' THEN 'ZW' WHEN '00002' THEN 'LN' WHEN '00003' THEN 'WF'\n"
        "  WHEN '00004' THEN 'LY' WHEN '00005' THEN 'CJ' WHEN '00006' THEN 'ZG' ELSE Py END;\n"
        "UPDATE d_Area SET Py = CASE Id WHEN '00001' THEN 'HD' WHEN '00002' THEN 'HN' WHEN '00003' THEN 'HB' ELSE Py END;\n"
        "UPDATE d_Stock SET Py = CASE Id WHEN '00001' THEN 'ZC' WHEN '00002' THEN 'MSBCK' ELSE Py END;\n"
        "UPDATE d_Goods SET Py = CASE Id WHEN '00001' THEN 'DNZJ' WHEN '00002' THEN 'DNPJ' WHEN '00003' THEN 'BGYP'\n"
        "  WHEN '0000100001' THEN 'YSSYTSJ' WHEN '0000100002' THEN 'YSBJBDN' WHEN '0000100003' THEN 'QMYTJ'\n"
        "  WHEN '0000200001' THEN 'YJXSQ' WHEN '0000200002' THEN 'GTYP' WHEN '0000200003' THEN 'NCT'\n"
        "  WHEN '0000200004' THEN 'WXJSTZ' WHEN '0000300001' THEN 'JGDYJ' WHEN '0000300002' THEN 'FYZ'\n"
        "  WHEN '0000300003' THEN 'XG' ELSE Py END;\n"
        "UPDATE d_Utype SET Py = CASE Id WHEN '00001' THEN 'GYS' WHEN '00002' THEN 'KH' WHEN '0000100001' THEN 'HDDZKJYXGS'\n"
        "  WHEN '0000100002' THEN 'NFBGSBGS' WHEN '0000100003' THEN 'BFCCQCC' WHEN '0000200001' THEN 'MYMYYXGS'\n"
        "  WHEN '0000200002' THEN 'XCZX' WHEN '0000200003' THEN 'HAWLKJGS' WHEN '0000200004' THEN 'LSKH' ELSE Py END;\n"
    )
    write("01_base.sql", base)

    bills = header("""The demo quarter's posted bills and orders with their lines, stock
movements and cost layers, receivable and payable movements and
settlements; then the resulting stock, balances and counters.""")
    bill_defaults = dict(Draft=2)
    bills += dict_insert("d_Bilndx", fill(b.bills, bill_defaults))
    bills += dict_insert("d_BilDetail", fill(b.lines, dict(Bid="", Gid="", Sid="", Sid2="", Num=0.0, Price=0.0,
                                                            Amount=0.0, Discount=1.0, DiscountPrice=0.0,
                                                            DiscountAmount=0.0, Tax=0.0, TaxPrice=0.0,
                                                            TaxAmount=0.0, taxtotal=0.0, CostPrice=0.0,
                                                            CostAmount=0.0, CostKind=0, SourceBilCode=0, ToNum=0.0)))
    bills += dict_insert("d_StockMove", b.moves)
    bills += dict_insert("d_StockBatch", b.batches)
    bills += dict_insert("d_ArapMove", b.arap)
    bills += dict_insert("d_Gathering", b.gathering)
    bills += dict_insert("d_Order", b.orders)
    bills += dict_insert("d_OrderDetail", b.order_lines)
    stock_rows = [(g, s, v[0], v[1], r2(v[1] / v[0]) if v[0] else 0.0) for (g, s), v in sorted(b.stock.items())]
    bills += insert("d_stockGoods", ["Gid", "SId", "Num", "Amount", "Price"], stock_rows)
    for t, n in sorted(b.counter.items()):
        bills += "UPDATE d_Biltype SET SNMax = %d WHERE Biltype = %d;\n" % (n, t)
    write("02_bills.sql", bills)

    ledger = header("""The demo quarter's vouchers (from bills, entered, payroll and fixed
assets, carry-forward of January and February), the cash-flow allocation,
the opening and period balances of the chart of accounts and the payroll.""")
    ledger += dict_insert("d_CW_Bilndx", b.vouchers)
    ledger += dict_insert("d_cw_Account", fill(b.vlines, dict(Uid="")))
    ledger += dict_insert("D_cn_MoneyData", b.flows)
    flows = defaultdict(lambda: defaultdict(float))
    for f in b.flows:
        flows[f["TypeID"]][("In", f["period"])] += f["InAmount"]
        flows[f["TypeID"]][("Out", f["period"])] += f["OutAmount"]
    for item, sums in sorted(flows.items()):
        sets = ["%sAmount%d = %s" % (k, p, repr(r2(v))) for (k, p), v in sorted(sums.items())]
        sets.append("InAmount = %s" % repr(r2(sum(v for (k, _p), v in sums.items() if k == "In"))))
        sets.append("OutAmount = %s" % repr(r2(sum(v for (k, _p), v in sums.items() if k == "Out"))))
        ledger += "UPDATE d_CN_MoneyType SET %s WHERE ID = %d;\n" % (", ".join(sets), item)
    for row in bursary_rows(b, opening_balances(b)):
        sets = ", ".join("%s = %s" % (k, repr(v)) for k, v in row.items() if k != "Id" and v != 0.0)
        if sets:
            ledger += "UPDATE d_Bursary SET %s WHERE Id = '%s';\n" % (sets, row["Id"])
    ledger += "UPDATE d_cw_CountType SET MaxNo = %d WHERE Id = 1;\n" % b.vno[3]
    salary = []
    for m, (per, net, _alloc, paid) in sorted(payroll.items()):
        day = "%d-%02d-01" % (YEAR, m)
        for eid, (base_pay, allow, pens, tax) in sorted(per.items()):
            for item, amount in (("0001", base_pay), ("0003", allow), ("0004", pens), ("0000", tax)):
                salary.append((eid, item, day, float(amount)))
        # the allocation mark (credit row 1) and the payment mark
        salary.append(("-1", "-1", day, net))
        salary.append(("-4", str(-paid), day, net))
    ledger += insert("d_GZ_BaseSalary", ["Eid", "PayItemId", "Date", "Amount"], salary)
    # allocation by employee: the sales staff's pay is a selling cost, the
    # others' an administrative one
    ledger += insert("d_GZ_EmployeeFee", ["Eid", "BId"],
                     [(e[0], SELLING if e[3] == "00004" else ADMIN) for e in EMPLOYEES])
    ledger += "UPDATE d_SystemData SET SValue = '1' WHERE SName = 'PayAllotSetup';\n"
    write("03_ledger.sql", ledger)


if __name__ == "__main__":
    gen()
