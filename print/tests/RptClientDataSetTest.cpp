/*
 * Tests how a client data set computes expression fields beside the columns of a data packet. The
 * expression cases declare fields with AddExpressionField, normally before SetData, because the
 * fields come into being when a packet is loaded. SetData also evaluates the expressions, so a bad
 * figure or an unknown column surfaces there as an exception, before a field is read. The type
 * declared for a field decides how the columns in its expression are read, so one column can serve
 * as figure, text or Boolean. Record moves and index names are checked apart from expressions.
 */
#include "print/core/RptClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// B holds figures as texts, so expressions over A and B exercise the conversion as well as the
// arithmetic. The values of a row stand in the order of Columns.
TDataPacket Body() {
    TDataPacket p;
    p.Columns = {{"A", TFieldType::ftInteger, 0, 0, false},
                 {"B", TFieldType::ftString, 20, 0, false},
                 {"品名", TFieldType::ftString, 40, 0, false}};
    p.Rows.push_back({Variant(3), Variant("2.5"), Variant("螺丝")});
    p.Rows.push_back({Variant(4), Variant("0.5"), Variant("螺母")});
    return p;
}

// Turns both outcomes into a string, so one comparison covers success and the exact error text.
// Something thrown that does not derive from std::exception passes through to the test.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(RptClientDataSet, ExpressionFieldsBesideThePacketColumns) {
    TRptClientDataSet ds;
    ds.AddExpressionField("F", "A*B", TFieldType::ftFloat);
    // As a text field this joins instead of adding: "3" and "2.5" give "32.5", not 5.5.
    ds.AddExpressionField("S", "A+B", TFieldType::ftString);
    ds.AddExpressionField("N", "A*2", TFieldType::ftInteger);
    // A Boolean field reads every field it names as a Boolean, so A > 3 is
    // TRUE > 3, an integer comparison of 1 with 3.
    ds.AddExpressionField("Big", "a > 3", TFieldType::ftBoolean);
    // A count of 2 yields one hanzi, so copy counts a hanzi as two, as in GBK, although the
    // strings here are UTF-8.
    ds.AddExpressionField("T", "copy(品名, 1, 2)", TFieldType::ftString);
    ds.SetData(Body());
    // Three packet columns plus five expression fields.
    EXPECT_EQ(ds.FieldCount(), 8);
    EXPECT_EQ(ds.ExpressionFieldCount(), 5);
    ds.First();
    EXPECT_DOUBLE_EQ(ds.FieldByName("F")->AsFloat(), 7.5);
    EXPECT_EQ(ds.FieldByName("S")->AsString(), "32.5");
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 6);
    EXPECT_FALSE(ds.FieldByName("Big")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("T")->AsString(), "螺");
    EXPECT_EQ(ds.FieldByName("品名")->AsString(), "螺丝");
    ds.Next();
    EXPECT_DOUBLE_EQ(ds.FieldByName("F")->AsFloat(), 2.0);
    EXPECT_FALSE(ds.FieldByName("Big")->AsBoolean());
}

