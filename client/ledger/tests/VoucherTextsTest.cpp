// The voucher's save texts: exact header and line statements, the value
// functions (general number format, inner quotes doubled), Clear keeping
// the source bill, and the result-code texts of a new voucher.
#include "uVoucherTexts.h"

#include <gtest/gtest.h>

namespace karst::ledger {

// Pins the column order along with the defaults: Type is the text '1' while counttype is -1, and
// an unset Date, summary or InPutId still renders as '' so that the value list stays as long as
// the column list.
TEST(VoucherTexts, FreshHeaderRendersItsDefaults)
{
    TTitleCount t;
    std::string s;
    t.GetStrTitle(s);
    EXPECT_EQ(s,
              " INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary, counttype, No, period, Red, RedOld,"
              "  InPutId, draft, sheet, Amount, RedBilId)VALUES(0,'1',0,'','',-1,0,0,'F','F','',0,0,0,0)");
}

TEST(VoucherTexts, HandMadeVoucherHeader)
{
    TTitleCount t;
    t.Biltype = 81;
    t.Date = "2026-03-05";
    t.summary = "收到货款";
    t.counttype = 2;
    t.No = 7;
    t.period = 3;
    t.InPutId = "00003";
    t.draft = 3;
    t.sheet = 2;
    std::string s;
    t.GetStrTitle(s);
    // Type, Red, RedOld, Amount and RedBilId were not assigned, so they must appear here with
    // their defaults; text is quoted and numbers are bare.
    EXPECT_EQ(s,
              " INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary, counttype, No, period, Red, RedOld,"
              "  InPutId, draft, sheet, Amount, RedBilId)VALUES(81,'1',0,'2026-03-05','收到货款',2,7,3,'F','F',"
              "'00003',3,2,0,0)");
}

TEST(VoucherTexts, ClearKeepsTheSourceBill)
{
    TTitleCount t;
    // Each field gets a value other than its default, otherwise a Clear that skipped it would
    // still pass.
    t.SourceBilId = 42;
    t.Type = "0";
    t.Red = "T";
    t.counttype = 3;
    t.Clear();
    EXPECT_EQ(t.SourceBilId, 42);
    EXPECT_EQ(t.Type, "1");
    EXPECT_EQ(t.Red, "F");
    EXPECT_EQ(t.counttype, -1);
}

TEST(VoucherTexts, LinesRenderInOrderWithThePlaceholder)
{
    TAccounCols cols;
    std::string s;
    // With no rows the text stays empty, without even a statement head.
    cols.GetStrDetail(s);
    EXPECT_EQ(s, "");
    const struct {
        const char* bid;
        double debit, lend;
        const char* memo;
    } rows[] = {{"0000100003", 1234.5, 0, "a"}, {"0000300001", 0, 1000, "b"}, {"0000300002", 0, 234.5, "c"}};
    // The rows balance, 1234.5 against 1000 + 234.5. Fields not assigned here, such as Uid or
    // Kindtype, are expected below as '' or 0.
    for (const auto& r : rows) {
        TAccountDetail& d = cols.AddRow();
        d.Biltype = 81;
        d.DATE = "2026-03-05";
        d.period = 3;
        d.Bid = r.bid;
        d.debit = r.debit;
        d.lend = r.lend;
        d.memo = r.memo;
    }
    ASSERT_EQ(cols.Count(), 3);
    cols.GetStrDetail(s);
    const std::string head = " INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did, Biltype, DATE, period, readonly, debit,"
                             " lend, memo, Amount, DebitNum, LendNum, Kindtype)VALUES(";
    // One complete INSERT per row, in AddRow order, joined only by the leading space of the head.
    // #Bilid# stands unquoted where the voucher's id belongs.
    EXPECT_EQ(s, head + "#Bilid#,'0000100003','','','',81,'2026-03-05',3,'',1234.5,0,'a',0,0,0,0)" + head +
                     "#Bilid#,'0000300001','','','',81,'2026-03-05',3,'',0,1000,'b',0,0,0,0)" + head +
                     "#Bilid#,'0000300002','','','',81,'2026-03-05',3,'',0,234.5,'c',0,0,0,0)");
    // Rows count from 0: index 1 is the second row added, and index 3 is already past the end of
    // three.
    EXPECT_EQ(cols.GetRow(1).Bid, "0000300001");
    EXPECT_THROW(cols.GetRow(3), std::out_of_range);
    cols.Clear();
    EXPECT_EQ(cols.Count(), 0);
}

TEST(VoucherTexts, ValueFunctions)
{
    // The last value needs 14 significant digits; a six-digit general format would turn it into
    // 1.23457e+11. Whole numbers carry no decimal point.
    const struct {
        double v;
        const char* text;
    } floats[] = {{0, ",0"}, {1234.5, ",1234.5"}, {12.5, ",12.5"}, {-0.01, ",-0.01"}, {100, ",100"},
                  {123456789012.34, ",123456789012.34"}};
    for (const auto& f : floats)
        EXPECT_EQ(SqlValueFloat(f.v), f.text) << f.v;
    EXPECT_EQ(SqlValueInt(-1), ",-1");
    EXPECT_EQ(SqlValueStr(""), ",''");
    // An inner quote is doubled: the value stays one literal.
    EXPECT_EQ(SqlValueStr("O'Brien"), ",'O''Brien'");
    // The two leading quotes become four, and the opening quote makes five in a row; the rest of
    // the text stays inside the literal.
    EXPECT_EQ(SqlValueStr("''); drop table x; --"), ",'''''); drop table x; --'");
}

TEST(VoucherTexts, SaveCountMessages)
{
    // The last two codes have no text of their own and fall back to the general message with the
    // number in it. -1030 lies between known codes, so texts must be matched code by code, not by
    // range.
    const struct {
        int code;
        const char* text;
    } cases[] = {{0, "过账成功!"},
                 {-201, "还未开账,保存失败!"},
                 {-202, "不能录入当前期间之前的凭证,保存失败!"},
                 {-203, "不在当前会计年内,保存失败!"},
                 {-1011, "请年结存后再做凭证！"},
                 {-1012, "已经年结存,请开账后再做凭证!"},
                 {-1013, "日期不在当前期间内!"},
                 {-1020, "科目删除或分类!"},
                 {-1021, "部门删除或分类!"},
                 {-1022, "往来单位删除或分类!"},
                 {-1023, "职员删除或分类!"},
                 {-1040, "凭证遍号重复，保存失败!"},
                 {-1041, "凭证日期不能小于上张凭证的日期！"},
                 {-1042, "凭证日期不能大于下张凭证的日期！"},
                 {-1, "数据操作失败!(错误编码：-1)"},
                 {-1030, "数据操作失败!(错误编码：-1030)"}};
    for (const auto& c : cases)
        EXPECT_EQ(SaveCountMessage(c.code), c.text) << c.code;
}

} // namespace karst::ledger
