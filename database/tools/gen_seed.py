#!/usr/bin/env python3
"""Writes database/seed/0*.sql, the rows of every new account set.

The data lives here as Python tables because several seed files are
products (menu numbers, bill-window layouts per bill type, the balance
columns of the chart of accounts). Run it after changing a table and
commit the SQL it writes; the template builder only reads the SQL.

Two tokens stay in the SQL and are replaced by the builder: @YEAR@ (the
account set's year), @FEBEND@ (the last day of its February) and @CR@ (a carriage return, the separator of the
bill-number patterns).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from sqlgen import header, insert  # noqa: E402

SEED = os.path.join(os.path.dirname(__file__), "..", "seed")

# --------------------------------------------------------------------------
# System values. Names and defaults of the options the client and the
# procedures read by name.
SYSTEM_VALUES = [
    ("Iniover", "0", "1 = the books are started"),
    ("Period", "1", "current accounting period"),
    ("CurrentYear", "@YEAR@", "year of the account set"),
    ("OpenPeriod", "1", "period in which the books were started"),
    ("DataVerison", "ST", "data edition checked at login"),
    ("Versionno", "KTXST200000", "data version after upgrades"),
    ("LoginWarn", "0", "1 = open the alarm book after login"),
    ("BackDate", "", "date of the last automatic backup"),
    ("BackDays", "0", "days between automatic backups (0 = at every close)"),
    ("companyname", "", ""), ("companyfullname", "", ""), ("address", "", ""),
    ("Phone", "", ""), ("taxno", "", ""), ("Account", "", ""), ("FaxNo", "", ""),
    ("costmode", "0", "0 average, 1 FIFO, 2 LIFO, 3 manual, 4 per goods"),
    ("BarCodDel", "0", ""),
    ("NumDigit", "2", ""), ("PriceDigit", "2", ""), ("AmountDigit", "2", ""),
    ("TaxDigit", "2", ""), ("DiscountDigit", "2", ""),
    ("DefaultAccount", "0000100003", "default receiving account of a sale"),
    ("DefaultTax", "13", "tax rate in percent"),
    ("PayGetKind", "0", "0 settle by bill, 1 by amount"),
    ("BuyPriceRate", "10", "purchase-price deviation alarm in percent"),
    ("AuToSum", "0", ""),
    ("counttype", "1", "voucher type group 1..3"),
    ("Length1", "4", "code length of the first account level"), ("Length2", "2", ""), ("Length3", "2", ""),
    ("Length4", "2", ""), ("Length5", "2", ""), ("Length6", "2", ""),
    ("Length7", "2", ""), ("Length8", "2", ""), ("Length9", "2", ""),
    ("Brule1", "0", ""), ("Brule2", "0", ""), ("Brule3", "0", ""),
    ("SNMax", "0", "shared bill-number counter"),
    ("bDateBegin", "", ""), ("bDateEnd", "", ""),
    ("CloseDate", "", "last day of the last closed period"),
    ("CNStart", "0", "1 = the cashier books are started"),
    ("CNperiod", "0", "period in which the cashier books start"),
    ("CloseAccountCN", "", "last day the cashier closed"),
    ("StartAmount", "5000", "income-tax start amount"),
    ("PayAllotSetup", "0", ""),
]

# --------------------------------------------------------------------------
# Switches: number, name, page (1 录账配置, 2 查账配置, 3 其它配置, 4 财务控制),
# default. Every other number up to 200 is a reserved, hidden switch.
SWITCHES = [
    (5, "进货销售单据明细中使用仓库", 1, 0),
    (9, "商品选择框显示库存数量和金额", 2, 1),
    (10, "销售单价低于成本价时提示", 1, 1),
    (13, "录入单据时,自动生成单据编号", 1, 1),
    (14, "允许出现负库存", 1, 0),
    (15, "不使用价格选择,锁定单据单价", 1, 0),
    (17, "商品选择框显示商品详细信息", 2, 1),
    (18, "新单据保留上张单据的仓库和经手人", 1, 1),
    (22, "选择框定位到上次选择的级别和记录", 2, 1),
    (26, "往来单位选择框显示详细信息", 2, 1),
    (33, "自动生成单据摘要", 1, 0),
    (34, "选择商品时进行库存报警", 1, 0),
    (40, "单据实行分级审核", 3, 0),
    (41, "经手人默认为当前操作员", 1, 0),
    (42, "销售单价低于最近进价时提示", 1, 0),
    (44, "进货单价偏离最近进价时报警", 1, 0),
    (46, "打印单据前先保存单据", 3, 1),
    (48, "过账单据的编号不允许重复", 1, 1),
    (71, "销售单自动填写收款金额", 1, 0),
    (72, "获赠单允许单价为零", 1, 1),
    (73, "赠送单允许单价为零", 1, 1),
    (83, "出现负库存时提示，期初库存允许负数量", 1, 0),
    (84, "商品成本异常时提示", 1, 1),
    (85, "删除已过账单据的草稿前提示", 3, 1),
    (86, "销售单价低于最低售价时提示", 1, 1),
    (90, "单据编号存为草稿时有效", 1, 0),
    (91, "发票按单据明细登记", 3, 0),
    (100, "凭证自动编号", 4, 1),
    (102, "凭证号按凭证日期顺序排列", 4, 0),
    (103, "不允许修改进销存生成的凭证", 4, 1),
    (104, "凭证录入时不能使用存货科目", 4, 0),
    (105, "允许修改其他人制作的凭证", 4, 0),
]

BASIC_RULES = ["会计科目", "往来单位", "职员", "仓库", "部门", "地区", "商品"]

GROUPS = [(1, "系统组", 1, "拥有全部权限"), (2, "会计组", 0, "财务处理"),
          (3, "业务组", 0, "进销存业务")]

FOOT_KINDS = ["现金", "现金支票", "转账支票", "电汇", "信汇", "银行汇票", "商业汇票", "其他"]
SUMMARIES = ["提取现金", "支付货款", "收到货款", "报销差旅费", "支付水电费", "计提折旧", "发放工资"]

# --------------------------------------------------------------------------
# Menu. Top-level modules with their functions; "-" is a separator.
# A function is (caption, function name) or a plain name used for both.
# ShowMode: 0 always, 1 only once the books are started, 2 only before; a
# module's mode applies to everything under it.
# Modules shown only once the books are started (their functions post or
# read posted data).
STARTED_ONLY = {"业务录入", "进销存查询", "账务处理"}

MENU = [
    ("系统维护", [
        "打开账套", "更换操作员", "修改口令", "-", "权限管理", "单据审核设置", "-",
        "用户配置", "基本信息规则设置", "单据格式配置", "单据编号设置", "-",
        "备份", "恢复", "账套修复", "升级补丁", "-", "系统日志", "短消息", "短消息管理", "-",
        "开账", ("系统重建", 1), ("年结存", 1),
    ]),
    ("基本资料", [
        "商品", "品牌", "仓库", "供应商", "客户", "地区", "-", "部门", "职员", "-",
        "会计科目", "常用摘要", "-", "设置商品价格", "生产模板",
    ]),
    ("期初建账", [
        "期初库存商品", "期初应收账款", "期初应付账款", "期初受托商品", "期初委托商品", "-",
        "期初会计科目", "期初账务数据", "设置会计期间",
    ]),
    ("业务录入", [
        "业务录入", "-", "进货订单", "进货单", "进货退货单", "付款单", "-",
        "销售订单", "销售单", "销售退货单", "收款单", "-",
        "同价调拨单", "变价调拨单", "获赠单", "赠送单", "报溢单", "报损单", "调价单", "生产组装单", "-",
        ("受托业务", ["受托收货单", "受托退货单", "受托结算单", "受托调价单"]),
        ("委托业务", ["委托发货单", "委托退货单", "委托结算单", "委托调价单"]),
        "-", "草稿查询", "需要审核的单据", "库存盘点", "发票管理", "-",
        "业务单据导出", "业务单据导入",
    ]),
    ("进销存查询", [
        ("库存查询", ["库存状况表", "库存分布表", "库存明细表", "全能进销存变动表",
                   "库存报警设置", "库存上限报警", "库存下限报警", "报警簿"]),
        ("进货查询", ["商品进货汇总表", "供应商进货汇总表", "职员进货汇总表", "部门进货汇总表",
                   "仓库进货汇总表", "-", "商品进货明细表", "供应商进货明细表", "职员进货明细表",
                   "部门进货明细表", "仓库进货明细表", "-", "进货订单汇总表", "进货订单明细表",
                   "进货订单查询", "进货趋势表", "进价分析", "进货建议表"]),
        ("销售查询", ["商品销售汇总表", "客户销售汇总表", "职员销售汇总表", "部门销售汇总表",
                   "仓库销售汇总表", "品牌销售汇总表", "地区销售报表", "-", "商品销售明细表",
                   "客户销售明细表", "职员销售明细表", "部门销售明细表", "仓库销售明细表", "-",
                   "销售订单汇总表", "销售订单明细表", "销售订单查询", "销售趋势表", "-",
                   "按单毛利查询", "畅销商品查询", "滞销商品查询", "客户价格分析", "商品价格分析",
                   "单品分析", "价格跟踪"]),
        ("往来查询", ["应收账款查询", "应付账款查询", "超期应收款", "应收按单结算查询",
                   "应付按单结算查询"]),
        ("流水账", ["客户流水账", "供应商流水账", "职员流水账", "仓库流水账", "部门流水账",
                 "时间段流水账"]),
        ("受托委托查询", ["受托库存查询", "受托结算查询", "受托供应商查询", "受托供应商商品查询",
                     "委托库存查询", "委托结算查询", "委托客户查询", "委托客户商品查询"]),
        "-", "单据查找", "单据统计",
    ]),
    ("账务处理", [
        "凭证录入", "凭证查找", "凭证引入", "-", "审核", "撤销审核", "出纳签字", "记账", "撤销记账", "-",
        "结转损益", "期末结账", "撤销结账", "-", "导入凭证", "导出凭证", "-",
        ("账簿", ["总分类账", "明细分类账", "科目余额表", "科目日记账", "出纳日记账", "辅助账", "多栏账簿"]),
        ("现金流量", ["现金流量代码设置", "现金流量初始数据", "现金流量数据准备"]),
        ("财务报表", ["资产负债表", "利润表", "现金流量表"]),
    ]),
    ("出纳管理", [
        "设置启用期间", "现金期初录入", "银行期初录入", "出纳启用", "-",
        "现金日记账", "现金流水账", "银行流水账", "银行对账单", "银行对账", "余额调节表", "-",
        "银行票据管理", "支票管理", "-", "出纳轧账", "会计对账",
    ]),
    ("固定资产", [
        "固定资产类别", "固定资产增减方式", "固定资产使用状况", "-",
        "固定资产期初数据", "固定资产增加", "固定资产减少", "固定资产变更", "固定资产减值准备", "-",
        "工作量录入", "计提折旧", "-", "固定资产清单", "固定资产折旧表", "累计工作量查询",
    ]),
    ("工资管理", [
        "工资项目设置", "个人所得税设置", "分配设置", "-", "工资发放明细表", "工资费用分配", "支付工资", "-",
        "工资发放表", "打印工资条", "职员工资报表", "-",
        ("计件工资", ["计件工种", "计件工序", "计件工资模板", "计件工资", "工种工序统计表", "计件工资查询"]),
    ]),
]

# Rights that are checked by name but are not menu items.
HIDDEN_RIGHTS = ["成本查看", "允许修改草稿中价格", "允许修改他人草稿"]

# Detail rights (right number = DetailNo). Bill windows: tool-button tags.
BILL_DETAILS = [(1, "保存单据"), (2, "打印单据"), (3, "红冲单据"), (4, "调阅凭证"), (10, "打印")]
LIST_DETAILS = [(10, "打印")]

# --------------------------------------------------------------------------
# Bill types: type, name, number prefix, consignment kind.
BILL_TYPES = [
    (1, "进货订单", "JD", ""), (2, "进货单", "JH", ""), (3, "进货退货单", "JT", ""),
    (4, "付款单", "FK", ""), (11, "销售订单", "XD", ""), (12, "销售单", "XS", ""),
    (13, "销售退货单", "XT", ""), (14, "收款单", "SK", ""),
    (21, "同价调拨单", "TD", ""), (22, "变价调拨单", "BD", ""), (23, "生产组装单", "ZZ", ""),
    (24, "获赠单", "HZ", ""), (25, "赠送单", "ZS", ""), (27, "报溢单", "BY", ""),
    (28, "报损单", "BS", ""), (29, "调价单", "TJ", ""),
    (41, "受托收货单", "SH", "S"), (42, "受托退货单", "ST", "S"), (43, "受托结算单", "SJ", "S"),
    (44, "受托调价单", "SG", "S"), (51, "委托发货单", "WF", "W"), (52, "委托退货单", "WT", "W"),
    (53, "委托结算单", "WJ", "W"), (54, "委托调价单", "WG", "W"),
    (81, "会计凭证", "PZ", ""),
]
PATTERN = "@CR@".join(['"单据前缀"', "-", "yyyy", "-", "[00000]"])

# Header fields: (columnname, caption, required, groupno, datatype)
H = {
    "UID_S": ("UID", "供应商", 1, 0, "S"),
    "UID_C": ("UID", "客户", 1, 0, "S"),
    "UID": ("UID", "往来单位", 1, 0, "S"),
    "EID": ("EID", "经手人", 0, 0, "S"),
    "DID": ("DID", "部门", 0, 0, "S"),
    "SID": ("SID", "仓库", 1, 0, "S"),
    "SID_OUT": ("SID", "出库仓库", 1, 0, "S"),
    "SID2_IN": ("SID2", "入库仓库", 1, 0, "S"),
    "TODATE": ("TODATE", "交货日期", 0, 0, "S"),
    "BID": ("BID", "结算账户", 1, 0, "S"),
    "AMOUNT": ("AMOUNT", "金额", 0, 0, "A"),
    "SUMMARY": ("SUMMARY", "摘要", 0, 0, "S"),
    "MEMO": ("MEMO", "附加说明", 0, 0, "S"),
    "CUSTOM1": ("CUSTOM1", "自定义一", 0, 3, "S"),
    "CUSTOM2": ("CUSTOM2", "自定义二", 0, 3, "S"),
}

# Line columns: columnname -> (caption, datatype, width, isdata, readonly,
# canset, sum). canset 0 = a column the layout dialog may not hide.
L = {
    "GID": ("商品ID", "S", 40, 1, 1, 0, 0),
    "GPERSONCODE": ("商品编号", "S", 80, 0, 0, 0, 0),
    "GFULLNAME": ("商品全名", "S", 140, 0, 0, 0, 0),
    "STANDARD": ("规格", "S", 60, 0, 1, 1, 0),
    "TYPE": ("型号", "S", 60, 0, 1, 1, 0),
    "AREA": ("产地", "S", 60, 0, 1, 1, 0),
    "UNIT1": ("单位", "S", 40, 0, 1, 1, 0),
    "SID": ("仓库ID", "S", 40, 1, 1, 0, 0),
    "SPERSONCODE": ("仓库编号", "S", 70, 0, 0, 1, 0),
    "SFULLNAME": ("仓库", "S", 90, 0, 0, 1, 0),
    "NUM": ("数量", "N", 70, 1, 0, 0, 1),
    "FZNUM": ("辅助数量", "S", 80, 0, 1, 1, 0),
    "PRICE": ("单价", "P", 70, 1, 0, 0, 0),
    "AMOUNT": ("金额", "A", 80, 1, 0, 0, 1),
    "DISCOUNT": ("折扣", "D", 50, 1, 0, 1, 0),
    "DISCOUNTPRICE": ("折后单价", "P", 70, 1, 0, 1, 0),
    "DISCOUNTAMOUNT": ("折后金额", "A", 80, 1, 0, 1, 1),
    "TAX": ("税率", "T", 50, 1, 0, 1, 0),
    "TAXPRICE": ("含税单价", "P", 70, 1, 0, 1, 0),
    "TAXAMOUNT": ("价税合计", "A", 80, 1, 0, 1, 1),
    "TAXTOTAL": ("税额", "A", 70, 1, 1, 1, 1),
    "COSTPRICE": ("成本单价", "P", 70, 1, 1, 1, 0),
    "COSTAMOUNT": ("成本金额", "A", 80, 1, 1, 1, 1),
    "LARGESS": ("赠品", "S", 40, 1, 1, 1, 0),
    "BLOCK": ("批号", "S", 70, 1, 0, 1, 0),
    "PRODATE": ("生产日期", "S", 80, 1, 0, 1, 0),
    "INVOCEAMOUNT": ("发票金额", "A", 80, 1, 0, 1, 1),
    "RETAILPRICE": ("零售价", "P", 70, 0, 1, 1, 0),
    "MEMO": ("备注", "S", 120, 1, 0, 1, 0),
    "COSTKIND": ("成本算法", "S", 40, 1, 1, 0, 0),
    "UNITRATE1": ("单位关系", "S", 40, 0, 1, 0, 0),
    "SOURCEBILCODE": ("源单行号", "S", 40, 1, 1, 0, 0),
    "TONUM": ("已执行数量", "N", 70, 0, 1, 1, 0),
    "KIND": ("行类别", "S", 40, 1, 1, 0, 0),
    # settlement grid of payment and receipt bills
    "BILID": ("单据ID", "S", 40, 0, 1, 0, 0),
    "BILTYPE": ("单据类型", "S", 40, 0, 1, 0, 0),
    "NUMBER": ("单据编号", "S", 110, 0, 1, 0, 0),
    "DATE": ("单据日期", "S", 80, 0, 1, 0, 0),
    "SUMMARY": ("摘要", "S", 120, 0, 1, 1, 0),
    "BAMOUNT": ("单据金额", "A", 80, 0, 1, 0, 1),
    "BALANCEAMOUNT": ("未结金额", "A", 80, 0, 1, 0, 1),
    "GATHERAMOUNT": ("本次结算", "A", 80, 0, 0, 0, 1),
}
HIDDEN = {"GID", "SID", "COSTKIND", "UNITRATE1", "SOURCEBILCODE", "KIND", "BILID", "BILTYPE"}
# columns hidden by default but offered in the layout dialog
OFF = {"AREA", "FZNUM", "BLOCK", "PRODATE", "INVOCEAMOUNT", "RETAILPRICE", "COSTPRICE", "COSTAMOUNT"}

GOODS = ["GID", "GPERSONCODE", "GFULLNAME", "STANDARD", "TYPE", "AREA", "UNIT1", "UNITRATE1", "COSTKIND"]
TRADE = GOODS + ["SID", "SPERSONCODE", "SFULLNAME", "NUM", "FZNUM", "PRICE", "AMOUNT", "DISCOUNT",
                 "DISCOUNTPRICE", "DISCOUNTAMOUNT", "TAX", "TAXPRICE", "TAXAMOUNT", "TAXTOTAL",
                 "LARGESS", "BLOCK", "PRODATE", "INVOCEAMOUNT", "RETAILPRICE", "SOURCEBILCODE", "MEMO"]
ORDER = GOODS + ["NUM", "TONUM", "PRICE", "AMOUNT", "DISCOUNT", "DISCOUNTPRICE", "DISCOUNTAMOUNT",
                 "TAX", "TAXPRICE", "TAXAMOUNT", "TAXTOTAL", "MEMO"]
STOCK = GOODS + ["NUM", "FZNUM", "PRICE", "AMOUNT", "COSTPRICE", "COSTAMOUNT", "LARGESS", "BLOCK",
                 "PRODATE", "MEMO"]
ADJUST = GOODS + ["NUM", "COSTPRICE", "COSTAMOUNT", "PRICE", "AMOUNT", "MEMO"]
PRODUCE = GOODS + ["NUM", "PRICE", "AMOUNT", "BLOCK", "PRODATE", "MEMO", "KIND"]
MONEY = ["BILID", "BILTYPE", "NUMBER", "DATE", "MEMO", "SUMMARY", "BAMOUNT", "BALANCEAMOUNT", "GATHERAMOUNT"]

HEAD_TRADE_S = ["UID_S", "EID", "DID", "SID", "SUMMARY", "MEMO", "CUSTOM1", "CUSTOM2"]
HEAD_TRADE_C = ["UID_C", "EID", "DID", "SID", "SUMMARY", "MEMO", "CUSTOM1", "CUSTOM2"]
LAYOUTS = {
    1: (["UID_S", "EID", "DID", "SID", "TODATE", "SUMMARY", "MEMO"], ORDER),
    11: (["UID_C", "EID", "DID", "SID", "TODATE", "SUMMARY", "MEMO"], ORDER),
    2: (HEAD_TRADE_S, TRADE), 3: (HEAD_TRADE_S, TRADE),
    12: (HEAD_TRADE_C, TRADE), 13: (HEAD_TRADE_C, TRADE),
    4: (["UID_S", "EID", "DID", "BID", "AMOUNT", "SUMMARY", "MEMO"], MONEY),
    14: (["UID_C", "EID", "DID", "BID", "AMOUNT", "SUMMARY", "MEMO"], MONEY),
    21: (["SID_OUT", "SID2_IN", "EID", "DID", "SUMMARY", "MEMO"], STOCK),
    22: (["SID_OUT", "SID2_IN", "EID", "DID", "SUMMARY", "MEMO"], STOCK),
    23: (["SID_OUT", "SID2_IN", "EID", "DID", "SUMMARY", "MEMO"], PRODUCE),
    24: (["UID", "SID", "EID", "DID", "SUMMARY", "MEMO"], STOCK),
    25: (["UID", "SID", "EID", "DID", "SUMMARY", "MEMO"], STOCK),
    27: (["SID", "EID", "DID", "SUMMARY", "MEMO"], STOCK),
    28: (["SID", "EID", "DID", "SUMMARY", "MEMO"], STOCK),
    29: (["SID", "EID", "DID", "SUMMARY", "MEMO"], ADJUST),
    41: (HEAD_TRADE_S, TRADE), 42: (HEAD_TRADE_S, TRADE), 43: (HEAD_TRADE_S, TRADE),
    44: (HEAD_TRADE_S, ADJUST),
    51: (HEAD_TRADE_C, TRADE), 52: (HEAD_TRADE_C, TRADE), 53: (HEAD_TRADE_C, TRADE),
    54: (HEAD_TRADE_C, ADJUST),
}

# --------------------------------------------------------------------------
# Chart of accounts (small-enterprise chart) coded in 5-character segments.
# (id, name, DC ("D" debit, "C" credit nature), CashWater). The classes 00001..00006 are the system's own.
ACCOUNTS = [
    ("00001", "资产类", "D", 0),
    ("0000100001", "库存商品", "D", 0),
    ("0000100002", "短期投资", "D", 0),
    ("0000100003", "现金", "D", 1),
    ("0000100004", "银行存款", "D", 1),
    ("0000100005", "应收账款", "D", 0),
    ("0000100006", "其他应收款", "D", 0),
    ("0000100007", "预付账款", "D", 0),
    ("0000100008", "应收票据", "D", 0),
    ("0000100009", "待摊费用", "D", 0),
    ("0000100010", "原材料", "D", 0),
    ("0000100011", "固定资产", "D", 0),
    ("0000100012", "累计折旧", "C", 0),
    ("0000100013", "固定资产减值准备", "C", 0),
    ("0000100014", "固定资产清理", "D", 0),
    ("0000100015", "在建工程", "D", 0),
    ("0000100016", "无形资产", "D", 0),
    ("0000100017", "长期待摊费用", "D", 0),
    ("0000100018", "待处理财产损溢", "D", 0),
    ("0000100019", "委托代销商品", "D", 0),
    ("0000100020", "受托代销商品", "D", 0),
    ("0000100021", "其他货币资金", "D", 1),
    ("00002", "负债类", "C", 0),
    ("0000200001", "应付账款", "C", 0),
    ("0000200002", "短期借款", "C", 0),
    ("0000200003", "应付票据", "C", 0),
    ("0000200004", "预收账款", "C", 0),
    ("0000200005", "应付工资", "C", 0),
    ("0000200006", "应付福利费", "C", 0),
    ("0000200007", "应交税金", "C", 0),
    ("000020000700001", "应交增值税(进项税额)", "D", 0),
    ("000020000700002", "应交增值税(销项税额)", "C", 0),
    ("000020000700003", "应交所得税", "C", 0),
    ("000020000700004", "应交个人所得税", "C", 0),
    ("0000200008", "其他应交款", "C", 0),
    ("0000200009", "其他应付款", "C", 0),
    ("0000200010", "预提费用", "C", 0),
    ("0000200011", "长期借款", "C", 0),
    ("0000200012", "代销商品款", "C", 0),
    ("00003", "损益类(收入)", "C", 0),
    ("0000300001", "主营业务收入", "C", 0),
    ("0000300002", "其他业务收入", "C", 0),
    ("0000300003", "投资收益", "C", 0),
    ("0000300004", "补贴收入", "C", 0),
    ("0000300005", "营业外收入", "C", 0),
    ("00004", "损益类(费用)", "D", 0),
    ("0000400001", "主营业务成本", "D", 0),
    ("0000400002", "主营业务税金及附加", "D", 0),
    ("0000400003", "销售折扣与折让", "D", 0),
    ("0000400004", "存货跌价损失", "D", 0),
    ("0000400005", "其他业务支出", "D", 0),
    ("0000400006", "营业费用", "D", 0),
    ("0000400007", "管理费用", "D", 0),
    ("0000400008", "财务费用", "D", 0),
    ("0000400009", "营业外支出", "D", 0),
    ("0000400010", "所得税", "D", 0),
    ("00005", "所有者权益类", "C", 0),
    ("0000500001", "实收资本", "C", 0),
    ("0000500002", "资本公积", "C", 0),
    ("0000500003", "盈余公积", "C", 0),
    ("0000500004", "本年利润", "C", 0),
    ("0000500005", "利润分配", "C", 0),
    ("00006", "成本类", "D", 0),
    ("0000600001", "生产成本", "D", 0),
    ("0000600002", "制造费用", "D", 0),
]

# Account codes of the small-enterprise chart (the classes are system rows).
CODES = {
    "00001": "1", "00002": "2", "00003": "5", "00004": "6", "00005": "3", "00006": "4",
    "0000100001": "1243", "0000100002": "1101", "0000100003": "1001", "0000100004": "1002",
    "0000100005": "1131", "0000100006": "1133", "0000100007": "1151", "0000100008": "1111",
    "0000100009": "1301", "0000100010": "1211", "0000100011": "1501", "0000100012": "1502",
    "0000100013": "1505", "0000100014": "1701", "0000100015": "1603", "0000100016": "1801",
    "0000100017": "1901", "0000100018": "1911", "0000100019": "1261", "0000100020": "1251",
    "0000100021": "1009",
    "0000200001": "2121", "0000200002": "2101", "0000200003": "2111", "0000200004": "2131",
    "0000200005": "2151", "0000200006": "2153", "0000200007": "2171", "000020000700001": "217101",
    "000020000700002": "217102", "000020000700003": "217103", "000020000700004": "217104",
    "0000200008": "2176", "0000200009": "2181", "0000200010": "2191", "0000200011": "2301",
    "0000200012": "2314",
    "0000300001": "5101", "0000300002": "5102", "0000300003": "5201", "0000300004": "5203",
    "0000300005": "5301",
    "0000400001": "5401", "0000400002": "5402", "0000400003": "5403", "0000400004": "5404",
    "0000400005": "5405", "0000400006": "5501", "0000400007": "5502", "0000400008": "5503",
    "0000400009": "5601", "0000400010": "5701",
    "0000500001": "3101", "0000500002": "3111", "0000500003": "3121", "0000500004": "3131",
    "0000500005": "3141",
    "0000600001": "4101", "0000600002": "4105",
}

RELATIONS = [
    ("库存商品", "0000100001"), ("现金", "0000100003"), ("银行存款", "0000100004"),
    ("应收账款", "0000100005"), ("预付账款", "0000100007"), ("固定资产", "0000100011"),
    ("累计折旧", "0000100012"), ("固定资产减值准备", "0000100013"),
    ("固定资产清理", "0000100014"), ("待处理财产损溢", "0000100018"),
    ("委托代销商品", "0000100019"), ("受托代销商品", "0000100020"),
    ("应付账款", "0000200001"), ("预收账款", "0000200004"), ("应付工资", "0000200005"),
    ("进项税额", "000020000700001"), ("销项税额", "000020000700002"),
    ("应交个人所得税", "000020000700004"), ("代销商品款", "0000200012"),
    ("主营业务收入", "0000300001"), ("其他业务收入", "0000300002"), ("营业外收入", "0000300005"),
    ("主营业务成本", "0000400001"), ("销售优惠", "0000400003"), ("其他业务支出", "0000400005"),
    ("营业费用", "0000400006"), ("管理费用", "0000400007"), ("财务费用", "0000400008"),
    ("营业外支出", "0000400009"), ("实收资本", "0000500001"), ("本年利润", "0000500004"),
    ("利润分配", "0000500005"), ("制造费用", "0000600002"),
]

COUNT_TYPES = [(1, "记账凭证", "记", 1), (2, "收款凭证", "收", 2), (3, "付款凭证", "付", 2),
               (4, "转账凭证", "转", 2), (5, "现金收款凭证", "现收", 3), (6, "现金付款凭证", "现付", 3),
               (7, "银行收款凭证", "银收", 3), (8, "银行付款凭证", "银付", 3), (9, "转账凭证", "转", 3)]

CASH_FLOW = [
    ("01", "销售商品、提供劳务收到的现金", "+"), ("02", "收到的税费返还", "+"),
    ("03", "收到的其他与经营活动有关的现金", "+"), ("04", "购买商品、接受劳务支付的现金", "-"),
    ("05", "支付给职工以及为职工支付的现金", "-"), ("06", "支付的各项税费", "-"),
    ("07", "支付的其他与经营活动有关的现金", "-"), ("08", "收回投资所收到的现金", "+"),
    ("09", "取得投资收益所收到的现金", "+"),
    ("10", "处置固定资产、无形资产和其他长期资产所收回的现金净额", "+"),
    ("11", "收到的其他与投资活动有关的现金", "+"),
    ("12", "购建固定资产、无形资产和其他长期资产所支付的现金", "-"),
    ("13", "投资所支付的现金", "-"), ("14", "支付的其他与投资活动有关的现金", "-"),
    ("15", "吸收投资所收到的现金", "+"), ("16", "借款所收到的现金", "+"),
    ("17", "收到的其他与筹资活动有关的现金", "+"), ("18", "偿还债务所支付的现金", "-"),
    ("19", "分配股利、利润或偿付利息所支付的现金", "-"), ("20", "支付的其他与筹资活动有关的现金", "-"),
]

REPORTS = [(1, "资产负债表", "B"), (2, "利润表", "G"), (3, "现金流量表", "C")]

# Pay items: id, name, kind, tax, account, system item
# Additions share the wages payable (应付工资); a deduction names its account.
PAY_ITEMS = [("0001", "基本工资", "I", 1, "0000200005", 1), ("0002", "计件工资", "I", 1, "0000200005", 1),
             ("0003", "岗位津贴", "I", 1, "0000200005", 0), ("0004", "养老保险", "D", 1, "0000200009", 0),
             ("0000", "个人所得税", "D", 0, "000020000700004", 1)]
# Monthly income-tax brackets on the amount above the start amount.
# The monthly income-tax table: id, lower bound (exclusive), upper bound
# (inclusive), rate in percent, quick deduction (tax = taxable * rate -
# quick deduction); the last bracket is open above.
TAX_BRACKETS = [(1, 0, 3000, 3, 0), (2, 3000, 12000, 10, 210), (3, 12000, 25000, 20, 1410),
                (4, 25000, 35000, 25, 2660), (5, 35000, 55000, 30, 4410), (6, 55000, 80000, 35, 7160),
                (7, 80000, 999999999, 45, 15160)]
# Fixed-asset kinds: mode, name, kind, account
FIX_KINDS = [("1", "房屋及建筑物", 0, "0000400007"), ("1", "机器设备", 0, "0000600002"),
             ("1", "运输设备", 0, "0000400006"), ("1", "电子设备", 0, "0000400007"),
             ("2", "购入", 0, "0000200009"), ("2", "投资者投入", 0, "0000500001"),
             ("2", "在建工程转入", 0, "0000100015"), ("2", "盘盈", 0, "0000100018"),
             ("2", "出售", 1, "0000100014"), ("2", "报废", 1, "0000100014"),
             ("2", "盘亏", 1, "0000100018"), ("2", "投资转出", 1, "0000100002"),
             ("3", "使用中", 0, ""), ("3", "未使用", 0, ""), ("3", "不需用", 0, "")]


def tree_rows(ids):
    """(parent id, son count, level) for each id of a tree."""
    sons = {}
    for i in ids:
        p = i[:-5] if len(i) > 5 else "00000"
        sons[p] = sons.get(p, 0) + 1
    return {i: (i[:-5] if len(i) > 5 else "00000", sons.get(i, 0), len(i) // 5) for i in ids}


def gen_system():
    out = header("""System values, switches, periods, duplicate rules, groups and small
