// The bill windows used the way an operator uses them: the focus where the
// window puts it, tool buttons clicked, keys pressed on the control that has
// the focus, and the stored bill checked afterwards.
#include "DocumentsFixture.h"

#include "BaseListOpeners.h"
#include "BaseRecordOpeners.h"
#include "BillHelperOpeners.h"
#include "KarstVibGrid.h"
#include "uBaseG.h"
#include "uMoreAccountIO.h"
#include "uDraft.h"
#include "uExportBil.h"
#include "uSelectBaseDlg.h"
#include "uSelectBill.h"
#include "uSelectPrice.h"
#include "testing/GridTyping.h"

#include "platform/core/Format.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QMdiArea>
#include <QPointer>
#include <QScrollBar>

#include <set>

using namespace documentstest;
using karst::uitest::Click;
using karst::uitest::Focus;
using karst::uitest::PressKey;
using karst::uitest::ProcessEvents;

namespace {

class BillOperatorTest : public DocumentsTest {
protected:
    TfrmBilBuySale* OpenPurchase()
    {
        auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        f->Show();
        ProcessEvents();
        return f;
    }
    std::string Text(const std::string& sql) { return Trim(Scalar(sql).toString()); }
    static int ColOf(TfrmBillParent* f, const char* field) { return f->GrdMain->Columns->ColumnIndex(field); }
    // Types a cell of the line as the operator does (the first key opens the
    // editor, Enter ends it).
    static void TypeCell(TfrmBillParent* f, const char* field, int row, const std::string& text)
    {
        EXPECT_TRUE(karst::testing::TypeIntoCell(f->GrdMain, ColOf(f, field), row, text)) << field << " " << row;
    }
    // Types a search text into the header edit and picks with Enter.
    static void PickHeader(TfrmBillParent* f, const char* field, const std::string& search)
    {
        TSLabelBtnEdit* e = f->HeaderEdit(field);
        ASSERT_NE(e, nullptr) << field;
        // A header kept from the previous bill (the warehouse) is left as it is.
        if (!std::string(e->Typeid).empty() && std::string(e->Text).find(search) != std::string::npos)
            return;
        Focus(e->InnerEdit());
        karst::uitest::TypeText(e->InnerEdit(), search);
        PressKey(e->InnerEdit(), VK_RETURN);
        ProcessEvents();
    }
    // Enters a purchase of one line from 华东电子 into 总仓 as the operator
    // does, and posts it.
    void PostPurchaseLine(TfrmBilBuySale* f, const std::string& code, const std::string& num, const std::string& price)
    {
        PickHeader(f, "UID", "华东电子");
        PickHeader(f, "SID", "总仓");
        TypeCell(f, "GPERSONCODE", 1, code);
        TypeCell(f, "NUM", 1, num);
        TypeCell(f, "PRICE", 1, price);
        ExpectMsgDlg("过账成功");
        Click(f->tbtnSave);
        ProcessEvents();
        Modal.Verify();
    }
    // Enters the same purchase line and saves it as a draft; the draft's id.
    int SaveDraftPurchaseLine(TfrmBilBuySale* f)
    {
        PickHeader(f, "UID", "华东电子");
        PickHeader(f, "SID", "总仓");
        TypeCell(f, "GPERSONCODE", 1, "0101");
        TypeCell(f, "NUM", 1, "1");
        TypeCell(f, "PRICE", 1, "10");
        ExpectMsgDlg("存为草稿成功");
        Click(f->tbtnSaveAs);
        ProcessEvents();
        Modal.Verify();
        return LastBill(2, 3);
    }
    // A right click on the control: the menu that opens, by its name.
    static std::string RightClickMenu(TfrmBillParent* f, QWidget* on)
    {
        std::string opened;
        for (TPopupMenu* m : {f->pMAction, f->PopMain, f->PopGrd})
            m->OnPopup = [&opened, m](TObject*) { opened = m->Name; };
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), on->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(on, &e);
        ProcessEvents();
        for (TPopupMenu* m : {f->pMAction, f->PopMain, f->PopGrd})
            m->OnPopup = nullptr;
        return opened;
    }
};

// A posted bill browsed to while a header edit holds the focus (a new bill
// puts it on the first one) keeps the partner it was loaded with: the edit
// does not put back the empty text it had when it got the focus.
TEST_F(BillOperatorTest, BrowsingFromAHeaderEditKeepsTheLoadedPartner)
{
    struct Case {
        const char* button;
        const char* order;   // which posted purchase the button shows
    };
    for (const Case& c : {Case{"tbtnFirst", "asc"}, Case{"tbtnLast", "desc"}}) {
        SCOPED_TRACE(c.button);
        const std::string where = "BilType = 2 and Draft = 2 order by Number " + std::string(c.order) + " limit 1";
        const std::string number = Text("select Number from d_Bilndx where " + where);
        const std::string uid = Text("select Uid from d_Bilndx where " + where);
        const std::string partner = Text("select FullName from d_Utype where Id = '" + uid + "'");
        ASSERT_FALSE(partner.empty());
        QPointer<TfrmBilBuySale> f = OpenPurchase();
        ASSERT_TRUE(f);
        Focus(f->edtTitl[0]);
        ASSERT_EQ(f->edtTitl[0]->FieldName, "UID");
        Click(f->Find<TKarstTButton>(c.button));
        ProcessEvents();
        EXPECT_EQ(std::string(f->edtNumber->Text), number);
        EXPECT_EQ(f->GetTitleValue("UID", true), partner);
        EXPECT_EQ(f->GetTitleValue("UID", false), uid);
        // The focus goes on: the partner stays.
        Focus(f->GrdMain);
        Focus(f->edtTitl[0]);
        Focus(f->GrdMain);
        EXPECT_EQ(f->GetTitleValue("UID", true), partner);
        // Copied as a new draft, the bill carries its partner.
        const int before = LastBill(2, 3);
        ExpectMsgDlg("存为草稿成功");
        Click(f->tbtnSaveAs);
        ProcessEvents();
        Modal.Verify();
        const int draft = LastBill(2, 3);
        ASSERT_GT(draft, before);
        EXPECT_EQ(Text("select Uid from d_Bilndx where BilId = " + std::to_string(draft)), uid);
        f->OnCloseQuery = nullptr;
        delete f.data();
    }
}

// The keys of the window's menus act where the operator types: Ctrl+Del
// deletes the line under the cursor, Ctrl+S posts the bill.
TEST_F(BillOperatorTest, MenuKeysDeleteALineAndPostFromTheGrid)
{
    RegisterBaseListOpeners();   // the real picker: the typed code finds the goods
    const std::string store = "00001";
    const std::string dropped = Text("select Id from d_Goods where SonNum = 0 and PersonCode = '0101'");
    const std::string kept = Text("select Id from d_Goods where SonNum = 0 and PersonCode = '0201'");
    ASSERT_FALSE(dropped.empty());
    ASSERT_FALSE(kept.empty());
    const double droppedBefore = StockNum(dropped, store), keptBefore = StockNum(kept, store);
    const double keptValue = StockAmount(kept, store);
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    PickHeader(f, "UID", "华东电子");
    PickHeader(f, "SID", "总仓");
    ASSERT_EQ(f->GetTitleValue("UID", false), "0000100001");
    ASSERT_EQ(f->GetTitleValue("SID", false), store);
    TypeCell(f, "GPERSONCODE", 1, "0101");
    TypeCell(f, "NUM", 1, "3");
    TypeCell(f, "GPERSONCODE", 2, "0201");
    TypeCell(f, "NUM", 2, "4");
    TypeCell(f, "PRICE", 2, "12.5");
    ASSERT_EQ(f->GrdMain->GetCellByName("GID", 1), dropped);
    ASSERT_EQ(f->GrdMain->GetCellByName("GID", 2), kept);
    Modal.Verify();

    Focus(f->GrdMain);
    f->GrdMain->Row = 1;
    PressKey(f->GrdMain, VK_DELETE, TShiftState{ssCtrl});
    ProcessEvents();
    ASSERT_TRUE(f);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 2), kept);
    EXPECT_EQ(std::string(f->lblNum->Caption), "数量合计 : 4");

    ExpectMsgDlg("过账成功");
    PressKey(f->GrdMain, 'S', TShiftState{ssCtrl});
    ProcessEvents();
    Modal.Verify();
    const int id = LastBill(2);
    ASSERT_GT(id, 0);
    const std::string bill = std::to_string(id);
    EXPECT_EQ(Scalar("select count(*) from d_BilDetail where Bilid = " + bill + " and Gid <> ''").toInt(), 1);
    EXPECT_DOUBLE_EQ(Num("select Num from d_BilDetail where Bilid = " + bill + " and Gid = '" + kept + "'"), 4);
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + bill), 50, 0.005);
    EXPECT_DOUBLE_EQ(StockNum(kept, store), keptBefore + 4);
    EXPECT_NEAR(StockAmount(kept, store), keptValue + 50, 0.005);
    EXPECT_DOUBLE_EQ(StockNum(dropped, store), droppedBefore);
}

