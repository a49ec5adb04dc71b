// Entering a bill line from the keyboard the way an operator types it: key
// events go to the grid's cell editor as the window system delivers them
// (the form sees them first), and the window must stay open while the line
// is picked, moved through and computed.
#include "DocumentsFixture.h"

#include "BaseListOpeners.h"

#include "platform/core/Format.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

using namespace documentstest;
using karst::uitest::Focus;
using karst::uitest::PressKey;
using karst::uitest::ProcessEvents;
using karst::uitest::TypeText;

namespace {

class BillKeyboardTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The real picker: the typed text is its search text.
        RegisterBaseListOpeners();
    }

    TfrmBilBuySale* OpenPurchase()
    {
        auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        SetHeader(f, "UID", "0000100001", "华东电子科技有限公司");
        SetHeader(f, "SID", "00001", "总仓");
        f->Show();
        ProcessEvents();
        return f;
    }
    static int ColOf(TfrmBillParent* f, const char* field) { return f->GrdMain->Columns->ColumnIndex(field); }
    // Puts the current cell on the field of the line and opens its editor
    // with F2, as the operator does before typing.
    static TInplaceEdit* EditCell(TfrmBillParent* f, const char* field, int row)
    {
        Focus(f->GrdMain);
        f->GrdMain->Row = row;
        f->GrdMain->Col = ColOf(f, field);
        PressKey(f->GrdMain, VK_F2);
        ProcessEvents();
        TInplaceEdit* e = f->GrdMain->InplaceEditor();
        EXPECT_TRUE(e && e->isVisible()) << field;
        return e && e->isVisible() ? e : nullptr;
    }
    // Types a goods code into the line's code cell and Enter, as the clerk
    // picks goods by their code: the window stays open and the line holds
    // the goods.
    static void TypeGoodsCode(TfrmBillParent* f, int row, const char* code)
    {
        QPointer<TfrmBillParent> open = f;
        TInplaceEdit* e = EditCell(f, "GPERSONCODE", row);
        ASSERT_NE(e, nullptr);
        TypeText(e, code);
        PressKey(e, VK_RETURN);
        ProcessEvents();
        ASSERT_TRUE(open) << "Enter on the goods code closed the bill window";
        ASSERT_FALSE(Trim(f->GrdMain->GetCellByName("GID", row)).empty()) << code;
    }
    // Counts the beeps of refused keys while it lives.
    struct BeepCounter {
        int beeps = 0;
        decltype(karst::components::Internal::Beep) saved = karst::components::Internal::Beep;
        BeepCounter() { karst::components::Internal::Beep = [this] { ++beeps; }; }
        ~BeepCounter() { karst::components::Internal::Beep = saved; }
    };
    std::string GoodsIdOfCode(const std::string& code)
    {
        return Trim(Scalar("select Id from d_Goods where SonNum = 0 and PersonCode = '" + code + "'").toString());
    }
};

