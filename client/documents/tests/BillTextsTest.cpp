// The header and line texts of a bill, byte for byte.
#include "uBillData.h"

#include "uSysComn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karst::documents {

namespace {

// Sets one entry of the global SystemSwitches for the length of a scope. The destructor puts the
// old value back, also when an ASSERT leaves the test early, so a switch changed here can't leak
// into later tests.
class SwitchGuard {
public:
    // The old value is taken in the initializer list, before the body overwrites the entry; read
    // in the body after the assignment, it would restore the new value.
    SwitchGuard(int n, bool on) : n_(n), old_(SystemSwitches[n]) { SystemSwitches[n] = on; }
    ~SwitchGuard() { SystemSwitches[n_] = old_; }

private:
    int n_;
    bool old_;
};

// Leaves BilId and CopyFlag to the caller, because those two, with the mode, decide between insert
// and update. Fields not set here, such as Sid2 and Did, appear in the expected texts as '' or 0.
void fillPurchase(TTitleData& t)
{
    t.BilType = 2;
    t.Date = "2026-03-05";
    t.Number = "JH-0001";
    // The apostrophes are there to show the quoting: the expected texts carry O''Brien''s.
    t.Summary = "O'Brien's goods";
    t.Uid = "00001";
    t.Eid = "00002";
    t.Sid = "00001";
    t.Period = 3;
    t.MEMO = "m";
    t.InputId = "00000";
    t.Custom4 = "c4";
    t.Custom5 = "c5";
    t.amount = 12.5;
}

// Kind is not set here; the 1 after the memo in the expected texts is the value AddRow gives a new
// line.
void fillLine(TDetailData& r, int bilId, int bilType)
{
    r.BilId = bilId;
    r.BilType = bilType;
    r.Date = "2026-03-05";
    r.Period = 3;
    r.Bid = "0000100001";
    r.Uid = "00001";
    r.Eid = "00002";
    r.Sid = "00001";
    r.Gid = "00005";
    r.Num = 2;
    r.Price = 12.5;
    r.Amount = 25;
    r.Discount = 1;
    r.DiscountPrice = 12.5;
    r.DiscountAmount = 25;
    r.TaxPrice = 12.5;
    r.TaxAmount = 25;
    r.Memo = "It's";
}

// Stops at the open parenthesis so a test can put either a bill id or the #Bilid# placeholder
// next. The leading blanks count too: statements are joined with no other separator.
const std::string bakDlyHead =
    "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,Block,"
    "BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, CostAmount, "
    "CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,largess,taxtotal,"
    "debit,Lend)Values(";
// Begins with the comma that follows the bill id. Bill type 2 is fixed in the text, so it only
// matches lines filled with that type.
const std::string bakDlyValues = ",2,'2026-03-05',3,'0000100001','00001','00002','00001','','00005','','','','','','',"
                                 "0,'',0,0,2,12.5,25,1,12.5,25,0,0,0,12.5,25,0,'It''s',1,'','',0,0,0,0,0)";

} // namespace

// SqlAssignStr puts its comma behind the value, the SqlValue functions put it in front. A value
// list must therefore start with an item written without them, as in Values(2 followed by
// ,'2026-03-05'.
TEST(BillTexts, ValueFunctionsQuoteAndFormat)
{
    EXPECT_EQ(SqlAssignStr("a'b"), "'a''b',");
    EXPECT_EQ(SqlValueStr("O'Brien"), ",'O''Brien'");
    EXPECT_EQ(SqlValueStr(""), ",''");
    EXPECT_EQ(SqlValueInt(-7), ",-7");
    EXPECT_EQ(SqlValueFloat(0), ",0");
    EXPECT_EQ(SqlValueFloat(12.5), ",12.5");
    EXPECT_EQ(SqlValueFloat(-0.125), ",-0.125");
    EXPECT_EQ(SqlValueFloat(1234567.89), ",1234567.89");
}

