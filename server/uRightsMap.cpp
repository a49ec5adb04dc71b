// The table of rights: what each call needs, and who writes each table.
// Function names are those of the menu (d_MenuList.OnClick), as the client
// passes them to d_CheckRight before it opens the window that makes the
// call. A procedure several windows call needs any one of their functions.
#include "uRightsMap.h"
#include "uRDB.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

using Fns = std::vector<std::string_view>;

// ---- functions by area ------------------------------------------------------------

const Fns BaseRecords = {"商品", "品牌", "仓库", "供应商", "客户", "地区", "部门", "职员", "会计科目", "常用摘要"};
const Fns Partners = {"供应商", "客户"};
const Fns EmployeeRecords = {"职员"};
const Fns BillFunctions = {"进货订单", "进货单", "进货退货单", "付款单", "销售订单", "销售单", "销售退货单",
                           "收款单", "同价调拨单", "变价调拨单", "生产组装单", "获赠单", "赠送单", "报溢单",
                           "报损单", "调价单", "受托收货单", "受托退货单", "受托结算单", "受托调价单",
                           "委托发货单", "委托退货单", "委托结算单", "委托调价单", "业务录入", "草稿查询",
                           "需要审核的单据"};
const Fns Settlements = {"进货单", "进货退货单", "付款单", "销售单", "销售退货单", "收款单", "受托结算单",
                         "委托结算单"};
const Fns Consignment = {"受托收货单", "受托退货单", "受托结算单", "受托调价单", "委托发货单", "委托退货单",
                         "委托结算单", "委托调价单", "受托库存查询", "受托结算查询", "受托供应商查询",
                         "受托供应商商品查询", "委托库存查询", "委托结算查询", "委托客户查询", "委托客户商品查询"};
const Fns ConsignmentOpening = {"期初受托商品", "期初委托商品"};
const Fns BillSearch = {"草稿查询", "单据查找", "需要审核的单据"};
const Fns BuySummaries = {"商品进货汇总表", "供应商进货汇总表", "职员进货汇总表", "部门进货汇总表", "仓库进货汇总表"};
const Fns SaleSummaries = {"商品销售汇总表", "客户销售汇总表", "职员销售汇总表", "部门销售汇总表", "仓库销售汇总表",
                           "品牌销售汇总表", "地区销售报表"};
const Fns DetailBooks = {"商品进货明细表", "供应商进货明细表", "职员进货明细表", "部门进货明细表", "仓库进货明细表",
                         "商品销售明细表", "客户销售明细表", "职员销售明细表", "部门销售明细表", "仓库销售明细表"};
const Fns DayBooks = {"客户流水账", "供应商流水账", "职员流水账", "仓库流水账", "部门流水账", "时间段流水账"};
const Fns OrderBooks = {"进货订单汇总表", "进货订单明细表", "销售订单汇总表", "销售订单明细表"};
const Fns OrderQueries = {"进货订单查询", "销售订单查询"};
const Fns PriceBooks = {"进价分析", "客户价格分析", "商品价格分析", "单品分析", "价格跟踪"};
const Fns Vouchers = {"凭证录入", "凭证查找"};
const Fns LedgerBooks = {"总分类账", "明细分类账", "科目余额表", "科目日记账", "出纳日记账", "辅助账", "多栏账簿"};
const Fns Statements = {"资产负债表", "利润表", "现金流量表"};
const Fns CashFlow = {"现金流量代码设置", "现金流量初始数据", "现金流量数据准备", "现金流量表"};
// The windows that allocate a voucher's cash flow to the items.
const Fns CashFlowAllocation = {"现金流量数据准备", "凭证录入"};
const Fns CashJournal = {"现金日记账", "现金流水账"};
const Fns BankBooks = {"银行流水账", "银行对账单"};
const Fns Cashier = {"设置启用期间", "现金期初录入", "银行期初录入", "出纳启用", "现金日记账", "现金流水账",
                     "银行流水账", "银行对账单", "银行对账", "余额调节表", "银行票据管理", "支票管理", "出纳轧账",
                     "会计对账"};
const Fns Assets = {"固定资产类别", "固定资产增减方式", "固定资产使用状况", "固定资产期初数据", "固定资产增加",
                    "固定资产减少", "固定资产变更", "固定资产减值准备", "工作量录入", "计提折旧", "固定资产清单",
                    "固定资产折旧表", "累计工作量查询"};
const Fns Payroll = {"工资项目设置", "个人所得税设置", "分配设置", "工资发放明细表", "工资费用分配", "支付工资",
                     "工资发放表", "打印工资条", "职员工资报表"};
const Fns PieceRate = {"计件工种", "计件工序", "计件工资模板", "计件工资", "工种工序统计表", "计件工资查询"};
// The windows that save an asset card, and those that record its changes.
const Fns AssetCards = {"固定资产期初数据", "固定资产增加"};
const Fns AssetChanges = {"固定资产变更", "固定资产减值准备"};
const Fns Settings = {"用户配置", "基本信息规则设置", "单据格式配置", "单据编号设置", "单据审核设置"};
// Books and tools that keep drafts or mark bills.
const Fns BillTools = {"超期应收款", "库存盘点", "进货建议表", "库存报警设置", "库存上限报警", "库存下限报警"};
const Fns VoucherTransfer = {"凭证引入", "导入凭证", "导出凭证"};

Fns join(std::initializer_list<const Fns*> parts)
{
    Fns out;
    for (const Fns* p : parts)
        out.insert(out.end(), p->begin(), p->end());
    return out;
}

TProcedureNeed open(bool writes = false) { return {TProcedureNeed::Open, {}, writes, false}; }
TProcedureNeed reads(Fns f) { return {TProcedureNeed::AnyOf, std::move(f), false, false}; }
TProcedureNeed writes(Fns f) { return {TProcedureNeed::AnyOf, std::move(f), true, false}; }
TProcedureNeed serverOnly() { return {TProcedureNeed::ServerOnly, {}, true, false}; }
TProcedureNeed special(bool w = true) { return {TProcedureNeed::Special, {}, w, false}; }

// ---- procedures -----------------------------------------------------------------

