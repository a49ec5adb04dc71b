// The older generation of the components, kept for the few windows whose
// form files still name it (the login wizard's account-set list, the year
// close, price changes, bill number settings): its own vocabulary of button
// and base kinds, its buttons, boxes, labels and edits, and its number text
// routines. Everything here behaves as the newer generation unless said.
#pragma once
#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"

#include <cstdint>
#include <string>

namespace older {

// Button kinds: the newer ones with the prefix gbt, except that kind 35 is
// the stock list ("库存列表").
enum TBtnType : std::uint8_t {
    gbtNone = 0, gbtOk, gbtPrint, gbtNew,
    gbtEdit = 4, gbtDelete, gbtStop, gbtClass,
    gbtSearch = 8, gbtMoveUp, gbtMoveDown, gbtSave,
    gbtPreview = 12, gbtPrinterSetup, gbtHelp, gbtExit,
    gbtCancel = 16, gbtYes, gbtNo, gbtAll,
    gbtAbort = 20, gbtIgnore, gbtRetry, gbtCopy,
    gbtPaste = 24, gbtCut, gbtSubsidiaryLedger, gbtGeneralLedger,
    gbtVoucher = 28, gbtView, gbtViewVoucher, gbtSelected,
    gbtColumnSet = 32, gbtClose, gbtQueryCond, gbtStockList,
    gbtGoodsDist = 36, gbtBlockOrder, gbtPriceMode, gbtConfig,
    gbtDate = 40, gbtDeliveryDate, gbtForceClose, gbtRefresh,
    gbtList = 44, gbtFilter, gbtLocate, gbtPType,
    gbtDType = 48, gbtBType, gbtKType, gbtEType,
    gbtArea = 52, gbtNetShop, gbtOtherType, gbtOperator,
    gbtAType = 56, gbtCheckAccount, gbtMonthCompare, gbtPriceAnalyse,
    gbtCompare = 60, gbtToDraft, gbtCustom01, gbtCustom02,
    gbtCustom03 = 64, gbtCustom04, gbtCustom05, gbtCustom06,
    gbtCustom07 = 68, gbtCustom08, gbtCustom09, gbtCustom10,
    gbtCustom11 = 72, gbtCustom12, gbtCustom13, gbtCustom14,
    gbtCustom15 = 76, gbtCustom16, gbtCustom17, gbtCustom18,
    gbtCustom19 = 80, gbtCustom20, gbtCustom21, gbtCustom22,
    gbtCustom23 = 84, gbtCustom24, gbtCustom25, gbtCustom26,
    gbtCustom27 = 88, gbtCustom28, gbtCustom29, gbtCustom30,
    gbtRed = 92, gbtGroup, gbtSaveAs, gbtExport,
    gbtAuditing = 96, gbtTransferBill, gbtLoadBill, gbtFirst,
    gbtPrev = 100, gbtNext, gbtLast, gbtSerialNO,
    gbtBillQuery = 104, gbtBillStat, gbtQueryCenter, gbtDecisionCenter,
    gbtAccountDetail = 108, gbtViewBill, gbtCalculator, gbtCalendar,
    gbtSaveToDraft = 112, gbtPTypeDetail, gbtCTypeDetail, gbtUnAuditing,
    gbtSettleAccount = 116, gbtUnSettleAccount, gbtVchConfig, gbtCheckDraft,
    gbtPayProcedure = 120, gbtGainProcedure, gbtSettled, gbtBatchSettled,
    gbtAdjustAccount = 124, gbtBillManage, gbtModifyTotal, gbtWarnSet,
    gbtCancelWarn = 128, gbtDeleteRow, gbtEndCase, gbtUnEndCase,
    gbtToLowerLevel = 132, gbtUnToLowerLevel, gbtTaskDecompose, gbtBlockNo,
};

// Base kinds, in place of the newer parameter kinds (1 to 9 are the nine
// base kinds).
enum TBasicType : std::uint8_t {
    btNo = 0, btAtype, btPtype, btBtype,
    btStype = 4, btCType, btOType, btEtype,
    btKtype = 8, btDtype, btVersion, btVchCode,
    btVchType = 12, btPeriod, btPeriodBegin, btPeriodEnd,
    btDate = 16, btDateBegin, btDateEnd, btArea,
    btCMode = 20, btLMode, btOperator, btKType2,
    btDraft = 24, btRedOld, btRedWord, btParID,
    btPriceMode = 28, btIsClient, btTotal, btLendTotal,
    btDebitTotal = 32, btQty, btPrice, btFullName,
    btUserCode = 36, btPercent, btTypeID, btStrings,
    btRowCount = 40, btCustom01, btCustom02, btCustom03,
    btCustom04 = 44, btCustom05, btCustom06, btCustom07,
    btCustom08 = 48, btCustom09, btCustom10, btCustom11,
    btCustom12 = 52, btCustom13, btCustom14, btCustom15,
    btCustom16 = 56, btCustom17, btCustom18, btCustom19,
    btCustom20 = 60, btCustom21, btCustom22, btCustom23,
    btCustom24 = 64, btCustom25, btCustom26, btCustom27,
    btCustom28 = 68, btCustom29, btCustom30, btLastSalePrice,
    btLastBuyPrice = 72, btLastSaleDiscount, btLastBuyDiscount, btLevel,
    btBillDate = 76, btBillNumber, btSummary, btEType2,
    btShortName = 80, btStandard, btType, btUnit1,
    btUnit2 = 84, btUnitRate1, btPrePrice1, btPrePrice2,
    btPrePrice3 = 88, btPrePrice4, btPrePrice5, btPrePrice6,
    btRecPrice = 92, btComment, btUsefulLifeDay, btBarCode,
    btBlockNo = 96, btProDate, btCostMode, btGatheringDate,
    btOperatingType = 100, btOAPBType, btOARBType, btProjectType,
    btSettleType = 104, btDBName, btGPType, btZType,
    btFBType = 108, btMemo, btDWtype, btCBObject,
    btATypeCW = 112, btColor, btSize, btSizeGroup,
    btBTypeAndAgent = 116, btJoin, btAgent, btSShop,
    btBTypeAndShop = 120, btSelf, btShop, btNoOnWay,
    btSeason = 124, btPinPai, btAssThree, btAssFour,
    btEType1 = 128, btColorGroup, btStock, btStockAndJoin,
    btNOShop = 132, btStypeAndShop, btKtypeAndJoin, btSelfAndShop,
    btPMtype = 136, btStockAndSelf, btJoinCust, btjoinselfAndShop,
    btStypeJoinAndAgent = 140, btCardType, btStockReceive, btSPtype,
    btPtypeGroup = 144, btShopReceive, btCtypeGroup, btTrueStock,
    btClerk = 148,
};

enum TDataType : std::uint8_t {
    dtTotal = 0, dtPrice, dtTaxRate, dtTaxPrice, dtQty, dtString, dtDate, dtInteger, dtDouble,
    dtIntegerPlus,
};

enum TBaseSelectOption : std::uint8_t {
    bopInsert = 0, bopDisplayQty, bopRemember, bopSelectClass, bopAllSelect, bopAllStrock,
    bopMultiSelect, bopGoodsType, bopSubject, bopFactGoods, bopCommission, bopSendCommission,
    bopRecommission, bopZeroGoods,
};

// A set of the older picker options, bit n for option n.
struct TBaseSelectOptions {
    std::uint16_t Bits = 0;
    bool Contains(TBaseSelectOption o) const { return (Bits >> o) & 1u; }
    TBaseSelectOptions& operator<<(TBaseSelectOption o)
    {
        Bits = std::uint16_t(Bits | (1u << o));
        return *this;
    }
};

// The kind's caption (the newer table, with kind 35 "库存列表").
std::string GetBtnCaption(TBtnType kind);
// The image number of a kind: its ordinal.
int GetBtnImageIndex(TBtnType kind);
// The tolerant number scan, always brought to four decimals.
double StrToFloatOld(std::string_view text);
// The value brought to four decimals, then written as its shortest text.
std::string FloatToStrOld(double value);
// Kinds whose button-edit text may only come from the picker.
bool IsPickerOnlyKind(TBasicType kind);

// ---- buttons and boxes ---------------------------------------------------------------

class TGBitbtn : public TBitBtn {
public:
    explicit TGBitbtn(TComponent* AOwner);
    TBtnType GetBtntype() const { return btntype_; }
    void SetBtntype(const TBtnType& v);
    TProperty<&TGBitbtn::GetBtntype, &TGBitbtn::SetBtntype> Btntype{this};
    int BtnTag = 0;
    bool ShowCaption = true;
    bool ShowCustomCaption = false;
    int CustomCaptionNo = 0;
    TNotifyEvent OnHintEvent;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    TBtnType btntype_ = gbtNone;
};

class TGSpeedBtn : public TSpeedButton {
public:
    explicit TGSpeedBtn(TComponent* AOwner);
    TBtnType GetBtntype() const { return btntype_; }
    void SetBtntype(const TBtnType& v);
    TProperty<&TGSpeedBtn::GetBtntype, &TGSpeedBtn::SetBtntype> Btntype{this};
    int BtnTag = 0;
    bool ShowCaption = true;
    bool ShowCustomCaption = false;
    int CustomCaptionNo = 0;
    TNotifyEvent OnHintEvent;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    TBtnType btntype_ = gbtNone;
};

class TGGroupBox : public TGroupBox {
public:
    explicit TGGroupBox(TComponent* AOwner) : TGroupBox(AOwner) {}
    TBasicType Basictype = btNo;
    bool ShowCaption = true;
    bool ShowCustomCaption = false;
    int CustomCaptionNo = 0;
};

class TGCheckBox : public TCheckBox {
public:
    explicit TGCheckBox(TComponent* AOwner) : TCheckBox(AOwner) {}
    TBasicType Basictype = btNo;
    TFrameWork FrameWork = fwNo;
    bool ShowCustomCaption = false;
    int CustomCaptionNo = 0;
    TNotifyEvent OnHintEvent;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// ---- labels ------------------------------------------------------------------------------

class TBoundLabel : public TSBoundLabel {
public:
    explicit TBoundLabel(TControl* AOwner) : TSBoundLabel(AOwner) {}
};

class TLabelLabel : public TSLabelLabel {
public:
    explicit TLabelLabel(TComponent* AOwner) : TSLabelLabel(AOwner) {}
    TBasicType BasicType = btNo;
    bool ShowCustomCaption = false;
    int CustomCaptionNo = 0;
};

// Caption-label properties the older labelled controls add.
struct TOldCaptionProps {
    TBasicType BasicType = btNo;
    bool ShowCustomCaption = false;
    int CustomCaptionNo = 0;
    bool IsConditionType = false;
};

template <class Base>
using TOldLabelled = karst::controls::Internal::TSLabelled<Base, TBoundLabel>;

// A plain edit with a caption label.
class TCustomLabelEdit : public TOldLabelled<TEdit>, public TOldCaptionProps {
public:
    explicit TCustomLabelEdit(TComponent* AOwner) : TOldLabelled<TEdit>(AOwner) {}
    int Sonnum = 0;
};

class TCustomLabelMemo : public TOldLabelled<TMemo>, public TOldCaptionProps {
public:
    explicit TCustomLabelMemo(TComponent* AOwner) : TOldLabelled<TMemo>(AOwner) {}
    int Sonnum = 0;
    TNotifyEvent ONHintEvent;
};

class TCustomLabelComBox : public TOldLabelled<TComboBox>, public TOldCaptionProps {
public:
    static constexpr int ValueColumns = 9;
    explicit TCustomLabelComBox(TComponent* AOwner) : TOldLabelled<TComboBox>(AOwner) {}
    std::string GetItemValue(int column, int index) const;
    void SetItemValue(int column, int index, const std::string& value);
    int Sonnum = 0;
    TFrameWork FrameWork = fwNo;
    TNotifyEvent OnHintEvent;

private:
    std::array<std::map<int, std::string>, ValueColumns> values_;
};

class TLabelComboBox : public TCustomLabelComBox {
public:
    explicit TLabelComboBox(TComponent* AOwner) : TCustomLabelComBox(AOwner) {}
};

class TLabelDate : public TOldLabelled<TDateTimePicker>, public TOldCaptionProps {
public:
    explicit TLabelDate(TComponent* AOwner) : TOldLabelled<TDateTimePicker>(AOwner) {}
    TFrameWork FrameWork = fwNo;
};

// The older empty date: the calendar has no tab stop, TabStop reaches only
// the mask edit, keys in the mask edit are the control's own OnKeyDown, and
// the focus given to the control goes to the mask edit.
class TEmptyDate : public TSEmptyDate {
public:
    explicit TEmptyDate(TComponent* AOwner);
    void SetTabStopAll(const bool& v) override;
};

class TLabelEmptyDate : public TOldLabelled<TEmptyDate>, public TOldCaptionProps {
public:
    explicit TLabelEmptyDate(TComponent* AOwner) : TOldLabelled<TEmptyDate>(AOwner) {}
    TFrameWork FrameWork = fwNo;
};

// ---- edits ----------------------------------------------------------------------------------

class TQelEdit : public TSEdit {
public:
    explicit TQelEdit(TComponent* AOwner) : TSEdit(AOwner) {}
    TDataType GetDataType() const { return TDataType(TSEdit::GetDataType()); }
    void SetDataType(const TDataType& v) { TSEdit::SetDataType(::TDataType(v)); }
    TProperty<&TQelEdit::GetDataType, &TQelEdit::SetDataType> DataType{this};
};

// The older button edit: numbers go through the older routines and
// negatives are never refused; its picker-only kinds are the older ones.
class TQelBtnEdit : public TSBtnEdit {
public:
    explicit TQelBtnEdit(TComponent* AOwner) : TSBtnEdit(AOwner) {}
    TBasicType BasicType = btNo;
    TDataType GetDataType() const { return TDataType(TSBtnEdit::GetDataType()); }
    void SetDataType(const TDataType& v) { TSBtnEdit::SetDataType(::TDataType(v)); }
    TProperty<&TQelBtnEdit::GetDataType, &TQelBtnEdit::SetDataType> DataType{this};
    void ExitCheck() override;

protected:
    bool PickerOnly() const override { return IsPickerOnlyKind(BasicType); }
};

class TCustomLabelBtnEdit : public TOldLabelled<TQelBtnEdit> {
public:
    explicit TCustomLabelBtnEdit(TComponent* AOwner);
    bool ShowCustomCaption = false;
    int CustomCaptionNo = 0;
    int Sonnum = 0;
    int Rec = 0;
    bool ParamIsID = false;
    bool ImmeEvaluate = false;
};

} // namespace older
