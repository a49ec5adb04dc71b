// A demo account set with the helpers the voucher suites share: saving a
// voucher through the client's SaveCount with the texts the window renders,
// calling the voucher procedures, and the books' check after every test.
#pragma once

#include "LedgerChecker.h"
#include "uVoucherTexts.h"

#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "database/TemplateBuilder.h"
#include "platform/data/Params.h"
#include "uClientDataSet.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ledgertest {

struct VLine {
    std::string bid;
    double debit = 0, lend = 0;
    std::string memo, uid, eid, did;
};

struct VHead {
    std::string date = std::to_string(karst::database::DemoYear) + "-03-05";
    int no = 0;
    int counttype = 1;
    std::string summary = "test";
    std::string type = "1";
    int sourceBilId = 0;
};

inline std::string Day(const char* mmdd) { return std::to_string(karst::database::DemoYear) + "-" + mmdd; }

// Saves a March voucher through the client's SaveCount with the texts the
// window renders: new when oldId is 0. `alongside` is a statement saved in
// the same text after the lines (as the payroll saves its mark with its
// vouchers).
inline int SaveTestVoucher(const VHead& h, const std::vector<VLine>& lines, int oldId = 0, std::string* error = nullptr,
                           const std::string& alongside = {})
{
    karst::ledger::TTitleCount t;
    karst::ledger::TAccounCols cols;
    t.Biltype = 81;
    t.Date = h.date;
    t.Type = h.type;
    t.summary = h.summary;
    t.counttype = h.counttype;
    t.No = h.no;
    t.period = 3;
    t.InPutId = OperatorID;   // the maker is the operator logged in
    t.draft = 3;
    t.SourceBilId = h.sourceBilId;
    for (const VLine& l : lines) {
        auto& d = cols.AddRow();
        d.Biltype = 81;
        d.DATE = h.date;
        d.period = 3;
        d.Bid = l.bid;
        d.debit = l.debit;
        d.lend = l.lend;
        d.memo = l.memo;
        d.Uid = l.uid;
        d.Eid = l.eid;
        d.Did = l.did;
    }
    std::string title, detail, err;
    t.GetStrTitle(title);
    cols.GetStrDetail(detail);
    if (!alongside.empty())
        detail += " " + alongside;
    const int rc = DmSaveCount(title, detail, oldId, err);
    if (error)
        *error = err;
    return rc;
}

template <class Base>
class LedgerFixtureT : public karst::testing::ClientTest<Base> {
protected:
    void TearDown() override
    {
        if (!::testing::Test::HasFatalFailure() && this->dm)
            ExpectBooksHold();
        karst::testing::ClientTest<Base>::TearDown();
    }

    QueryFn Q()
    {
        return [this](const std::string& sql) { return this->Query(sql); };
    }
    void ExpectBooksHold()
    {
        const int period = static_cast<int>(this->Scalar("select SValue from d_SystemData where SName = 'Period'").toInt64());
        const auto faults = CheckLedger(Q(), period);
        for (const auto& f : faults)
            ADD_FAILURE() << f;
    }
    long long Count(const std::string& sql) { return this->Scalar(sql).isEmptyOrNull() ? 0 : this->Scalar(sql).toInt64(); }
    double Real(const std::string& sql) { return this->Scalar(sql).isEmptyOrNull() ? 0 : this->Scalar(sql).toDouble(); }
    long long LastVoucher() { return Count("select max(BilId) from d_CW_Bilndx"); }

    // Saves through the client's SaveCount: new when oldId is 0.
    int Save(const VHead& h, const std::vector<VLine>& lines, int oldId = 0, std::string* error = nullptr)
    {
        return SaveTestVoucher(h, lines, oldId, error);
    }
    int Proc(const std::string& name, const TProcNames& names, const TProcValues& values, TParams* out = nullptr)
    {
        return DmExecuteProc(name, names, values, out);
    }
    // The rows a book's procedure gives, each by its field names, as the
    // window's data set holds them.
    std::vector<std::map<std::string, Variant>> Open(const std::string& proc, const TProcNames& names, const TProcValues& values,
                                                     TParams* out = nullptr, int* rc = nullptr)
    {
        TClientDataSet ds;
        const int r = DmOpenProc(proc, names, values, &ds, out);
        if (rc)
            *rc = r;
        std::vector<std::map<std::string, Variant>> rows;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            std::map<std::string, Variant> row;
            for (int i = 0; i < ds.FieldCount(); ++i)
                row[ds.Fields(i)->FieldName()] = ds.Fields(i)->AsVariant();
            rows.push_back(std::move(row));
        }
        return rows;
    }
    int Check(int mode, long long id, const std::string& who, std::string* message = nullptr)
    {
        TParams out;
        const int rc = Proc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                            {Variant(mode), Variant(id), Variant(who), Variant(""), Variant(""), Variant("")}, &out);
        if (message) {
            const TParam* p = out.FindParam("@ErrorMessage");
            *message = p ? p->AsString() : std::string();
        }
        return rc;
    }
    int Red(long long id, const std::string& date, std::string* message = nullptr)
    {
        TParams out;
        const int rc = Proc("D_CW_CreateAccountAginRed;1", {"@nBilID", "@NewDate", "@InPutID", "@ErrorMessage"},
                            {Variant(id), Variant(date), Variant("00000"), Variant("")}, &out);
        if (message) {
            const TParam* p = out.FindParam("@ErrorMessage");
            *message = p ? p->AsString() : std::string();
        }
        return rc;
    }
    int Delete(long long id, std::string* message = nullptr)
    {
        TParams out;
        const int rc = Proc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {Variant(id), Variant("")}, &out);
        if (message) {
            const TParam* p = out.FindParam("@Msg");
            *message = p ? p->AsString() : std::string();
        }
        return rc;
    }
    // A cash receipt of `amount` against main income.
    std::vector<VLine> CashSale(double amount, const std::string& memo = "收现")
    {
        return {{"0000100003", amount, 0, memo}, {"0000300001", 0, amount, memo}};
    }
};

using LedgerFixture = LedgerFixtureT<::testing::Test>;

} // namespace ledgertest
