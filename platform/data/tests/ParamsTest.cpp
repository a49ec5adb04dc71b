/*
 * Checks the parameter list, its packed form and the shape rules of packets and deltas.
 * PackageParams turns a TParams into an array with one entry per parameter, and UnpackParams
 * rebuilds a list from such an array. Between them, name, value, data type and kind must survive,
 * and a malformed array must leave the target list as it was.
 */
#include "DataPacket.h"
#include "Params.h"
#include <gtest/gtest.h>

TEST(Params, ParamByNameIgnoresCaseAndSetValueTypesTheParameter)
{
    TParams ps;
    // Both parameters start with an unknown type, and SetValue derives it from the value: a text
    // gives ftString, an int gives ftInteger.
    ps.CreateParam(TFieldType::ftUnknown, "@prm_Name", TParamType::ptUnknown).SetValue(Variant("x"));
    ps.CreateParam(TFieldType::ftUnknown, "@n", TParamType::ptInput).SetValue(Variant(3));
    EXPECT_EQ(ps.ParamByName("@PRM_NAME").DataType(), TFieldType::ftString);
    EXPECT_EQ(ps.ParamByName("@N").DataType(), TFieldType::ftInteger);
    EXPECT_EQ(ps.ParamByName("@n").AsInteger(), 3);
    EXPECT_EQ(ps.FindParam("@none"), nullptr);
    EXPECT_THROW(ps.ParamByName("@none"), EDatabaseError);
    EXPECT_THROW(ps.Items(2), EListError);
}

TEST(Params, PackageParamsShapesAndUnpackRoundTrip)
{
    TParams empty;
    // An empty list is packed as Null and not as an array of length 0.
    EXPECT_TRUE(PackageParams(empty).isNull());

    TParams ps;
    ps.CreateParam(TFieldType::ftInteger, "@RETURN_VALUE", TParamType::ptResult).SetValue(Variant(0));
    ps.CreateParam(TFieldType::ftString, "@szName", TParamType::ptInput).SetValue(Variant("商品"));
    ps.CreateParam(TFieldType::ftBCD, "@Amount", TParamType::ptOutput).SetValue(Variant("12.50"));
    ps.CreateParam(TFieldType::ftString, "@Msg", TParamType::ptInputOutput).SetValue(Variant::null());

    Variant all = PackageParams(ps);
    ASSERT_TRUE(all.isArray());
    ASSERT_EQ(all.count(), 4);
    EXPECT_EQ(all.lowBound(), 0);
    // An entry holds name, value, data type and kind in that order, the last two as numbers.
    EXPECT_EQ(all[1][0], Variant("@szName"));
    EXPECT_EQ(all[1][1], Variant("商品"));
    EXPECT_EQ(all[1][2], Variant(1));      // ftString
    EXPECT_EQ(all[1][3], Variant(1));      // input
    EXPECT_EQ(all[2][1], Variant(12.5));   // BCD travels as a double
    EXPECT_EQ(all[0][3], Variant(4));      // result

    // Keeps the output and the input/output parameter. The result parameter is not among them, so
    // @RETURN_VALUE is left out.
    Variant outs = PackageParams(ps, TParamTypes::OutputsOnly());
    ASSERT_EQ(outs.count(), 2);
    EXPECT_EQ(outs[0][0], Variant("@Amount"));
    EXPECT_EQ(outs[1][0], Variant("@Msg"));

    TParams back;
    UnpackParams(all, back);
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back[1].Name(), "@szName");
    EXPECT_EQ(back[1].AsString(), "商品");
    EXPECT_EQ(back[2].DataType(), TFieldType::ftBCD);
    EXPECT_EQ(back[3].ParamType(), TParamType::ptInputOutput);
    EXPECT_TRUE(back[3].IsNull());
}

TEST(Params, UnpackParamsLeavesTargetForNullAndReadsShortElements)
{
    TParams target;
    target.CreateParam(TFieldType::ftString, "@keep", TParamType::ptOutput);
    // Neither Null nor a plain number is an array, so both calls leave the list untouched.
    UnpackParams(Variant::null(), target);
    UnpackParams(Variant(5), target);
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target[0].Name(), "@keep");

    // Two-element entries: type from the value, kind unknown.
    Variant packet = VarArrayOf({VarArrayOf({Variant("@a"), Variant(1)}),
                                 VarArrayOf({Variant("@b"), Variant("t"), Variant(1)})});
    // A proper array replaces the list instead of adding to it: @keep is gone and two entries
    // remain.
    UnpackParams(packet, target);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target[0].DataType(), TFieldType::ftInteger);
    EXPECT_EQ(target[0].ParamType(), TParamType::ptUnknown);
    EXPECT_EQ(target[1].DataType(), TFieldType::ftString);

    // The entry has a name but no value, which is fewer than the two elements needed.
    EXPECT_THROW(UnpackParams(VarArrayOf({Variant("@a")}), target), EDatabaseError);
    EXPECT_EQ(target.Count(), 2);   // unchanged after the failure
}

TEST(DataPacket, ValidateChecksShapes)
{
    TDataPacket p;
    p.Columns = {{"A", TFieldType::ftInteger, 0, 0, false}};
    // The second row has two values for a single column.
    p.Rows = {{Variant(1)}, {Variant(2), Variant(3)}};
    EXPECT_THROW(p.Validate(), EDatabaseError);
    EXPECT_EQ(p.IndexOfColumn("a"), 0);

    TDelta d;
    d.Columns = p.Columns;
    d.Rows.push_back(TDeltaRow{TUpdateKind::ukInsert, {}, {Variant(1)}});
    d.Validate();
    // A modify needs old and new values. The insert above is valid with its old values empty, but
    // here the empty new values are an error.
    d.Rows.push_back(TDeltaRow{TUpdateKind::ukModify, {Variant(1)}, {}});
    EXPECT_THROW(d.Validate(), EDatabaseError);
}
