// Several workstations on one account set at once, as in an office where
// clerks and approvers work on the same bills side by side: each window goes
// through its own workstation's connection to the same server, and after
// the day's steps the books are checked against each other.
#include "DocumentsFixture.h"

#include <memory>

using namespace documentstest;

namespace {

const char* const Supplier = "0000100001";
const char* const Toner = "0000300003";
const char* const Store = "00001";

class OfficeDayTest : public DocumentsTest {
protected:
    TfrmBilBuySale* EnterPurchase(double toner)
    {
        auto* f = OpenBill<TfrmBilBuySale>("进货单", Supplier, "华东电子科技有限公司", {Goods(Toner, "0303", "硒鼓")});
        if (!f)
            return nullptr;
        Type(f, "NUM", 1, FloatToStr(toner));
        return f;
    }
    // A purchase of `toner` saved as a draft at the window; its id (0 when
    // the window did not open).
    int SavedDraftPurchase(double toner)
    {
        auto* made = EnterPurchase(toner);
        if (!made)
            return 0;
        ExpectMsgDlg("存为草稿成功");
        made->tbtnSaveAs->OnClick(made->tbtnSaveAs);
        Modal.Verify();
        return LastBill(2, 3);
    }
    // 张伟 on his own workstation, allowed to change others' drafts; a post
    // asks nothing about the draft it was made from.
    std::unique_ptr<karst::testing::Workstation> ClerkWhoChangesOthersDrafts()
    {
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 9903, '" + std::string(51, '1') + "')");
        Switch(85, false);
        return OpenWorkstation("00001");
    }
    static void SaveOrPost(TfrmBilBuySale* f, bool post)
    {
        if (post)
            f->tbtnSave->OnClick(f->tbtnSave);
        else
            f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
    }
    static void CloseUnsaved(TfrmBilBuySale* f)
    {
        f->OnCloseQuery = nullptr;
        delete f;
    }
    std::string Signatures(int bilId)
    {
        return Trim(Scalar("select InputId1 || '|' || InputId2 from d_Bilndx where BilId = " + std::to_string(bilId))
                        .toString());
    }
    // Stock = the sum of its movements; each partner's balances = the sums
    // of his movements.
    void ExpectBooks(const std::string& step)
    {
        EXPECT_EQ(Scalar("select count(*) from d_stockGoods g where abs(g.Num - coalesce((select sum(m.Num) from d_StockMove m"
                         " where m.Gid = g.Gid and m.Sid = g.SId), 0)) > 0.0000001 or abs(g.Amount - coalesce((select"
                         " sum(m.Amount) from d_StockMove m where m.Gid = g.Gid and m.Sid = g.SId), 0)) > 0.005")
                      .toInt(),
                  0)
            << step;
        EXPECT_EQ(Scalar("select count(*) from d_Utype u where abs(u.YSamount - coalesce((select sum(a.YSAmount) from d_ArapMove a"
                         " where a.Uid = u.Id), 0)) > 0.005 or abs(u.YFamount - coalesce((select sum(a.YFAmount) from"
                         " d_ArapMove a where a.Uid = u.Id), 0)) > 0.005")
                      .toInt(),
                  0)
            << step;
    }
};

// Two clerks open a purchase at the same time and are shown the same next
// number. The first posts; the second is refused with the number named and
// keeps his bill to post under another number. Each bill is posted once.
TEST_F(OfficeDayTest, TwoClerksGivenTheSameNumberPostTwoBillsUnderTwoNumbers)
{
    const double before = StockNum(Toner, Store);
    auto* first = EnterPurchase(3);
    ASSERT_NE(first, nullptr);
    auto clerk = OpenWorkstation("00002");
    TfrmBilBuySale* second = nullptr;
    {
        auto on = clerk->Activate();
        second = EnterPurchase(5);
    }
    ASSERT_NE(second, nullptr);
    const std::string number = first->GetBillNumber();
    ASSERT_EQ(second->GetBillNumber(), number);
    ExpectMsgDlg("过账成功");
    first->tbtnSave->OnClick(first->tbtnSave);
    Modal.Verify();
    {
        auto on = clerk->Activate();
        ExpectMsgDlg("单据编号【" + number + "】已经存在，不能过账，请输入新的号码！");
        second->tbtnSave->OnClick(second->tbtnSave);
        Modal.Verify();
        EXPECT_EQ(second->GrdMain->GetCellByName("GID", 1), Toner) << "the refused bill stays in its window";
        second->edtNumber->Text = number + "B";
        ExpectMsgDlg("过账成功");
        second->tbtnSave->OnClick(second->tbtnSave);
        Modal.Verify();
    }
    EXPECT_DOUBLE_EQ(StockNum(Toner, Store), before + 3 + 5);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilType = 2 and Draft = 2 and Number in ('" + number + "', '" +
                     number + "B')")
                  .toInt(),
              2);
    EXPECT_EQ(Scalar("select count(*) from (select Number from d_Bilndx where BilType = 2 and Draft = 2 and RedBilId = 0"
                     " and Red <> 'T' group by Number having count(*) > 1)")
                  .toInt(),
              0);
    ExpectBooks("two clerks");
}

