// The message dialog, the dialog base and the small dialogs, each driven
// through the modal responder.
#include "KarstToolBar.h"
#include "ParamsList.h"
#include "UiTesting.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"

#include <memory>

using namespace karst::uitest;

namespace {
// Adds no state of its own; the responder and the key and click helpers come from the base fixture
// and its namespace.
class MsgDlgTest : public UiTest {};

// Reads the buttons as the operator sees them: pairs of Left and caption are sorted, so the result
// runs from left to right whatever order the buttons were created in. Two buttons at the same Left
// would fall back to caption order.
std::vector<std::string> ButtonCaptions(TForm& f)
{
    std::vector<std::pair<int, std::string>> found;
    for (int i = 0; i < f.ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TSBitbtn*>(f.Components(i))) found.push_back({b->Left, b->Caption});
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& p : found) out.push_back(p.second);
    return out;
}
} // namespace

TEST_F(MsgDlgTest, InformationWithOkShowsNoCaptionAnIconAndOneButtonForEnterAndEsc)
{
    // Set at the end of the handler. A failed ASSERT inside the lambda leaves just the lambda, so
    // this flag is how the test body learns that the checks ran through.
    bool checked = false;
    Modal.ExpectForm("TfrmMessageBox", [&](TForm& f) {
        // The call below passes a caption, yet the window shows none: for an information message
        // the caption argument is dropped.
        EXPECT_EQ(std::string(f.Caption), "");
        EXPECT_NE(f.Find<TImage>("Image"), nullptr);
        EXPECT_EQ(std::string(f.Find<TLabel>("Message")->Caption), "已保存");
        auto* ok = f.Find<TSBitbtn>("OK");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(std::string(ok->Caption), "确定");
        EXPECT_EQ(f.DefaultButton(), ok);
        EXPECT_EQ(f.CancelButton(), ok);
        EXPECT_EQ(ButtonCaptions(f).size(), 1u);
        checked = true;
        PressKey(&f, VK_RETURN);
    });
    // The handler has to be queued before this call, because the call returns once the dialog has
    // been answered.
    EXPECT_EQ(ShowMsgDlg("已保存", "提示", mkInformation, {mbOK}), mrOk);
    EXPECT_TRUE(checked);
    // With OK as the sole button, Esc presses it too, so the answer is mrOk and not mrCancel.
    Modal.ExpectForm("TfrmMessageBox", [](TForm& f) { PressKey(&f, VK_ESCAPE); });
    EXPECT_EQ(ShowMsgDlg("已保存", "提示", mkInformation, {mbOK}), mrOk);
}

// A message whose lines are joined with carriage returns (the cost, stock
// alarm and import details) shows each on a line of its own, in a label
// tall enough for all of them.
TEST_F(MsgDlgTest, CarriageReturnsBreakTheMessagesLines)
{
    // The second text mixes a carriage return plus line feed with a bare line feed. The pair must
    // count as one break; counted as two, it would give four lines instead of three.
    for (const char* text : {"第一行\r第二行\r第三行", "第一行\r\n第二行\n第三行"}) {
        Modal.ExpectForm("TfrmMessageBox", [text](TForm& f) {
            auto* label = f.Find<TLabel>("Message");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(std::string(label->Caption), text);   // the text as given
            // The Caption keeps the caller's characters, while the text Qt draws has its breaks
            // turned into line feeds. Both are checked, so the conversion must not leak back into
            // Caption.
            const QString shown = label->text();
            EXPECT_EQ(shown.split(QLatin1Char('\n')).size(), 3) << text;
            EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
            EXPECT_GE(label->Height, 3 * f.Canvas->TextHeight("W")) << text;
            PressKey(&f, VK_RETURN);
        });
        ShowMsgDlg(text, "", mkInformation, {mbOK});
        Modal.Verify();
    }
}

