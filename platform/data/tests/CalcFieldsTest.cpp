#include "ClientDataSet.h"
#include "DataTestFixture.h"
#include "platform/core/Format.h"
#include <gtest/gtest.h>

namespace {

// A data set that adds "Double" (Num * 2 as text) and turns "Red" into a
// calculated field, the way the client's calculated-field data set does.
class CalcDataSet : public TClientDataSet {
public:
    int createCount = 0;
    int calcCount = 0;

protected:
    void CreateFields() override
    {
        TClientDataSet::CreateFields();
        ++createCount;
        AddCalculatedField("Double");
        MakeCalculated(FieldByName("Red"));
    }
    void DoOnCalcFields() override
    {
        TClientDataSet::DoOnCalcFields();
        ++calcCount;
        TField* num = FieldByName("Num");
        FieldByName("Double")->SetAsString(num->IsNull() ? "" : FloatToStr(num->AsFloat() * 2));
        FieldByName("Red")->SetAsString(FieldByName("BilType")->AsInteger() > 10 ? "T" : "F");
    }
};

} // namespace

TEST(ClientDataSetCalcFields, SubclassAddsAndComputesCalculatedFields)
{
    CalcDataSet ds;
    ds.SetData(GoodsPacket());
    EXPECT_EQ(ds.createCount, 1);
    EXPECT_EQ(ds.calcCount, 5);
    EXPECT_EQ(ds.FieldCount(), 9);
    TField* dbl = ds.FieldByName("double");
    EXPECT_TRUE(dbl->Calculated());
    EXPECT_EQ(dbl->DataType(), TFieldType::ftString);
    EXPECT_EQ(dbl->Size(), 20);
    EXPECT_TRUE(ds.FieldByName("Red")->Calculated());

    ds.First();
    EXPECT_EQ(dbl->AsString(), "25");
    EXPECT_EQ(ds.FieldByName("Red")->AsString(), "F");
    ds.SetRecNo(3);
    EXPECT_EQ(dbl->AsString(), "");
    EXPECT_EQ(ds.FieldByName("Red")->AsString(), "T");

    // Calculated fields are read-only outside the calculation.
    ds.Edit();
    EXPECT_THROW(dbl->SetAsString("x"), EDatabaseError);
    ds.FieldByName("Num")->SetAsFloat(4);
    ds.Post();   // recalculates that record
    EXPECT_EQ(dbl->AsString(), "8");

    // Filters and sorting see calculated values.
    ds.SetFilter("Double = '8' or Red = 'T'");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 2);

    // The packet handed over keeps the data columns only.
    TDataPacket p = ds.Data();
    EXPECT_EQ(p.ColumnCount(), 8);
}

TEST(ClientDataSetCalcFields, OnCalcFieldsEventWorksWithoutSubclass)
{
    TClientDataSet ds;
    int calls = 0;
    ds.OnCalcFields = [&](TClientDataSet*) { ++calls; };
    ds.SetData(GoodsPacket());
    EXPECT_EQ(calls, 0);   // no calculated field: nothing to compute
}