// Graded review with two levels: 张伟 signs level 2, 李娜 level 3. Each
// opens the same draft on his own workstation and signs and saves it: the
// one who saves last, from a window opened before the other signed, keeps
// the other's signature, which only an approver of its level withdraws.
TEST_F(OfficeDayTest, TwoApproversSigningTheSameDraftAtOnceBothKeepTheirSignatures)
{
    Switch(40, true);
    Exec("update d_Biltype set Inputn = 3 where Biltype = 2");
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 2, '00001')");
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 3, '00002')");
    // Approvers save the drafts they sign, which are not their own.
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 9903, '" + std::string(51, '1') + "')");
    auto zhang = OpenWorkstation("00001");
    auto li = OpenWorkstation("00002");
    const auto open = [](karst::testing::Workstation& w, int draft) {
        auto on = w.Activate();
        return new TfrmBilBuySale(Application, 2, draft);
    };
    const auto signAndSave = [this](karst::testing::Workstation& w, TfrmBilBuySale* f, int level) {
        auto on = w.Activate();
        f->InputIdClick(level);
        ExpectMsgDlg("存为草稿成功");
        f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
        Modal.Verify();
        delete f;
    };
    const double before = StockNum(Toner, Store);
    const int draft = SavedDraftPurchase(4);
    ASSERT_GT(draft, 0);

    // Both open it; 张伟 signs and saves, then 李娜 from her older window.
    auto* zhangs = open(*zhang, draft);
    auto* lis = open(*li, draft);
    signAndSave(*zhang, zhangs, 2);
    EXPECT_EQ(Signatures(draft), "00001|");
    signAndSave(*li, lis, 3);
    EXPECT_EQ(Signatures(draft), "00001|00002");

    // 张伟 withdraws his own signature from a window that shows it.
    signAndSave(*zhang, open(*zhang, draft), 2);
    EXPECT_EQ(Signatures(draft), "|00002");
    // And signs again; the draft is then posted once with both signatures.
    signAndSave(*zhang, open(*zhang, draft), 2);
    EXPECT_EQ(Signatures(draft), "00001|00002");
    OpenFunctionByCaption(draft, 2, "");
    TfrmBilBuySale* poster = nullptr;
    for (int i = Screen->FormCount() - 1; i >= 0 && !poster; --i)
        if (auto* f = dynamic_cast<TfrmBilBuySale*>(Screen->Forms(i)); f && f->BilId == draft)
            poster = f;
    ASSERT_NE(poster, nullptr);
    if (SystemSwitch(85))
        ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("过账成功");
    poster->tbtnSave->OnClick(poster->tbtnSave);
    Modal.Verify();
    const int posted = LastBill(2);
    EXPECT_EQ(Signatures(posted), "00001|00002");
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(draft)).toInt(), 0);
    EXPECT_DOUBLE_EQ(StockNum(Toner, Store), before + 4);
    ExpectBooks("two approvers");
}