TEST_F(MsgDlgTest, EnterAndEscFollowTheDefaultAndCancelRules)
{
    // Enter and Esc hold the modal result expected after that key, not a button.
    struct Case {
        TMsgBoxButtons Buttons;
        int Enter;
        int Esc;
    };
    // Enter takes the first button in these sets, except that Retry wins over Abort. Esc prefers
    // Cancel, then No, then OK: with Yes, No and Cancel it answers mrCancel, with Yes and No it
    // answers mrNo, and with Save and OK it answers mrOk.
    const Case cases[] = {
        {{mbYes, mbNo}, mrYes, mrNo},
        {{mbOK, mbCancel}, mrOk, mrCancel},
        {{mbYes, mbNo, mbCancel}, mrYes, mrCancel},
        {{mbSave, mbSaveToDraft, mbCancel}, mrSave, mrCancel},
        {{mbAbort, mbRetry, mbIgnore}, mrRetry, mrCancel},  // no Esc button: the window closes
        {{mbSave, mbOK}, mrSave, mrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Buttons.Bits());
        Modal.ExpectForm("TfrmMessageBox", [](TForm& f) { PressKey(&f, VK_RETURN); });
        EXPECT_EQ(ShowMsgDlg("继续吗?", "", mkConfirmation, c.Buttons), c.Enter);
        Modal.ExpectForm("TfrmMessageBox", [](TForm& f) {
            // Abort, Retry and Ignore give the form no cancel button, so Esc would have nothing to
            // press; closing the window stands in for it and yields mrCancel.
            if (f.CancelButton()) PressKey(&f, VK_ESCAPE);
            else f.Close();
        });
        EXPECT_EQ(ShowMsgDlg("继续吗?", "", mkConfirmation, c.Buttons), c.Esc);
    }
}

TEST_F(MsgDlgTest, EveryButtonReturnsItsResultAndStandsInBitOrder)
{
    // The set, names and results all follow the same order, and the loop below uses the button's
    // own value as the index. A new button needs an entry in both arrays at its value, or the loop
    // would read the wrong entry or run past the end.
    const TMsgBoxButtons all{mbSave, mbSaveToDraft, mbYes,    mbNo,  mbOK,   mbCancel,
                             mbAbort, mbRetry,      mbIgnore, mbAll, mbHelp, mbClose};
    const char* names[] = {"Save", "SaveToDraft", "Yes", "No", "OK", "Cancel",
                           "Abort", "Retry", "Ignore", "All", "Help", "Close"};
    const int results[] = {101, 102, 6, 7, 1, 2, 3, 4, 5, 8, 0, 103};
    Modal.ExpectForm("TfrmMessageBox", [&](TForm& f) {
        EXPECT_EQ(ButtonCaptions(f), (std::vector<std::string>{"保存", "存为草稿", "是", "否", "确定", "取消", "中断",
                                                               "重试", "忽略", "全部", "帮助", "关闭"}));
        // Setting the result directly ends this first showing, which serves to read the captions,
        // without pressing a button.
        f.ModalResult = mrCancel;
    });
    ShowMsgDlg("全部按钮", "", mkWarning, all);
    for (int i = 0; i < MsgBoxButtonCount; ++i) {
        // Help has no result that closes the dialog, so a click on it would leave ShowMsgDlg
        // waiting.
        if (i == mbHelp) continue;
        SCOPED_TRACE(names[i]);
        Modal.ExpectForm("TfrmMessageBox", [&](TForm& f) { Click(f.Find<TSBitbtn>(names[i])); });
        EXPECT_EQ(ShowMsgDlg("全部按钮", "", mkWarning, all), results[i]);
    }
}

TEST_F(MsgDlgTest, SaveDraftCancelReadLeftToRight)
{
    // The same three buttons as in the Enter and Esc cases, here checked for position: the draft
    // button stands between Save and Cancel.
    Modal.ExpectForm("TfrmMessageBox", [](TForm& f) {
        EXPECT_EQ(ButtonCaptions(f), (std::vector<std::string>{"保存", "存为草稿", "取消"}));
        PressKey(&f, VK_RETURN);
    });
    EXPECT_EQ(ShowMsgDlg("单据已修改", "", mkConfirmation, {mbSave, mbSaveToDraft, mbCancel}), mrSave);
}

