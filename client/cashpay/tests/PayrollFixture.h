// The fixture of the payroll suites: a fresh demo account set per test with
// the administrator logged in, the payroll openers registered and an MDI
// main window; the current period and its close as the books do it.
#pragma once

#include "testing/ClientUiFixture.h"

#include "PayrollOpeners.h"
#include "uClientDM.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include <memory>

namespace paytest {

class PayrollTest : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override
    {
        RegisterPayrollOpeners();
        LoadNumberDigits();
    }
    int Period() const { return static_cast<int>(Scalar("select SValue from d_SystemData where SName = 'Period'").toInt()); }

    // Carries profit and loss forward, audits and posts every voucher of
    // the current period, then closes it.
    void CloseMonth()
    {
        TParams carried;
        const int carry = DmExecuteProc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                                        {Variant(1), Variant(""), Variant(OperatorID), Variant(0), Variant("")}, &carried);
        ASSERT_TRUE(carry == 0 || carry == -2) << carry;   // -2: nothing to carry
        Exec("update d_CW_Bilndx set Checke = '00003', Accounter = '00003' where period = " + std::to_string(Period()));
        TParams out;
        const int rc = DmExecuteProc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(0), Variant("")}, &out);
        ASSERT_EQ(rc, 0) << (out.FindParam("@ErrorMessage") ? out.FindParam("@ErrorMessage")->AsString() : "");
    }

    // The base-record picker answers with this one record.
    void PickRecord(const std::string& id, const std::string& fullName)
    {
        ReplaceOpener(SelectBaseOpenerName, [id, fullName](const TOpenerArgs& a) {
            auto* request = static_cast<TSelectBaseRequest*>(a.Params);
            TCRecord chosen;
            chosen.ID = id;
            chosen.FullName = fullName;
            request->Result.push_back(chosen);
            return true;
        });
    }

    template <class F> F* Child()
    {
        for (int i = 0; i < Main->MDIChildCount(); ++i)
            if (auto* f = dynamic_cast<F*>(Main->MDIChildren(i)))
                return f;
        return nullptr;
    }
};

} // namespace paytest