const std::unordered_map<std::string, TProcedureNeed>& procedures()
{
    static const std::unordered_map<std::string, TProcedureNeed> table = [] {
        std::unordered_map<std::string, TProcedureNeed> t;
        auto add = [&t](std::string_view name, TProcedureNeed need) { t.emplace(UpperCase(name), std::move(need)); };

        // Login, menu, session values, rights look-ups, numbers, messages,
        // pickers: every window needs them.
        for (const char* n : {"D_SysTemMenu", "d_HasNewMessages", "d_LoadLoginUser", "d_CheckPassword", "Karst_GetCS",
                              "d_Get_Systemdata", "d_CheckRight", "d_GetRightDetail", "d_GetBilNumber",
                              "D_CW_GetBilNumber", "d_GetLoginUser", "d_GetShortMessages", "d_GetBasicConfig",
                              "d_BaseOne", "d_BaseGroup", "d_BaseList", "d_GetMenuListClass",
                              "D_bilgoodsprice", "d_BilCheckOne", "d_jxc_StockWarnOne", "d_AccountDetati",
                              "D_GetOneCostPrice", "d_Tc_bursary", "d_Tc_Goods", "d_Tc_Utype", "d_Tc_Stock",
                              "d_Tc_Employee", "d_Tc_department", "d_Tc_Area", "d_Tc_Abstract", "d_Tc_Brand",
                              "d_Tc_BilType", "d_Tc_FixKind", "d_Tc_Captial", "d_Tc_FootKind"})
            add(n, open());
        // An attached file: a message's is its sender's and receiver's (the
        // procedure sees to it), a base record's its list's (uRDBRights.cpp).
        add("d_GetFile", special(false));
        // Short messages are each operator's own.
        for (const char* n : {"d_ModifyShortMsg", "d_WriteShortMessage"})
            add(n, open(true));
        // An option value: by its name (SystemValueFunctionOf).
        add("d_Set_Systemdata", special());
        // Decided by their arguments: the event log (reading and deleting
        // it is 系统日志's), a password (its owner's, or 权限管理's), a
        // stored bill (another maker's draft), a red reversal (the bill's
        // function with its red-reversal detail).
        add("d_GetEventLog", special());
        add("d_ChangePassword", special());
        add("d_LoadBil", special(false));
        // The source-bill picker and finder of the bill windows: by the
        // bill type it lists (uRDBRights.cpp).
        add("d_SelectBil", special(false));
        add("D_CreateRedBil", special());

        // Rights.
        for (const char* n : {"d_AddGroup", "d_AddRight"})
            add(n, {TProcedureNeed::AnyOf, {RightsAdminFunction}, true, true});
        // Making a chief accountant is a chief accountant's.
        add("d_AddLoginUser", {TProcedureNeed::Special, {}, true, true});
        add("d_DispRight", reads({RightsAdminFunction}));
        // The switches are 用户配置's: its save alone sends the call.
        add("d_ExecSetSystemCon", writes({"用户配置"}));

        // Posting: inside the saves only.
        for (const char* n : {"D_createbill", "D_CW_CreateAccountAgin", "D_CW_ModifyAccount", "Karst_Insertzt",
                              "Karst_DeleteZt"})
            add(n, serverOnly());

        // Master data.
        for (const char* n : {"d_BAS_insertG", "d_BAS_InsertE", "d_BAS_InsertU", "d_BAS_InsertB", "d_BAS_InsertA",
                              "D_BAS_insertD", "D_BAS_insertS", "D_BAS_insertP", "D_BAS_insertT", "d_BaseDelete"})
            add(n, special());
        // A partner's contacts: his own side's function with its 修改, as his
        // record dialog opened to change him (uRDBRights.cpp).
        add("d_LinkManInsert", special());
        add("d_LinkManEdit", special());
        // An entry of a fixed-asset list: by the list the call names
        // (uRDBRights.cpp).
        add("d_GD_AddFixKind", special());

        // Opening of the books.
        add("d_iniModifyAccount", writes({"期初应收账款", "期初应付账款", "期初会计科目"}));
        add("d_GetIniGoodsStock", reads({"期初库存商品"}));
        add("d_inisavegoods", writes({"期初库存商品"}));
        add("D_initover", writes({"开账"}));
        add("D_initRebuild", writes({"系统重建"}));
        add("D_SetGoodsPrice", writes({"设置商品价格"}));
        add("d_cw_ModifyAccountInit", writes({"期初会计科目", "期初账务数据"}));

        // Bills and their helpers.
        add("d_SaveGathering", writes(Settlements));
        add("D_jxc_BilQuery", reads(BillSearch));
        add("d_MyCheckBil", reads({"需要审核的单据"}));
        add("d_Jxc_DelDraft", writes({"草稿查询"}));
        add("d_jxc_CopyToDraft", writes(BillSearch));
        // The 收款过程 / 付款过程 of a bill window: its settlements.
        add("d_MoneyProcess", reads(Settlements));
        add("d_Jxc_ProductRead", reads({"生产组装单", "生产模板"}));
        add("d_Jxc_ProductAdd", writes({"生产模板"}));
        add("d_ProductToBakDly", writes({"生产组装单"}));
        add("d_jxc_CommissionDetail", reads(Consignment));
        add("d_jxc_CommissionUGoods", reads(Consignment));
        add("d_CommissionStockQuery", reads(Consignment));
        add("d_jxc_CommissionJS", reads(Consignment));
        add("d_jxc_CommissionUtype", reads(Consignment));
        add("d_GetIniCommission", reads(ConsignmentOpening));
        add("d_ModifyInicommission", writes(ConsignmentOpening));
        add("d_DispExport", reads({"业务单据导出"}));
        add("d_GetDispExport", reads({"业务单据导出"}));
        add("d_GetExportAccount", reads({"业务单据导出"}));
        add("d_ImportDataCheck", reads({"业务单据导入"}));
        for (const char* n : {"d_ImportBil", "d_Importdetail", "d_ImportBilAccount"})
            add(n, writes({"业务单据导入"}));

        // Vouchers, closing, ledger books.
        add("D_CW_Check", writes({"审核", "撤销审核", "出纳签字"}));
        // The voucher window's 红冲 and 删除: its function with their
        // details (uRDBRights.cpp).
        add("D_CW_CreateAccountAginRed", special());
        add("D_Cw_DelAccount", special());
        add("d_cw_LoadCount", reads(Vouchers));
        add("d_cw_YEBrowse", reads(Vouchers));
        add("d_CheckLoadBil", reads({VoucherFunction, "凭证引入"}));
        add("D_CW_KeepAccounts", writes({"记账", "撤销记账", "撤销审核"}));
        add("D_CW_Accounts", writes({"记账", "撤销记账"}));
        // The periods: read by whoever opens their window (its own
        // function, the voucher window's 会计期间, the closes), set by
        // 设置会计期间 (see its writing modes).
        add("d_DoMonthProc", writes({"设置会计期间", VoucherFunction, "期末结账", "撤销结账"}));
        add("D_CW_JieZhanShunYi", writes({"结转损益"}));
        add("D_SetMonthOver", writes({"期末结账", "撤销结账"}));
        add("D_JXC_YearClose", writes({"年结存"}));
        add("D_CW_Search", reads({"凭证查找"}));
        // Each ledger book is read by its own windows: the detail ledger
        // (also the drill-down target of the trial balance and the general
        // ledger, which opens it by its own function) and the account
        // journal share one procedure.
        add("D_CW_SubAccount", reads({"明细分类账", "科目日记账"}));
        add("D_CW_CashDly", reads({"出纳日记账"}));
        add("D_CW_AccountBalance", reads({"科目余额表"}));
        add("D_CW_GeneralLedger", reads({"总分类账"}));
        add("D_CW_FeiYongBook", reads({"辅助账"}));
        add("D_CW_FeiYongBookDetail", reads({"辅助账"}));
        add("d_cw_MultiBook", reads({"多栏账簿"}));
        add("d_cw_MultiBookYe", reads({"多栏账簿"}));
        add("d_cw_LoadReoprt", reads(Statements));
        // Each statement's formulas are its own window's (the set is
        // checked by its number, uRDBRights.cpp).
        add("d_CW_SaveFormal", writes(Statements));
        add("d_CW_ReprotMainSave", writes(Statements));
        add("d_cw_CashWaterSum", reads(CashFlow));
        add("d_cn_CashFlux", reads(CashFlow));
        add("d_cn_CashDataCred", writes(CashFlow));
        // The voucher window's 流量 allocates as 现金流量数据准备 does.
        add("d_cn_CashDataFlux", writes(join({&CashFlow, &CashFlowAllocation})));
        add("d_cn_RCashInit", writes(CashFlow));
        add("d_ExportAccount", reads({"导出凭证"}));
        add("d_ImportAccountCheck", reads({"导入凭证"}));
        add("d_ImportAccount", writes({"导入凭证"}));
        add("d_ImportAccountDetail", writes({"导入凭证"}));
        add("d_Cw_GetCiteBil", reads({"凭证引入"}));
        add("D_Cw_CreateAccount", writes({"凭证引入"}));
        add("D_Cw_CreateCiteAccount", writes({"凭证引入"}));

        // Stock and trade books.
        add("D_GoodsStatus", reads({"库存状况表"}));
        for (const char* n : {"d_getOneGoodDetal", "d_GetGoodBeginData", "d_GetOneGoodCurrent"})
            add(n, reads({"库存状况表", "库存明细表", "库存分布表"}));
        add("d_jxc_StockChangeBil", reads({"全能进销存变动表"}));
        add("d_jxc_StockChangeStock", reads({"全能进销存变动表"}));
        add("D_GoodsFenbu", reads({"库存分布表"}));
        // The goods distribution dialog is the stock status book's (its
        // 商品分布 button).
        add("d_Jxc_GoodsFB", reads({"库存分布表", "库存状况表"}));
        add("d_jxc_StockWarnSet", reads({"库存报警设置"}));
        add("d_jxc_StockWarnSetAdd", writes({"库存报警设置"}));
        add("d_jxc_StockWarn", reads({"库存上限报警", "库存下限报警", "报警簿"}));
        add("d_OrderDateWarn", reads({"报警簿"}));
        // The alarm book asks for its overdue list only with 超期应收款.
        add("D_ARAPCaoQi", reads({"超期应收款"}));
        add("d_jxc_salable", reads({"畅销商品查询", "滞销商品查询"}));
        add("D_Jxc_BuyGatherBook", reads(BuySummaries));
        add("D_Jxc_BuyGatherBookLie", reads(BuySummaries));
        add("D_Jxc_saleGatherBook", reads(SaleSummaries));
        add("D_Jxc_SaleGatherBookLie", reads(SaleSummaries));
        add("D_Jxc_SaleDetailBook", reads(DetailBooks));
        add("D_Jxc_wastebook", reads(DayBooks));
        add("D_jxc_BilStatistic", reads({"单据统计"}));
        add("D_Jxc_BilProfitBook", reads({"按单毛利查询"}));
        add("D_jxc_SaleAnalyse", reads(PriceBooks));
        add("d_Jxc_YearMonthDay", reads({"进货趋势表", "销售趋势表"}));
        add("d_Jxc_GoodsAssay", reads(PriceBooks));
        add("d_Priceprepare", reads(PriceBooks));
        add("d_GetPriceprepare", reads(PriceBooks));
        for (const char* n : {"d_Jxc_SaveCheckCount", "d_Jxc_SaveCheckCountDetail", "d_Jxc_SaveCheckCountLines"})
            add(n, writes({"库存盘点"}));
        add("d_Jxc_CheckCountDetail", reads({"库存盘点"}));
        add("d_CheckCountNum", reads({"库存盘点"}));
        add("d_getadvise", reads({"进货建议表"}));
        add("D_APAPBOOK", reads({"应收账款查询", "应付账款查询"}));
        add("D_APAPDetail", reads({"应收账款查询", "应付账款查询"}));
        add("d_Jxc_BalanceQuery", reads({"应收按单结算查询", "应付按单结算查询"}));
        add("d_Jxc_BalanceDetail", reads({"应收按单结算查询", "应付按单结算查询"}));
        add("D_ARAP_InvoiceManage", writes({"发票管理"}));
        add("D_Jxc_OrderGatherBook", reads(OrderBooks));
        add("D_Jxc_OrderDetailBook", reads(OrderBooks));
        add("D_Jxc_OrderDetaiL", reads(OrderBooks));
        add("D_Jxc_OrderBil", reads(OrderQueries));
        add("d_Jxc_OrderDo", writes(OrderQueries));

        // Cashier: each call is its window's (the entry dialogs and the
        // voucher picker belong to the journals they key into).
        add("d_cn_GetCashDaily", reads(CashJournal));
        add("d_cn_SaveCashDaily", writes(CashJournal));
        add("d_cn_GetBankDaily", reads(BankBooks));
        add("d_cn_SaveBankDaily", writes(BankBooks));
        add("d_cn_GetVoucherList", reads(join({&CashJournal, &BankBooks})));
        add("d_cn_GetOtherBid", reads(join({&CashJournal, &BankBooks})));
        add("d_cn_SetStart", writes({"设置启用期间"}));
        add("d_cn_SetIniCash", writes({"现金期初录入"}));
        add("d_cn_StartCN", writes({"出纳启用"}));
        add("d_cn_GetBankCheck", reads({"银行对账"}));
        add("d_cn_ToCheckBank", writes({"银行对账"}));
        add("d_CN_BankBalance", reads({"余额调节表"}));
        add("d_cn_BursaryCheck", reads({"会计对账"}));
        add("d_cn_BillManage", writes({"银行票据管理"}));
        add("d_cn_CheckManage", writes({"支票管理"}));
        // Each write of the register, the payroll and the piece rates is its
        // own function's; the procedures that read for the whole area as
        // well are told apart by their mode (modeNeeds below).
        for (const char* n : {"d_GD_CapitalList", "d_GD_ChangeHiosty", "d_GD_QueryTotal"})
            add(n, reads(Assets));
        add("d_GD_AddCaptial", writes(AssetCards));
        add("d_GD_CaptialChangeDo", writes(AssetChanges));
        add("D_GD_CaptialDecDo", writes({"固定资产减少"}));
        add("d_GD_WorkUinteDo", writes({"工作量录入"}));
        for (const char* n : {"d_GD_AddFixRelate", "d_GD_CapitalDisDo"})
            add(n, reads(Assets));
        for (const char* n : {"d_GZ_TaxSetup", "d_GZ_PayInfo", "d_Gz_GetFeeSet"})
            add(n, reads(join({&Payroll, &Vouchers})));
        // Each employee's pay is the payroll's to read.
        for (const char* n : {"D_GZ_PayData", "D_GZ_PayPutOut", "d_Gz_PaySet", "d_Gz_PayPayment", "D_GZ_EmployeePay"})
            add(n, reads(Payroll));
        for (const char* n : {"d_Gz_PayAssign", "d_Gz_RePayAssign"})
            add(n, writes({"工资费用分配"}));
        for (const char* n : {"d_Gz_WorkListStat", "d_Gz_GetWorkList"})
            add(n, reads(PieceRate));
        for (const char* n : {"d_Gz_WorkList", "d_Gz_PieceRate", "d_Gz_PayModal", "d_Gz_PayModalDetail"})
            add(n, reads(PieceRate));
        return t;
    }();
    return table;
}