// The action menu (选单, 单据查找, printing) opens on the bill's body, the
// window's menu on its top; 选单 then asks for the source bill.
TEST_F(BillOperatorTest, RightClickMenusReachTheBillsActions)
{
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    EXPECT_EQ(RightClickMenu(f, f->pnlBillTitle), "pMAction");
    EXPECT_EQ(RightClickMenu(f, f->PnlTotal), "pMAction");
    EXPECT_EQ(RightClickMenu(f, f->PanleTop), "PopMain");
    ASSERT_TRUE(f->MselectBil->Visible);
    Click(f->MselectBil);
    ProcessEvents();
    EXPECT_EQ(Calls["SelectSourceBill"], 1);
    Modal.Verify();
}

// 选单 is reached from the tool bar's menu (a right click on the tool bar)
// and with F3 from the line grid, on the bills that take source bills only.
TEST_F(BillOperatorTest, SourceBillsAreChosenFromTheToolBarsMenuAndWithF3)
{
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    EXPECT_EQ(RightClickMenu(f, f->ToolBar), "PopMain");
    ASSERT_TRUE(f->NSelectBil->Visible);
    Click(f->NSelectBil);
    ProcessEvents();
    EXPECT_EQ(Calls["SelectSourceBill"], 1);
    Focus(f->GrdMain);
    PressKey(f->GrdMain, VK_F3);
    ProcessEvents();
    EXPECT_EQ(Calls["SelectSourceBill"], 2);
    Modal.Verify();
    // A transfer takes no source bill: neither the item nor the key.
    QPointer<TfrmBillParent> t = OpenFromMenu<TfrmBillParent>("同价调拨单");
    ASSERT_TRUE(t);
    t->Show();
    ProcessEvents();
    EXPECT_FALSE(t->NSelectBil->Visible);
    Focus(t->GrdMain);
    PressKey(t->GrdMain, VK_F3);
    ProcessEvents();
    EXPECT_EQ(Calls["SelectSourceBill"], 2);
}

// After a save the window is empty for the next bill, and so are the
// totals under the grid; the lines typed in the next bill are totalled anew.
TEST_F(BillOperatorTest, TheWindowClearedAfterASaveShowsNoOldTotals)
{
    RegisterBaseListOpeners();
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    PickHeader(f, "UID", "华东电子");
    PickHeader(f, "SID", "总仓");
    TypeCell(f, "GPERSONCODE", 1, "0101");
    TypeCell(f, "NUM", 1, "3");
    TypeCell(f, "PRICE", 1, "20");
    EXPECT_EQ(std::string(f->lblNum->Caption), "数量合计 : 3");
    EXPECT_EQ(std::string(f->lblAmountZQ->Caption), "折前金额合计 : 60");
    ExpectMsgDlg("存为草稿成功");
    Click(f->tbtnSaveAs);
    ProcessEvents();
    Modal.Verify();
    ASSERT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    EXPECT_EQ(std::string(f->lblNum->Caption), "数量合计 : 0");
    EXPECT_EQ(std::string(f->lblAmountZQ->Caption), "折前金额合计 : 0");
    EXPECT_EQ(std::string(f->lblAmountZF->Caption), "折后金额合计 : 0");
    EXPECT_EQ(std::string(f->lblYF->Caption), "优惠后金额 : 0");
    TypeCell(f, "GPERSONCODE", 1, "0201");
    TypeCell(f, "NUM", 1, "2");
    TypeCell(f, "PRICE", 1, "7.5");
    EXPECT_EQ(std::string(f->lblNum->Caption), "数量合计 : 2");
    EXPECT_EQ(std::string(f->lblAmountZQ->Caption), "折前金额合计 : 15");
}

// Widened (maximised), a bill window keeps its date and number at the right
// edge, clear of the centred title.
TEST_F(BillOperatorTest, AWidenedBillWindowKeepsTheTitleClearOfTheDateAndNumber)
{
    for (const char* function : {"进货单", "同价调拨单", "付款单"}) {
        SCOPED_TRACE(function);
        QPointer<TfrmBillParent> f = OpenFromMenu<TfrmBillParent>(function);
        ASSERT_TRUE(f);
        f->Show();
        for (int width : {1400, 1000}) {
            f->Width = width;
            ProcessEvents();
            const int right = f->PanleTop->Width - 10;
            EXPECT_EQ(f->PnlDateBillNo->Left + f->PnlDateBillNo->Width, right) << width;
            EXPECT_LE(f->ShadowPanel->Left + f->ShadowPanel->Width, f->PnlDateBillNo->Left) << width;
            EXPECT_EQ(f->GetTitle(), function);
        }
        f->OnCloseQuery = nullptr;
        delete f.data();
    }
}

// In a main window narrower than a bill's header the bill keeps its header
// whole, maximised as well, and the area scrolls to it.
TEST_F(BillOperatorTest, ANarrowMainWindowScrollsToTheBillsHeaderInsteadOfCuttingIt)
{
    TForm* before = Application->MainForm();
    auto main = std::make_unique<TForm>(nullptr);
    main->FormStyle = fsMDIForm;
    main->SetBounds(0, 0, 640, 480);
    Application->SetMainForm(main.get());
    main->Show();
    QPointer<TfrmBillParent> f = OpenFromMenu<TfrmBillParent>("销售单");
    ASSERT_TRUE(f);
    f->WindowState = wsMaximized;
    ProcessEvents();
    for (TSLabelBtnEdit* e : f->HeaderEdits)
        if (e->Visible)
            EXPECT_LE(e->Left + e->Width, f->Width) << std::string(e->Caption);
    // The frame around it is as wide, and the area scrolls to what it cannot show.
    EXPECT_GE(f->FrameWidget()->width(), f->Width);
    EXPECT_TRUE(main->MdiArea()->horizontalScrollBar()->isVisible());
    f->OnCloseQuery = nullptr;
    delete f.data();
    ProcessEvents();
    Application->SetMainForm(before);
}

