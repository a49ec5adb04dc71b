// The translator from tables: T-SQL in, SQLite statements out (joined with
// " ;; "), and texts that must be refused with a message naming the fault.
#include "platform/sql/Translator.h"
#include <gtest/gtest.h>

using namespace karst::sql;

namespace {

// The column kinds here steer the expected texts below. '+' becomes '||' where its operands are
// known to be text, and a text column set against a bare number is wrapped in karst_tonum. Tables
// left out, such as d_SystemCon, show what happens to columns of unknown kind: ConId=5 passes
// through as written. The SchemaInfo test also counts on "id" being text in every table here that
// has it, so a numeric "id" added to this schema would change its first lookups.
SchemaInfo testSchema()
{
    SchemaInfo s;
    for (const char* c : {"id", "FullName", "PersonCode", "sysid", "namecn"})
        s.addColumn("d_bursary", c, ValueKind::Text);
    // Must stay a number: the subquery case expects "sonnum = 0" untouched, and a text kind would
    // call for karst_tonum around the column.
    s.addColumn("d_bursary", "sonnum", ValueKind::Number);
    s.addColumn("d_cw_ralation", "sysid", ValueKind::Text);
    s.addColumn("d_cw_ralation", "namecn", ValueKind::Text);
    s.addColumn("d_inistockgoods", "Gid", ValueKind::Text);
    s.addColumn("d_inistockgoods", "Sid", ValueKind::Text);
    // The numeric neighbour of Gid and Sid: "Num = 5" stays plain while "Gid= 0000100002" is
    // wrapped, so the pair shows that the column's kind decides and not the table.
    s.addColumn("d_inistockgoods", "Num", ValueKind::Number);
    s.addColumn("d_Goods", "FullName", ValueKind::Text);
    // Being a number keeps '+' as addition even beside a quoted operand: price1 + '1' comes out
    // unchanged, while FullName + '(' turns into '||'.
    s.addColumn("d_Goods", "price1", ValueKind::Number);
    s.addColumn("d_Goods", "Id", ValueKind::Text);
    s.addColumn("d_Employee", "Id", ValueKind::Text);
    s.addColumn("d_Employee", "FullName", ValueKind::Text);
    s.addColumn("d_UserGroup", "Eid", ValueKind::Text);
    s.addColumn("d_UserGroup", "GroupId", ValueKind::Number);
    s.addColumn("d_MonthProc", "StartDate", ValueKind::Date);
    return s;
}

// Flattens a translation into one line, so that a single string comparison checks the split into
// statements, their order and their text together.
std::string joined(const Translation& tr)
{
    std::string out;
    for (const auto& st : tr.statements) {
        if (!out.empty())
            out += " ;; ";
        // An EXEC is compared by its procedure and parsed arguments, not by SQL text. Each
        // argument prints as [name=value]: "exec p @a = 2" gives "EXEC p [@a=2]", and one passed
        // by position has an empty name, as in "[=3]". A null value is spelled out as NULL.
        if (st.kind == StatementKind::Exec) {
            out += "EXEC " + st.procedure;
            for (const auto& a : st.arguments)
                out += " [" + a.name + "=" + (a.value.isNull() ? std::string("NULL") : a.value.toString()) + "]";
        } else {
            out += st.sql;
        }
    }
    return out;
}

// One row of the table: the T-SQL text and the exact output of joined() for it. The name is used
// only in the failure message.
struct Case {
    const char* name;
    const char* tsql;
    const char* sqlite;
};

// Outputs are compared character by character, spacing and letter case included. Words from the
// input keep their case, and words the translator adds are in capitals: "insert t select" becomes
// "insert INTO t select". Runs of blanks shrink to one, but a blank before a wrapped column moves
// inside the call, hence "karst_tonum( Gid)=". TOP turns into a LIMIT at the end of its own
// select, so "select top 1 a from u order by a select 1" gives "select a from u order by a LIMIT 1
// ;; select 1".
const Case kCases[] = {
    // splitting of batches without separators
    {"header and identity", "Insert  d_Bilndx  (BilType,Date)Values(1,'2024-03-01') Select  @@identity as BilId",
     "Insert INTO d_Bilndx (BilType,Date)Values(1,'2024-03-01') ;; Select karst_identity() as BilId"},
    {"delete then inserts",
     "Delete from d_UserGroup  where Eid= '00001' Insert Into d_UserGroup(Eid,GroupId) values('00001',3)"
     " Insert Into d_UserGroup(Eid,GroupId) values('00001',4)",
     "Delete from d_UserGroup where Eid= '00001' COLLATE CHS ;; Insert Into d_UserGroup(Eid,GroupId) values('00001',3)"
     " ;; Insert Into d_UserGroup(Eid,GroupId) values('00001',4)"},
    {"updates glued", "  Update d_SystemCon SET Stats=1  where ConId=5  Update d_SystemCon SET Stats=0  where ConId=6",
     "Update d_SystemCon SET Stats=1 where ConId=5 ;; Update d_SystemCon SET Stats=0 where ConId=6"},
    {"semicolons", "select 1; select 2;;", "select 1 ;; select 2"},
    {"insert select stays one", "insert into t (a) select b from u union all select c from v",
     "insert into t (a) select b from u union all select c from v"},
    {"insert select then a select", "insert t select top 1 a from u order by a select 1",
     "insert INTO t select a from u order by a LIMIT 1 ;; select 1"},
    {"subquery keeps its select", "select * from d_Goods where Id in (select Id from d_Employee)",
     "select * from d_Goods where Id in (select Id from d_Employee)"},
    {"case when exists", "select case when exists (select sid from x where sid=T1.id ) then 1 else 0 end as s from d_stock T1",
     "select case when exists (select sid from x where sid=T1.id ) then 1 else 0 end as s from d_stock T1"},
    {"create view as select", "create view v as select 1 as a", "create view v as select 1 as a"},
    {"trigger body kept whole",
     "create trigger tr after insert on a begin update b set n=n+1; delete from c; end select 1",
     "create trigger tr after insert on a begin update b set n=n+1; delete from c; end ;; select 1"},
    // names and literals
    {"brackets", "select [name],[stats] from d_SystemCon where [conid] in (13,48,90)",
     "select \"name\",\"stats\" from d_SystemCon where \"conid\" in (13,48,90)"},
    {"bracket with quote", "select [a\"b]]c] from t", "select \"a\"\"b]c\" from t"},
    {"glued literal and keyword", "update d_cw_Bilndx set MoneyflowId = ' 'where BilId like '12'",
     "update d_cw_Bilndx set MoneyflowId = ' ' where BilId like '12'"},
    {"glued number and bracket", "select top 1[id]from d_bursary", "select \"id\" from d_bursary LIMIT 1"},
    {"national literal", "select N'中文' as a", "select '中文' as a"},
    {"comments dropped", "select 1 -- the end\n/* block */ from t", "select 1 from t"},
    {"tab characters", "select [a],\t[b] from t", "select \"a\", \"b\" from t"},
    // TOP
    {"top in subquery", "select * from t where a = (select top 1 b from u order by b desc)",
     "select * from t where a = (select b from u order by b desc LIMIT 1)"},
    {"top in insert select",
     "insert d_stockfenbu select top 20 id from d_stock where sonnum = 0 order by personcode",
     "insert INTO d_stockfenbu select id from d_stock where sonnum = 0 order by personcode LIMIT 20"},
    {"top in parentheses", "select distinct top (5) a from t", "select distinct a from t LIMIT 5"},
    // INTO and FROM
    {"delete without from", "delete d_Gathering  where BilId=7", "delete FROM d_Gathering where BilId=7"},
    {"delete with from", "Delete  FROM  d_Bakdly  where BilID=7", "Delete FROM d_Bakdly where BilID=7"},
    // functions
    {"isnull", "select sum(Isnull(Debit,0)) as Debit from t", "select sum(ifnull(Debit,0)) as Debit from t"},
    {"getdate", "select getdate()", "select karst_getdate()"},
    {"convert with style", "select convert(varchar(10), StartDate, 120) from d_MonthProc",
     "select karst_convert('VARCHAR',10,NULL, StartDate, 120) from d_MonthProc"},
    {"convert decimal", "select convert(decimal(18,2), a) from t",
     "select karst_convert('DECIMAL',18,2, a,NULL) from t"},
    {"datediff", "select Datediff(day,StartDate,EndDate)+1 as Days from d_MonthProc",
     "select karst_datediff('DAY',StartDate,EndDate)+1 as Days from d_MonthProc"},
    {"dateadd", "select dateadd(month, 1, '2024-01-31')", "select karst_dateadd('MONTH', 1, '2024-01-31')"},
    {"text functions", "select len(a), charindex('x', a), substring(a, 2, 3), left(a, 1), right(a, 2), ltrim(rtrim(a)) from t",
     "select karst_len(a), karst_charindex('x', a), substr(a, 2, 3), karst_left(a, 1), karst_right(a, 2), ltrim(rtrim(a)) from t"},
    {"left join is no function", "select * from a left join b on a.x = b.x", "select * from a left join b on a.x = b.x"},
    {"scope identity", "select scope_identity()", "select karst_identity()"},
    // '+'
    {"plus between texts", "select FullName + '(' + PersonCode + ')' from d_bursary",
     "select FullName || '(' || PersonCode || ')' from d_bursary"},
    {"plus of numbers", "select price1 + 1 from d_Goods", "select price1 + 1 from d_Goods"},
    {"plus of a number column and a text", "select price1 + '1' from d_Goods", "select price1 + '1' from d_Goods"},
    {"plus on a subquery and a pattern",
     "select top 1[id]from d_bursary where id like(select sysid from d_cw_ralation where namecn = '销售优惠')+'%' and sonnum = 0",
     "select \"id\" from d_bursary where id like(select sysid from d_cw_ralation where namecn = '销售优惠' COLLATE CHS)||'%' "
     "and sonnum = 0 LIMIT 1"},
    {"plus on functions", "select left(FullName, 2) + right(FullName, 1) from d_Goods",
     "select karst_left(FullName, 2) || karst_right(FullName, 1) from d_Goods"},
    {"plus of qualified text columns", "select e.FullName + g.FullName from d_Employee e, d_Goods g",
     "select e.FullName || g.FullName from d_Employee e, d_Goods g"},
    {"unary plus in set", "update d_goods set price1 =  + 5 where id = '1'",
     "update d_goods set price1 = + 5 where id = '1' COLLATE CHS"},
    // a number against a text column
    {"unquoted ids", "select * from d_inistockgoods where Gid= 0000100002 and Sid = 00001",
     "select * from d_inistockgoods where karst_tonum( Gid)= 0000100002 and karst_tonum( Sid) = 00001"},
    {"number on the left", "select * from d_inistockgoods where 5 < Gid", "select * from d_inistockgoods where 5 < karst_tonum( Gid)"},
    {"text id unquoted in derived table",
     "select Name from d_Group as g Left Join (select * from d_UserGroup where Eid=00001) as u on g.Id = u.GroupId",
     "select Name from d_Group as g Left Join (select * from d_UserGroup where karst_tonum( Eid)=00001) as u on g.Id = u.GroupId"},
    {"number column stays", "select * from d_inistockgoods where Num = 5", "select * from d_inistockgoods where Num = 5"},
    {"in list of numbers", "select * from d_inistockgoods where Gid not in (1, 2)",
     "select * from d_inistockgoods where karst_tonum( Gid) not in (1, 2)"},
    {"not in a set clause", "update d_inistockgoods set Gid = 5 where Num = 1",
     "update d_inistockgoods set Gid = 5 where Num = 1"},
    // operators
    {"not less", "select * from t where a !< 3 and b !> 4", "select * from t where a >= 3 and b <= 4"},
    {"collation names map", "select * from t where a = b collate Chinese_PRC_CI_AS", "select * from t where a = b collate CHS"},
    {"markers", "select * from t where a = :A and b = ? and c = '#x#'", "select * from t where a = :A and b = ? and c = '#x#' COLLATE CHS"},
    // EXEC
    {"exec plain", " EXEC d_ExecSetSystemCon", "EXEC d_ExecSetSystemCon"},
    {"exec group number and arguments", "exec d_AddRight;1 @Eid='00001', @n=-5, @x=NULL, @y=1.5",
     "EXEC d_AddRight;1 [@Eid=00001] [@n=-5] [@x=NULL] [@y=1.5]"},
    {"exec bracketed names", "exec [dbo].[d_Add]]Right];1", "EXEC dbo.d_Add]Right;1"},
    {"exec by position", "execute p 'a''b', 3", "EXEC p [=a'b] [=3]"},
    {"exec in a batch", "update t set a = 1 exec p @a = 2 select 1", "update t set a = 1 ;; EXEC p [@a=2] ;; select 1"},
};

// Carries no state; it exists so that each table row runs as a test of its own and one wrong row
// does not hide the rest.
class TranslatorCases : public ::testing::TestWithParam<Case> {};

TEST_P(TranslatorCases, Translates)
{
    Translator t;
    // Without the schema the rows that depend on column kinds, such as the '||' and karst_tonum
    // ones, would have no kinds to go by. The translator is new for each row, so nothing carries
    // over between rows.
    t.setSchema(testSchema());
    const Case& c = GetParam();
    EXPECT_EQ(joined(t.translateUncached(c.tsql)), c.sqlite) << c.name << "\n  in: " << c.tsql;
}

// No name generator is given, so the tests are numbered by position, starting at
// Table/TranslatorCases.Translates/0. A row inserted in the middle shifts the numbers of those
// after it, which matters when running one by filter.
INSTANTIATE_TEST_SUITE_P(Table, TranslatorCases, ::testing::ValuesIn(kCases));

struct Refusal {
    const char* tsql;
    // Matched by a case-sensitive search inside the error text, so the wording around it may
    // change freely, but this fragment may not.
    const char* message;   // a part of the error text
};

// Some rows put the refused word after a valid statement, as in "select 1 detach x" and "update t
// set a=1 commit", so a check of only the first word of a batch would not pass. For variables,
// "exec p @a = @b" is refused for @b alone: @a names a parameter, while a value has to be known at
// translation time.
const Refusal kRefusals[] = {
    {"PRAGMA writable_schema=1", "PRAGMA is not allowed"},
    {"attach database 'x.db' as x", "ATTACH is not allowed"},
    {"select 1 detach x", "DETACH is not allowed"},
    {"vacuum into '/tmp/x.db'", "VACUUM is not allowed"},
    {"select load_extension('x')", "Loading extensions is not allowed"},
    {"begin transaction", "transactions are managed by the server"},
    {"update t set a=1 commit", "transactions are managed by the server"},
    {"rollback", "transactions are managed by the server"},
    {"use master", "ChangeDB"},
    {"select 'abc", "Unclosed quotation mark"},
    {"select [abc from t", "Unclosed quotation mark"},
    {"select (1", "parenthesis is not closed"},
    {"select 1)", "Incorrect syntax near ')'"},
    {"select @x", "Must declare the variable '@x'"},
    {"select top x from t", "TOP"},
    {"select top ? a from t where b = ?", "TOP"},
    {"select top 5 percent a from t", "PERCENT"},
    {"exec", "procedure name is expected"},
    {"exec p @a = @b", "Must declare the variable '@b'"},
    {"select 1 /* open", "Missing end comment mark"},
};

// No schema is set, so these refusals have to hold without any knowledge of the tables.
TEST(Translator, RefusesWithAMessageNamingTheProblem)
{
    Translator t;
    for (const auto& r : kRefusals) {
        try {
            t.translateUncached(r.tsql);
            // Reached only when the call above returned normally. It records the failure without
            // leaving the test, so the remaining texts are still tried. An exception of another
            // type is not caught here and fails the test at once.
            ADD_FAILURE() << "not refused: " << r.tsql;
        } catch (const SqlError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos)
                << r.tsql << " -> " << e.what();
        }
    }
}

