// The procedure registry: look-up, binding and coercion of arguments,
// results (rows, return value and outputs in one call), transactions, and
// EXEC inside SQL texts.
#include "SqlFixture.h"

using namespace karst::sql;
using karst::sql::testing::HomeFixture;

namespace {

// The tests count on these rows: two for group 1, one for group 2 and none for group 9. d_Log
// starts empty, so the first Id it hands out is 1.
const char* kSchema = R"(
CREATE TABLE d_Right (GroupId INTEGER, ModuleNo INTEGER, Detail VARCHAR(50) COLLATE CHS);
CREATE TABLE d_Log (Id INTEGER PRIMARY KEY AUTOINCREMENT, Text VARCHAR(100) COLLATE CHS);
INSERT INTO d_Right VALUES (1, 10, 'TTF'), (1, 11, 'FFF'), (2, 10, 'TTT');
)";

// Builds the three procedures the fixture's tests call. Parameter order matters, since results are
// read back by index and EXEC can pass arguments by position.
ProcedureRegistry makeRegistry()
{
    ProcedureRegistry r;
    // Echoes its inputs; counts rights of a group into an output; returns rows.
    r.add({"d_GetRights",
           {{"@GroupId", DataType::Integer},
            {"@Kind", DataType::String, 4, ParamDirection::Input, Variant("ALL")},
            {"@Count", DataType::Integer, 0, ParamDirection::Output},
            {"@Echo", DataType::String, 0, ParamDirection::InputOutput}},
           {{"ModuleNo", DataType::Integer}, {"Detail", DataType::String, 50}},
           [](ProcCall& c) {
               // The rows must be set first, because the lines below take the count and the return
               // value from c.result().
               c.setResult(c.session().query("select ModuleNo, Detail from d_Right where GroupId = ? order by ModuleNo",
                                             {c["@GroupId"]}));
               c.set("@Count", static_cast<int>(c.result().rowCount()));
               // "@Echo" is read as input before it is overwritten as output. "Kind" is looked up
               // without its @, so both spellings have to work.
               c.set("@Echo", c["@Echo"].toString() + "/" + c["Kind"].toString());
               return c.result().empty() ? -1 : 0;
           }});
    r.add({"d_AddLog",
           {{"@Text", DataType::String, 10}, {"@Fail", DataType::Boolean, 0, ParamDirection::Input, Variant(false)}},
           {},
           [](ProcCall& c) {
               // The insert comes before the possible throw, so a failing call has a row that must
               // be undone.
               c.session().exec("insert into d_Log (Text) values (?)", {c["@Text"]});
               if (c["@Fail"].toBool())
                   throw std::runtime_error("库存不足，不能出库！");
               return static_cast<int>(c.session().lastIdentity());
           }});
    // The values are of the wrong types on purpose: text for the Integer column and a three-digit
    // number for a two-character String.
    r.add({"d_Rows", {}, {{"A", DataType::Integer}, {"B", DataType::String, 2}}, [](ProcCall& c) {
               c.addRow({Variant("12"), Variant(345)});
               return 0;
           }});
    return r;
}

// Member order matters. The session is given the address of registry and is opened through fx, so
// both must be built before it and destroyed after it.
struct ProcedureTest : ::testing::Test {
    ProcedureRegistry registry = makeRegistry();
    HomeFixture fx{kSchema};
    std::unique_ptr<Session> s = fx.session("Demo", SessionOptions{1000, &registry});
};

TEST_F(ProcedureTest, NamesMatchWithoutCaseGroupNumberOrBlanks)
{
    // A blank in front, a "dbo." prefix, a group number and blanks after it are all ignored in a
    // look-up. Below, ";x" is not a number, so that name is not found.
    for (const char* n : {"d_GetRights", "D_GETRIGHTS", "d_GetRights;1", "d_GetRights;1  ", " dbo.d_getrights;1"})
        EXPECT_NE(registry.find(n), nullptr) << n;
    EXPECT_EQ(registry.find("d_GetRight"), nullptr);
    EXPECT_EQ(registry.find("d_GetRights;x"), nullptr);
    auto params = registry.parameters("d_getrights;1");
    // The return value is put in front of the four declared parameters, so each declared one moves
    // up by one: "@Count", declared third, is at index 3.
    ASSERT_EQ(params.size(), 5u);
    EXPECT_EQ(params[0].name, "@RETURN_VALUE");
    EXPECT_EQ(params[0].direction, ParamDirection::ReturnValue);
    EXPECT_EQ(params[3].direction, ParamDirection::Output);
    try {
        s->callProcedure("d_Missing;1");
        FAIL();
    } catch (const SqlError& e) {
        // The message repeats the name as the caller wrote it, group number included.
        EXPECT_STREQ(e.what(), "Could not find stored procedure 'd_Missing;1'.");
    }
}