// An order's delivery date typed into its header field is saved when the
// date edit beside the title is left empty; a date chosen there wins.
TEST_F(BillOperatorTest, AnOrdersDeliveryDateTypedInTheHeaderIsSaved)
{
    RegisterBaseListOpeners();
    struct Case {
        const char* dateEdit;
        const char* typed;
        const char* stored;
    };
    QPointer<TfrmbilOrder> o = OpenFromMenu<TfrmbilOrder>("进货订单");
    ASSERT_TRUE(o);
    o->Show();
    ProcessEvents();
    TSLabelBtnEdit* toDate = o->HeaderEdit("TODATE");
    ASSERT_NE(toDate, nullptr);
    for (const Case& c : {Case{"", "2026-12-20", "2026-12-20"}, Case{"2026-12-22", "", "2026-12-22"},
                          Case{"2026-12-23", "2026-12-20", "2026-12-23"}}) {
        SCOPED_TRACE(std::string(c.dateEdit) + "/" + c.typed);
        PickHeader(o, "UID", "华东电子");
        PickHeader(o, "SID", "总仓");
        TypeCell(o, "GPERSONCODE", 1, "0303");
        TypeCell(o, "NUM", 1, "5");
        o->edtGatheringDate->DateStr = c.dateEdit;
        Focus(toDate->InnerEdit());
        karst::uitest::TypeText(toDate->InnerEdit(), c.typed);
        Focus(o->GrdMain);
        ExpectMsgDlg("保存成功");
        Click(o->tbtnSave);
        ProcessEvents();
        Modal.Verify();
        const std::string order = Text("select max(BilId) from d_Order where BilType = 1");
        EXPECT_EQ(Text("select todate from d_Order where BilId = " + order), c.stored);
        EXPECT_DOUBLE_EQ(Num("select sum(Num) from d_OrderDetail where BilId = " + order), 5);
    }
}

// A line whose quantity was not typed is refused by naming the quantity (not
// the amount it leaves at 0), with the quantity cell made current.
TEST_F(BillOperatorTest, AnUntypedQuantityIsNamedWhenSaving)
{
    RegisterBaseListOpeners();
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    PickHeader(f, "UID", "华东电子");
    PickHeader(f, "SID", "总仓");
    TypeCell(f, "GPERSONCODE", 1, "0303");
    const int bills = static_cast<int>(Num("select count(*) from d_Bilndx"));
    ExpectMsgDlg("第1行【硒鼓】的数量为0，请录入数量！");
    Click(f->tbtnSave);
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(f->GrdMain->Col, ColOf(f, "NUM"));
    EXPECT_EQ(Num("select count(*) from d_Bilndx"), bills);
}

// A sale's 收款日期 before its bill date is refused with a message and
// nothing is posted; the bill date itself is taken.
TEST_F(BillOperatorTest, ASalesCollectionDateBeforeTheBillDateIsRefused)
{
    RegisterBaseListOpeners();
    QPointer<TfrmBilBuySale> f = OpenFromMenu<TfrmBilBuySale>("销售单");
    ASSERT_TRUE(f);
    f->Show();
    ProcessEvents();
    PickHeader(f, "UID", "明远贸易");
    PickHeader(f, "SID", "总仓");
    TypeCell(f, "GPERSONCODE", 1, "0303");
    TypeCell(f, "NUM", 1, "1");
    const int sales = static_cast<int>(Num("select count(*) from d_Bilndx where BilType = 12"));
    f->edtGatheringDate->DateStr = "2000-01-01";
    ExpectMsgDlg("收款日期不能早于单据日期！");
    Click(f->tbtnSave);
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(Num("select count(*) from d_Bilndx where BilType = 12"), sales);
    f->edtGatheringDate->DateStr = f->GetBillDate();
    ExpectMsgDlg("过账成功");
    Click(f->tbtnSave);
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(Num("select count(*) from d_Bilndx where BilType = 12"), sales + 1);
}

// A 附加说明 typed longer than its column is refused with a message naming
// the field and its width, nothing saved; a text that just fits is saved
// whole (it was cut at 50 characters as it was typed).
TEST_F(BillOperatorTest, AMemoLongerThanItsColumnIsRefusedAndOneThatFitsIsKeptWhole)
{
    RegisterBaseListOpeners();
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    TSLabelBtnEdit* memo = f->HeaderEdit("MEMO");
    ASSERT_NE(memo, nullptr);
    const int width = 256;   // the column's width in GBK bytes
    std::string tooLong, fits;
    for (int i = 0; i < width / 2; ++i)
        fits += "说";
    tooLong = fits + "a";
    PickHeader(f, "UID", "华东电子");
    PickHeader(f, "SID", "总仓");
    TypeCell(f, "GPERSONCODE", 1, "0303");
    TypeCell(f, "NUM", 1, "1");
    const int bills = static_cast<int>(Num("select count(*) from d_Bilndx"));
    Focus(memo->InnerEdit());
    karst::uitest::TypeText(memo->InnerEdit(), tooLong);
    EXPECT_EQ(std::string(memo->Text), tooLong);
    Focus(f->GrdMain);
    ExpectMsgDlg("附加说明不能超过256个字节（一个汉字算两个）");
    Click(f->tbtnSave);
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(Num("select count(*) from d_Bilndx"), bills);
    EXPECT_EQ(f->window()->focusWidget(), memo->InnerEdit());
    PressKey(memo->InnerEdit(), VK_BACK);
    ProcessEvents();
    ExpectMsgDlg("过账成功");
    Click(f->tbtnSave);
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(Num("select count(*) from d_Bilndx"), bills + 1);
    EXPECT_EQ(Text("select MEMO from d_Bilndx where BilId = (select max(BilId) from d_Bilndx)"), fits);
}

// Goods added through 新增 of the goods picker opened from a bill's line:
// when the goods dialog closes the picker's list holds the goods just added
// as its current row (the last of two added), so Enter takes it into the
// line instead of the first goods of the list.
TEST_F(BillOperatorTest, GoodsAddedFromTheLinesPickerAreTheCurrentRowThere)
{
    RegisterBaseListOpeners();
    RegisterBaseRecordOpeners();
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    PickHeader(f, "UID", "华东电子");
    PickHeader(f, "SID", "总仓");
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) { Click(m.Find<TSBitbtn>("OK")); });
    Modal.ExpectForm("TfrmSelectBase", [this](TForm& m) {
        auto& p = dynamic_cast<TfrmSelectBase&>(m);
        Modal.ExpectForm("TfrmBaseG", [](TForm& d) {
            auto& g = dynamic_cast<TfrmBaseG&>(d);
            for (const char* code : {"9998", "9999"}) {
                Focus(g.edtFullName->InnerEdit());
                karst::uitest::TypeText(g.edtFullName->InnerEdit(), std::string("新到货") + code);
                Focus(g.edtPersonCode->InnerEdit());
                karst::uitest::TypeText(g.edtPersonCode->InnerEdit(), code);
                Click(g.btnOk);
                ProcessEvents();
            }
            Click(g.edtCanCle);
        });
        Click(p.btnNew);
        ProcessEvents();
        ASSERT_GT(p.GrdMain->Row, 0);
        EXPECT_EQ(Trim(p.GrdMain->GetCellByName("PersonCode", p.GrdMain->Row)), "9999");
        // The keyboard is back in the list: the arrows move through it.
        const int added = p.GrdMain->Row;
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        karst::uitest::PressKeyOn(w, VK_UP);
        ProcessEvents();
        EXPECT_EQ(p.GrdMain->Row, added - 1) << "Up did not move in the list";
        karst::uitest::PressKeyOn(QApplication::focusWidget(), VK_DOWN);
        ProcessEvents();
        EXPECT_EQ(p.GrdMain->Row, added);
        PressKey(p.GrdMain, VK_RETURN);
        ProcessEvents();
        if (m.ModalResult == mrNone)
            m.ModalResult = mrCancel;
    });
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->GrdMain, ColOf(f, "GPERSONCODE"), 1, "9999"));
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), Text("select ID from d_Goods where PersonCode = '9999'"));
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GFULLNAME", 1)), "新到货9999");
    f->OnCloseQuery = nullptr;
    delete f.data();
}