TEST_F(BillKeyboardTest, GoodsCodeAndEnterPicksTheGoodsAndTheLineIsTypedThrough)
{
    const std::string gid = GoodsIdOfCode("0101");
    ASSERT_FALSE(gid.empty());
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    // The header label carries one separator, its own.
    EXPECT_EQ(std::string(f->SLabelLabel1->Caption), "票据类型 : ");
    TInplaceEdit* e = EditCell(f, "GPERSONCODE", 1);
    ASSERT_NE(e, nullptr);
    TypeText(e, "0101");
    PressKey(e, VK_RETURN);
    ProcessEvents();
    ASSERT_TRUE(f) << "Enter in the cell editor closed the bill window";
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), gid);
    EXPECT_EQ(f->GrdMain->GetCellByName("GPERSONCODE", 1), "0101");
    EXPECT_FALSE(Trim(f->GrdMain->GetCellByName("GFULLNAME", 1)).empty());
    EXPECT_EQ(f->GrdMain->Row, 1);
    EXPECT_GT(f->GrdMain->Col, ColOf(f, "GPERSONCODE"));   // moved on in the line
    Modal.Verify();

    // On to the quantity with Tab (Enter on the goods name would pick again).
    const int numCol = ColOf(f, "NUM");
    for (int guard = 0; f->GrdMain->Col != numCol && guard < 40; ++guard) {
        PressKey(f->GrdMain, VK_TAB);
        ProcessEvents();
        ASSERT_TRUE(f) << "moving through the line closed the bill window";
    }
    Modal.Verify();
    ASSERT_EQ(f->GrdMain->Col, numCol);
    e = EditCell(f, "NUM", 1);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    TypeText(e, "6");
    PressKey(e, VK_RETURN);
    ProcessEvents();
    ASSERT_TRUE(f);
    e = EditCell(f, "PRICE", 1);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    TypeText(e, "12.5");
    PressKey(e, VK_RETURN);
    ProcessEvents();
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(StrToFloat(f->GrdMain->GetCellByName("NUM", 1)), 6);
    EXPECT_DOUBLE_EQ(StrToFloat(f->GrdMain->GetCellByName("PRICE", 1)), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat(f->GrdMain->GetCellByName("AMOUNT", 1)), 75);
    Modal.Verify();
}

TEST_F(BillKeyboardTest, EscInTheEditorCancelsTheEditOnlyAndEscOutsideAsksBeforeClosing)
{
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    TInplaceEdit* e = EditCell(f, "GPERSONCODE", 1);
    ASSERT_NE(e, nullptr);
    TypeText(e, "0101");
    PressKey(e, VK_ESCAPE);
    ProcessEvents();
    ASSERT_TRUE(f) << "Esc in the cell editor closed the bill window";
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GPERSONCODE", 1)).empty());
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    Modal.Verify();

    // A line entered makes the bill unsaved: Esc on the grid asks first;
    // cancelling keeps the window, answering no closes it.
    e = EditCell(f, "GPERSONCODE", 1);
    ASSERT_NE(e, nullptr);
    TypeText(e, "0101");
    PressKey(e, VK_RETURN);
    ProcessEvents();
    ASSERT_TRUE(f);
    ASSERT_FALSE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    Focus(f->GrdMain);
    ASSERT_FALSE(f->GrdMain->InplaceEditor()->isVisible());
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { karst::uitest::Click(m.Find<TSBitbtn>("Cancel")); });
    PressKey(f->GrdMain, VK_ESCAPE);
    ProcessEvents();
    Modal.Verify();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { karst::uitest::Click(m.Find<TSBitbtn>("No")); });
    PressKey(f->GrdMain, VK_ESCAPE);
    ProcessEvents();
    Modal.Verify();
    EXPECT_TRUE(!f || !f->isVisible());
}

TEST_F(BillKeyboardTest, ANewBillTakesTheKeyboardInItsFirstHeaderEdit)
{
    if (TForm* main = Application->MainForm())
        main->FrameWidget()->activateWindow();
    ProcessEvents();
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    ProcessEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == f->edtTitl[0]->Handle() || f->edtTitl[0]->Handle()->isAncestorOf(focus));
    delete f;
}

TEST_F(BillKeyboardTest, EscInACellEditorWithNothingTypedLeavesTheBill)
{
    // The grid opens its editor on the current cell: with nothing typed,
    // one Esc leaves the untouched bill.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    TInplaceEdit* e = EditCell(f, "GPERSONCODE", 1);
    ASSERT_NE(e, nullptr);
    PressKey(e, VK_ESCAPE);
    ProcessEvents();
    EXPECT_TRUE(!f || !f->isVisible()) << "Esc in an untouched cell editor left the bill open";
    Modal.Verify();
}