lists of every new account set. @YEAR@ is the account set's year.""")
    out += insert("d_SystemData", ["SName", "SValue", "Memo"], SYSTEM_VALUES)
    named = {n: (name, page, d) for n, name, page, d in SWITCHES}
    rows = []
    for n in range(1, 201):
        if n in named:
            name, page, d = named[n]
            rows.append((n, name, d, page, 1))
        else:
            rows.append((n, "备用开关%d" % n, 0, 140, 0))
    out += insert("d_SystemCon", ["ConId", "Name", "Stats", "PageId", "visible"], rows)
    periods = []
    for m in range(1, 13):
        end = "@FEBEND@" if m == 2 else str([31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1])
        periods.append((m, "@YEAR@-%02d-01" % m, "@YEAR@-%02d-%s" % (m, end)))
    periods.append((13, "@YEAR@-12-31", "@YEAR@-12-31"))
    out += insert("d_MonthProc", ["period", "StartDate", "EndDate"], periods)
    out += insert("d_BasicConfig", ["sNo", "Name", "Kind"], [(i, n, 0) for i, n in enumerate(BASIC_RULES)])
    out += insert("d_Group", ["Id", "Name", "SysId", "Memo"], GROUPS)
    # The built-in system administrator: operator "00000" (no employee row, so
    # no employee list or payroll shows it) in the system group. The builder
    # stores the hash of the configured password.
    out += insert("d_LoginUser", ["eid", "Password", "IsManager", "eUserCode", "ECOMMENT"],
                  [("00000", None, 1, "00000", "系统管理员")])
    out += insert("d_UserGroup", ["Eid", "GroupId"], [("00000", 1)])
    # Reserved warehouses of the consignment settlement and loan lines.
    out += insert("d_Stock", ["Id", "ParId", "SonNum", "PersonCode", "FullName", "Name"],
                  [("9999999996", "", -1, "9999999996", "受托代销商品", "受托"),
                   ("9999999997", "", -1, "9999999997", "委托代销商品", "委托"),
                   ("9999999998", "", -1, "9999999998", "借进商品", "借进"),
                   ("9999999999", "", -1, "9999999999", "借出商品", "借出")])
    out += insert("d_FootKind", ["Id", "ParId", "SonNum", "PersonCode", "FullName"],
                  [("%05d" % (i + 1), "00000", 0, "%02d" % (i + 1), n) for i, n in enumerate(FOOT_KINDS)])
    out += insert("d_Summary", ["Id", "ParId", "SonNum", "PersonCode", "FullName"],
                  [("%05d" % (i + 1), "00000", 0, "%02d" % (i + 1), n) for i, n in enumerate(SUMMARIES)])
    return out