// The totals under an order's lines follow each typed quantity and price.
TEST_F(BillOperatorTest, AnOrdersTotalsFollowTheTypedQuantityAndPrice)
{
    RegisterBaseListOpeners();
    QPointer<TfrmbilOrder> o = OpenFromMenu<TfrmbilOrder>("进货订单");
    ASSERT_TRUE(o);
    o->Show();
    ProcessEvents();
    PickHeader(o, "UID", "华东电子");
    PickHeader(o, "SID", "总仓");
    TypeCell(o, "GPERSONCODE", 1, "0303");
    TypeCell(o, "NUM", 1, "5");
    TypeCell(o, "PRICE", 1, "300");
    EXPECT_EQ(std::string(o->lblNum->Caption), "数量合计 : 5");
    EXPECT_EQ(std::string(o->lblAmountZQ->Caption), "折前金额合计 : 1500");
    EXPECT_EQ(std::string(o->lblAmountZF->Caption), "折后金额合计 : 1500");
    TypeCell(o, "NUM", 1, "7");
    EXPECT_EQ(std::string(o->lblNum->Caption), "数量合计 : 7");
    EXPECT_EQ(std::string(o->lblAmountZQ->Caption), "折前金额合计 : 2100");
}

// The invoice kind chosen for a bill stays for the next one, and the cleared
// window's kind edit names it (it is not emptied with the other edits).
TEST_F(BillOperatorTest, TheWindowClearedAfterASaveStillNamesItsInvoiceKind)
{
    RegisterBaseListOpeners();
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    struct Case {
        TMenuItem* item;
        const char* caption;
        int kind;
    };
    for (const Case& c : {Case{f->MenPj, "税票", 1}, Case{f->MenSj, "收据", 2}, Case{f->MenSelfSet, "自定义", 0}}) {
        SCOPED_TRACE(c.caption);
        Click(c.item);
        ProcessEvents();
        ASSERT_EQ(f->nBillKind, c.kind);
        PickHeader(f, "UID", "华东电子");
        PickHeader(f, "SID", "总仓");
        TypeCell(f, "GPERSONCODE", 1, "0101");
        TypeCell(f, "NUM", 1, "1");
        ExpectMsgDlg("存为草稿成功");
        Click(f->tbtnSaveAs);
        ProcessEvents();
        Modal.Verify();
        EXPECT_EQ(Text("select BillType from d_Bilndx where BilId = " + std::to_string(LastBill(2, 3))),
                  std::to_string(c.kind));
        EXPECT_EQ(f->nBillKind, c.kind);
        EXPECT_EQ(std::string(f->edtBillKind->Text), c.caption);
    }
}

// A payment entered as the operator does: partner and account picked, the
// amount typed, 自动分配 clicked, 保存 clicked. The settlements stored are
// those the allocation rule gives for the supplier's open bills, and the
// cleared window's figure under the grid is again the amount to settle.
TEST_F(BillOperatorTest, APaymentAllocatedAndPostedSettlesTheOpenBillsInOrder)
{
    RegisterBaseListOpeners();
    const std::string supplier = "0000100001";
    {
        // A second open bill of the supplier: 2 x 10 bought on account.
        QPointer<TfrmBilBuySale> p = OpenPurchase();
        ASSERT_TRUE(p);
        PostPurchaseLine(p, "0101", "2", "10");
        p->OnCloseQuery = nullptr;
        delete p.data();
    }
    std::vector<std::pair<std::string, double>> open;   // bill id, unsettled balance
    for (const auto& row : Query("select BilId, BalanceAmount from d_view_VchBalance where Uid = '" + supplier +
                                 "' and IsFinished = 0 order by BilId")
                               .rows)
        open.emplace_back(Trim(row[0].toString()), row[1].toDouble());
    ASSERT_GE(open.size(), 2u);
    ASSERT_GT(open[0].second, 0);
    // Enough for the first bill and part of the second.
    const double paid = open[0].second + 5;
    std::map<std::string, double> expected;
    double money = paid;
    for (const auto& [id, balance] : open) {
        const double take = balance >= money ? money : balance;
        if (take != 0)
            expected[id] = take;
        money -= take;
    }

    QPointer<TfrmBilMoney> f = OpenFromMenu<TfrmBilMoney>("付款单");
    ASSERT_TRUE(f);
    f->Show();
    ProcessEvents();
    PickHeader(f, "UID", "华东电子");
    ASSERT_EQ(f->GetTitleValue("UID", false), supplier);
    PickHeader(f, "BID", "现金");
    ASSERT_FALSE(f->GetTitleValue("BID", false).empty());
    TSLabelBtnEdit* amount = f->HeaderEdit("AMOUNT");
    ASSERT_NE(amount, nullptr);
    Focus(amount->InnerEdit());
    karst::uitest::TypeText(amount->InnerEdit(), FormatFloat("0.##", paid));
    Focus(f->GrdMain);
    EXPECT_EQ(std::string(f->lblAmountZF->Caption).rfind("可分配金额 : ", 0), 0u);
    Click(f->btnAuto);
    ProcessEvents();
    ExpectMsgDlg("过账成功");
    Click(f->tbtnSave);
    ProcessEvents();
    Modal.Verify();
    const std::string bill = std::to_string(LastBill(4));
    std::map<std::string, double> stored;
    for (const auto& row : Query("select GatherBilId, Amount from d_Gathering where BilId = " + bill).rows)
        stored[Trim(row[0].toString())] += row[1].toDouble();
    ASSERT_EQ(stored.size(), expected.size());
    for (const auto& [id, value] : expected)
        EXPECT_NEAR(stored[id], value, 0.005) << id;
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + bill), paid, 0.005);
    // The cleared window.
    const std::string available = f->lblAmountZF->Caption;
    EXPECT_EQ(available.rfind("可分配金额 : ", 0), 0u) << available;
    EXPECT_DOUBLE_EQ(StrToFloat(available.substr(std::string("可分配金额 : ").size())), 0);
}

// A bill red-reversed from its window is shown again with the "已红冲" mark,
// and the stock it brought in is gone again.
TEST_F(BillOperatorTest, ARedReversalFromTheWindowShowsTheMarkAndTakesTheStockBack)
{
    RegisterBaseListOpeners();
    const std::string store = "00001";
    const std::string gid = Text("select Id from d_Goods where SonNum = 0 and PersonCode = '0101'");
    const double numBefore = StockNum(gid, store), valueBefore = StockAmount(gid, store);
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    PickHeader(f, "UID", "华东电子");
    PickHeader(f, "SID", "总仓");
    TypeCell(f, "GPERSONCODE", 1, "0101");
    TypeCell(f, "NUM", 1, "2");
    TypeCell(f, "PRICE", 1, "10");
    const std::string number = f->edtNumber->Text;
    ExpectMsgDlg("过账成功");
    Click(f->tbtnSave);
    ProcessEvents();
    Modal.Verify();
    EXPECT_DOUBLE_EQ(StockNum(gid, store), numBefore + 2);
    EXPECT_NEAR(StockAmount(gid, store), valueBefore + 20, 0.005);

    Click(f->tbtnLast);
    ProcessEvents();
    ASSERT_EQ(std::string(f->edtNumber->Text), number);
    ASSERT_EQ(f->DispState, dNo);
    Click(f->tbtnRed);
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(std::string(f->edtNumber->Text), number);
    EXPECT_EQ(f->DispState, dRed);
    EXPECT_TRUE(f->PnlMark->Visible);
    EXPECT_EQ(Trim(std::string(f->lblMark->Caption)), "已红冲");
    EXPECT_EQ(f->nDraft, 2);
    EXPECT_DOUBLE_EQ(StockNum(gid, store), numBefore);
    EXPECT_NEAR(StockAmount(gid, store), valueBefore, 0.005);
}

