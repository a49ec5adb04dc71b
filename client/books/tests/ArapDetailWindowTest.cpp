// The receivable and payable detail's lines on the demo set: a payable's
// purchases under 增加金额, the running balance from the opening the book
// passed, the closing month and year lines, the red-reversed lines, and a
// unit without movements.
#include "BooksFixture.h"

#include "BookRecipe.h"
#include "ParamsList.h"
#include "uArapDetail.h"
#include "uSysComn.h"

#include <vector>

namespace bookstest {
namespace {

class ArapDetailWindow : public BooksTest {
protected:
    TfrmArapDetail* Open(const std::string& uid, const std::string& opening, char kind, const std::string& from,
                         const std::string& to)
    {
        TParamsList terms;
        terms.AddTerm(karst::books::TermDateBegin, "开始时间", from, from, true);
        terms.AddTerm(karst::books::TermDateEnd, "结束时间", to, to, true);
        terms.SetParamValue(karst::books::TermDateBegin, from);
        terms.SetParamValue(karst::books::TermDateEnd, to);
        return OpenArapDetail(uid, opening, &terms, kind, false);
    }
};

TEST_F(ArapDetailWindow, PayablesRiseByPurchasesAndCloseTheMonth)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    // From the 20th: the scripted purchases alone.
    auto* f = Open(Supplier, "100", '0', Date("03-20"), Date("03-31"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "应付账款明细账");
    EXPECT_FALSE(f->btnPrint->Visible);
    std::vector<std::string> captions;
    for (int c = 0; c < f->GrdMain->Columns->Count(); ++c)
        if (f->GrdMain->Columns->GetGridColumn(c)->Visible)
            captions.push_back(f->GrdMain->Columns->GetGridColumn(c)->Title);
    EXPECT_EQ(captions, (std::vector<std::string>{"行号", "日 期", "单据编号", "摘    要", "单据类型", "单位全名", "增加金额",
                                                  "减少金额", "余额"}));
    // Two purchases of 10 at 260 and at 280, in one month.
    ASSERT_EQ(f->GrdMain->RowCount, 6);
    EXPECT_EQ(Cell(f->GrdMain, "QM", 1), "100");
    EXPECT_EQ(Cell(f->GrdMain, "Date", 1), Date("03-20"));
    const double purchases[] = {2600, 2800};
    double balance = 100;
    for (int r = 2; r <= 3; ++r) {
        balance += purchases[r - 2];
        EXPECT_DOUBLE_EQ(Number(f->GrdMain, "Debit", r), purchases[r - 2]) << r;
        EXPECT_DOUBLE_EQ(Number(f->GrdMain, "Credit", r), 0) << r;
        EXPECT_DOUBLE_EQ(Number(f->GrdMain, "QM", r), balance) << r;
        EXPECT_EQ(Cell(f->GrdMain, "FIX", r), std::to_string(r));
        EXPECT_FALSE(Cell(f->GrdMain, "UFullName", r).empty());
    }
    EXPECT_EQ(Cell(f->GrdMain, "Summary", 4), "本月合计");
    EXPECT_EQ(Cell(f->GrdMain, "Summary", 5), "本年累计");
    for (int r = 4; r <= 5; ++r) {
        EXPECT_DOUBLE_EQ(Number(f->GrdMain, "Debit", r), 5400) << r;
        EXPECT_DOUBLE_EQ(Number(f->GrdMain, "QM", r), 5500) << r;
        // The pair closing the last month is numbered.
        EXPECT_EQ(Cell(f->GrdMain, "FIX", r), std::to_string(r));
        EXPECT_EQ(Cell(f->GrdMain, "BilID", r), "");
    }
    f->Close();
}

TEST_F(ArapDetailWindow, ReceivablesMarkReversedLinesAndAnEmptyPeriodStillCloses)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* f = Open(Client, "0", '1', Date("03-01"), Date("03-31"));
    ASSERT_NE(f, nullptr);
    const int debit = f->GrdMain->Columns->ColumnIndex("Debit");
    int red = 0;
    for (int r = 2; r < f->GrdMain->RowCount; ++r) {
        const bool reversed = Cell(f->GrdMain, "Red", r) == "T" && Cell(f->GrdMain, "RedOld", r) == "T";
        red += reversed;
        EXPECT_EQ(f->GrdMain->IsRedCell(debit, r), reversed) << r;
    }
    EXPECT_EQ(red, static_cast<int>(Real("select count(*) from d_ArapMove m join d_Bilndx b on b.BilId = m.BilId"
                                          " where b.Red = 'T' and b.RedOld = 'T' and m.Uid = '" +
                                          std::string(Client) + "' and m.Date >= '" + Date("03-01") + "' and m.BilType <> 0 and m.YSAmount <> 0")));
    // The balance after the last movement equals opening + increases - decreases.
    double inc = 0, dec = 0;
    for (int r = 2; r < f->GrdMain->RowCount; ++r)
        if (!Cell(f->GrdMain, "BilID", r).empty()) {
            inc += Number(f->GrdMain, "Debit", r);
            dec += Number(f->GrdMain, "Credit", r);
        }
    EXPECT_NEAR(Number(f->GrdMain, "QM", f->GrdMain->RowCount - 1), inc - dec, 0.005);
    EXPECT_NEAR(Number(f->GrdMain, "Debit", f->GrdMain->RowCount - 1), inc, 0.005);
    f->Close();

    // No movement in January: the opening line, then the closing pair.
    auto* empty = Open(Client, "250.5", '1', Date("01-01"), Date("01-02"));
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->GrdMain->RowCount, 4);
    EXPECT_EQ(Cell(empty->GrdMain, "Summary", 2), "本月合计");
    EXPECT_EQ(Cell(empty->GrdMain, "Summary", 3), "本年累计");
    for (int r = 2; r <= 3; ++r) {
        EXPECT_DOUBLE_EQ(Number(empty->GrdMain, "QM", r), 250.5);
        EXPECT_DOUBLE_EQ(Number(empty->GrdMain, "Debit", r), 0);
        EXPECT_EQ(Cell(empty->GrdMain, "FIX", r), std::to_string(r));
    }
    empty->Close();
}

// What is owed for purchases is a purchase figure: without 成本查看 the
// payables detail shows its bills but no amount and no balance, as its
// book shows none; the receivables detail shows them all.
TEST_F(ArapDetailWindow, PayablesShowNoAmountsWithoutTheRightToSeeCosts)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    CanViewCost = false;
    for (const char kind : {'0', '1'}) {
        SCOPED_TRACE(kind);
        auto* f = Open(kind == '0' ? Supplier : Client, "", kind, Date("03-01"), Date("03-31"));
        ASSERT_NE(f, nullptr);
        ASSERT_GT(f->GrdMain->RowCount, 4);
        for (const char* field : {"Debit", "Credit", "QM"})
            EXPECT_EQ(f->GrdMain->Columns->ByName(field)->Visible, kind == '1') << field;
        for (const char* field : {"Date", "Number", "BilName"})
            EXPECT_TRUE(f->GrdMain->Columns->ByName(field)->Visible) << field;
        f->Close();
    }
    CanViewCost = true;
}

} // namespace
} // namespace bookstest