def menu_rows():
    rows = []  # ModuleNo, ParentNo, Caption, OnClick, Help, ShowOrder, ShowMode, Visible
    for mi, (caption, items) in enumerate(MENU, start=1):
        top = mi * 100
        rows.append((top, 1000, caption, "", "", mi, 1 if caption in STARTED_ONLY else 0, 1))

        def add(parent, items, base):
            order = 0
            for it in items:
                order += 1
                no = base + order
                if isinstance(it, tuple) and isinstance(it[1], list):
                    rows.append((no, parent, it[0], "", "", order, 0, 1))
                    add(no, it[1], no * 100)
                    continue
                mode = 0
                if isinstance(it, tuple):
                    it, mode = it
                if it == "-":
                    rows.append((no, parent, "-", "", "", order, 0, 1))
                else:
                    rows.append((no, parent, it, it, "func_%d" % no, order, mode, 1))
        add(top, items, top * 100)
    hidden = 9900
    rows.append((99, 1000, "特殊权限", "", "", 99, 0, 0))
    for i, n in enumerate(HIDDEN_RIGHTS, start=1):
        rows.append((hidden + i, 99, n, n, "", i, 0, 0))
    return rows


def gen_menu():
    out = header("""The function tree of the menu and of the rights dialog. Top-level
modules have ParentNo 1000; OnClick is the function name the client's
dispatcher opens; Help the help topic. Separators have the caption "-".
Module 99 holds rights that are checked by name but are not menu items.""")
    rows = menu_rows()
    out += insert("d_MenuList", ["ModuleNo", "ParentNo", "Caption", "OnClick", "Help", "ShowOrder",
                                 "ShowMode", "Visible"], rows)
    bills = {b[1] for b in BILL_TYPES}
    details = []
    for r in rows:
        if not r[3] or r[3] in HIDDEN_RIGHTS:
            continue
        for no, cap in (BILL_DETAILS if r[3] in bills else LIST_DETAILS):
            details.append((r[0], no, cap))
    out += insert("d_MenuDetail", ["ModuleNo", "DetailNo", "Caption"], details)
    # The business group holds the trade functions, the accounting group the
    # ledger, cashier, asset and payroll functions.
    rights = []
    for r in rows:
        if not r[3]:
            continue
        top = r[0]
        while top >= 100 and top not in (100, 200, 300, 400, 500, 600, 700, 800, 900):
            top //= 100
        if top in (600, 700, 800, 900):
            rights.append((2, r[0], "1" * 51))
        if top in (200, 300, 400, 500):
            rights.append((3, r[0], "1" * 51))
    out += insert("d_Right", ["GroupId", "ModuleNO", "Detail"], rights)
    return out


