// The fixture of the piece-rate suites: a fresh demo account set per test
// (current period March, January and February allocated) with the
// administrator logged in, an MDI main window, the piece-rate and payroll
// openers registered, and short forms of the piece-rate procedure calls.
#pragma once

#include "PayrollFixture.h"
#include "PieceRateOpeners.h"

#include "KarstOther.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <map>
#include <string>
#include <vector>

namespace prtest {

using Row = std::map<std::string, std::string>;

// The rows of a data set as texts by lower-case field name.
inline std::vector<Row> RowsOf(TClientDataSet& ds)
{
    // The walk starts at the first row and leaves the cursor past the last, so a caller that needs
    // a current row must move it again. A null field becomes empty text, the same as a blank one.
    std::vector<Row> out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        Row r;
        for (int i = 0; i < ds.FieldCount(); ++i)
            r[LowerCase(ds.Fields(i)->FieldName())] = ds.Fields(i)->IsNull() ? std::string() : Trim(ds.Fields(i)->AsString());
        out.push_back(std::move(r));
    }
    return out;
}

// Empty or non-numeric text gives 0, so a null amount reads as 0 here. A test that must tell null
// from zero compares the text itself.
inline double Num(const std::string& text) { return StrToFloatDef(Trim(text), 0); }

class PieceRateTest : public paytest::PayrollTest {
protected:
    // The base preparation runs first, then the openers, then March's dates. Begin and End are
    // filled once here and do not move when a test closes the month, so the default range of Piece
    // stays March.
    void PrepareClient() override
    {
        paytest::PayrollTest::PrepareClient();
        RegisterPieceRateOpeners();
        GetPeriodDates(3, Begin, End);
    }

    std::string Begin, End;   // March of the demo

    // "d_Gz_WorkList;1"
    int WorkList(const char* mode, char kind, long long id, const std::string& code = "", const std::string& name = "",
                 long long cid = 0, double price = 0, TClientDataSet* ds = nullptr)
    {
        // Names and values are matched by position, so both lists must change together. The kind
        // travels as a one-letter text: C for a class, O for an order.
        const TProcNames n = {"@szMode", "@szKind", "@szID", "@szPerSonCode", "@szName", "@szMemo", "@szCid", "@szPrice"};
        const TProcValues v = {Variant(mode), Variant(std::string(1, kind)), Variant(static_cast<int>(id)), Variant(code),
                               Variant(name), Variant(""), Variant(static_cast<int>(cid)), Variant(price)};
        // With a data set the call opens the rows into it, without one it just executes; the
        // procedure's return code comes back either way.
        return ds ? DmOpenProc("d_Gz_WorkList;1", n, v, ds) : DmExecuteProc("d_Gz_WorkList;1", n, v);
    }
    // Adds a work class or order and gives its id (0 when refused).
    long long AddClass(const std::string& code, const std::string& name)
    {
        // A successful add returns 0 and not the new id, so the id is looked up by the code
        // afterwards. The code goes into the SQL text as it is and must hold no quote.
        if (WorkList("A", 'C', 0, code, name) != 0)
            return 0;
        return Id("select Id from d_Gz_WorkClass where PerSonCode = '" + code + "'");
    }
    long long AddOrder(const std::string& code, const std::string& name, long long cid, double price)
    {
        if (WorkList("A", 'O', 0, code, name, cid, price) != 0)
            return 0;
        return Id("select id from d_Gz_WorkOrder where PerSonCode = '" + code + "'");
    }
    long long Id(const std::string& sql)
    {
        const Variant v = Scalar(sql);
        return v.isEmptyOrNull() ? 0 : v.toInt64();
    }

