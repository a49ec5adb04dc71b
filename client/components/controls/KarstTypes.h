// The vocabulary that the client's components and forms share: the standard
// button kinds with their captions, the parameter kinds that bind query
// conditions, input controls and the base-record picker together, what an
// input control accepts, the picker's options and the account filters.
// Forms keep these values by name and conditions by ordinal, so the names
// and their order never change.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Standard button kinds (one byte). Captions: GetBtnCaption. The last kind is
// spelled without the "t" of the others.
enum TBtnType : std::uint8_t {
    tbtNone = 0, tbtOk, tbtPrint, tbtNew,
    tbtEdit = 4, tbtDelete, tbtStop, tbtClass,
    tbtSearch = 8, tbtMoveUp, tbtMoveDown, tbtSave,
    tbtPreview = 12, tbtPrinterSetup, tbtHelp, tbtExit,
    tbtCancel = 16, tbtYes, tbtNo, tbtAll,
    tbtAbort = 20, tbtIgnore, tbtRetry, tbtCopy,
    tbtPaste = 24, tbtCut, tbtSubsidiaryLedger, tbtGeneralLedger,
    tbtVoucher = 28, tbtView, tbtViewVoucher, tbtSelected,
    tbtColumnSet = 32, tbtClose, tbtQueryCond, tbtReturn,
    tbtGoodsDist = 36, tbtBlockOrder, tbtPriceMode, tbtConfig,
    tbtDate = 40, tbtDeliveryDate, tbtForceClose, tbtRefresh,
    tbtList = 44, tbtFilter, tbtLocate, tbtPType,
    tbtDType = 48, tbtBType, tbtKType, tbtEType,
    tbtArea = 52, tbtNetShop, tbtOtherType, tbtOperator,
    tbtAType = 56, tbtCheckAccount, tbtMonthCompare, tbtPriceAnalyse,
    tbtCompare = 60, tbtToDraft, tbtCustom01, tbtCustom02,
    tbtCustom03 = 64, tbtCustom04, tbtCustom05, tbtCustom06,
    tbtCustom07 = 68, tbtCustom08, tbtCustom09, tbtCustom10,
    tbtCustom11 = 72, tbtCustom12, tbtCustom13, tbtCustom14,
    tbtCustom15 = 76, tbtCustom16, tbtCustom17, tbtCustom18,
    tbtCustom19 = 80, tbtCustom20, tbtCustom21, tbtCustom22,
    tbtCustom23 = 84, tbtCustom24, tbtCustom25, tbtCustom26,
    tbtCustom27 = 88, tbtCustom28, tbtCustom29, tbtCustom30,
    tbtRed = 92, tbtGroup, tbtSaveAs, tbtExport,
    tbtAuditing = 96, tbtTransferBill, tbtLoadBill, tbtFirst,
    tbtPrev = 100, tbtNext, tbtLast, tbtSerialNO,
    tbtBillQuery = 104, tbtBillStat, tbtQueryCenter, tbtDecisionCenter,
    tbtAccountDetail = 108, tbtViewBill, tbtCalculator, tbtCalendar,
    tbtSaveToDraft = 112, tbtPTypeDetail, tbtCTypeDetail, tbtUnAuditing,
    tbtSettleAccount = 116, tbtUnSettleAccount, tbtVchConfig, tbtCheckDraft,
    tbtPayProcedure = 120, tbtGainProcedure, tbtSettled, tbtBatchSettled,
    tbtAdjustAccount = 124, tbtBillManage, tbtModifyTotal, tbtWarnSet,
    tbtCancelWarn = 128, tbtDeleteRow, tbtEndCase, tbtUnEndCase,
    tbtToLowerLevel = 132, tbtUnToLowerLevel, tbtTaskDecompose, btBlockNo,
};
inline constexpr int BtnTypeCount = 136;

