// The message list window: conditions, direction filter, view and delete.
#include "KarstAligrid.h"
#include "KarstToolBar.h"
#include "ParamsList.h"
#include "testing/ClientUiFixture.h"
#include "uMDIParent.h"
#include "uShortMessageStore.h"
#include "uShortMessages.h"
#include "uSysComn.h"

#include <memory>

using namespace karst::system;
using namespace karst::uitest;
using SystemTest = karst::testing::ClientUiTest;

TEST_F(SystemTest, MessageListFiltersByDirectionViewsAndDeletes)
{
    // Each message is sent by its sender, logged in.
    WriteShortMessages("00000", {"00001"}, "甲 去", 0);
    LoginAs("00001");
    WriteShortMessages("00001", {"00000"}, "乙 来", 0);
    // The operator of the window is neither sender nor receiver here, so this message must not
    // appear in his list.
    WriteShortMessages("00001", {"00002"}, "丙 别人的", 0);
    LoginAs("00000");
    auto f = std::make_unique<TfrmShortMessages>(nullptr);
    EXPECT_EQ(f->ModuleCaption, "短消息管理");
    ASSERT_NE(f->Params->FindTerm(bCustom01), nullptr);
    EXPECT_EQ(f->Params->GetParamCaption(bCustom01), "消息");
    // Both dates are emptied so that the list does not depend on the day the test runs.
    f->Params->SetParamText(bDateBegin, "");
    f->Params->SetParamText(bDateEnd, "");
    f->LoadMessages();
    // RowCount includes the heading row: 3 means two messages, and the first of them is in row 1.
    EXPECT_EQ(f->sgList->RowCount, 3);
    EXPECT_EQ(f->sgList->Cells(TfrmShortMessages::ColFix, 1).str(), "1");

    f->cbDirection->ItemIndex = 1;   // 接收
    // Setting ItemIndex from code is followed by a direct call of the handler, which applies the
    // filter without another LoadMessages.
    f->DirectionChange();
    EXPECT_EQ(f->sgList->RowCount, 2);
    EXPECT_EQ(f->sgList->Cells(TfrmShortMessages::ColData, 1).str(), "乙 来");
    EXPECT_EQ(f->sgList->Cells(TfrmShortMessages::ColPFullName, 1).str(), "张伟");
    f->cbDirection->ItemIndex = 2;   // 发送
    f->DirectionChange();
    EXPECT_EQ(f->sgList->RowCount, 2);
    EXPECT_EQ(f->sgList->Cells(TfrmShortMessages::ColData, 1).str(), "甲 去");

    // 查看 opens the row in mode 'O': a message the operator sent
    f->sgList->Row = 1;
    // The answer must be registered before ViewClick, since the dialog is modal and the call
    // returns only after it is closed. For a sent message the caption names the receiver.
    Modal.ExpectForm("TfrmGetPostMsg", [](TForm& d) {
        EXPECT_EQ(std::string(d.Caption), "消息发送给-张伟");
        Click(d.Find<TSBitbtn>("btnQuit"));
    });
    f->ViewClick();

    // 删除 hides it from this operator only
    f->DeleteClick();
    // The sent filter is still on and its only row was deleted, so the first data row is blank.
    // The table keeps the message because the receiver has not deleted it.
    EXPECT_EQ(f->sgList->Cells(TfrmShortMessages::ColData, 1).str(), "");
    EXPECT_EQ(Scalar("select count(*) from d_ShortMessage where Data='甲 去'").toInt(), 1);

    // the text condition
    f->cbDirection->ItemIndex = 0;
    f->Params->SetParamText(bCustom01, "来");
    f->LoadMessages();
    f->DirectionChange();
    EXPECT_EQ(f->sgList->RowCount, 2);
    EXPECT_EQ(f->sgList->Cells(TfrmShortMessages::ColData, 1).str(), "乙 来");

    // a cancelled condition box changes nothing
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { Click(box.Find<TSBitbtn>("btCancle")); });
    f->QueryClick();
    EXPECT_EQ(f->sgList->RowCount, 2);
}

TEST_F(SystemTest, MessageListOpensNothingWhenItsConditionsAreCancelled)
{
    const int before = Screen->FormCount();
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { Click(box.Find<TSBitbtn>("btCancle")); });
    OpenShortMessages();
    // Pending events are handled before counting, so that a window still waiting in the queue
    // would not be missed.
    ProcessEvents();
    EXPECT_EQ(Screen->FormCount(), before);
}