// ---- tables ---------------------------------------------------------------------

TTableRule derived() { return {TTableRule::Derived, {}}; }
TTableRule by(Fns f) { return {TTableRule::AnyOf, std::move(f)}; }

const std::unordered_map<std::string, TTableRule>& tables()
{
    static const std::unordered_map<std::string, TTableRule> table = [] {
        std::unordered_map<std::string, TTableRule> t;
        auto add = [&t](std::string_view name, TTableRule rule) { t.emplace(UpperCase(name), std::move(rule)); };
        // The books: stock, its layers and movements, partner and
        // consignment movements, posted bill lines, posted voucher lines
        // (the ledger's balances are summed from them), the opening stock.
        for (const char* n : {"d_stockGoods", "d_StockMove", "d_StockBatch", "d_ArapMove", "d_Commission",
                              "d_CommissionMove", "d_BilDetail", "d_cw_Account", "d_inistockgoods", "d_cw_AssistIni",
                              "d_CN_MoneyInit", "d_GD_Change", "d_GD_ChangeSnap", "d_GD_CapitalDisCount",
                              "d_EventLog"})
            add(n, derived());
        for (const char* n : {"d_Group", "d_UserGroup", "d_Right", "d_LoginUser", "d_MenuList", "d_MenuDetail"})
            add(n, {TTableRule::Rights, {}});
        // Bills: drafts and orders of the bill windows.
        for (const char* n : {"d_Bilndx", "d_BakDly", "d_Order", "d_OrderDetail"})
            add(n, {TTableRule::AnyOf, join({&BillFunctions, &BillSearch, &BillTools}), true});
        // Settlements: the payment and receipt windows re-settle with a text
        // of their own; every other window records them through
        // d_SaveGathering.
        add("d_Gathering", by({"付款单", "收款单"}));
        add("d_Product", by({"生产组装单", "生产模板"}));
        add("d_ProductDetail", by({"生产组装单", "生产模板"}));
        add("d_stockfenbu", by({"库存分布表"}));
        add("d_Price", by({"价格跟踪", "设置商品价格"}));
        add("d_StockWarn", by({"库存报警设置"}));
        add("d_CheckCount", by({"库存盘点"}));
        add("d_checkCountDetail", by({"库存盘点"}));
        add("d_Invoice", by({"发票管理"}));
        // Settings.
        // Each settings window its own: the switches are 用户配置's but for
        // the numbering window's three (uRights.cpp), the counters the
        // numbering window's, the bill columns the layout window's. The
        // duplicate rules are written by their procedure alone (its window
        // calls it), which keeps account codes unique.
        add("d_SystemCon", by({"用户配置", "单据编号设置"}));
        for (const char* n : {"d_billdaynumber", "d_billmonthnumber"})
            add(n, by({"单据编号设置"}));
        add("d_BilColumn", by({"单据格式配置"}));
        add("d_BasicConfig", {TTableRule::Procedures, {}});
        // The bill types are written by the numbering and the review
        // settings (each its own columns, uRights.cpp); who approves which
        // level by the review settings alone.
        add("d_Biltype", by({"单据编号设置", BillReviewSetFunction}));
        add("d_Bilcheck", by({BillReviewSetFunction}));
        add("d_MonthProc", by({"设置会计期间", "期末结账", "撤销结账"}));
        // Master data: each table its own kind's function.
        add("d_Goods", by({"商品"}));
        add("d_Utype", by(Partners));
        add("d_Employee", by({"职员"}));
        add("d_Department", by({"部门"}));
        add("d_Area", by({"地区"}));
        add("d_Stock", by({"仓库"}));
        add("d_Brand", by({"品牌"}));
        add("d_Summary", by({"常用摘要"}));
        add("d_Bursary", by({"会计科目"}));
        add("d_FootKind", by(BaseRecords));
        add("d_LinkMan", by(Partners));
        // Vouchers (drafts; posted ones only through the procedures).
        add("d_CW_Bilndx", by(join({&Vouchers, &CashFlow, &VoucherTransfer})));
        add("d_cw_BakDly", by(join({&Vouchers, &VoucherTransfer})));
        add("d_cw_ralation", by(join({&Vouchers, &Payroll})));
        add("d_cw_CountType", by(Vouchers));
        add("d_cw_MultiBook", by(LedgerBooks));
        add("d_CW_ReportMain", by(Statements));
        add("d_CW_ReportDetail", by(Statements));
        // The cash-flow items and the vouchers' allocations to them are
        // written by their procedures alone (which keep an item in use and
        // hold an allocation to its voucher); every window only reads them.
        for (const char* n : {"d_CN_MoneyType", "D_cn_MoneyData"})
            add(n, {TTableRule::Procedures, {}});
        // The bank openings are rewritten by their window's text; the
        // entries, notes and cheques only through the cashier's procedures,
        // which keep the close date, the reconciliations and the numbers.
        add("d_cn_CashInit", by({"银行期初录入"}));
        // The register, the payroll and the piece rates: each table by the
        // function that keeps it (the pay's allocation and payment marks go
        // with their vouchers).
        add("d_GD_FixKind", by({"固定资产类别", "固定资产增减方式", "固定资产使用状况"}));
        for (const char* n : {"d_GD_Captial", "d_GD_FixRelate"})
            add(n, by(AssetCards));
        add("d_GD_Work", by({"工作量录入"}));
        add("d_GZ_PayItem", by({"工资项目设置"}));
        add("d_GZ_TaxRate", by({"个人所得税设置"}));
        for (const char* n : {"d_GZ_FeeSet", "d_GZ_EmployeeFee"})
            add(n, by({"分配设置"}));
        add("d_GZ_BaseSalary", by({"工资发放明细表", "工资费用分配", "支付工资"}));
        add("d_Gz_WorkClass", by({"计件工种"}));
        add("d_Gz_WorkOrder", by({"计件工序"}));
        for (const char* n : {"d_Gz_PayModel", "d_Gz_PayModelDetail"})
            add(n, by({"计件工资模板"}));
        add("d_Gz_PieceRate", by({"计件工资"}));
        // Every operator's own: options of the session, attachments, print
        // layouts. (Short messages are written only by their procedures,
        // which hold each to its sender and receiver.)
        for (const char* n : {"d_File", "printqxv", "printmode"})
            add(n, {TTableRule::Open, {}});
        // The options (whether the books and the cashier's books are
        // started, the cost method, the period, the cashier's close) are
        // stored through d_Set_Systemdata, which refuses the changes that
        // would undo a start; no window writes them with a text.
        add("d_SystemData", {TTableRule::Procedures, {}});
        // The ids of deleted base records, kept by the deletion so that no
        // record added later takes one of them.
        add("d_RetiredId", {TTableRule::Procedures, {}});
        return t;
    }();
    return table;
}

} // namespace