TEST_F(BillKeyboardTest, EscInTheHeaderLeavesTheBillEnterDoesNot)
{
    // Esc is the window's 退出 from the header edits as from the grid:
    // an untouched bill closes at once, one with lines asks first. Enter
    // in a header edit does not act as the list windows' Enter.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    Focus(f->edtNumber);
    const std::string number = f->edtNumber->Text;
    PressKey(f->edtNumber, VK_RETURN);
    ProcessEvents();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(std::string(f->edtNumber->Text), number);
    PressKey(f->edtNumber, VK_ESCAPE);
    ProcessEvents();
    EXPECT_TRUE(!f || !f->isVisible()) << "Esc in a header edit left the bill open";
    Modal.Verify();

    f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
    TSLabelBtnEdit* stock = f->HeaderEdit("SID");
    ASSERT_NE(stock, nullptr);
    Focus(stock->InnerEdit());
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { karst::uitest::Click(m.Find<TSBitbtn>("Cancel")); });
    PressKey(stock->InnerEdit(), VK_ESCAPE);
    ProcessEvents();
    Modal.Verify();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { karst::uitest::Click(m.Find<TSBitbtn>("No")); });
    PressKey(stock->InnerEdit(), VK_ESCAPE);
    ProcessEvents();
    Modal.Verify();
    EXPECT_TRUE(!f || !f->isVisible());
}

TEST_F(BillKeyboardTest, EnterOrTabInTheLastHeaderEditGoesOnToTheLines)
{
    // The header is filled first and the goods next: leaving the last header
    // edit forwards takes the keyboard to the lines, not to the payment
    // account under them; the other header edits move on among themselves.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_GE(f->HeaderEdits.size(), 2u);
    auto inGrid = [&f] {
        QWidget* w = QApplication::focusWidget();
        QWidget* grid = f->GrdMain->Handle();
        return w && (w == grid || grid->isAncestorOf(w));
    };
    auto inEdit = [](TSLabelBtnEdit* e) {
        QWidget* w = QApplication::focusWidget();
        return w && (w == e->Handle() || e->Handle()->isAncestorOf(w));
    };
    TSLabelBtnEdit* last = f->HeaderEdits.back();
    TSLabelBtnEdit* beforeLast = f->HeaderEdits[f->HeaderEdits.size() - 2];
    for (WORD key : {WORD(VK_RETURN), WORD(VK_TAB)}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Tab");
        Focus(beforeLast->InnerEdit());
        ASSERT_TRUE(inEdit(beforeLast));
        PressKey(beforeLast->InnerEdit(), key);
        ProcessEvents();
        ASSERT_TRUE(f);
        EXPECT_TRUE(inEdit(last)) << "the header edits move on in layout order";
        Focus(last->InnerEdit());
        PressKey(last->InnerEdit(), key);
        ProcessEvents();
        ASSERT_TRUE(f);
        EXPECT_TRUE(inGrid()) << "the keyboard did not go on to the lines";
    }
    // Shift+Tab from the last header edit goes back in the header.
    Focus(last->InnerEdit());
    PressKey(last->InnerEdit(), VK_TAB, {ssShift});
    ProcessEvents();
    EXPECT_TRUE(inEdit(beforeLast));
    Modal.Verify();
}