    // "d_Gz_PieceRate;1"
    int Piece(const char* mode, long long id, const std::string& eid, const std::string& date, long long oid, double num,
              double amount, TClientDataSet* ds = nullptr, const std::string& begin = "", const std::string& end = "")
    {
        // An add returns the new record's id and a refusal a negative code, so tests check for a
        // result above 0. Leaving begin and end empty sends March; a record of another month needs
        // that month's range as well as its date.
        const TProcNames n = {"@szMode", "@szID",  "@szEID", "@szDateBegin", "@szDateEnd",
                              "@szDate", "@szOID", "@szNum", "@szAmount"};
        const TProcValues v = {Variant(mode),  Variant(static_cast<int>(id)),  Variant(eid),
                               Variant(begin.empty() ? Begin : begin),
                               Variant(end.empty() ? End : end), Variant(date), Variant(static_cast<int>(oid)),
                               Variant(num), Variant(amount)};
        return ds ? DmOpenProc("d_Gz_PieceRate;1", n, v, ds) : DmExecuteProc("d_Gz_PieceRate;1", n, v);
    }
    int ListPeriod(int period, TClientDataSet& ds)
    {
        // Id 0 with mode S asks for the whole period in place of one record. The result is 1 for a
        // locked period and 0 for an open one.
        std::string b, e;
        GetPeriodDates(period, b, e);
        return Piece("S", 0, "", "", 0, 0, 0, &ds, b, e);
    }

    // "d_Gz_PayModal;1" and "d_Gz_PayModalDetail;1"
    int Templ(const char* mode, long long mid, const std::string& name = "", const std::string& code = "", int disabled = 0,
              TClientDataSet* ds = nullptr)
    {
        const TProcNames n = {"@szMode", "@szMID", "@szName", "@szPerSonCode", "@szDelete"};
        const TProcValues v = {Variant(mode), Variant(static_cast<int>(mid)), Variant(name), Variant(code), Variant(disabled)};
        return ds ? DmOpenProc("d_Gz_PayModal;1", n, v, ds) : DmExecuteProc("d_Gz_PayModal;1", n, v);
    }
    int Line(const char* mode, long long mid, const std::string& eid, long long oid, double num, int disabled = 0,
             long long mdid = 0, TClientDataSet* ds = nullptr)
    {
        // Zero ids go out as empty text here, where the calls above send them as the number 0.
        const TProcNames n = {"@szMode", "@szMID", "@szEID", "@szOID", "@szNum", "@szDelete", "@szMDID"};
        const TProcValues v = {Variant(mode),     Variant(mid ? std::to_string(mid) : std::string()), Variant(eid),
                               Variant(oid ? std::to_string(oid) : std::string()), Variant(num), Variant(disabled),
                               Variant(mdid ? std::to_string(mdid) : std::string())};
        return ds ? DmOpenProc("d_Gz_PayModalDetail;1", n, v, ds) : DmExecuteProc("d_Gz_PayModalDetail;1", n, v);
    }

    // "d_Gz_WorkListStat;1" and "d_Gz_GetWorkList;1" over March.
    std::vector<Row> Stat(const std::string& cid)
    {
        // An empty cid gives a row per class; a class id gives that class's orders.
        TSClientDataSet ds;
        DmOpenProc("d_Gz_WorkListStat;1", {"@szCid", "@szDateBegin", "@szDateEnd"},
                   {Variant(cid), Variant(Begin), Variant(End)}, &ds);
        return RowsOf(ds);
    }
    std::vector<Row> GetWorkList(const char* mode, const std::string& did)
    {
        TSClientDataSet ds;
        DmOpenProc("d_Gz_GetWorkList;1", {"@szMode", "@szDid", "@szDateBegin", "@szDateEnd"},
                   {Variant(mode), Variant(did), Variant(Begin), Variant(End)}, &ds);
        return RowsOf(ds);
    }

    long long Count(const std::string& table) { return Id("select count(*) from " + table); }

    // Marks March's pay as allocated, the way the payroll's allocation does.
    void AllocateMarch()
    {
        // Employee -1 and item -1 on March's first day make the marker row; after it the list of
        // March returns 1 and writes to it return -3.
        Exec("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('-1', '-1', '" + Begin + "', 1)");
    }
};

} // namespace prtest