TEST(BillTexts, HeaderTextsByModeAndState)
{
    // Draft is 3 in this text for mode 'S' as well as 'D', and the bill's own id is not among the
    // columns.
    const std::string insert =
        "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,"
        "Did,GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,Custom4,Custom5,"
        "BillType,InvoceAmount,Draft,amount)Values(2,'2026-03-05','JH-0001','O''Brien''s goods','00001','00002',"
        "'00001','',3,0,0,'','','','m','00000','','','','','','','c4','c5',0,0,3,12.5)";
    // The update names neither BilType, SourceBilType nor Draft, so the stored row keeps those.
    // The uneven blanks are part of the comparison.
    const std::string update57 =
        "UPDATE  d_Bilndx  Set  Period= 3, Date='2026-03-05',Number='JH-0001',Summary='O''Brien''s goods',"
        "Uid='00001',Eid='00002',Sid='00001',Sid2='',Did='',GatheringDate='',Custom1='',Custom2 = '',Custom3='',"
        "Custom4='c4',Custom5='c5',MEMO='m',BillType=0,amount=12.5 ,BilAmount=0,InvoceAmount=0,InputId='00000',"
        " InputId1='', InputId2='', InputId3 ='', InputId4='', SourceBilid=0 Where BilId=57";
    struct Case {
        const char* what;
        int bilId;
        bool copy;
        char mode;
        std::string expected;
    };
    // An update takes three things together: a positive id, no copy flag and mode 'D'. Each of the
    // other rows misses at least one of them and gets the insert.
    const std::vector<Case> cases = {
        {"new bill posted", 0, false, 'S', insert},
        {"new draft", 0, false, 'D', insert},
        {"stored draft saved again", 57, false, 'D', update57},
        {"stored draft posted", 57, false, 'S', insert},
        {"posted bill copied as a draft", 57, true, 'D', insert},
        {"an id that is no stored bill inserts", -3, false, 'D', insert},
    };
    // With switch 40 on, the update may leave InputId out, so the switch is held off while whole
    // texts are compared.
    SwitchGuard graded(40, false);
    for (const Case& c : cases) {
        TTitleData t;
        fillPurchase(t);
        t.BilId = c.bilId;
        t.CopyFlag = c.copy;
        EXPECT_EQ(t.StrTitle(c.mode), c.expected) << c.what;
    }
}

// With switch 40 on and a non-blank InputId2, the update omits InputId and the row keeps the one
// it has. A blank InputId2 or the switch off brings the column back.
TEST(BillTexts, GradedReviewKeepsTheStoredMaker)
{
    TTitleData t;
    fillPurchase(t);
    t.BilId = 57;
    {
        SwitchGuard graded(40, true);
        t.InputId2 = "00003";
        const std::string s = t.StrTitle('D');
        // This search can't hit InputId1= to InputId4=, since a digit stands before their equals
        // sign.
        EXPECT_EQ(s.find("InputId="), std::string::npos) << s;
        EXPECT_NE(s.find("InvoceAmount=0, InputId1='', InputId2='00003',"), std::string::npos) << s;
        t.InputId2 = "  ";   // blanks are no signature
        EXPECT_NE(t.StrTitle('D').find(",InputId='00000', InputId1="), std::string::npos);
    }
    SwitchGuard plain(40, false);
    t.InputId2 = "00003";
    EXPECT_NE(t.StrTitle('D').find(",InputId='00000', InputId1=''"), std::string::npos);
}

// Bill type 1 goes to d_Order and is inserted even with BilId 9 set; the id does not appear in the
// text.
TEST(BillTexts, OrderHeaderWhateverTheMode)
{
    TTitleData t;
    t.BilType = 1;
    t.BilId = 9;
    t.Date = "2026-03-05";
    t.Number = "DD-1";
    t.Summary = "s";
    t.MEMO = "m";
    t.Uid = "00001";
    t.Eid = "00002";
    t.Sid = "00001";
    t.Period = 3;
    t.InputId = "00000";
    t.todate = "2026-03-10";
    t.amount = 100;
    // The draft column gets a quoted '2' here, where the d_Bilndx insert writes the number 3.
    const std::string expected =
        "Insert InTo  d_Order([BilType], [Date], [Number],  [summary],   [MEMO], [Uid], [Eid], [Sid], [Sid2],   "
        "[period],  [InputId], [draft], [orderover], [userover], [todate], [Custom1], [Custom2], [Custom3], "
        "[Custom4], [Custom5], [Did], [Amount]) Values(1,'2026-03-05','DD-1','s','m','00001','00002','00001','',3,"
        "'00000','2','0','0','2026-03-10','','','','','','',100)";
    for (char mode : {'O', 'S'})
        EXPECT_EQ(t.StrTitle(mode), expected) << mode;
    t.BilId = 0;
    EXPECT_EQ(t.StrTitle('D'), expected);
}

