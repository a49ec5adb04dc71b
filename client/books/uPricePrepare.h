// The purchase-price analysis (进价分析): per supplier the lowest, average
// and latest purchase price of goods over a period, before discount, after
// discount and after tax; and the price curve (进价分析曲线) that lists the
// purchases one by one and draws their three prices over time.
#pragma once
#include "uMDIParent.h"

class TVibGrid;
class TChart;

class TfrmPricePrepare : public TfrmMDIParent {
public:
    explicit TfrmPricePrepare(TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtCurve = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void DeclareColumns();
    void LoadData();
    void QueryClick();
    // 进价曲线: the curve over a copy of this window's conditions.
    class TfrmPriceCurve* CurveClick();
};

class TfrmPriceCurve : public TfrmMDIParent {
public:
    TfrmPriceCurve(TComponent* AOwner, const TParamsList* conditions);
    TVibGrid* GrdMain = nullptr;
    TChart* Chart1 = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TSCheckBox* cb3D = nullptr;
    TSCheckBox* cbMarks = nullptr;
    TSCheckBox* cbSeries[3] = {nullptr, nullptr, nullptr};

    void DeclareColumns();
    // Loads the purchases and plots them.
    void LoadData();
    // 列表: between the list and the chart.
    void ListClick();
};

TfrmPricePrepare* OpenPricePrepare();
TfrmPriceCurve* OpenPriceCurve(const TParamsList* conditions, bool canPrint = true);