TEST(Translator, CachesByTextAndClearsOnNewSchema)
{
    // The argument is the cache limit, set to 2 so that the third distinct text below exceeds it.
    Translator t(2);
    auto a = t.translate("select 1");
    auto b = t.translate("select 1");
    // Comparing addresses proves that the second call handed back the stored translation; an equal
    // but newly made one would fail.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(t.cacheSize(), 1u);
    t.translate("select 2");
    t.translate("select 3");   // over the limit: the cache starts again
    // Checks only the bound, so it holds whether going over the limit empties the cache or drops a
    // single entry.
    EXPECT_LE(t.cacheSize(), 2u);
    t.setSchema(testSchema());
    // Kept translations have the old column kinds baked in, for example the choice between '+' and
    // '||', so they cannot outlive the schema they were made with.
    EXPECT_EQ(t.cacheSize(), 0u);
    // A refused text is not cached and fails every time.
    EXPECT_THROW(t.translate("pragma x"), SqlError);
    EXPECT_THROW(t.translate("pragma x"), SqlError);
}

TEST(Translator, StatementKinds)
{
    Translator t;
    // Six statements with no separator, so the split rests on the keywords alone. "exec p create
    // table" also checks that a procedure call without arguments ends where the next statement
    // starts.
    auto tr = t.translateUncached("select 1 insert into t values(1) update t set a=1 delete t exec p create table x(a)");
    // Has to be fatal: the lines below index up to 5, and reading past the end of a shorter list
    // would be undefined behaviour.
    ASSERT_EQ(tr.statements.size(), 6u);
    EXPECT_EQ(tr.statements[0].kind, StatementKind::Select);
    EXPECT_EQ(tr.statements[1].kind, StatementKind::Insert);
    EXPECT_EQ(tr.statements[2].kind, StatementKind::Update);
    EXPECT_EQ(tr.statements[3].kind, StatementKind::Delete);
    EXPECT_EQ(tr.statements[4].kind, StatementKind::Exec);
    EXPECT_EQ(tr.statements[5].kind, StatementKind::Other);
}