TEST(BillTexts, HeaderFieldsByEditName)
{
    struct Case {
        const char* name;
        // A pointer to member lets the loops below read whichever field a row names.
        std::string TTitleData::*field;
    };
    const std::vector<Case> cases = {
        {"UID", &TTitleData::Uid},         {"SID", &TTitleData::Sid},         {"EID", &TTitleData::Eid},
        {"DID", &TTitleData::Did},         {"MEMO", &TTitleData::MEMO},       {"CUSTOM1", &TTitleData::Custom1},
        {"CUSTOM2", &TTitleData::Custom2}, {"CUSTOM3", &TTitleData::Custom3}, {"CUSTOM4", &TTitleData::Custom4},
        {"CUSTOM5", &TTitleData::Custom5}, {"SUMMARY", &TTitleData::Summary}, {"TODATE", &TTitleData::todate},
        {"SID2", &TTitleData::Sid2},
    };
    for (const Case& c : cases) {
        TTitleData t;
        // The apostrophe must be stored as typed; doubling it belongs to building the SQL text.
        t.SetFieldValue(c.name, "v'1");
        EXPECT_EQ(t.*c.field, "v'1") << c.name;
        int filled = 0;
        // Counts the non-empty fields of the whole table on a fresh header, so a result of 1 means
        // only the named field was written.
        for (const Case& o : cases)
            filled += (t.*o.field).empty() ? 0 : 1;
        EXPECT_EQ(filled, 1) << c.name << " filled another field too";
    }
    TTitleData t;
    t.SetFieldValue("uid", "x");     // names are the edits' upper-case names
    t.SetFieldValue("NUMBER", "x");  // the number has its own edit
    EXPECT_TRUE(t.Uid.empty());
    EXPECT_TRUE(t.Number.empty());
}

// Clear sets Draft to 3, not 0, and leaves CopyFlag standing. Whoever reuses the header must reset
// the flag, or a stored draft saved with 'D' is inserted again instead of updated.
TEST(BillTexts, ClearKeepsTheCopyFlag)
{
    TTitleData t;
    fillPurchase(t);
    t.BilId = 5;
    t.CopyFlag = true;
    t.Clear();
    EXPECT_TRUE(t.CopyFlag);
    EXPECT_EQ(t.Draft, 3);
    EXPECT_EQ(t.BilId, 0);
    EXPECT_TRUE(t.Summary.empty());
    EXPECT_EQ(t.amount, 0);
}

TEST(BillTexts, StagingLinesOfNewBillsAndStoredDrafts)
{
    TBilColumns lines;
    fillLine(*lines.AddRow(), 57, 2);
    fillLine(*lines.AddRow(), 57, 2);
    const std::string two57 = bakDlyHead + "57" + bakDlyValues + bakDlyHead + "57" + bakDlyValues;
    const std::string twoNew = bakDlyHead + "#Bilid#" + bakDlyValues + bakDlyHead + "#Bilid#" + bakDlyValues;
    // One delete precedes all the lines, so saving a draft again replaces its old lines instead of
    // adding to them. Mode 'S' keeps the placeholder even though the lines carry id 57, matching
    // the header, which is inserted anew.
    EXPECT_EQ(lines.StrDetail('D'), "Delete FROM  d_BakDly  where BilId=57" + two57);
    EXPECT_EQ(lines.StrDetail('S'), twoNew);
    // The line list has a copy flag of its own beside the header's, and it has the same effect: no
    // delete, and placeholders for the id.
    lines.CopyFlag = true;
    EXPECT_EQ(lines.StrDetail('D'), twoNew);
    lines.CopyFlag = false;
    // A line without its bill id after one with it keeps the id seen.
    lines.GetRow(1)->BilId = 0;
    EXPECT_EQ(lines.StrDetail('D'), "Delete FROM  d_BakDly  where BilId=57" + two57);
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    // Without lines there is no delete either, even in mode 'D'.
    EXPECT_EQ(lines.StrDetail('D'), "");
}

// Lines of type 11 go to d_OrderDetail, with no delete in front in either mode. The bill id comes
// last here, not first as in d_BakDly.
TEST(BillTexts, OrderLines)
{
    TBilColumns lines;
    TDetailData& r = *lines.AddRow();
    fillLine(r, 9, 11);
    r.toNum = 1.5;
    const std::string expected =
        " INSERT INTO [d_OrderDetail]([toNum],[Bid], [Uid], [Eid], [Sid2], [Sid], [Gid], [Num], [discount], "
        "[DiscountPrice], [costAmount], [costprice], [Blockno], [Block], [price], [Amount], [ProDate], [TaxPrice], "
        "[TaxAmount], [Memo], [date], [Kind], [period], [tax], [discountAmount], [Biltype], [Did], [costkind], [red],  "
        "[unit],taxtotal,  [Custom1], [Custom2], [Custom3], [Custom4], [Custom5],BilId)VALUES(1.5,'0000100001','00001',"
        "'00002','','00001','00005',2,1,12.5,0,0,0,'',12.5,25,'',12.5,25,'It''s','2026-03-05',1,3,0,25,11,'',0,'',0,0,"
        "'','','','','',#Bilid#)";
    EXPECT_EQ(lines.StrDetail('O'), expected);
    EXPECT_EQ(lines.StrDetail('D'), expected);   // the order's own id is never written
}