// The bill number after n: its trailing digits plus one, as wide as before.
std::string following(const std::string& n)
{
    size_t p = n.size();
    while (p > 0 && std::isdigit(static_cast<unsigned char>(n[p - 1])))
        --p;
    if (p == n.size())
        return n + "?";
    std::string digits = std::to_string(std::stoi(n.substr(p)) + 1);
    if (digits.size() < n.size() - p)
        digits.insert(0, n.size() - p - digits.size(), '0');
    return n.substr(0, p) + digits;
}

// Bills posted one after another carry numbers one after another, whether a
// number counts once its bill is saved ("Brule2" 0) or as soon as it is
// handed out (1): a number handed out is not counted again by the post.
TEST_F(BillOperatorTest, BillsPostedOneAfterAnotherTakeNumbersOneAfterAnother)
{
    RegisterBaseListOpeners();
    for (const char* rule : {"0", "1"}) {
        SCOPED_TRACE(std::string("Brule2 ") + rule);
        Exec(std::string("update d_SystemData set SValue = '") + rule + "' where SName = 'Brule2'");
        QPointer<TfrmBilBuySale> f = OpenPurchase();
        ASSERT_TRUE(f);
        std::vector<std::string> shown{Trim(std::string(f->edtNumber->Text))};
        ASSERT_FALSE(shown.back().empty());
        for (int bill = 0; bill < 2; ++bill) {
            PostPurchaseLine(f, "0101", "1", "10");
            EXPECT_EQ(Num("select count(*) from d_Bilndx where BilType = 2 and Draft = 2 and Number = '" + shown.back() + "'"), 1);
            shown.push_back(Trim(std::string(f->edtNumber->Text)));
        }
        EXPECT_EQ(shown[1], following(shown[0]));
        EXPECT_EQ(shown[2], following(shown[1]));
        delete f;
    }
}

// F4 pressed while a price is being typed makes the line a gift: the line
// keeps no price or amount once the editor is gone, whichever way the
// operator then leaves the cell, and the gift is stored with amount 0.
TEST_F(BillOperatorTest, F4WhileTypingAPriceMakesTheLineAGiftWithoutAmounts)
{
    RegisterBaseListOpeners();
    for (WORD leave : {WORD(VK_RETURN), WORD(VK_ESCAPE)}) {
        SCOPED_TRACE(leave == VK_RETURN ? "Enter" : "Esc");
        QPointer<TfrmBilBuySale> f = OpenFromMenu<TfrmBilBuySale>("销售单");
        ASSERT_TRUE(f);
        f->Show();
        ProcessEvents();
        PickHeader(f, "UID", "新城中学");
        PickHeader(f, "SID", "总仓");
        TypeCell(f, "GPERSONCODE", 1, "0101");
        TypeCell(f, "NUM", 1, "1");
        TypeCell(f, "PRICE", 1, "100");
        TypeCell(f, "GPERSONCODE", 2, "0201");
        TypeCell(f, "NUM", 2, "1");
        // The price of line 2 is being typed when F4 comes.
        Focus(f->GrdMain);
        f->GrdMain->Row = 2;
        f->GrdMain->Col = ColOf(f, "PRICE");
        PressKey(f->GrdMain, VK_F2);
        ProcessEvents();
        TInplaceEdit* e = f->GrdMain->InplaceEditor();
        ASSERT_TRUE(e && e->isVisible());
        e->selectAll();
        karst::uitest::TypeText(e, "55");
        PressKey(e, VK_F4);
        ProcessEvents();
        if (e->isVisible())
            PressKey(e, leave);
        ProcessEvents();
        EXPECT_EQ(f->GrdMain->GetCellByName("LARGESS", 2), "是");
        for (const char* c : {"PRICE", "AMOUNT", "DISCOUNTPRICE", "DISCOUNTAMOUNT", "TAXPRICE", "TAXAMOUNT"})
            EXPECT_DOUBLE_EQ(StrToFloat(f->GrdMain->GetCellByName(c, 2)), 0) << c;
        EXPECT_EQ(std::string(f->lblAmountZQ->Caption), "折前金额合计 : 100");
        Modal.Verify();
        f->OnCloseQuery = nullptr;
        delete f.data();
    }
}

// A picker opened by Enter in a cell and cancelled, or a message shown for
// it, leaves the focus with the bill's grid: the bill stays the window the
// operator types in (the frame would otherwise bring another window up).
TEST_F(BillOperatorTest, APickerOrMessageFromACellLeavesTheFocusWithTheGrid)
{
    RegisterBaseListOpeners();
    struct Case {
        const char* function;
        bool picker;   // else the message of a price adjustment without a warehouse
    };
    for (const Case& c : {Case{"进货单", true}, Case{"调价单", false}}) {
        SCOPED_TRACE(c.function);
        QPointer<TfrmBillParent> f = OpenFromMenu<TfrmBillParent>(c.function);
        ASSERT_TRUE(f);
        f->Show();
        ProcessEvents();
        // The window system makes the picker or message the active window:
        // the cell's editor loses the focus to it.
        auto takeFocus = [](TForm& m) {
            QApplication::setActiveWindow(&m);
            m.setFocus();
            ProcessEvents();
        };
        if (c.picker) {
            // No goods has the code: that is said before the list opens.
            Modal.ExpectForm("TfrmMessageBox", [takeFocus](TForm& m) {
                EXPECT_NE(std::string(m.Find<TLabel>("Message")->Caption).find("“9999”"), std::string::npos);
                takeFocus(m);
                Click(m.Find<TSBitbtn>("OK"));
            });
            Modal.AnswerForm("TfrmSelectBase", mrCancel, takeFocus);
        } else {
            Modal.ExpectForm("TfrmMessageBox", [takeFocus](TForm& m) {
                takeFocus(m);
                Click(m.Find<TSBitbtn>("OK"));
            });
        }
        ASSERT_TRUE(karst::testing::TypeIntoCell(f->GrdMain, ColOf(f, "GPERSONCODE"), 1, "9999"));
        ProcessEvents();
        Modal.Verify();
        ASSERT_TRUE(f);
        // The control the bill's window gives the focus to when it is active
        // again.
        QWidget* focus = f->window()->focusWidget();
        EXPECT_TRUE(focus && focus->isVisible() && (focus == f->GrdMain || f->GrdMain->isAncestorOf(focus)))
            << (focus ? focus->metaObject()->className() : "no focus");
        EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
        f->OnCloseQuery = nullptr;
        delete f.data();
    }
}