TEST(SchemaInfo, KindsAndAmbiguity)
{
    SchemaInfo s = testSchema();
    // The schema was filled with "d_bursary" and "id", so this lookup passes only if letter case
    // is ignored for both names.
    EXPECT_EQ(s.columnKind("D_BURSARY", "ID"), ValueKind::Text);
    EXPECT_EQ(s.columnKind("d_bursary", "nothing"), ValueKind::Unknown);
    // "Id" is text in every table that has it; "FullName" too.
    EXPECT_EQ(s.columnKind(std::vector<std::string>{}, "id"), ValueKind::Text);
    // Now "id" is text in some tables and a number in this one. With no table named the answer
    // drops to Unknown, and naming the table, in any letter case, settles it again. The schema is
    // a local copy, so other tests do not see this column.
    s.addColumn("other", "id", ValueKind::Number);
    EXPECT_EQ(s.columnKind(std::vector<std::string>{}, "id"), ValueKind::Unknown);
    EXPECT_EQ(s.columnKind(std::vector<std::string>{"OTHER"}, "id"), ValueKind::Number);
    EXPECT_EQ(SchemaInfo::kindFromDecl("varchar(20)"), ValueKind::Text);
    EXPECT_EQ(SchemaInfo::kindFromDecl("BIT"), ValueKind::Number);
    EXPECT_EQ(SchemaInfo::kindFromDecl("DATETIME"), ValueKind::Date);
    EXPECT_EQ(SchemaInfo::kindFromDecl(""), ValueKind::Unknown);
}

} // namespace