namespace {
const std::unordered_map<std::string, std::vector<TModeNeed>>& modeNeeds()
{
    static const std::unordered_map<std::string, std::vector<TModeNeed>> table = [] {
        std::unordered_map<std::string, std::vector<TModeNeed>> t;
        auto add = [&t](std::string_view name, std::vector<TModeNeed> needs) {
            t.emplace(UpperCase(name), std::move(needs));
        };
        // Fixed assets: the accessory lines are saved with the card or its
        // change and read with every card shown; the depreciation list's
        // run and reversal are 计提折旧's, its test of the period the
        // change lists' as well.
        add("d_GD_AddFixRelate", {{"@cType", "AD", join({&AssetCards, &AssetChanges})}});
        add("d_GD_CapitalDisDo", {{"@ckind", "AZD", {"计提折旧"}}});
        // A change and an impairment (their saves and the deletes of their
        // records) are each their own window's.
        add("d_GD_CaptialChangeDo", {{"@ckind", "B", {"固定资产变更"}}, {"@ckind", "J", {"固定资产减值准备"}}});
        // Payroll: the pay of a month, the tax settings, the pay items and
        // the allocation settings are each written by their window alone.
        add("D_GZ_PayData", {{"@cMode", "WXADC", {"工资发放明细表"}}});
        add("d_GZ_TaxSetup", {{"@cMond", "JNSB", {"个人所得税设置"}}});
        add("d_GZ_PayInfo", {{"@cMode", "AEDUW", {"工资项目设置"}}});
        add("d_Gz_GetFeeSet", {{"@szMode", "RX", {"分配设置"}}});
        // Piece rates: work classes and orders, records and templates.
        // Work classes are 计件工种's, work orders and their unit prices
        // 计件工序's.
        add("d_Gz_WorkList", {{"@szMode", "ARD", {"计件工种"}, {}, "@szKind", "C"},
                              {"@szMode", "ARD", {"计件工序"}, {}, "@szKind", "O"},
                              {"@szMode", "ARD", {"计件工种", "计件工序"}}});
        add("d_Gz_PieceRate", {{"@szMode", "ARD", {"计件工资"}}});
        // Vouchers: auditing is 审核's (its undoing also the bulk 撤销审核's),
        // signing the cashier's; posting, undoing it and undoing audits in
        // bulk are each their own wizard's (the list of the period serves all
        // three); closing a period is 期末结账's, reopening it 撤销结账's.
        add("D_CW_Check", {{"@nMode", "", {"审核"}, {11}},
                           {"@nMode", "", {"审核", "撤销审核"}, {12}},
                           {"@nMode", "", {"出纳签字"}, {1, 2}}});
        add("D_CW_Accounts", {{"@Mode", "", {"记账"}, {1}}, {"@Mode", "", {"撤销记账"}, {-1}}});
        // The carry-forward to be posted at once is stored audited by its
        // maker: an audit, which is 审核's.
        add("D_CW_JieZhanShunYi", {{"@nMode", "", {"审核"}, {1}}});
        add("D_CW_KeepAccounts", {{"@Mode", "", {"撤销审核"}, {20}}});
        add("D_SetMonthOver", {{"@nMode", "", {"期末结账"}, {0}}, {"@nMode", "", {"撤销结账"}, {1}}});
        add("d_DoMonthProc", {{"@sMode", "DIW", {"设置会计期间"}}});
        // The opening window serves clients, suppliers and accounts by its
        // kind: each kind is its own function's, to read as to write.
        add("d_iniModifyAccount", {{"@szAccount", "R", {"期初应收账款"}},
                                   {"@szAccount", "P", {"期初应付账款"}},
                                   {"@szAccount", "A", {"期初会计科目"}}});
        // Cash flow: the statement's reader reads the items and the months
        // before the start; the items are written by their codes' window,
        // those months by the opening data's.
        add("d_cn_CashFlux", {{"@szMode", "ARD", {"现金流量代码设置"}}});
        add("d_cn_RCashInit", {{"@szMode", "R", {"现金流量初始数据"}}});
        // The stock alarms: goods over their upper limit are 库存上限报警's,
        // under their lower limit 库存下限报警's, in their own windows as in
        // the alarm book.
        add("d_jxc_StockWarn", {{"@cKind", "U", {"库存上限报警"}}, {"@cKind", "D", {"库存下限报警"}}});
        // A voucher's allocation is made by the windows that allocate.
        add("d_cn_CashDataFlux", {{"@szMode", "R", CashFlowAllocation}});
        // A statement's default formulas are taken, and an archive of it
        // made, by its own window.
        for (const auto& [kind, function] : {std::pair{"B", "资产负债表"}, std::pair{"G", "利润表"}, std::pair{"C", "现金流量表"}}) {
            t[UpperCase("d_cw_LoadReoprt")].push_back({"@period", "", {function}, {-1}, "@cKind", kind});
            t[UpperCase("d_CW_ReprotMainSave")].push_back({"@cKind", kind, {function}});
        }
        // A bill type's counter is moved on (work 3) by the windows that
        // number its bills: that type's function besides (uRDBRights.cpp).
        add("d_GetBilNumber", {{"@nWork", "", join({&BillFunctions, &BillTools}), {3}}});
        // The rules for duplicate base records: every window reads them,
        // their window writes them.
        add("d_GetBasicConfig", {{"@cMode", "W", {"基本信息规则设置"}}});
        // An invoice is recorded against a bill (modes UBILL and UROW) with
        // the 修改 button of invoice management; the list is read without it.
        add("D_ARAP_InvoiceManage", {{"@cMode", "U", {"发票管理"}, {}, {}, {}, 1}});
        for (const char* n : {"d_Gz_PayModal", "d_Gz_PayModalDetail"})
            add(n, {{"@szMode", "ARD", {"计件工资模板"}}});
        return t;
    }();
    return table;
}
} // namespace