TEST_F(BillKeyboardTest, TabGoesOnFromTheLinesToThePaymentAndTheDiscountUnderThem)
{
    // A purchase keyed from the keyboard alone: after the lines come 付款账户,
    // 付款金额 and 优惠金额. Tab keeps to the cells inside the lines; past the
    // last cell of the last line (the totals row takes no entry) it goes on
    // to the payment, and back from there; Shift+Tab before the first cell
    // goes back to the header. The grid used to keep Tab for ever, wrapping
    // round its cells, so the money under the lines needed the mouse.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
    ASSERT_TRUE(f->edtYF->Visible);
    auto focused = [](TControl* c) {
        QWidget* w = QApplication::focusWidget();
        return w && (w == c->Handle() || c->Handle()->isAncestorOf(w));
    };
    TVibGridsM* grid = f->GrdMain;
    const int lastLine = grid->RowCount - 2;
    const int lastCol = grid->Columns->LastVisibleIndex();
    const int codeCol = ColOf(f, "GPERSONCODE");
    struct Step {
        const char* what;
        int row, col;      // the cell the grid is put on first (0: not the grid)
        bool editor;       // from the open cell editor
        bool back;
        TControl* from;    // when not the grid
        TControl* to;      // null: stays in the grid, one cell on
    };
    const Step steps[] = {
        {"inside a line", 1, codeCol, false, false, nullptr, nullptr},
        {"inside the last line", lastLine, codeCol, true, false, nullptr, nullptr},
        {"last cell", lastLine, lastCol, false, false, nullptr, f->edtAccount},
        {"last cell, editing", lastLine, lastCol, true, false, nullptr, f->edtAccount},
        {"account", 0, 0, false, false, f->edtAccount, f->edtAmount},
        {"amount", 0, 0, false, false, f->edtAmount, f->edtYF},
        {"discount, back", 0, 0, false, true, f->edtYF, f->edtAmount},
        {"account, back", 0, 0, false, true, f->edtAccount, grid},
        {"first cell, back", 1, codeCol, false, true, nullptr, f->HeaderEdits.back()},
        {"first cell editing, back", 1, codeCol, true, true, nullptr, f->HeaderEdits.back()},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        QWidget* target = nullptr;
        if (s.from) {
            Focus(s.from);
            target = QApplication::focusWidget();
        } else if (s.editor) {
            TInplaceEdit* e = nullptr;
            Focus(grid);
            grid->Row = s.row;
            grid->Col = s.col;
            PressKey(grid, VK_F2);
            ProcessEvents();
            e = grid->InplaceEditor();
            ASSERT_TRUE(e && e->isVisible());
            target = e;
        } else {
            Focus(grid);
            grid->Row = s.row;
            grid->Col = s.col;
            target = grid->Handle();
        }
        ASSERT_NE(target, nullptr);
        karst::uitest::PressKeyOn(target, VK_TAB, s.back ? TShiftState{ssShift} : TShiftState{});
        ProcessEvents();
        ASSERT_TRUE(f);
        if (s.to) {
            EXPECT_TRUE(focused(s.to)) << "focus on "
                                       << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                        : "nothing");
        } else {
            EXPECT_TRUE(focused(grid));
            EXPECT_EQ(grid->Row, s.row);
            EXPECT_EQ(grid->Col, s.col + 1);
        }
    }
    // The line keyed is still the line it was.
    EXPECT_FALSE(Trim(grid->GetCellByName("GID", 1)).empty());
    Modal.Verify();
}