// The price chooser opened by a double click on a sale's price: Enter takes
// the chosen price into the line, Esc leaves the line as it was.
TEST_F(BillOperatorTest, ThePriceChooserTakesAPriceWithEnterAndLeavesWithEsc)
{
    RegisterBaseListOpeners();
    RegisterBillHelperOpeners();   // the real chooser
    QPointer<TfrmBilBuySale> f = OpenFromMenu<TfrmBilBuySale>("销售单");
    ASSERT_TRUE(f);
    f->Show();
    ProcessEvents();
    PickHeader(f, "UID", "新城中学");
    PickHeader(f, "SID", "总仓");
    TypeCell(f, "GPERSONCODE", 1, "0101");
    TypeCell(f, "NUM", 1, "2");
    const std::string gid = f->GrdMain->GetCellByName("GID", 1);
    const double second = Num("select price2 from d_Goods where Id = '" + gid + "'");
    const double first = StrToFloat(f->GrdMain->GetCellByName("PRICE", 1));
    ASSERT_GT(second, 0);
    ASSERT_NE(second, first);
    auto doubleClickPrice = [&] {
        const int col = ColOf(f, "PRICE");
        Focus(f->GrdMain);
        f->GrdMain->Row = 1;
        f->GrdMain->Col = col;
        const TRect r = f->GrdMain->CellRect(col, 1);
        karst::uitest::DoubleClick(f->GrdMain, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        ProcessEvents();
    };
    struct Case {
        WORD key;
        double price;
    };
    for (const Case& c : {Case{VK_ESCAPE, first}, Case{VK_RETURN, second}}) {
        SCOPED_TRACE(c.key == VK_RETURN ? "Enter" : "Esc");
        Modal.ExpectForm("TfrmSelectPrice", [&c](TForm& form) {
            auto& p = dynamic_cast<TfrmSelectPrice&>(form);
            Focus(p.GrdMain);
            p.GrdMain->Row = 2;   // 二级批发价
            PressKey(p.GrdMain, c.key);
            EXPECT_NE(form.ModalResult, mrNone) << "the key closes the chooser";
        });
        doubleClickPrice();
        Modal.Verify();
        EXPECT_DOUBLE_EQ(StrToFloat(f->GrdMain->GetCellByName("PRICE", 1)), c.price);
        EXPECT_NEAR(StrToFloat(f->GrdMain->GetCellByName("AMOUNT", 1)), 2 * c.price, 0.005);
    }
}

// The several-accounts dialog opened from the payment amount's button lists
// each cash and bank account with its own code, its name and its amount;
// amounts typed there come back as the bill's payment, and Esc leaves them.
TEST_F(BillOperatorTest, TheAccountsDialogShowsEachAccountsCodeAndSumsTheAmounts)
{
    RegisterBillHelperOpeners();
    std::map<std::string, std::pair<std::string, std::string>> expected;   // id -> code, name
    for (const auto& row : Query("select Id, PersonCode, FullName from d_Bursary where SonNum = 0").rows)
        expected[Trim(row[0].toString())] = {Trim(row[1].toString()), Trim(row[2].toString())};
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    int listed = 0;
    Modal.ExpectForm("TfrmMoreAccountIO", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmMoreAccountIO&>(form);
        for (int r = 1; r < d.GrdMain->RowCount; ++r) {
            const std::string id = Trim(d.GrdMain->GetCellByName("ID", r));
            if (id.empty())
                continue;
            ++listed;
            ASSERT_TRUE(expected.count(id)) << id;
            EXPECT_EQ(Trim(d.GrdMain->GetCellByName("PERSONCODE", r)), expected[id].first) << id;
            EXPECT_EQ(Trim(d.GrdMain->GetCellByName("FULLNAME", r)), expected[id].second) << id;
        }
        ASSERT_GE(listed, 2);
        karst::testing::TypeIntoCell(d.GrdMain, d.GrdMain->Columns->ColumnIndex("AMOUNT"), 1, "30");
        karst::testing::TypeIntoCell(d.GrdMain, d.GrdMain->Columns->ColumnIndex("AMOUNT"), 2, "12.5");
        Click(d.btnReturn);
    });
    Click(f->edtAmount->Button());
    ProcessEvents();
    Modal.Verify();
    EXPECT_GE(listed, 2);
    EXPECT_EQ(std::string(f->edtAccount->Text), "现金银行多账户");
    EXPECT_DOUBLE_EQ(StrToFloat(std::string(f->edtAmount->Text)), 42.5);

    // Opened again, an amount changed and Esc pressed on the grid: the dialog
    // goes and the payment stays as it was.
    Modal.ExpectForm("TfrmMoreAccountIO", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmMoreAccountIO&>(form);
        karst::testing::TypeIntoCell(d.GrdMain, d.GrdMain->Columns->ColumnIndex("AMOUNT"), 1, "99");
        Focus(d.GrdMain);
        PressKey(d.GrdMain, VK_ESCAPE);
        EXPECT_EQ(form.ModalResult, mrCancel);
    });
    Click(f->edtAmount->Button());
    ProcessEvents();
    Modal.Verify();
    EXPECT_EQ(std::string(f->edtAccount->Text), "现金银行多账户");
    EXPECT_DOUBLE_EQ(StrToFloat(std::string(f->edtAmount->Text)), 42.5);
}

// The source-bill picker of 选单 taken with the keys: Enter on a purchase
// brings its lines into the return, Esc leaves the return as it was. The
// picker is laid out within the screen, both its lists with room.
TEST_F(BillOperatorTest, TheSourceBillPickerTakesABillWithEnterAndLeavesWithEsc)
{
    RegisterBillHelperOpeners();   // the real picker
    QPointer<TfrmBilBuySale> f = OpenFromMenu<TfrmBilBuySale>("进货退货单");
    ASSERT_TRUE(f);
    f->Show();
    ProcessEvents();
    for (WORD key : {WORD(VK_ESCAPE), WORD(VK_RETURN)}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Esc");
        std::string chosen;
        Modal.ExpectForm("TfrmCondBox", [](TForm& c) { Click(dynamic_cast<TfrmCondBox&>(c).btnOk); });
        Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
            auto& s = dynamic_cast<TfrmSelectBill&>(form);
            // Both lists have room, and the picker fits a 1024 x 768 screen.
            EXPECT_LT(form.Height, 768);
            EXPECT_GE(s.GrdTop->Height, 100);
            EXPECT_GE(s.GrdBottom->Height, 100);
            ASSERT_GT(s.GrdTop->RowCount, 2);
            Focus(s.GrdTop);
            s.GrdTop->Row = 1;
            chosen = Trim(s.GrdTop->GetCellByName("BILID", 1));
            PressKey(s.GrdTop, key);
            EXPECT_EQ(form.ModalResult, key == VK_RETURN ? mrOk : mrCancel);
        });
        Click(f->MselectBil);
        ProcessEvents();
        Modal.Verify();
        ASSERT_FALSE(chosen.empty());
        std::set<std::string> expected, shown;
        if (key == VK_RETURN)
            for (const auto& row : Query("select distinct Gid from d_BilDetail where Bilid = " + chosen + " and Gid <> ''").rows)
                expected.insert(Trim(row[0].toString()));
        for (int r = 1; r <= f->LastDataRow(); ++r)
            if (const std::string g = Trim(f->GrdMain->GetCellByName("GID", r)); !g.empty())
                shown.insert(g);
        EXPECT_EQ(shown, expected);
        if (key == VK_RETURN) {
            EXPECT_EQ(f->SourceBilid, std::stoi(chosen));
        }
    }
}

// The draft list shows each draft's whole number: the column is wide enough
// for it at the grid's font.
TEST_F(BillOperatorTest, TheDraftListShowsWholeBillNumbers)
{
    RegisterBaseListOpeners();
    QPointer<TfrmBilBuySale> f = OpenPurchase();
    ASSERT_TRUE(f);
    PickHeader(f, "UID", "华东电子");
    PickHeader(f, "SID", "总仓");
    TypeCell(f, "GPERSONCODE", 1, "0101");
    TypeCell(f, "NUM", 1, "1");
    const std::string number = f->edtNumber->Text;
    ExpectMsgDlg("存为草稿成功");
    Click(f->tbtnSaveAs);
    ProcessEvents();
    Modal.Verify();
    f->OnCloseQuery = nullptr;
    delete f.data();

    Modal.ExpectForm("TfrmCondBox", [](TForm& c) { Click(dynamic_cast<TfrmCondBox&>(c).btnOk); });
    auto* d = OpenFromMenu<TfrmDraft>("草稿查询");
    Modal.Verify();
    ASSERT_NE(d, nullptr);
    int row = 0;
    for (int r = 1; r < d->GrdMain->RowCount && !row; ++r)
        if (Trim(d->GrdMain->GetCellByName("NUMBER", r)) == number)
            row = r;
    EXPECT_GT(row, 0) << number;
    const int col = d->GrdMain->Columns->ColumnIndex("NUMBER");
    TStringKarstGrid* grid = d->GrdMain->Grid();
    const QFontMetrics metrics(grid->font());
    EXPECT_GE(grid->GetColWidths(col), metrics.horizontalAdvance(QString::fromStdString(number)) + 4);
    delete d;

    // The export list as well.
    Modal.ExpectForm("TfrmCondBox", [](TForm& c) { Click(dynamic_cast<TfrmCondBox&>(c).btnOk); });
    auto* e = OpenFromMenu<TfrmExportBil>("业务单据导出");
    Modal.Verify();
    ASSERT_NE(e, nullptr);
    const int exportCol = e->GrdMain->Columns->ColumnIndex("NUMBER");
    EXPECT_GE(e->GrdMain->Grid()->GetColWidths(exportCol),
              QFontMetrics(e->GrdMain->Grid()->font()).horizontalAdvance(QString::fromStdString(number)) + 4);
    delete e;
}