TEST_F(ProcedureTest, RegistrationChecksDeclarations)
{
    ProcedureRegistry r;
    auto body = [](ProcCall&) { return 0; };
    // Refused in turn: an empty name, a missing body, a parameter without @, two parameters that
    // differ only in case, and a declared parameter with the name kept for the return value.
    EXPECT_THROW(r.add({"", {}, {}, body}), SqlError);
    EXPECT_THROW(r.add({"p", {}, {}, nullptr}), SqlError);
    EXPECT_THROW(r.add({"p", {{"NoAt", DataType::String}}, {}, body}), SqlError);
    EXPECT_THROW(r.add({"p", {{"@a", DataType::String}, {"@A", DataType::Integer}}, {}, body}), SqlError);
    EXPECT_THROW(r.add({"p", {{"@RETURN_VALUE", DataType::Integer}}, {}, body}), SqlError);
    // The group number is dropped on registration too, so "p;1" is found as "P".
    r.add({"p;1", {}, {}, body});
    EXPECT_NE(r.find("P"), nullptr);
}

TEST_F(ProcedureTest, OneCallReturnsRowsReturnValueAndOutputs)
{
    // The group is passed as text and must be bound as an integer, "@Kind" is left out to take its
    // default, and the names differ in case from the declared ones.
    auto r = s->callProcedure("d_getrights;1", {{"@GROUPID", Variant("1")}, {"@echo", Variant("in")}});
    EXPECT_EQ(r.returnValue, 0);
    ASSERT_TRUE(r.hasResultSet);
    ASSERT_EQ(r.resultSet.rowCount(), 2u);
    // The size 50 is the one declared for the result column.
    EXPECT_EQ(r.resultSet.columns[1].size, 50);
    EXPECT_EQ(r.resultSet.value(1, "Detail").asString(), "FFF");
    auto outs = r.outputs();
    // Output and InputOutput parameters are listed in the order of their declaration, without the
    // return value.
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[0].name, "@Count");
    EXPECT_EQ(outs[0].value, Variant(2));
    EXPECT_EQ(outs[1].value, Variant("in/ALL"));   // default of the missing input
    EXPECT_EQ(r.param("@RETURN_VALUE"), Variant(0));

    // No rows: the declared columns still come back, with the return value.
    r = s->callProcedure("d_GetRights", {{"@GroupId", Variant(9)}});
    EXPECT_EQ(r.returnValue, -1);
    EXPECT_TRUE(r.hasResultSet);
    EXPECT_EQ(r.resultSet.columnCount(), 2u);
    // "@Echo" was not passed and has no default, so it reads as empty text in front of the slash.
    EXPECT_EQ(r.param("@Echo"), Variant("/ALL"));
}

TEST(ProcedureBinding, CoercesToTheDeclaredTypes)
{
    ProcedureDef def{"p",
                     {{"@I", DataType::Integer},
                      {"@S", DataType::String, 4},
                      {"@F", DataType::Float},
                      {"@B", DataType::Boolean},
                      {"@D", DataType::Date},
                      {"@M", DataType::Currency}},
                     {},
                     [](ProcCall&) { return 0; }};
    auto p = BindParameters(def, {{"@i", Variant(" 12 ")},
                                  {"@s", Variant("中文字")},
                                  {"@f", Variant("1.5")},
                                  {"@b", Variant("1")},
                                  {"@d", Variant("2024-03-05")},
                                  {"@m", Variant(1.23456)}});
    // Index 0 is the return value here as well, so the declared parameters start at 1.
    EXPECT_EQ(p[1].value, Variant(12));
    EXPECT_EQ(p[2].value, Variant("中文"));   // 4 GBK bytes: the third character does not fit
    EXPECT_EQ(p[3].value, Variant(1.5));
    EXPECT_EQ(p[4].value, Variant(true));
    EXPECT_EQ(p[5].value.type(), VarType::Date);
    // Currency keeps four decimals: 1.23456 becomes 1.2346.
    EXPECT_DOUBLE_EQ(p[6].value.asDouble(), 1.2346);
    // Empty text becomes 0 for an Integer, not Null, and the number 12345 is turned into text
    // first and then cut to four characters.
    p = BindParameters(def, {{"@I", Variant("")}, {"@S", Variant(12345)}});
    EXPECT_EQ(p[1].value, Variant(0));
    EXPECT_EQ(p[2].value, Variant("1234"));
    EXPECT_TRUE(p[3].value.isNull());   // missing, no default
    try {
        // Blanks around a number are accepted, as in " 12 " above, but a trailing letter is an
        // error, not a 12.
        BindParameters(def, {{"@I", Variant("12a")}});
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("Error converting data type varchar to int."), std::string::npos);
    }
    // 5000000000 is beyond the 32-bit limit of 2147483647 and must raise instead of wrapping
    // round.
    EXPECT_THROW(BindParameters(def, {{"@I", Variant(5000000000LL)}}), SqlError);
}

