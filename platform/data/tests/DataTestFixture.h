// A small goods table used by the data set tests.
#pragma once
#include "ClientDataSet.h"
#include "platform/core/DateTime.h"

// Tests refer to these rows by position, Gid and value, so a changed, moved or added row alters
// expected results in the data set and filter tests alike.
inline TDataPacket GoodsPacket()
{
    TDataPacket p;
    p.Columns = {
        {"Gid", TFieldType::ftString, 20, 0, false},
        {"Name", TFieldType::ftString, 40, 0, false},
        {"Num", TFieldType::ftFloat, 0, 0, false},
        {"BilType", TFieldType::ftInteger, 0, 0, false},
        {"Red", TFieldType::ftString, 1, 0, false},
        {"RedOld", TFieldType::ftString, 1, 0, false},
        {"Date", TFieldType::ftDateTime, 0, 0, false},
        {"IsCheck", TFieldType::ftBoolean, 0, 0, false},
    };
    auto row = [](const char* gid, const char* name, Variant num, int bt, const char* red, const char* redOld,
                  TDateTime d, bool chk) {
        return std::vector<Variant>{Variant(gid), Variant(name), num, Variant(bt), Variant(red), Variant(redOld),
                                    Variant::fromDate(d), Variant(chk)};
    };
    p.Rows.push_back(row("0000100001", "苹果", Variant(12.5), 2, "F", "F", EncodeDate(2024, 3, 1), true));
    p.Rows.push_back(row("0000100002", "香蕉", Variant(0.0), 3, "T", "F", EncodeDate(2024, 3, 5), false));
    // The only Null in the table; the tests for Null order, Null search and Null comparison rest
    // on it.
    p.Rows.push_back(row("0000100003", "apple", Variant::null(), 12, "F", "T", EncodeDate(2024, 4, 1), false));
    p.Rows.push_back(row("0000200001", "Banana", Variant(-3.0), 13, "F", "F", EncodeDate(2024, 2, 29), true));
    // Adding 0.5 to a date means half a day, so this is 12:00 on the same day as the first row.
    p.Rows.push_back(row("0000200002", "O'Brien", Variant(7.0), 2, "F", "F", EncodeDate(2024, 3, 1) + 0.5, false));
    return p;
}

// The Gid of every visible record in cursor order.
inline std::vector<std::string> VisibleGids(TClientDataSet& ds)
{
    std::vector<std::string> out;
    // Rewinds first, so the result does not depend on where the cursor stood. The caller's
    // position is lost: the cursor ends on the last visible record with Eof set.
    ds.First();
    while (!ds.Eof()) {
        out.push_back(ds.FieldByName("gid")->AsString());
        ds.Next();
    }
    return out;
}