def gen_bills():
    out = header("""Bill types with their numbering, and the layout of every bill window:
header fields (Istitle 1) and line columns in their order. The number
pattern is 样式二 ("单据前缀"-yyyy-[00000]); @CR@ separates its tokens.""")
    rows = []
    for i, (t, name, head, kind) in enumerate(BILL_TYPES, start=1):
        rows.append((t, name, head, PATTERN, "", 0, 1, "制单人", "审核一", "审核二", "审核三", "审核四",
                     kind, "%05d" % i, 0, 0 if t in (1, 11, 21, 81) else 1))
    out += insert("d_Biltype", ["Biltype", "Name", "NumberHead", "FormatStr", "Summary", "SNMax", "Inputn",
                                "InputName1", "InputName2", "InputName3", "InputName4", "InputName5",
                                "Kind", "DD", "SonNum", "CreateVoucher"], rows)
    cols = []
    for t in sorted(LAYOUTS):
        heads, lines = LAYOUTS[t]
        no = 0
        for order, key in enumerate(heads, start=1):
            name, cap, req, grp, dt = H[key]
            no += 1
            canset = 0 if name in ("UID", "SID", "SID2", "BID") and req else 1
            cols.append((t, no, order, cap, name, cap, 1, 1, 1, 0, req, canset, grp, 1, 1, 1, 0, 80, dt))
        for order, key in enumerate(lines, start=1):
            cap, dt, width, isdata, ro, canset, total = L[key]
            name = key
            if key == "BAMOUNT":
                name = "AMOUNT"
            if t in (21, 22, 27, 28, 29, 23) and key == "PRICE":
                cap = "成本单价"
            if t in (29, 44, 54) and key == "PRICE":
                cap = "调后单价"
            if t in (29, 44, 54) and key == "AMOUNT":
                cap = "调后金额"
            vis = 0 if key in HIDDEN or key in OFF else 1
            no += 1
            cols.append((t, no, order, cap, name, cap, vis, vis, vis, ro, 0, canset if vis or key in OFF else 0,
                         0, 1 if key not in HIDDEN else 0, 0, isdata, total, width, dt))
        if t in (12, 13):
            # Sales carry the cost hidden: the bill window fills it for goods
            # never costed, and the posting reads it.
            for key in ("COSTPRICE", "COSTAMOUNT"):
                cap, dt, width, isdata, ro, canset, total = L[key]
                no += 1
                order += 1
                cols.append((t, no, order, cap, key, cap, 0, 0, 0, ro, 0, 0, 0, 0, 0, isdata, 0, width, dt))
    out += insert("d_BilColumn", ["Biltype", "ColumnNo", "columnorder", "fieldname", "columnname", "DispName",
                                  "visible", "PVisible", "SVisible", "readonly", "required", "canset", "groupno",
                                  "display", "Istitle", "IsData", "DispTotal", "ColWidth", "Datatype"], cols)
    return out