TEST_F(MsgDlgTest, CustomKindShowsItsCaptionAndNoIcon)
{
    Modal.ExpectForm("TfrmMessageBox", [](TForm& f) {
        EXPECT_EQ(std::string(f.Caption), "X");
        EXPECT_EQ(f.Find<TImage>("Image"), nullptr);
        // Closing the window answers mrCancel even though OK is the one button offered; it does
        // not go through the button as Esc does.
        f.Close();
    });
    EXPECT_EQ(ShowMsgDlg("文字", "X", mkCustom, {mbOK}), mrCancel);
    // The same caption "X" is passed for these kinds and must not appear, which is the reverse of
    // mkCustom.
    for (int kind : {mkWarning, mkError, mkConfirmation}) {
        Modal.ExpectForm("TfrmMessageBox", [](TForm& f) {
            EXPECT_EQ(std::string(f.Caption), "");
            EXPECT_NE(f.Find<TImage>("Image"), nullptr);
            f.ModalResult = mrOk;
        });
        ShowMsgDlg("文字", "X", kind, {mbOK});
    }
}

TEST_F(MsgDlgTest, LongTextWrapsAndShortTextLeavesRoomForTheButtons)
{
    std::string longText;
    // 2000 characters without a line break, so several lines can come from wrapping alone.
    for (int i = 0; i < 400; ++i) longText += "word ";
    // Built without being shown, so the layout can be measured with no modal loop running. The
    // caller owns the dialog and the unique_ptr frees it.
    std::unique_ptr<TfrmMessageBox> big(karst::forms::Internal::CreateMessageDialog(longText, "", mkWarning, {mbOK}));
    auto* msg = big->Find<TLabel>("Message");
    // The text may take about half the screen; the 40 pixels are the tolerance this check grants.
    EXPECT_LE(msg->Width, Screen->Width / 2 + 40);
    EXPECT_GT(msg->Height, 3 * big->Canvas->TextHeight("W"));
    EXPECT_GE(big->ClientWidth(), msg->Left + msg->Width);

    // A one-character message is narrower than four buttons, so the button row has to set the
    // client width.
    std::unique_ptr<TfrmMessageBox> small(
        karst::forms::Internal::CreateMessageDialog("是", "", mkCustom, {mbYes, mbNo, mbCancel, mbHelp}));
    auto* yes = small->Find<TSBitbtn>("Yes");
    auto* help = small->Find<TSBitbtn>("Help");
    EXPECT_GE(yes->Left, 0);
    EXPECT_LE(help->Left + help->Width, small->ClientWidth());
    // The margin left of the first button equals the margin right of the last one.
    EXPECT_EQ(yes->Left, small->ClientWidth() - (help->Left + help->Width));  // centred
    // The gap between buttons is worked out from the last two: the distance between their left
    // edges less one button width. With buttons 75 wide and 83 apart it would be 8, and No must
    // stand that same gap after Yes. This relies on Yes and Cancel being equally wide.
    EXPECT_EQ(small->Find<TSBitbtn>("No")->Left, yes->Left + yes->Width + (help->Left - small->Find<TSBitbtn>("Cancel")->Left - yes->Width));
}

TEST_F(MsgDlgTest, HelpButtonLeavesTheDialogOpen)
{
    Modal.ExpectForm("TfrmMessageBox", [](TForm& f) {
        f.ModalResult = mrNone;
        auto* help = f.Find<TSBitbtn>("Help");
        // A result of mrNone on the button is what keeps Help from ending the modal loop; the
        // dialog is then ended through No.
        EXPECT_EQ(help->ModalResult, mrNone);
        EXPECT_EQ(f.ModalResult, mrNone);
        Click(f.Find<TSBitbtn>("No"));
    });
    EXPECT_EQ(ShowMsgDlg("?", "", mkConfirmation, {mbYes, mbNo, mbHelp}), mrNo);
}

TEST_F(MsgDlgTest, AverageCharSizeDividesTheAlphabetByItsLength)
{
    TCanvas canvas;
    TSize s;
    AverageCharSize(&canvas, s);
    std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Integer division over the 52 letters drops the remainder: a total width of 370 gives 7. The
    // height is that of the whole line and is not divided.
    EXPECT_EQ(s.cx, canvas.TextWidth(letters) / 52);
    EXPECT_EQ(s.cy, canvas.TextHeight(letters));
}

