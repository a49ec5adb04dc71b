// Reading new short messages one by one: each is shown before it counts as
// read, the last one is shown like the others (no extra box), and nothing
// counts as read that was not shown.
#include "testing/ClientUiFixture.h"
#include "uGetPostMsg.h"
#include "uShortMessageStore.h"

#include "KarstToolBar.h"

#include <memory>

using namespace karst::system;
using namespace karst::uitest;
using SystemTest = karst::testing::ClientUiTest;

TEST_F(SystemTest, TwoNewMessagesAreShownOneByOneAndMarkedReadWhenShown)
{
    // The demo set's own unread message to 00001 is read away first.
    LoginAs("00001");
    {
        auto d = std::make_unique<TfrmGetPostMsg>(nullptr, 'G', "", "", "", "", "", "", "", "");
        d->Prepare();
        for (int i = 1; i < d->NewCount; ++i)
            d->NextClick();
    }
    ASSERT_EQ(Scalar("select count(*) from d_ShortMessage where REid='00001' and Status=0").toInt(), 0);

    LoginAs("00002");
    WriteShortMessages("00002", {"00001"}, "第一条", 0);
    WriteShortMessages("00002", {"00001"}, "第二条", 0);
    LoginAs("00001");
    const std::string unread = "select count(*) from d_ShortMessage where REid='00001' and Status=0";

    auto d = std::make_unique<TfrmGetPostMsg>(nullptr, 'G', "", "", "", "", "", "", "", "");
    d->Prepare();
    ASSERT_EQ(d->NewCount, 2);
    EXPECT_EQ(std::string(d->moData->Text), "第一条");
    // Only the message on the screen counts as read.
    EXPECT_EQ(Scalar(unread).toInt(), 1);
    EXPECT_TRUE(d->btnNext->Enabled);
    EXPECT_FALSE(d->btnPre->Enabled);

    // The second (and last) message: shown at once, no other box.
    d->NextClick();
    EXPECT_EQ(std::string(d->moData->Text), "第二条");
    EXPECT_EQ(Scalar(unread).toInt(), 0);
    EXPECT_FALSE(d->btnNext->Enabled);
    EXPECT_TRUE(d->btnPre->Enabled);
    // Going on past the last one changes nothing.
    d->NextClick();
    EXPECT_EQ(std::string(d->moData->Text), "第二条");

    d->PreClick();
    EXPECT_EQ(std::string(d->moData->Text), "第一条");
    EXPECT_FALSE(d->btnPre->Enabled);
    EXPECT_TRUE(d->btnNext->Enabled);
    d->PreClick();
    EXPECT_EQ(std::string(d->moData->Text), "第一条");
    // Every expected window was answered; no message box was raised.
    for (const auto& seen : Modal.Seen())
        ADD_FAILURE() << "unexpected " << seen.Kind << ": " << seen.Text;
}

// The message windows show every control at the program's fonts: the
// partner's picker button, the time and 取消 at the right were cut before.
TEST_F(SystemTest, MessageWindowsShowEveryControl)
{
    LoginAs("00001");
    WriteShortMessages("00001", {"00002"}, "看得见吗", 0);
    LoginAs("00002");
    struct Case {
        char mode;
        std::string sender, senderName;
    };
    for (const Case& c : {Case{'G', "", ""}, Case{'W', "", ""}, Case{'R', "00001", "张伟"}, Case{'O', "00001", "张伟"}}) {
        SCOPED_TRACE(c.mode);
        auto d = std::make_unique<TfrmGetPostMsg>(nullptr, c.mode, c.sender, c.senderName, "李娜", "00002", "看得见吗",
                                                  "", "", "2026-01-05 10:00:00");
        d->Prepare();
        d->Show();
        ProcessEvents();
        EXPECT_EQ(ControlsOutside(*d), std::vector<std::string>{});
        // The title box says whose message it is.
        EXPECT_FALSE(d->Title.empty());
        EXPECT_EQ(std::string(d->lblTitle->Caption), d->Title);
        EXPECT_EQ(std::string(d->Caption), d->Title);
        // The history pane opened and closed again.
        d->HistoryClick();
        EXPECT_EQ(ControlsOutside(*d), std::vector<std::string>{});
        d->HistoryClick();
        d->Hide();
    }
}