const std::vector<TModeNeed>* ProcedureModeNeedsOf(std::string_view key)
{
    const auto& t = modeNeeds();
    const auto it = t.find(std::string(key));
    return it == t.end() ? nullptr : &it->second;
}

namespace {
const std::unordered_map<std::string, TOperatorArg>& operatorArgs()
{
    static const std::unordered_map<std::string, TOperatorArg> table = [] {
        std::unordered_map<std::string, TOperatorArg> t;
        auto add = [&t](std::string_view name, TOperatorArg arg) { t.emplace(UpperCase(name), std::move(arg)); };
        // Vouchers: the cashier who signs, the marker of an error and the
        // auditor (their cancellations record no one); the poster; the
        // maker of the carry-forward (its auditor too when stored audited),
        // of a red reversal and of the vouchers cited from bills. A call
        // that names no maker is the operator's logged in (a citing's is not
        // the maker's of the first bill; a voucher of no one's would be
        // anyone's to change).
        add("D_CW_Check", {"@InPutID", "@nMode", {1, 7, 11}});
        add("D_CW_Accounts", {"@OperateID", "@Mode", {1}});
        for (const char* n : {"D_CW_JieZhanShunYi", "D_CW_CreateAccountAginRed", "D_Cw_CreateAccount",
                              "D_Cw_CreateCiteAccount"})
            add(n, {"@InPutID", {}, {}, false, true});
        // The maker of the vouchers of an asset card, of its decrease and
        // of the depreciation (whose run gathers the cards he marked), and
        // of an imported bill. A change or impairment of a card is booked by
        // the operator making it.
        for (const char* n : {"d_GD_AddCaptial", "d_GD_CaptialChangeDo"})
            add(n, {"@Operator"});
        for (const char* n : {"D_GD_CaptialDecDo", "d_GD_CapitalDisDo"})
            add(n, {"@Eid"});
        add("d_ImportBil", {"@szInputID"});
        // The maker of a bill's red reversal.
        add("D_CreateRedBil", {"@OperatorID", {}, {}, false, true});
        // An imported voucher is made by the operator who imports it, as a
        // cited one is: the maker the file names is another office's.
        add("d_ImportAccount", {"@szInPutID", {}, {}, false, true});
        // The maker of a draft copied from a bill, and of one made from an
        // assembly template.
        add("d_jxc_CopyToDraft", {"@szEid"});
        add("d_ProductToBakDly", {"@EId"});
        // Whose review list is read: the drafts waiting for his signature.
        add("d_MyCheckBil", {"@EId"});
        // Short messages: the sender (the message window sends them in one
        // text), and whose messages are read, counted, marked read or
        // deleted.
        add("d_WriteShortMessage", {"@PEid", {}, {}, true});
        for (const char* n : {"d_GetShortMessages", "d_HasNewMessages", "d_ModifyShortMsg", "d_GetFile"})
            add(n, {"@Eid"});
        return t;
    }();
    return table;
}
} // namespace