// ---- the dialog base -------------------------------------------------------

TEST_F(MsgDlgTest, SetDialogTitleWidensTheShapesOnceAndShowHonoursTheSubToolBar)
{
    TfrmDialogParent f(nullptr);
    EXPECT_EQ(f.ClientWidth(), 394);
    EXPECT_EQ(f.ClientHeight(), 367);
    f.SetDialogTitle("商品信息");
    EXPECT_EQ(std::string(f.Caption), "商品信息");
    EXPECT_EQ(std::string(f.lblTitle->Caption), "商品信息");
    // The first shape reaches 8 pixels beyond the right edge of the title, and the second takes
    // the same width.
    EXPECT_EQ(f.Shape1->Width, f.lblTitle->Left + f.lblTitle->Width + 8);
    EXPECT_EQ(f.Shape2->Width, f.Shape1->Width);
    // A marker width. If a repeated title were laid out again, the 50 would be overwritten.
    f.Shape1->Width = 50;
    f.SetDialogTitle("商品信息");  // same title: nothing changes
    EXPECT_EQ(f.Shape1->Width, 50);
    EXPECT_EQ(f.FaceColor, RGB(250, 254, 253));
    EXPECT_EQ(f.MainPanle->Color, f.FaceColor);

    // Set before Show, since the toolbar's visibility is checked once the form has been shown.
    f.ShowSubToolBar = true;
    f.Show();
    EXPECT_TRUE(f.SubToolBar->Visible);
    f.Hide();
}

TEST_F(MsgDlgTest, ShowingADialogBindsItsConditionsUnlessTold)
{
    TParamsList list;
    list.AddTerm(bGtype, "货品", "钢笔", "00001");
    for (bool noBind : {false, true}) {
        // A fresh dialog for each pass, so the edit starts empty and a bound text from the first
        // pass cannot carry over.
        TfrmDialogParent f(nullptr, 0, &list);
        auto* edit = new TSLabelBtnEdit(&f);
        edit->Parent = f.MainPanle;
        // This type ties the edit to the condition added above; binding copies the condition's
        // name "钢笔" into Text.
        edit->ParaType = bGtype;
        edit->SetBounds(80, 10, 150, 21);   // room for its label at the left
        // Has to be decided before ShowModal, because binding happens while the dialog is being
        // shown.
        f.NoAutoBind = noBind;
        Modal.AnswerForm("TfrmDialogParent", mrOk);
        f.ShowModal();
        EXPECT_EQ(std::string(edit->Text), noBind ? "" : "钢笔");
    }
}

// ---- ChooseOneOf and InputOneValue -------------------------------------

TEST_F(MsgDlgTest, ChooseOneOfAnswersTheCheckedOptionOrCancel)
{
    // Options are numbered from 1 in both the argument and the answer; 0 as the start means that
    // none is checked.
    const std::vector<std::string> opts{"按商品", "按仓库", "按单位"};
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) { PressKey(&f, VK_RETURN); });
    EXPECT_EQ(ChooseOneOf("选择", opts, 2), 2);
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) { Click(f.Find<TSBitbtn>("btnCancel")); });
    // Cancel answers -1 even though option 2 is checked.
    EXPECT_EQ(ChooseOneOf("选择", opts, 2), -1);
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) { Click(f.Find<TSBitbtn>("btnOk")); });
    // OK with nothing checked answers 0, so callers can tell it from the -1 of a cancelled dialog.
    EXPECT_EQ(ChooseOneOf("选择", opts, 0), 0);
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) {
        Click(f.Find<TRadioButton>("Radio3"));
        Click(f.Find<TSBitbtn>("btnOk"));
    });
    EXPECT_EQ(ChooseOneOf("选择", opts, 1), 3);

    // Built directly to check the layout. The Radios array counts from 0 while Tag holds the
    // option number, so Radios[2] carries Tag 3.
    TfrmMultiRadioBox box(nullptr, "选择", opts, 1);
    EXPECT_EQ(box.Radios[1]->Left, 80);
    EXPECT_EQ(box.Radios[1]->Width, 180);
    EXPECT_EQ(box.Radios[0]->Top, 30);
    EXPECT_EQ(box.Radios[1]->Top, 30 + box.Radios[0]->Height + 10);
    EXPECT_EQ(box.Radios[2]->Tag, 3);
    EXPECT_EQ(box.ClientWidth(), box.MainPanle->Left + 290);
    EXPECT_FALSE(box.TopPanle->Visible);
}