// 张伟, allowed to change others' drafts, posts the administrator's draft
// purchase of 4 toner, signed at levels 2 and 3 or with graded review off,
// and answers the question whether the draft goes: either way the bill is
// posted once in its maker's and approvers' names, the draft kept when he
// answers 否, and the stock rises by the 4.
TEST_F(OfficeDayTest, AnotherMakersDraftIsPostedByWhoMayChangeItKeptOrNot)
{
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 9903, '" + std::string(51, '1') + "')");
    Exec("update d_Biltype set Inputn = 3 where Biltype = 2");
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 2, '00002'), (2, 3, '00003')");
    Switch(85, true);
    auto zhang = OpenWorkstation("00001");
    const struct {
        const char* what;
        bool signedDraft;   // graded review on, both levels signed
        bool keep;          // the answer 否
    } cases[] = {
        {"unsigned, kept", false, true},
        {"unsigned, deleted", false, false},
        {"signed, kept", true, true},
        {"signed, deleted", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Switch(40, c.signedDraft);
        const double before = StockNum(Toner, Store);
        const int draft = SavedDraftPurchase(4);
        ASSERT_GT(draft, 0);
        if (c.signedDraft)
            Exec("update d_Bilndx set InputId1 = '00002', InputId2 = '00003' where BilId = " + std::to_string(draft));
        const std::string signatures = c.signedDraft ? "00002|00003" : "|";
        {
            auto on = zhang->Activate();
            auto* f = new TfrmBilBuySale(Application, 2, draft);
            EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), Toner);
            ExpectMsgDlg("是否要删除这张草稿？", c.keep ? "No" : "Yes");
            ExpectMsgDlg("过账成功");
            f->tbtnSave->OnClick(f->tbtnSave);
            Modal.Verify();
            f->OnCloseQuery = nullptr;
            delete f;
        }
        const int posted = LastBill(2);
        ASSERT_GT(posted, draft);
        EXPECT_EQ(Trim(Scalar("select InputId from d_Bilndx where BilId = " + std::to_string(posted)).toString()), "00000");
        EXPECT_EQ(Signatures(posted), signatures);
        EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3 and BilId = " + std::to_string(draft)).toInt(),
                  c.keep ? 1 : 0);
        if (c.keep)
            EXPECT_EQ(Signatures(draft), signatures);
        EXPECT_DOUBLE_EQ(StockNum(Toner, Store), before + 4);
        ExpectBooks(c.what);
    }
}

// The administrator and 张伟 (who may change others' drafts) open the same
// draft purchase of 4 toner. The administrator makes it 6 and saves it; 张伟,
// from the window he opened before, makes it 9 and saves it as a draft or
// posts it. He is told the draft has changed, nothing of his is stored over
// the administrator's 6 and nothing is posted; reopened, the draft shows 6
// and he posts it once.
TEST_F(OfficeDayTest, AStaleWindowOfAChangedDraftNeitherSavesNorPostsOverIt)
{
    auto zhang = ClerkWhoChangesOthersDrafts();
    const struct {
        const char* what;
        bool post;
    } cases[] = {{"saved as a draft", false}, {"posted", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double before = StockNum(Toner, Store);
        const int posted = LastBill(2);
        const int draft = SavedDraftPurchase(4);
        ASSERT_GT(draft, 0);
        auto* mine = new TfrmBilBuySale(Application, 2, draft);
        TfrmBilBuySale* his = nullptr;
        {
            auto on = zhang->Activate();
            his = new TfrmBilBuySale(Application, 2, draft);
        }
        ASSERT_EQ(his->GrdMain->GetCellByName("NUM", 1), mine->GrdMain->GetCellByName("NUM", 1));
        Type(mine, "NUM", 1, "6");
        ExpectMsgDlg("存为草稿成功");
        mine->tbtnSaveAs->OnClick(mine->tbtnSaveAs);
        Modal.Verify();
        const auto draftNum = [&] {
            return Scalar("select sum(Num) from d_BakDly where BilId = " + std::to_string(draft)).toDouble();
        };
        ASSERT_DOUBLE_EQ(draftNum(), 6);
        {
            auto on = zhang->Activate();
            Type(his, "NUM", 1, "9");
            ExpectMsgDlg("这张草稿在你打开以后已被其他操作员修改");
            SaveOrPost(his, c.post);
            Modal.Verify();
            EXPECT_EQ(his->GrdMain->GetCellByName("GID", 1), Toner) << "the refused bill stays in its window";
            CloseUnsaved(his);
        }
        EXPECT_DOUBLE_EQ(draftNum(), 6);
        EXPECT_EQ(Scalar("select Draft from d_Bilndx where BilId = " + std::to_string(draft)).toInt(), 3);
        EXPECT_EQ(LastBill(2), posted) << "nothing posted";
        EXPECT_DOUBLE_EQ(StockNum(Toner, Store), before);
        {
            auto on = zhang->Activate();
            auto* again = new TfrmBilBuySale(Application, 2, draft);
            EXPECT_EQ(StrToFloat(again->GrdMain->GetCellByName("NUM", 1)), 6);
            ExpectMsgDlg("过账成功");
            SaveOrPost(again, true);
            Modal.Verify();
            CloseUnsaved(again);
        }
        CloseUnsaved(mine);
        EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(draft)).toInt(), 0);
        EXPECT_DOUBLE_EQ(StockNum(Toner, Store), before + 6);
        ExpectBooks(c.what);
    }
}

} // namespace