TEST_F(BillKeyboardTest, APaymentsDiscountAndItsAutomaticAllocationAreReachedFromTheKeyboard)
{
    // A payment to a supplier keyed from the keyboard: the lines list his
    // open bills; past them come 优惠金额 and then 自动分配, which Enter
    // presses. The button stood in no reachable place of the Tab order.
    Exec("update d_SystemData set SValue = '0' where SName = 'PayGetKind'");
    if (Scalar("select count(*) from d_SystemData where SName = 'PayGetKind'").toInt() == 0)
        Exec("insert into d_SystemData (SName, SValue) values ('PayGetKind', '0')");
    auto* f = OpenFromMenu<TfrmBilMoney>("付款单");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->SettleByBill);
    f->Show();
    ProcessEvents();
    TVibGridsM* grid = f->GrdMain;
    Focus(grid);
    SetHeader(f, "UID", "0000100001", "华东电子科技有限公司");
    ASSERT_FALSE(Trim(f->GrdMain->GetCellByName("BILID", 1)).empty()) << "no open bill listed";
    const double open = StrToAmount(f->GrdMain->GetCellByName("BALANCEAMOUNT", 1));
    ASSERT_GT(open, 100);
    f->HeaderEdit("AMOUNT")->Text = "90";
    auto focused = [](TControl* c) {
        QWidget* w = QApplication::focusWidget();
        return w && (w == c->Handle() || c->Handle()->isAncestorOf(w));
    };
    grid->Row = f->LastDataRow();
    grid->Col = grid->Columns->LastVisibleIndex();
    PressKey(grid, VK_TAB);
    ProcessEvents();
    ASSERT_TRUE(focused(f->edtYF)) << "past the open bills the discount comes next";
    TypeText(f->edtYF->InnerEdit(), "10");
    PressKey(f->edtYF->InnerEdit(), VK_TAB);
    ProcessEvents();
    ASSERT_TRUE(focused(f->btnAuto)) << "after the discount 自动分配 comes next";
    PressKey(f->btnAuto, VK_RETURN);
    ProcessEvents();
    EXPECT_NEAR(StrToAmount(grid->GetCellByName("GATHERAMOUNT", 1)), 100, 0.005) << "90 paid and 10 discount settle 100";
    Modal.Verify();
    f->OnCloseQuery = nullptr;
}

TEST_F(BillKeyboardTest, TheNextBillStartsItsLinesAtTheFirstGoodsCell)
{
    // The entry of a bill ends in its price or amount; once it is posted, or
    // left for 新增, the next bill's lines start at the first line's goods
    // code, where the code typed next belongs, not in the last bill's column.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    const int codeCol = ColOf(f, "GPERSONCODE");
    ASSERT_EQ(codeCol, 1);
    auto enterLine = [&] {
        TInplaceEdit* e = EditCell(f, "GPERSONCODE", 1);
        ASSERT_NE(e, nullptr);
        TypeText(e, "0101");
        PressKey(e, VK_RETURN);
        ProcessEvents();
        ASSERT_TRUE(f);
        for (const char* field : {"NUM", "PRICE"}) {
            e = EditCell(f, field, 1);
            ASSERT_NE(e, nullptr);
            e->selectAll();
            TypeText(e, "2");
            PressKey(e, VK_RETURN);
            ProcessEvents();
            ASSERT_TRUE(f);
        }
        ASSERT_FALSE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
        ASSERT_GT(f->GrdMain->Col, ColOf(f, "PRICE") - 1);
    };

    enterLine();
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    ASSERT_TRUE(f);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    EXPECT_EQ(f->GrdMain->Row, 1);
    EXPECT_EQ(f->GrdMain->Col, codeCol) << "after a post";

    SetHeader(f, "UID", "0000100001", "华东电子科技有限公司");
    enterLine();
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { karst::uitest::Click(m.Find<TSBitbtn>("No")); });
    f->tbtnNew->OnClick(f->tbtnNew);
    Modal.Verify();
    ASSERT_TRUE(f);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    EXPECT_EQ(f->GrdMain->Row, 1);
    EXPECT_EQ(f->GrdMain->Col, codeCol) << "after 新增";
}