TEST(BillTexts, LineFieldsByColumnName)
{
    TBilColumns lines;
    lines.SetFieldValue("GID", "x");   // no line yet: nothing happens
    TDetailData& r = *lines.AddRow();
    EXPECT_EQ(r.Kind, 1);
    // The figures fit together: 4 x 0.9 = 3.6, 2.5 x 3.6 = 9, 17% of 9 = 1.53, 9 + 1.53 = 10.53.
    // GFULLNAME has no field to fill and must simply pass.
    const std::vector<std::pair<const char*, const char*>> cells = {
        {"SID", "00002"},       {"GID", "00007"},       {"BILID", "57"},         {"PRODATE", "2026-01-02"},
        {"MEMO", "it's"},       {"BLOCK", "B1"},        {"NUM", "2.5"},          {"PRICE", "4"},
        {"AMOUNT", "10"},       {"DISCOUNT", "0.9"},    {"DISCOUNTPRICE", "3.6"}, {"TAXPRICE", "4.212"},
        {"DISCOUNTAMOUNT", "9"}, {"TAXTOTAL", "1.53"},  {"TAXAMOUNT", "10.53"},  {"INVOCEAMOUNT", "10.53"},
        {"TAX", "17"},          {"SOURCEBILCODE", "12"}, {"COSTPRICE", "3"},     {"COSTAMOUNT", "7.5"},
        {"COSTKIND", "2"},      {"SID2", "00003"},      {"KIND", "2"},           {"GFULLNAME", "ignored"},
    };
    for (const auto& [n, v] : cells)
        lines.SetFieldValue(n, v);
    EXPECT_EQ(r.Sid, "00002");
    EXPECT_EQ(r.Gid, "00007");
    EXPECT_EQ(r.BilId, 57);
    EXPECT_EQ(r.ProDate, "2026-01-02");
    EXPECT_EQ(r.Memo, "it's");
    EXPECT_EQ(r.Block, "B1");
    EXPECT_DOUBLE_EQ(r.Num, 2.5);
    EXPECT_DOUBLE_EQ(r.Price, 4);
    EXPECT_DOUBLE_EQ(r.Amount, 10);
    EXPECT_DOUBLE_EQ(r.Discount, 0.9);
    EXPECT_DOUBLE_EQ(r.DiscountPrice, 3.6);
    EXPECT_DOUBLE_EQ(r.DiscountAmount, 9);
    EXPECT_DOUBLE_EQ(r.taxtotal, 1.53);
    EXPECT_DOUBLE_EQ(r.TaxAmount, 10.53);
    EXPECT_DOUBLE_EQ(r.InvoceAmount, 10.53);
    EXPECT_DOUBLE_EQ(r.Tax, 17);
    EXPECT_EQ(r.SourceBilCode, 12);
    EXPECT_DOUBLE_EQ(r.CostPrice, 3);
    EXPECT_DOUBLE_EQ(r.CostAmount, 7.5);
    EXPECT_EQ(r.CostKind, 2);
    EXPECT_EQ(r.Sid2, "00003");
    EXPECT_EQ(r.Kind, 2);
    // Values go to the last line only.
    TDetailData& second = *lines.AddRow();
    lines.SetFieldValue("GID", "00008");
    EXPECT_EQ(second.Gid, "00008");
    // The reference was taken before the second AddRow, so this also relies on lines keeping their
    // address when the list grows.
    EXPECT_EQ(r.Gid, "00007");
}

// Blanks around the text are ignored, and only 是, True and 1 make a gift; an unknown text such as
// x counts as no.
TEST(BillTexts, GiftOnlyWhenTheCellSaysSo)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"是", 1}, {" 是 ", 1}, {"True", 1}, {"1", 1}, {"否", 0}, {"", 0}, {"  ", 0}, {"False", 0}, {"0", 0}, {"x", 0},
    };
    for (const auto& [text, gift] : cases) {
        TBilColumns lines;
        lines.AddRow();
        lines.SetFieldValue("LARGESS", text);
        EXPECT_EQ(lines.GetRow(0)->largess, gift) << "'" << text << "'";
    }
}

} // namespace karst::documents