// The source-bill picker opened from the keys takes them in its list of bills
// at once, with bills to offer or none: Esc leaves it without first reaching
// for the mouse.
TEST_F(BillOperatorTest, TheSourceBillPickerHasTheKeyboardInItsListWhenItOpens)
{
    RegisterBillHelperOpeners();   // the real picker
    for (const char* window : {"进货单", "进货退货单"}) {
        SCOPED_TRACE(window);
        QPointer<TfrmBilBuySale> f = OpenFromMenu<TfrmBilBuySale>(window);
        ASSERT_TRUE(f);
        f->Show();
        ProcessEvents();
        bool inList = false;
        TModalResult result = mrNone;
        Modal.ExpectForm("TfrmCondBox", [](TForm& c) { Click(dynamic_cast<TfrmCondBox&>(c).btnOk); });
        Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
            auto& s = dynamic_cast<TfrmSelectBill&>(form);
            ProcessEvents();
            QWidget* w = QApplication::focusWidget();
            inList = w && (w == s.GrdTop->Handle() || s.GrdTop->Handle()->isAncestorOf(w));
            if (inList && s.GrdTop->RowCount > 2) {
                // The arrow keys move through the bills.
                const int row = s.GrdTop->Row;
                karst::uitest::PressKeyOn(w, VK_DOWN);
                ProcessEvents();
                EXPECT_EQ(s.GrdTop->Row, row + 1) << "Down did not move to the next bill";
            }
            karst::uitest::PressKeyOn(w ? w : form.Handle(), VK_ESCAPE);
            result = form.ModalResult;
            if (result == mrNone)
                form.ModalResult = mrCancel;
        });
        PressKey(f->GrdMain, VK_F3);
        ProcessEvents();
        Modal.Verify();
        EXPECT_TRUE(inList) << "the keyboard was not in the list of bills";
        EXPECT_EQ(result, mrCancel) << "Esc did not leave the picker";
        delete f;
    }
}

// 选单 pressed in a header edit: the lines taken come into the grid, and the
// keyboard is there to go on with them when the picker closes.
TEST_F(BillOperatorTest, TheLinesTakenFromASourceBillHaveTheKeyboard)
{
    RegisterBillHelperOpeners();   // the real picker
    QPointer<TfrmBilBuySale> f = OpenFromMenu<TfrmBilBuySale>("进货退货单");
    ASSERT_TRUE(f);
    f->Show();
    ProcessEvents();
    TSLabelBtnEdit* partner = f->HeaderEdit("UID");
    ASSERT_NE(partner, nullptr);
    Focus(partner->InnerEdit());
    Modal.ExpectForm("TfrmCondBox", [](TForm& c) { Click(dynamic_cast<TfrmCondBox&>(c).btnOk); });
    Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
        auto& s = dynamic_cast<TfrmSelectBill&>(form);
        ASSERT_GT(s.GrdTop->RowCount, 2);
        s.GrdTop->Row = 1;
        PressKey(s.GrdTop, VK_RETURN);
        if (form.ModalResult == mrNone)
            form.ModalResult = mrCancel;
    });
    PressKey(partner->InnerEdit(), VK_F3);
    ProcessEvents();
    Modal.Verify();
    ASSERT_TRUE(f);
    ASSERT_FALSE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    // The window's own keyboard place, which it takes up again when active.
    QWidget* w = f->focusWidget();
    QWidget* grid = f->GrdMain->Handle();
    EXPECT_TRUE(w && (w == grid || grid->isAncestorOf(w))) << "the keyboard stayed in the header";
    f->OnCloseQuery = nullptr;
    delete f.data();
}

// A new bill is numbered for the date it shows: a bill date the operator
// changes renumbers it (the day or month of a counter by day or month, and
// the date in the number), and after a post the cleared window, back at the
// login date, numbers the next bill for that date.
TEST_F(BillOperatorTest, ANewBillIsNumberedForTheDateItShows)
{
    RegisterBaseListOpeners();
    Exec("update d_Biltype set FormatStr = '\"单据前缀\"\r-\ryyyy\rmm\rdd\r-\r[000]' where Biltype = 2");
    const std::string login = FormatDateTime("yyyy-mm-dd", LoginDate);
    const std::string year = login.substr(0, 4);
    // The number a purchase dated `date` takes: the counter of its day, its
    // month or its year, plus one.
    auto expected = [&](const std::string& rule, const std::string& date) {
        double counter = 0;
        if (rule == "2")
            counter = Num("select coalesce(max(MaxNo), 0) from d_billdaynumber where BilType = 2 and NumDate = '" + date + "'");
        else if (rule == "1")
            counter = Num("select coalesce(max(MaxNo), 0) from d_billmonthnumber where BilType = 2 and NumMonth = '" +
                          date.substr(0, 7) + "'");
        else
            counter = Num("select SNMax from d_Biltype where Biltype = 2");
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(counter) + 1);
        return "JH-" + date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + "-" + digits;
    };
    auto pickDate = [](TfrmBillParent* f, const std::string& date) {
        static_cast<QDateTimeEdit*>(f->dtpBillDate)->setDate(QDate::fromString(QString::fromStdString(date), "yyyy-MM-dd"));
        ProcessEvents();
    };
    struct Case {
        const char* rule;    // "Brule3": by year, month, day
        const char* other;   // the date the operator picks
        bool post;           // posted there (inside the period) or only shown
    };
    const Case cases[] = {{"2", "-03-06", true}, {"1", "-04-01", false}, {"1", "-03-31", true}, {"0", "-03-20", true}};
    for (const Case& c : cases) {
        const std::string other = year + c.other;
        SCOPED_TRACE(std::string("Brule3 ") + c.rule + " " + other);
        Exec(std::string("update d_SystemData set SValue = '") + c.rule + "' where SName = 'Brule3'");
        QPointer<TfrmBilBuySale> f = OpenPurchase();
        ASSERT_TRUE(f);
        EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), expected(c.rule, login));
        pickDate(f, other);
        EXPECT_EQ(f->GetBillDate(), other);
        EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), expected(c.rule, other));
        if (c.post) {
            const std::string number = expected(c.rule, other);
            PostPurchaseLine(f, "0101", "1", "10");
            EXPECT_EQ(Text("select Date from d_Bilndx where BilType = 2 and Draft = 2 and Number = '" + number + "'"), other);
            // The counter of the bill's date took the number: the next bill
            // of that date takes the one after it.
            EXPECT_EQ(expected(c.rule, other), following(number));
            EXPECT_EQ(f->GetBillDate(), login);
            EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), expected(c.rule, login));
        } else {
            pickDate(f, year + "-03-31");
            EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), expected(c.rule, year + "-03-31"));
        }
        f->OnCloseQuery = nullptr;
        delete f.data();
    }
}