# Quick-search codes of the accounts: the initials of each name's syllables,
# read as an accountant reads them (长期 is CQ, the bracketed words count).
ACCOUNT_PY = {
    "00001": "ZCL", "0000100001": "KCSP", "0000100002": "DQTZ", "0000100003": "XJ", "0000100004": "YHCK",
    "0000100005": "YSZK", "0000100006": "QTYSK", "0000100007": "YFZK", "0000100008": "YSPJ",
    "0000100009": "DTFY", "0000100010": "YCL", "0000100011": "GDZC", "0000100012": "LJZJ",
    "0000100013": "GDZCJZZB", "0000100014": "GDZCQL", "0000100015": "ZJGC", "0000100016": "WXZC",
    "0000100017": "CQDTFY", "0000100018": "DCLCCSY", "0000100019": "WTDXSP", "0000100020": "STDXSP",
    "0000100021": "QTHBZJ", "00002": "FZL", "0000200001": "YFZK", "0000200002": "DQJK", "0000200003": "YFPJ",
    "0000200004": "YSZK", "0000200005": "YFGZ", "0000200006": "YFFLF", "0000200007": "YJSJ",
    "000020000700001": "YJZZSJXSE", "000020000700002": "YJZZSXXSE", "000020000700003": "YJSDS",
    "000020000700004": "YJGRSDS", "0000200008": "QTYJK", "0000200009": "QTYFK", "0000200010": "YTFY",
    "0000200011": "CQJK", "0000200012": "DXSPK", "00003": "SYLSR", "0000300001": "ZYYWSR",
    "0000300002": "QTYWSR", "0000300003": "TZSY", "0000300004": "BTSR", "0000300005": "YYWSR",
    "00004": "SYLFY", "0000400001": "ZYYWCB", "0000400002": "ZYYWSJJFJ", "0000400003": "XSZKYZR",
    "0000400004": "CHDJSS", "0000400005": "QTYWZC", "0000400006": "YYFY", "0000400007": "GLFY",
    "0000400008": "CWFY", "0000400009": "YYWZC", "0000400010": "SDS", "00005": "SYZQYL", "0000500001": "SSZB",
    "0000500002": "ZBGJ", "0000500003": "YYGJ", "0000500004": "BNLR", "0000500005": "LRFP", "00006": "CBL",
    "0000600001": "SCCB", "0000600002": "ZZFY",
}