// The choice is made from the keyboard: the arrows move among the options
// from the one checked at the start (with none checked, Space checks the
// one reached), and Enter takes it. The arrows went to the buttons: Down
// then Enter was 取消.
TEST_F(MsgDlgTest, ChooseOneOfIsChosenWithTheArrowKeys)
{
    const std::vector<std::string> opts{"部门辅助账", "客户辅助账", "供应商辅助账", "业务员辅助账"};
    struct Case {
        int start;
        std::vector<WORD> keys;
        int chosen;
    };
    // Three Downs from option 1 reach 4. From 0, Down moves to the second option without checking
    // it, and Space then checks it, giving 2.
    for (const Case& c : {Case{1, {VK_DOWN}, 2}, Case{1, {VK_DOWN, VK_DOWN, VK_DOWN}, 4}, Case{3, {VK_UP}, 2},
                          Case{2, {}, 2}, Case{0, {VK_SPACE}, 1}, Case{0, {VK_DOWN, VK_SPACE}, 2}}) {
        SCOPED_TRACE(c.start);
        Modal.ExpectForm("TfrmMultiRadioBox", [&c](TForm& f) {
            // The dialog as the operator has it: the active window.
            f.FrameWidget()->window()->activateWindow();
            // Lets the activation take effect before the first key is sent.
            ProcessEvents();
            for (WORD k : c.keys)
                PressKey(&f, k);
            PressKey(&f, VK_RETURN);
        });
        EXPECT_EQ(ChooseOneOf("请选择汇总方式", opts, c.start), c.chosen);
        Modal.Verify();
    }
}

TEST_F(MsgDlgTest, InputOneValueChecksPricesAndQuantities)
{
    struct Case {
        TDataType Type;
        const char* Text;
        const char* Refusal;  // nullptr: accepted
    };
    // Quantities and prices must be filled in and above 0, while an amount of 0 and an empty
    // string pass. For prices 0.0001 is accepted but 0.00001 counts as 0.
    const Case cases[] = {
        {dtNum, "0", "数量必须大于0!"},
        {dtNum, "", "请输入数量。"},
        {dtNum, "3", nullptr},
        {dtPrice, "0.00001", "单价必须大于0!"},
        {dtPrice, "", "请输入单价。"},
        {dtPrice, "0.0001", nullptr},
        {dtString, "", nullptr},
        {dtAmount, "0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Fills the edit at the start and must survive a refusal followed by Cancel.
        std::string value = "old";
        Modal.ExpectForm("TfrmInputBox", [&](TForm& f) {
            auto* edit = f.Find<TSEdit>("edtInput");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(std::string(edit->Text), "old");
            edit->Text = c.Text;
            if (c.Refusal) {
                // Queued from inside the outer handler and before the click, because the click on
                // OK opens the refusal message and waits for it.
                Modal.ExpectForm("TfrmMessageBox", [&](TForm& m) {
                    EXPECT_EQ(std::string(m.Find<TLabel>("Message")->Caption), c.Refusal);
                    PressKey(&m, VK_RETURN);
                });
                Click(f.Find<TSBitbtn>("btnOk"));
                // The refusal takes back the OK result, so the box is still open and has to be
                // left through Cancel.
                EXPECT_EQ(f.ModalResult, mrNone);  // stays open
                Click(f.Find<TSBitbtn>("btnCancel"));
            } else {
                Click(f.Find<TSBitbtn>("btnOk"));
            }
        });
        bool ok = InputOneValue("输入", "数值", value, c.Type);
        EXPECT_EQ(ok, c.Refusal == nullptr);
        // The caller's variable is written on acceptance alone; a refused "0" leaves "old" in it.
        EXPECT_EQ(value, c.Refusal ? "old" : c.Text);
    }
}
