/*
 * Keeps a map from window names to the functions that open them, so that a caller can open a
 * window by name without knowing the code behind it. The constructor enters the known names with
 * empty functions, Register fills them in, and Open runs what it finds or shows a message. A name
 * can therefore be in one of three states: absent, listed but empty, or filled. Known tells the
 * first from the other two, and Built is true just for the last.
 */
#include "uOpeners.h"

#include "SystemMessage.h"

namespace {

// The windows of the documents, ledger, books, cashier, assets and payroll
// subsystems, and of the shell and master-data Parts, that the dispatcher opens.
const char* const KnownOpeners[] = {
    // bills
    "OpenBilBuySale", "AutoPostBilBuySale", "OpenBilOrder", "OpenBilStock", "OpenBillProducet",
    "AutoPostBillProducet", "OpenBilMoney", "AutoPostBilMoney", "OpenBilCommission",
    "AutoPostBilCommission", "OpenProductAssemble", "OpenIniCommission", "OpenDraft",
    "OpenCommissionStockQuery", "OpenCommissionJS", "OpenCommissionUtype", "OpenCommissionUGoodsQuery",
    "OpenExportBil", "OpenImportBil",
    // ledger
    "OpenBilCount", "OpenCountDialog", "OpenSetPeriod", "OpenIniBursary", "OpenChecke", "OpenChasher",
    "OpenAccounter", "OpenSetMonthOver", "OpenAccountDetial", "OpenAccountDayDetial", "OpenCasherDayDetail",
    "OpenAssistantBook", "OpenCashFlux", "OpenCashInit", "OpenCashData", "OpenReport", "OpenAccountSearch",
    "OpenAccountBalence", "OpenJZSY", "OpenGeneralLedger", "OpenYearClose", "OpenMultiBook",
    "OpenAccountCite", "OpenExportAccount",
    // books
    "OpenGoodsStatus", "OpenGoodsFenbu", "OpenOneGoodDetail", "OpenStockChange", "OpenSalable",
    "OpenStockWarnSet", "OpenStockWarn", "OpenCheckCount", "OpenWestBook", "OpenBilQuery",
    "OpenBilStatistic", "OpenBuyGatherBook", "OpenSaleGatherBook", "OpenSaleDetailBook", "OpenBuyAdvise",
    "OpenBilProfitBook", "OpenSaleAnalyse", "OpenOrderGatherBook", "OpenOrderDetailBook", "OpenOrderBil",
    "OpenApapBook", "OpenYearMonthDay", "OpenGoodsAssay", "OpenPriceTrack", "OpenWarnList",
    "OpenBilGetReturn", "OpenArapCaoqi", "OpenInvoiceManage", "OpenSystemLog", "OpenPricePrepare",
    // cashier, fixed assets, payroll
    "OpenCapitalList", "OpenCapitalQuery", "OpenInuptWork", "OpenCashBankDaily", "OpenBillManage",
    "OpenCheckManage", "OpenBankYeBill", "OpenSetStartCN", "OpenIniCashCN", "OpenBankInit", "OpenStartCN",
    "OpenCloseAccount", "OpenBankCheck", "OpenWorkList", "OpenPayInfo", "OpenPieceRate", "OpenTaxSetup",
    "OpenPayTemplet", "OpenFeeSet", "OpenPaySet", "OpenPayData", "OpenPaymentPay", "OpenPayPutOut",
    "OpenEmployeePay", "OpenWorkListStat", "OpenPieceRateStat", "OpenBursaryCheck",
    // shell and master data
    "OpenBilCheckSet", "OpenSetGoodsPrice", "OpenRightSet", "OpenBackUpData", "OpenResToreBak",
    "OpenChangePass", "OpenUpdate", "OpenShortMessages", "OpenGetPostMsg", "OpenChangOperator",
    "OpenBillNuberSet",
};

} // namespace

// Emplace leaves an existing key as it is, so a name repeated in the list does no harm.
TOpenerTable::TOpenerTable()
{
    for (const char* name : KnownOpeners)
        openers_.emplace(name, TOpener{});
}

TOpenerTable& TOpenerTable::Instance()
{
    // Created at the first call, so code that runs during static initialisation can already
    // register openers.
    static TOpenerTable table;
    return table;
}

void TOpenerTable::Register(std::string_view name, TOpener opener)
{
    // The map's std::less<> lets a string_view be looked up directly; a std::string is built only
    // when a new name is added.
    auto it = openers_.find(name);
    if (it == openers_.end())
        openers_.emplace(std::string(name), std::move(opener));
    else
        it->second = std::move(opener);
}

// The name stays in the table, so Known and Names still report it while Open shows the message. An
// unknown name is ignored and not added.
void TOpenerTable::Unregister(std::string_view name)
{
    auto it = openers_.find(name);
    if (it != openers_.end())
        it->second = TOpener{};
}

bool TOpenerTable::Known(std::string_view name) const { return openers_.find(name) != openers_.end(); }

bool TOpenerTable::Built(std::string_view name) const
{
    auto it = openers_.find(name);
    return it != openers_.end() && static_cast<bool>(it->second);
}

bool TOpenerTable::Open(std::string_view name, const TOpenerArgs& args) const
{
    auto it = openers_.find(name);
    // Both cases must be caught before the call, since calling an empty std::function throws
    // std::bad_function_call.
    if (it == openers_.end() || !it->second) {
        karst::shell::ShowSystemMessage(NotBuiltMessage, "", karst::shell::MessageIcon::Information);
        return false;
    }
    // The stored function itself is called, not a copy, so an opener must not register or
    // unregister its own name while it runs.
    return it->second(args);
}

// The names come in the map's sorted order, entries without an opener included.
std::vector<std::string> TOpenerTable::Names() const
{
    std::vector<std::string> out;
    out.reserve(openers_.size());
    for (const auto& [name, fn] : openers_)
        out.push_back(name);
    return out;
}