def gen_accounts():
    out = header("""The chart of accounts (small-enterprise chart) in 5-character tree ids,
the account relations, voucher types, cash-flow items and the three
statement formula sets.""")
    ids = [a[0] for a in ACCOUNTS]
    tr = tree_rows(ids)
    rows = []
    for i, name, dc, cash in ACCOUNTS:
        par, sons, lvl = tr[i]
        code = CODES[i]
        assist = "U" if i in ("0000100005", "0000200001", "0000100007", "0000200004") else ""
        rows.append((i, par, sons, code, name, name, ACCOUNT_PY[i], dc, cash, 1, lvl, assist))
    out += insert("d_Bursary", ["Id", "ParId", "SonNum", "PersonCode", "FullName", "Name", "Py", "DC",
                                "CashWater", "SysRow", "leveal", "AssistKind"], rows)
    out += insert("d_cw_ralation", ["namecn", "sysid"], RELATIONS)
    out += insert("d_cw_CountType", ["Id", "FullName", "Name", "GroupNo", "MaxNo"],
                  [(a, b, c, d, 0) for a, b, c, d in COUNT_TYPES])
    out += insert("d_CN_MoneyType", ["ID", "PerSonCode", "Name", "Direction"],
                  [(i + 1, c, n, d) for i, (c, n, d) in enumerate(CASH_FLOW)])
    out += insert("d_CW_ReportMain", ["Id", "LockEid", "FullName", "Memo", "Period", "Kind"],
                  [(i, "", n, "", 0, k) for i, n, k in REPORTS])
    return out