TEST(CoerceValue, TextLimitsCountGbkBytes)
{
    const std::string a255(255, 'a');
    EXPECT_EQ(CoerceValue(Variant(a255), DataType::String, 255).asString().size(), 255u);
    EXPECT_EQ(CoerceValue(Variant(a255 + "b"), DataType::String, 255).asString(), a255);
    // a two-byte character across the limit is left out, never cut
    EXPECT_EQ(CoerceValue(Variant(std::string(254, 'a') + "中"), DataType::String, 255).asString(),
              std::string(254, 'a'));
    // 253 + 2 is exactly 255 bytes, so the character still fits.
    EXPECT_EQ(CoerceValue(Variant(std::string(253, 'a') + "中"), DataType::String, 255).asString(),
              std::string(253, 'a') + "中");
    // Memo with no size given has no limit at this length.
    EXPECT_EQ(CoerceValue(Variant(std::string(70000, 'x')), DataType::Memo).asString().size(), 70000u);
    EXPECT_TRUE(CoerceValue(Variant::null(), DataType::Integer).isNull());
    EXPECT_EQ(CoerceValue(Variant(true), DataType::String), Variant("1"));
    EXPECT_EQ(CoerceValue(Variant(2147483647LL), DataType::Integer), Variant(2147483647));
    EXPECT_THROW(CoerceValue(Variant(2147483648LL), DataType::Integer), SqlError);
    EXPECT_THROW(CoerceValue(Variant("x"), DataType::Date), SqlError);
}

TEST_F(ProcedureTest, RunsInTheCallersTransaction)
{
    s->begin();
    auto r = s->callProcedure("d_AddLog", {{"@Text", Variant("first")}});
    // The return value is the new row's identity, 1 in the empty table. The call must leave the
    // transaction open, so that the rollback below also removes the procedure's row.
    EXPECT_EQ(r.returnValue, 1);
    EXPECT_EQ(r.rowsAffected, 1);
    EXPECT_TRUE(s->inTransaction());
    s->rollback();
    EXPECT_EQ(s->open("select count(*) from d_Log").rows[0][0].toInt(), 0);
}

TEST_F(ProcedureTest, AFailingProcedureIsUndoneAndItsTextReachesTheCaller)
{
    s->begin();
    s->execute("insert into d_Log (Text) values ('caller')");
    try {
        // The procedure inserts "inside" and then throws a std::runtime_error. The caller gets a
        // SqlError with the same text, and only the procedure's own insert is undone.
        s->callProcedure("d_AddLog", {{"@Text", Variant("inside")}, {"@Fail", Variant(1)}});
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "库存不足，不能出库！");
    }
    ASSERT_TRUE(s->inTransaction());   // the caller's work and transaction remain
    s->commit();
    auto rows = s->open("select Text from d_Log");
    ASSERT_EQ(rows.rowCount(), 1u);
    EXPECT_EQ(rows.rows[0][0].asString(), "caller");

    // Without a caller's transaction it runs in one of its own.
    EXPECT_THROW(s->callProcedure("d_AddLog", {{"@Text", Variant("x")}, {"@Fail", Variant(true)}}), SqlError);
    EXPECT_FALSE(s->inTransaction());
    // The one row left is "caller", committed above; the row "x" went with the procedure's own
    // transaction.
    EXPECT_EQ(s->open("select count(*) from d_Log").rows[0][0].toInt(), 1);
}

TEST_F(ProcedureTest, ExecInsideATextCallsTheRegistry)
{
    auto r = s->execute(" EXEC d_GetRights;1 @GroupId = 2");
    ASSERT_TRUE(r.hasResultSet);
    EXPECT_EQ(r.resultSet.rowCount(), 1u);
    // Two statements in one text with no separator between them. The count adds up both: one row
    // updated and one inserted by the procedure. The text is cut by the parameter's size of 10, as
    // the table column would hold 100.
    r = s->execute("update d_Right set Detail = 'FFF' where GroupId = 2 exec d_AddLog 'by position'");
    EXPECT_EQ(r.rowsAffected, 2);
    EXPECT_EQ(s->open("select Text from d_Log").rows.at(0).at(0).asString(), "by positio");   // VARCHAR(10)
}

TEST_F(ProcedureTest, DeclaredRowsAreCoerced)
{
    auto r = s->callProcedure("d_Rows");
    ASSERT_EQ(r.resultSet.rowCount(), 1u);
    // Rows added by hand pass through the declared column types: the text "12" becomes the integer
    // 12, and 345 becomes "34" in the two-character column.
    EXPECT_EQ(r.resultSet.rows[0][0], Variant(12));
    EXPECT_EQ(r.resultSet.rows[0][1], Variant("34"));
}

} // namespace