// With numbers taken when a bill is saved as a draft, a draft's number is
// counted once: posting the draft does not count it again, and a posted
// bill copied as a new draft counts the copy's new number.
TEST_F(BillOperatorTest, ADraftsNumberCountsOnceWhenDraftsTakeNumbers)
{
    RegisterBaseListOpeners();
    Switch(90, true);
    Switch(85, false);
    for (bool unique : {false, true}) {
        SCOPED_TRACE(unique ? "numbers unique" : "numbers may repeat");
        Switch(48, unique);
        QPointer<TfrmBilBuySale> f = OpenPurchase();
        ASSERT_TRUE(f);
        const std::string first = Trim(std::string(f->edtNumber->Text));
        const int draft = SaveDraftPurchaseLine(f);
        EXPECT_EQ(Text("select Number from d_Bilndx where BilId = " + std::to_string(draft)), first);
        EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), following(first));
        f->OnCloseQuery = nullptr;
        delete f.data();

        // The draft posted: the next bill still takes the number after it.
        QPointer<TfrmBilBuySale> d = OpenBillWindow<TfrmBilBuySale>(2, draft);
        ASSERT_TRUE(d);
        ProcessEvents();
        ExpectMsgDlg("过账成功");
        Click(d->tbtnSave);
        ProcessEvents();
        Modal.Verify();
        const int posted = LastBill(2, 2);
        EXPECT_EQ(Text("select Number from d_Bilndx where BilId = " + std::to_string(posted)), first);
        EXPECT_EQ(Trim(std::string(d->edtNumber->Text)), following(first));
        d->OnCloseQuery = nullptr;
        delete d.data();

        // The posted bill copied as a draft takes that number, and the
        // next bill the one after it.
        QPointer<TfrmBilBuySale> p = OpenBillWindow<TfrmBilBuySale>(2, posted);
        ASSERT_TRUE(p);
        ProcessEvents();
        ExpectMsgDlg("存为草稿成功");
        Click(p->tbtnSaveAs);
        ProcessEvents();
        Modal.Verify();
        const int copy = LastBill(2, 3);
        EXPECT_EQ(Text("select Number from d_Bilndx where BilId = " + std::to_string(copy)), following(first));
        EXPECT_EQ(Trim(std::string(p->edtNumber->Text)), following(following(first)));
        p->OnCloseQuery = nullptr;
        delete p.data();
        Exec("delete from d_BakDly where BilId = " + std::to_string(copy));
        Exec("delete from d_Bilndx where BilId = " + std::to_string(copy));
    }
}

// After the counters are reset (单据编号设置's 编号计数器复位) with bills
// already posted, and posted bills may not share a number, a new bill is
// proposed the first number no bill holds, whether numbers count once saved
// or as they are handed out, and it posts; the next bill takes the number
// after it.
TEST_F(BillOperatorTest, AfterACounterResetANewBillIsProposedAFreeNumber)
{
    RegisterBaseListOpeners();
    Switch(48, true);
    const std::string last = Text("select max(Number) from d_Bilndx where BilType = 2");
    ASSERT_EQ(last.substr(0, 8), "JH-2026-");
    ASSERT_GE(Num("select count(*) from d_Bilndx where BilType = 2"), 3);
    for (const char* rule : {"0", "1"}) {
        SCOPED_TRACE(std::string("Brule2 ") + rule);
        Exec(std::string("update d_SystemData set SValue = '") + rule + "' where SName = 'Brule2'");
        Exec("update d_Biltype set SNMax = 0");
        const std::string taken = Text("select max(Number) from d_Bilndx where BilType = 2");
        QPointer<TfrmBilBuySale> f = OpenPurchase();
        ASSERT_TRUE(f);
        const std::string shown = Trim(std::string(f->edtNumber->Text));
        EXPECT_EQ(shown, following(taken));
        EXPECT_EQ(Num("select count(*) from d_Bilndx where BilType = 2 and Number = '" + shown + "'"), 0);
        PostPurchaseLine(f, "0101", "1", "10");
        EXPECT_EQ(Num("select count(*) from d_Bilndx where BilType = 2 and Draft = 2 and Number = '" + shown + "'"), 1);
        EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), following(shown));
        f->OnCloseQuery = nullptr;
        delete f.data();
    }
}

// A stored draft whose date the operator changes is numbered for its new
// day, as a new bill is, where its number carries the day and the counter
// restarts every day: posted, it holds the new day's number, and the next
// bill of that day takes the number after it, whether the draft's number
// counted when it was saved or counts when it is posted.
TEST_F(BillOperatorTest, AStoredDraftMovedToAnotherDayIsNumberedForIt)
{
    RegisterBaseListOpeners();
    Switch(48, true);
    Switch(85, false);
    Exec("update d_Biltype set FormatStr = '\"单据前缀\"\r-\ryyyy\rmm\rdd\r-\r[000]' where Biltype = 2");
    Exec("update d_SystemData set SValue = '2' where SName = 'Brule3'");
    const std::string year = FormatDateTime("yyyy", LoginDate);
    const std::string login = FormatDateTime("yyyymmdd", LoginDate);
    const struct {
        bool draftsTakeNumbers;
        const char* other;
    } cases[] = {{false, "-03-06"}, {true, "-03-09"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draftsTakeNumbers ? "drafts take numbers" : "numbers count when posted");
        Switch(90, c.draftsTakeNumbers);
        const std::string other = year + c.other;
        const std::string otherDay = year + std::string(c.other).substr(1, 2) + std::string(c.other).substr(4, 2);
        QPointer<TfrmBilBuySale> f = OpenPurchase();
        ASSERT_TRUE(f);
        const std::string drafted = Trim(std::string(f->edtNumber->Text));
        ASSERT_EQ(drafted.substr(3, 8), login);
        const int draft = SaveDraftPurchaseLine(f);
        f->OnCloseQuery = nullptr;
        delete f.data();

        QPointer<TfrmBilBuySale> d = OpenBillWindow<TfrmBilBuySale>(2, draft);
        ASSERT_TRUE(d);
        ProcessEvents();
        ASSERT_EQ(Trim(std::string(d->edtNumber->Text)), drafted);
        static_cast<QDateTimeEdit*>(d->dtpBillDate)->setDate(QDate::fromString(QString::fromStdString(other), "yyyy-MM-dd"));
        ProcessEvents();
        const std::string renumbered = Trim(std::string(d->edtNumber->Text));
        EXPECT_EQ(renumbered.substr(3, 8), otherDay);
        ExpectMsgDlg("过账成功");
        Click(d->tbtnSave);
        ProcessEvents();
        Modal.Verify();
        EXPECT_EQ(Text("select Number from d_Bilndx where BilType = 2 and Draft = 2 and Date = '" + other + "'"), renumbered);
        // The new day's counter holds the number: no bill of that day had one.
        EXPECT_EQ(renumbered.substr(renumbered.size() - 4), "-001");
        EXPECT_EQ(Num("select MaxNo from d_billdaynumber where BilType = 2 and NumDate = '" + other + "'"), 1);
        d->OnCloseQuery = nullptr;
        delete d.data();

        QPointer<TfrmBilBuySale> n = OpenPurchase();
        ASSERT_TRUE(n);
        static_cast<QDateTimeEdit*>(n->dtpBillDate)->setDate(QDate::fromString(QString::fromStdString(other), "yyyy-MM-dd"));
        ProcessEvents();
        EXPECT_EQ(Trim(std::string(n->edtNumber->Text)), following(renumbered));
        n->OnCloseQuery = nullptr;
        delete n.data();
    }
}

} // namespace