// Parameter kinds (one byte): the key of a query condition and the Paratype
// of the labelled controls.
enum TPararType : std::uint8_t {
    bNo = 0, bBtype, bBtype2, bGtype,
    bUtype = 4, bPtype, bCType, bBrand,
    bEType = 8, bStype, bDType, bVersion,
    bVchCode = 12, bBilType, bPeriod, bPeriodBegin,
    bPeriodEnd = 16, bDate, bDateBegin, bDateEnd,
    bArea = 20, bCMode, bLMode, bOperator,
    bSType2 = 24, bDraft, bRedOld, bRedWord,
    bParID = 28, bPriceMode, bIsClient, bTotal,
    bLendTotal = 32, bDebitTotal, bQty, bPrice,
    bFullName = 36, bUserCode, bPercent, bTypeID,
    bStrings = 40, bRowCount, bCustom01, bCustom02,
    bCustom03 = 44, bCustom04, bCustom05, bCustom06,
    bCustom07 = 48, bCustom08, bCustom09, bCustom10,
    bCustom11 = 52, bCustom12, bCustom13, bCustom14,
    bCustom15 = 56, bCustom16, bCustom17, bCustom18,
    bCustom19 = 60, bCustom20, bCustom21, bCustom22,
    bCustom23 = 64, bCustom24, bCustom25, bCustom26,
    bCustom27 = 68, bCustom28, bCustom29, bCustom30,
    bLastSalePrice = 72, bLastBuyPrice, bLastSaleDiscount, bLastBuyDiscount,
    bLevel = 76, bBillDate, bBillNumber, bSummary,
    bInPutId = 80, bChecKId, bAccounterId, bShortName,
    bStandard = 84, bType, bUnit1, bUnit2,
    bUnitRate1 = 88, bPrePrice1, bPrePrice2, bPrePrice3,
    bPrePrice4 = 92, bPrePrice5, bPrePrice6, bRecPrice,
    bComment = 96, bUsefulLifeDay, bBarCode, bBlockNo,
    bProDate = 100, bCostMode, bGatheringDate, bOperatingType,
    bOAPBType = 104, bOARBType, bProjectType, bSettleType,
    bDBName = 108, bGPType, bZType, bFBType,
    bMemo = 112, bDWtype, bCBObject, bATypeCW,
    bColor = 116, bSize, bSizeGroup, bBTypeAndAgent,
    bJoin = 120, bAgent, bSShop, bBTypeAndShop,
    bSelf = 124, bShop, bNoOnWay, bSeason,
    bPinPai = 128, bAssThree, bAssFour, bEType1,
    bColorGroup = 132, bStock, bStockAndJoin, bNOShop,
    bStypeAndShop = 136, bKtypeAndJoin, bSelfAndShop, bPMtype,
    bStockAndSelf = 140, bJoinCust, bjoinselfAndShop, bStypeJoinAndAgent,
    bCardType = 144, bStockReceive, bSPtype, bPtypeGroup,
    bShopReceive = 148, bCtypeGroup, bTrueStock, bClerk,
    bFoot = 152,
};
inline constexpr int PararTypeCount = 153;

// What an input control accepts.
enum TDataType : std::uint8_t {
    dtAmount = 0, dtPrice, dtTaxRate, dtTaxPrice, dtNum, dtString, dtDate, dtInteger, dtDouble,
    dtIntegerPlus,
};

// Options handed to the base-record picker.
enum TBaseSelectOption : std::uint8_t {
    pInsert = 0, pDisplayQty, pRemember, pSelectClass, pAllSelect, pAllStrock, pMultiSelect,
    pGoodsType, pSubject, pCommission, pSendCommission, pRecommission, pZeroGoods,
};

// A set of picker options stored in two bytes, bit n for option n:
// {pSelectClass, pAllSelect} is 24.
class TBaseSelectOptions {
public:
    constexpr TBaseSelectOptions() = default;
    constexpr TBaseSelectOptions(std::initializer_list<TBaseSelectOption> l)
    {
        for (auto o : l) bits_ = std::uint16_t(bits_ | (1u << o));
    }
    static constexpr TBaseSelectOptions FromBits(std::uint16_t bits)
    {
        TBaseSelectOptions s;
        s.bits_ = std::uint16_t(bits & 0x1FFF);
        return s;
    }
    constexpr std::uint16_t Bits() const { return bits_; }
    constexpr bool Contains(TBaseSelectOption o) const { return (bits_ >> o) & 1u; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TBaseSelectOptions& operator<<(TBaseSelectOption o)
    {
        bits_ = std::uint16_t(bits_ | (1u << o));
        return *this;
    }
    constexpr TBaseSelectOptions& operator>>(TBaseSelectOption o)
    {
        bits_ = std::uint16_t(bits_ & ~(1u << o));
        return *this;
    }
    friend constexpr bool operator==(TBaseSelectOptions a, TBaseSelectOptions b) { return a.bits_ == b.bits_; }

private:
    std::uint16_t bits_ = 0;
};

// Account filters of the account picker.
enum TSubjectType : std::uint8_t {
    stAll = 0, stBankroll, stExpenses, stOtherIn, stGDZCZQ, stOperatingExpenses, stOverheadExpenses,
    stFinancialExpenses, stAsset, stLiability, stIncome, stOutlay, stPorfitLoss, stOwnerEquity,
    stCost, stNotInARAPGoods, szDebit, szLend, stYf, stYs, stCash, stBank,
};

// Stored with the controls; every form uses fwNo and nothing depends on it.
enum TFrameWork : std::uint8_t { fwNo = 0, fwConcatInfo, fwResetTop, fwfwResetTop2 };

// Where a labelled control keeps its caption label.
enum TLabelPosition : std::uint8_t { lpAbove = 0, lpBelow, lpLeft, lpRight };

// The kind's standard caption (empty for tbtNone and for a value outside
// the vocabulary).
std::string GetBtnCaption(TBtnType kind);
// The image number buttons record in their BtnTag: 0 for every kind.
int GetBtnImageIndex(TBtnType kind);
// True when the caption marks a custom kind: such buttons keep their own.
bool IsCustomCaption(std::string_view caption);
// Leading blanks skipped, then the run of digits as a decimal integer; 0
// for an empty or blank text, for no digit and for a leading sign. Only
// the first 9 characters are read, so the result always fits.
int LeadingInt(std::string_view text);
// The system message box with an OK button.
void PlainMessageBox(const std::string& text, const std::string& caption);

// Names of the kinds as forms store them, and back; nullopt for an unknown
// name (names compare exactly).
std::string BtnTypeName(TBtnType kind);
std::optional<TBtnType> BtnTypeFromName(std::string_view name);
std::string PararTypeName(TPararType kind);
std::optional<TPararType> PararTypeFromName(std::string_view name);