TEST_F(BillKeyboardTest, ALineDeletedWhileAFigureIsTypedKeepsNoneOfIt)
{
    // 删除一行 (Ctrl+Del) while the quantity is being typed: the line is
    // emptied and stays so when the keyboard moves on; the next goods
    // typed on the line start without the deleted line's quantity.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
    TInplaceEdit* e = nullptr;
    const double price = StrToFloat(f->GrdMain->GetCellByName("PRICE", 1));
    ASSERT_GT(price, 0);
    for (WORD leave : {WORD(VK_TAB), WORD(VK_RETURN)}) {
        SCOPED_TRACE(leave == VK_TAB ? "Tab" : "Enter");
        e = EditCell(f, "NUM", 1);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        TypeText(e, "4");
        PressKey(e, VK_DELETE, {ssCtrl});
        ProcessEvents();
        ASSERT_TRUE(f);
        EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty()) << "the line was not deleted";
        EXPECT_FALSE(e->isVisible()) << "the cell editor stayed over the deleted line";
        TControl* at = e->isVisible() ? static_cast<TControl*>(e) : static_cast<TControl*>(f->GrdMain);
        PressKey(at, leave);
        ProcessEvents();
        ASSERT_TRUE(f);
        for (const char* field : {"NUM", "AMOUNT", "GID"})
            EXPECT_TRUE(Trim(f->GrdMain->GetCellByName(field, 1)).empty()) << field;
        EXPECT_DOUBLE_EQ(f->GrdMain->Num, 0);
        // The goods typed again on the line: no quantity, nothing to pay.
        ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
        EXPECT_DOUBLE_EQ(StrToFloat(f->GrdMain->GetCellByName("PRICE", 1)), price);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(f->GrdMain->GetCellByName("NUM", 1), "0.0000"), 0);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(f->GrdMain->GetCellByName("AMOUNT", 1), "0.0000"), 0);
        EXPECT_DOUBLE_EQ(f->GrdMain->Amount, 0);
    }
    Modal.Verify();
}

TEST_F(BillKeyboardTest, APasteIntoAFigureIsHeldToWhatCouldBeTyped)
{
    // Shift+Insert pastes without typing a character: what it puts in a
    // quantity or price cell must be what the cell would let be typed, so
    // the line is worked out from the figure the cell shows. A text the
    // cell refuses leaves the cell as it was (with a beep).
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
    TInplaceEdit* e = nullptr;
    BeepCounter counter;
    int& beeps = counter.beeps;
    struct Case {
        const char* field;
        const char* clip;
        const char* before;   // typed first
        const char* shown;    // the cell after the paste, "" when as before
        bool refused;
    };
    const Case cases[] = {
        {"NUM", "3", "2", "3", false},
        {"PRICE", "12.5", "10", "12.5", false},
        {"NUM", "4\r\n", "2", "4", false},         // a spreadsheet cell copied
        {"PRICE", "3,500", "10", "", true},         // read as 3 before
        {"NUM", "abc", "2", "", true},
        {"NUM", "-5", "2", "", true},
        {"PRICE", "1.255", "10", "", true},         // more places than prices keep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.clip);
        for (const char* field : {"NUM", "PRICE"}) {
            e = EditCell(f, field, 1);
            ASSERT_NE(e, nullptr);
            e->selectAll();
            TypeText(e, std::string(field) == c.field ? c.before : (std::string(field) == "NUM" ? "2" : "10"));
            PressKey(e, VK_RETURN);
            ProcessEvents();
            ASSERT_TRUE(f);
        }
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        beeps = 0;
        e = EditCell(f, c.field, 1);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        PressKey(e, VK_INSERT, {ssShift});
        ProcessEvents();
        const std::string shown = *c.shown ? c.shown : c.before;
        EXPECT_EQ(e->GetText(), shown);
        EXPECT_EQ(beeps > 0, c.refused);
        PressKey(e, VK_RETURN);
        ProcessEvents();
        ASSERT_TRUE(f);
        // The line is worked out from what the cells show.
        auto figure = [](const std::string& text) { return StrToFloatLoose(text, "0.00000000"); };
        const std::string numText = f->GrdMain->GetCellByName("NUM", 1);
        const std::string priceText = f->GrdMain->GetCellByName("PRICE", 1);
        EXPECT_EQ(figure(std::string(c.field) == "NUM" ? numText : priceText), figure(shown));
        EXPECT_NEAR(figure(f->GrdMain->GetCellByName("AMOUNT", 1)), figure(numText) * figure(priceText), 0.005);
    }
    Modal.Verify();
}