TEST(RptClientDataSet, DeclaringAgainReplacesTheEntry) {
    TRptClientDataSet ds;
    ds.AddExpressionField("F", "A", TFieldType::ftFloat);
    ds.AddExpressionField("F", "A+1", TFieldType::ftFloat);
    ASSERT_EQ(ds.ExpressionFieldCount(), 1);
    EXPECT_EQ(ds.ExpressionFields()[0], "F=A+1");
    ds.SetData(Body());
    // Read without First: after SetData the cursor stands on the first record, where A is 3, so
    // A+1 gives 4.
    EXPECT_DOUBLE_EQ(ds.FieldByName("F")->AsFloat(), 4);
    // Declared on an open data set: listed, but without a field.
    ds.AddExpressionField("G", "A", TFieldType::ftDate);
    EXPECT_EQ(ds.ExpressionFieldCount(), 2);
    EXPECT_EQ(ds.FindField("G"), nullptr);
    // Clearing drops the computed field F along with the list, while the packet's three columns
    // and two records stay open.
    ds.ClearExpressionFields();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(RptClientDataSet, BlankTextsCountNothingInFigures) {
    // A bill's lines come as texts; a line whose 数量 or 折扣 is left empty
    // computes with 0 (a Boolean reads false), as the totals count it,
    // where the empty text failed the conversion and refused the print.
    TDataPacket p;
    p.Columns = {{"数量", TFieldType::ftString, 10, 0, false}, {"单价", TFieldType::ftString, 10, 0, false},
                 {"折扣", TFieldType::ftString, 10, 0, false}};
    p.Rows.push_back({Variant("2"), Variant("1.25"), Variant("0.9")});
    // The discount here is two spaces, so a text of blanks alone must count as 0 just like the
    // empty one.
    p.Rows.push_back({Variant(""), Variant("1.25"), Variant("  ")});
    p.Rows.push_back({Variant("3"), Variant("0.5"), Variant("")});
    TRptClientDataSet ds;
    ds.AddExpressionField("金额", "数量*单价", TFieldType::ftFloat);
    // A blank discount reads 0 and takes the second branch: 3*0.5 = 1.5 in the last record,
    // against 2*1.25*0.9 = 2.25 in the first.
    ds.AddExpressionField("折后", "IF(折扣 > 0, 数量*单价*折扣, 数量*单价)", TFieldType::ftFloat);
    ds.AddExpressionField("件", "数量+1", TFieldType::ftInteger);
    ds.AddExpressionField("有折", "折扣", TFieldType::ftBoolean);
    // A text field keeps the blank as an empty text and puts no 0 in its place, hence "*1.25" for
    // the second record.
    ds.AddExpressionField("说明", "数量+'*'+单价", TFieldType::ftString);
    ASSERT_EQ(Message([&] { ds.SetData(p); }), "no error");
    struct Want {
        double amount, discounted;
        int pieces;
        const char* text;
    } want[] = {{2.5, 2.25, 3, "2*1.25"}, {0, 0, 1, "*1.25"}, {1.5, 1.5, 4, "3*0.5"}};
    ds.First();
    for (const auto& w : want) {
        SCOPED_TRACE(ds.RecNo());
        EXPECT_DOUBLE_EQ(ds.FieldByName("金额")->AsFloat(), w.amount);
        EXPECT_DOUBLE_EQ(ds.FieldByName("折后")->AsFloat(), w.discounted);
        EXPECT_EQ(ds.FieldByName("件")->AsInteger(), w.pieces);
        EXPECT_EQ(ds.FieldByName("说明")->AsString(), w.text);
        ds.Next();
    }
    // Records count from 1, so this is the one with the blank quantity and discount.
    ds.GoToRecord(2);
    EXPECT_FALSE(ds.FieldByName("有折")->AsBoolean());
    // A text that is no figure still fails.
    TRptClientDataSet bad;
    bad.AddExpressionField("金额", "数量*单价", TFieldType::ftFloat);
    // Rows counts from 0, so this spoils the second record; SetData evaluates past the first
    // record and fails on it.
    p.Rows[1][0] = Variant("两");
    EXPECT_EQ(Message([&] { bad.SetData(p); }), "'两' is not a valid floating point value");
}

TEST(RptClientDataSet, Failures) {
    {
        TRptClientDataSet ds;
        // With no packet loaded the type is refused at the declaration itself, whereas the open
        // data set in the test above took an ftDate field into its list.
        EXPECT_EQ(Message([&] { ds.AddExpressionField("D", "A", TFieldType::ftDate); }),
                  "[AddExpressionField] 中不支持 ftDate 类型表达式字段");
    }
    {
        TRptClientDataSet ds;
        ds.AddExpressionField("F", "A*Missing", TFieldType::ftFloat);
        // The message quotes the expression as written but the missing field in upper case. The
        // failed load leaves the declaration in the list.
        EXPECT_EQ(Message([&] { ds.SetData(Body()); }), "表达式 A*Missing 计算出错，不能使用不存在的字段 MISSING");
        EXPECT_EQ(ds.ExpressionFieldCount(), 1);
    }
    {
        TRptClientDataSet ds;
        ds.AddExpressionField("F", "A(1)", TFieldType::ftFloat);
        EXPECT_EQ(Message([&] { ds.SetData(Body()); }), "Identifier A does not require parameters");
    }
    {
        TRptClientDataSet ds;
        ds.SetData(Body());
        EXPECT_EQ(Message([&] { ds.CalculateExpression("A", TFieldType::ftDate); }),
                  "CalculateExpression 中不支持 ftDate 类型表达式字段");
        // A blank expression gives an empty value, not an error.
        EXPECT_TRUE(ds.CalculateExpression("  ", TFieldType::ftString).isEmpty());
    }
}

TEST(RptClientDataSet, GoToRecordStaysInRange) {
    TRptClientDataSet ds;
    ds.SetData(Body());
    ds.GoToRecord(2);
    EXPECT_EQ(ds.RecNo(), 2);
    // Valid numbers run from 1 to the record count, here 2. Both 0 and 3 are ignored without an
    // error and the cursor stays put.
    ds.GoToRecord(0);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.GoToRecord(3);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.GoToRecord(1);
    EXPECT_EQ(ds.RecNo(), 1);
    ds.SetIndexFieldNames("B");
    ds.DropCurrentIndex();
    EXPECT_EQ(ds.IndexFieldNames(), "");
}

TEST(RptClientDataSet, ATextFieldComparesFiguresWithNumbersAsFigures) {
    // A text field reads the fields it names as texts; against a number
    // written in its expression such a text is compared as a figure:
    // compared byte by byte, 200 > 1000 held and 0.00 = 0 did not, so a
    // remark IF(金额 > 1000, '大额', '') marked every amount from 2 up.
    TDataPacket p;
    p.Columns = {{"金额", TFieldType::ftString, 20, 0, false}, {"数量", TFieldType::ftString, 20, 0, false},
                 {"编号", TFieldType::ftString, 20, 0, false}};
    p.Rows.push_back({Variant("200"), Variant("0.00"), Variant("A10")});
    // "A9" sorts after "A2", while "A10" sorts before it because '1' is below '2'; comparing the
    // numbers inside the codes would put A10 last.
    p.Rows.push_back({Variant("1500.5"), Variant("3"), Variant("A9")});
    p.Rows.push_back({Variant("-1200"), Variant("-1"), Variant("10")});
    TRptClientDataSet ds;
    ds.AddExpressionField("备注", "IF(金额 > 1000, '大额', '')", TFieldType::ftString);
    ds.AddExpressionField("赠品", "IF(数量 = 0, '赠品', '')", TFieldType::ftString);
    // The number stands on the left here, so the figure comparison must work from either side.
    ds.AddExpressionField("退", "IF(0 > 数量, '退', '')", TFieldType::ftString);
    // Texts against texts still compare as texts.
    ds.AddExpressionField("序", "IF(编号 < 'A2', '前', '后')", TFieldType::ftString);
    ds.SetData(p);
    const std::vector<std::vector<std::string>> want = {{"", "赠品", "", "前"}, {"大额", "", "", "后"}, {"", "", "退", "前"}};
    ds.First();
    for (const auto& w : want) {
        SCOPED_TRACE(ds.RecNo());
        // The outer parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((std::vector<std::string>{ds.FieldByName("备注")->AsString(), ds.FieldByName("赠品")->AsString(),
                                            ds.FieldByName("退")->AsString(), ds.FieldByName("序")->AsString()}),
                  w);
        ds.Next();
    }
}
