// A fresh demo set, a logged-in administrator with the session values a
// login sets, the bill windows' openers, and recording stand-ins for the
// dialogs of other windows (the picker answers with the records a test
// chooses).
#pragma once

#include "DocumentOpeners.h"
#include "uBilBuySale.h"
#include "uBilMoney.h"
#include "uBilStock.h"

#include "testing/ClientUiFixture.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "KarstOther.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace documentstest {

class DocumentsTest : public karst::testing::ClientUiTest {
protected:
    // What the picker stand-in answers next (empty: nothing chosen).
    TCArray Chosen;
    // The stand-ins' calls, by opener name.
    std::map<std::string, int> Calls;
    // The source-bill stand-in fills the request with this.
    std::function<bool(TSourceBillRequest&)> SourceBill;
    std::map<int, bool> SavedSwitches;

    void SetUp() override
    {
        ClientUiTest::SetUp();
        if (HasFatalFailure())
            return;
        // Clean figures: no default tax.
        Exec("update d_SystemData set SValue = '0' where SName = 'DefaultTax'");
        LoadSystemSwitches();
        LoadCurrentPeriod();
        LoadNumberDigits();
        CanViewCost = true;
        DiscountAccountId = Trim(Scalar("select sysid from d_cw_ralation where namecn = '销售优惠'").toString());
        RegisterDocumentOpeners();
        TOpenerTable& t = TOpenerTable::Instance();
        t.Register(SelectBaseOpenerName, [this](const TOpenerArgs& a) {
            ++Calls[SelectBaseOpenerName];
            auto* r = static_cast<TSelectBaseRequest*>(a.Params);
            if (!r || Chosen.empty())
                return false;
            r->Result = Chosen;
            return true;
        });
        t.Register("SelectSourceBill", [this](const TOpenerArgs& a) {
            ++Calls["SelectSourceBill"];
            auto* r = static_cast<TSourceBillRequest*>(a.Params);
            return r && SourceBill && SourceBill(*r);
        });
        for (const char* name : {"SelectGoodsPrice", "OpenMoreAccountIO", "OpenMoneyProcess", "OpenBilCount"})
            t.Register(name, [this, name](const TOpenerArgs&) {
                ++Calls[name];
                return true;
            });
    }
    void TearDown() override
    {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<TfrmBillParent*>(Screen->Forms(i))) {
                f->OnCloseQuery = nullptr;
                delete f;
            }
        for (const auto& [n, on] : SavedSwitches)
            SystemSwitches[n] = on;
        ClientUiTest::TearDown();
    }
    void Switch(int n, bool on)
    {
        if (!SavedSwitches.count(n))
            SavedSwitches[n] = SystemSwitches[n];
        SystemSwitches[n] = on;
        Exec("update d_SystemCon set Stats = " + std::string(on ? "1" : "0") + " where ConId = " + std::to_string(n));
    }

    template <class T>
    T* OpenedWindow()
    {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<T*>(Screen->Forms(i)))
                return f;
        return nullptr;
    }
    // Opens the menu function and returns its window.
    template <class T>
    T* OpenFromMenu(const std::string& function)
    {
        OpenFunctionByCaption(0, 0, function);
        return OpenedWindow<T>();
    }

    static TCRecord Goods(const std::string& id, const std::string& code, const std::string& name, int costKind = 0)
    {
        TCRecord r;
        r.ID = id;
        r.PersonCode = code;
        r.FullName = name;
        r.UnitRate1 = 1;
        r.costKind = costKind;
        return r;
    }
    static void SetHeader(TfrmBillParent* f, const std::string& field, const std::string& id, const std::string& text)
    {
        TSLabelBtnEdit* e = f->HeaderEdit(field);
        ASSERT_NE(e, nullptr) << field;
        e->Typeid = id;
        e->Text = text;
        f->HeaderEditChange(e);
    }
    // Picks goods on line `row` through the picker stand-in.
    void Pick(TfrmBillParent* f, int row, TCArray goods)
    {
        Chosen = std::move(goods);
        f->GrdMain->Row = row;
        f->GrdMain->Col = f->GrdMain->Columns->ColumnIndex("GFULLNAME");
        f->GridDblClick();
        Chosen.clear();
    }
    // Types a quantity (or any cell) and leaves the cell.
    static void Type(TfrmBillParent* f, const char* column, int row, const std::string& value)
    {
        const int c = f->GrdMain->Columns->ColumnIndex(column);
        f->GrdMain->Row = row;
        f->GrdMain->Col = c;
        f->GridBeforeEdit(c, row);
        f->GrdMain->SetCellByName(column, row, value);
        f->GridAfterEdit(c, row);
    }
    // Opens the bill window of the menu function with the partner and the
    // main store (总仓) in its header and `goods` picked from line 1 on.
    template <class T>
    T* OpenBill(const std::string& function, const std::string& partner, const std::string& partnerName, TCArray goods)
    {
        auto* f = OpenFromMenu<T>(function);
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        SetHeader(f, "UID", partner, partnerName);
        SetHeader(f, "SID", "00001", "总仓");
        Pick(f, 1, std::move(goods));
        return f;
    }
    double Num(const std::string& sql) { return Scalar(sql).toDouble(); }
    double StockNum(const std::string& gid, const std::string& sid)
    {
        return Num("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + gid + "' and SId = '" + sid + "'");
    }
    double StockAmount(const std::string& gid, const std::string& sid)
    {
        return Num("select coalesce(sum(Amount), 0) from d_stockGoods where Gid = '" + gid + "' and SId = '" + sid + "'");
    }
    int LastBill(int type, int draft = 2)
    {
        return Scalar("select coalesce(max(BilId), 0) from d_Bilndx where BilType = " + std::to_string(type) +
                      " and Draft = " + std::to_string(draft))
            .toInt();
    }
    // 存为草稿 in the bill window; the draft of bill type `type` kept, or 0.
    int SaveAsDraft(TfrmBillParent* f, int type)
    {
        ExpectMsgDlg("存为草稿成功");
        f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
        Modal.Verify();
        return LastBill(type, 3);
    }
};

} // namespace documentstest