TEST_F(BillKeyboardTest, PasteFromTheEditorsMenuIsHeldToWhatCouldBeTyped)
{
    // 粘贴 in the menu of the right mouse button pastes as Shift+Insert does:
    // "3,500" in a price was put in as it stood and read as 3 when the cell
    // was left.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
    BeepCounter counter;
    // The menu's 粘贴 chosen while the menu is open.
    auto pasteByMenu = [](TInplaceEdit* e) {
        bool chosen = false;
        QTimer::singleShot(0, [&chosen] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!menu && w->isVisible())
                    menu = qobject_cast<QMenu*>(w);
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->text().section(QLatin1Char('\t'), 0, 0) == QCoreApplication::translate("QLineEdit", "&Paste") &&
                    a->isEnabled()) {
                    a->trigger();
                    chosen = true;
                }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), e->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(e, &event);
        ProcessEvents();
        return chosen;
    };
    struct Case {
        const char* field;
        const char* clip;
        const char* shown;
        bool refused;
    };
    const Case cases[] = {
        {"PRICE", "3,500", "10", true},
        {"NUM", "abc", "2", true},
        {"PRICE", "12.5", "12.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.clip);
        for (const auto& [field, text] : {std::pair{"NUM", "2"}, std::pair{"PRICE", "10"}}) {
            TInplaceEdit* e = EditCell(f, field, 1);
            ASSERT_NE(e, nullptr);
            e->selectAll();
            TypeText(e, text);
            PressKey(e, VK_RETURN);
            ProcessEvents();
            ASSERT_TRUE(f);
        }
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        counter.beeps = 0;
        TInplaceEdit* e = EditCell(f, c.field, 1);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        ASSERT_TRUE(pasteByMenu(e));
        EXPECT_EQ(e->GetText(), c.shown);
        EXPECT_EQ(counter.beeps > 0, c.refused);
        PressKey(e, VK_RETURN);
        ProcessEvents();
        ASSERT_TRUE(f);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(f->GrdMain->GetCellByName(c.field, 1), "0.00000000"),
                         StrToFloatLoose(c.shown, "0.00000000"));
        EXPECT_NEAR(StrToFloatLoose(f->GrdMain->GetCellByName("AMOUNT", 1), "0.00000000"),
                    StrToFloatLoose(f->GrdMain->GetCellByName("NUM", 1), "0.00000000") *
                        StrToFloatLoose(f->GrdMain->GetCellByName("PRICE", 1), "0.00000000"),
                    0.005);
    }
    Modal.Verify();
}

TEST_F(BillKeyboardTest, ATextTypedOverAGoodsNameComesBackWhenThePickerIsLeft)
{
    // After goods picked by their code, the clerk types into the goods name
    // (meaning the quantity) and Enter: the picker opens with the text and
    // is left with 退出. The line still holds those goods, and so its name
    // shows theirs, not the typed text.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
    const std::string gid = f->GrdMain->GetCellByName("GID", 1);
    const std::string name = f->GrdMain->GetCellByName("GFULLNAME", 1);
    ASSERT_FALSE(Trim(name).empty());
    for (const char* typed : {"2", "云杉"}) {
        SCOPED_TRACE(typed);
        TInplaceEdit* e = EditCell(f, "GFULLNAME", 1);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        TypeText(e, typed);
        Modal.ExpectForm("TfrmSelectBase", [](TForm& m) { karst::uitest::Click(m.Find<TSBitbtn>("btnClose")); });
        PressKey(e, VK_RETURN);
        ProcessEvents();
        ASSERT_TRUE(f);
        Modal.Verify();
        if (auto* open = f->GrdMain->InplaceEditor(); open && open->isVisible()) {
            PressKey(f->GrdMain, VK_TAB);
            ProcessEvents();
        }
        EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), gid);
        EXPECT_EQ(f->GrdMain->GetCellByName("GFULLNAME", 1), name);
    }
}