const TOperatorArg* OperatorArgOf(std::string_view key)
{
    const auto& t = operatorArgs();
    const auto it = t.find(std::string(key));
    return it == t.end() ? nullptr : &it->second;
}

namespace {
const std::unordered_map<std::string, TSideNeed>& sideNeeds()
{
    static const std::unordered_map<std::string, TSideNeed> table = [] {
        std::unordered_map<std::string, TSideNeed> t;
        auto add = [&t](std::string_view name, TSideNeed need) { t.emplace(UpperCase(name), std::move(need)); };
        const TSideNeed orderQueries{{"进货订单查询"}, {"销售订单查询"}};
        add("d_Jxc_OrderDo", orderQueries);
        add("D_Jxc_OrderBil", orderQueries);
        const TSideNeed orderBooks{{"进货订单汇总表", "进货订单明细表"}, {"销售订单汇总表", "销售订单明细表"}};
        for (const char* n : {"D_Jxc_OrderGatherBook", "D_Jxc_OrderDetailBook", "D_Jxc_OrderDetaiL"})
            add(n, orderBooks);
        for (const char* n : {"D_APAPBOOK", "D_APAPDetail"})
            add(n, {{"应付账款查询"}, {"应收账款查询"}});
        for (const char* n : {"d_Jxc_BalanceQuery", "d_Jxc_BalanceDetail"})
            add(n, {{"应付按单结算查询"}, {"应收按单结算查询"}});
        const TSideNeed settlements{{"进货单", "进货退货单", "付款单", "受托结算单"},
                                    {"销售单", "销售退货单", "收款单", "委托结算单"}};
        add("d_SaveGathering", settlements);
        add("d_MoneyProcess", settlements);
        // Consignment: goods received from suppliers (受托) stand on the
        // purchases' side, goods sent to clients (委托) on the sales'.
        const TSideNeed consignment{{"受托收货单", "受托退货单", "受托结算单", "受托调价单", "受托库存查询", "受托结算查询",
                                     "受托供应商查询", "受托供应商商品查询"},
                                    {"委托发货单", "委托退货单", "委托结算单", "委托调价单", "委托库存查询", "委托结算查询",
                                     "委托客户查询", "委托客户商品查询"}};
        for (const char* n : {"d_CommissionStockQuery", "d_jxc_CommissionJS", "d_jxc_CommissionUtype",
                              "d_jxc_CommissionDetail", "d_jxc_CommissionUGoods"})
            add(n, consignment);
        for (const char* n : {"d_GetIniCommission", "d_ModifyInicommission"})
            add(n, {{"期初受托商品"}, {"期初委托商品"}});
        return t;
    }();
    return table;
}
} // namespace

const TSideNeed* ProcedureSidesOf(std::string_view key)
{
    const auto& t = sideNeeds();
    const auto it = t.find(std::string(key));
    return it == t.end() ? nullptr : &it->second;
}

std::string_view BaseKindFunction(char kind)
{
    switch (kind) {
    case 'G': return "商品";
    case 'A': return "地区";
    case 'D': return "部门";
    case 'E': return "职员";
    case 'U': return "供应商";
    case 'C': return "客户";
    case 'S': return "仓库";
    case 'T': return "常用摘要";
    case 'B': return "会计科目";
    case 'P': return "品牌";
    case '1': return "固定资产类别";
    case '2': return "固定资产增减方式";
    case '3': return "固定资产使用状况";
    default: return {};
    }
}

std::string_view StatementFunction(char kind)
{
    switch (kind) {
    case 'B': case 'b': return "资产负债表";
    case 'G': case 'g': return "利润表";
    case 'C': case 'c': return "现金流量表";
    default: return {};
    }
}

char FileOwnerKind(std::string_view kind)
{
    static constexpr std::pair<std::string_view, char> owners[] = {
        {"d_Employee", 'E'}, {"d_Department", 'D'}, {"d_Supplier", 'U'}, {"d_Client", 'C'}};
    for (const auto& [table, letter] : owners)
        if (SameText(table, kind))
            return letter;
    return '\0';
}

const TProcedureNeed* ProcedureNeedOf(std::string_view key)
{
    const auto& t = procedures();
    const auto it = t.find(std::string(key));
    return it == t.end() ? nullptr : &it->second;
}

const std::vector<std::string_view>& MaintenanceFunctionsOf(int dispId)
{
    // The backup begins the repair and the year close as well; the list of
    // backups and its 删除 are the restore window's as much as the backup's;
    // the repair runs the server's own upgrade script (the operator's own
    // script texts stay the patch's).
    static const std::vector<std::string_view> backup{"备份", "账套修复", "年结存"};
    static const std::vector<std::string_view> backupList{"备份", "恢复"};
    static const std::vector<std::string_view> restore{"恢复"};
    static const std::vector<std::string_view> upgradeScript{"升级补丁", "账套修复"};
    static const std::vector<std::string_view> patch{"升级补丁"};
    static const std::vector<std::string_view> none;
    switch (dispId) {
    case DISPID_BackUpDataBase:
        return backup;
    case DISPID_DeleteBackup:
    case DISPID_DisplayBackUp:
        return backupList;
    case DISPID_RestoreDataBase:
        return restore;
    case DISPID_UpdateData:
        return upgradeScript;
    case DISPID_ExecuteScript:
        return patch;
    default:
        return none;   // CreateZT and DeleteZT: the system group and the database login
    }
}