def gen_payroll_assets():
    out = header("""Pay items (个人所得税 has the id "0000"), the monthly income-tax brackets and
the kinds of fixed assets.""")
    out += insert("d_GZ_PayItem", ["ID", "name", "kind", "deleted", "tax", "bid", "ShowOrder", "SysItem"],
                  [(i, n, k, 0, t, b, o, s) for o, (i, n, k, t, b, s) in enumerate(PAY_ITEMS, start=1)])
    out += insert("d_GZ_TaxRate", ["ID", "min", "max", "rate", "tax"],
                  [(a, float(b), float(c), float(d), float(e)) for a, b, c, d, e in TAX_BRACKETS])
    out += insert("d_GD_FixKind", ["ID", "Mode", "FullName", "Kind", "BId"],
                  [(i, m, n, k, b) for i, (m, n, k, b) in enumerate(FIX_KINDS, start=1)])
    return out


def write(name, text):
    with open(os.path.join(SEED, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)




# --------------------------------------------------------------------------
# Statement formula sets (small-enterprise statements). Account terms are
# written here with account codes and stored with account ids, as the
# statement window stores them; cash-flow terms name item ids. Cell
# references (C5, G11) name statement lines by their line number.
def _bs_left():
    return [
        ("货币资金", ["1001", "1002", "1009"]), ("短期投资", ["1101"]), ("应收票据", ["1111"]),
        ("应收账款", ["1131"]), ("预付账款", ["1151"]), ("其他应收款", ["1133"]),
        ("存货", ["1211", "1243", "1261", "1251", "!2314", "4101", "4105"]), ("待摊费用", ["1301"]), ("流动资产合计", "SUM1-8"),
        ("固定资产原价", ["1501"]), ("减：累计折旧", ["-1502"]), ("固定资产净额", ("C10-C11", ["!1505"])),
        ("在建工程", ["1603"]), ("固定资产清理", ["1701"]), ("待处理财产损溢", ["1911"]),
        ("固定资产合计", "C12+C13+C14+C15"), ("无形资产", ["1801"]), ("长期待摊费用", ["1901"]),
        ("资产总计", "C9+C16+C17+C18"),
    ]


def _bs_right():
    return [
        ("短期借款", ["2101"]), ("应付票据", ["2111"]), ("应付账款", ["2121"]), ("预收账款", ["2131"]),
        ("应付工资", ["2151"]), ("应付福利费", ["2153"]), ("应交税金", ["2171"]), ("其他应交款", ["2176"]),
        ("其他应付款", ["2181"]), ("预提费用", ["2191"]), ("流动负债合计", "SUM1-10"), ("长期借款", ["2301"]),
        ("负债合计", "G11+G12"), ("实收资本", ["3101"]), ("资本公积", ["3111"]), ("盈余公积", ["3121"]),
        ("未分配利润", ["3131", "3141"]), ("所有者权益合计", "G14+G15+G16+G17"),
        ("负债及所有者权益总计", "G13+G18"),
    ]


def _code_to_id():
    return {code: i for i, code in CODES.items()}


def _terms(codes, words, ids):
    """'=(id,word)+...' for codes; a code written '-1502' is a credit-side
    account read with the credit words, '!2314' a credit-side account taken
    off, '*5403' a debit-side account taken off."""
    out = ""
    for c in codes:
        credit = c[0] in "-!"
        sign = "-" if c[0] in "!*" else "+"
        c = c.lstrip("-!*")
        term = "(%s,%s)" % (ids[c], words[1] if credit else words[0])
        out += (sign if out or sign == "-" else "") + term
    return "=" + out


def _ref(fml, col):
    if fml.startswith("SUM"):
        a, b = fml[3:].split("-")
        return "=" + "+".join("%s%d" % (col, n) for n in range(int(a), int(b) + 1))
    return "=" + fml.replace("C", col) if col != "C" else "=" + fml


def statement_rows():
    ids = _code_to_id()
    rows = []
    # balance sheet: A name, B line, C opening, D closing; E..H the right side
    left, right = _bs_left(), _bs_right()
    for n in range(max(len(left), len(right))):
        a, fml = left[n]
        if isinstance(fml, list):
            c = _terms(fml, ("期初借方", "期初贷方"), ids)
            d_ = _terms(fml, ("期末借方", "期末贷方"), ids)
        elif isinstance(fml, tuple):
            ref, less = fml
            c = _ref(ref, "C") + _terms(less, ("期初借方", "期初贷方"), ids)[1:]
            d_ = _ref(ref, "D") + _terms(less, ("期末借方", "期末贷方"), ids)[1:]
        else:
            c, d_ = _ref(fml, "C"), _ref(fml, "D")
        e, spec2 = right[n]
        if isinstance(spec2, list):
            g = _terms(["-" + x for x in spec2], ("期初借方", "期初贷方"), ids)
            h = _terms(["-" + x for x in spec2], ("期末借方", "期末贷方"), ids)
        else:
            g, h = _ref(spec2, "G"), _ref(spec2.replace("G", "C"), "H") if "G" in spec2 else _ref(spec2, "H")
        rows.append((1, n + 1, a, str(n + 1), c, d_, e, str(n + 1), g, h))
    # income statement: C this month, D year to date
    income = [
        ("一、主营业务收入", ["-5101", "*5403"]), ("减：主营业务成本", ["5401"]), ("主营业务税金及附加", ["5402"]),
        ("二、主营业务利润", "C1-C2-C3"), ("加：其他业务利润", None), ("减：营业费用", ["5501"]),
        ("管理费用", ["5502", "5404"]), ("财务费用", ["5503"]), ("三、营业利润", "C4+C5-C6-C7-C8"),
        ("加：投资收益", ["-5201"]), ("补贴收入", ["-5203"]), ("营业外收入", ["-5301"]),
        ("减：营业外支出", ["5601"]), ("四、利润总额", "C9+C10+C11+C12-C13"), ("减：所得税", ["5701"]),
        ("五、净利润", "C14-C15"),
    ]
    for n, (a, fml) in enumerate(income, start=1):
        if fml is None:
            c = "=(%s,本期贷方累计)-(%s,本期借方累计)" % (ids["5102"], ids["5405"])
            d_ = "=(%s,本年贷方累计)-(%s,本年借方累计)" % (ids["5102"], ids["5405"])
        elif isinstance(fml, list):
            c = _terms(fml, ("本期借方累计", "本期贷方累计"), ids)
            d_ = _terms(fml, ("本年借方累计", "本年贷方累计"), ids)
        else:
            c, d_ = "=" + fml, "=" + fml.replace("C", "D")
        rows.append((2, n, a, str(n), c, d_, "", "", "", ""))
    # cash-flow statement: C amount
    flow = [("一、经营活动产生的现金流量", ""), ("销售商品、提供劳务收到的现金", "=(1,流入)"),
            ("收到的税费返还", "=(2,流入)"), ("收到的其他与经营活动有关的现金", "=(3,流入)"),
            ("现金流入小计", "=C2+C3+C4"), ("购买商品、接受劳务支付的现金", "=(4,流出)"),
            ("支付给职工以及为职工支付的现金", "=(5,流出)"), ("支付的各项税费", "=(6,流出)"),
            ("支付的其他与经营活动有关的现金", "=(7,流出)"), ("现金流出小计", "=C6+C7+C8+C9"),
            ("经营活动产生的现金流量净额", "=C5-C10"), ("二、投资活动产生的现金流量", ""),
            ("收回投资所收到的现金", "=(8,流入)"), ("取得投资收益所收到的现金", "=(9,流入)"),
            ("处置固定资产、无形资产和其他长期资产所收回的现金净额", "=(10,流入)"),
            ("收到的其他与投资活动有关的现金", "=(11,流入)"), ("现金流入小计", "=C13+C14+C15+C16"),
            ("购建固定资产、无形资产和其他长期资产所支付的现金", "=(12,流出)"), ("投资所支付的现金", "=(13,流出)"),
            ("支付的其他与投资活动有关的现金", "=(14,流出)"), ("现金流出小计", "=C18+C19+C20"),
            ("投资活动产生的现金流量净额", "=C17-C21"), ("三、筹资活动产生的现金流量", ""),
            ("吸收投资所收到的现金", "=(15,流入)"), ("借款所收到的现金", "=(16,流入)"),
            ("收到的其他与筹资活动有关的现金", "=(17,流入)"), ("现金流入小计", "=C24+C25+C26"),
            ("偿还债务所支付的现金", "=(18,流出)"), ("分配股利、利润或偿付利息所支付的现金", "=(19,流出)"),
            ("支付的其他与筹资活动有关的现金", "=(20,流出)"), ("现金流出小计", "=C28+C29+C30"),
            ("筹资活动产生的现金流量净额", "=C27-C31"), ("四、现金及现金等价物净增加额", "=C11+C22+C32")]
    for n, (a, c) in enumerate(flow, start=1):
        # An item's line nets the other way: an inflow item's inflow less its
        # outflow, an outflow item's outflow less its inflow.
        if c.startswith("=(") and c.count("(") == 1:
            item, way = c[2:-1].split(",")
            other = "流出" if way == "流入" else "流入"
            c = "=(%s,%s)-(%s,%s)" % (item, way, item, other)
        rows.append((3, n, a, str(n), c, "", "", "", "", ""))
    return rows


def gen_statements():
    out = header("""Formula sets of the three statements: Mid 1 balance sheet, 2 income
statement, 3 cash-flow statement; the same lines under Mid -1, -2, -3 are
the defaults that 取默认公式 restores. Formulas name accounts by id and
cash-flow items by id; C5, G11 refer to cells of statement lines. A
cash-flow line takes its item's money both ways: an inflow item's inflow
less its outflow (a refund paid comes off the receipts), an outflow item's
outflow less its inflow, so that the net increase is all money moved.""")
    rows = statement_rows()
    cols = ["Mid", "RowNo", "A", "B", "C", "D", "E", "F", "G", "H"]
    out += insert("d_CW_ReportDetail", cols, rows)
    out += insert("d_CW_ReportDetail", cols, [(-r[0],) + tuple(r[1:]) for r in rows])
    return out


if __name__ == "__main__":
    write("01_system.sql", gen_system())
    write("02_menu.sql", gen_menu())
    write("03_bills.sql", gen_bills())
    write("04_accounts.sql", gen_accounts())
    write("05_payroll_assets.sql", gen_payroll_assets())
    write("06_statements.sql", gen_statements())
