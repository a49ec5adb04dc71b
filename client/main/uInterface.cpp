// The dispatcher's table of function names and its special cases, kept in
// this order: business entry, bill path, right check, table, refresh.
#include "uInterface.h"

#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMain.h"
#include "uMsgDlg.h"
#include "KarstOther.h"
#include "uOpeners.h"

#include "platform/core/Format.h"
#include "platform/ui/Forms.h"

#include <unordered_map>

namespace {

// clang-format off
const std::vector<TFunctionEntry> Functions = {
    // base lists
    {"商品", "OpenBaseList", 'G', 0}, {"地区", "OpenBaseList", 'A', 0}, {"部门", "OpenBaseList", 'D', 0},
    {"职员", "OpenBaseList", 'E', 0}, {"供应商", "OpenBaseList", 'U', 0}, {"客户", "OpenBaseList", 'C', 0},
    {"仓库", "OpenBaseList", 'S', 0}, {"常用摘要", "OpenBaseList", 'T', 0}, {"固定资产类别", "OpenBaseList", '1', 0},
    {"固定资产增减方式", "OpenBaseList", '2', 0}, {"固定资产使用状况", "OpenBaseList", '3', 0},
    {"品牌", "OpenBaseList", 'P', 0}, {"会计科目", "OpenBaseList", 'B', 0},
    // fixed assets
    {"固定资产期初数据", "OpenCapitalList", 'I', 0}, {"固定资产增加", "OpenCapitalList", 'A', 0},
    {"固定资产减少", "OpenCapitalList", 'D', 0}, {"固定资产变更", "OpenCapitalList", 'B', 0},
    {"固定资产减值准备", "OpenCapitalList", 'J', 0}, {"计提折旧", "OpenCapitalList", 'Z', 0},
    // new bills
    {"进货单", "OpenBilBuySale", ' ', 2}, {"进货退货单", "OpenBilBuySale", ' ', 3},
    {"销售单", "OpenBilBuySale", ' ', 12}, {"销售退货单", "OpenBilBuySale", ' ', 13},
    {"进货订单", "OpenBilOrder", ' ', 1}, {"销售订单", "OpenBilOrder", ' ', 11},
    {"同价调拨单", "OpenBilStock", ' ', 21}, {"变价调拨单", "OpenBilStock", ' ', 22},
    {"赠送单", "OpenBilStock", ' ', 25}, {"获赠单", "OpenBilStock", ' ', 24},
    {"报溢单", "OpenBilStock", ' ', 27}, {"报损单", "OpenBilStock", ' ', 28}, {"调价单", "OpenBilStock", ' ', 29},
    {"生产组装单", "OpenBillProducet", ' ', 23},
    {"付款单", "OpenBilMoney", ' ', 4}, {"收款单", "OpenBilMoney", ' ', 14},
    {"受托收货单", "OpenBilCommission", ' ', 41}, {"受托退货单", "OpenBilCommission", ' ', 42},
    {"受托结算单", "OpenBilCommission", ' ', 43}, {"受托调价单", "OpenBilCommission", ' ', 44},
    {"委托发货单", "OpenBilCommission", ' ', 51}, {"委托退货单", "OpenBilCommission", ' ', 52},
    {"委托结算单", "OpenBilCommission", ' ', 53}, {"委托调价单", "OpenBilCommission", ' ', 54},
    {"生产模板", "OpenProductAssemble", ' ', 0},
    {"基本信息规则设置", "OpenBaseConfigSet", ' ', 0},
    {"单据格式配置", "OpenBilVchConfig", ' ', 0},
    {"单据编号设置", "OpenBillNuberSet", ' ', 0},
    {"期初应收账款", "OpenIniArap", 'R', 0}, {"期初应付账款", "OpenIniArap", 'P', 0},
    {"期初会计科目", "OpenIniArap", 'A', 0},
    {"超期应收款", "OpenArapCaoqi", ' ', 0},
    {"期初账务数据", "OpenIniBursary", ' ', 0},
    {"期初库存商品", "OpenIniGoods", ' ', 0},
    {"期初受托商品", "OpenIniCommission", 'S', 0}, {"期初委托商品", "OpenIniCommission", 'W', 0},
    {"库存状况表", "OpenGoodsStatus", ' ', 0},
    {"库存分布表", "OpenGoodsFenbu", ' ', 0},
    {"库存明细表", "OpenOneGoodDetail", ' ', 0},
    {"全能进销存变动表", "OpenStockChange", ' ', 0},
    {"畅销商品查询", "OpenSalable", 'C', 0}, {"滞销商品查询", "OpenSalable", 'Z', 0},
    {"库存报警设置", "OpenStockWarnSet", ' ', 0},
    {"库存上限报警", "OpenStockWarn", 'U', 0}, {"库存下限报警", "OpenStockWarn", 'D', 0},
    {"库存盘点", "OpenCheckCount", ' ', 0},
    {"升级补丁", "OpenUpdateSQL", ' ', 0},
    {"开账", "OpenStartBooks", ' ', 0},
    {"系统重建", "OpenSystemRebuild", ' ', 0},
    {"用户配置", "OpenSystemSet", ' ', 0},
    {"客户流水账", "OpenWestBook", 'C', 0}, {"供应商流水账", "OpenWestBook", 'P', 0},
    {"职员流水账", "OpenWestBook", 'E', 0}, {"仓库流水账", "OpenWestBook", 'S', 0},
    {"部门流水账", "OpenWestBook", 'D', 0}, {"时间段流水账", "OpenWestBook", 'T', 0},
    {"单据查找", "OpenBilQuery", ' ', 0},
    {"单据统计", "OpenBilStatistic", ' ', 0},
    {"需要审核的单据", "OpenDraft", 'C', 0}, {"草稿查询", "OpenDraft", 'G', 0},
    {"商品进货汇总表", "OpenBuyGatherBook", 'G', 0}, {"供应商进货汇总表", "OpenBuyGatherBook", 'P', 0},
    {"职员进货汇总表", "OpenBuyGatherBook", 'E', 0}, {"部门进货汇总表", "OpenBuyGatherBook", 'D', 0},
    {"仓库进货汇总表", "OpenBuyGatherBook", 'S', 0},
    {"仓库销售汇总表", "OpenSaleGatherBook", 'S', 0}, {"职员销售汇总表", "OpenSaleGatherBook", 'E', 0},
    {"客户销售汇总表", "OpenSaleGatherBook", 'C', 0}, {"商品销售汇总表", "OpenSaleGatherBook", 'G', 0},
    {"部门销售汇总表", "OpenSaleGatherBook", 'D', 0}, {"品牌销售汇总表", "OpenSaleGatherBook", 'B', 0},
    {"地区销售报表", "OpenSaleGatherBook", 'A', 0},
    {"商品销售明细表", "OpenSaleDetailBook", 'G', 0}, {"客户销售明细表", "OpenSaleDetailBook", 'C', 0},
    {"职员销售明细表", "OpenSaleDetailBook", 'E', 0}, {"仓库销售明细表", "OpenSaleDetailBook", 'S', 0},
    {"部门销售明细表", "OpenSaleDetailBook", 'D', 0}, {"商品进货明细表", "OpenSaleDetailBook", 'g', 0},
    {"供应商进货明细表", "OpenSaleDetailBook", 'p', 0}, {"职员进货明细表", "OpenSaleDetailBook", 'e', 0},
    {"部门进货明细表", "OpenSaleDetailBook", 'd', 0}, {"仓库进货明细表", "OpenSaleDetailBook", 's', 0},
    {"进货建议表", "OpenBuyAdvise", ' ', 0},
    {"按单毛利查询", "OpenBilProfitBook", ' ', 0},
    {"客户价格分析", "OpenSaleAnalyse", 'C', 0}, {"商品价格分析", "OpenSaleAnalyse", 'G', 0},
    {"设置会计期间", "OpenSetPeriod", ' ', 0},
    {"进货订单汇总表", "OpenOrderGatherBook", 'I', 0}, {"销售订单汇总表", "OpenOrderGatherBook", 'S', 0},
    {"进货订单明细表", "OpenOrderDetailBook", 'I', 0}, {"销售订单明细表", "OpenOrderDetailBook", 'S', 0},
    {"销售订单查询", "OpenOrderBil", 'S', 0}, {"进货订单查询", "OpenOrderBil", 'I', 0},
    {"应收账款查询", "OpenApapBook", '1', 0}, {"应付账款查询", "OpenApapBook", '0', 0},
    {"销售趋势表", "OpenYearMonthDay", 'S', 0}, {"进货趋势表", "OpenYearMonthDay", 'I', 0},
    {"单品分析", "OpenGoodsAssay", ' ', 0},
    {"价格跟踪", "OpenPriceTrack", ' ', 0},
    {"报警簿", "OpenWarnList", ' ', 0},
    {"应收按单结算查询", "OpenBilGetReturn", 'S', 0}, {"应付按单结算查询", "OpenBilGetReturn", 'B', 0},
    {"受托库存查询", "OpenCommissionStockQuery", 'S', 0}, {"委托库存查询", "OpenCommissionStockQuery", 'W', 0},
    {"受托结算查询", "OpenCommissionJS", 'S', 0}, {"委托结算查询", "OpenCommissionJS", 'W', 0},
    {"受托供应商查询", "OpenCommissionUtype", 'S', 0}, {"委托客户查询", "OpenCommissionUtype", 'W', 0},
    {"受托供应商商品查询", "OpenCommissionUGoodsQuery", 'S', 0},
    {"委托客户商品查询", "OpenCommissionUGoodsQuery", 'W', 0},
    {"凭证录入", "OpenBilCount", ' ', 0},
    {"发票管理", "OpenInvoiceManage", ' ', 0},
    {"审核", "OpenChecke", ' ', 0},
    {"出纳签字", "OpenChasher", ' ', 0},
    {"记账", "OpenAccounter", 'W', 0}, {"撤销记账", "OpenAccounter", 'U', 0}, {"撤销审核", "OpenAccounter", 'C', 0},
    {"撤销结账", "OpenSetMonthOver", 'U', 0}, {"期末结账", "OpenSetMonthOver", 'C', 0},
    {"明细分类账", "OpenAccountDetial", ' ', 0},
    {"科目日记账", "OpenAccountDayDetial", ' ', 0},
    {"出纳日记账", "OpenCasherDayDetail", ' ', 0},
    {"辅助账", "OpenAssistantBook", ' ', 0},
    {"现金流量代码设置", "OpenCashFlux", ' ', 0},
    {"现金流量初始数据", "OpenCashInit", ' ', 0},
    {"现金流量数据准备", "OpenCashData", ' ', 0},
    {"现金流量表", "OpenReport", 'C', 0}, {"资产负债表", "OpenReport", 'B', 0}, {"利润表", "OpenReport", 'G', 0},
    {"凭证查找", "OpenAccountSearch", ' ', 0},
    {"科目余额表", "OpenAccountBalence", ' ', 0},
    {"结转损益", "OpenJZSY", ' ', 0},
    {"总分类账", "OpenGeneralLedger", ' ', 0},
    {"工作量录入", "OpenInuptWork", ' ', 0},
    {"固定资产清单", "OpenCapitalQuery", 'L', 0}, {"固定资产折旧表", "OpenCapitalQuery", 'D', 0},
    {"累计工作量查询", "OpenCapitalQuery", 'W', 0},
    {"现金流水账", "OpenCashBankDaily", 'C', 0}, {"银行流水账", "OpenCashBankDaily", 'B', 0},
    {"银行对账单", "OpenCashBankDaily", 'D', 0}, {"现金日记账", "OpenCashBankDaily", 'C', 0},
    {"银行票据管理", "OpenBillManage", ' ', 0},
    {"支票管理", "OpenCheckManage", ' ', 0},
    {"余额调节表", "OpenBankYeBill", ' ', 0},
    {"设置启用期间", "OpenSetStartCN", ' ', 0},
    {"现金期初录入", "OpenIniCashCN", ' ', 0},
    {"银行期初录入", "OpenBankInit", ' ', 0},
    {"出纳启用", "OpenStartCN", ' ', 0},
    {"出纳轧账", "OpenCloseAccount", ' ', 0},
    {"多栏账簿", "OpenMultiBook", ' ', 0},
    {"凭证引入", "OpenAccountCite", ' ', 0},
    {"计件工种", "OpenWorkList", 'C', 0}, {"计件工序", "OpenWorkList", 'O', 0},
    {"工资项目设置", "OpenPayInfo", ' ', 0},
    {"计件工资", "OpenPieceRate", ' ', 0},
    {"个人所得税设置", "OpenTaxSetup", ' ', 0},
    {"计件工资模板", "OpenPayTemplet", ' ', 0},
    {"分配设置", "OpenFeeSet", ' ', 0},
    {"工资费用分配", "OpenPaySet", ' ', 0},
    {"工资发放明细表", "OpenPayData", ' ', 0},
    {"支付工资", "OpenPaymentPay", ' ', 0},
    {"工资发放表", "OpenPayPutOut", 'O', 0}, {"打印工资条", "OpenPayPutOut", 'P', 0},
    {"职员工资报表", "OpenEmployeePay", ' ', 0},
    {"工种工序统计表", "OpenWorkListStat", ' ', 0},
    {"计件工资查询", "OpenPieceRateStat", ' ', 0},
    {"会计对账", "OpenBursaryCheck", ' ', 0},
    {"单据审核设置", "OpenBilCheckSet", ' ', 0},
    {"年结存", "OpenYearClose", ' ', 0},
    {"设置商品价格", "OpenSetGoodsPrice", ' ', 0},
    {"权限管理", "OpenRightSet", ' ', 0},
    {"备份", "OpenBackUpData", ' ', 0},
    {"恢复", "OpenResToreBak", ' ', 0},
    {"修改口令", "OpenChangePass", ' ', 0},
    {"账套修复", "OpenUpdate", ' ', 0},
    {"系统日志", "OpenSystemLog", ' ', 0},
    {"进价分析", "OpenPricePrepare", ' ', 0},
    {"短消息管理", "OpenShortMessages", ' ', 0},
    {"短消息", "OpenGetPostMsg", 'W', 0},
    {"业务单据导出", "OpenExportBil", ' ', 0},
    {"业务单据导入", "OpenImportBil", ' ', 0},
    {"导入凭证", "OpenExportAccount", 'I', 0}, {"导出凭证", "OpenExportAccount", 'E', 0},
    {"银行对账", "OpenBankCheck", ' ', 0},
    {"打开账套", "RunLogin", ' ', 0},
    {"更换操作员", "OpenChangOperator", ' ', 0},
};
// clang-format on

TBillTypePicker& billTypePicker()
{
    // A function-local static is built on first use, so the picker can be installed from another
    // unit's start-up code whatever the initialisation order. It starts as an empty std::function,
    // which the business entry tests for before calling.
    static TBillTypePicker picker;
    return picker;
}

// Tells the operator why nothing opens; it does not stop the caller, which must return by itself
// afterwards.
void refuse(const char* text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

// The cost right is asked again with each function opened, as the
// function's own right is: a change the administrator made since the login
// holds from the next window on. A window that went by the login's answer
// showed the costs the server now withholds as nothing (a sale's whole
// amount as its profit), or kept hiding those just granted.
void renewCostRight() { CanViewCost = CheckRight("成本查看"); }

// The opener's result comes back unchanged, but few callers use it: the silent posts return it, 开账
// stops on False, and 更换操作员 refreshes the status bar on True.
bool open(std::string_view opener, TOpenerArgs args) { return TOpenerTable::Instance().Open(opener, args); }

// Fills just the type and the id. Kind keeps its default, since the bill openers are told apart by
// BilType and not by a kind character.
TOpenerArgs billArgs(int billType, int billId)
{
    TOpenerArgs a;
    a.BilType = billType;
    a.BilId = billId;
    return a;
}

// The bill path: a stored bill by id, or a new or stored bill of a known
// type. Returns the silent post's result, False otherwise.
bool openBill(int billId, int billType, std::string caption)
{
    // Holds the bill type's name during a silent post. The caption itself must stay "Auto" until
    // the end, because the right check and the choice between posting and opening both test it.
    std::string autoName;
    // A type given by the caller is taken as it is, without a look-up, even when an id comes with
    // it. The index is read only when the type is below 1.
    if (billType >= 1) {
        if (caption.empty())
            GetBillTypeName(billType, caption);
        if (caption == "Auto")
            GetBillTypeName(billType, autoName);
    } else {
        // With only an id, the type comes from the bill's index row. If no row is found, billType
        // stays below 1 and the test after this block ends the call.
        TSClientDataSet ds;
        DmOpenSQL("select  Biltype  FROM  d_Bilndx  Where  BilId=" + IntToStr(billId), &ds);
        if (ds.Active() && !ds.IsEmpty()) {
            billType = ds.FieldByName("Biltype")->AsInteger();
            if (caption.empty())
                GetBillTypeName(billType, caption);
            // A silent post has no function name to check, so the right is asked under the name of
            // the type just read. This has to come after the look-up, as the type is not known
            // before.
            if (caption == "Auto") {
                GetBillTypeName(billType, autoName);
                if (!CheckRight(autoName)) {
                    refuse(NoRightMessage);
                    return false;
                }
            }
            // The caller may have passed an empty caption, which the dispatcher has already
            // stored. The name found by the look-up replaces it here, before a window reads it as
            // its module key.
            CurrentModuleCaption = caption;
        }
    }
    if (billType < 1)
        return false;   // a bill the index does not know: nothing opens
    // "Auto" is a marker and not the name of a right, so it is not asked here; the look-up branch
    // above asks under the type's name instead.
    if (caption != "Auto" && !CheckRight(caption)) {
        refuse(NoRightMessage);
        return false;
    }
    renewCostRight();
    const bool silent = caption == "Auto";
    const TOpenerArgs args = billArgs(billType, billId);
    // Chooses between the two ways to handle a bill. Silent runs the poster and hands back its
    // result; otherwise the window opens and the comma expression drops the opener's result, so
    // that the caller gets False as for other opened functions.
    auto post = [&](const char* poster, const char* opener) {
        if (!silent)
            return open(opener, args), false;
        // Replaces "Auto" as the module key before the poster starts, so the poster runs under the
        // name of the bill type.
        CurrentModuleCaption = autoName;
        return open(poster, args);
    };
    // The numbers are the BilType values of the function table. For example, billId 57 with
    // billType 0 and an index row holding 21 opens OpenBilStock with type 21 and id 57; with the
    // caption "Auto" the same bill goes to AutoPostBilBuySale. A new type needs a case here as
    // well as a table entry, or its stored bills will not open.
    switch (billType) {
    case 1:
    case 11:
        // Orders are opened, not posted. The window takes the bill type's
        // name as its module key rather than "Auto", so its rights, layout
        // and help are those of the order.
        if (silent)
            CurrentModuleCaption = autoName;
        open("OpenBilOrder", args);
        return false;
    case 2: case 3: case 12: case 13:
        return post("AutoPostBilBuySale", "OpenBilBuySale");
    case 4: case 14:
        return post("AutoPostBilMoney", "OpenBilMoney");
    // The stock bills have their own window but share the poster of the purchase and sale bills.
    // Type 26 is accepted for stored bills although the function table has no entry that creates
    // one.
    case 21: case 22: case 24: case 25: case 26: case 27: case 28: case 29:
        return post("AutoPostBilBuySale", "OpenBilStock");
    case 23:
        return post("AutoPostBillProducet", "OpenBillProducet");
    case 41: case 42: case 43: case 44: case 51: case 52: case 53: case 54:
        return post("AutoPostBilCommission", "OpenBilCommission");
    // An unlisted type opens nothing and shows no message; the False looks the same as that of an
    // opened window.
    default:
        return false;
    }
}

// True means stop: the message has been shown and the caller only has to return. It guards the
// functions that change the account set, the operator or the whole system under windows that are
// still open.
bool tooManyWindows(const char* message)
{
    if (karst::main::Internal::OpenWindowsBeyondAllowed() > 0) {
        refuse(message);
        return true;
    }
    return false;
}

// Tested once the opener has returned. Most of these functions reach the test whatever their
// opener reported, so a cancelled 期末结账 reloads the menu too; 开账 returns earlier on False, and 系统重建
// does so when too many windows are open.
bool rebuildsMenu(const std::string& caption)
{
    return caption == "开账" || caption == "期末结账" || caption == "系统重建" || caption == "数据恢复" ||
           caption == "年结存" || caption == "反结账" || caption == "撤销结账" || caption == "设置会计期间";
}

} // namespace

const std::vector<TFunctionEntry>& FunctionTable() { return Functions; }

const TFunctionEntry* FindFunction(std::string_view name)
{
    // Built once, on the first call. The keys view the table's string literals and the values
    // point into the constant vector, so both stay valid; a table that could grow at run time
    // would leave these pointers dangling.
    static const std::unordered_map<std::string_view, const TFunctionEntry*> index = [] {
        std::unordered_map<std::string_view, const TFunctionEntry*> m;
        for (const auto& e : Functions)
            m.emplace(e.Name, &e);   // the first entry of a name wins
        return m;
    }();
    const auto it = index.find(name);
    // Unknown names give nullptr, which the dispatcher turns into the "not built" message.
    return it == index.end() ? nullptr : it->second;
}

// Replaces the picker installed before. Passing an empty function puts the business entry back to
// its "not built" answer.
void SetBillTypePicker(TBillTypePicker picker) { billTypePicker() = std::move(picker); }

namespace karst::main::Internal {

// The result can be negative, so callers test for more than 0. With the books started, one open
// child gives 0, two give 1 and none gives -1; before the books are started a single child already
// gives 1.
int OpenWindowsBeyondAllowed()
{
    // Falls back to the application's main form while frmMain is not set. With neither present the
    // count of open windows is taken as 0.
    TForm* main = frmMain ? static_cast<TForm*>(frmMain) : (Application ? Application->MainForm() : nullptr);
    const int open = main ? main->MDIChildCount() : 0;
    return open - (BooksOpened ? 1 : 0);
}

} // namespace karst::main::Internal

// The numbers decide the path. A call with 0, 0 and "进货单" goes through the table, which supplies
// type 2, while 0, 2 and the same name goes straight to openBill. The conditions reach the opener
// for 库存明细表 and 明细分类账 only.
bool OpenFunctionByCaption(int billId, int billType, const std::string& captionIn, TParamsList* conditions)
{
    std::string caption = captionIn;
    // Stored before the right is checked, because the openers called further down read it while
    // they build their windows. A refusal leaves the refused name in place.
    CurrentModuleCaption = caption;

    // Business entry: the operator picks the bill type first.
    if (caption == "业务录入") {
        TCRecord chosen;
        const auto& picker = billTypePicker();
        // Calling an empty std::function throws, so a missing picker is answered with a message
        // first.
        if (!picker) {
            ShowMsgDlg(NotBuiltMessage, "", mkInformation, {mbOK});
            return false;
        }
        if (!picker(chosen))
            return false;
        // The picker delivers the type as text. A value of 1 or more leads into the bill path just
        // below; anything lower goes on to the right check and the table under the chosen name.
        billType = StrToIntLoose(chosen.ID);
        caption = chosen.FullName;
    }

    // 凭证录入 is kept out because its id is a voucher's: openBill would look that number up in the
    // bill index and could find an unrelated bill. Its own branch below handles it.
    if ((billId >= 1 || billType >= 1) && caption != "凭证录入")
        return openBill(billId, billType, caption);

    // These three act on the session itself and are opened without asking a right; the cost right
    // is not renewed for them here either.
    if (caption != "打开账套" && caption != "更换操作员" && caption != "修改口令") {
        if (!CheckRight(caption)) {
            refuse(NoRightMessage);
            return false;
        }
        renewCostRight();
    }

    // The search uses the caption as it stands now, which may be the name picked in the business
    // entry and not the one passed in.
    const TFunctionEntry* entry = FindFunction(caption);
    if (!entry) {
        ShowMsgDlg(NotBuiltMessage, "", mkInformation, {mbOK});
    } else {
        TOpenerArgs args;
        args.Kind = entry->Kind;
        args.BilType = entry->BilType;
        const std::string opener = entry->Opener;
        // The main form's RunLogin is called directly. The opener name in this entry is not looked
        // up in the opener table.
        if (caption == "打开账套") {
            if (tooManyWindows("请关闭功能模块窗口,再更换账套。"))
                return false;
            if (frmMain)
                frmMain->RunLogin();
        } else if (caption == "更换操作员") {
            if (tooManyWindows("请关闭功能模块窗口,再更换操作员。"))
                return false;
            // The status bar is refreshed only when the opener reports True, so a cancelled change
            // of operator leaves it as it was.
            if (open(opener, args) && frmMain)
                frmMain->RefreshStatusBar();
        } else if (caption == "系统重建") {
            if (tooManyWindows("请关闭其他功能模块窗口,再系统重建。"))
                return false;
            open(opener, args);
        } else if (caption == "开账") {
            // False ends the call here, so the status bar and menu are not reloaded when the books
            // were not started.
            if (!open(opener, args))
                return false;
        } else if (caption == "凭证录入") {
            // Here billType selects the window and is not a bill type: 1000 opens OpenCountDialog,
            // any other value OpenBilCount. The id is the voucher's, and BilType is set to 0 so
            // that the selector is not passed on.
            args.BilId = billId;
            args.BilType = 0;
            open(billType == 1000 ? "OpenCountDialog" : "OpenBilCount", args);
        } else if (caption == "库存明细表" || caption == "明细分类账") {
            // The caller's pointer is handed on as it is and may be nullptr; the dispatcher
            // neither copies nor frees the list.
            args.Params = conditions;
            open(opener, args);
        } else if (caption == "库存报警设置") {
            std::string warehouseId, warehouseName;   // the opener's out texts are not used here
            // The opener gets addresses of local strings, which end with this branch, so it must
            // not keep them after it returns.
            args.Text1 = &warehouseId;
            args.Text2 = &warehouseName;
            open(opener, args);
        } else {
            // The table entry alone describes the call: 商品 runs OpenBaseList with kind 'G', and
            // 销售单 runs OpenBilBuySale with type 12 and no stored bill's id.
            open(opener, args);
        }
    }

    // Runs after the opener has returned, so that the status bar and menu are read from the state
    // it left behind. Without a main form there is nothing to refresh.
    if (rebuildsMenu(caption) && frmMain) {
        frmMain->RefreshStatusBar();
        frmMain->ReloadMenu();
    }
    // False is returned after a successful opening too, so callers cannot use it to detect a
    // failure.
    return false;
}