const TTableRule* TableRuleOf(std::string_view table)
{
    const auto& t = tables();
    std::string key = UpperCase(table);
    if (key.size() > 4 && key.compare(0, 4, "DBO.") == 0)
        key.erase(0, 4);
    const auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

namespace {
// Whether the table holds costs or secrets at all (asked for every column a
// client text reads, so it answers most tables on their length).
bool sensitiveTable(std::string_view table)
{
    switch (table.size()) {
    case 6:
        return SameText(table, "d_File");
    case 7:   // the tracked purchase and sale prices
        return SameText(table, "d_Price");
    case 10:   // who did what, from where: 系统日志's to read; an employee's pay
        return SameText(table, "d_EventLog") || SameText(table, "d_Employee");
    case 11:   // d_LoginUser, d_StockMove, d_BilDetail
        return SameText(table, "d_LoginUser") || SameText(table, "d_StockMove") || SameText(table, "d_BilDetail");
    case 12:   // d_stockGoods, d_StockBatch, d_Commission
        return SameText(table, "d_stockGoods") || SameText(table, "d_StockBatch") || SameText(table, "d_Commission");
    case 14:   // d_ShortMessage, d_Gz_PieceRate
        return SameText(table, "d_ShortMessage") || SameText(table, "d_Gz_PieceRate");
    case 15:   // d_inistockgoods, d_GZ_BaseSalary
        return SameText(table, "d_inistockgoods") || SameText(table, "d_GZ_BaseSalary");
    case 16:
        return SameText(table, "d_CommissionMove");
    default:
        return false;
    }
}
} // namespace

bool IsProtectedColumnTable(std::string_view table)
{
    return sensitiveTable(table);
}

bool IsCostColumn(std::string_view table, std::string_view column)
{
    struct Cost {
        std::string_view table, column;
    };
    static constexpr Cost costs[] = {
        {"d_stockGoods", "Price"}, {"d_stockGoods", "Amount"},      {"d_StockMove", "Price"},
        {"d_StockMove", "Amount"}, {"d_StockMove", "BalAmount"},    {"d_StockBatch", "Price"},
        {"d_BilDetail", "CostPrice"}, {"d_BilDetail", "CostAmount"}, {"d_BilDetail", "EntryCostPrice"},
        {"d_Commission", "CostAmount"}, {"d_Commission", "IniCostAmount"}, {"d_CommissionMove", "CostAmount"},
        {"d_inistockgoods", "Price"},
        {"d_inistockgoods", "Amount"},
        // The price tracking is a view of costs as a whole: the last prices
        // dealt with each supplier and client.
        {"d_Price", "Price"},
    };
    for (const auto& c : costs)
        if (SameText(c.table, table) && SameText(c.column, column))
            return true;
    return false;
}

const std::vector<std::string_view>* PayColumnFunctions(std::string_view table, std::string_view column)
{
    // Each employee's pay and the piece-rate wages he earned; his base
    // salary (基本工资) is typed on his record as well.
    static const Fns pay = Payroll;
    static const Fns piece = join({&Payroll, &PieceRate});
    static const Fns baseSalary = join({&EmployeeRecords, &Payroll});
    if (SameText(table, "d_Employee"))
        return SameText(column, "Pay") ? &baseSalary : nullptr;
    if (SameText(table, "d_GZ_BaseSalary"))
        return SameText(column, "Amount") ? &pay : nullptr;
    if (SameText(table, "d_Gz_PieceRate"))
        return SameText(column, "Amount") || SameText(column, "Num") || SameText(column, "Price") ? &piece : nullptr;
    return nullptr;
}

std::vector<TPayColumn> PayResultColumnsOf(std::string_view key, const std::function<std::string(std::string_view)>& arg)
{
    // An employee's record, which every window that shows one reads.
    if (key == "D_BASEONE" && UpperCase(Trim(arg("@cMode"))) == "E")
        return {{"Pay", PayColumnFunctions("d_Employee", "Pay")}};
    return {};
}

std::string_view SystemValueFunctionOf(std::string_view name)
{
    struct Value {
        std::string_view name, function;
    };
    // The values windows of other functions keep; the rest are settings.
    static constexpr Value values[] = {
        {"bDateBegin", ""},        {"bDateEnd", ""},
        {"LoginWarn", ""},          {"StartAmount", "个人所得税设置"}, {"PayAllotSetup", "分配设置"},
        {"CloseAccountCN", "出纳轧账"}, {"CurrentYear", "设置会计期间"}, {"OpenPeriod", "设置会计期间"},
        {"Period", "设置会计期间"},  {"Brule1", "单据编号设置"},   {"Brule2", "单据编号设置"},
        {"Brule3", "单据编号设置"}, {"SNMax", "单据编号设置"},
    };
    for (const auto& v : values)
        if (SameText(v.name, name))
            return v.function;
    return "用户配置";
}

std::vector<std::string_view> CostColumnsOf(std::string_view key,
                                           const std::function<std::string(std::string_view)>& arg)
{
    static const std::unordered_map<std::string, std::vector<std::string_view>> table = {
        {"D_GETONEGOODDETAL", {"Amount"}},
        {"D_GETGOODBEGINDATA", {"@inAmount", "@outAmount"}},
        {"D_GETONEGOODCURRENT", {"@dAmount"}},
        {"D_JXC_STOCKCHANGESTOCK", {"Amount"}},
        {"D_JXC_STOCKCHANGEBIL", {"Amount"}},
        {"D_JXC_SALEGATHERBOOK", {"CostPrice", "CostAmount", "MLAmount", "MLRate", "MlPrice"}},
        {"D_JXC_SALEGATHERBOOKLIE", {"CostPrice", "CostAmount", "MLAmount", "MLRate", "MlPrice"}},
        {"D_JXC_BUYGATHERBOOK", {"Price", "Amount", "TaxAmount", "TaxPrice"}},
        {"D_JXC_BUYGATHERBOOKLIE", {"Price", "Amount", "TaxAmount", "TaxPrice"}},
        {"D_JXC_BILPROFITBOOK", {"costamount", "CostPrice"}},
        // One goods' months: its gross profit is its sales less their cost.
        {"D_JXC_GOODSASSAY", {"Ml"}},
        // The purchase prices of the price analysis and the points of its
        // curve.
        {"D_PRICEPREPARE",
         {"minprice", "avgprice", "newprice", "Dminprice", "Davgprice", "Dnewprice", "Tminprice", "Tavgprice", "Tnewprice"}},
        {"D_GETPRICEPREPARE", {"price", "Amount", "DiscountPrice", "discountAmount", "TaxPrice", "TaxAmount"}},
        {"D_JXC_COMMISSIONUTYPE", {"Amount", "CostAmount"}},
        // The goods picker's stock value.
        {"D_TC_GOODS", {"Amount"}},
        // The stock of each chosen warehouse: "Amount" followed by its id.
        {"D_GOODSFENBU", {"Amount*"}},
        // The price list's latest purchase price, average cost and stock
        // value (its wholesale and sale prices are no cost).
        {"D_SETGOODSPRICE", {"recBuyPrice", "AveragePrice", "Amount"}},
        // The purchase advice's last purchase price.
        {"D_GETADVISE", {"Price"}},
    };
    const auto it = table.find(std::string(key));
    if (it != table.end())
        return it->second;
    // A letter (or number) the call chooses its kind by, as given.
    auto kindOf = [&arg](std::string_view param) { return UpperCase(Trim(arg(param))); };
    // The consignment books of goods taken in ('S') and of goods sent out
    // ('W' or 2: every other kind is taken as goods taken in).
    auto sentOut = [&kindOf](std::string_view param) {
        const std::string kind = kindOf(param);
        return kind == "W" || kind == "2";
    };
    if (key == "D_JXC_COMMISSIONUGOODS") {
        if (sentOut("@cKind"))
            return {};
        return {"AmountNow", "AmountBefore"};
    }
    if (key == "D_COMMISSIONSTOCKQUERY") {
        if (sentOut("@cMode"))
            return {"CostAmount"};
        return {"CostAmount", "TaxAmount"};
    }
    if (key == "D_JXC_COMMISSIONJS") {
        // Goods sent out: what they fetch shows, what they cost does not.
        if (sentOut("@ckind"))
            return {"QmCostAmount"};
        return {"QcAmount", "FhPrice", "FhAmount", "ThAmount", "JsPrice", "JsAmount", "QmAmount", "QmCostAmount"};
    }
    if (key == "D_JXC_COMMISSIONDETAIL") {
        const std::string type = kindOf("@cType");
        if (type == "B")
            return {"Amount", "CostAmount"};
        if (type == "C")
            return {"Increase", "Reduce", "YE"};
        if (type == "D")
            return {"Amount", "CostAmount"};
        return {"Amount", "JsAmount", "CostAmount", "JsCostAmount"};
    }
    if (key == "D_JXC_BILQUERY") {
        // The posted bills (the drafts show their amounts).
        if (kindOf("@cMode") == "Y")
            return {"Amount"};
        return {};
    }
    if (key == "D_JXC_BALANCEQUERY") {
        // The purchases settled by bill (the sales show their amounts).
        if (Trim(arg("@ckind")) == "S")
            return {};
        return {"Amount", "BackAmount", "YFAmount", "Ye"};
    }
    if (key == "D_GOODSSTATUS") {
        // The stock valued at its cost (mode 0, also when the mode is left
        // out) or at the last purchase price (7); a wholesale or the last
        // sale price is no cost. A mode the book does not know is masked.
        const std::string mode = Trim(arg("@lPriceMode"));
        if (mode.size() == 1 && mode[0] >= '1' && mode[0] <= '6')
            return {};
        return {"Amount"};
    }
    if (key == "D_JXC_GOODSFB") {
        // A goods' stock per warehouse; of its sales figures the last
        // purchase price (row P, in Num) alone.
        if (kindOf("@cKind") == "G")
            return {"Amount"};
        return {"Num/Kind=P"};
    }
    if (key == "D_JXC_YEARMONTHDAY") {
        // The purchases' trend (kind I) shows no amount; the sales' no cost.
        const std::string kind = kindOf("@cKind");
        if (kind == "I")
            return {"DiscountAmount", "TaxTotal", "TaxAmount", "CostAmount"};
        return {"CostAmount"};
    }
    if (key == "D_JXC_SALEDETAILBOOK") {
        // A book of sales (no bill type given: the sales) shows no cost,
        // nor the margin rate that gives the cost with the amount beside
        // it; one of purchases (any bill type that is not a sale's) no
        // purchase prices and amounts either.
        bool purchases = false;
        for (const std::string& t : SplitString(arg("@Custom1"), ',')) {
            const std::string type = Trim(t);
            if (!type.empty() && type != "12" && type != "13" && type != "53" && type != "73")
                purchases = true;
        }
        if (purchases)
            return {"CostAmount", "Rate", "Price", "Amount", "TaxAmount", "TaxPrice"};
        return {"CostAmount", "Rate"};
    }
    if (key == "D_JXC_WASTEBOOK") {
        // The customers' book shows its amounts to everyone.
        if (kindOf("@cMode") == "C")
            return {};
        return {"Amount"};
    }
    if (key == "D_APAPBOOK" || key == "D_APAPDETAIL") {
        // The receivables show their amounts; what is owed for purchases
        // (the payables, '0') is a purchase figure, as in the payables
        // settled by bill. The excess over a limit follows the balance.
        const std::string mode = Trim(arg("@mode"));
        if (key == "D_APAPBOOK" ? mode == "1" : StrToInt64Def(mode, 0) == 1)
            return {};
        if (key == "D_APAPDETAIL")
            return {"debit", "credit"};
        return {"QC", "debit", "credit", "QM", "CaoEr"};
    }
    if (key == "D_JXC_ORDERGATHERBOOK" || key == "D_JXC_ORDERDETAILBOOK" || key == "D_JXC_ORDERDETAIL") {
        // The sales orders show their amounts; those of the purchase orders
        // (ordered, received and left alike) are purchase prices.
        if (StrToInt64Def(Trim(arg("@ButOrSale")), 0) == 1)
            return {};
        return {"Amount*", "TaxAmount*", "DiscountAmount*"};
    }
    if (key == "D_ARAP_INVOICEMANAGE") {
        // The list's bill and invoice amounts, which its window masks (of a
        // purchase they are what the goods cost); recording an invoice
        // ("U...") gives back no rows.
        if (kindOf("@cMode").rfind('U', 0) == 0)
            return {};
        return {"TaxAmount", "invoceAmount"};
    }
    if (key == "D_JXC_BILSTATISTIC") {
        // The statistics (and their list) of the bills that move stock at
        // cost.
        static constexpr long long atCost[] = {2, 3, 21, 22, 23, 27, 28};
        const long long type = StrToInt64Def(Trim(arg("@BilType")), 0);
        if (std::find(std::begin(atCost), std::end(atCost), type) == std::end(atCost))
            return {};
        return {"Price", "Amount", "innum", "Price1", "inamount", "outnum", "Price2", "outamount"};
    }
    return {};
}

bool IsSecretColumn(std::string_view table, std::string_view column)
{
    // The short messages are read through their procedures, each by its
    // sender and receiver alone, and so are the attachments' contents
    // (d_GetFile).
    return (SameText(table, "d_LoginUser") && SameText(column, "Password")) || SameText(table, "d_ShortMessage") ||
           (SameText(table, "d_File") && SameText(column, "File1"));
}