namespace {

// Unlimited recursion on such input would exhaust the stack and end the whole test process, which
// no EXPECT could report. The translator therefore has to give up with SqlError at some depth.
TEST(Translator, DeepNestingIsRefusedNotRecursedInto)
{
    Translator t;
    std::string deep = "select " + std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_THROW(t.translateUncached(deep), SqlError);
    // The same demand for nested CASE, which reaches depth without a single parenthesis. No END
    // follows, so the text is also incomplete; what counts is that it ends in SqlError and not in
    // a crash.
    std::string cases = "select ";
    for (int i = 0; i < 50000; ++i)
        cases += "case when 1 then ";
    EXPECT_THROW(t.translateUncached(cases), SqlError);
    // The other side of the bound: 150 levels must still translate, so a depth limit may not be
    // set below that.
    std::string fine = "select " + std::string(150, '(') + "1" + std::string(150, ')');
    EXPECT_NO_THROW(t.translateUncached(fine));
}

// Texts made of random pieces never crash the translator: they translate or
// raise SqlError.
TEST(Translator, RandomTextsTranslateOrFailCleanly)
{
    const char* pieces[] = {"select", "insert", "into", "update", "set", "delete", "from", "where", "exec", "top",
                            "values", "(", ")", ",", ";", "'a'", "'", "[x]", "[", "]", "@@identity", "@v", "=",
                            "+", "-", "1", "00001", "case", "when", "then", "end", "left", "(", "convert",
                            "varchar(10)", "datediff", "day", "isnull", "in", "not", "union", "all", "d_bursary",
                            "id", "FullName", ".", "*", "--", "/*", "*/", "\n", "中文", "N'x'", "?", "!<", "\"q\""};
    Translator t;
    t.setSchema(testSchema());
    // A fixed seed gives the same 5000 texts on every run, so a failure can be repeated. Changing
    // the pieces or the order of the draws changes the texts.
    unsigned seed = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps around by definition, so the overflow is harmless. The low
        // bits of such a generator repeat quickly, so the result is taken from bit 16 up. With
        // 32-bit unsigned the first step makes the seed 3554416254 and returns 21468, and the
        // first text then has 1 + 21468 % 25 = 19 pieces.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int translated = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        int n = 1 + static_cast<int>(next() % 25);
        for (int k = 0; k < n; ++k) {
            text += pieces[next() % std::size(pieces)];
            // About one time in three no space follows, which glues neighbours into new tokens:
            // "-" and "-" start a comment, and "top" with "1" becomes one word.
            if (next() % 3)
                text += ' ';
        }
        try {
            t.translateUncached(text);
            // Counts only texts that came through, since a SqlError skips it. Any other exception
            // leaves the loop and fails the test.
            ++translated;
        } catch (const SqlError&) {
        }
    }
    // Guards against an empty success: a translator that refused everything would pass the loop
    // above without having translated anything.
    EXPECT_GT(translated, 0);
}

} // namespace