TEST_F(BillKeyboardTest, EnterOnAGoodsCodeWalksOnAlikeOnEveryLine)
{
    // A goods code and Enter place the goods and move on to the next cell of
    // the line; on the last line, where the goods add a line below, the
    // same: the keys the clerk types next (Tab to the quantity) count from
    // the same cell on every line.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    const int codeCol = ColOf(f, "GPERSONCODE");
    int walkedTo = -1;
    for (int row = 1; row <= f->LastDataRow(); ++row) {
        SCOPED_TRACE("line " + std::to_string(row));
        const int rowsBefore = f->GrdMain->RowCount;
        const bool last = row == f->LastDataRow();
        ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, row, "0101"));
        EXPECT_EQ(f->GrdMain->RowCount, rowsBefore + (last ? 1 : 0));
        EXPECT_EQ(f->GrdMain->Row, row);
        EXPECT_GT(f->GrdMain->Col, codeCol);
        if (walkedTo < 0)
            walkedTo = f->GrdMain->Col;
        EXPECT_EQ(f->GrdMain->Col, walkedTo);
        if (last)
            break;
    }
    Modal.Verify();
}

TEST_F(BillKeyboardTest, WhatAnInputMethodCommitsIsHeldToWhatCouldBeTyped)
{
    // A Chinese input method hands over its text at once, not as keys: a
    // quantity cell takes it only as it takes typed keys (full-width "１２"
    // is refused with a beep, as typing it is), a code cell takes any text.
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(TypeGoodsCode(f, 1, "0101"));
    TInplaceEdit* e = nullptr;
    BeepCounter counter;
    int& beeps = counter.beeps;
    struct Case {
        const char* field;
        const char* commit;
        const char* shown;
        bool refused;
    };
    const Case cases[] = {
        {"NUM", "１２", "", true},
        {"NUM", "3.5", "3.5", false},
        {"PRICE", "４５．５", "", true},
        {"GPERSONCODE", "台式", "台式", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.commit);
        e = EditCell(f, c.field, 1);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        const std::string before = e->GetText();
        const std::string shown = *c.shown ? c.shown : before;
        beeps = 0;
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(c.commit));
        QApplication::sendEvent(e, &commit);
        ProcessEvents();
        EXPECT_EQ(e->GetText(), shown);
        EXPECT_EQ(f->GrdMain->GetCellByName(c.field, 1), shown) << "the cell follows the editor";
        EXPECT_EQ(beeps > 0, c.refused);
    }
    // The code typed last is cancelled (Esc puts the code back).
    PressKey(e, VK_ESCAPE);
    ProcessEvents();
    ASSERT_TRUE(f);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(f->GrdMain->GetCellByName("GPERSONCODE", 1), "0101");
    Modal.Verify();
}

TEST_F(BillKeyboardTest, ACodeTypedFastOnTheGridKeepsItsOrder)
{
    // The first key typed on the grid opens the cell editor; the keys after
    // it go to the editor as the window system delivers them, which may be
    // before the window has handled anything else. The code keeps the
    // order it was typed in ("0103", not "1030").
    const std::string gid = GoodsIdOfCode("0103");
    ASSERT_FALSE(gid.empty());
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    Focus(f->GrdMain);
    f->GrdMain->Row = 1;
    f->GrdMain->Col = ColOf(f, "GPERSONCODE");
    ProcessEvents();
    TInplaceEdit* e = f->GrdMain->InplaceEditor();
    ASSERT_TRUE(!e || !e->isVisible());
    PressKey(f->GrdMain, '0');
    e = f->GrdMain->InplaceEditor();
    ASSERT_TRUE(e && e->isVisible());
    TypeText(e, "103");   // already queued behind the first key
    ProcessEvents();
    EXPECT_EQ(e->GetText(), "0103");
    PressKey(e, VK_RETURN);
    ProcessEvents();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), gid);
    EXPECT_EQ(f->GrdMain->GetCellByName("GPERSONCODE", 1), "0103");
    Modal.Verify();
}

} // namespace

